"""Element proxies across a slice assignment whose start is above its stop: the sequence goes in at the start
and nothing is removed, so every proxy from the start on names the same element after the insertion (its
index moved by the number inserted), and the others are left as they were. A single value, or a deletion,
over such a slice changes nothing, proxies included."""
import numpy as np
import pytest

import ostrel_pywrap as ostrel
from vector_kinds import VECTOR_KINDS


class Row:
    """A vector class whose elements are read as proxies: `make(i)` builds element i, `reads(p, i)` tells
    whether the proxy `p` shows element i."""

    def __init__(self, name, cls, make, reads):
        self.name, self.cls, self.make, self.reads = name, cls, make, reads

    def __repr__(self):
        return self.name


def _with(cls, attribute):
    def make(i):
        value = cls()
        setattr(value, attribute, float(i))
        return value
    return make


def _contact(i):
    return ostrel.Contact(None, None, i, -1, np.zeros(3), np.array([0.0, 0.0, 1.0]), float(i))


ROWS = [Row(k.name, k.cls, k.make, lambda p, i, k=k: k.same(p, k.make(i))) for k in VECTOR_KINDS if k.wrapped] + [
    Row("StdVec_CollisionRequest", ostrel.StdVec_CollisionRequest, _with(ostrel.CollisionRequest, "security_margin"),
        lambda p, i: p.security_margin == i),
    Row("StdVec_Contact", ostrel.StdVec_Contact, _contact, lambda p, i: p.penetration_depth == i),
    Row("StdVec_CollisionResult", ostrel.StdVec_CollisionResult,
        _with(ostrel.CollisionResult, "distance_lower_bound"), lambda p, i: p.distance_lower_bound == i),
    Row("StdVec_DistanceResult", ostrel.StdVec_DistanceResult, _with(ostrel.DistanceResult, "min_distance"),
        lambda p, i: p.min_distance == i),
]


def five(row):
    v = row.cls()
    for i in range(5):
        v.append(row.make(i))
    return v


@pytest.mark.parametrize("row", ROWS, ids=repr)
def test_a_sequence_inserted_by_an_empty_slice_keeps_every_proxy_on_its_element(row):
    v = five(row)
    p1, p2, p3, p4 = v[1], v[2], v[3], v[4]
    v[4:2] = [row.make(60)]  # goes in at 4
    v[3:1] = [row.make(70), row.make(80)]  # goes in at 3, before p3 and p4
    assert [row.reads(v[k], i) for k, i in enumerate([0, 1, 2, 70, 80, 3, 60, 4])] == [True] * 8, row
    for _ in range(3):  # moves the storage
        v.append(row.make(90))
    for proxy, i, at in [(p1, 1, 1), (p2, 2, 2), (p3, 3, 5), (p4, 4, 7)]:
        assert row.reads(proxy, i) and v[at] is proxy, (row, i)
    # Still attached: a write through a proxy reaches its element.
    v[7] = row.make(44)
    assert row.reads(p4, 44), row


@pytest.mark.parametrize("row", ROWS, ids=repr)
def test_a_single_value_or_a_deletion_over_an_empty_slice_changes_nothing(row):
    v = five(row)
    p4 = v[4]
    v[4:2] = row.make(60)
    del v[4:2]
    v[5:0] = []
    assert len(v) == 5 and row.reads(p4, 4) and v[4] is p4, row
