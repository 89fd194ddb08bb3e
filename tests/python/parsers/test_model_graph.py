"""The model graph as a Python user sees it: the graph scope, its value classes and builders, models built
from any body, the configuration converter, merged, locked and prefixed graphs, refused edits."""
import gc
import pickle

import numpy as np
import ostrel_pywrap as ostrel
import pytest

import velkor

G = velkor.graph


def body(mass=1.0):
    return velkor.Inertia(mass, np.array([0.1, -0.2, 0.05]), np.diag([0.2, 0.3, 0.4]))


def placement(*xyz, angle=0.3):
    return velkor.SE3(velkor.rpy.rpyToMatrix(angle, -0.5 * angle, 0.2), np.array(xyz, dtype=float))


def legged_robot():
    """A trunk with two legs of three joints ending in feet, an arm with a composite and a mimic joint."""
    g = G.ModelGraph()
    g.addBody("trunk", body(5.0))
    for side, y in (("l", 0.2), ("r", -0.2)):
        g.addBody(side + "_hip", body())
        g.addBody(side + "_knee", body())
        g.addBody(side + "_foot", body(0.5))
        g.addJoint(side + "_hip_joint", G.JointSphericalZYX(), "trunk", placement(0, y, -0.1), side + "_hip", velkor.SE3.Identity())
        g.addJoint(side + "_knee_joint", G.JointRevolute(np.array([0.0, 1.0, 0.0])), side + "_hip", placement(0, 0, -0.4),
                   side + "_knee", placement(0, 0, -0.05))
        g.addJoint(side + "_ankle_joint", G.JointUniversal(np.array([1.0, 0, 0]), np.array([0, 1.0, 0])), side + "_knee",
                   placement(0, 0, -0.4), side + "_foot", placement(0.05, 0, 0))
    g.addBody("arm", body())
    g.addBody("hand", body(0.3))
    g.addBody("finger", body(0.1))
    composite = G.JointComposite(G.JointRevolute(np.array([0, 0, 1.0])), placement(0, 0, 0.1))
    composite.addJoint(G.JointPrismatic(np.array([1.0, 0, 0])))
    g.addJoint("shoulder", composite, "trunk", placement(0, 0.3, 0.5), "arm", placement(0.1, 0, 0))
    g.addJoint("wrist", G.JointRevoluteUnbounded(np.array([0, 0, 1.0])), "arm", placement(0.3, 0, 0), "hand", velkor.SE3.Identity())
    g.addJoint("finger_joint", G.JointMimic(G.JointRevolute(np.array([1.0, 0, 0])), "l_knee_joint", 2.0, 0.1), "hand",
               placement(0.05, 0, 0), "finger", velkor.SE3.Identity())
    g.addFrame("imu", G.SensorFrame())
    g.addJoint("imu_joint", G.JointFixed(placement(0, 0, 0.2)), "trunk", velkor.SE3.Identity(), "imu", velkor.SE3.Identity())
    return g


def relative_bodies(model, q, reference):
    data = model.createData()
    velkor.framesForwardKinematics(model, data, q)
    ref = data.oMf[model.getFrameId(reference)].inverse()
    return {f.name: (ref * data.oMf[i]).homogeneous for i, f in enumerate(model.frames) if f.type == velkor.FrameType.BODY}


def random_configuration(model):
    return velkor.integrate(model, velkor.neutral(model), np.random.default_rng(3).uniform(-1, 1, model.nv))


# --- scope and value classes -------------------------------------------------------------------------------

def test_the_graph_scope_holds_every_name():
    assert isinstance(G, type) and G.__doc__ is None
    G()
    with pytest.raises(TypeError):
        G(1)
    for name in ("JointRevolute", "ModelGraph", "buildModel", "createConverter", "StdVec_Geometry", "EdgeBuilder"):
        assert hasattr(G, name) and not hasattr(velkor, name), name
    assert G.VISUAL == G.GeomType.VISUAL
    assert hasattr(velkor, "forwardKinematics") and not hasattr(G, "forwardKinematics")


@pytest.mark.parametrize("cls, nq, nv", [
    (G.JointFixed, 0, 0), (G.JointRevolute, 1, 1), (G.JointRevoluteUnbounded, 2, 1), (G.JointPrismatic, 1, 1),
    (G.JointFreeFlyer, 7, 6), (G.JointSpherical, 4, 3), (G.JointSphericalZYX, 3, 3), (G.JointTranslation, 3, 3),
    (G.JointPlanar, 4, 3), (G.JointHelical, 1, 1), (G.JointUniversal, 2, 2), (G.JointMimic, 0, 0)])
