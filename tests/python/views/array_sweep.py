"""Every array a user can reach through the members of the two modules' objects, classified.

Starting from a set of roots (a default instance of every class that has a default constructor, and objects
filled by the algorithms: a model and its data, geometry, constraints, collision results), the walk follows
every property, `__array__`, the methods that read without arguments (`getX`, `toX`, `coeffs`, `matrix`,
`extract`), and for the vector and map classes the first and last elements, iteration and the items of
`tolist` (with and without a deep copy), a few levels deep. Each step from an object to what a member gives
is classified on its own, by writing into the result and reading the member again from the same object:

- "view": the write reached the object;
- "copy": the write was accepted, the object is unchanged, and the array owns its memory (it is the
  caller's own);
- "read-only": the array refuses the write;
- "empty": nothing to write into;
- "lost": the write was accepted into an array over memory it does not own, and did not reach the object (the
  fault the sweep looks for).

A member that gives an object (an element of a vector, a placement of a joint data) is classified the same way
through an array that writes through to that object: "view" when the write then shows in the object read again
from its owner, "copy" when it does not, "opaque" when the object has arrays but none writes through to it.

Run as a script it prints the counts, per kind and per class member, and with "-v" every array reached.
"""
import collections
import os
import re
import sys
import warnings

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sweep"))
import sweep_calls  # noqa: E402  (the walk of the modules' classes)

MAX_DEPTH = 5
# Methods that read without arguments and change nothing: called by the walk like properties.
READERS = re.compile(r"^(get[A-Z]\w*|to[A-Z]\w*|coeffs|matrix|extract)$")
NOT_READERS = {"getUnusedContactPatch"}  # hands out a patch of the result and counts it as used
PROBE_DEPTH = 3  # how deep inside an object the sweep looks for an array that writes through to it


# One array or object reached: from the root named `root` along `path` (labels of the steps), given by the
# member `member` of the class `owner` (its key in the tables), of the kind `kind`; `through` names the members
# ("Class.member") of the steps before; `array` tells an array from an object.
Entry = collections.namedtuple("Entry", "root path owner member kind through array")


def is_wrapped(value):
    """An instance of a class of the bindings (not a builtin or NumPy value)."""
    return type(type(value)).__name__ == "class" and not isinstance(value, (np.ndarray, int, float, str, bool))


def properties(cls):
    seen = set()
    for klass in cls.__mro__:
        for name, member in vars(klass).items():
            if isinstance(member, property) and name not in seen:
                seen.add(name)
                yield name


def defining_class(cls, name):
    return next(klass for klass in cls.__mro__ if name in vars(klass))


def class_key(cls):
    """The name a class goes by in the tables: its name in the dynamics module, "dornquib." and its name in the
    collision module."""
    return ("dornquib." if cls.__module__ == "ostrel_pywrap" else "") + cls.__qualname__


def is_vector(obj):
    return type(obj).__name__.startswith("StdVec_")


def steps(obj, copies=True):
    """(defining class, member, label, getter) of each way out of `obj` that the walk follows; `getter(obj)`
    gives what the member gives. Without `copies`, the ways that copy by definition (deep copies) are left
    out."""
    cls = type(obj)
    for name in properties(cls):
        yield defining_class(cls, name), name, "." + name, (lambda o, n=name: getattr(o, n))
    for name in dir(cls):
        if READERS.match(name) and name not in NOT_READERS and callable(getattr(cls, name)):
            yield defining_class(cls, name), name + "()", f".{name}()", (lambda o, n=name: getattr(o, n)())
    if "__array__" in dir(cls):
        yield defining_class(cls, "__array__"), "__array__()", ".__array__()", (lambda o: o.__array__())
    if cls.__name__.endswith("_entry"):  # an entry of a map class, reached by iteration
        yield cls, "data()", ".data()", (lambda o: o.data())
    if cls.__name__.startswith("StdMap_"):
        keys = [entry.key() for entry in obj]
        if keys:
            yield cls, "[]", f"[{keys[0]!r}]", (lambda o, k=keys[0]: o[k])
            yield cls, "iter", ".__iter__()", (lambda o: next(iter(o)))
        return
    if not is_vector(obj) or not len(obj):
        return
    ends = sorted({0, len(obj) - 1})
    for i in ends:
        yield cls, "[]", f"[{i}]", (lambda o, i=i: o[i])
    yield cls, "iter", ".__iter__()", (lambda o: next(iter(o)))
    if hasattr(cls, "tolist"):
        for i in ends:
            yield cls, "tolist()", f".tolist()[{i}]", (lambda o, i=i: o.tolist()[i])
            if copies:
                yield cls, "tolist(deep_copy=True)", f".tolist(True)[{i}]", (lambda o, i=i: o.tolist(True)[i])


