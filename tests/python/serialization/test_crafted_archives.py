"""Crafted archives of Model and Data: each is refused at once with a clear exception, the target unchanged.

The lengths, counts, kind numbers and sizes below are written where a save put the real ones; a load must
check each against what the archive can hold before it allocates or reads anything for it.
"""
import struct
import time

import numpy as np
import pytest

import velkor

from test_model_archives import every_kind_model

# A refusal takes far less; an unchecked length or count takes seconds (or all the memory).
QUICKLY = 1.0


def saved_binary(obj, tmp_path):
    path = tmp_path / "saved.bin"
    obj.saveToBinary(str(path))
    return path.read_bytes()


def replaced(raw, old, new, last=False):
    at = raw.rfind(old) if last else raw.find(old)
    assert at >= 0 and raw.count(old) >= 1, old
    return raw[:at] + new + raw[at + len(old):]


def length_of(name):
    return struct.pack("<Q", len(name)) + name


def model_cases(tmp_path):
    model = every_kind_model()
    raw = saved_binary(model, tmp_path)
    text = model.saveToString()
    name = model.name.encode()
    frames_at = raw.rfind(length_of(b"universe"))
    count_at = raw.rfind(struct.pack("<Q", model.nframes), 0, frames_at)
    assert 0 < count_at and frames_at - count_at < 32
    huge = struct.pack("<Q", 1 << 40)
    return {
        "model name of 2^40 bytes": replaced(raw, length_of(name), huge + name),
        "model name of 2^63 bytes": replaced(raw, length_of(name), struct.pack("<Q", 1 << 63) + name),
        "joint name of 2^40 bytes": replaced(raw, length_of(b"joint3"), huge + b"joint3"),
        "frame name of 2^40 bytes": replaced(raw, length_of(b"joint3"), huge + b"joint3", last=True),
        "reference configuration name of 2^40 bytes": replaced(raw, length_of(b"half"), huge + b"half"),
        "2^40 frames": raw[:count_at] + huge + raw[count_at + 8:],
        "text: model name of 2^40 characters": text.replace("%d %s" % (len(name), model.name),
                                                            "%d %s" % (1 << 40, model.name), 1),
        "text: 10^11 frames": text.replace(" %d 0 1 " % model.nframes, " 99999999999 0 1 ", 1),
        "joint model stored as a reference": joint_model_reference(tmp_path),
    }


def joint_model_reference(tmp_path):
    """The chain of three revolute joints with joint 2's variant stored as a reference to joint 1's (object
    1): the kind number of joint 2 is located as in data_cases; the variant's content is its 20 bytes of
    index fields."""
    small = saved_binary(revolute_chain(), tmp_path)
    other = saved_binary(revolute_chain(velkor.JointModelRY), tmp_path)
    which_at = next(k for k in range(len(small)) if small[k] != other[k])
    assert small[which_at - 4:which_at + 4] == struct.pack("<Ii", 2, 0)
    return small[:which_at - 4] + struct.pack("<I", 1) + small[which_at + 4 + 20:]


def revolute_chain(second=velkor.JointModelRX):
    model = velkor.Model()
    parent = model.addJoint(0, velkor.JointModelRX(), velkor.SE3.Identity(), "a")
    model.addJoint(parent, second(), velkor.SE3.Identity(), "b")
    return model


def data_cases(tmp_path):
    """(archive, model of the Data) by case."""
    humanoid = velkor.buildSampleModelHumanoid()
    data = humanoid.createData()
    q = velkor.integrate(humanoid, velkor.neutral(humanoid), np.linspace(-1.0, 1.0, humanoid.nv))
    velkor.computeAllTerms(humanoid, data, q, np.zeros(humanoid.nv))
    raw = saved_binary(data, tmp_path)
    nv = humanoid.nv

    def tensor(d0, d1, d2, count=3):
        return replaced(raw, struct.pack("<Qqqq", 3, 6, nv, nv), struct.pack("<Qqqq", count, d0, d1, d2))

    tau = struct.pack("<d", data.tau[0])
    joints_at = raw.find(struct.pack("<Q", len(data.joints)), 40)
    cases = {
        "tensor of negative size": tensor(6, -1, nv),
        "tensor of 2^40 coefficients": tensor(6, 1 << 20, 1 << 20),
        "tensor whose sizes overflow": tensor(1 << 62, 1 << 62, 4),
        "tensor of four sizes": tensor(6, nv, nv, count=4),
        "matrix of 2^40 rows": replaced(raw, struct.pack("<q", nv) + tau, struct.pack("<q", 1 << 40) + tau),
        "2^40 joint data": raw[:joints_at] + struct.pack("<Q", 1 << 40) + raw[joints_at + 8:],
        "text: 10^11 joint data": data.saveToString().replace(" %d " % len(data.joints), " 99999999999 ", 1),
    }
    cases = {name: (archive, humanoid) for name, archive in cases.items()}

    # The Data of a chain of three revolute joints: joint 2's kind number is the first byte where its
    # archive differs from that of the same chain with joint 2 about y; 4 bytes of object identifier
    # come before it, the fields of the revolute data (152 bytes) after it.
    chain = revolute_chain()
    small = saved_binary(chain.createData(), tmp_path)
    other = saved_binary(revolute_chain(velkor.JointModelRY).createData(), tmp_path)
    which_at = next(k for k in range(len(small)) if small[k] != other[k])
    assert small[which_at - 4:which_at + 4] == struct.pack("<Ii", 2, 0)
    for which in (24, -1, 1 << 30):
        archive = small[:which_at] + struct.pack("<i", which) + small[which_at + 4:]
        cases["joint data kind %d" % which] = (archive, chain)
    # Joint 2 stored as a reference to the variant of joint 1 (object 1), its content left out: the
    # archive library would skip it and leave a default value; the rest of the archive is consistent.
    archive = small[:which_at - 4] + struct.pack("<I", 1) + small[which_at + 4 + 152:]
    cases["joint data stored as a reference"] = (archive, chain)
    return cases


