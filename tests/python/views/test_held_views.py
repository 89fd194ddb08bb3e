"""A view held while its storage moves, and every array NumPy derived from it before the move, never takes a
write that would be lost: the view and what NumPy derives from it (slices, views, transposes, reshapes)
become read-only with the values they showed; buffer exports (memoryview, np.frombuffer) are read-only from
the start. The same holds for the vertices of a mesh and the points of a polytope, and for the views of an
object whose __init__ runs again."""
import copy
import gc
import pickle

import numpy as np
import pytest

import ostrel_pywrap as col
import velkor as vk
import vexil_probe

C6 = vk.ContactType.CONTACT_6D
LOCAL = vk.ReferenceFrame.LOCAL


def humanoid():
    m = vk.buildSampleModelHumanoid()
    d = m.createData()
    vk.forwardKinematics(m, d, vk.neutral(m), np.ones(m.nv))
    vk.centerOfMass(m, d, vk.neutral(m))
    vk.rnea(m, d, vk.neutral(m), np.ones(m.nv), np.ones(m.nv))
    return m, d


def mesh():
    bvh = col.BVHModelOBBRSS()
    bvh.beginModel(2, 4)
    bvh.addVertices(np.array([[0.0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]]))
    bvh.addTriangles(np.array([[0, 1, 2], [0, 1, 3]]))
    assert bvh.endModel() == 0
    return bvh


def polytope(extra=()):
    pts = col.StdVec_Vec3s()
    for p in [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)] + list(extra):
        pts.append(np.array(p, float))
    tris = col.StdVec_Triangle()
    for f in [(0, 1, 2), (0, 1, 3), (0, 2, 3), (1, 2, 3)]:
        tris.append(col.Triangle(*f))
    return col.Convex(pts, tris)


def collided(result=None, count=1):
    """`result` (a new one by default) after `count` collisions of two overlapping spheres, appended."""
    result = result if result is not None else col.CollisionResult()
    request = col.CollisionRequest()
    request.num_max_contacts = 1000
    sphere = col.Sphere(1.0)
    for k in range(count):
        col.collide(sphere, col.Transform3s(), sphere, col.Transform3s(np.eye(3), np.array([1.0 + 0.01 * k, 0, 0])),
                    request, result)
    return result


def owners():
    m, d = humanoid()
    gm = vk.buildSampleGeometryModelHumanoid(m)
    cms = vk.StdVec_RigidConstraintModel()
    cms.append(vk.RigidConstraintModel(C6, m, 5, vk.SE3.Identity(), LOCAL))
    go = vk.GeometryObject("ball", 1, vk.SE3.Identity(), col.Sphere(0.1))
    return {"m": m, "d": d, "gm": gm, "cms": cms, "go": go, "bvh": mesh(), "convex": polytope(), "res": collided()}


def rebuild(bvh):
    bvh.beginModel(0, 0)
    bvh.addVertices(np.ones((5, 3)))
    bvh.endModel()


def replace_vertices(bvh):
    bvh.beginReplaceModel()
    for k in range(bvh.num_vertices):
        bvh.replaceVertex(np.full(3, k + 0.5))
    bvh.endReplaceModel(True, True)


