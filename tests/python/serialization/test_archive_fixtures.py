"""Archives of a small Model and of its Data in every kind (binary buffer and file, text file and string,
XML file), byte for byte against files kept under tests/data.

The files were written by this code. A change of either layout (a field added, moved or widened) shows
here; after a deliberate one, write them again with
    PYTHONPATH=build/python /usr/bin/python3 tests/python/serialization/test_archive_fixtures.py
Every value below is exact in binary, so the bytes do not depend on the compiler or the machine.

small-data-filled-tensors.* hold the same Data with its four second derivatives of tau stored as
nv x nv x nv zeros, the way other writers store them: inputs only, which the command above leaves alone.
"""
import pathlib
import pickle

import numpy as np

import velkor

FIXTURES = pathlib.Path(__file__).resolve().parents[2] / "data" / "archives"


def small_model():
    """A revolute joint carrying a body, a prismatic joint along an unaligned axis, a composite of two
    revolute joints, a mimic of the first joint, an operational frame and a named configuration."""
    model = velkor.Model()
    model.name = "small"
    shoulder = model.addJoint(0, velkor.JointModelRX(), velkor.SE3(np.eye(3), np.array([0.0, 0.0, 0.5])),
                              "shoulder")
    model.appendBodyToJoint(shoulder, velkor.Inertia(2.0, np.array([0.0, 0.0, 0.25]), np.diag([0.5, 0.5, 0.25])),
                            velkor.SE3.Identity())
    slider = model.addJoint(shoulder, velkor.JointModelPrismaticUnaligned(np.array([0.6, 0.8, 0.0])),
                            velkor.SE3(np.eye(3), np.array([0.25, 0.0, 0.0])), "slider")
    wrist = velkor.JointModelComposite(velkor.JointModelRY()).addJoint(velkor.JointModelRZ(),
                                                                       velkor.SE3(np.eye(3), np.array([0, 0, 0.125])))
    wrist_id = model.addJoint(slider, wrist, velkor.SE3.Identity(), "wrist")
    model.addJoint(wrist_id, velkor.JointModelMimic(model.joints[shoulder], 2.0, 0.5), velkor.SE3.Identity(), "mimic")
    model.addFrame(velkor.Frame("tool", wrist_id, 0, velkor.SE3(np.eye(3), np.array([0.0, 0.0, 0.0625])),
                                velkor.FrameType.OP_FRAME))
    model.referenceConfigurations["home"] = np.array([0.5, -0.25, 0.125, 0.75])
    return model


def small_data(model):
    """The Data of the model with a few members set to exact values (no algorithm: its last bits could
    differ between builds)."""
    data = model.createData()
    data.tau = np.array([1.0, -2.0, 0.5, 0.25])
    data.oMi[1] = velkor.SE3(np.eye(3), np.array([0.0, 0.0, 0.5]))
    data.M = np.diag([1.0, 2.0, 4.0, 8.0])
    data.kinetic_energy = 0.375
    return data


def saved_binary(obj):
    buffer = velkor.serialization.StreamBuffer()
    obj.saveToBinary(buffer)
    return bytes(buffer.tobytes())


def saved_file(save, tmp):
    path = tmp / "archive"
    save(str(path))
    return path.read_bytes()


# File suffix -> (bytes of a save, load from a fixture file).
KINDS = {
    "bin": (lambda obj, tmp: saved_binary(obj), lambda obj, path: obj.loadFromBinary(path)),
    "txt": (lambda obj, tmp: saved_file(obj.saveToText, tmp), lambda obj, path: obj.loadFromText(path)),
    "xml": (lambda obj, tmp: saved_file(lambda f: obj.saveToXML(f, "archive"), tmp),
            lambda obj, path: obj.loadFromXML(path, "archive")),
}


def objects():
    model = small_model()
    return {"small-model": model, "small-data": small_data(model)}


def test_archives_match_the_fixtures_byte_for_byte(tmp_path):
    for stem, obj in objects().items():
        for suffix, (save, load) in KINDS.items():
            name = stem + "." + suffix
            expected = (FIXTURES / name).read_bytes()
            assert save(obj, tmp_path) == expected, name
            loaded = type(obj)()
            load(loaded, str(FIXTURES / name))
            assert loaded == obj, name
        # The binary file and the string hold the same bytes as the buffer and the text file.
        assert saved_file(obj.saveToBinary, tmp_path) == (FIXTURES / (stem + ".bin")).read_bytes(), stem
        assert obj.saveToString().encode() == (FIXTURES / (stem + ".txt")).read_bytes(), stem


def test_archives_with_filled_second_derivatives_load_and_save_back_unchanged(tmp_path):
    model = small_model()
    for suffix, (save, load) in KINDS.items():
        name = "small-data-filled-tensors." + suffix
        expected = (FIXTURES / name).read_bytes()
        for loaded in (velkor.Data(), model.createData()):
            load(loaded, str(FIXTURES / name))
            assert model.check(loaded), name
            assert save(loaded, tmp_path) == expected, name
            # The tensors' extents are part of the Data: it differs from the one made here, whose tensors are empty.
            assert loaded != small_data(model), name
            unpickled = pickle.loads(pickle.dumps(loaded))
            assert unpickled == loaded and save(unpickled, tmp_path) == expected, name


if __name__ == "__main__":
    import tempfile

    FIXTURES.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for stem, obj in objects().items():
            for suffix, (save, _) in KINDS.items():
                (FIXTURES / (stem + "." + suffix)).write_bytes(save(obj, pathlib.Path(tmp)))
                print("wrote", FIXTURES / (stem + "." + suffix))
