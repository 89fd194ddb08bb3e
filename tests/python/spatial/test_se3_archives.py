"""Binary archives of the vectors of placements and inertias through StreamBuffer and StaticBuffer: golden
layouts, round trips (buffers, lists, pickles) and loads that fail without changing their target."""
import ctypes
import pickle
import struct

import numpy as np
import pytest

import velkor
from velkor import SE3, Inertia, StdVec_Inertia, StdVec_SE3

S = velkor.serialization
HEADER = 40
PRE = b"\x00" + struct.pack("<I", 0)  # class preamble: tracking flag, class version
IDENTITY = struct.pack("<12d", 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1)


def placement(translation, **entries):
    R = np.eye(3)
    for name, value in entries.items():
        R[int(name[1]), int(name[2])] = value
    return SE3(R, np.array(translation, dtype=float))


def inertia(mass, lever, xx, yx, yy, zx, zy, zz):
    I = np.array([[xx, yx, zx], [yx, yy, zy], [zx, zy, zz]], dtype=float)
    return Inertia(mass, np.array(lever, dtype=float), I)


def archive(obj):
    b = S.StreamBuffer()
    S.saveToBinary(obj, b)
    return b.tobytes()


GOLDEN = [
    ("empty placements", StdVec_SE3(), PRE + struct.pack("<QI", 0, 0)),
    ("one identity", StdVec_SE3([SE3.Identity()]), PRE + struct.pack("<QI", 1, 0) + PRE + IDENTITY),
    ("translation first, rotation column-major",
     StdVec_SE3([placement([1, 2, 3], R01=5.0, R20=-2.0)]),
     PRE + struct.pack("<QI", 1, 0) + PRE + struct.pack("<12d", 1, 2, 3, 1, 0, -2, 5, 1, 0, 0, 0, 1)),
    ("two placements", StdVec_SE3([SE3.Identity(), placement([4, 5, 6])]),
     PRE + struct.pack("<QI", 2, 0) + PRE + IDENTITY + struct.pack("<12d", 4, 5, 6, 1, 0, 0, 0, 1, 0, 0, 0, 1)),
    ("empty inertias", StdVec_Inertia(), PRE + struct.pack("<QI", 0, 0)),
    ("two inertias",
     StdVec_Inertia([inertia(2.0, [1, 2, 3], 4, 5, 6, 7, 8, 9), inertia(0.5, [0, 0, -1], 1, 0, 1, 0, 0, 1)]),
     PRE + struct.pack("<QI", 2, 0) + PRE + struct.pack("<4d", 2, 1, 2, 3) + PRE + struct.pack("<6d", 4, 5, 6, 7, 8, 9)
     + struct.pack("<4d", 0.5, 0, 0, -1) + struct.pack("<6d", 1, 0, 1, 0, 0, 1)),
]


@pytest.mark.parametrize("name, obj, body", GOLDEN, ids=[g[0] for g in GOLDEN])
def test_golden_layouts(name, obj, body):
    data = archive(obj)
    assert data[:8] == struct.pack("<Q", 22) and data[8:30] == b"serialization::archive"
    assert data[HEADER:] == body
    b = S.StreamBuffer()
    S.saveToBinary(obj, b)
    back = type(obj)()
    S.loadFromBinary(back, b)
    assert archive(back) == data


def test_layout_sizes():
    assert len(archive(StdVec_SE3([SE3.Identity()]))) - HEADER == 118
    assert len(archive(StdVec_SE3([SE3.Random(), SE3.Random()]))) - HEADER == 214
    assert len(archive(StdVec_Inertia([Inertia.Random(), Inertia.Random()]))) - HEADER == 187
    assert len(archive(StdVec_Inertia())) - HEADER == 17


def crafted_stream(valid, data):
    """A StreamBuffer holding `data`: the archive of `valid` (of the same length) overwritten in place."""
    b = S.StreamBuffer()
    S.saveToBinary(valid, b)
    assert b.size() == len(data)
    address = np.frombuffer(b.view(), dtype=np.uint8).ctypes.data
    ctypes.memmove(address, data, len(data))
    assert b.tobytes() == data
    return b


