"""Binary archives of the vectors of Symmetric3, Force and Motion through the buffer functions of the
"serialization" submodule: byte layouts, round trips through both buffer kinds, lists, failures."""
import struct

import numpy as np
import pytest

import velkor

S = velkor.serialization
HEADER = 40  # the archive library's header as Boost 1.74 writes it
PRE = b"\x00" + struct.pack("<I", 0)  # class preamble: tracking flag, class version


def values(k, n=6):
    return np.arange(n, dtype=float) + 10.0 * k + 0.25


KINDS = [
    (velkor.StdVec_Symmetric3, lambda k: velkor.Symmetric3(values(k)), lambda e: e.data),
    (velkor.StdVec_Force, lambda k: velkor.Force(values(k)), lambda e: e.vector),
    (velkor.StdVec_Motion, lambda k: velkor.Motion(values(k)), lambda e: e.vector),
]
IDS = [k[0].__name__ for k in KINDS]


def archive(obj):
    buffer = S.StreamBuffer()
    S.saveToBinary(obj, buffer)
    return buffer.tobytes()


@pytest.mark.parametrize("n, layout", [
    (0, PRE + struct.pack("<QI", 0, 0)),
    (1, PRE + struct.pack("<QI", 1, 0) + PRE + struct.pack("<6d", *values(0))),
    (2, PRE + struct.pack("<QI", 2, 0) + PRE + struct.pack("<12d", *values(0), *values(1))),
    (3, PRE + struct.pack("<QI", 3, 0) + PRE + struct.pack("<18d", *values(0), *values(1), *values(2))),
])
@pytest.mark.parametrize("cls, make, coefficients", KINDS, ids=IDS)
def test_layouts(cls, make, coefficients, n, layout):
    data = archive(cls([make(k) for k in range(n)]))
    assert data[8:30] == b"serialization::archive"
    assert data[HEADER:] == layout and len(data) - HEADER == (17 if n == 0 else 22 + 48 * n)


@pytest.mark.parametrize("cls, make, coefficients", KINDS, ids=IDS)
def test_round_trips_through_both_buffers(cls, make, coefficients):
    special = make(0)
    coefficients(special)[:] = [np.inf, -np.inf, np.nan, -0.0, 1e-310, 1.0]
    saved = cls([make(1), special, make(2)])
    expected = [coefficients(e).copy() for e in saved]
    stream = S.StreamBuffer()
    S.saveToBinary(object=saved, stream_buffer=stream)
    S.saveToBinary(cls([make(7)]), stream)
    first, second = cls([make(5)] * 4), cls()
    S.loadFromBinary(object=first, stream_buffer=stream)
    S.loadFromBinary(second, stream)
    assert stream.size() == 0 and len(second) == 1
    S.saveToBinary(cls(), stream)
    S.loadFromBinary(second, stream)
    assert len(second) == 0 and stream.size() == 0
    size = len(archive(saved))
    static = S.StaticBuffer(size + 10)
    S.saveToBinary(cls([make(9)]), static)
    S.saveToBinary(object=saved, static_buffer=static)  # every save starts at the first byte
    third = cls()
    S.loadFromBinary(object=third, static_buffer=static)
    assert static.size() == size + 10
    for loaded in (first, third):
        assert len(loaded) == 3
        for e, x in zip(loaded, expected):
            assert np.array_equal(coefficients(e), x, equal_nan=True)
            assert np.array_equal(np.signbit(coefficients(e)), np.signbit(x))


@pytest.mark.parametrize("cls, make, coefficients", KINDS, ids=IDS)
def test_static_buffer_sizes(cls, make, coefficients):
    v = cls([make(0), make(1)])
    size = len(archive(v))
    S.saveToBinary(v, S.StaticBuffer(size))
    with pytest.raises(RuntimeError, match="^write area exhausted"):
        S.saveToBinary(v, S.StaticBuffer(size - 1))


@pytest.mark.parametrize("cls, make, coefficients", KINDS, ids=IDS)
def test_failed_loads_leave_the_target_and_the_buffer_unchanged(cls, make, coefficients):
    data = archive(cls([make(0), make(1)]))
    static = S.StaticBuffer(len(data))
    S.saveToBinary(cls([make(0), make(1)]), static)
    target = cls([make(5)])
    for cut in (HEADER - 1, HEADER + 16, len(data) - 1):
        static.reserve(cut)
        with pytest.raises(RuntimeError, match="input stream error"):
            S.loadFromBinary(target, static)
        assert len(target) == 1 and np.array_equal(coefficients(target[0]), values(5))
    with pytest.raises(RuntimeError, match="input stream error"):
        S.loadFromBinary(target, S.StreamBuffer())
    stream = S.StreamBuffer()
    S.saveToBinary(cls([make(0), make(1)]), stream)
    with pytest.raises(TypeError):
        S.loadFromBinary(target, static_buffer=stream)
    assert stream.tobytes() == data and len(target) == 1


def test_archives_carry_no_type_name():
    stream = S.StreamBuffer()
    S.saveToBinary(velkor.StdVec_Force([velkor.Force(values(0))]), stream)
    S.saveToBinary(velkor.StdVec_Motion([velkor.Motion(values(1))]), stream)
    motions, matrices = velkor.StdVec_Motion(), velkor.StdVec_Symmetric3()
    S.loadFromBinary(motions, stream)
    S.loadFromBinary(matrices, stream)
    assert np.array_equal(motions[0].vector, values(0)) and np.array_equal(matrices[0].data, values(1))


def test_lists_of_elements():
    motions = [velkor.Motion(values(0)), velkor.Motion(values(1))]
    assert archive(motions) == archive(velkor.StdVec_Motion(motions))
    stream = S.StreamBuffer()
    S.saveToBinary(velkor.StdVec_Motion([velkor.Motion(values(5)), velkor.Motion(values(6))]), stream)
    S.saveToBinary(velkor.StdVec_Motion([velkor.Motion(values(7))]), stream)
    items = [velkor.Motion.Zero(), velkor.Motion.Zero()]
    first, second = items
    S.loadFromBinary(items, stream)
    assert items[0] is first and items[1] is second
    assert np.array_equal(first.vector, values(5)) and np.array_equal(second.vector, values(6))
    S.loadFromBinary(items, stream)  # one element: item 0 only
    assert len(items) == 2 and np.array_equal(first.vector, values(7)) and np.array_equal(second.vector, values(6))
    S.saveToBinary(velkor.StdVec_Motion([velkor.Motion.Zero()] * 3), stream)
    with pytest.raises(ValueError):
        S.loadFromBinary(items, stream)  # more elements than the list has items
    assert np.array_equal(first.vector, values(7))


def test_functions_are_documented_overloads():
    doc = S.loadFromBinary.__doc__
    for name in ("StdVec_Symmetric3", "StdVec_Force", "StdVec_Motion"):
        assert f"({name})object, (StreamBuffer)stream_buffer" in doc
        assert f"({name})object, (StaticBuffer)static_buffer" in doc
    assert "Load an object from a static binary buffer." in doc
    assert "Save an object to a binary buffer." in S.saveToBinary.__doc__