def test_joint_kinds_have_class_level_sizes(cls, nq, nv):
    assert (cls.nq, cls.nv) == (nq, nv)
    with pytest.raises(AttributeError):
        cls.nq = 3


def test_joints_store_their_parameters_and_convert_by_copy():
    with pytest.raises(TypeError):
        G.JointRevolute()
    joint = G.JointRevolute(axis=np.array([0, 0, 2.0]))
    axis = joint.axis
    del joint
    gc.collect()
    axis[0] = 5.0  # the view keeps its joint alive
    joint = G.JointRevolute(np.zeros(3))
    joint.axis[1] = 3.0
    assert list(joint.axis) == [0, 3.0, 0]
    fixed = G.JointFixed()
    assert fixed.joint_offset == velkor.SE3.Identity()
    fixed.joint_offset.translation = np.array([1.0, 2, 3])
    assert list(fixed.joint_offset.translation) == [1, 2, 3]
    # Composite sizes, mimic defaults, and deep copies through the variant.
    composite = G.JointComposite()
    composite.addJoint(G.JointFreeFlyer())
    composite.addJoint(G.JointRevoluteUnbounded(np.array([1.0, 0, 0])))
    composite.addJoint(G.JointMimic())
    assert (composite.nq, composite.nv, len(composite.joints)) == (9, 7, 3)
    assert composite.jointsPlacements[0] == velkor.SE3.Identity()
    mimic = G.JointMimic()
    assert (mimic.primary_name, mimic.scaling, mimic.offset) == ("", 1.0, 0.0)
    assert isinstance(mimic.secondary_joint, G.JointFixed)
    edge = G.EdgeParameters("e", "a", velkor.SE3.Identity(), "b", velkor.SE3.Identity(), composite)
    composite.addJoint(G.JointPlanar())
    assert edge.joint.nq == 9 and isinstance(edge.joint, G.JointComposite)
    edge.joint = G.JointPrismatic(np.array([1.0, 0, 0]))
    joint = edge.joint  # a copy: changes made to it do not reach the edge
    joint.axis[0] = 7.0
    assert joint.axis[0] == 7.0 and edge.joint.axis[0] == 1.0
    mimic = G.JointMimic(G.JointRevolute(np.array([0, 0, 1.0])), "primary", 2.0, 0.5)
    secondary = mimic.secondary_joint  # a copy too: changing its axis does not change the mimic
    secondary.axis[2] = 3.0
    assert isinstance(secondary, G.JointRevolute) and secondary.axis[2] == 3.0
    assert mimic.secondary_joint.axis[2] == 1.0
    with pytest.raises(TypeError):
        edge.joint = velkor.JointModelRX()
    vec = G.StdVec_JointVariant()
    vec.append(G.JointRevolute(np.ones(3)))
    vec.append(composite)
    assert isinstance(vec[1], G.JointComposite) and [type(j) for j in vec.tolist()] == [G.JointRevolute, G.JointComposite]
    assert G.JointRevolute(np.ones(3)) in vec


def test_frames_primitives_and_geometries():
    frame = G.BodyFrame()
    assert frame.f_type == velkor.FrameType.BODY and frame.inertia.mass == 1.0
    assert G.SensorFrame().f_type == velkor.FrameType.SENSOR and G.OpFrame().f_type == velkor.FrameType.OP_FRAME
    sensor = G.SensorFrame()
    sensor.f_type = velkor.FrameType.JOINT
    with pytest.raises(TypeError):
        sensor.f_type = 2
    geom = G.Geometry()
    assert (geom.name, geom.type, list(geom.scale), list(geom.color)) == ("", G.BOTH, [1, 1, 1], [1, 1, 1, 1])
    assert isinstance(geom.geometry, G.Mesh) and geom.geometry.path == ""
    geom.geometry = G.Sphere(0.5)
    sphere = geom.geometry
    sphere.radius = 2.0
    assert geom.geometry.radius == 0.5
    geom.placement.translation = np.array([0, 0, 1.0])
    assert geom.placement.translation[2] == 1.0
    with pytest.raises(TypeError):
        geom.type = 1
    assert list(G.Cylinder(size=np.array([0.1, 0.5])).size) == [0.1, 0.5]
    with pytest.raises(TypeError):
        G.Geometry("g", velkor.SE3.Identity(), G.VISUAL, np.ones(3), np.ones(4), velkor.Inertia.Random())
    vec = G.StdVec_Geometry()
    vec.append(geom)
    assert vec[0] in vec and geom not in vec  # membership is identity


