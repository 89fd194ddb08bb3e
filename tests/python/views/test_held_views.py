"""A view held while its storage moves, and every array NumPy derived from it before the move, never takes a
write that would be lost: the view and what NumPy derives from it (slices, views, transposes, reshapes)
become read-only with the values they showed; buffer exports (memoryview, np.frombuffer) are read-only from
the start. The same holds for the vertices of a mesh and the points of a polytope, and for the views of an
object whose __init__ runs again."""
import copy
import gc
import pathlib
import pickle

import numpy as np
import pytest

import ostrel_pywrap as col
import velkor as vk
import vexil_probe

C6 = vk.ContactType.CONTACT_6D
LOCAL = vk.ReferenceFrame.LOCAL
URDF = pathlib.Path(__file__).resolve().parents[3] / "models" / "arm" / "arm.urdf"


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


def composite():
    """A composite joint of two children, the second with an axis of its own."""
    c = vk.JointModelComposite(vk.JointModelRX(), vk.SE3.Random())
    c.addJoint(vk.JointModelRevoluteUnaligned(0.0, 0.6, 0.8), vk.SE3.Random())
    return c


def nested_composite():
    outer = vk.JointModelComposite(vk.JointModelRX())
    outer.addJoint(composite())
    return outer


def composite_model():
    m = vk.Model()
    m.addJoint(0, composite(), vk.SE3.Identity(), "composite")
    return m


def deep_model(depth):
    """A model whose one joint is a composite of composites, `depth` deep, the innermost of two children (an
    axis of its own in the second)."""
    joint = composite()
    for _ in range(depth - 1):
        outer = vk.JointModelComposite(vk.JointModelRX())
        outer.addJoint(joint)
        joint = outer
    m = vk.Model()
    m.addJoint(0, joint, vk.SE3.Identity(), "deep")
    return m


def deep_axis(name, depth):
    """The axis of the innermost composite's second child in the model `name` made by deep_model(depth)."""
    return name + ".joints[1]" + ".extract().joints[1]" * (depth - 1) + ".extract().joints[1].extract().axis"


def composite_data(o):
    d = o["mc"].createData()
    vk.forwardKinematics(o["mc"], d, vk.neutral(o["mc"]))
    return d


def joint_vector():
    joints = vk.StdVec_JointModelVector()
    joints.append(composite())
    joints.append(vk.JointModelRevoluteUnaligned(0.0, 0.6, 0.8))
    return joints


def touching_spheres(o):
    """A geometry model of two overlapping balls and its data after a collision check (one contact)."""
    gm = vk.GeometryModel()
    for name, x in (("a", 0.0), ("b", 0.5)):
        gm.addGeometryObject(vk.GeometryObject(name, 0, vk.SE3(np.eye(3), np.array([x, 0, 0])), col.Sphere(1.0)))
    gm.addCollisionPair(vk.CollisionPair(0, 1))
    gd = vk.GeometryData(gm)
    model = vk.Model()
    vk.computeCollisions(model, model.createData(), gm, gd, vk.neutral(model))
    o["gms2"] = gm
    return gd


def material_object():
    go = vk.GeometryObject("ball", 1, vk.SE3.Identity(), col.Sphere(0.1))
    go.meshMaterial = vk.GeometryPhongMaterial()
    return go


def plain_object(name="plain"):
    """A geometry object of the default material (of another kind than material_object's)."""
    return vk.GeometryObject(name, 1, vk.SE3.Identity(), col.Sphere(0.2))


def material_model():
    gm = vk.GeometryModel()
    for name in ("a", "b"):
        go = material_object()
        go.name = name
        gm.addGeometryObject(go)
    return gm


def constraint_datas(joint):
    """A vector of one constraint data of the humanoid, for a contact on `joint` (its chain sets the length
    of the propagator lists)."""
    cds = vk.StdVec_RigidConstraintData()
    cds.append(constraint_data(joint))
    return cds


def constraint_data(joint):
    return vk.RigidConstraintModel(C6, vk.buildSampleModelHumanoid(), joint, vk.SE3.Identity(), LOCAL).createData()


