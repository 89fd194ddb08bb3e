"""The tables of a Model edited in place from Python (element setters, slices, append, extend, deletion, the
elements of nested tables, a joint's indexes, a frame's parent, the table setters, pickle states): every
algorithm then refuses the model with a ValueError naming the table instead of reading or writing outside its
arrays, Model.check(data) answers False, and the model works again once the table is put back. The same for
the tables of a Data that follow from its model, edited within their range."""
import numpy as np
import pytest

import velkor

MESSAGE = "The Model's table {} does not agree with the rest of the model"


def _set(table, index, value):
    table[index] = value


def _supports_setter(m):
    table = [list(entry) for entry in m.supports]
    table[6] = [0, 100 % m.njoints]
    m.supports = table


# (table named by the error, edit) on the sample humanoid: a free flyer at 1, then chains of revolute joints.
EDITS = [
    ("parents", lambda m: _set(m.parents, 3, 100)),
    ("parents", lambda m: _set(m.parents, 2, 2**64 - 1)),
    ("parents", lambda m: _set(m.parents, 5, 7)),  # a parent after its child
    ("parents", lambda m: m.parents.append(0)),
    ("parents", lambda m: m.parents.__setstate__(([0],))),  # a pickle state appends
    ("supports", lambda m: _set(m.supports, 6, [0, 100])),
    ("supports", lambda m: m.supports[6].append(3)),
    ("supports", _supports_setter),
    ("subtrees", lambda m: m.subtrees[1].__delitem__(-1)),
    ("subtrees", lambda m: _set(m.subtrees[2], slice(0, 1), [5])),
    ("children", lambda m: m.children[1].extend([9])),
    ("idx_qs", lambda m: _set(m.idx_qs, 3, 100)),
    ("idx_vs", lambda m: _set(m.idx_vs, slice(2, 4), [40, 41])),
    ("nqs", lambda m: _set(m.nqs, 4, 7)),
    ("nvs", lambda m: m.nvs.__delitem__(slice(1, 3))),
    ("joints", lambda m: m.joints[3].setIndexes(3, 100, 100)),
    ("joints", lambda m: _set(m.joints, 3, velkor.JointModelFreeFlyer())),
    ("joints", lambda m: m.joints.__delitem__(len(m.joints) - 1)),
    ("frames", lambda m: setattr(m.frames[5], "parentJoint", 100)),
]

# Each call with the model and a Data built before the edit; q, v within bounds.
CALLS = {
    "crba": lambda m, d, q, v: velkor.crba(m, d, q),
    "rnea": lambda m, d, q, v: velkor.rnea(m, d, q, v, v),
    "rnea by keywords": lambda m, d, q, v: velkor.rnea(model=m, data=d, q=q, v=v, a=v),
    "aba": lambda m, d, q, v: velkor.aba(m, d, q, v, v),
    "computeAllTerms": lambda m, d, q, v: velkor.computeAllTerms(m, d, q, v),
    "forwardKinematics": lambda m, d, q, v: velkor.forwardKinematics(m, d, q, v, v),
    "framesForwardKinematics": lambda m, d, q, v: velkor.framesForwardKinematics(m, d, q),
    "computeJointJacobians": lambda m, d, q, v: velkor.computeJointJacobians(m, d, q),
    "integrate": lambda m, d, q, v: velkor.integrate(m, q, v),
    "constraintDynamics": lambda m, d, q, v: velkor.constraintDynamics(m, d, q, v, v, velkor.StdVec_RigidConstraintModel(),
                                                                         velkor.StdVec_RigidConstraintData()),
    "createData": lambda m, d, q, v: m.createData(),
}


def humanoid_state():
    model = velkor.buildSampleModelHumanoid()
    rng = np.random.default_rng(0)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    return model, model.createData(), q, rng.uniform(-1, 1, model.nv)


@pytest.mark.parametrize("call", sorted(CALLS))
@pytest.mark.parametrize("table,edit", EDITS, ids=[f"{t}-{i}" for i, (t, _) in enumerate(EDITS)])
def test_an_edited_table_is_refused_by_name(table, edit, call):
    model, data, q, v = humanoid_state()
    edit(model)
    assert not model.check(data)
    with pytest.raises(ValueError) as info:
        CALLS[call](model, data, q, v)
    assert str(info.value).startswith(MESSAGE.format(table)), str(info.value)