def test_limits_edges_and_the_edge_builder():
    limits = G.JointLimits()
    limits.maxVel = np.array([1.0, 2, 3])
    assert list(limits.maxVel) == [1, 2, 3]
    limits.frictionLoss = 2
    assert limits.frictionLoss == 2.0
    edge = G.EdgeParameters("e", "a", velkor.SE3.Identity(), "b", velkor.SE3.Identity(), G.JointFixed())
    assert edge.q_ref is None
    edge.q_ref = np.array([1.0, 2.0])
    edge.q_ref[0] = 9.0
    assert list(edge.q_ref) == [1, 2]
    edge.jlimit.damping = np.array([4.0])
    assert list(edge.jlimit.damping) == [4.0]

    g = G.ModelGraph()
    g.addBody("a", body())
    g.addBody("b", body())
    builder = g.edgeBuilder()
    assert builder.withName("j") is builder
    result = (builder.withSourceVertex("a").withTargetVertex("b").withJointType(G.JointPrismatic(np.array([0, 0, 1.0])))
              .withMaxEffort(np.array([5.0])).withMinConfig(np.array([-0.1])).withMaxConfig(np.array([0.2])))
    assert result is builder
    with pytest.raises(TypeError):
        builder.withQref(None)
    builder.param.jlimit.armature = np.zeros(1)
    armature = builder.param.jlimit.armature
    armature[0] = 0.5  # a view of the builder's own limits
    builder.param.source_to_joint.translation = np.array([0, 0, 0.25])  # the builder's own placement
    assert builder.param.jlimit.armature[0] == 0.5 and builder.param.source_to_joint.translation[2] == 0.25
    builder.param.jlimit.armature = np.zeros(2)  # another length: new storage, the earlier view is detached
    assert armature[0] == 0.5 and not armature.flags.writeable
    param = builder.param
    del builder
    gc.collect()
    assert param.name == "j"
    del g  # the builder keeps its graph alive
    gc.collect()
    g2 = G.ModelGraph()
    g2.addBody("a", body())
    g2.addBody("b", body())
    G.EdgeBuilder(g2).withName("j").withSourceVertex("a").withTargetVertex("b").withJointType(
        G.JointPrismatic(np.array([0, 0, 1.0]))).withMaxEffort(np.array([5.0])).build()
    model = G.buildModel(g2, "a", velkor.SE3.Identity())
    assert model.names[1] == "j" and model.effortLimit[0] == 5.0


def test_the_geometry_builder_names_its_geometry_and_outlives_nothing():
    g = G.ModelGraph()
    g.addBody("a", body())
    builder = G.GeometryBuilder(g)
    with pytest.raises(ValueError) as err:
        builder.build()
    assert "message: Graph - geometry should have a name.\n" in str(err.value)
    assert builder.withName("box") is builder
    builder.withBody("a").withGeom(G.Box(np.array([1.0, 2.0, 3.0]))).withGeomType(G.COLLISION).build()
    g.geometryBuilder().withName("ball").withBody("a").withGeom(G.Sphere(0.2)).build()
    model = G.buildModel(g, "a", velkor.SE3.Identity())
    collision = G.buildGeometryModel(g, model, velkor.GeometryType.COLLISION)
    visual = G.buildGeometryModel(g, model, velkor.GeometryType.VISUAL, mesh_loader=None)
    loaded = G.buildGeometryModel(g, model, velkor.GeometryType.VISUAL, mesh_loader=ostrel.MeshLoader())
    assert [o.name for o in loaded.geometryObjects] == ["ball"]
    with pytest.raises(TypeError):
        G.buildGeometryModel(g, model, velkor.GeometryType.VISUAL, mesh_loader="loader")
    assert [o.name for o in collision.geometryObjects] == ["box", "ball"]
    assert [o.name for o in visual.geometryObjects] == ["ball"]
    other = G.ModelGraph().geometryBuilder()  # its graph lives as long as the builder
    gc.collect()
    with pytest.raises(ValueError, match='vertex "nowhere" does not exist'):
        other.withName("x").withBody("nowhere").build()


# --- building, re-rooting, converting ----------------------------------------------------------------------

