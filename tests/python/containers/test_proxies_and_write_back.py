"""Vector classes of a wrapped element class: element proxies, iteration, lists given in place of a
vector (write-back), and the shared class-binding visitors."""
import copy
import gc

import pytest

import velkor
import velkor_containers_probe as probe

P, V = probe.Point, probe.StdVec_Point


def points(n):
    return V([P(i, 0, 0) for i in range(n)])


def test_proxies_name_the_vector_and_an_index():
    v = points(3)
    a = v[1]
    assert v[1] is a
    a.x = 10.0
    assert v[1].x == 10.0
    v[1] = P(20, 0, 0)
    assert a.x == 20.0
    del v
    gc.collect()
    assert a.x == 20.0  # the proxy keeps its vector alive


def test_deletion_detaches_and_reindexes_proxies():
    v = points(3)
    p0, p1, p2 = v[0], v[1], v[2]
    del v[0]
    assert (p0.x, p1.x, p2.x) == (0.0, 1.0, 2.0)
    p0.x = p1.x = 50.0
    assert [e.x for e in v] == [1.0, 2.0]
    p2.x = 7.0
    assert v[1].x == 7.0


def test_a_proxy_beyond_a_shrunk_vector_raises():
    v = points(3)
    last = v[2]
    probe.shrinkPoints(v, 1)
    with pytest.raises(IndexError):
        last.x
    with pytest.raises(IndexError):
        last.x = 1.0


def test_iteration_and_tolist_write_through_and_keep_the_vector_alive():
    v = points(2)
    for e in v:
        e.x += 100.0
    assert [e.x for e in v] == [100.0, 101.0]
    items = v.tolist()
    items[0].x = -1.0
    assert v[0].x == -1.0
    it = iter(v)
    del v
    gc.collect()
    assert next(it).x == -1.0 and items[1].x == 101.0


def test_list_in_place_of_a_vector_is_written_back():
    items = [P(1, 0, 0), P(2, 0, 0)]
    first = items[0]
    probe.scalePoints(items, 2.0)
    assert items[0] is first and [p.x for p in items] == [2.0, 4.0]
    probe.shrinkPoints(items, 1)
    assert len(items) == 2 and items[1].x == 4.0


def test_a_list_too_short_for_the_result_raises_and_is_left_unchanged():
    items = [P(1, 0, 0)]
    with pytest.raises(ValueError, match="has 1 items, but the vector has 2 elements"):
        probe.appendPoint(items)
    assert len(items) == 1 and items[0].x == 1.0
    # Without the call policy the error is reported on return, still as a Python exception.
    with pytest.raises(SystemError) as raised:
        probe.appendPointUnchecked(items)
    assert isinstance(raised.value.__cause__, ValueError)


def test_plain_values_in_a_list_are_replaced():
    items = [1, 2]
    probe.incrementShorts(items)
    assert items == [2, 3]


def test_a_list_with_an_unconvertible_item_does_not_match():
    with pytest.raises(TypeError):
        probe.scalePoints([P(1, 0, 0), 3], 2.0)
    assert probe.countPoints([P(1, 0, 0)] * 3) == 3


def test_second_exposure_binds_the_existing_class():
    assert probe.StdVec_Point is V
    assert not hasattr(probe, "StdVec_Point_again") and not hasattr(probe, "StdVec_Short_again")
    assert probe.StdVec_MatrixXs is velkor.StdVec_MatrixXs and not hasattr(probe, "StdVec_MatrixXs_again")
    # The plain flavour adds its list members again; they are tried first and behave the same.
    shorts = probe.StdVec_Short([1, 2])
    assert shorts.tolist() == [1, 2] and list(shorts.copy()) == [1, 2]


def test_value_class_visitors():
    p = P(1, 2, 3)
    docs = [line for line in P.__init__.__doc__.splitlines() if "Copy constructor from" in line]
    assert [d.strip() for d in docs] == ["Copy constructor from velkor_containers_probe.Point -> "
                                         "velkor_containers_probe.Point"] * 2
    for other in (P(p), p.cast(), p.copy(), copy.copy(p), copy.deepcopy(p), p.__deepcopy__({})):
        assert other == p and other is not p
        other.x = 9.0
        assert p.x == 1.0
    memo = {}
    p.__deepcopy__(memo)
    assert memo == {}
    with pytest.raises(TypeError):
        p.__deepcopy__([])
    assert str(p) == repr(p) == "Point: 1 2 3"
