"""BVHModelBase, BVHModelOBB and BVHModelOBBRSS: building, accessors, views, archives of bad data."""
import gc
import pickle
import warnings

import numpy as np
import pytest

import ostrel_pywrap as col
from archive_objects import random_mesh

MODELS = [col.BVHModelOBB, col.BVHModelOBBRSS]
DEPRECATED = "This class member has been marked as deprecated and will be removed in a future release."


def points(*rows):
    vector = col.StdVec_Vec3s()
    for row in rows:
        vector.append(np.array(row, float))
    return vector


def triangle_model(cls=col.BVHModelOBBRSS):
    model = cls()
    model.beginModel(1, 3)
    model.addTriangle(np.zeros(3), np.array([1.0, 0, 0]), np.array([0, 1.0, 0]))
    assert model.endModel() == 0
    return model


def test_classes():
    for cls in MODELS:
        assert issubclass(cls, col.BVHModelBase) and issubclass(cls, col.CollisionGeometry)
    assert not issubclass(col.BVHModelOBB, col.BVHModelOBBRSS) and not issubclass(col.BVHModelOBBRSS, col.BVHModelOBB)
    with pytest.raises(TypeError):
        col.BVHModelOBB(col.BVHModelOBBRSS())
    with pytest.raises(RuntimeError):
        col.BVHModelBase()


@pytest.mark.parametrize("cls", MODELS)
def test_accessors_raise_out_of_range(cls):
    model = triangle_model(cls)
    assert np.array_equal(model.vertex(2), [0, 1, 0])
    assert [model.tri_indices(0)[k] for k in range(3)] == [0, 1, 2]
    for call in (lambda: model.vertex(3), lambda: model.tri_indices(1)):
        with pytest.raises(IndexError, match="index is out of range"):
            call()
    with pytest.raises(OverflowError):
        model.vertex(-1)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        assert np.array_equal(model.vertices(1), [1, 0, 0])
        with pytest.raises(IndexError):
            model.vertices(3)
    assert [str(w.message) for w in caught] == [DEPRECATED, DEPRECATED]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(DeprecationWarning):
            model.vertices(0)
    empty = cls()
    assert empty.vertices().shape == (0, 3)
    with pytest.raises(IndexError):
        empty.vertex(0)
    triangle = model.tri_indices(0)
    triangle[0] = 2
    assert model.tri_indices(0)[0] == 0


def test_building_calls_and_states():
    model = col.BVHModelOBBRSS()
    with pytest.raises(TypeError):
        model.beginModel(1)
    assert model.addVertex(np.zeros(3)) < 0  # out of sequence: a status, not an exception
    assert model.beginModel(0, 0) == 0
    assert model.addTriangles(np.array([[0, 1, 7]])) == 0
    assert model.addSubModel(points((0, 0, 0), (1, 1, 1))) == 0
    assert model.endModel() < 0  # vertex 7 does not exist
    assert model.build_state == col.BVHBuildState.BVH_BUILD_STATE_BEGUN
    assert model.beginModel(0, 0) == 0
    triangles = col.StdVec_Triangle()
    triangles.append(col.Triangle(0, 1, 2))
    assert model.addSubModel(points((0, 0, 0), (1, 1, 1), (1, 0, 0)), triangles) == 0
    assert model.endModel() == 0
    assert (model.num_vertices, model.num_tris, model.getNumBVs()) == (3, 1, 1)
    assert model.getModelType() == col.BVHModelType.BVH_MODEL_TRIANGLES
    assert model.beginModel(2**32 - 1, 2**32 - 1) == 0  # size hints never allocate what they say


def test_replace_refits_and_views_keep_their_storage():
    model = random_mesh(col.BVHModelOBBRSS, 50, 80)
    before = model.vertices()
    old = before.copy()
    nodes = model.getNumBVs()
    assert model.beginReplaceModel() == 0
    for k in range(model.num_vertices):
        assert model.replaceVertex(old[k] + 10) == 0
    assert model.endReplaceModel(True, True) == 0
    assert model.getNumBVs() == nodes
    assert np.allclose(model.vertices(), old + 10)
    assert np.allclose(model.aabb_local.min_, old.min(axis=0) + 10)
    # A rebuild gives the model new lists; views of the old ones stay valid after the model is gone.
    view = model.vertex(0)
    model.beginModel(0, 0)
    for _ in range(1000):
        model.addVertex(np.ones(3))
    model.endModel()
    del model
    gc.collect()
    assert np.allclose(view, old[0] + 10) and np.allclose(before, old)


