"""Save and load methods of Model, its pickling, the buffers of StdVec_Frame and the pickling of the joint kinds."""
import copy
import math
import os
import pickle

import numpy as np
import pytest

import velkor

S = velkor.serialization


def every_kind_model():
    model = velkor.Model()
    model.name = "every kind & <entities>"
    axis = np.array([1.0, 2.0, 2.0]) / 3.0
    kinds = [velkor.JointModelRX(), velkor.JointModelFreeFlyer(), velkor.JointModelPlanar(),
             velkor.JointModelRevoluteUnaligned(axis), velkor.JointModelSphericalZYX(),
             velkor.JointModelPrismaticUnaligned(axis), velkor.JointModelRUBY(), velkor.JointModelHZ(0.25),
             velkor.JointModelHelicalUnaligned(axis, -0.5),
             velkor.JointModelUniversal(np.array([1.0, 0.0, 0.0]), np.array([0.0, 0.0, 1.0])),
             velkor.JointModelComposite(velkor.JointModelRX()).addJoint(velkor.JointModelPY())]
    parent = 0
    for k, joint in enumerate(kinds):
        parent = model.addJoint(parent, joint, velkor.SE3.Random(), "joint%d" % k)
        model.appendBodyToJoint(parent, velkor.Inertia.Random(), velkor.SE3.Identity())
    model.addJoint(parent, velkor.JointModelMimic(model.joints[1], 2.0, 0.5),
                   velkor.SE3.Identity(), "mimic")
    model.referenceConfigurations["half"] = np.full(model.nq, 0.5)
    return model


def sample_models():
    with_limits = velkor.buildSampleModelManipulator()
    with_limits.upperPositionLimit = np.full(with_limits.nq, math.inf)
    with_limits.effortLimit = np.full(with_limits.nv, math.nan)
    return {
        "default": velkor.Model(),
        "manipulator with mimic": velkor.buildSampleModelManipulator(True),
        "humanoid": velkor.buildSampleModelHumanoid(),
        "random humanoid with mimic": velkor.buildSampleModelHumanoidRandom(True, True),
        "every kind": every_kind_model(),
        "infinite and nan limits": with_limits,
    }


def same(a, b):
    """Equal models, nan limits included (== compares them as unequal)."""
    return a.saveToString() == b.saveToString()


@pytest.fixture(params=sorted(sample_models()))
def model(request):
    return sample_models()[request.param]


def test_every_route_round_trips(model, tmp_path):
    text, xml, binary = str(tmp_path / "m.txt"), str(tmp_path / "m.xml"), str(tmp_path / "m.bin")

    def through_stream_buffer(m):
        buffer = S.StreamBuffer()
        model.saveToBinary(buffer)
        m.loadFromBinary(buffer)
        assert buffer.size() == 0

    def through_static_buffer(m):
        buffer = S.StaticBuffer(len(saved_bytes(model)) + 10)
        model.saveToBinary(buffer)
        m.loadFromBinary(buffer)

    def through_module_functions(m):
        buffer = S.StreamBuffer()
        S.saveToBinary(model, buffer)
        S.loadFromBinary(m, buffer)

    routes = {
        "string": lambda m: m.loadFromString(model.saveToString()),
        "text": lambda m: (model.saveToText(text), m.loadFromText(text)),
        "xml": lambda m: (model.saveToXML(xml, "model"), m.loadFromXML(xml, "model")),
        "binary file": lambda m: (model.saveToBinary(binary), m.loadFromBinary(binary)),
        "stream buffer": through_stream_buffer,
        "static buffer": through_static_buffer,
        "module functions": through_module_functions,
        "setstate": lambda m: m.__setstate__(model.__getstate__()),
    }
    for name, route in routes.items():
        loaded = velkor.buildSampleModelHumanoid()  # content of its own, replaced whole
        route(loaded)
        assert same(loaded, model), name
    for protocol in (0, pickle.HIGHEST_PROTOCOL):
        back = pickle.loads(pickle.dumps(model, protocol))
        assert type(back) is velkor.Model and same(back, model)
    assert same(copy.deepcopy(model), model)
    assert not os.listdir(tmp_path) or sorted(os.listdir(tmp_path)) == ["m.bin", "m.txt", "m.xml"]


def saved_bytes(model):
    buffer = S.StreamBuffer()
    model.saveToBinary(buffer)
    return buffer.tobytes()