def vectors():
    vx = vk.graph.StdVec_VectorXs()
    vx.append(np.arange(4.0))
    return vx


def geometry_models(gm):
    gms = vk.StdVec_GeometryModel()
    gms.append(gm)
    return gms


def constraint_models(o):
    cms = vk.StdVec_RigidConstraintModel()
    cms.append(o["cm"])
    return cms


class Owners(dict):
    """The objects the cases read from, each made on first use, anew for each case."""
    MAKE = {
        "m": lambda o: humanoid()[0], "d": lambda o: humanoid_data(o["m"]),
        "gm": lambda o: vk.buildSampleGeometryModelHumanoid(o["m"]), "gms": lambda o: geometry_models(o["gm"]),
        "cm": lambda o: vk.RigidConstraintModel(C6, o["m"], 5, vk.SE3.Identity(), LOCAL), "cms": constraint_models,
        "go": lambda o: material_object(), "bcp": lambda o: vk.BaumgarteCorrectorParameters(6),
        "bvh": lambda o: mesh(), "convex": lambda o: polytope(), "res": lambda o: collided(),
        "mc": lambda o: composite_model(), "dc": composite_data, "xc": lambda o: o["mc"].joints[1].extract(),
        "pl": lambda o: o["mc"].joints[1].extract().jointPlacements, "jv": lambda o: joint_vector(),
        "outer": lambda o: nested_composite(), "deep3": lambda o: deep_model(3), "deep9": lambda o: deep_model(9),
        "gdc": touching_spheres, "gmm": lambda o: material_model(),
        "gmms": lambda o: geometry_models(o["gmm"]), "cds": lambda o: constraint_datas(1),
        "cd": lambda o: constraint_data(1), "vx": lambda o: vectors(),
    }

    def __missing__(self, name):
        if name not in self.MAKE:
            raise KeyError(name)
        self[name] = self.MAKE[name](self)
        return self[name]


def humanoid_data(m):
    d = m.createData()
    vk.forwardKinematics(m, d, vk.neutral(m), np.ones(m.nv))
    vk.centerOfMass(m, d, vk.neutral(m))
    vk.rnea(m, d, vk.neutral(m), np.ones(m.nv), np.ones(m.nv))
    return d


def owners():
    return Owners()


def rebuild(bvh):
    bvh.beginModel(0, 0)
    bvh.addVertices(np.ones((5, 3)))
    bvh.endModel()


def replace_vertices(bvh):
    bvh.beginReplaceModel()
    for k in range(bvh.num_vertices):
        bvh.replaceVertex(np.full(3, k + 0.5))
    bvh.endReplaceModel(True, True)


def add_joints(m):
    for k in range(64):
        m.addJoint(0, vk.JointModelRX(), vk.SE3.Identity(), f"extra{k}")


def grow(vector, element):
    for _ in range(64):
        vector.append(element)


COMPOSITE = "mc.joints[1].extract().jointPlacements[0].translation"
JOINT_DATA = "dc.joints[1].extract().iMlast[0].translation"