VALUES = [
    ("placements", StdVec_SE3, lambda: [SE3.Random() for _ in range(5)]),
    ("inertias", StdVec_Inertia, lambda: [Inertia.Random() for _ in range(5)]),
]


@pytest.mark.parametrize("name, cls, make", VALUES, ids=[v[0] for v in VALUES])
def test_round_trips_through_every_buffer(name, cls, make):
    items = make()
    if cls is StdVec_SE3:
        items[1].translation[:] = [np.inf, -np.inf, np.nan]
    else:
        items[1].mass = np.inf
    v = cls(items)
    b = S.StreamBuffer()
    S.saveToBinary(object=v, stream_buffer=b)
    S.saveToBinary(items, b)  # a list of elements stands for the vector
    first, second = cls([items[2]] * 9), cls()
    S.loadFromBinary(first, b)
    S.loadFromBinary(object=second, stream_buffer=b)
    assert b.size() == 0
    data = archive(v)
    static = S.StaticBuffer(len(data))
    S.saveToBinary(object=v, static_buffer=static)
    third = cls()
    S.loadFromBinary(object=third, static_buffer=static)
    for back in (first, second, third, pickle.loads(pickle.dumps(v))):
        assert type(back) is cls and len(back) == 5
        assert archive(back) == data  # every number, inf and nan included, came back


@pytest.mark.parametrize("name, cls, make", VALUES, ids=[v[0] for v in VALUES])
def test_load_into_a_list_writes_back_in_place(name, cls, make):
    items = make()
    b = S.StreamBuffer()
    S.saveToBinary(cls(items[:2]), b)
    target = make()[:2]
    first = target[0]
    S.loadFromBinary(target, b)
    assert target[0] is first and archive(cls(target)) == archive(cls(items[:2]))


@pytest.mark.parametrize("name, cls, make", VALUES, ids=[v[0] for v in VALUES])
def test_failed_loads_leave_the_target_unchanged(name, cls, make):
    original = make()
    target = cls(original)
    data = archive(cls(make()[:3]))
    static = S.StaticBuffer(len(data))
    S.saveToBinary(cls(make()[:3]), static)
    for cut in (0, 10, HEADER, HEADER + 5, HEADER + 17, len(data) - 1):
        static.reserve(cut)
        with pytest.raises(RuntimeError):
            S.loadFromBinary(target, static)
        assert archive(target) == archive(cls(original))


@pytest.mark.parametrize("count", [3, 10, 192153584101141163, 2 ** 64 - 1])
def test_crafted_counts_are_refused(count):
    """A count larger than what the archive holds fails (before anything is allocated for the larger counts);
    the target and the buffer stay as they were."""
    valid = StdVec_SE3([SE3.Identity(), SE3.Identity()])
    good = archive(valid)
    crafted = good[:HEADER + 5] + struct.pack("<Q", count) + good[HEADER + 13:]
    b = crafted_stream(valid, crafted)
    target = StdVec_SE3([SE3.Random()])
    before = archive(target)
    with pytest.raises(RuntimeError, match="input stream error"):
        S.loadFromBinary(target, b)
    assert archive(target) == before and b.tobytes() == crafted


@pytest.mark.parametrize("valid", [StdVec_SE3([SE3.Identity()]), StdVec_Inertia([Inertia.Random()])],
                         ids=["placement", "inertia"])
def test_newer_element_versions_are_refused(valid):
    good = archive(valid)
    offset = HEADER + 17 + 1  # the element's class version, after its tracking flag
    crafted = good[:offset] + struct.pack("<I", 1) + good[offset + 4:]
    target = type(valid)()
    with pytest.raises(RuntimeError, match="class version"):
        S.loadFromBinary(target, crafted_stream(valid, crafted))
    assert len(target) == 0


def test_static_buffer_too_small():
    v = StdVec_SE3([SE3.Identity()])
    static = S.StaticBuffer(100)
    with pytest.raises(RuntimeError, match="^write area exhausted"):
        S.saveToBinary(v, static)