# (what moves the storage, expression of a 1-D view read before, the move)
MOVES = [
    ("add a joint", "m.lowerPositionLimit", lambda o: o["m"].addJoint(0, vk.JointModelRX(), vk.SE3.Identity(), "x")),
    ("add a joint (an element's member)", "m.jointPlacements[3].translation",
     lambda o: o["m"].addJoint(0, vk.JointModelRX(), vk.SE3.Identity(), "x")),
    ("load a model", "m.armature", lambda o: o["m"].loadFromString(vk.buildSampleModelManipulator().saveToString())),
    ("append beyond the capacity", "m.inertias[4].lever",
     lambda o: [o["m"].inertias.append(vk.Inertia.Random()) for _ in range(64)]),
    ("add frames", "m.frames[2].placement.translation",
     lambda o: [o["m"].addFrame(o["m"].frames[1]) for _ in range(64)]),
    ("delete an element", "d.oMi[3].translation", lambda o: o["d"].oMi.__delitem__(0)),
    ("insert through a slice", "d.com[2]", lambda o: o["d"].com.__setitem__(slice(0, 0), [np.zeros(3)])),
    ("reserve", "d.Yaba[1][:, 0]", lambda o: o["d"].Yaba.reserve(10000)),
    ("assign another length", "d.v[3].linear",
     lambda o: setattr(o["d"], "v", [vk.Motion.Random() for _ in range(40)])),
    ("give a Data member another size", "d.tau", lambda o: setattr(o["d"], "tau", np.zeros(3))),
    ("re-run Data.__init__", "d.tau", lambda o: o["d"].__init__(o["m"])),
    ("add geometry objects", "gm.geometryObjects[1].meshScale",
     lambda o: [o["gm"].addGeometryObject(o["go"]) for _ in range(64)]),
    ("grow a vector of constraint models", "cms[0].corrector.Kp",
     lambda o: [o["cms"].append(o["cms"][0]) for _ in range(64)]),
    ("rebuild a mesh", "bvh.vertex(1)", lambda o: rebuild(o["bvh"])),
    ("rebuild a mesh (all vertices)", "bvh.vertices()", lambda o: rebuild(o["bvh"])),
    ("replace the vertices of a mesh", "bvh.vertex(2)", lambda o: replace_vertices(o["bvh"])),
    ("load a mesh", "bvh.vertex(0)", lambda o: o["bvh"].loadFromString(mesh().saveToString())),
    ("load a polytope", "convex.points()",
     lambda o: o["convex"].loadFromString(polytope([(1, 1, 1)]).saveToString())),
    ("re-run a polytope's __init__", "convex.point(3)", lambda o: o["convex"].__init__(polytope())),
    ("clear a collision result and collide again", "res.getContacts()[0].pos",
     lambda o: collided(o["res"].clear() or o["res"])),
    ("collide past the contacts' capacity", "res.getContacts()[0].normal", lambda o: collided(o["res"], 64)),
    ("load a collision result", "res.getContacts()[0].nearest_points[1]",
     lambda o: o["res"].loadFromString(collided(count=3).saveToString())),
    ("re-run a collision result's __init__", "res.getContacts()[0].pos", lambda o: collided(o["res"].__init__() or o["res"])),
]

# (derived form, how it is made from the view, what a write into it raises once the storage moved)
FORMS = [
    ("the view", lambda a: a, ValueError),
    ("a slice", lambda a: a[1:], ValueError),
    ("a slice of a slice", lambda a: a[1:][:2], ValueError),
    ("view()", lambda a: a.view(), ValueError),
    (".T", lambda a: a.T, ValueError),
    ("a reshape", lambda a: a.reshape((1,) + a.shape), ValueError),
    ("a memoryview", memoryview, TypeError),
    ("np.frombuffer", lambda a: np.frombuffer(a), ValueError),
]
BUFFERS = ("a memoryview", "np.frombuffer")


def write(form, value):
    if isinstance(form, memoryview):
        form[(0,) * form.ndim] = value
    else:
        form.flat[0] = value


@pytest.mark.parametrize("form_name, make, refused", FORMS, ids=[f[0] for f in FORMS])
@pytest.mark.parametrize("move_name, expression, move", MOVES, ids=[m[0] for m in MOVES])
def test_arrays_held_while_the_storage_moves_refuse_writes(move_name, expression, move, form_name, make, refused):
    objects = owners()
    view = eval(expression, objects)
    view.flat[0] = 7.5
    form = make(view)
    case = f"{form_name} of {expression}, {move_name}"
    if form_name in BUFFERS:  # read-only from the start: nothing made from it can be reached later
        with pytest.raises(refused):
            write(form, 1.0)
    else:  # writes through while the storage stays
        write(form, 8.5)
        assert 8.5 in eval(expression, objects), case
    seen = np.array(form, copy=True)
    move(objects)
    gc.collect()
    with pytest.raises(refused):
        write(form, -9.0)
    assert np.array_equal(np.array(form, copy=True), seen), case
    if form_name not in BUFFERS:
        assert not form.flags.writeable, case
        with pytest.raises(ValueError):
            form.flags.writeable = True  # the flag cannot be turned back on


@pytest.mark.parametrize("move_name, expression, move", MOVES, ids=[m[0] for m in MOVES])
def test_a_new_read_after_the_move_writes_through(move_name, expression, move):
    objects = owners()
    eval(expression, objects)
    move(objects)
    fresh = eval(expression, objects)
    fresh.reshape(-1)[1:][0] = 4.25
    assert eval(expression, objects).flat[1] == 4.25, move_name


def test_a_slice_of_the_limits_held_across_addJoint():
    m = vk.buildSampleModelHumanoid()
    s = m.lowerPositionLimit[7:]
    m.addJoint(0, vk.JointModelRX(), vk.SE3.Identity(), "extra")
    with pytest.raises(ValueError, match="read-only"):
        s[0] = -9
    assert m.lowerPositionLimit[7] != -9


