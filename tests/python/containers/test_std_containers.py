"""What is particular to the vector classes of standard containers beyond the shared table: unsigned
indices, nested index and integer vectors (proxies, slices of lists, lists of lists in place of the vector),
strings, booleans, scalars and the second name StdVec_Double."""
import gc
import math
import pickle
import struct

import pytest

import velkor

Index, IndexVector, Strings, Bools, Scalars = (velkor.StdVec_Index, velkor.StdVec_IndexVector, velkor.StdVec_StdString,
                                               velkor.StdVec_Bool, velkor.StdVec_Scalar)
Ints, IntVectors = velkor.StdVec_int, velkor.StdVec_StdVec_Int
S = velkor.serialization


def lists(v):
    return [list(x) for x in v]


def test_indices_are_unsigned_64_bit():
    v = Index([2**64 - 1, 0])
    assert v[0] == 2**64 - 1 and v.tolist() == [2**64 - 1, 0]
    for bad in (lambda: v.append(-1), lambda: v.append(2**64), lambda: -1 in v, lambda: Index([-1])):
        with pytest.raises(OverflowError):
            bad()
    with pytest.raises(TypeError, match="Attempting to append an invalid type"):
        v.append(1.5)
    v.append(True)
    assert v.tolist() == [2**64 - 1, 0, 1]
    assert 2.0 not in Index([2]) and "2" not in Index([2])
    with pytest.raises(RuntimeError):
        v.reserve(2**61)


@pytest.mark.parametrize("cls, outer", [(IndexVector, Index), (IntVectors, Ints)], ids=["indices", "ints"])
def test_elements_are_vector_objects_and_proxies(cls, outer):
    v = cls([[1], [2], [3]])
    p, r, q = v[0], v[1], v[2]
    assert type(p) is outer and v[1] is r
    v[0] = [7]
    p.append(9)
    assert lists(v) == [[7, 9], [2], [3]]
    del v[0]
    assert list(p) == [7, 9] and list(r) == [2] and v[1] is q
    p.append(5)
    assert lists(v) == [[2], [3]]
    w = cls([[1], [2]])
    first = w[0]
    del w
    gc.collect()
    assert list(first) == [1]
    w = cls([[1], [2]])
    w.tolist()[0].append(9)
    w.tolist(True)[1].append(9)
    assert lists(w) == [[1, 9], [2]] and all(type(x) is outer for x in w)


@pytest.mark.parametrize("cls", [IndexVector, IntVectors], ids=["indices", "ints"])
def test_a_list_of_integers_is_one_element(cls):
    cases = [([], [[], [3]]), ([4, 5], [[4, 5], [3]]), ([[4], [5]], [[4], [5], [3]])]
    for value, expected in cases:
        v = cls([[1], [2], [3]])
        v[0:2] = value
        assert lists(v) == expected
    v = cls([[1], [2], [3]])
    with pytest.raises(TypeError, match="Invalid sequence element"):
        v[0:1] = [[4], 5]
    with pytest.raises(TypeError, match="Attempting to append an invalid type"):
        v.append(5)
    with pytest.raises(TypeError, match="Incompatible Data Type"):
        v.extend([[1], 2])
    assert lists(v) == [[1], [2], [3]]
    assert [2] in v and [] not in v and [2, 3] not in v and 5 not in v and (2,) not in v
    v.append([])
    assert lists(v) == [[1], [2], [3], []]
    assert lists(cls(2, [0, 1])) == [[0, 1], [0, 1]]
    with pytest.raises(TypeError):
        cls([[0], 1])
    state = v.__getstate__()
    assert [type(x) for x in state[0]] == [type(cls([[0]])[0])] * 4
    w = cls()
    w.__setstate__(([[1], [2, 3]],))
    w.__setstate__(([[1], [2, 3]],))
    assert lists(w) == [[1], [2, 3], [1], [2, 3]]
    assert lists(pickle.loads(pickle.dumps(v))) == lists(v)