def test_convex_representation():
    model = triangle_model()
    assert model.convex is None
    model.buildConvexRepresentation(False)
    first, second = model.convex, model.convex
    assert isinstance(first, col.Convex) and first.num_points == 3
    assert first is not second and first.id() == second.id()


@pytest.mark.parametrize("cls", MODELS)
def test_clone_footprint_and_parent_relative(cls):
    model = random_mesh(cls)
    clone = model.clone()
    assert type(clone) is cls and clone.id() != model.id() and clone == model
    assert col.computeMemoryFootprint(model) == model.memUsage(False) > 0
    with pytest.raises(TypeError):
        model.memUsage()
    model.makeParentRelative()
    assert model != clone and model.getNumBVs() == clone.getNumBVs()


def test_saving_an_unbuilt_mesh_is_refused(tmp_path):
    model = col.BVHModelOBB()
    model.beginModel(0, 0)
    model.addTriangle(np.zeros(3), np.ones(3), np.array([1.0, 0, 0]))
    for kind, call in [("text_oarchive", lambda: model.saveToString()),
                       ("text_oarchive", lambda: pickle.dumps(model)),
                       ("xml_oarchive", lambda: model.saveToXML(str(tmp_path / "m.xml"), "m")),
                       ("binary_oarchive", lambda: model.saveToBinary(str(tmp_path / "m.bin")))]:
        with pytest.raises(ValueError) as info:
            call()
        assert str(info.value) == (
            "From file: ostrel/serialization/BVH_model\n"
            "in function: void __cdecl boost::serialization::save(Archive &, const ostrel::BVHModelBase &, "
            f"const unsigned int) [Archive = boost::archive::{kind}]\nat line: 39\n"
            "message: The BVH model is not in a BVH_BUILD_STATE_PROCESSED or BVH_BUILD_STATE_UPDATED state.\n"
            "The BVHModel could not be serialized.\n")
    assert model.build_state == col.BVHBuildState.BVH_BUILD_STATE_BEGUN
    cloud = col.BVHModelOBB()
    cloud.beginModel(0, 0)
    cloud.addVertex(np.ones(3))
    copy = pickle.loads(pickle.dumps(cloud))
    assert copy.num_vertices == 1 and copy.build_state == col.BVHBuildState.BVH_BUILD_STATE_BEGUN


def _spoil(text, index, value):
    tokens = text.split(" ")
    tokens[index] = value
    return " ".join(tokens)


def test_crafted_archives_are_refused_and_leave_the_model():
    model = triangle_model()
    reference = triangle_model()
    text = model.saveToString()
    tokens = text.split(" ")
    # The text archive of a one-triangle model: find the triangle's last index and the node bytes.
    n_vertices = tokens.index("3")
    assert int(tokens[n_vertices]) == model.num_vertices
    node_start = len(tokens) - 256  # the single 256-byte node closes the archive
    crafted = {
        "triangle index past the vertices": (text.replace(" 0 1 2 ", " 0 1 9 ", 1), ValueError,
                                             "^BVH model: triangle 0 names vertex 9, beyond the 3 vertices.$"),
        "node count without its bytes": (_spoil(text, node_start - 1, "1000000"), RuntimeError,
                                         "^input stream error - count 256000000 exceeds what the archive holds$"),
        # first byte of first_child
        "child index past the nodes": (_spoil(text, node_start, "5"), ValueError,
                                       "^BVH model: a leaf does not name one distinct primitive.$"),
        "vertex count beyond its list": (_spoil(text, n_vertices, "4"), ValueError,
                                         "^BVH model: fewer vertices stored than counted.$"),
        # the build state after the triangle, begun (1) in place of built (2): no save writes it, and a model
        # loaded with it could not be saved again
        "triangle mesh not built": (text.replace(" 0 1 2 2 0 ", " 0 1 2 1 0 ", 1), ValueError,
                                    "^BVH model: the archive holds a triangle mesh in build state 1, which a "
                                    "saved mesh never has.$"),
    }
    assert all(bad != text for bad, _, _ in crafted.values())
    for name, (bad, error, message) in crafted.items():
        target = triangle_model()
        with pytest.raises(error, match=message):
            target.loadFromString(bad)
        assert target == reference, name
        with pytest.raises(error, match=message):
            target.__setstate__((bad,))
        assert target == reference, name
