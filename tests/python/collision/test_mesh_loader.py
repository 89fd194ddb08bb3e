"""MeshLoader and CachedMeshLoader: mesh files into BVH models."""
import numpy as np
import pytest

import ostrel_pywrap as col

TETRAHEDRON_OBJ = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n"


@pytest.fixture
def tetrahedron(tmp_path):
    path = tmp_path / "tetra.obj"
    path.write_text(TETRAHEDRON_OBJ)
    return str(path)


def test_loaders_build_models_of_their_node_type(tetrahedron):
    assert issubclass(col.CachedMeshLoader, col.MeshLoader)
    for loader, cls in [(col.MeshLoader(), col.BVHModelOBBRSS), (col.MeshLoader(col.NODE_TYPE.BV_OBB), col.BVHModelOBB),
                        (col.MeshLoader(node_type=col.NODE_TYPE.BV_AABB), col.BVHModelBase)]:
        model = loader.load(tetrahedron, np.array([1, 2, 3]))
        assert isinstance(model, cls) and (model.num_vertices, model.num_tris) == (4, 4)
        assert model.build_state == col.BVHBuildState.BVH_BUILD_STATE_PROCESSED
        assert np.array_equal(model.aabb_local.max_, [1, 2, 3])
        assert model.computeVolume() == pytest.approx(1.0)  # 1/6 scaled by 6
    assert col.MeshLoader().load(filename=tetrahedron).aabb_local.max_[2] == 1.0
    with pytest.raises(TypeError):
        col.MeshLoader(5)
    with pytest.raises(ValueError):
        col.MeshLoader(col.NODE_TYPE.GEOM_BOX).load(tetrahedron)
    with pytest.raises(ValueError):
        col.MeshLoader().load(tetrahedron + ".missing")
    with pytest.raises(ValueError, match="not an octree stream"):
        col.MeshLoader().loadOctree(tetrahedron)


def test_cached_loader_loads_through_the_base_loader(tetrahedron):
    # `load` runs the base loader's own reading: the cache of the native cached loader is not consulted.
    loader = col.CachedMeshLoader(col.NODE_TYPE.BV_OBB)
    first, second = loader.load(tetrahedron), loader.load(tetrahedron)
    assert isinstance(first, col.BVHModelOBB) and first.id() != second.id() and first == second
