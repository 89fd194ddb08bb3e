"""StreamBuffer, StaticBuffer and buffer_copy."""
import gc

import pytest

import velkor
import velkor_containers_probe as probe

S = velkor.serialization
MAX = 18446744073709551615


def filled(data):
    buffer = S.StreamBuffer()
    probe.serialization.saveToBinary(probe.StdVec_Short(list(data)), buffer)
    return buffer


def test_a_new_stream_buffer_is_empty():
    b = S.StreamBuffer()
    assert (b.size(), b.max_size(), b.tobytes(), len(b.view())) == (0, MAX, b"", 0)
    assert S.StreamBuffer.__doc__ == "Stream buffer to save/load serialized objects in binary mode."


def test_prepare_makes_room_only():
    b = filled([1, 2])
    before = b.tobytes()
    assert b.prepare(1000) is b and b.prepare(0) is b
    assert b.tobytes() == before
    with pytest.raises(RuntimeError, match="boost::asio::streambuf too long"):
        b.prepare(MAX)
    assert b.tobytes() == before
    for bad, error in (("x", TypeError), (-1, OverflowError)):
        with pytest.raises(error):
            b.prepare(bad)


def test_view_is_read_only_and_keeps_the_buffer_alive():
    b = filled([7])
    view = b.view()
    assert bytes(view) == b.tobytes()
    with pytest.raises(TypeError):
        view[0] = 1
    expected = b.tobytes()
    del b
    gc.collect()
    assert bytes(view) == expected


def test_the_storage_never_moves_under_a_view():
    b = filled(range(40))
    view = b.view()
    before = b.tobytes()
    with pytest.raises(BufferError):
        b.prepare(10**6)
    with pytest.raises(BufferError):
        S.buffer_copy(b, b)
    with pytest.raises(BufferError):
        probe.serialization.saveToBinary(probe.StdVec_Short(list(range(1000))), b)
    assert b.tobytes() == before and bytes(view) == before
    view.release()
    probe.serialization.saveToBinary(probe.StdVec_Short(list(range(1000))), b)
    assert b.size() > len(before)


def test_buffer_copy():
    a, b = filled([1]), filled([2, 3])
    x, y = a.tobytes(), b.tobytes()
    S.buffer_copy(a, b)
    assert a.tobytes() == x + y and b.tobytes() == y
    S.buffer_copy(a, S.StreamBuffer())
    assert a.tobytes() == x + y
    S.buffer_copy(dest=b, source=b)
    assert b.tobytes() == y + y
    for args in ((S.StaticBuffer(8), b), (b, S.StaticBuffer(8))):
        with pytest.raises(TypeError):
            S.buffer_copy(*args)


def test_static_buffer_sizes():
    assert S.StaticBuffer(0).size() == 0
    s = S.StaticBuffer(size=64)
    assert s.size() == 64
    s.reserve(16)
    assert s.size() == 16
    s.reserve(new_size=128)
    assert s.size() == 128
    for make in (lambda: S.StaticBuffer(-1), lambda: s.reserve(-1)):
        with pytest.raises(OverflowError):
            make()
    assert s.size() == 128


def test_a_never_written_static_buffer_reads_as_zeros():
    with pytest.raises(RuntimeError):
        probe.serialization.loadFromBinary(probe.StdVec_Short(), S.StaticBuffer(64))