@pytest.mark.parametrize("cls, outer", [(IndexVector, Index), (IntVectors, Ints)], ids=["indices", "ints"])
def test_lists_in_place_of_a_nested_vector(cls, outer):
    held = [outer([1])]
    first = held[0]
    cls.__setitem__(held, 0, [7])
    assert held[0] is first and list(first) == [7]
    plain = [[1], [2]]
    inner = plain[0]
    assert cls.__len__(plain) == 2 and plain == [[1], [2]] and plain[0] is inner
    cls.__setitem__(plain, 1, [5, 6])
    assert plain == [[1], [5, 6]]
    # An element read through a list is a copy: nothing refers to the temporary vector of the call.
    element = cls.__getitem__(plain, 0)
    del plain
    gc.collect()
    element.append(3)
    assert list(element) == [1, 3]
    assert lists(cls.__getitem__([[1], [2]], slice(1, None))) == [[2]]


def test_strings_are_utf8_and_whole():
    v = Strings(["a", "b", "c"])
    v[0:2] = "xyz"
    assert v.tolist() == ["xyz", "c"]
    v[1:0] = "ignored"
    v[1:0] = ["kept"]
    assert v.tolist() == ["xyz", "kept", "c"]
    v.extend("ab")
    assert v.tolist()[-2:] == ["a", "b"]
    assert "a" in v and "A" not in v and "a " not in v and 1 not in v
    with pytest.raises(TypeError, match="Invalid assignment"):
        v[0] = 1
    with pytest.raises(TypeError):
        Strings("ab")
    w = Strings(["a"])
    w.__setstate__(("de",))
    assert w.tolist() == ["a", "d", "e"]
    text = "\u00e9t\u00e9 \u2014 \U0001F600"
    w.append(text)
    assert w[-1] == text and list(w)[-1] == text and pickle.loads(pickle.dumps(w))[-1] == text


def test_strings_that_are_not_utf8_raise_when_read():
    v = Strings(["a"])
    v.append(b"\xff")
    for read in (lambda: v[1], lambda: v.tolist(), lambda: list(v), lambda: pickle.dumps(v)):
        with pytest.raises(UnicodeDecodeError):
            read()
    b = S.StreamBuffer()
    S.saveToBinary(v, b)
    back = Strings()
    S.loadFromBinary(back, b)
    assert len(back) == 2 and back[0] == "a" and b"\xff" in back


def test_booleans():
    v = Bools(3, True)
    assert v.tolist() == [True, True, True] and v[-1] is True
    part = v[0:2]
    part[0] = False
    assert v[0] is True
    v.__setstate__(([False, True],))
    assert v.tolist() == [True, True, True, False, True]
    assert "x" not in Bools([False]) and len(Bools(0, True)) == 0


def test_scalars_and_their_second_name():
    assert velkor.StdVec_Double is Scalars and Scalars.__name__ == "StdVec_Scalar"
    assert pickle.loads(pickle.dumps(velkor.StdVec_Double([1.0]))).__class__ is Scalars
    v = Scalars([0.0, 1.0, float("nan")])
    assert 1 in v and 1.0 in v and True in v and -0.0 in v and float("nan") not in v and "1" not in v
    assert Scalars(3, 2).tolist() == [2.0, 2.0, 2.0] and Scalars([1, 2.5]).tolist() == [1.0, 2.5]
    with pytest.raises(OverflowError):
        v.append(10**400)
    with pytest.raises(TypeError, match="Attempting to append an invalid type"):
        v.append(None)
    assert len(v) == 3
    back = pickle.loads(pickle.dumps(Scalars([math.inf, -math.inf])))
    assert back.tolist() == [math.inf, -math.inf]


def test_ints_are_32_bit():
    v = Ints([1, -2])
    for bad in (lambda: v.append(2**31), lambda: v.__setitem__(0, -2**31 - 1), lambda: v.extend([1, 2**31])):
        with pytest.raises(OverflowError):
            bad()
    assert v.tolist() == [1, -2] and True in Ints([1]) and 2.0 not in Ints([2])
    with pytest.raises(TypeError, match="Invalid assignment"):
        v[5] = 1.5


def archive_body(obj):
    b = S.StreamBuffer()
    S.saveToBinary(obj, b)
    data = b.tobytes()
    assert data[8:30] == b"serialization::archive"
    return data[40:]


PRE = b"\x00" + struct.pack("<I", 0)  # class preamble: tracking flag, class version