def test_loaded_models_compute_like_the_original():
    model = velkor.buildSampleModelHumanoidRandom(True, True)
    back = pickle.loads(pickle.dumps(model))
    assert back == model and back.nq == model.nq and back.names[5] == model.names[5]
    assert back.createData().oMi[0] == model.createData().oMi[0]


def test_method_signatures_and_docstrings():
    m = velkor.Model
    assert "Saves *this inside a XML file." in m.saveToXML.__doc__
    assert "Parses from the input string the content of the current object." in m.loadFromString.__doc__
    for doc in ("Saves *this inside a binary file.", "Saves *this inside a binary buffer.",
                "Saves *this inside a static binary buffer."):
        assert doc in m.saveToBinary.__doc__
    model = velkor.Model()
    model.loadFromString(string=model.saveToString())


def test_state_is_the_text_archive():
    model = velkor.buildSampleModelManipulator()
    state = model.__getstate__()
    assert isinstance(state, tuple) and state == (model.saveToString(),)
    assert model.__getinitargs__() == ()


def test_state_is_read_from_a_str_or_bytes_where_it_is():
    model = velkor.buildSampleModelManipulator()
    text = model.saveToString()
    for state in ((text,), (text.encode(),)):
        target = velkor.Model()
        target.__setstate__(state)
        assert target == model
    # A str without a UTF-8 form raises its encoding error, as its conversion to a C++ string did.
    target = velkor.Model()
    before = target.saveToString()
    with pytest.raises(UnicodeEncodeError):
        target.__setstate__((text + "\udc80",))
    assert target.saveToString() == before


@pytest.mark.parametrize("state, error, message", [
    ((), RuntimeError, "The pickle data structure contains too many elements."),
    (("a", "b"), RuntimeError, "The pickle data structure contains too many elements."),
    ((1,), RuntimeError, "The entry is not a string."),
    (("22 serialization::archive 18 0 0",), Exception, ""),
    (("not an archive",), Exception, ""),
])
def test_bad_states_raise_and_leave_the_model(state, error, message):
    model = velkor.buildSampleModelManipulator()
    before = model.saveToString()
    with pytest.raises(error, match=message):
        model.__setstate__(state)
    assert model.saveToString() == before
    with pytest.raises(TypeError):
        model.__setstate__([before])


def test_pickle_states_of_another_length_say_what_could_not_be_reconstructed(raises_exactly):
    model = velkor.buildSampleModelManipulator()
    instances = {"object": [model, velkor.GeometryModel(), velkor.GeometryObject("", 0, 0, velkor.SE3.Identity(), None)],
                 "model": [model.createData()]}
    for noun, objects in instances.items():
        for obj in objects:
            for state in ((), ("a", "b")):
                with raises_exactly(RuntimeError, "Pickle was not able to reconstruct the %s from the loaded data.\n"
                                    "The pickle data structure contains too many elements." % noun):
                    obj.__setstate__(state)
            with raises_exactly(RuntimeError, "Pickle was not able to reconstruct the model from the loaded data.\n"
                                "The entry is not a string."):
                obj.__setstate__((1,))


