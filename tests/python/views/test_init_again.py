"""`__init__` run again on a live object of any class of both modules: every array read from the object before
either refuses writes, keeping the values it showed, or writes into what the object holds now; a write is never
taken and lost. An object that refers to a member or an element of another, or shares the value of one, refuses
`__init__`, which would cut it off from that object. test_held_views.py has the cases by name (what each kind of
view does)."""
import warnings

import numpy as np
import pytest

import array_sweep
import ostrel_pywrap as col
import velkor as vk

def geometry():
    gm = vk.buildSampleGeometryModelHumanoid(vk.buildSampleModelHumanoid())
    return gm, vk.GeometryData(gm)


# Arguments of the new __init__ of the classes among the sweep's roots that take neither none nor a copy of
# themselves (the class's key in array_sweep: the arguments, from the object).
ARGUMENTS = {
    "graph.EdgeBuilder": lambda o: (vk.graph.ModelGraph(),),
    "graph.JointHelical": lambda o: (np.array([0.0, 1.0, 0.0]), 0.3),
    "graph.JointPrismatic": lambda o: (np.array([0.0, 1.0, 0.0]),),
    "graph.JointRevolute": lambda o: (np.array([0.0, 1.0, 0.0]),),
    "graph.JointRevoluteUnbounded": lambda o: (np.array([0.0, 1.0, 0.0]),),
    "graph.JointUniversal": lambda o: (np.array([1.0, 0.0, 0.0]), np.array([0.0, 0.0, 1.0])),
    "PowerIterationAlgo": lambda o: (6,),
    "dornquib.GJK": lambda o: (30, 1e-7),
    "GeometryData": lambda o: geometry()[:1],
    "RigidConstraintData": lambda o: (vk.RigidConstraintModel(vk.ContactType.CONTACT_3D, vk.buildSampleModelHumanoid(),
                                                              7, vk.SE3.Identity(), vk.ReferenceFrame.LOCAL),),
    "dornquib.CollisionObject": lambda o: (col.Sphere(0.5), col.Transform3s()),
    "ADMMContactSolver": lambda o: (6,),
    "CollisionCallBackDefault": lambda o: geometry(),
}

# Members that give an object of its own, which the root shares rather than holds (the geometries a query ran
# on, the geometry of a collision object or of a geometry object): a new __init__ of the root leaves that
# object and its arrays alone.
SHARED = {"DistanceResult.o1", "DistanceResult.o2", "Contact.o1", "Contact.o2", "CollisionObject.collisionGeometry()",
          "GeometryObject.geometry"}
DEPTH = 4  # how deep inside each object the arrays are read


def roots():
    """The sweep's roots (a default instance of every class that has one, and objects the algorithms fill), and
    objects whose default is empty: a composite joint of two children, a vector of placements, a geometry object
    of a material."""
    composite = vk.JointModelComposite(vk.JointModelRX(), vk.SE3.Random())
    composite.addJoint(vk.JointModelRevoluteUnaligned(0.0, 0.6, 0.8), vk.SE3.Random())
    placements = vk.StdVec_SE3()
    placements.extend([vk.SE3.Random(), vk.SE3.Random()])
    go = vk.GeometryObject("ball", 1, vk.SE3.Random(), col.Sphere(0.1))
    go.meshMaterial = vk.GeometryPhongMaterial()
    return array_sweep.roots() + [("composite", composite), ("placements", placements), ("geometry object", go)]


def held_views(root):
    """(label, getter, array) of the arrays that write through to `root`, read from it up to DEPTH steps deep
    (members, elements, what the readers give; see array_sweep.py)."""
    found, level = [], [("", lambda o: o, root)]
    for _ in range(DEPTH):
        deeper = []
        for label, get, value in level:
            for cls, member, step_label, step in array_sweep.steps(value, copies=False):
                if f"{cls.__name__}.{member}" in SHARED:
                    continue
                try:
                    results = list(array_sweep.items(step_label, step, step(value)))
                except Exception:  # a member that needs a state this object is not in
                    continue
                for item_label, item_getter, item in results:
                    chain = (lambda o, g=get, s=item_getter: s(g(o)))
                    if isinstance(item, np.ndarray):
                        if item.flags.writeable and array_sweep.classify_array(root, chain, item) == "view":
                            found.append((label + item_label, chain, item))
                    elif array_sweep.is_wrapped(item):
                        deeper.append((label + item_label, chain, item))
        level = deeper
    return found


def init_again(obj):
    arguments = ARGUMENTS.get(array_sweep.class_key(type(obj)))
    for args in [arguments(obj)] if arguments else [(), (obj,)]:
        try:
            obj.__init__(*args)
            return True
        except TypeError:  # no such constructor (Boost.Python's ArgumentError is a TypeError)
            continue
    return False


def test_every_array_read_before_init_refuses_writes_or_reaches_the_new_value():
    classes, lost, not_initialised = set(), [], []
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # deprecated members warn at each access
        for name, root in roots():
            views = held_views(root)
            if not views:
                continue
            classes.add(type(root).__name__)
            shown = [array.copy() for _, _, array in views]
            if not init_again(root):
                not_initialised.append(name)
                continue
            for (label, getter, array), seen in zip(views, shown):
                where = f"{name}{label}"
                try:
                    array.flat[0] = array.flat[0] + 1.5
                except ValueError:  # detached: it keeps what it showed
                    if not np.array_equal(array, seen):
                        lost.append(f"{where}: detached with other values than it showed")
                    continue
                try:
                    if np.asarray(getter(root)).flat[0] != array.flat[0]:
                        lost.append(f"{where}: the write did not reach the object")
                except Exception as error:  # the member is gone: the write reached nothing
                    lost.append(f"{where}: the write was taken, the member is gone ({error})")
    assert not not_initialised, "roots whose __init__ the test cannot call again (add to ARGUMENTS):\n" + \
        "\n".join(not_initialised)
    assert not lost, "\n".join(lost)
    assert {"SE3", "Box", "JointModelComposite", "Model", "Data", "CollisionResult", "Convex", "AngleAxis",
            "GeometryObject", "RigidConstraintModel", "StdVec_SE3"} <= classes
    assert len(classes) >= 65


