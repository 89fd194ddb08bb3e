"""Behaviour shared by every vector class: construction, indexing, slices, messages, membership,
iteration, tolist, copies, pickling and lists given in place of a vector."""
import copy
import os
import pickle

import numpy as np
import pytest

from vector_kinds import assert_holds, make_vector


def test_construction(kind):
    a, b = kind.make(0), kind.make(1)
    assert len(kind.cls()) == 0
    assert len(kind.cls([])) == 0
    assert_holds(kind, kind.cls(3, a), [a, a, a])
    assert len(kind.cls(size=0, value=a)) == 0
    assert_holds(kind, kind.cls([a, b]), [a, b])
    assert_holds(kind, kind.cls(kind.cls([b, a])), [b, a])
    with pytest.raises(TypeError):
        kind.cls((a, b))
    with pytest.raises(TypeError):
        kind.cls([a, kind.non_element])
    with pytest.raises(OverflowError):
        kind.cls(-1, a)


@pytest.mark.parametrize("index, position", [(-1, 2), (0, 0), (2, 2), (-3, 0), (True, 1),
                                             (np.int64(-1), 2), (np.uint8(1), 1), (np.int32(-3), 0)])
def test_valid_indices(kind, index, position):
    v = make_vector(kind, 3)
    assert kind.same(v[index], kind.make(position))


def test_numpy_integers_index_every_operation(kind):
    v = make_vector(kind, 3)
    v[np.int64(1)] = kind.make(7)
    del v[np.intp(-1)]
    assert_holds(kind, v, [kind.make(0), kind.make(7)])
    if not kind.arrays:
        assert_holds(kind, v[np.int64(0):np.uint16(1)], [kind.make(0)])
    with pytest.raises(IndexError, match="Index out of range"):
        v[np.int64(2)]


@pytest.mark.parametrize("index, error, message", [
    (3, IndexError, "Index out of range"),
    (-4, IndexError, "Index out of range"),
    (1.0, TypeError, "Invalid index type"),
    ("0", TypeError, "Invalid index type"),
])
def test_invalid_indices(kind, index, error, message):
    v = make_vector(kind, 3)
    for operation in (lambda: v[index], lambda: v.__setitem__(index, kind.make(0)), lambda: v.__delitem__(index)):
        with pytest.raises(error, match=message):
            operation()
    assert_holds(kind, v, [kind.make(i) for i in range(3)])


def test_reading_a_slice(kind):
    v = make_vector(kind, 4)
    if kind.arrays:
        with pytest.raises(TypeError, match="Invalid index type"):
            v[0:2]
        return
    part = v[1:3]
    assert type(part) is kind.cls
    assert_holds(kind, part, [kind.make(1), kind.make(2)])
    assert len(v[3:1]) == 0
    assert_holds(kind, v[-100:100], [kind.make(i) for i in range(4)])
    with pytest.raises(IndexError, match="slice step size not supported."):
        v[::1]


SLICE_ASSIGNMENTS = [
    # (slice, value as element indexes or a single index, expected element indexes)
    (slice(1, 1), 10, [0, 10, 1, 2]),
    (slice(2, 1), 10, [0, 1, 2]),
    (slice(2, 1), [10, 11], [0, 1, 10, 11, 2]),
    (slice(5, 9), [10], [0, 1, 2, 10]),
    (slice(1, 3), 10, [0, 10]),
    (slice(-100, None), [], []),
]


@pytest.mark.parametrize("where, value, expected", SLICE_ASSIGNMENTS)
def test_slice_assignment(kind, where, value, expected):
    v = make_vector(kind, 3)
    v[where] = kind.sequence([kind.make(i) for i in value]) if isinstance(value, list) else kind.make(value)
    assert_holds(kind, v, [kind.make(i) for i in expected])


@pytest.mark.parametrize("where, expected", [
    (slice(-2, None), [0]), (slice(5, 100), [0, 1, 2]), (slice(2, 1), [0, 1, 2]), (slice(None, None), []),
])
def test_slice_deletion(kind, where, expected):
    v = make_vector(kind, 3)
    del v[where]
    assert_holds(kind, v, [kind.make(i) for i in expected])