# (what moves the storage, expression of a 1-D view read before, the move). Every route to a member that a
# move can reach: members of elements of vectors, of elements of vectors inside those (the children of a
# composite joint inside a model, the contacts of a result inside a geometry data), of a value that is
# replaced, loaded or given another kind or length.
MOVES = [
    ("add a joint", "m.lowerPositionLimit", lambda o: o["m"].addJoint(0, vk.JointModelRX(), vk.SE3.Identity(), "x")),
    ("add a joint (an element's member)", "m.jointPlacements[3].translation",
     lambda o: o["m"].addJoint(0, vk.JointModelRX(), vk.SE3.Identity(), "x")),
    ("load a model", "m.armature", lambda o: o["m"].loadFromString(vk.buildSampleModelManipulator().saveToString())),
    ("load a model (an element's member)", "m.inertias[4].lever",
     lambda o: o["m"].loadFromString(vk.buildSampleModelManipulator().saveToString())),
    ("append beyond the capacity", "m.inertias[4].lever", lambda o: grow(o["m"].inertias, vk.Inertia.Random())),
    ("add frames", "m.frames[2].placement.translation",
     lambda o: [o["m"].addFrame(o["m"].frames[1]) for _ in range(64)]),
    ("delete an element", "d.oMi[3].translation", lambda o: o["d"].oMi.__delitem__(0)),
    ("insert through a slice", "d.com[2]", lambda o: o["d"].com.__setitem__(slice(0, 0), [np.zeros(3)])),
    ("reserve", "d.Yaba[1][:, 0]", lambda o: o["d"].Yaba.reserve(10000)),
    ("assign another length", "d.v[3].linear",
     lambda o: setattr(o["d"], "v", [vk.Motion.Random() for _ in range(40)])),
    ("assign an empty vector", "d.v[3].angular", lambda o: setattr(o["d"], "v", vk.StdVec_Motion())),
    ("give a Data member another size", "d.tau", lambda o: setattr(o["d"], "tau", np.zeros(3))),
    ("re-run Data.__init__", "d.tau", lambda o: o["d"].__init__(o["m"])),
    ("add geometry objects", "gm.geometryObjects[1].meshScale",
     lambda o: [o["gm"].addGeometryObject(o["go"]) for _ in range(64)]),
    ("remove a geometry object", "gm.geometryObjects[1].placement.translation",
     lambda o: o["gm"].removeGeometryObject(o["gm"].geometryObjects[0].name)),
    ("add a geometry object (the pair mapping)", "gm.collisionPairMapping[:, 0]",
     lambda o: o["gm"].addGeometryObject(o["go"])),
    ("remove a geometry object (the pair mapping)", "gm.collisionPairMapping[:, 0]",
     lambda o: o["gm"].removeGeometryObject(o["gm"].geometryObjects[0].name)),
    ("load a geometry model", "gm.collisionPairMapping[:, 0]",
     lambda o: o["gm"].loadFromString(vk.GeometryModel().saveToString())),
    ("read geometry from a URDF into the model", "gm.collisionPairMapping[:, 0]", lambda o: vk.buildGeomFromUrdf(
        vk.buildModelFromUrdf(URDF), URDF, vk.GeometryType.COLLISION, o["gm"])),
    ("replace a geometry model of a vector", "gms[0].collisionPairMapping[:, 0]",
     lambda o: o["gms"].__setitem__(0, vk.GeometryModel())),
    ("remove a geometry model of a vector", "gms[0].geometryObjects[1].meshScale", lambda o: o["gms"].__delitem__(0)),
    ("grow a vector of constraint models", "cms[0].corrector.Kp", lambda o: grow(o["cms"], o["cms"][0])),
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
    ("re-run a collision result's __init__", "res.getContacts()[0].pos",
     lambda o: collided(o["res"].__init__() or o["res"])),
    ("add joints to a model (a composite's placement)", COMPOSITE, lambda o: add_joints(o["mc"])),
    ("add joints to a model (a composite child's axis)", "mc.joints[1].extract().joints[1].extract().axis",
     lambda o: add_joints(o["mc"])),
    ("add joints to a model (a child three composites deep)", deep_axis("deep3", 3), lambda o: add_joints(o["deep3"])),
    ("add joints to a model (a child nine composites deep)", deep_axis("deep9", 9), lambda o: add_joints(o["deep9"])),
    ("add joints to a model (a held extract())", "xc.jointPlacements[1].translation", lambda o: add_joints(o["mc"])),
    ("add joints to a model (a held vector of placements)", "pl[0].translation", lambda o: add_joints(o["mc"])),
    ("add joints to a model (a composite reached by iteration)",
     "list(mc.joints)[1].extract().jointPlacements[0].translation", lambda o: add_joints(o["mc"])),
    ("append to a vector of joints (a composite's placement)", "jv[0].extract().jointPlacements[0].translation",
     lambda o: grow(o["jv"], vk.JointModelRX())),
    ("add joints to a composite (a composite child's placement)",
     "outer.joints[1].extract().jointPlacements[1].translation",
     lambda o: [o["outer"].addJoint(vk.JointModelRY()) for _ in range(64)]),
    ("load a model (a composite's placement)", COMPOSITE, lambda o: o["mc"].loadFromString(o["mc"].saveToString())),
    ("set the state of a model (a composite's placement)", COMPOSITE,
     lambda o: o["mc"].__setstate__(o["mc"].__getstate__())),
    ("append a model's composite to its joints", COMPOSITE, lambda o: grow(o["mc"].joints, o["mc"].joints[1])),
    ("set the state of a composite joint", "xc.jointPlacements[0].translation",
     lambda o: o["xc"].__setstate__(composite().addJoint(vk.JointModelRZ()).__getstate__())),
    ("load a Data (a composite's data)", JOINT_DATA, lambda o: o["dc"].loadFromString(o["dc"].saveToString())),
    ("set the state of a Data (a composite's data)", JOINT_DATA,
     lambda o: o["dc"].__setstate__(o["dc"].__getstate__())),
    ("re-run Data.__init__ (a composite's data)", JOINT_DATA, lambda o: o["dc"].__init__(o["mc"])),
    ("re-run GeometryData.__init__ (a result's contact)", "gdc.collisionResults[0].getContacts()[0].pos",
     lambda o: o["gdc"].__init__(o["gms2"])),
    ("re-initialise a constraint of another size (its gains)", "cm.corrector.Kp",
     lambda o: o["cm"].__init__(vk.ContactType.CONTACT_3D, o["m"], 5, vk.SE3.Identity(), LOCAL)),
    ("give a constraint a corrector of another size", "cm.corrector.Kd",
     lambda o: setattr(o["cm"], "corrector", vk.BaumgarteCorrectorParameters(3))),
    ("give a gain another length", "bcp.Kp", lambda o: setattr(o["bcp"], "Kp", np.zeros(2))),
    ("change the kind of a material", "go.meshMaterial.meshEmissionColor",
     lambda o: setattr(o["go"], "meshMaterial", vk.GeometryNoMaterial())),
    ("change the kind of a joint", "jv[1].extract().axis", lambda o: o["jv"].__setitem__(1, vk.JointModelRX())),
    ("replace a composite joint", "jv[0].extract().jointPlacements[0].translation",
     lambda o: o["jv"].__setitem__(0, vk.JointModelRX())),
    ("replace a geometry object by one of another material", "gmm.geometryObjects[1].meshMaterial.meshEmissionColor",
     lambda o: o["gmm"].geometryObjects.__setitem__(1, plain_object())),
    ("replace a geometry object of a vector of models by one of another material",
     "gmms[0].geometryObjects[1].meshMaterial.meshSpecularColor",
     lambda o: o["gmms"][0].geometryObjects.__setitem__(1, plain_object())),
    ("load a geometry object of another material", "go.meshMaterial.meshEmissionColor",
     lambda o: o["go"].loadFromString(plain_object().saveToString())),
    ("set the state of a geometry object of another material", "go.meshMaterial.meshSpecularColor",
     lambda o: o["go"].__setstate__(plain_object().__getstate__())),
    ("replace a constraint model of a vector by one of another size (its gains)", "cms[0].corrector.Kp",
     lambda o: o["cms"].__setitem__(0, vk.RigidConstraintModel(vk.ContactType.CONTACT_3D, o["m"], 5,
                                                                 vk.SE3.Identity(), LOCAL))),
    ("replace a constraint data of a vector by one of a longer chain (a propagator)", "cds[0].lambdas_joint1[0][:, 0]",
     lambda o: o["cds"].__setitem__(0, constraint_data(20))),
    ("assign a constraint data a longer propagator list", "cd.lambdas_joint1[1][:, 2]",
     lambda o: setattr(o["cd"], "lambdas_joint1", [np.eye(6)] * 20)),
    ("give an element of a vector of vectors another length", "vx[0]",
     lambda o: o["vx"].__setitem__(0, np.ones(100))),
]
# The moves after which the member is gone (no new read of it).
GONE = {"assign an empty vector", "load a geometry model", "replace a geometry model of a vector",
        "remove a geometry model of a vector", "change the kind of a material", "change the kind of a joint",
        "replace a composite joint", "re-run GeometryData.__init__ (a result's contact)",
        "replace a geometry object by one of another material",
        "replace a geometry object of a vector of models by one of another material",
        "load a geometry object of another material", "set the state of a geometry object of another material"}
