"""Save and load methods of Data and its pickling: every route, shape checks, crafted archives."""
import copy
import pickle

import numpy as np
import pytest

import velkor

from test_model_archives import every_kind_model

S = velkor.serialization


def sample_models():
    return {
        "manipulator with mimic": velkor.buildSampleModelManipulator(True),
        "humanoid": velkor.buildSampleModelHumanoid(),
        "random humanoid with mimic": velkor.buildSampleModelHumanoidRandom(True, True),
        "every kind": every_kind_model(),
    }


def computed_data(model):
    # A configuration near the neutral one: a random configuration between the unbounded default limits
    # lies near the largest double, and a mimic joint's scaling then overflows it to inf and its sine and
    # cosine to nan, which no Data compares equal to, not even itself.
    data = model.createData()
    q = velkor.integrate(model, velkor.neutral(model), np.linspace(-1.5, 2.0, model.nv))
    v = np.linspace(-1.0, 1.0, model.nv)
    try:
        velkor.computeAllTerms(model, data, q, v)
    except RuntimeError:  # models with mimic joints: the kinematics only
        velkor.forwardKinematics(model, data, q, v, v[::-1].copy())
    return data


@pytest.fixture(params=sorted(sample_models()))
def model(request):
    return sample_models()[request.param]


def test_every_route_round_trips(model, tmp_path):
    data = computed_data(model)
    text, xml, binary = str(tmp_path / "d.txt"), str(tmp_path / "d.xml"), str(tmp_path / "d.bin")

    def through_stream_buffer(d):
        buffer = S.StreamBuffer()
        data.saveToBinary(buffer)
        d.loadFromBinary(buffer)

    def through_static_buffer(d):
        size = S.StreamBuffer()
        data.saveToBinary(size)
        buffer = S.StaticBuffer(size.size() + 10)
        data.saveToBinary(buffer)
        d.loadFromBinary(buffer)

    def through_module_functions(d):
        buffer = S.StreamBuffer()
        S.saveToBinary(data, buffer)
        S.loadFromBinary(d, buffer)

    routes = {
        "string": lambda d: d.loadFromString(data.saveToString()),
        "text": lambda d: (data.saveToText(text), d.loadFromText(text)),
        "xml": lambda d: (data.saveToXML(xml, "data"), d.loadFromXML(xml, "data")),
        "binary file": lambda d: (data.saveToBinary(binary), d.loadFromBinary(binary)),
        "stream buffer": through_stream_buffer,
        "static buffer": through_static_buffer,
        "module functions": through_module_functions,
        "setstate": lambda d: d.__setstate__(data.__getstate__()),
    }
    for name, route in routes.items():
        for target in (velkor.Data(), model.createData()):
            route(target)
            assert target == data and target.saveToString() == data.saveToString(), name
    for protocol in (0, pickle.HIGHEST_PROTOCOL):
        back = pickle.loads(pickle.dumps(data, protocol))
        assert type(back) is velkor.Data and back == data and back.saveToString() == data.saveToString()
    assert copy.deepcopy(data) == data


def test_loaded_data_keeps_its_workspaces_and_unarchived_members():
    model = velkor.buildSampleModelHumanoid()
    data = computed_data(model)
    target = model.createData()
    target.primal_rhs_contact = np.arange(3.0)
    target.loadFromString(data.saveToString())
    assert np.array_equal(target.primal_rhs_contact, np.arange(3.0))
    # The loaded Data still runs the algorithms of its model.
    q = velkor.neutral(model)
    velkor.computeAllTerms(model, target, q, np.zeros(model.nv))
    assert np.allclose(target.M, computed_data_at(model, q).M)


def computed_data_at(model, q):
    data = model.createData()
    velkor.computeAllTerms(model, data, q, np.zeros(model.nv))
    return data


def test_data_of_another_model_is_refused_and_target_unchanged():
    humanoid = velkor.buildSampleModelHumanoid()
    manipulator = velkor.buildSampleModelManipulator()
    target = computed_data(manipulator)
    before = target.saveToString()
    view = target.tau
    archive = computed_data(humanoid).saveToString()
    with pytest.raises(ValueError, match="another model"):
        target.loadFromString(archive)
    assert target.saveToString() == before
    assert np.array_equal(view, target.tau)


def test_views_survive_a_load():
    model = velkor.buildSampleModelHumanoid()
    target = model.createData()
    view = target.M
    before = view.copy()
    target.loadFromString(computed_data(model).saveToString())
    assert np.array_equal(view, before)  # a detached copy of the old values, never freed storage


def test_inconsistent_and_truncated_archives_raise():
    model = velkor.buildSampleModelManipulator()
    data = computed_data(model)
    text = data.saveToString()
    disagreeing = computed_data(model)
    disagreeing.tau = np.zeros(model.nv + 1)
    crafted = {"cut %d" % k: text[: len(text) * k // 8] for k in range(1, 8)}
    crafted["tau longer than nv"] = disagreeing.saveToString()
    crafted["letters for a count"] = text.replace(" %d " % len(data.joints), " x ", 1)
    for name, archive in crafted.items():
        assert archive != text, name
        for target in (velkor.Data(), model.createData()):
            before = target.saveToString()
            with pytest.raises((ValueError, RuntimeError)):
                target.loadFromString(archive)
            assert target.saveToString() == before, name


def test_energies_and_non_finite_values_round_trip():
    model = velkor.buildSampleModelManipulator()
    data = computed_data(model)
    data.kinetic_energy = float("inf")
    data.tau[0] = float("nan")
    back = pickle.loads(pickle.dumps(data))
    assert back.kinetic_energy == float("inf") and np.isnan(back.tau[0])


def test_joint_data_kinds_pickle_as_their_archive():
    model = every_kind_model()
    data = computed_data(model)
    for joint in data.joints:
        held = joint.extract() if hasattr(joint, "extract") else joint
        back = pickle.loads(pickle.dumps(held))
        assert type(back) is type(held)
        assert back.__getstate__()[0] == held.__getstate__()[0]
        assert velkor.JointData(back) == velkor.JointData(held), type(held).__name__
    with pytest.raises(ValueError):
        velkor.JointDataRX().__setstate__(("not an archive", {}))
