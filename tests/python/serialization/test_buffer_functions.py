"""The binary buffer functions (defBufferSerialization), through the probe's vector classes."""
import struct

import numpy as np
import pytest

import velkor
import velkor_containers_probe as probe

S = velkor.serialization
F = probe.serialization
P, V, Short, M = probe.Point, probe.StdVec_Point, probe.StdVec_Short, velkor.StdVec_MatrixXs



def archive(obj):
    b = S.StreamBuffer()
    F.saveToBinary(obj, b)
    return b.tobytes()


def body(obj):
    return archive(obj)[40:]


PRE = b"\x00" + struct.pack("<I", 0)


@pytest.mark.parametrize("obj, expected", [
    (Short(), struct.pack("<Q", 0)),
    (Short([1, -2]), struct.pack("<Qhh", 2, 1, -2)),
    (V(), PRE + struct.pack("<QI", 0, 0)),
    (V([P(1, 2, 3)]), PRE + struct.pack("<QI", 1, 0) + PRE + struct.pack("<3d", 1, 2, 3)),
    (V([P(1, 2, 3), P(4, 5, 6)]), PRE + struct.pack("<QI", 2, 0) + PRE + struct.pack("<6d", 1, 2, 3, 4, 5, 6)),
    (M([np.array([[1.0, 2.0], [3.0, 4.0]])]),
     PRE + struct.pack("<QI", 1, 0) + PRE + struct.pack("<qq4d", 2, 2, 1.0, 3.0, 2.0, 4.0)),
], ids=["empty shorts", "shorts", "empty points", "one point", "two points", "one matrix"])
def test_layouts(obj, expected):
    data = archive(obj)
    assert data[:8] == struct.pack("<Q", 22) and data[8:30] == b"serialization::archive"
    assert data[40:] == expected


def test_stream_buffer_appends_and_consumes_in_order():
    b = S.StreamBuffer()
    first, second = V([P(1, 0, 0)]), V([P(2, 0, 0), P(3, 0, 0)])
    F.saveToBinary(first, b)
    one = b.size()
    assert one == len(archive(first))
    F.saveToBinary(object=second, stream_buffer=b)
    a, c = V([P(9, 9, 9)] * 3), V()
    F.loadFromBinary(a, b)
    F.loadFromBinary(object=c, stream_buffer=b)
    assert list(a) == [P(1, 0, 0)] and list(c) == [P(2, 0, 0), P(3, 0, 0)] and b.size() == 0


def test_failed_loads_change_nothing():
    target = V([P(5, 5, 5)])
    empty = S.StreamBuffer()
    with pytest.raises(RuntimeError):
        F.loadFromBinary(target, empty)
    data = archive(V([P(1, 2, 3), P(4, 5, 6)]))
    static = S.StaticBuffer(len(data))
    F.saveToBinary(V([P(1, 2, 3), P(4, 5, 6)]), static)
    for cut in range(len(data)):
        static.reserve(cut)
        with pytest.raises(RuntimeError):
            F.loadFromBinary(target, static)
        assert list(target) == [P(5, 5, 5)]
    static.reserve(len(data))
    F.loadFromBinary(target, static)
    assert list(target) == [P(1, 2, 3), P(4, 5, 6)]


def test_a_failed_stream_load_consumes_nothing():
    b = S.StreamBuffer()
    F.saveToBinary(Short([1, 2, 3]), b)
    before = b.tobytes()
    with pytest.raises(RuntimeError):
        F.loadFromBinary(V(), b)  # the bytes of 3 shorts are too short for a vector of points
    assert b.tobytes() == before
    target = Short()
    F.loadFromBinary(target, b)
    assert list(target) == [1, 2, 3]


def test_static_buffer_saves_and_loads():
    v = V([P(1, 2, 3)])
    n = len(archive(v))
    exact, small, empty = S.StaticBuffer(n), S.StaticBuffer(n - 1), S.StaticBuffer(0)
    F.saveToBinary(v, exact)
    for _ in range(2):
        back = V()
        F.loadFromBinary(object=back, static_buffer=exact)
        assert list(back) == [P(1, 2, 3)]
    F.saveToBinary(V([P(7, 7, 7)]), small.reserve(n) or small)
    small.reserve(n - 1)
    with pytest.raises(RuntimeError, match="^write area exhausted"):
        F.saveToBinary(v, small)
    assert small.size() == n - 1
    small.reserve(n)
    back = V()
    F.loadFromBinary(back, small)
    assert list(back) == [P(7, 7, 7)]  # the failed save wrote nothing
    with pytest.raises(RuntimeError, match="^no write access"):
        F.saveToBinary(v, empty)
    with pytest.raises(RuntimeError, match="^no read access"):
        F.loadFromBinary(back, empty)
    with pytest.raises(TypeError):
        F.loadFromBinary(object=back, stream_buffer=exact)


def test_lists_of_wrapped_elements():
    items = [P(1, 0, 0), P(2, 0, 0)]
    assert archive(items) == archive(V(items))
    b = S.StreamBuffer()
    F.saveToBinary(V([P(8, 0, 0), P(9, 0, 0)]), b)
    F.saveToBinary(V([P(8, 0, 0), P(9, 0, 0), P(10, 0, 0)]), b)
    three = [P(1, 1, 1), P(2, 2, 2), P(3, 3, 3)]
    first = three[0]
    F.loadFromBinary(three, b)
    assert three[0] is first and three == [P(8, 0, 0), P(9, 0, 0), P(3, 3, 3)]
    two = [P(1, 1, 1), P(2, 2, 2)]
    with pytest.raises(ValueError, match="has 2 items, but the vector has 3 elements"):
        F.loadFromBinary(two, b)
    assert two == [P(1, 1, 1), P(2, 2, 2)]


@pytest.mark.parametrize("items", [[1, 2, 3], [np.ones((2, 2))], [P(1, 0, 0), 3]])
def test_lists_that_do_not_name_a_vector_type_are_refused(items):
    with pytest.raises(TypeError, match="did not match C\\+\\+ signature"):
        F.saveToBinary(items, S.StreamBuffer())
    with pytest.raises(TypeError):
        F.loadFromBinary(items, S.StreamBuffer())


def test_loading_replaces_the_content():
    b = S.StreamBuffer()
    F.saveToBinary(Short(), b)
    assert b.size() == 48
    target = Short([4, 5, 6])
    F.loadFromBinary(target, b)
    assert len(target) == 0


def _as_double(bits):
    return struct.unpack("<d", struct.pack("<q", bits))[0]


CRAFTED = [
    # (what is saved, the type it is loaded as): the bytes of one read as counts or sizes of the other
    ("count of shorts from a vector preamble", V([P(1, 2, 3)]), Short),
    ("huge matrix dimensions", V([P(_as_double(2**40), _as_double(2**40), 0)]), M),
    ("negative matrix rows", V([P(_as_double(-1), _as_double(1), 0)]), M),
]


@pytest.mark.parametrize("saved, loaded_as", [c[1:] for c in CRAFTED], ids=[c[0] for c in CRAFTED])
def test_crafted_archives_raise_before_allocating(saved, loaded_as):
    b = S.StreamBuffer()
    F.saveToBinary(saved, b)
    before = b.tobytes()
    target = loaded_as()
    with pytest.raises(RuntimeError, match="input stream error"):
        F.loadFromBinary(target, b)
    assert len(target) == 0 and b.tobytes() == before
