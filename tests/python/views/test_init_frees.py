"""`__init__` run again frees the old value once nothing shows it: at once when no view was read from it, else
with the last view detached from it. A value whose address an object keeps (a broad-phase manager its model,
a collision object its geometry, a reference handed out by a reader) stays alive for that object, which goes on
with it."""
import gc
import os
import pathlib

import numpy as np
import pytest

import ostrel_pywrap as col
import velkor as vk
import vexil_probe

URDF = pathlib.Path(__file__).resolve().parents[3] / "models" / "arm" / "arm.urdf"


def retired():
    gc.collect()
    return vexil_probe.retired_value_count()


# AddressSanitizer keeps freed blocks in its quarantine: the resident size then measures that, not what the
# old values keep (its leak check covers those).
@pytest.mark.skipif(bool(os.environ.get("VELKOR_SANITIZED")), reason="RSS under AddressSanitizer counts its quarantine")
def test_repeated_inits_take_the_memory_of_one_value(run_python):
    """RSS over many re-inits, nothing held: it grew by one old value per call (491 KB for the humanoid's Data,
    43 KB for its Model, 6 MB for a 101 x 101 height field). The functors of a geometry data keep its geometry
    model, not the data."""
    result = run_python("""
        import gc, os
        import numpy as np
        import ostrel_pywrap as col
        import velkor as vk
        def resident():
            with open("/proc/self/statm") as f:
                return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        m = vk.buildSampleModelHumanoid()
        gm = vk.buildSampleGeometryModelHumanoid(m)
        gm.addAllCollisionPairs()
        heights = np.random.default_rng(1).random((101, 101))
        cases = [("Data", lambda: vk.Data(m), lambda o: o.__init__(m), 10000),
                 ("Model", lambda: vk.buildSampleModelHumanoid(), lambda o: o.__init__(m), 2000),
                 ("GeometryData", lambda: vk.GeometryData(gm), lambda o: o.__init__(gm), 1000),
                 ("HeightField", lambda: col.HeightFieldOBBRSS(1.0, 1.0, heights, 0.0),
                  lambda o: o.__init__(1.0, 1.0, heights, 0.0), 200)]
        kept = []  # the values measured stay alive, so that the loops cannot reuse their memory
        for name, make, init, calls in cases:
            before = resident()
            kept += [make() for _ in range(20)]
            one = (resident() - before) / 20
            obj = make()
            for _ in range(3):
                init(obj)
            gc.collect()
            start = resident()
            for _ in range(calls):
                init(obj)
            gc.collect()
            print(name, (resident() - start) / one)
    """)
    assert result.returncode == 0, result.stderr
    for line in result.stdout.splitlines():
        name, growth = line.split()
        assert float(growth) < 2.0, line  # in units of one value


def test_a_view_keeps_the_old_value_until_it_goes():
    m = vk.buildSampleModelHumanoid()
    d = m.createData()
    base = retired()
    d.__init__(m)
    assert retired() == base  # nothing shows it: freed at once
    vk.rnea(m, d, vk.neutral(m), np.ones(m.nv), np.ones(m.nv))
    tau, placement, inertia = d.tau, d.oMi[3].translation, m.inertias[4].lever
    seen = tau.copy(), placement.copy(), inertia.copy()
    d.__init__(m)
    m.__init__(vk.buildSampleModelManipulator())
    assert retired() == base + 2
    del d, m
    gc.collect()
    assert all(np.array_equal(a, b) for a, b in zip((tau, placement, inertia), seen))
    assert not tau.flags.writeable
    del tau, placement
    assert retired() == base + 1
    del inertia
    assert retired() == base


def test_small_values_free_what_the_swap_leaves():
    M, c = vk.SE3.Random(), vk.JointModelComposite(vk.JointModelRX(), vk.SE3.Random())
    translation, placement = M.translation, c.jointPlacements[0].translation  # a plain view, a tracked one
    base = retired()
    M.__init__(vk.SE3.Random())
    c.__init__(vk.JointModelRY(), vk.SE3.Random())
    assert retired() == base + 1  # the composite's old placements, shown by `placement`
    del placement
    assert retired() == base
    translation[0] = 4.0
    assert M.translation[0] == 4.0


def height_field():
    return col.HeightFieldOBBRSS(1.0, 1.0, np.full((5, 5), 0.5), 0.0)


def polytope():
    pts = col.StdVec_Vec3s()
    for p in [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)]:
        pts.append(np.array(p, float))
    tris = col.StdVec_Triangle()
    for f in [(0, 1, 2), (0, 1, 3), (0, 2, 3), (1, 2, 3)]:
        tris.append(col.Triangle(*f))
    return col.Convex(pts, tris)


def sphere_distance(geometry_holder):
    """The distance from a sphere at height 2 to what `geometry_holder` holds (a collision object)."""
    sphere = col.CollisionObject(col.Sphere(0.25))
    sphere.setTranslation(np.array([0.0, 0.0, 2.0]))
    return col.distance(geometry_holder, sphere, col.DistanceRequest(), col.DistanceResult())


