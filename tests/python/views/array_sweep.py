"""Every array a user can reach through the properties of the two modules' objects, classified.

Starting from a set of roots (a default instance of every class that has a default constructor, and objects
filled by the algorithms: a model and its data, geometry, constraints, collision results), the walk follows
every property and the first and last elements of every vector class, a few levels deep, and classifies each
NumPy array it meets by writing into it and reading it again from the root along the same path:

- "view": the write reached the object;
- "read-only": the array refuses the write;
- "empty": nothing to write into;
- "lost": the write was accepted and did not reach the object (the fault the sweep looks for).

Run as a script it prints the counts, per kind and per class member.
"""
import collections
import os
import sys
import warnings

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sweep"))
import sweep_calls  # noqa: E402  (the walk of the modules' classes)

MAX_DEPTH = 5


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


def step(obj, key):
    return obj[key] if isinstance(key, int) else getattr(obj, key)


def resolve(root, path):
    for key in path:
        root = step(root, key)
    return root


def classify(root, path, array):
    if array.size == 0:
        return "empty"
    if not array.flags.writeable:
        try:
            array.flat[0] = array.flat[0]
        except ValueError:
            return "read-only"
        return "lost"
    old = array.flat[0]
    new = (not old) if array.dtype == bool else (old + 3 if array.dtype.kind in "iu" else 0.8125 + (old == 0.8125))
    array.flat[0] = new
    again = np.asarray(resolve(root, path))
    if again.flat[0] != new:
        return "lost"
    again.flat[0] = old
    return "view"


_ROOT = object()


def defining_class(cls, name):
    return next(klass for klass in cls.__mro__ if name in vars(klass))


def walk(root, found, path=(), obj=_ROOT, seen=(), reached=None):
    """Adds (path, owner class, member, kind) for every array reached from `root` to `found`, and the
    (class, property) pairs it read to `reached`."""
    obj = root if obj is _ROOT else obj
    reached = set() if reached is None else reached
    if isinstance(obj, np.ndarray):
        found.append((path, seen[-1], str(path[-1]), classify(root, path, obj)))
        return
    if isinstance(obj, tuple):  # a property giving several arrays (the two nearest points)
        for i, item in enumerate(obj):
            walk(root, found, path + (i,), item, seen, reached)
        return
    if len(path) > MAX_DEPTH or not is_wrapped(obj) or seen.count(type(obj).__name__) >= 2:
        return
    seen = seen + (type(obj).__name__,)
    for name in properties(type(obj)):
        try:
            value = getattr(obj, name)
        except Exception:  # a property that needs a state this object is not in
            continue
        reached.add((defining_class(type(obj), name), name))
        walk(root, found, path + (name,), value, seen, reached)
    if type(obj).__name__.startswith("StdVec_"):
        for i in sorted({0, len(obj) - 1}) if len(obj) else ():
            walk(root, found, path + (i,), obj[i], seen, reached)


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
        dornquib.HeightFieldOBBRSS(1.0, 1.0, np.zeros((3, 3)), 0.0).getBV(0))]
    distance = dornquib.DistanceResult()
    dornquib.distance(objects[0], objects[1], dornquib.DistanceRequest(), distance)
    points, boxes = dornquib.StdVec_Vec3s(), dornquib.StdVec_Vec6()
    points.extend([np.zeros(3), np.ones(3)])
    boxes.append(np.arange(6.0))
    out += [("model", m), ("data", d), ("geometry model", gm), ("geometry data", gd), ("constraint", cm),
            ("constraint data", cm.createData()), ("constraints", cms), ("constraint datas", cds),
            ("manipulator", vk.buildSampleModelManipulator()), ("collision result", result),
            ("distance result", distance), ("points", points), ("boxes", boxes)]
    return out


def sweep(reached=None):
    """(root name, path, owner class, member, kind) of every array reached; the (class, property) pairs read
    are added to `reached`."""
    found = []
    reached = set() if reached is None else reached
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # deprecated members warn at each access
        for name, root in roots():
            arrays = []
            walk(root, arrays, reached=reached)
            found += [(name,) + entry for entry in arrays]
    return found


def label(root, path):
    return root + "".join(f"[{key}]" if isinstance(key, int) else f".{key}" for key in path)


if __name__ == "__main__":
    import velkor  # noqa: F401  (loads both modules)

    entries = sweep()
    print("arrays reached:", dict(collections.Counter(kind for *_, kind in entries)))
    members = collections.defaultdict(collections.Counter)
    for _, _, owner, member, kind in entries:
        members[f"{owner}.{member}"][kind] += 1
    kinds = collections.Counter(max(counts, key=counts.get) if len(counts) == 1 else "+".join(sorted(counts))
                                for counts in members.values())
    print("class members:", len(members), dict(kinds))
    for root, path, _, _, kind in entries:
        if kind == "lost" or "-v" in sys.argv:
            print(f"{kind:10s} {label(root, path)}")
