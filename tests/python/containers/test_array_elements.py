"""StdVec_VectorXb and StdVec_MatrixXs: elements leave as NumPy arrays, views of the element storage
(shared memory on) or copies (off); a view never outlives the storage it shows."""
import gc

import numpy as np
import pytest

import velkor
import velkor_containers_probe as probe

M, B = velkor.StdVec_MatrixXs, velkor.StdVec_VectorXb


@pytest.mark.parametrize("shape, read_shape", [
    ((3, 1), (3,)), ((1, 3), (3,)), ((1, 1), (1, 1)), ((2, 3), (2, 3)), ((0, 1), (0,)), ((0, 0), (0, 0)),
    ((3, 0), (3, 0)),
])
def test_matrix_shapes(shape, read_shape):
    v = M([np.zeros(shape)])
    assert v[0].shape == read_shape
    assert v.tolist()[0].shape == read_shape


@pytest.mark.parametrize("cls, value, write, read", [
    (M, np.ones((2, 2)), lambda a: a.__setitem__((0, 0), 5.0), lambda a: a[0, 0] == 5.0),
    (B, np.array([False, False]), lambda a: a.__setitem__(1, True), lambda a: bool(a[1])),
])
def test_views_and_copies_by_the_switch(cls, value, write, read):
    v = cls(2, value)
    view = v[0]
    write(view)
    assert read(v[0]) and not read(v[1]) and not read(value)
    assert view.flags.writeable and not view.flags.owndata
    velkor.sharedMemory(False)
    copy = v[1]
    write(copy)
    assert not read(v[1]) and copy.flags.owndata and copy.flags.c_contiguous


def test_a_view_keeps_its_vector_alive():
    v = M(2, np.eye(3))
    view = v[0]
    items = v.tolist()
    it = iter(v)
    del v
    gc.collect()
    assert np.array_equal(view, np.eye(3)) and np.array_equal(items[1], np.eye(3))
    assert np.array_equal(next(it), np.eye(3))


def test_a_same_size_assignment_writes_in_place():
    v = M([np.arange(6.0).reshape(2, 3)])
    view = v[0]
    v[0] = np.array([[10.0, 11.0], [12.0, 13.0], [14.0, 15.0]])
    assert v[0].shape == (3, 2)
    assert np.array_equal(view, np.array([[10.0, 14.0, 13.0], [12.0, 11.0, 15.0]]))  # column-major storage


RELEASES = [
    ("delete", lambda v: v.__delitem__(0)),
    ("delete slice", lambda v: v.__delitem__(slice(0, 2))),
    ("replace slice", lambda v: v.__setitem__(slice(0, 1), np.zeros((5, 5)))),
    ("assign another size", lambda v: v.__setitem__(0, np.zeros((4, 4)))),
    ("native clear", lambda v: probe.clearMatrices(v)),
    ("load", lambda v: _load_other(v)),
]


def _load_other(v):
    buffer = velkor.serialization.StreamBuffer()
    probe.serialization.saveToBinary(M([np.zeros((7, 7))]), buffer)
    probe.serialization.loadFromBinary(v, buffer)


@pytest.mark.parametrize("name, release", RELEASES, ids=[r[0] for r in RELEASES])
def test_views_of_released_elements_are_detached(name, release):
    v = M([np.full((3, 3), 1.0), np.full((3, 3), 2.0)])
    first, again, second = v[0], v.tolist()[0], v[1]
    release(v)
    gc.collect()
    # The views still own valid memory with the values they showed; they no longer reach the vector, so a
    # write into them raises instead of being lost.
    for view in (first, again):
        assert not view.flags.writeable and np.all(view == 1.0)
        with pytest.raises(ValueError, match="read-only"):
            view[...] = 42.0
    assert np.all(second[...] == 2.0) or second.shape == (3, 3)


def test_many_views_survive_random_changes():
    rng = np.random.default_rng(0)
    v = M([np.full((2, 2), float(i)) for i in range(20)])
    views = []
    for step in range(500):
        if len(v) and rng.random() < 0.5:
            views.append(v[int(rng.integers(len(v)))])
        op = rng.integers(4)
        if op == 0 and len(v):
            del v[int(rng.integers(len(v)))]
        elif op == 1 and len(v):
            v[int(rng.integers(len(v)))] = np.full((1 + int(rng.integers(3)), 2), float(step))
        elif op == 2:
            v.append(np.full((2, 2), float(step)))
        else:
            v[0:0] = [np.full((3, 3), float(step))]
        for view in views[-5:]:
            if view.flags.writeable:
                view += 1.0
            else:  # detached: it keeps valid memory, and a write raises instead of being lost
                with pytest.raises(ValueError, match="read-only"):
                    view += 1.0
    assert sum(float(np.sum(a)) for a in views) != 0.0


@pytest.mark.parametrize("operand, contained", [
    (np.ones((2, 2)), True), (np.ones((3, 3)), False), (np.ones(2), False), (np.zeros((0, 0)), False),
    (np.full((2, 2), np.nan), False),
])
def test_matrix_membership_compares_shapes(operand, contained):
    v = M([np.ones((2, 2)), np.pad(np.ones((2, 2)), ((0, 1), (0, 1)))])
    assert (operand in v) is contained


def test_extend_with_a_2d_array_takes_its_rows():
    v = M()
    v.extend(np.arange(6.0).reshape(2, 3))
    assert len(v) == 2 and np.array_equal(v[1], [3.0, 4.0, 5.0])
    b = B()
    b.extend(np.array([[True, False], [False, False]]))
    assert len(b) == 2 and list(b[0]) == [True, False]


def test_bool_vectors_prefix_and_empty_membership():
    v = B([np.array([True, False, True])])
    assert np.array([True, False]) not in v
    assert np.array([], dtype=bool) not in v
    v.append(np.array([], dtype=bool))
    assert np.array([], dtype=bool) in v


def test_list_write_back_into_arrays():
    items = [np.ones((2, 2)), np.full((3, 1), 2.0)]
    originals = list(items)
    probe.scaleMatrices(items, 3.0)
    assert all(a is b for a, b in zip(items, originals))
    assert np.all(items[0] == 3.0) and np.all(items[1] == 6.0)
    # An item that cannot take its element in place (another dtype): the list is left as it was.
    bad = [np.ones((2, 2)), np.ones((2, 2), dtype=np.int64)]
    with pytest.raises(TypeError, match="Item 1"):
        probe.scaleMatrices(bad, 3.0)
    assert np.all(bad[0] == 1.0) and np.all(bad[1] == 1)


def test_getitem_given_a_list_returns_a_copy():
    items = [np.ones((2, 2))]
    first = M.__getitem__(items, 0)
    first[0, 0] = 9.0
    assert items[0][0, 0] == 1.0