def test_building_overloads():
    g = legged_robot()
    assert G.buildModel(g, "trunk", velkor.SE3.Identity()) == G.buildModel(g, "trunk", velkor.SE3.Identity(), G.JointFixed(), "root_joint")
    floating = G.buildModel(g, "trunk", velkor.SE3.Identity(), G.JointFreeFlyer())
    assert floating.names[1] == "root_joint" and floating.nq == G.buildModel(g, "trunk", velkor.SE3.Identity()).nq + 7
    assert G.buildModel(self=g, root_body="trunk", root_position=velkor.SE3.Identity(), root_joint=G.JointFreeFlyer()) == floating
    with pytest.raises(TypeError):
        G.buildModel(g=g, root_body="trunk", root_position=velkor.SE3.Identity(), root_joint=G.JointFreeFlyer())
    built = G.buildModelWithBuildInfo(g, "trunk", velkor.SE3.Identity())
    assert isinstance(built, tuple) and len(built) == 2 and isinstance(built[1], G.ModelGraphBuildInfo)
    sensor = floating.frames[floating.getFrameId("imu")]
    assert sensor.type == velkor.FrameType.SENSOR


def test_re_rooting_on_a_foot_keeps_the_bodies_and_the_converter_round_trips():
    g = legged_robot()
    standing, info_standing = G.buildModelWithBuildInfo(g, "trunk", velkor.SE3.Identity())
    on_foot, info_foot = G.buildModelWithBuildInfo(g, "l_foot", velkor.SE3.Identity())
    to_foot = G.createConverter(standing, on_foot, info_standing, info_foot)
    back = G.createConverter(on_foot, standing, info_foot, info_standing)
    q = random_configuration(standing)
    q_foot = to_foot.convertConfigurationVector(q)
    a, b = relative_bodies(standing, q, "trunk"), relative_bodies(on_foot, q_foot, "trunk")
    assert a.keys() == b.keys()
    for name in a:
        np.testing.assert_allclose(a[name], b[name], atol=1e-12, err_msg=name)
    q_back = np.zeros(standing.nq)
    assert back.convertConfigurationVector(q_foot, q_back) is None
    # The hip's Z-Y-X angles come back as another triple of the same rotation; the rest is exact.
    hip = slice(standing.idx_qs[standing.getJointId("l_hip_joint")], standing.idx_qs[standing.getJointId("l_hip_joint")] + 3)
    same = np.ones(standing.nq, bool)
    same[hip] = False
    np.testing.assert_allclose(q_back[same], q[same], atol=1e-12)
    v = np.random.default_rng(5).uniform(-1, 1, standing.nv)
    v_foot = to_foot.convertTangentVector(q, v)
    eps = 1e-6
    a = relative_bodies(standing, velkor.integrate(standing, q, eps * v), "trunk")
    b = relative_bodies(on_foot, velkor.integrate(on_foot, q_foot, eps * v_foot), "trunk")
    for name in a:
        np.testing.assert_allclose(a[name], b[name], atol=1e-10, err_msg=name)


def test_converter_checks_sizes_and_names():
    g = legged_robot()
    m1, i1 = G.buildModelWithBuildInfo(g, "trunk", velkor.SE3.Identity())
    m2, i2 = G.buildModelWithBuildInfo(g, "r_foot", velkor.SE3.Identity())
    conv = G.createConverter(m1, m2, i1, i2)
    cases = [
        (lambda: conv.convertConfigurationVector(np.zeros(m1.nq + 1), np.zeros(1)), "convertConfiguration - wrong source configuration size"),
        (lambda: conv.convertConfigurationVector(np.zeros(m1.nq), np.zeros(1)), "convertConfiguration - wrong target configuration size"),
        (lambda: conv.convertTangentVector(np.zeros(1), np.zeros(m1.nv)), "convertTangent - wrong source configuration size"),
        (lambda: conv.convertTangentVector(np.zeros(m1.nq), np.zeros(1)), "convertTangent - wrong source tangent size"),
        (lambda: conv.convertTangentVector(np.zeros(m1.nq), np.zeros(m1.nv), np.zeros(2)), "convertTangent - wrong target tangent size"),
    ]
    for call, message in cases:
        with pytest.raises(ValueError) as err:
            call()
        assert "message: " + message + "\n" in str(err.value)
    with pytest.raises(RuntimeError, match="cannot be instantiated"):
        G.ModelConfigurationConverter()
    with pytest.raises(IndexError):
        G.createConverter(m1, m2, G.ModelGraphBuildInfo(), i2)
    other = G.ModelGraph()
    other.addBody("trunk", body())
    with pytest.raises(ValueError, match='joint "l_hip_joint" of the source model is not in the target model'):
        G.createConverter(m1, G.buildModel(other, "trunk", velkor.SE3.Identity()), i1, i2)