# (what runs __init__ again, expression of an array read before, what the array does then: "detached" (a
# tracked view of the old value) or "follows" (a view of a fixed member of an object that keeps its address:
# it shows the new value and writes into it))
INITS = [
    ("Data", "d.tau", lambda o: o["d"].__init__(o["m"]), "detached"),
    ("Data", "d.oMi[3].translation", lambda o: o["d"].__init__(o["m"]), "detached"),
    ("Data", "d.M", lambda o: o["d"].__init__(), "detached"),
    ("Data", "d.hg.linear", lambda o: o["d"].__init__(o["m"]), "detached"),
    ("Data", "d.Ig.lever", lambda o: o["d"].__init__(o["m"]), "detached"),
    ("Model", "m.gravity.linear", lambda o: o["m"].__init__(vk.buildSampleModelManipulator()), "detached"),
    ("Model", "m.lowerPositionLimit", lambda o: o["m"].__init__(vk.buildSampleModelManipulator()), "detached"),
    ("Model", "m.inertias[4].lever", lambda o: o["m"].__init__(vk.buildSampleModelManipulator()), "detached"),
    ("GeometryModel", "gm.geometryObjects[1].meshScale", lambda o: o["gm"].__init__(), "detached"),
    ("RigidConstraintModel", "cm.corrector.Kp",
     lambda o: o["cm"].__init__(C6, o["m"], 9, vk.SE3.Identity(), LOCAL), "follows"),
    ("RigidConstraintModel", "cm.joint1_placement.translation",
     lambda o: o["cm"].__init__(C6, o["m"], 9, vk.SE3.Random(), LOCAL), "follows"),
    ("RigidConstraintModel (copy constructor)", "cm.joint1_placement.rotation",
     lambda o: o["cm"].__init__(vk.RigidConstraintModel(C6, o["m"], 9, vk.SE3.Random(), LOCAL)), "follows"),
    ("RigidConstraintData", "cd.oMc1.translation", lambda o: o["cd"].__init__(o["cm"]), "follows"),
    ("a vector class", "com[1]", lambda o: o["com"].__init__(), "detached"),
    ("a vector class (copy constructor)", "com[0]", lambda o: o["com"].__init__(o["d"].com), "detached"),
    ("a vector of constraint models", "cms[0].corrector.Kd", lambda o: o["cms"].__init__(), "detached"),
    ("BaumgarteCorrectorParameters", "bcp.Kd", lambda o: o["bcp"].__init__(6), "follows"),
    ("SE3 (copy constructor)", "M.translation", lambda o: o["M"].__init__(vk.SE3.Random()), "follows"),
    ("a polytope", "convex.points()", lambda o: o["convex"].__init__(polytope()), "detached"),
    ("a mesh", "bvh.vertices()", lambda o: o["bvh"].__init__(), "detached"),
]


@pytest.mark.parametrize("cls, expression, init, kind", INITS, ids=[f"{i[0]}: {i[1]}" for i in INITS])
def test_init_run_again(cls, expression, init, kind):
    m, d = humanoid()
    cm = vk.RigidConstraintModel(C6, m, 5, vk.SE3.Identity(), LOCAL)
    cms = vk.StdVec_RigidConstraintModel()
    cms.append(cm)
    objects = {"m": m, "d": d, "cm": cm, "cd": cm.createData(), "gm": vk.buildSampleGeometryModelHumanoid(m),
               "com": vk.StdVec_Vector3(d.com), "cms": cms, "bcp": vk.BaumgarteCorrectorParameters(6),
               "M": vk.SE3.Random(), "convex": polytope(), "bvh": mesh()}
    array = eval(expression, objects)
    array.flat[0] = 3.25
    seen = array.copy()
    init(objects)
    if kind == "detached":
        assert not array.flags.writeable and np.array_equal(array, seen), cls
        with pytest.raises(ValueError, match="read-only"):
            array.flat[0] = 1.0
    else:
        assert np.array_equal(array, eval(expression, objects)), cls
        array.flat[0] = 6.5
        assert eval(expression, objects).flat[0] == 6.5, cls


def test_init_run_again_keeps_the_address_of_a_constraint_model():
    m, d = humanoid()
    cm = vk.RigidConstraintModel(C6, m, 5, vk.SE3.Identity(), LOCAL)
    corrector, placement = cm.corrector, cm.joint1_placement
    cm.__init__(C6, m, 9, vk.SE3.Identity(), LOCAL)
    corrector.Kp[:] = 2.0  # references taken before reach the new value
    placement.translation[:] = 1.5
    assert list(cm.corrector.Kp) == [2.0] * 6 and list(cm.joint1_placement.translation) == [1.5] * 3
    assert cm.joint1_id == 9