def test_slice_errors_leave_the_vector_unchanged(kind):
    v = make_vector(kind, 3)
    with pytest.raises(IndexError, match="slice step size not supported."):
        v[0:2:1] = kind.make(5)
    with pytest.raises(IndexError, match="slice step size not supported."):
        del v[::2]
    with pytest.raises(TypeError, match="Invalid sequence element"):
        v[0:1] = [kind.make(5), kind.non_element]
    with pytest.raises(AttributeError):
        v[0:1] = 3.5 if not isinstance(kind.make(0), (int, float)) else object()
    assert_holds(kind, v, [kind.make(i) for i in range(3)])


def test_item_assignment(kind):
    v = make_vector(kind, 3)
    with pytest.raises(TypeError, match="Invalid assignment"):
        v[10] = kind.non_element
    with pytest.raises(IndexError, match="Index out of range"):
        v[10] = kind.make(7)
    v[1] = kind.make(7)
    assert_holds(kind, v, [kind.make(0), kind.make(7), kind.make(2)])


def test_append_and_extend(kind):
    v = make_vector(kind, 2)
    with pytest.raises(TypeError, match="Attempting to append an invalid type"):
        v.append(kind.non_element)
    with pytest.raises(TypeError, match="Incompatible Data Type"):
        v.extend([kind.make(5), kind.non_element])
    assert_holds(kind, v, [kind.make(0), kind.make(1)])
    v.append(kind.make(2))
    v.extend(iter([kind.make(3)]))
    v.extend((kind.make(4),))
    assert_holds(kind, v, [kind.make(i) for i in range(5)])
    v.extend(v)
    assert_holds(kind, v, [kind.make(i % 5) for i in range(10)])


def test_membership(kind):
    v = make_vector(kind, 3)
    assert kind.make(2) in v
    assert kind.make(9) not in v
    assert kind.non_element not in v


def test_iteration(kind):
    v = make_vector(kind, 3)
    assert all(kind.same(a, kind.make(i)) for i, a in enumerate(v))
    # Growing the vector while it is iterated neither crashes nor skips the new elements.
    seen = 0
    for _ in v:
        if seen == 0:
            for i in range(100):
                v.append(kind.make(i))
        seen += 1
    assert seen == 103
    # Shrinking it ends the iteration early.
    it = iter(v)
    next(it)
    del v[1:]
    assert list(it) == []
    # Called unbound on something that is not a sequence: a TypeError, not an internal error.
    for other in (None, -1, 2.5):
        with pytest.raises(TypeError, match="object is not iterable"):
            type(v).__iter__(other)


def test_tolist(kind):
    v = make_vector(kind, 3)
    assert kind.cls().tolist() == []
    # Called on the class with a list in place of the vector: copies of its items.
    assert kind.cls.tolist([]) == []
    items = kind.cls.tolist([kind.make(0), kind.make(1)], True)
    assert len(items) == 2 and all(kind.same(a, kind.make(i)) for i, a in enumerate(items))
    assert len(kind.cls.tolist([kind.make(2)])) == 1
    for deep in (False, True):
        items = v.tolist(deep_copy=deep)
        assert type(items) is list and len(items) == 3
        assert all(kind.same(a, kind.make(i)) for i, a in enumerate(items))
    deep = v.tolist(True)
    if kind.wrapped:
        deep[0].x = 100.0
    elif kind.arrays:
        deep[0][...] = 0
    assert kind.same(v[0], kind.make(0))


def test_copies_are_independent(kind):
    v = make_vector(kind, 2)
    for other in (v.copy(), v.__copy__(), v.__deepcopy__({}), copy.copy(v), copy.deepcopy(v), kind.cls(v)):
        assert type(other) is kind.cls
        other[0] = kind.make(9)
        del other[1]
        assert_holds(kind, v, [kind.make(0), kind.make(1)])
    with pytest.raises(TypeError):
        v.__deepcopy__([])
    assert_holds(kind, kind.cls.copy([kind.make(3)]), [kind.make(3)])