# (what keeps an address, how it is made, which object runs __init__ again and how, how the holder is used
# after). Each holder goes on with the old value; nothing is retired.
HOLDERS = [
    ("a broad-phase manager", lambda o: vk.BroadPhaseManager_NaiveCollisionManager(o["m"], o["gm"], o["gd"]),
     lambda o: (o["m"].__init__(), o["gm"].__init__(), o["gd"].__init__(vk.GeometryModel())),
     lambda h: h.check() and h.getModel().nq == vk.buildSampleModelHumanoid().nq),
    ("a collision callback", lambda o: vk.CollisionCallBackDefault(o["gm"], o["gd"]),
     lambda o: (o["gm"].__init__(), o["gd"].__init__(vk.GeometryModel())),
     lambda h: h.getGeometryData().collisionResults is not None and h.getGeometryModel().ngeoms > 0),
    ("a geometry data", lambda o: vk.GeometryData(o["gm"]), lambda o: o["gm"].__init__(),
     lambda h: len(h.collisionResults) > 0),
    ("a distance result handed out by reference", lambda o: vk.computeDistance(o["gm"], o["gd"], 0),
     lambda o: o["gd"].__init__(vk.GeometryModel()), lambda h: np.isfinite(h.min_distance)),
    ("a Delassus expression of a Data's decomposition",
     lambda o: o["d"].contact_chol.getDelassusCholeskyExpression(), lambda o: o["d"].__init__(o["m"]),
     lambda h: h.cholesky().size() >= 0),
    ("a model filled by a reader", lambda o: vk.buildModelFromUrdf(str(URDF), o["m"]),
     lambda o: o["m"].__init__(), lambda h: h.njoints > 1),
    ("an edge builder", lambda o: o["g"].edgeBuilder(), lambda o: o["g"].__init__(),
     lambda h: h.withName("j") is h),
    ("a collision object's height field", lambda o: col.CollisionObject(o["hf"]),
     lambda o: o["hf"].__init__(1.0, 1.0, np.zeros((3, 3)), 0.0), lambda h: sphere_distance(h) == pytest.approx(1.25)),
    ("a collision object's polytope", lambda o: col.CollisionObject(o["convex"]), lambda o: o["convex"].__init__(),
     lambda h: sphere_distance(h) == pytest.approx(0.75)),
    ("a collision object's mesh", lambda o: col.CollisionObject(o["bvh"]), lambda o: o["bvh"].__init__(),
     lambda h: sphere_distance(h) == pytest.approx(0.75)),
    ("a Minkowski difference's polytope", lambda o: md(o["convex"]), lambda o: o["convex"].__init__(),
     lambda h: np.allclose(h.support0(np.array([1.0, 0.0, 0.0]), 0, False)[0], [1.0, 0.0, 0.0])),
]


def mesh():
    bvh = col.BVHModelOBBRSS()
    bvh.beginModel(2, 4)
    bvh.addVertices(np.array([[0.0, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, 1]]))
    bvh.addTriangles(np.array([[0, 1, 2], [0, 1, 3]]))
    assert bvh.endModel() == 0
    return bvh


def md(convex):
    diff = col.MinkowskiDiff()
    diff.set(convex, col.Sphere(0.1), col.Transform3s(), col.Transform3s(), False)
    return diff


def holder_owners():
    m = vk.buildSampleModelHumanoid()
    gm = vk.buildSampleGeometryModelHumanoid(m)
    gm.addAllCollisionPairs()
    return {"m": m, "d": m.createData(), "gm": gm, "gd": vk.GeometryData(gm), "g": vk.graph.ModelGraph(),
            "hf": height_field(), "convex": polytope(), "bvh": mesh()}


@pytest.mark.parametrize("name, make, init, use", HOLDERS, ids=[h[0] for h in HOLDERS])
def test_an_object_that_keeps_the_address_goes_on_with_the_old_value(name, make, init, use):
    owners = holder_owners()
    holder = make(owners)
    base = retired()
    init(owners)
    init(owners)
    assert retired() == base, name  # kept with its object, not retired
    assert use(holder), name
    del owners
    gc.collect()
    assert use(holder), name  # the holder keeps the object, and the object its old value


def test_references_that_look_up_anew_reach_the_new_value_or_raise():
    m = vk.buildSampleModelHumanoid()
    joint, placements = m.joints[1].extract(), vk.StdVec_SE3()
    placements.extend([vk.SE3.Random(), vk.SE3.Random()])
    second, first = placements[1], placements[0]
    base = retired()
    m.__init__(vk.buildSampleModelHumanoid(True))
    placements.__init__([vk.SE3.Identity()])
    assert retired() == base
    assert joint.shortname() == m.joints[1].shortname()
    assert first == vk.SE3.Identity()
    with pytest.raises(IndexError):
        second.translation
