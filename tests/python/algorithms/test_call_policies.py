"""The checks that run before every algorithm: a Data must fit its model, and some algorithms refuse mimic joints."""
import numpy as np
import pytest

import velkor
from algorithm_models import MIMIC_MESSAGE


@pytest.fixture
def manipulator():
    model = velkor.buildSampleModelManipulator()
    return model, model.createData()


@pytest.fixture
def mimic_manipulator():
    model = velkor.buildSampleModelManipulator(True)
    return model, model.createData()


def calls(model):
    q, v = velkor.neutral(model), np.zeros(model.nv)
    return [
        ("forwardKinematics", lambda d: velkor.forwardKinematics(model, d, q, v)),
        ("rnea", lambda d: velkor.rnea(model, d, q, v, v)),
        ("aba", lambda d: velkor.aba(model, d, q, v, v)),
        ("computeJointJacobians", lambda d: velkor.computeJointJacobians(model, d, q)),
        ("centerOfMass", lambda d: velkor.centerOfMass(model, d, q)),
    ]


@pytest.mark.parametrize("index", range(5))
def test_data_of_another_model_is_refused_and_left_unchanged(manipulator, index):
    model, _ = manipulator
    other = velkor.buildSampleModelHumanoid().createData()
    before = other.oMi[1].copy()
    name, call = calls(model)[index]
    with pytest.raises(ValueError, match="does not fit the Model"):
        call(other)
    assert other.oMi[1] == before, name


def test_resized_data_arrays_are_refused(manipulator):
    model, data = manipulator
    q = velkor.neutral(model)
    data.v = velkor.StdVec_Motion()
    with pytest.raises(ValueError, match="does not fit the Model"):
        velkor.forwardKinematics(model, data, q, np.zeros(model.nv))
    data.v = model.createData().v
    velkor.forwardKinematics(model, data, q, np.zeros(model.nv))


def test_mimic_refusal_comes_before_every_other_check(mimic_manipulator):
    model, data = mimic_manipulator
    q = velkor.neutral(model)
    minv = data.Minv.copy()
    for args in [(model, data, q), (model, data, np.zeros(model.nq + 3))]:
        with pytest.raises(RuntimeError) as info:
            velkor.computeMinverse(*args)
        assert str(info.value) == MIMIC_MESSAGE
    assert np.array_equal(data.Minv, minv)
    # A Data of another model: still the mimic refusal, which runs first.
    with pytest.raises(RuntimeError, match="Joint Mimic"):
        velkor.computeMinverse(model, velkor.buildSampleModelHumanoid().createData(), q)


def test_mimic_refusal_by_keyword_and_type_errors_first(mimic_manipulator):
    model, data = mimic_manipulator
    q, v = velkor.neutral(model), np.zeros(model.nv)
    with pytest.raises(RuntimeError, match="Joint Mimic"):
        velkor.computeAllTerms(model=model, data=data, q=q, v=v)
    with pytest.raises(TypeError):  # a vector that does not convert: no overload matches
        velkor.computeAllTerms(model, data, "not a vector", v)
    # The RNEA family accepts mimic models.
    assert velkor.rnea(model, data, q, v, v).shape == (model.nv,)


# (table, an entry outside the range the algorithms may index with it); -2 and large values on both ends.
OUT_OF_RANGE_ENTRIES = [
    ("lastChild", -1), ("lastChild", 8), ("nvSubtree", -1), ("nvSubtree", 7),
    ("parents_fromRow", -2), ("parents_fromRow", 6), ("non_mimic_parents_fromRow", -2),
    ("idx_vExtended_to_idx_v_fromRow", -1), ("nvSubtree_fromRow", 7), ("start_idx_v_fromRow", 6),
    ("end_idx_v_fromRow", -(2**31)), ("end_idx_v_fromRow", 2**31 - 1),
]


@pytest.mark.parametrize("table, entry", OUT_OF_RANGE_ENTRIES)
def test_index_table_entries_out_of_range_are_refused(manipulator, table, entry):
    model, data = manipulator
    q, v = velkor.neutral(model), np.zeros(model.nv)
    values = getattr(data, table)
    kept = values[len(values) - 1]
    values[len(values) - 1] = entry
    with pytest.raises(ValueError, match="does not fit the Model"):
        velkor.rnea(model, data, q, v, v)
    values[len(values) - 1] = kept
    velkor.rnea(model, data, q, v, v)