@pytest.mark.parametrize("call", ["crba", "rnea", "integrate"])
def test_a_table_put_back_makes_the_model_usable_again(call):
    model, data, q, v = humanoid_state()
    expected = CALLS[call](model, model.createData(), q, v)
    old = model.parents[3]
    model.parents[3] = 100
    with pytest.raises(ValueError, match="table parents"):
        CALLS[call](model, data, q, v)
    model.parents[3] = old
    assert model.check(data)
    assert np.array_equal(CALLS[call](model, data, q, v), expected)


def test_a_copy_of_an_edited_model_is_refused_too():
    model, data, q, v = humanoid_state()
    velkor.crba(model, data, q)  # the tables are found good once
    model.supports[6].append(3)
    copy = velkor.Model(model)
    with pytest.raises(ValueError, match="table supports"):
        velkor.crba(copy, data, q)


def test_edits_of_other_vectors_leave_the_model_usable():
    # The edits make the next call check the model's tables again, which it passes: rnea then gives
    # M(q) a + b(q, v), each term from another algorithm, and the same as before the edits.
    model, data, q, v = humanoid_state()
    a = np.linspace(-1.0, 1.0, model.nv)
    expected = velkor.rnea(model, data, q, v, a)
    forces = velkor.StdVec_Force()
    forces.append(velkor.Force.Zero())
    ids = velkor.StdVec_Index()
    ids.extend([1, 2, 3])
    tau = velkor.rnea(model, data, q, v, a)
    assert np.array_equal(tau, expected)
    reference = model.createData()
    M = velkor.crba(model, reference, q)
    assert np.allclose(tau, M @ a + velkor.nonLinearEffects(model, reference, q, v),
                       atol=1e-9 * (1 + np.abs(tau).max()))


def _nvSubtree_setter(d):
    table = list(d.nvSubtree)
    table[2] += 1
    d.nvSubtree = velkor.StdVec_int(table)


# (table of the Data named by the error, edit) on the sample humanoid's Data: each entry stays inside the
# arrays it indexes.
DATA_EDITS = [
    ("nvSubtree", lambda d: _set(d.nvSubtree, 2, d.nvSubtree[2] + 1)),
    ("nvSubtree", _nvSubtree_setter),
    ("lastChild", lambda d: _set(d.lastChild, 3, d.lastChild[3] + 1)),
    ("parents_fromRow", lambda d: _set(d.parents_fromRow, 8, 0)),
    ("nvSubtree_fromRow", lambda d: _set(d.nvSubtree_fromRow, slice(6, 8), [1, 1])),
    ("start_idx_v_fromRow", lambda d: _set(d.start_idx_v_fromRow, 7, 0)),
]
DATA_CALLS = ["crba", "rnea", "rnea by keywords", "aba", "computeAllTerms"]
DATA_MESSAGE = "The Data object does not fit the Model: its table {} differs from the one the model gives"


@pytest.mark.parametrize("call", DATA_CALLS)
@pytest.mark.parametrize("table,edit", DATA_EDITS, ids=[f"{t}-{i}" for i, (t, _) in enumerate(DATA_EDITS)])
def test_an_edited_data_table_is_refused_by_name(table, edit, call):
    model, data, q, v = humanoid_state()
    CALLS[call](model, data, q, v)  # the tables are found good once
    edit(data)
    for target in (data, data.copy()):
        with pytest.raises(ValueError) as info:
            CALLS[call](model, target, q, v)
        assert str(info.value).startswith(DATA_MESSAGE.format(table)), str(info.value)


@pytest.mark.parametrize("call", DATA_CALLS)
def test_a_data_table_put_back_makes_the_data_usable_again(call):
    model, data, q, v = humanoid_state()
    expected = CALLS[call](model, model.createData(), q, v)
    data.nvSubtree[2] += 1
    with pytest.raises(ValueError, match="table nvSubtree"):
        CALLS[call](model, data, q, v)
    data.nvSubtree[2] -= 1
    got = CALLS[call](model, data, q, v)
    if expected is not None:
        assert np.array_equal(got, expected)
