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


# One triangle as a COLLADA document, its vertex counts and index list written as {vcount} and {p}.
TRIANGLE_DAE = """<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <library_geometries><geometry id="tri"><mesh>
    <source id="tri-positions">
      <float_array id="tri-positions-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#tri-positions-array" count="3" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common>
    </source>
    <vertices id="tri-vertices"><input semantic="POSITION" source="#tri-positions"/></vertices>
    <polylist count="1"><input semantic="VERTEX" source="#tri-vertices" offset="0"/>
      <vcount>{vcount}</vcount>
      <p>{p}</p></polylist>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="n"><instance_geometry url="#tri"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
"""

# What the importer would trust: a damaged byte in an index list (it grows its list without end), an index it
# would cut to its low 32 bits (here to 2, a triangle that was never written), an array whose count is short of
# its values and an accessor past its array (both read beyond what it allocated), primitives whose lists do
# not add up to their count (a failed assertion of the importer aborts). Each load runs in a process of its
# own under a memory limit, so that a regression fails the case and not the run (not under the sanitizers,
# whose shadow memory takes terabytes of address space).
LOAD_CAPPED = """
import os, resource
if not os.environ.get("VELKOR_SANITIZED"):
    resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))
import ostrel_pywrap as col
try:
    model = col.MeshLoader().load({path!r})
    print("loaded", model.num_vertices, model.num_tris)
except ValueError as error:
    print(error)
"""


def test_damaged_collada_documents_are_refused(tmp_path, run_python):
    sound = TRIANGLE_DAE.format(vcount="3", p="0 1 2")
    not_an_index = "line {}: <{}> holds '{}', which is not part of an index"
    cases = [("sound", sound, "loaded 3 1"),
             ("index list", sound.replace("0 1 2<", "0 1 2=<"), not_an_index.format(13, "p", "=")),
             ("vertex counts", sound.replace(">3<", ">3$<"), not_an_index.format(12, "vcount", "$")),
             ("index beyond 32 bits", sound.replace("0 1 2<", "0 1 4294967298<"),
              "line 13: <p> holds the number 4294967298, larger than any index of a mesh that can be loaded"),
             ("array count short of its values", sound.replace('count="9"', 'count="0"'),
              "line 5: <float_array> holds 9 values for its count 0"),
             ("accessor past its array", sound.replace('stride="3"', 'stride="3" offset="100000"'),
              "line 6: <accessor> reads 3 items of 3 values from offset 100000 of an array of 9"),
             ("primitives without their list", sound.replace("<p>0 1 2</p>", ""),
              "line 11: <polylist> holds 0 <p> lists for its count 1"),
             ("primitives with two lists", sound.replace("<p>0 1 2</p>", "<p>0 1 2</p><p>0 1 2</p>"),
              "line 11: <polylist> holds 2 <p> lists for its count 1")]
    for name, document, expected in cases:
        path = tmp_path / (name.replace(" ", "-") + ".dae")
        path.write_text(document)
        done = run_python(LOAD_CAPPED.format(path=str(path)))
        assert done.returncode == 0 and done.stderr == "", (name, done.returncode, done.stderr[-2000:])
        expected = expected if name == "sound" else f"Mesh file {path} could not be read: COLLADA {expected}."
        assert done.stdout.strip() == expected, (name, done.stdout)