def reference_owners():
    m = vk.Model()
    m.addJoint(0, vk.JointModelRevoluteUnaligned(0.0, 0.6, 0.8), vk.SE3.Random(), "joint")
    go = vk.GeometryObject("ball", 1, vk.SE3.Random(), col.Sphere(0.1))
    gm = vk.buildSampleGeometryModelHumanoid(vk.buildSampleModelHumanoid())  # its geometries made natively
    cm = vk.RigidConstraintModel(vk.ContactType.CONTACT_6D, m, 1, vk.SE3.Random(), vk.ReferenceFrame.LOCAL)
    return {"m": m, "d": m.createData(), "box": col.Box(1, 2, 3), "go": go, "gm": gm, "cm": cm}


# (what refers into another object, how it is read from that object, the arguments of a new __init__): a
# member proxy, a vector member, an element proxy, a joint extracted from a model's vector, a plain reference
# (return_internal_reference), a member of an object that keeps its old value and of one that keeps its
# address (a stable reference), a geometry that the object shares (held by shared pointer).
REFERENCES = [
    ("a model's gravity", lambda o: o["m"].gravity, (np.zeros(3), np.zeros(3))),
    ("a Data's placements", lambda o: o["d"].oMi, ()),
    ("one of a Data's placements", lambda o: o["d"].oMi[1], (np.eye(3), np.ones(3))),
    ("a joint of a model", lambda o: o["m"].joints[1].extract(), (1.0, 0.0, 0.0)),
    ("a shape's box", lambda o: o["box"].aabb_local, ()),
    ("a geometry object's placement", lambda o: o["go"].placement, (np.eye(3), np.ones(3))),
    ("a constraint's placement", lambda o: o["cm"].joint1_placement, (np.eye(3), np.ones(3))),
    ("a geometry object's geometry", lambda o: o["gm"].geometryObjects[0].geometry, (0.3,)),
]


@pytest.mark.parametrize("name, read, args", REFERENCES, ids=[r[0] for r in REFERENCES])
def test_a_reference_into_another_object_refuses_init(name, read, args):
    owners = reference_owners()
    reference = read(owners)
    with pytest.raises(TypeError, match="(refers to a value that another object holds|shares its value with)"):
        reference.__init__(*args)
    _, getter, array = held_views(reference)[0]  # still the other object's member
    array.flat[0] += 1.5
    assert getter(read(owners)).flat[0] == array.flat[0], name


def test_a_shape_handed_to_other_objects_gives_them_its_new_value():
    # The collision object and the geometry model reach the shape through its Python object: a new __init__
    # puts the new shape where they look, so that what they answer is what `collisionGeometry()` shows.
    shape, other = col.Sphere(0.1), col.CollisionObject(col.Sphere(0.1))
    other.setTranslation(np.array([1.0, 0.0, 0.0]))
    obj = col.CollisionObject(shape)
    model, gm = vk.Model(), vk.GeometryModel()
    gm.addGeometryObject(vk.GeometryObject("a", 0, vk.SE3.Identity(), shape))
    gm.addGeometryObject(vk.GeometryObject("b", 0, vk.SE3(np.eye(3), np.array([1.0, 0.0, 0.0])), col.Sphere(0.1)))
    gm.addCollisionPair(vk.CollisionPair(0, 1))
    gd = vk.GeometryData(gm)
    vk.updateGeometryPlacements(model, vk.Data(model), gm, gd, np.zeros(0))
    shape.__init__(0.5)
    assert obj.collisionGeometry() is shape and gm.geometryObjects[0].geometry.radius == 0.5
    assert col.distance(obj, other, col.DistanceRequest(), col.DistanceResult()) == pytest.approx(0.4)
    assert vk.computeDistance(gm, gd, 0).min_distance == pytest.approx(0.4)


# Parts that methods hand out by reference: a write through one read before a new __init__ of its owner reaches
# what the owner holds now (the attribute written, and how it reads back through the owner).
METHOD_REFERENCES = [
    ("CollisionObject.getAABB()", lambda: col.CollisionObject(col.Sphere(1.0)), lambda o: o.getAABB(),
     lambda o: o.__init__(col.Sphere(2.0), col.Transform3s()), "min_", np.full(3, -7.0)),
    ("ADMMContactSolver.getPowerIterationAlgo()", lambda: vk.ADMMContactSolver(6),
     lambda o: o.getPowerIterationAlgo(), lambda o: o.__init__(8), "max_it", 77),
]


@pytest.mark.parametrize("name,make,part,init,attribute,value", METHOD_REFERENCES, ids=[r[0] for r in METHOD_REFERENCES])
def test_a_part_handed_out_by_a_method_reaches_the_new_value(name, make, part, init, attribute, value):
    owner = make()
    held = part(owner)
    init(owner)
    setattr(held, attribute, value)
    assert np.all(getattr(part(owner), attribute) == value), name


def test_the_tridiagonal_matrix_of_a_decomposition_reaches_the_new_one():
    lanczos = vk.LanczosDecomposition(np.eye(4), 3)
    held = lanczos.Ts()
    lanczos.__init__(2 * np.eye(5), 4)
    assert held.rows() == 4
    held.setZero()
    assert lanczos.Ts().isZero()