def beyond(count):
    return RuntimeError, "input stream error - count %d exceeds what the archive holds" % count


# What each case's refusal says: a stored count or length is refused with the count itself (the count of
# coefficients for a tensor), before anything is sized by it.
SHORT_READ = (RuntimeError, "input stream error")
EARLIER_JOINT = (ValueError, "The archive refers to an earlier joint instead of holding one")
REFUSALS = {
    "model name of 2^40 bytes": beyond(1 << 40),
    "model name of 2^63 bytes": beyond(1 << 63),
    "joint name of 2^40 bytes": beyond(1 << 40),
    "frame name of 2^40 bytes": beyond(1 << 40),
    "reference configuration name of 2^40 bytes": beyond(1 << 40),
    "2^40 frames": beyond(1 << 40),
    "text: model name of 2^40 characters": beyond(1 << 40),
    "text: 10^11 frames": beyond(99999999999),
    "joint model stored as a reference": EARLIER_JOINT,
    "tensor of negative size": SHORT_READ,
    "tensor of 2^40 coefficients": beyond(6 << 40),
    "tensor whose sizes overflow": SHORT_READ,
    "tensor of four sizes": (RuntimeError, "array size too short"),
    "matrix of 2^40 rows": beyond(1 << 40),
    "2^40 joint data": beyond(1 << 40),
    "text: 10^11 joint data": beyond(99999999999),
    "joint data kind 24": (RuntimeError, "unsupported version"),
    "joint data kind -1": (RuntimeError, "unsupported version"),
    "joint data kind 1073741824": (RuntimeError, "unsupported version"),
    "joint data stored as a reference": EARLIER_JOINT,
}


def refused_quickly(target, load, archive, name):
    before = target.saveToString()
    error, message = REFUSALS[name]
    start = time.monotonic()
    with pytest.raises(error) as raised:
        load(target, archive)
    elapsed = time.monotonic() - start
    assert str(raised.value) == message, name
    assert target.saveToString() == before
    return elapsed


def load_from(tmp_path):
    def load(target, archive):
        if isinstance(archive, str):
            target.loadFromString(archive)
        else:
            path = tmp_path / "crafted.bin"
            path.write_bytes(archive)
            target.loadFromBinary(str(path))
    return load


def test_crafted_model_archives_are_refused_quickly(tmp_path):
    load = load_from(tmp_path)
    for name, archive in model_cases(tmp_path).items():
        for target in (velkor.Model(), velkor.buildSampleModelManipulator()):
            assert refused_quickly(target, load, archive, name) < QUICKLY, name


def test_crafted_data_archives_are_refused_quickly(tmp_path):
    load = load_from(tmp_path)
    for name, (archive, model) in data_cases(tmp_path).items():
        for target in (velkor.Data(), model.createData()):
            assert refused_quickly(target, load, archive, name) < QUICKLY, name


def test_xml_headers_are_refused_as_text_headers_are(tmp_path):
    """The library version of an archive's header: an older one reads, a newer one is refused (unsupported
    version), one too large for the library's version type is a stream error, in XML as in text."""
    import ostrel_pywrap as ostrel
    model = velkor.buildSampleModelManipulator()
    objects = [model, velkor.buildSampleGeometryModelManipulator(model), ostrel.Box(1.0, 2.0, 3.0)]
    path = tmp_path / "archive.xml"
    for obj in objects:
        obj.saveToXML(str(path), "archive")
        xml, text = path.read_text(), obj.saveToString()
        assert xml.count('version="18"') == 1 and text.startswith("22 serialization::archive 18 ")
        outcomes = {}
        for version in ("17", "18", "19", "99", "65535", "65536", "100000"):
            path.write_text(xml.replace('version="18"', 'version="%s"' % version))
            for kind, load in (("XML", lambda t: t.loadFromXML(str(path), "archive")),
                               ("text", lambda t: t.loadFromString(text.replace(" 18 ", " %s " % version, 1)))):
                target = type(obj)()
                try:
                    load(target)
                    outcomes[kind, version] = "loaded" if target == obj else "loaded another object"
                except RuntimeError as error:
                    outcomes[kind, version] = str(error)
        expected = {"17": "loaded", "18": "loaded", "19": "unsupported version", "99": "unsupported version",
                    "65535": "unsupported version", "65536": "input stream error", "100000": "input stream error"}
        for version, outcome in expected.items():
            assert outcomes["XML", version] == outcomes["text", version] == outcome, (type(obj).__name__, version)