def test_failed_loads_leave_the_model_and_its_views(tmp_path):
    model = velkor.buildSampleModelManipulator()
    before = model.saveToString()
    armature = model.armature
    text = velkor.buildSampleModelHumanoid().saveToString()
    binary = saved_bytes(velkor.buildSampleModelHumanoid())
    path = str(tmp_path / "cut.bin")
    with open(path, "wb") as f:
        f.write(binary[: len(binary) // 2])
    missing = str(tmp_path / "missing")
    for load, error, message in (
            (lambda: model.loadFromString(text[: len(text) // 2]), RuntimeError, "^input stream error$"),
            (lambda: model.loadFromBinary(path), RuntimeError, "^input stream error$"),
            (lambda: model.loadFromText(missing + ".txt"), ValueError, " does not seem to be a valid file.$"),
            (lambda: model.loadFromXML(missing + ".xml", "model"), ValueError, " does not seem to be a valid file.$")):
        with pytest.raises(error, match=message):
            load()
        assert model.saveToString() == before
    model.loadFromString(text)
    assert model.nq == 35 and len(armature) == 6  # the view was detached, not left on freed storage
    with pytest.raises(ValueError, match="read-only"):
        armature[0] = 1.0


def test_file_errors(tmp_path):
    model = velkor.buildSampleModelManipulator()
    bad = str(tmp_path / "missing-dir" / "m.txt")
    for save in (model.saveToText, model.saveToBinary, lambda f: model.saveToXML(f, "m")):
        with pytest.raises(ValueError, match=bad + " does not seem to be a valid file."):
            save(bad)
    kept = tmp_path / "kept.xml"
    kept.write_text("old content")
    with pytest.raises(ValueError, match=r"The following check on the input argument has failed: !tag_name.empty\(\)"):
        model.saveToXML(str(kept), "")
    with pytest.raises(ValueError, match=r"!tag_name.empty\(\)"):
        model.loadFromXML(str(kept), "")
    assert kept.read_text() == "old content"
    model.saveToXML(str(kept), "first")
    with pytest.raises(RuntimeError):
        model.loadFromXML(str(kept), "second")
    assert sorted(os.listdir(tmp_path)) == ["kept.xml"]  # no temporary file left behind


def test_buffers():
    first, second = velkor.buildSampleModelManipulator(), velkor.buildSampleModelHumanoid()
    buffer = S.StreamBuffer()
    first.saveToBinary(buffer)
    S.saveToBinary(second, buffer)
    assert buffer.tobytes() == saved_bytes(first) + saved_bytes(second)
    a, b = velkor.Model(), velkor.Model()
    a.loadFromBinary(buffer)
    b.loadFromBinary(buffer)
    assert (a, b) == (first, second) and buffer.size() == 0
    small = S.StaticBuffer(100)
    with pytest.raises(RuntimeError, match="write area exhausted"):
        first.saveToBinary(small)
    big = S.StaticBuffer(len(saved_bytes(second)) + 1000)
    second.saveToBinary(big)
    loaded = velkor.Model()
    loaded.loadFromBinary(big)
    assert loaded == second


def test_attributes_are_not_pickled():
    model = velkor.buildSampleModelManipulator()
    model.note = "dropped"
    assert not hasattr(pickle.loads(pickle.dumps(model)), "note")


def test_crafted_archives_raise():
    model = velkor.buildSampleModelManipulator()
    text = model.saveToString()
    crafted = {
        "nan index": (text.replace("8 universe 0 0 ", "8 universe nan 0 ", 1), "^input stream error$"),
        "huge count": (text.replace(" 6 7 0 ", " 6 99999999999 0 ", 1),
                       "^input stream error - count 99999999999 exceeds what the archive holds$"),
    }
    for name, (archive, message) in crafted.items():
        assert archive != text, name
        target = velkor.Model()
        with pytest.raises(RuntimeError, match=message):
            target.loadFromString(archive)
        assert target == velkor.Model(), name


def test_frame_vector_buffers():
    frames = velkor.buildSampleModelManipulator().frames
    vector = velkor.StdVec_Frame()
    for f in list(frames)[:2]:
        vector.append(f)
    buffer = S.StreamBuffer()
    S.saveToBinary(vector, buffer)
    back = velkor.StdVec_Frame()
    S.loadFromBinary(back, buffer)
    assert list(back) == list(vector)
    S.saveToBinary(vector, buffer)
    objects = [velkor.Frame(), velkor.Frame()]
    S.loadFromBinary(objects, buffer)
    assert objects == list(vector)
    static = S.StaticBuffer(10000)
    S.saveToBinary(vector, static)
    back = velkor.StdVec_Frame()
    S.loadFromBinary(back, static)
    assert list(back) == list(vector)


KIND_SAMPLES = [
    velkor.JointModelRX(), velkor.JointModelHY(0.5), velkor.JointModelUniversal(np.array([1.0, 0, 0]),
                                                                                 np.array([0, 1.0, 0])),
    velkor.JointModelComposite(velkor.JointModelRX()).addJoint(velkor.JointModelPZ()),
]


@pytest.mark.parametrize("joint", KIND_SAMPLES, ids=lambda j: j.shortname())
def test_joint_kinds_pickle_as_their_archive(joint):
    joint.setIndexes(1, 2, 2)
    state = joint.__getstate__()
    assert isinstance(state[0], str) and state[0].startswith("22 serialization::archive")
    back = pickle.loads(pickle.dumps(joint))
    assert type(back) is type(joint) and back == joint
    other = velkor.JointModelPX() if not isinstance(joint, velkor.JointModelPX) else velkor.JointModelRX()
    with pytest.raises(ValueError, match="another kind"):
        type(joint)().__setstate__((other.__getstate__()[0], {}))