# The moves that give the member another length where it is (inline storage): the view keeps a copy of its
# values, and a buffer exported before shows the member's memory, which is the object's still.
IN_PLACE = {"re-initialise a constraint of another size (its gains)", "give a constraint a corrector of another size",
            "give a gain another length", "replace a constraint model of a vector by one of another size (its gains)"}

# (derived form, how it is made from the view, what a write into it raises once the storage moved)
FORMS = [
    ("the view", lambda a: a, ValueError),
    ("a slice", lambda a: a[1:], ValueError),
    ("a slice of a slice", lambda a: a[1:][:2], ValueError),
    ("view()", lambda a: a.view(), ValueError),
    (".T", lambda a: a.T, ValueError),
    ("a reshape", lambda a: a.reshape((1,) + a.shape), ValueError),
    ("a memoryview", memoryview, TypeError),
    ("np.frombuffer", lambda a: np.frombuffer(a, a.dtype), ValueError),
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
    view = eval(expression, {}, objects)
    view.flat[0] = 7
    form = make(view)
    case = f"{form_name} of {expression}, {move_name}"
    if form_name in BUFFERS:  # read-only from the start: nothing made from it can be reached later
        with pytest.raises(refused):
            write(form, 1.0)
    else:  # writes through while the storage stays
        write(form, 8)
        assert 8 in eval(expression, {}, objects), case
    seen = np.array(form, copy=True)
    move(objects)
    gc.collect()
    with pytest.raises(refused):
        write(form, -9)
    if not (form_name in BUFFERS and move_name in IN_PLACE):
        assert np.array_equal(np.array(form, copy=True), seen), case
    if form_name not in BUFFERS:
        assert not form.flags.writeable, case
        with pytest.raises(ValueError):
            form.flags.writeable = True  # the flag cannot be turned back on


REREAD = [move for move in MOVES if move[0] not in GONE]


@pytest.mark.parametrize("move_name, expression, move", REREAD, ids=[m[0] for m in REREAD])
def test_a_new_read_after_the_move_writes_through(move_name, expression, move):
    objects = owners()
    eval(expression, {}, objects)
    move(objects)
    fresh = eval(expression, {}, objects)
    assert fresh.flags.writeable, move_name
    fresh.reshape(-1)[1:][0] = 4
    assert eval(expression, {}, objects).flat[1] == 4, move_name


# (the element assigned, expression of a view read before, the assignment, what the view does then: "follows"
# (what it lies in keeps its kind and size: it shows the new value and writes into it) or "detached" (a
# read-only copy of the old values)). An element that takes a value of another kind or size detaches the
# views of exactly the members that change.
ASSIGNMENTS = [
    ("a geometry object of the same material", "gmm.geometryObjects[1].meshMaterial.meshEmissionColor",
     lambda o: o["gmm"].geometryObjects.__setitem__(1, material_object()), "follows"),
    ("a geometry object of another material (its scale)", "gmm.geometryObjects[1].meshScale",
     lambda o: o["gmm"].geometryObjects.__setitem__(1, plain_object()), "follows"),
    ("a constraint model of the same size", "cms[0].corrector.Kd",
     lambda o: o["cms"].__setitem__(0, vk.RigidConstraintModel(C6, o["m"], 7, vk.SE3.Identity(), LOCAL)), "follows"),
    ("a constraint model of another size (its sparsity pattern)", "cms[0].colwise_joint1_sparsity",
     lambda o: o["cms"].__setitem__(0, vk.RigidConstraintModel(vk.ContactType.CONTACT_3D, o["m"], 5,
                                                                 vk.SE3.Identity(), LOCAL)), "follows"),
    ("a constraint model of another model (its sparsity pattern)", "cms[0].colwise_joint1_sparsity",
     lambda o: o["cms"].__setitem__(0, vk.RigidConstraintModel(C6, vk.buildSampleModelManipulator(), 3,
                                                                 vk.SE3.Identity(), LOCAL)), "detached"),
    ("a constraint data of the same chain", "cds[0].lambdas_joint1[1][:, 0]",
     lambda o: o["cds"].__setitem__(0, constraint_data(1)), "follows"),
    ("a constraint data of a longer chain (its frame)", "cds[0].oMc1.translation",
     lambda o: o["cds"].__setitem__(0, constraint_data(20)), "follows"),
    ("a propagator list of the same length", "cd.lambdas_joint1[0][:, 1]",
     lambda o: setattr(o["cd"], "lambdas_joint1", [np.eye(6)] * 2), "follows"),
    ("a vector of the same length", "vx[0]", lambda o: o["vx"].__setitem__(0, np.ones(4)), "follows"),
    ("a joint of the same kind", "jv[1].extract().axis",
     lambda o: o["jv"].__setitem__(1, vk.JointModelRevoluteUnaligned(1.0, 0.0, 0.0)), "follows"),
]


@pytest.mark.parametrize("name, expression, assign, kind", ASSIGNMENTS, ids=[a[0] for a in ASSIGNMENTS])
def test_an_assigned_element_detaches_the_views_of_what_changes_kind_or_size(name, expression, assign, kind):
    objects = owners()
    view = eval(expression, {}, objects)
    view.flat[0] = not view.flat[0] if view.dtype == bool else 3.25
    seen = view.copy()
    assign(objects)
    if kind == "detached":
        assert not view.flags.writeable and np.array_equal(view, seen), name
    else:
        assert view.flags.writeable and np.array_equal(view, eval(expression, {}, objects)), name
        view.flat[-1] = not view.flat[-1] if view.dtype == bool else 6.5
        assert eval(expression, {}, objects).flat[-1] == view.flat[-1], name


def test_a_slice_of_the_limits_held_across_addJoint():
    m = vk.buildSampleModelHumanoid()
    s = m.lowerPositionLimit[7:]
    m.addJoint(0, vk.JointModelRX(), vk.SE3.Identity(), "extra")
    with pytest.raises(ValueError, match="read-only"):
        s[0] = -9
    assert m.lowerPositionLimit[7] != -9


def test_a_member_assigned_an_array_of_its_size_keeps_every_view():
    m = vk.buildSampleModelHumanoid()
    names = ["m.armature", "m.damping", "m.lowerPositionLimit", "m.jointPlacements[3].translation",
             "m.inertias[4].lever", "m.frames[2].placement.translation"]
    views = [eval(name, {"m": m}) for name in names]
    armature = np.arange(m.nv, dtype=float)
    m.armature = armature
    m.damping = np.array(m.damping)
    assert np.array_equal(views[0], armature)
    for name, view in zip(names, views):
        view.flat[0] = 7.5
        assert eval(name, {"m": m}).flat[0] == 7.5, name


# (what runs __init__ again, expression of an array read before, what the array does then: "detached" (a
# tracked view of the old value) or "follows" (a view of a fixed member of an object that keeps its address:
# it shows the new value and writes into it)). test_init_again.py runs __init__ again on every class.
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
     lambda o: o["cm"].__init__(C6, o["m"], 9, vk.SE3.Identity(), LOCAL), "detached"),
    ("RigidConstraintModel", "cm.joint1_placement.translation",
     lambda o: o["cm"].__init__(C6, o["m"], 9, vk.SE3.Random(), LOCAL), "follows"),
    ("RigidConstraintModel (copy constructor)", "cm.joint1_placement.rotation",
     lambda o: o["cm"].__init__(vk.RigidConstraintModel(C6, o["m"], 9, vk.SE3.Random(), LOCAL)), "follows"),
    ("RigidConstraintData", "cd.oMc1.translation", lambda o: o["cd"].__init__(o["cm"]), "follows"),
    ("a vector class", "com[1]", lambda o: o["com"].__init__(), "detached"),
    ("a vector class (copy constructor)", "com[0]", lambda o: o["com"].__init__(o["d"].com), "detached"),
    ("a vector of constraint models", "cms[0].corrector.Kd", lambda o: o["cms"].__init__(), "detached"),
    ("BaumgarteCorrectorParameters", "bcp.Kd", lambda o: o["bcp"].__init__(6), "detached"),
    ("SE3 (copy constructor)", "M.translation", lambda o: o["M"].__init__(vk.SE3.Random()), "follows"),
    ("SE3", "M.translation", lambda o: o["M"].__init__(np.eye(3), np.ones(3)), "follows"),
    ("a Box (shared with the objects that hold it)", "box.halfSide", lambda o: o["box"].__init__(4, 5, 6), "detached"),
    ("a standalone composite", "c.jointPlacements[0].translation", lambda o: o["c"].__init__(), "detached"),
    ("a joint (its plain reference)", "j.extract().axis",
     lambda o: o["j"].__init__(vk.JointModelRevoluteUnaligned(1.0, 0.0, 0.0)), "detached"),
    ("a polytope", "convex.points()", lambda o: o["convex"].__init__(polytope()), "detached"),
    ("a mesh", "bvh.vertices()", lambda o: o["bvh"].__init__(), "detached"),
    ("GeometryObject (copy constructor)", "go.meshMaterial.meshEmissionColor",
     lambda o: o["go"].__init__(plain_object()), "detached"),
    ("GeometryObject", "go.meshMaterial.meshSpecularColor",
     lambda o: o["go"].__init__("ball", 1, vk.SE3.Identity(), col.Sphere(0.1)), "detached"),
]