def items(label, getter, value):
    """(label, getter, value) of what a member gave: the value itself, or each item of a tuple of values (the
    two nearest points of a contact), or the first and last items of a list."""
    if isinstance(value, tuple):
        for i, item in enumerate(value):
            yield f"{label}[{i}]", (lambda o, i=i: getter(o)[i]), item
    elif isinstance(value, list):
        for i in sorted({0, len(value) - 1}) if value else ():
            yield f"{label}[{i}]", (lambda o, i=i: getter(o)[i]), value[i]
    else:
        yield label, getter, value


def changed_value(old, dtype):
    if dtype == bool:
        return not old
    return old + 3 if dtype.kind in "iu" else 0.8125 + (old == 0.8125)


def shows(value, new):
    again = np.asarray(value)
    return again.size > 0 and again.flat[0] == new


def owns_memory(array):
    while isinstance(array.base, np.ndarray):
        array = array.base
    return array.flags.owndata


def classify_array(owner, getter, array):
    """The kind of `array`, which `getter(owner)` gave."""
    if array.size == 0:
        return "empty"
    if not array.flags.writeable:
        try:
            array.flat[0] = array.flat[0]
        except ValueError:
            return "read-only"
        return "lost"
    old = array.flat[0]
    new = changed_value(old, array.dtype)
    array.flat[0] = new
    try:
        reached = shows(getter(owner), new)
    finally:
        array.flat[0] = old
    if reached:
        return "view"
    return "copy" if owns_memory(array) else "lost"


def probes(obj, depth=PROBE_DEPTH):
    """(getter, array) of the non-empty arrays inside `obj`, nearest first."""
    level = [(lambda o: o, obj)]
    for _ in range(depth):
        deeper = []
        for get, value in level:
            for _, _, label, step in steps(value, copies=False):
                try:
                    results = list(items(label, step, step(value)))
                except Exception:
                    continue
                for _, item_getter, item in results:
                    chain = (lambda o, g=get, s=item_getter: s(g(o)))
                    if isinstance(item, np.ndarray):
                        if item.size:
                            yield chain, item
                    elif is_wrapped(item):
                        deeper.append((chain, item))
        level = deeper


def classify_object(owner, getter, obj):
    """The kind of `obj`, which `getter(owner)` gave: through the first array inside it that writes through to
    it. None when there is no array inside it at all."""
    found = False
    for chain, array in probes(obj):
        found = True
        if not array.flags.writeable:
            continue
        old = array.flat[0]
        new = changed_value(old, array.dtype)
        array.flat[0] = new
        try:
            if not shows(chain(obj), new):
                continue
            return "view" if shows(chain(getter(owner)), new) else "copy"
        except Exception:
            continue
        finally:
            array.flat[0] = old
    return "opaque" if found else None