def test_a_fixed_size_member_read_before_init_reaches_the_new_value():
    m, d = humanoid()
    hg, gravity = d.hg, m.gravity
    d.__init__(m)
    m.__init__(vk.buildSampleModelManipulator())
    hg.linear = np.full(3, 2.0)
    gravity.angular = np.full(3, 3.0)
    assert list(d.hg.linear) == [2.0] * 3 and list(m.gravity.angular) == [3.0] * 3


def test_a_reference_to_a_member_is_left_alone_by_init():
    # An instance that refers to a Data's vector: __init__ gives the instance a vector of its own and
    # leaves the Data and the views of its elements as they were.
    m, d = humanoid()
    oMi = d.oMi
    view = d.oMi[3].translation
    oMi.__init__()
    assert len(d.oMi) == m.njoints and len(oMi) == 0 and view.flags.writeable
    view[0] = 2.5
    assert d.oMi[3].translation[0] == 2.5


def test_mesh_and_polytope_views_write_through_until_a_change():
    bvh, convex = mesh(), polytope()
    vertices, vertex, points = bvh.vertices(), bvh.vertex(2), convex.points()
    vertices[1, 0] = 5.0
    vertex[2] = 6.0
    points[3, 1] = 7.0
    assert bvh.vertex(1)[0] == 5.0 and bvh.vertices()[2, 2] == 6.0 and convex.point(3)[1] == 7.0
    shared = col.BVHModelOBBRSS()
    shared.beginModel(0, 0)
    shared.addVertices(np.eye(3))
    shared.endModel()
    shared.buildConvexRepresentation(True)  # the polytope shares the mesh's vertex list
    hull_points, mesh_points = shared.convex.points(), shared.vertices()
    replace_vertices(shared)  # the mesh copies the shared list before it changes it: the polytope keeps it
    assert not mesh_points.flags.writeable and hull_points.flags.writeable
    hull_points[0, 0] = 9.0
    assert shared.convex.point(0)[0] == 9.0 and shared.vertex(0)[0] == 0.5


def test_views_keep_their_geometry_alive():
    convex = polytope()
    points = convex.points()
    del convex
    gc.collect()
    points[0, 0] = 2.0  # still attached: the polytope lives as long as the view
    assert points.base.point(0)[0] == 2.0


# NumPy's results from a tracked view are what they are from a plain array of the same values.
OPERATIONS = [
    lambda a: a + 1, lambda a: a * a, lambda a: -a, lambda a: np.sin(a), lambda a: a.sum(), lambda a: np.sum(a),
    lambda a: a.max(), lambda a: a.mean(), lambda a: np.dot(a, a), lambda a: np.linalg.norm(a), lambda a: a.copy(),
    lambda a: np.copy(a), lambda a: copy.copy(a), lambda a: copy.deepcopy(a), lambda a: a[[0, 1]],
    lambda a: a[a > -1e9], lambda a: np.concatenate([a, a]), lambda a: a.astype(np.float32), lambda a: a.tolist(),
    lambda a: a.round(2), lambda a: np.array(a), lambda a: np.empty_like(a).shape,
    lambda a: np.add(a, 1, out=np.empty_like(a)), lambda a: pickle.loads(pickle.dumps(a)),
    lambda a: pickle.loads(pickle.dumps(a, protocol=5)), lambda a: repr(a), lambda a: str(a), lambda a: a == a,
    lambda a: np.outer(a, a), lambda a: np.stack([a, a]), lambda a: a @ a,
]


@pytest.mark.parametrize("operation", OPERATIONS, ids=range(len(OPERATIONS)))
def test_numpy_results_are_the_same_as_from_a_plain_array(operation):
    m, d = humanoid()
    view = d.oMi[3].translation
    plain = view.copy()
    assert isinstance(view, np.ndarray) and type(plain) is np.ndarray
    got, expected = operation(view), operation(plain)
    assert type(got) is type(expected)
    if isinstance(expected, np.ndarray):
        assert got.dtype == expected.dtype and np.array_equal(got, expected)
        assert got.flags.writeable and not np.shares_memory(got, view)
    else:
        assert got == expected


def test_dead_views_leave_the_registry():
    m, d = humanoid()
    gc.collect()
    before = vexil_probe.tracked_view_count()
    held = [d.oMi[k % m.njoints].translation[1:] for k in range(200)] + [d.tau for _ in range(50)]
    assert vexil_probe.tracked_view_count() == before + 250
    d.__init__(m)  # detached views leave it too
    assert vexil_probe.tracked_view_count() == before
    held += [m.lowerPositionLimit.T for _ in range(30)]
    del held
    gc.collect()
    assert vexil_probe.tracked_view_count() == before
