"""Triangle, StdVec_Triangle and StdVec_Vec3s: positions, proxies, slices and what stays valid."""
import numpy as np
import pytest

import ostrel_pywrap as ostrel


def test_triangle_positions():
    t = ostrel.Triangle(0, 1, 2)
    assert [t[0], t[1], t[2]] == [0, 1, 2] and list(t) == [0, 1, 2]
    assert [t[-1], t[-2]] == [2, 1]
    for k in (3, 7, -3, -4):
        with pytest.raises(IndexError, match="^Index out of range$"):
            t[k]
    for k in (3, -3):
        with pytest.raises(IndexError, match="^Index out of range$"):
            t[k] = 5
        assert list(t) == [0, 1, 2]
    t[1] = 2**64 - 1
    assert t[1] == 18446744073709551615
    with pytest.raises(OverflowError):
        t[1] = -1
    assert t[1] == 2**64 - 1
    t.set(3, 4, 5)
    assert list(t) == [3, 4, 5]
    assert ostrel.Triangle.size() == t.size() == 3
    assert ostrel.Triangle(0, 1, 2) == ostrel.Triangle(0, 1, 2)
    assert ostrel.Triangle(0, 1, 2) != ostrel.Triangle(1, 2, 0)
    assert list(ostrel.Triangle()) == [0, 0, 0]


def test_triangle_vector_proxies_follow_their_element():
    v = ostrel.StdVec_Triangle()
    assert len(v) == 0
    for k in range(3):
        v.append(ostrel.Triangle(k, k + 1, k + 2))
    t, u = v[0], v[2]
    t.set(7, 8, 9)
    assert list(v[0]) == [7, 8, 9]
    del v[0]
    assert list(t) == [7, 8, 9] and list(u) == [2, 3, 4] and list(v[1]) == [2, 3, 4]
    owned = ostrel.Triangle(5, 5, 5)
    v.append(owned)
    owned.set(6, 6, 6)
    assert list(v[-1]) == [5, 5, 5]
    assert ostrel.Triangle(5, 5, 5) in v and (5 in v) is False


def test_triangle_vector_iteration_survives_growth():
    v = ostrel.StdVec_Triangle()
    v.append(ostrel.Triangle(0, 1, 2))
    items = []
    for t in v:
        items.append(t)
        if len(v) < 50:
            v.append(ostrel.Triangle(1, 2, 3))  # reallocates while the iterator and items exist
    assert len(items) == 50
    assert list(items[0]) == [0, 1, 2] and list(items[-1]) == [1, 2, 3]


def test_vector_errors_leave_the_vector_unchanged():
    v = ostrel.StdVec_Triangle()
    v.append(ostrel.Triangle(0, 1, 2))
    cases = [
        (lambda: v[1], IndexError, "Index out of range"),
        (lambda: v[-2], IndexError, "Index out of range"),
        (lambda: v["a"], TypeError, "Invalid index type"),
        (lambda: v[::2], IndexError, "slice step size not supported."),
        (lambda: v.append((0, 1, 2)), TypeError, "Attempting to append an invalid type"),
        (lambda: v.extend([ostrel.Triangle(0, 1, 2), 5]), TypeError, "Incompatible Data Type"),
        (lambda: v.__setitem__(0, 5), TypeError, "Invalid assignment"),
    ]
    for call, error, message in cases:
        with pytest.raises(error, match="^" + message.replace(".", r"\.") + "$"):
            call()
        assert len(v) == 1 and list(v[0]) == [0, 1, 2]
    assert type(v[5:1]) is ostrel.StdVec_Triangle and len(v[5:1]) == 0
    assert len(v[-100:100]) == 1


def test_point_vector_hands_out_views():
    p = ostrel.StdVec_Vec3s()
    p.append(np.array([1.0, 2.0, 3.0]))
    assert np.array([1.0, 2.0, 3.0]) in p
    p.append(np.array([np.nan, 0.0, 0.0]))
    assert np.array([np.nan, 0.0, 0.0]) not in p
    first = p[0]
    assert isinstance(first, np.ndarray) and first.shape == (3,)
    first[0] = 50.0
    assert p[0][0] == 50.0
    first[0] = 1.0
    items = list(p)
    for _ in range(100):
        p.append(np.zeros(3))  # the storage moves: the items keep valid memory and become read-only
    assert np.array_equal(items[0], [1.0, 2.0, 3.0]) and not items[0].flags.writeable
    p[0:1] = np.array([4.0, 5.0, 6.0])
    assert np.array_equal(p[0], [4.0, 5.0, 6.0])
    p[0:0] = [np.ones(3), 2 * np.ones(3)]
    assert np.array_equal(p[0], np.ones(3)) and np.array_equal(p[1], 2 * np.ones(3))
    assert type(p[0:2]) is ostrel.StdVec_Vec3s
    with pytest.raises(IndexError, match="^Index out of range$"):
        p[len(p)]


def test_iteration_called_unbound_on_a_non_sequence_raises():
    for cls in (ostrel.StdVec_Vec3s, ostrel.StdVec_Triangle):
        for other in (None, -1, 2.5):
            with pytest.raises(TypeError, match="object is not iterable"):
                cls.__iter__(other)