@pytest.mark.parametrize("cls, expression, init, kind", INITS, ids=[f"{i[0]}: {i[1]}" for i in INITS])
def test_init_run_again(cls, expression, init, kind):
    m, d = humanoid()
    cm = vk.RigidConstraintModel(C6, m, 5, vk.SE3.Identity(), LOCAL)
    cms = vk.StdVec_RigidConstraintModel()
    cms.append(cm)
    objects = {"m": m, "d": d, "cm": cm, "cd": cm.createData(), "gm": vk.buildSampleGeometryModelHumanoid(m),
               "com": vk.StdVec_Vector3(d.com), "cms": cms, "bcp": vk.BaumgarteCorrectorParameters(6),
               "M": vk.SE3.Random(), "convex": polytope(), "bvh": mesh(), "go": material_object(),
               "box": col.Box(1, 2, 3), "c": composite(),
               "j": vk.JointModel(vk.JointModelRevoluteUnaligned(0.0, 0.6, 0.8))}
    array = eval(expression, objects)
    array.flat[0] = 3.25
    seen = array.copy()
    init(objects)
    init(objects)  # and once more: the object's holders are in order after the first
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


# NumPy's helpers that keep the subclass of their argument give from a view what they give from a plain array.
SUBCLASS_KEEPING = [
    ("np.broadcast_to", lambda a: [np.broadcast_to(a, (2, 3), subok=True)]),
    ("np.broadcast_arrays", lambda a: np.broadcast_arrays(a, a[None], subok=True)),
    ("as_strided", lambda a: [np.lib.stride_tricks.as_strided(a, subok=True)]),
    ("sliding_window_view", lambda a: [np.lib.stride_tricks.sliding_window_view(a, 2, subok=True)]),
]


@pytest.mark.parametrize("name, helper", SUBCLASS_KEEPING, ids=[h[0] for h in SUBCLASS_KEEPING])
def test_subclass_keeping_helpers_give_what_they_give_for_a_plain_array(name, helper):
    m, d = humanoid()
    view = m.inertias[4].lever
    plain = view.copy()
    got, expected = helper(view), helper(plain)
    assert len(got) == len(expected), name
    for g, e in zip(got, expected):
        assert g.shape == e.shape and np.array_equal(g, e), name
        assert g.flags.writeable == e.flags.writeable and np.shares_memory(g, view), name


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