def test_pickling(kind):
    v = make_vector(kind, 3)
    v.note = "instance attributes are not pickled"
    back = pickle.loads(pickle.dumps(v))
    assert type(back) is kind.cls and not hasattr(back, "note")
    assert_holds(kind, back, [kind.make(i) for i in range(3)])
    assert v.__getinitargs__() == ()
    state = v.__getstate__()
    assert type(state) is tuple and len(state) == 1 and len(state[0]) == 3
    w = make_vector(kind, 1)
    w.__setstate__(())
    w.__setstate__(([kind.make(5)],))
    assert_holds(kind, w, [kind.make(0), kind.make(5)])
    with pytest.raises(TypeError):
        w.__setstate__([kind.make(5)])
    with pytest.raises(TypeError):
        w.__setstate__(([kind.make(6), kind.non_element],))
    assert_holds(kind, w, [kind.make(0), kind.make(5)])


def test_identity_and_reserve(kind):
    v = make_vector(kind, 2)
    if not kind.plain:
        assert not hasattr(v, "id")
        # StdVec_Matrix6 (the constraint datas' propagator lists) gains reserve from the constraint classes.
        if type(v).__name__ != "StdVec_Matrix6":
            assert not hasattr(v, "reserve")
            return
        v.reserve(1000)
        with pytest.raises(OverflowError):
            v.reserve(-1)
        assert_holds(kind, v, [kind.make(0), kind.make(1)])
        return
    assert v.id() == v.id() and v.id() != v.copy().id()
    v.reserve(0)
    v.reserve(1000)
    # Under the sanitizer (make sanitize) its operator new aborts on such a request instead of raising.
    if not os.environ.get("VELKOR_SANITIZED"):
        with pytest.raises((RuntimeError, MemoryError)):
            v.reserve(2**62)
    with pytest.raises(OverflowError):
        v.reserve(-1)
    assert_holds(kind, v, [kind.make(0), kind.make(1)])


def test_docstrings(kind):
    flavour = "std::vector" if kind.plain else "aligned_vector"
    assert f"Returns the {flavour} as a Python list." in kind.cls.tolist.__doc__
    assert "Constructor from a given size and a given value." in kind.cls.__init__.__doc__
    assert "Copy constructor" in kind.cls.__init__.__doc__
    assert "Returns a copy of *this." in kind.cls.copy.__doc__
    assert "Returns a deep copy of *this." in kind.cls.__deepcopy__.__doc__
    if kind.plain:
        assert "Returns the unique identity of an object.\n" in kind.cls.id.__doc__
        assert "Increase the capacity of the vector" in kind.cls.reserve.__doc__


def test_reading_from_a_list_in_place_of_the_vector(kind):
    # Nothing may refer into the temporary vector built from the list: the answer is a copy.
    items = [kind.make(0), kind.make(1), kind.make(2)]
    assert kind.same(kind.cls.__getitem__(items, 1), kind.make(1))
    assert kind.same(kind.cls.__getitem__(items, -1), kind.make(2))
    with pytest.raises(IndexError):
        kind.cls.__getitem__(items, 3)
    if not kind.arrays:
        assert_holds(kind, kind.cls.__getitem__(items, slice(0, 2)), items[:2])


@pytest.mark.parametrize("call, expected", [
    (lambda cls, items, a: cls.append(items, a), [0, 1, 2, 9]),
    (lambda cls, items, a: cls.extend(items, [a, a]), [0, 1, 2, 9, 9]),
    (lambda cls, items, a: cls.__setitem__(items, 1, a), [0, 9, 2]),
    (lambda cls, items, a: cls.__delitem__(items, 0), [1, 2]),
])
def test_changing_a_list_in_place_of_the_vector(kind, call, expected):
    # The list follows the vector's length. An item that can take its element keeps its identity (wrapped
    # objects, arrays of the same shape); the others are replaced.
    items = [kind.make(0), kind.make(1), kind.make(2)]
    kept = list(items)
    call(kind.cls, items, kind.make(9))
    assert len(items) == len(expected)
    assert all(kind.same(a, kind.make(i)) for a, i in zip(items, expected))
    if kind.wrapped:
        assert all(a is b for a, b in zip(items, kept))


def test_a_failed_change_leaves_the_list_as_it_was(kind):
    items = [kind.make(0), kind.make(1)]
    for call, error in [
        (lambda: kind.cls.append(items, kind.non_element), TypeError),
        (lambda: kind.cls.__delitem__(items, 5), IndexError),
        (lambda: kind.cls.append([kind.make(0), kind.non_element], kind.make(1)), TypeError),
    ]:
        with pytest.raises(error):
            call()
        assert len(items) == 2 and kind.same(items[1], kind.make(1))