@pytest.mark.parametrize("obj, expected", [
    (Index(), struct.pack("<Q", 0)),
    (Index([3, 2**64 - 1]), struct.pack("<3Q", 2, 3, 2**64 - 1)),
    (IndexVector(), PRE + struct.pack("<QI", 0, 0)),
    (IndexVector([[1], [], [2, 3]]), PRE + struct.pack("<QI", 3, 0) + struct.pack("<QQ", 1, 1) + struct.pack("<Q", 0)
     + struct.pack("<3Q", 2, 2, 3)),
    (Strings(), PRE + struct.pack("<QI", 0, 0)),
    (Strings(["ab", "\u00e9"]), PRE + struct.pack("<QI", 2, 0) + struct.pack("<Q", 2) + b"ab" + struct.pack("<Q", 2)
     + "\u00e9".encode()),
    (Bools(), struct.pack("<Q", 0)),
    (Bools([True, False]), struct.pack("<Q", 2) + b"\x01\x00"),
    (Scalars(), struct.pack("<Q", 0)),
    (Scalars([-0.0, math.inf]), struct.pack("<Q2d", 2, -0.0, math.inf)),
], ids=["no indices", "indices", "no index vectors", "index vectors", "no strings", "strings", "no booleans",
        "booleans", "no scalars", "scalars"])
def test_binary_layouts(obj, expected):
    assert archive_body(obj) == expected


@pytest.mark.parametrize("saved, empty", [
    (Index([5, 6, 2**63]), Index([9] * 4)),
    (IndexVector([[1], [], [2, 3]]), IndexVector([[7]])),
    (Strings(["x", "", "\u00e9"]), Strings(["old"] * 5)),
    (Bools([i % 3 == 0 for i in range(33)]), Bools(5, True)),
    (Scalars([-0.0, math.inf, math.nan]), Scalars([1.0])),
], ids=["indices", "index vectors", "strings", "booleans", "scalars"])
def test_buffer_round_trips_replace_the_content(saved, empty):
    def same(a, b):
        return [struct.pack("<d", x) for x in a] == [struct.pack("<d", x) for x in b] if a and isinstance(a[0], float) \
            else a == b
    expected = [list(x) for x in saved] if isinstance(saved, IndexVector) else saved.tolist()
    b = S.StreamBuffer()
    S.saveToBinary(saved, b)
    target = empty.copy()
    S.loadFromBinary(target, b)
    got = [list(x) for x in target] if isinstance(target, IndexVector) else target.tolist()
    assert same(got, expected) and b.size() == 0
    n = len(archive_body(saved)) + 40
    static = S.StaticBuffer(n)
    S.saveToBinary(saved, static)
    target = empty.copy()
    S.loadFromBinary(target, static)
    got = [list(x) for x in target] if isinstance(target, IndexVector) else target.tolist()
    assert same(got, expected)
    with pytest.raises(RuntimeError, match="write area exhausted"):
        S.saveToBinary(saved, S.StaticBuffer(n - 1))
    with pytest.raises(RuntimeError):
        S.loadFromBinary(target, S.StreamBuffer())
    got = [list(x) for x in target] if isinstance(target, IndexVector) else target.tolist()
    assert same(got, expected)


def test_loads_of_another_type_raise_and_change_nothing():
    strings, nested = Strings(["kept"]), IndexVector([[4]])
    for saved in (Scalars([1.0]), Index([2**40, 1, 2])):
        b = S.StreamBuffer()
        S.saveToBinary(saved, b)
        for target in (strings, nested):
            with pytest.raises(RuntimeError):
                S.loadFromBinary(target, b)
    assert strings.tolist() == ["kept"] and lists(nested) == [[4]]


@pytest.mark.parametrize("saved, target", [
    (Index([1, 2]), Index([9])),
    (IndexVector([[1], [2, 3]]), IndexVector([[9]])),
    (Strings(["ab", "c"]), Strings(["z"])),
    (Bools([True, False, True]), Bools([False])),
    (Scalars([1.5, -2.0]), Scalars([9.0])),
], ids=["indices", "index vectors", "strings", "booleans", "scalars"])
def test_every_truncated_archive_raises_and_changes_nothing(saved, target):
    n = len(archive_body(saved)) + 40
    static = S.StaticBuffer(n)
    S.saveToBinary(saved, static)
    before = target.copy()
    for cut in range(n):
        static.reserve(cut)
        # A short read, or a stored count refused for the bytes left; the archive library takes a library
        # version missing after the signature (8 + 22 bytes) for an unsupported one.
        with pytest.raises(RuntimeError, match="^unsupported version$" if cut == 30 else "^input stream error"):
            S.loadFromBinary(target, static)
        assert lists(target) == lists(before) if isinstance(target, IndexVector) else target.tolist() == before.tolist()