def walk(obj, found, reached, path=(), seen=(), through=()):
    """Adds (path, owner, member, kind, through, array) for every array and object reached from `obj` to `found`
    (see Entry), and the (class, property) pairs it read to `reached`."""
    if len(path) > MAX_DEPTH or seen.count(type(obj).__name__) >= 2:
        return
    seen = seen + (type(obj).__name__,)
    for cls, member, label, getter in steps(obj):
        try:
            value = getter(obj)
        except Exception:  # a member that needs a state this object is not in
            continue
        if isinstance(vars(cls).get(member), property):
            reached.add((cls, member))
        key = f"{class_key(cls)}.{member}"
        for item_label, item_getter, item in items(label, getter, value):
            here = path + (item_label,)
            if isinstance(item, np.ndarray):
                found.append((here, class_key(cls), member, classify_array(obj, item_getter, item), through, True))
            elif is_wrapped(item):
                kind = classify_object(obj, item_getter, item)
                if kind:
                    found.append((here, class_key(cls), member, kind, through, False))
                walk(item, found, reached, here, seen, through + (key,))


def all_properties():
    """(defining class, name) of every property of every class of both modules."""
    out = set()
    for kind, path in sweep_calls.targets():
        if kind == "class":
            cls = sweep_calls.resolve(path)
            out |= {(defining_class(cls, name), name) for name in properties(cls)}
    return out


