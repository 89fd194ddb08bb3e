"""Occupancy octrees: building from points, occupied boxes, thresholds, bytes and files, bad input."""
import pickle

import numpy as np
import pytest

import ostrel_pywrap as col


def boxes(tree):
    return sorted(tuple(b) for b in tree.toBoxes())


def test_points_give_their_cells_as_occupied_boxes():
    points = np.array([[0.1, 0.1, 0.1], [0.4, 0.2, 0.3], [1.2, 0.1, -0.2]])
    tree = col.makeOctree(points, 0.5)
    assert isinstance(tree, col.OcTree) and isinstance(tree, col.CollisionGeometry)
    result = tree.toBoxes()
    assert isinstance(result, col.StdVec_Vec6) and len(result) == 2
    assert all(b.shape == (6,) and b.dtype == np.float64 for b in result)
    threshold = tree.getOccupancyThres()
    assert [b[:4].tolist() for b in sorted(result, key=lambda b: b[0])] == [
        [0.25, 0.25, 0.25, 0.5], [1.25, 0.25, -0.25, 0.5]]
    assert all(b[4] >= threshold and b[5] == threshold for b in result)
    assert tree.getResolution() == 0.5 and tree.getTreeDepth() == 16 and tree.size() > 2
    root = tree.getRootBV()
    assert root.min_.tolist() == [-16384.0] * 3 and root.max_.tolist() == [16384.0] * 3
    root.min_[:] = 0  # a copy
    assert tree.getRootBV().min_.tolist() == [-16384.0] * 3
    # The collision object's box holds the occupied cells.
    world = col.CollisionObject(tree).getAABB()
    assert world.min_.tolist() == [0.0, 0.0, -0.5] and world.max_.tolist() == [1.5, 0.5, 0.5]


@pytest.mark.parametrize("points, resolution, error", [
    (np.zeros((1, 3)), 0.0, ValueError),
    (np.zeros((1, 3)), -1.0, ValueError),
    (np.zeros((1, 3)), float("nan"), ValueError),
    (np.zeros((1, 3)), float("inf"), ValueError),
    (np.array([[0.0, float("nan"), 0.0]]), 0.1, ValueError),
    (np.array([[0.0, 0.0, float("-inf")]]), 0.1, ValueError),
    (np.array([[1e9, 0.0, 0.0]]), 0.1, ValueError),
    (np.zeros((4, 2)), 0.1, TypeError),
    ("points", 0.1, TypeError),
])
def test_bad_input_raises(points, resolution, error):
    with pytest.raises(error):
        col.makeOctree(points, resolution)


def test_constructor_clone_and_thresholds():
    with pytest.raises(TypeError):
        col.OcTree(resolution=0.1)
    with pytest.raises(ValueError):
        col.OcTree(0.0)
    empty = col.OcTree(0.1)
    assert len(empty.toBoxes()) == 0 and empty.size() == 0
    tree = col.makeOctree(np.array([[1.0, 2.0, 3.0]]), 0.2)
    copy = tree.clone()
    assert isinstance(copy, col.OcTree) and copy is not tree
    copy.setOccupancyThres(0.99)
    copy.setFreeThres(0.125)
    copy.setCellDefaultOccupancy(0.375)
    assert (copy.getOccupancyThres(), copy.getFreeThres(), copy.getDefaultOccupancy()) == (0.99, 0.125, 0.375)
    assert len(copy.toBoxes()) == 0 and len(tree.toBoxes()) == 1
    assert tree.getOccupancyThres() == 0.5 and tree.getFreeThres() == 0.0


def test_bytes_read_back_through_the_mesh_loader(tmp_path):
    tree = col.makeOctree(np.random.default_rng(0).uniform(-2, 2, (200, 3)), 0.25)
    data = tree.tobytes()
    assert isinstance(data, bytes) and data.startswith(b"# Octomap OcTree file")
    path = tmp_path / "map.ot"
    path.write_bytes(data)
    back = col.MeshLoader().loadOctree(str(path))
    assert isinstance(back, col.OcTree) and boxes(back) == boxes(tree)
    vec = tree.toBoxes()
    assert np.array_equal(np.array(pickle.loads(pickle.dumps(vec)).tolist()), np.array(vec.tolist()))


@pytest.mark.parametrize("corrupt", [
    lambda data: data[: len(data) // 2],
    lambda data: data.replace(b"res 0.25", b"res -1"),
    lambda data: data.split(b"data\n")[0] + b"data\n" + b"\x00\x00\x00\x00\x01" * 40,
    lambda data: b"",
])
def test_malformed_files_raise(tmp_path, corrupt):
    tree = col.makeOctree(np.array([[0.0, 0.0, 0.0], [1.0, 1.0, 1.0]]), 0.25)
    path = tmp_path / "bad.ot"
    path.write_bytes(corrupt(tree.tobytes()))
    with pytest.raises(ValueError):
        col.MeshLoader().loadOctree(str(path))
