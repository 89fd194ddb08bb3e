"""AABB and the module functions translate and rotate."""
import gc

import numpy as np
import pytest

import ostrel_pywrap as col
import velkor


def box(lo, hi):
    return col.AABB(np.array(lo, float), np.array(hi, float))


def test_constructor_overloads_select_on_argument_kinds():
    a = box([0, 0, 0], [1, 2, 3])
    assert (col.AABB(np.ones(3)).min_ == 1).all() and col.AABB(np.ones(3)).volume() == 0
    grown = col.AABB(a, np.array([1.0, 1.0, 1.0]))  # core and delta
    assert grown.min_.tolist() == [-1, -1, -1] and grown.max_.tolist() == [2, 3, 4]
    assert col.AABB(a) == a and col.AABB(a).id() != a.id()
    three = col.AABB(np.zeros(3), np.array([1.0, -1, 0]), np.array([0, 0, 2.0]))
    assert three.min_.tolist() == [0, -1, 0] and three.max_.tolist() == [1, 0, 2]


def test_measures_containment_overlap_and_distance():
    a = box([0, 0, 0], [1, 2, 3])
    assert (a.width(), a.height(), a.depth(), a.volume(), a.size()) == (1, 2, 3, 6, 6)
    assert a.center().tolist() == [0.5, 1, 1.5]
    assert a.contain(np.array([1.0, 2, 3])) and not a.contain(np.array([1.1, 0, 0]))
    assert a.contain(box([0.2, 0.2, 0.2], [1, 1, 1]))
    part = col.AABB()
    assert a.overlap(box([1, 1, 1], [5, 5, 5]), part)
    assert part.min_.tolist() == [1, 1, 1] and part.max_.tolist() == [1, 2, 3]
    assert not a.overlap(box([4, 6, 3], [5, 7, 4]))
    assert a.distance(box([4, 6, 3], [5, 7, 4])) == pytest.approx(5.0)


def test_overlapping_part_must_be_a_box(argument_error):
    a = box([0, 0, 0], [1, 1, 1])
    for bad in (None, np.zeros(3)):
        with argument_error():
            a.overlap(a, bad)


def test_operators_keep_identity_where_in_place():
    a = box([0, 0, 0], [1, 1, 1])
    b = box([2, 2, 2], [3, 3, 3])
    c = a + b
    assert c.max_.tolist() == [3, 3, 3] and a.max_.tolist() == [1, 1, 1]
    same = a
    a += b
    assert a is same and a.max_.tolist() == [3, 3, 3]
    a += np.array([-1.0, 0, 0])
    assert a is same and a.min_.tolist() == [-1, 0, 0]
    for x, y in ((a, b), (a, col.AABB(a)), (b, b)):
        assert (x != y) == (not (x == y))


def test_expand_returns_the_same_box_and_keeps_it_alive():
    a = box([0, 0, 0], [1, 1, 1])
    ident = a.id()
    e = a.expand(0.5)
    assert e.id() == ident and a.min_.tolist() == [-0.5] * 3
    del a
    gc.collect()
    e.min_ = np.array([-3.0, -3, -3])
    assert e.min_.tolist() == [-3, -3, -3]
    f = e.expand(np.array([1.0, 0, 0]))
    assert f.id() == ident and e.max_.tolist() == [2.5, 1.5, 1.5]
    core = box([-1, -1, -1], [1, 1, 1])
    g = col.AABB(core).expand(core, 2.0)
    assert g.min_.tolist() == [-2, -2, -2]


def test_corner_views_follow_the_shared_memory_switch():
    a = box([0, 0, 0], [1, 1, 1])
    view = a.min_
    view[0] = 5.0
    assert a.min_[0] == 5.0
    velkor.sharedMemory(False)
    copy = a.max_
    copy[0] = 9.0
    assert a.max_[0] == 1.0
    a.max_ = np.array([7.0, 7, 7])  # assignment works either way
    assert a.max_.tolist() == [7, 7, 7]
    velkor.sharedMemory(True)
    corner = box([0, 0, 0], [1, 1, 1]).max_  # the view keeps its box alive
    gc.collect()
    assert corner.tolist() == [1, 1, 1]


def test_translate_and_rotate():
    a = box([0, 0, 0], [1, 2, 3])
    t = col.translate(a, np.ones(3))
    assert t.min_.tolist() == [1, 1, 1] and t.max_.tolist() == [2, 3, 4] and a.min_.tolist() == [0, 0, 0]
    Rz = np.array([[0.0, -1, 0], [1, 0, 0], [0, 0, 1]])
    r = col.rotate(a, Rz)
    assert r.min_.tolist() == [-2, 0, 0] and r.max_.tolist() == [0, 1, 3]
    assert col.rotate(a, np.eye(3)) == a
    s = col.rotate(a, np.diag([2.0, -1, 1]))  # not a rotation: the box of the mapped corners
    assert s.min_.tolist() == [0, -2, 0] and s.max_.tolist() == [2, 0, 3]