def roots():
    """(name, object) pairs to start from."""
    import dornquib
    import velkor as vk

    out = []
    for kind, path in sweep_calls.targets():
        if kind == "class":
            try:
                out.append((".".join(path[1:]), sweep_calls.resolve(path)()))
            except Exception:  # no default constructor
                pass
    m = vk.buildSampleModelHumanoid()
    m.referenceConfigurations["standing"] = vk.neutral(m)
    d = m.createData()
    q, v = vk.neutral(m), np.ones(m.nv)
    vk.computeAllTerms(m, d, q, v)
    vk.centerOfMass(m, d, q, v, v)
    vk.computeABADerivatives(m, d, q, v, v)
    gm = vk.buildSampleGeometryModelHumanoid(m)
    gd = vk.GeometryData(gm)
    vk.updateGeometryPlacements(m, d, gm, gd)
    cm = vk.RigidConstraintModel(vk.ContactType.CONTACT_6D, m, 5, vk.SE3.Identity(), vk.ReferenceFrame.LOCAL)
    cms, cds = vk.StdVec_RigidConstraintModel(), vk.StdVec_RigidConstraintData()
    cms.append(cm)
    cds.append(cm.createData())
    vk.initConstraintDynamics(m, d, [cm])
    vk.constraintDynamics(m, d, q, v, np.zeros(m.nv), cms, cds)
    vk.computeConstraintDynamicsDerivatives(m, d, cms, cds)
    impacts = m.createData()  # the members that the impulse dynamics and its derivatives fill
    vk.initConstraintDynamics(m, impacts, [cm])
    vk.impulseDynamics(m, impacts, q, v, cms, cds)
    vk.computeImpulseDynamicsDerivatives(m, impacts, cms, cds)
    impacts.dac_dq, impacts.dac_dv = np.ones((6, m.nv)), np.ones((6, m.nv))  # no algorithm fills these two
    composite = vk.JointModelComposite(vk.JointModelRX(), vk.SE3.Identity())
    composite.setIndexes(1, 0, 0, 0)
    mimic = vk.JointModelMimic(vk.JointModelRY(), 2.0, 0.5)
    result = dornquib.CollisionResult()
    request = dornquib.CollisionRequest()
    request.num_max_contacts = 4
    objects = [dornquib.CollisionObject(shape, dornquib.Transform3s())
               for shape in (dornquib.Box(1.0, 1.0, 1.0), dornquib.Sphere(0.7))]
    dornquib.collide(objects[0], objects[1], request, result)
    axis = np.array([0.0, 0.0, 1.0])
    graph = vk.graph
    out += [(type(obj).__name__, obj) for obj in (  # classes without a default constructor
        vk.CollisionCallBackDefault(gm, gd), graph.EdgeBuilder(graph.ModelGraph()),
        graph.JointHelical(axis, 0.1), graph.JointPrismatic(axis), graph.JointRevolute(axis),
        graph.JointRevoluteUnbounded(axis), graph.JointUniversal(axis, np.array([0.0, 1.0, 0.0])),
        vk.LogCholeskyParameters(np.arange(10.0)), vk.PowerIterationAlgo(4), vk.SolverStats(5),
        vk.PseudoInertia(2.0, np.ones(3), np.eye(3)), vk.CoulombFrictionCone(0.5),
        vk.DualCoulombFrictionCone(0.5), dornquib.GJK(20, 1e-6),
        dornquib.HeightFieldAABB(1.0, 1.0, np.zeros((3, 3)), 0.0).getBV(0),
        dornquib.HeightFieldOBBRSS(1.0, 1.0, np.zeros((3, 3)), 0.0).getBV(0),
        composite.createData(), mimic.createData(), vk.liegroups.R3() * vk.liegroups.SO3(),
        graph.JointMimic(graph.JointRevolute(axis), "primary", 2.0, 0.5),
        graph.JointComposite(graph.JointRevolute(axis), vk.SE3.Identity()),
        graph.Geometry("box", vk.SE3.Identity(), graph.GeomType.BOTH, np.ones(3), np.ones(4),
                       graph.Box(np.ones(3))))]
    limits = graph.JointLimits()
    for name in ("armature", "damping", "friction", "maxConfig", "maxEffort", "maxVel", "minConfig"):
        setattr(limits, name, np.ones(1))
    edge = graph.EdgeParameters("joint", "body", vk.SE3.Identity(), "child", vk.SE3.Identity(),
                                graph.JointRevolute(axis), np.zeros(1))
    edge.jlimit = limits
    distance = dornquib.DistanceResult()
    dornquib.distance(objects[0], objects[1], dornquib.DistanceRequest(), distance)
    points, boxes = dornquib.StdVec_Vec3s(), dornquib.StdVec_Vec6()
    points.extend([np.zeros(3), np.ones(3)])
    boxes.append(np.arange(6.0))
    out += [("model", m), ("data", d), ("data after impacts", impacts), ("limits", limits), ("edge", edge),
            ("geometry model", gm), ("geometry data", gd), ("constraint", cm), ("constraint data", cm.createData()),
            ("constraints", cms), ("constraint datas", cds), ("manipulator", vk.buildSampleModelManipulator()), ("collision result", result),
            ("distance result", distance), ("points", points), ("boxes", boxes),
            ("height field", dornquib.HeightFieldAABB(1.0, 1.0, np.ones((3, 3)), 0.0)),
            ("collision object", objects[0]), ("broad phase", vk.BroadPhaseManager_NaiveCollisionManager(m, gm, gd)),
            ("ADMM solver", vk.ADMMContactSolver(3)), ("dense Delassus", vk.DelassusOperatorDense(np.eye(3)))]
    return out


def sweep(reached=None):
    """The Entry of every array and object reached; the (class, property) pairs read are added to `reached`."""
    found = []
    reached = set() if reached is None else reached
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # deprecated members warn at each access
        for name, root in roots():
            entries = []
            walk(root, entries, reached)
            found += [Entry(name, *entry) for entry in entries]
    return found


def label(root, path):
    return root + "".join(path)


if __name__ == "__main__":
    import velkor  # noqa: F401  (loads both modules)

    entries = sweep()
    print("reached:", dict(collections.Counter(entry.kind for entry in entries)))
    members = collections.defaultdict(collections.Counter)
    for entry in entries:
        members[f"{entry.owner}.{entry.member}"][entry.kind] += 1
    for name, counts in sorted(members.items()):
        print(f"{'+'.join(sorted(counts)):22s} {name}")
    for entry in entries:
        if entry.kind == "lost" or "-v" in sys.argv:
            print(f"{entry.kind:10s} {label(entry.root, entry.path)}")