def test_bad_graphs_raise_with_the_names_and_change_nothing():
    g = legged_robot()
    before = G.buildModel(g, "trunk", velkor.SE3.Identity())
    I = velkor.SE3.Identity()
    cases = [
        (lambda: g.addJoint("x", G.JointRevolute(np.ones(3)), "trunk", I, "ghost", I), '"ghost"'),
        (lambda: g.addJoint("x", G.JointRevolute(np.ones(3)), "l_knee", I, "l_hip", I), 'already joined by joint "l_knee_joint"'),
        (lambda: g.addJoint("x", G.JointRevolute(np.ones(3)), "l_foot", I, "r_foot", I), "cycle"),
        (lambda: g.addBody("trunk", body()), '"trunk" already exists'),
        (lambda: g.appendGraph(g), "is in both graphs"),
        (lambda: G.buildModel(g, "ghost", I), 'root body "ghost"'),
        (lambda: G.lockJoints(g, ["ghost"], [np.zeros(1)]), '"ghost"'),
        (lambda: G.lockJoints(g, ["wrist"], [np.zeros(1)]), '"wrist"'),
        (lambda: G.merge(g, g, "trunk", "arm", I), "is in both graphs"),
    ]
    for call, words in cases:
        with pytest.raises(ValueError) as err:
            call()
        assert words in str(err.value), str(err.value)
    assert G.buildModel(g, "trunk", velkor.SE3.Identity()) == before
    lonely = G.ModelGraph()
    lonely.addBody("a", body())
    lonely.addBody("b", body())
    with pytest.raises(ValueError, match='vertices "b" are not connected to root body "a"'):
        G.buildModel(lonely, "a", I)


def test_merge_lock_and_prefix_match_the_model_functions():
    g = legged_robot()
    tool = G.ModelGraph()
    tool.addBody("base", body(0.2))
    tool.addBody("tip", body(0.1))
    tool.addJoint("slide", G.JointPrismatic(np.array([0, 0, 1.0])), "base", velkor.SE3.Identity(), "tip", placement(0, 0, 0.1))
    tool = G.prefixNames(tool, "tool/")
    pose = placement(0.1, 0.0, 0.05)
    merged = G.buildModel(G.merge(g, tool, "hand", "tool/base", pose), "trunk", velkor.SE3.Identity())
    robot = G.buildModel(g, "trunk", velkor.SE3.Identity())
    tool_model = G.buildModel(tool, "tool/base", velkor.SE3.Identity())
    appended = velkor.appendModel(robot, tool_model, robot.getFrameId("hand"), pose)
    assert sorted(merged.names) == sorted(appended.names)
    assert merged.frames[merged.getFrameId("merging_joint")].type == velkor.FrameType.FIXED_JOINT
    q = random_configuration(appended)
    q_merged = velkor.neutral(merged)
    for i, name in enumerate(appended.names[1:], 1):
        k = merged.getJointId(name)
        q_merged[merged.idx_qs[k]:merged.idx_qs[k] + merged.nqs[k]] = q[appended.idx_qs[i]:appended.idx_qs[i] + appended.nqs[i]]
    a, b = relative_bodies(appended, q, "trunk"), relative_bodies(merged, q_merged, "trunk")
    for name in a:
        np.testing.assert_allclose(a[name], b[name], atol=1e-12, err_msg=name)

    q = random_configuration(robot)
    locked_names = ["l_knee_joint", "wrist"]
    ids = [robot.getJointId(n) for n in locked_names]
    refs = [q[robot.idx_qs[i]:robot.idx_qs[i] + robot.nqs[i]] for i in ids]
    locked = G.lockJoints(g, locked_names, refs)
    with pytest.raises(ValueError, match='primary joint "l_knee_joint" is not built before it'):
        G.buildModel(locked, "trunk", velkor.SE3.Identity())  # the finger mimics the locked knee


def test_locking_joints_matches_build_reduced_model():
    g = G.ModelGraph()
    names = ["a", "b", "c", "d"]
    for n in names:
        g.addBody(n, body())
    g.addJoint("ab", G.JointRevolute(np.array([0, 0, 1.0])), "a", placement(0, 0, 0.1), "b", velkor.SE3.Identity())
    g.addJoint("bc", G.JointSphericalZYX(), "b", placement(0.2, 0, 0), "c", velkor.SE3.Identity())
    g.addJoint("cd", G.JointPrismatic(np.array([1.0, 0, 0])), "c", placement(0, 0.3, 0), "d", velkor.SE3.Identity())
    full = G.buildModel(g, "a", velkor.SE3.Identity(), G.JointFreeFlyer())
    q = random_configuration(full)
    bc = full.getJointId("bc")
    locked = G.buildModel(G.lockJoints(g, ["bc"], G.StdVec_VectorXs([q[full.idx_qs[bc]:full.idx_qs[bc] + 3]])), "a",
                          velkor.SE3.Identity(), G.JointFreeFlyer())
    reduced = velkor.buildReducedModel(full, [bc], q)
    assert list(locked.names) == list(reduced.names)
    assert [(f.name, f.type, f.parentJoint) for f in locked.frames] == [(f.name, f.type, f.parentJoint) for f in reduced.frames]
    for f1, f2 in zip(locked.frames, reduced.frames):
        assert f1.placement.isApprox(f2.placement, 1e-12), f1.name
    for i in range(locked.njoints):
        assert locked.inertias[i].isApprox(reduced.inertias[i], 1e-10)


def test_prefix_names_and_graphs_given_stay_unchanged():
    g = legged_robot()
    before = G.buildModel(g, "trunk", velkor.SE3.Identity())
    prefixed = G.buildModel(G.prefixNames(g, "p/"), "p/trunk", velkor.SE3.Identity())
    assert list(prefixed.names[1:]) == ["p/" + n for n in before.names[1:]]
    assert [f.name for f in prefixed.frames[1:]] == ["p/" + f.name for f in before.frames[1:]]
    assert G.buildModel(g, "trunk", velkor.SE3.Identity()) == before


def test_vector_of_configuration_vectors():
    vec = G.StdVec_VectorXs([np.ones(3), np.zeros(2)])
    assert list(vec[1]) == [0, 0]
    assert [list(v) for v in vec[::-1]] == [[0, 0], [1, 1, 1]]
    copy = pickle.loads(pickle.dumps(vec))
    assert len(copy) == 2 and list(copy[0]) == [1, 1, 1]


def two_bodies(joint):
    g = G.ModelGraph()
    g.addBody("a", body())
    g.addBody("b", body())
    g.addJoint("j", joint, "a", placement(0, 0, 0.1), "b", placement(0.1, 0, 0))
    return g


def test_converter_refuses_what_it_cannot_convert():
    # A joint of another kind under the same name.
    m1, i1 = G.buildModelWithBuildInfo(two_bodies(G.JointRevolute(np.array([1.0, 0, 0]))), "a", velkor.SE3.Identity())
    m2, i2 = G.buildModelWithBuildInfo(two_bodies(G.JointPrismatic(np.array([1.0, 0, 0]))), "a", velkor.SE3.Identity())
    with pytest.raises(ValueError, match='joint "j" is a JointModelRX in the source model and a JointModelPX'):
        G.createConverter(m1, m2, i1, i2)
    # Z-Y-X rates where the reversed middle angle is a right angle.
    g = two_bodies(G.JointSphericalZYX())
    m1, i1 = G.buildModelWithBuildInfo(g, "a", velkor.SE3.Identity())
    m2, i2 = G.buildModelWithBuildInfo(g, "b", velkor.SE3.Identity())
    conv = G.createConverter(m1, m2, i1, i2)
    q = np.array([0.0, np.pi / 2, 0.0])
    np.testing.assert_allclose(conv.convertConfigurationVector(q)[1], -np.pi / 2)
    with pytest.raises(ValueError, match="singular configuration"):
        conv.convertTangentVector(q, np.ones(3))


def test_a_malformed_composite_is_refused_everywhere():
    composite = G.JointComposite([G.JointRevolute(np.array([1.0, 0, 0])), G.JointPlanar()], [velkor.SE3.Identity()])
    with pytest.raises(ValueError, match="2 joints but 1 placements"):
        two_bodies(composite)
    g = two_bodies(G.JointFixed())
    with pytest.raises(ValueError, match="2 joints but 1 placements"):
        G.buildModel(g, "a", velkor.SE3.Identity(), composite)
    hand_sized = G.JointComposite(G.JointRevolute(np.array([1.0, 0, 0])), velkor.SE3.Identity())
    hand_sized.nq = 5
    with pytest.raises(ValueError, match="not the sums"):
        G.buildModel(g, "a", velkor.SE3.Identity(), hand_sized)
