"""MJCF specifics: angle units and Euler sequences, default classes and childclass, the joint kinds, several
joints in one body, the world as root, the equality constraints of the named root-joint form, and the
gravity of <option> and the joints' armature."""
import math
import re

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

import velkor


def rot(axis, angle):
    return velkor.AngleAxis(angle, np.eye(3)[axis]).matrix()


def quaternion(w, x, y, z):
    return Rotation.from_quat([x, y, z, w]).as_matrix()


def read(tmp_path, body, compiler="", extra=""):
    path = tmp_path / "robot.xml"
    path.write_text(f'<mujoco model="m">{compiler}{extra}<worldbody>{body}</worldbody></mujoco>')
    return path


@pytest.mark.parametrize("compiler, euler, expected", [
    ("", "90 0 0", rot(0, math.pi / 2)),
    ('<compiler angle="radian"/>', "0 0.5 0", rot(1, 0.5)),
    ('<compiler angle="radian" eulerseq="xyz"/>', "0.3 0.4 0", rot(0, 0.3) @ rot(1, 0.4)),
    ('<compiler angle="radian" eulerseq="XYZ"/>', "0.3 0.4 0", rot(1, 0.4) @ rot(0, 0.3)),
    ('<compiler angle="radian" eulerseq="zyx"/>', "0.3 0.4 0.5", rot(2, 0.3) @ rot(1, 0.4) @ rot(0, 0.5)),
    # Each letter its own kind: a moving axis turns after the rotations so far, a fixed one before them.
    ('<compiler angle="radian" eulerseq="xYz"/>', "0.3 0.4 0.5", rot(1, 0.4) @ rot(0, 0.3) @ rot(2, 0.5)),
    ('<compiler angle="radian" eulerseq="zXx"/>', "0.3 0.4 0.5", rot(0, 0.4) @ rot(2, 0.3) @ rot(0, 0.5)),
    # MuJoCo 2.2's body_quat (w x y z) for euler="30 40 50" in degrees under these sequences.
    ('<compiler eulerseq="xYz"/>', "30 40 50",
     quaternion(0.860042173698, 0.360042173698, 0.196628225529, 0.303371774471)),
    ('<compiler eulerseq="XyZ"/>', "30 40 50",
     quaternion(0.785220715094, 0.0808046886908, 0.402198493534, 0.46382691025)),
])
def test_angle_units_and_euler_sequences(tmp_path, compiler, euler, expected):
    path = read(tmp_path, f'<body name="a" euler="{euler}"><joint name="j"/><geom size="0.1"/></body>', compiler)
    model = velkor.buildModelFromMJCF(path)
    assert np.allclose(model.jointPlacements[1].rotation, expected, atol=1e-11)


@pytest.mark.parametrize("sequence, euler, fault", [
    ("xy", "", "<compiler eulerseq='xy'>: expected three of x, y, z, X, Y, Z"),
    ("xyzx", "", "<compiler eulerseq='xyzx'>: expected three of x, y, z, X, Y, Z"),
    ("", "", "<compiler eulerseq=''>: expected three of x, y, z, X, Y, Z"),
    # As MuJoCo checks them, the letters only where Euler angles use them.
    ("xyw", "", None),
    ("xyw", ' euler="0 0 0"', "robot.xml(1): body 'a': euler sequence can only contain x, y, z, X, Y, Z"),
])
def test_euler_sequences_of_other_than_three_axis_letters_are_refused(tmp_path, sequence, euler, fault):
    path = read(tmp_path, f'<body name="a"{euler}><joint name="j"/><geom size="0.1"/></body>',
                f'<compiler eulerseq="{sequence}"/>')
    if fault is None:
        assert velkor.buildModelFromMJCF(path).nq == 1
        return
    with pytest.raises(ValueError, match=re.escape(fault)):
        velkor.buildModelFromMJCF(path)


def test_hinge_range_follows_the_angle_unit(tmp_path):
    body = '<body name="a"><joint name="j" range="-90 45"/><geom size="0.1"/></body>'
    assert np.allclose(velkor.buildModelFromMJCF(read(tmp_path, body)).upperPositionLimit, [math.pi / 4])
    model = velkor.buildModelFromMJCF(read(tmp_path, body, '<compiler angle="radian"/>'))
    assert np.allclose(model.lowerPositionLimit, [-90])


def test_defaults_classes_and_childclass(tmp_path):
    defaults = ('<default><joint damping="1"/><default class="soft"><joint damping="2" frictionloss="3"/>'
                '<default class="softer"><joint damping="4"/></default></default></default>')
    body = ('<body name="a" childclass="soft"><joint name="j1"/><geom size="0.1"/>'
            '<body name="b"><joint name="j2" class="softer"/><geom size="0.1"/>'
            '<body name="c"><joint name="j3" damping="5"/><geom size="0.1"/></body></body></body>'
            '<body name="d"><joint name="j4"/><geom size="0.1"/></body>')
    model = velkor.buildModelFromMJCF(read(tmp_path, body, extra=defaults))
    assert list(model.names) == ["universe", "j1", "j2", "j3", "j4"]
    assert np.array_equal(model.damping, [2, 4, 5, 1])
    assert np.array_equal(model.friction, [3, 3, 3, 0])


def test_joint_kinds_several_joints_per_body_and_world_root(tmp_path):
    body = ('<body name="float" pos="0 0 1"><freejoint name="free"/><inertial pos="0 0 0" mass="1" diaginertia="1 1 1"/>'
            '<body name="arm" pos="0.1 0 0"><joint name="swing" type="ball"/>'
            '<joint name="lift" type="slide" axis="0 0 1" pos="0 0 0.2"/>'
            '<inertial pos="0 0 0" mass="2" diaginertia="1 2 3"/></body></body>')
    model = velkor.buildModelFromMJCF(read(tmp_path, body))
    assert [j.shortname() for j in model.joints][1:] == ["JointModelFreeFlyer", "JointModelSpherical", "JointModelPZ"]
    assert model.nq == 7 + 4 + 1
    # The world is the root body; the slide sits 0.2 above the ball, and the body is placed back at the ball.
    assert model.frames[1].name == "world"
    assert np.allclose(model.jointPlacements[3].translation, [0, 0, 0.2])
    assert model.frames[model.getFrameId("arm")].placement.translation == pytest.approx([0, 0, -0.2])
    assert model.inertias[3].mass == 2 and model.inertias[2].mass == 0


def test_equality_constraints_in_the_named_root_joint_form(tmp_path):
    body = ('<body name="base"><body name="a" pos="1 0 0"><joint name="ja"/><geom size="0.1"/></body>'
            '<body name="b" pos="0 1 0"><joint name="jb"/><geom size="0.1"/></body></body>')
    equality = '<equality><connect name="pin" body1="a" body2="b" anchor="0 0 1"/><weld body1="a" body2="b"/></equality>'
    path = tmp_path / "loop.xml"
    path.write_text(f"<mujoco><worldbody>{body}</worldbody>{equality}</mujoco>")
    model, constraints = velkor.buildModelFromMJCF(path, velkor.JointModelFreeFlyer(), "base_joint")
    assert [c.type for c in constraints] == [velkor.ContactType.CONTACT_3D, velkor.ContactType.CONTACT_6D]
    pin = constraints[0]
    assert pin.name == "pin"
    assert np.allclose(pin.joint1_placement.translation, [0, 0, 1])
    # The anchor seen from b: a is at (1, 0, 0), b at (0, 1, 0).
    assert np.allclose(pin.joint2_placement.translation, [1, -1, 1])
    # The bare-model forms build the same model.
    assert velkor.buildModelFromMJCF(path, velkor.JointModelFreeFlyer(), "base_joint")[0] == model


def test_includes_are_taken_beside_the_main_file_at_every_level(tmp_path):
    # As MuJoCo 2.2 takes them: parts/leg.xml names its neighbour parts/foot.xml, not foot.xml.
    (tmp_path / "parts").mkdir()
    (tmp_path / "parts" / "leg.xml").write_text('<mujoco><body name="leg"><joint name="knee"/><geom size="0.1"/>'
                                                '<include file="parts/foot.xml"/></body></mujoco>')
    (tmp_path / "parts" / "foot.xml").write_text('<mujoco><body name="foot"><joint name="ankle"/><geom size="0.1"/>'
                                                 "</body></mujoco>")
    path = tmp_path / "robot.xml"
    path.write_text('<mujoco><worldbody><include file="parts/leg.xml"/></worldbody></mujoco>')
    model = velkor.buildModelFromMJCF(path)
    assert list(model.names) == ["universe", "knee", "ankle"]
    assert velkor.buildGeomFromMJCF(model, path, velkor.GeometryType.VISUAL).ngeoms == 2
    (tmp_path / "parts" / "leg.xml").write_text('<mujoco><body name="leg"><joint name="knee"/><geom size="0.1"/>'
                                                '<include file="foot.xml"/></body></mujoco>')
    with pytest.raises(ValueError, match=f"{tmp_path / 'foot.xml'}: cannot open file"):
        velkor.buildModelFromMJCF(path)
    path.write_text('<mujoco><include file="robot.xml"/><worldbody/></mujoco>')
    with pytest.raises(ValueError, match="<include file='robot.xml'>: file '.*robot.xml' already included"):
        velkor.buildModelFromMJCF(path)


# Inertia from geoms, global coordinates, joint references, generated names, roots, joint equalities and
# refusals, against closed forms.

def mjcf(tmp_path, body, head="", tail="", name="robot.xml"):
    path = tmp_path / name
    path.write_text(f'<mujoco model="m">{head}<worldbody>{body}</worldbody>{tail}</mujoco>')
    return path


def body_inertia(model, body):
    frame = model.frames[model.getFrameId(body)]
    return model.inertias[frame.parentJoint]


def test_box_geom_mass_is_density_times_volume(tmp_path):
    a, b, c, rho = 0.1, 0.2, 0.3, 500.0
    body = f'<body name="box"><joint name="j"/><geom type="box" size="{a} {b} {c}" density="{rho}"/></body>'
    Y = body_inertia(velkor.buildModelFromMJCF(mjcf(tmp_path, body)), "box")
    m = 8 * rho * a * b * c
    assert Y.mass == pytest.approx(m, rel=1e-14)
    assert np.allclose(Y.inertia, np.diag([m * (b * b + c * c) / 3, m * (a * a + c * c) / 3, m * (a * a + b * b) / 3]),
                       rtol=1e-13, atol=0)
    # Default density 1000; a given mass wins over the density.
    Y = body_inertia(velkor.buildModelFromMJCF(mjcf(tmp_path, body.replace(f' density="{rho}"', ""))), "box")
    assert Y.mass == pytest.approx(8000 * a * b * c, rel=1e-14)
    Y = body_inertia(velkor.buildModelFromMJCF(mjcf(tmp_path, body.replace(f'density="{rho}"', 'mass="2"'))), "box")
    assert Y.mass == pytest.approx(2, rel=1e-14)


def test_capsule_inertia_closed_form(tmp_path):
    r, half = 0.05, 0.2
    body = f'<body name="c"><joint name="j"/><geom type="capsule" size="{r} {half}" density="1"/></body>'
    Y = body_inertia(velkor.buildModelFromMJCF(mjcf(tmp_path, body)), "c")
    h = 2 * half
    mc, ms = math.pi * r * r * h, 4 * math.pi * r ** 3 / 3  # cylinder and the two hemispheres
    # Hemispheres: centre 3r/8 from the flat face, at h/2 from the middle.
    transverse = mc * (3 * r * r + h * h) / 12 + 2 * (
        (83 / 320) * (ms / 2) * r * r + (ms / 2) * (h / 2 + 3 * r / 8) ** 2)
    assert Y.mass == pytest.approx(mc + ms, rel=1e-14)
    assert np.allclose(np.diag(Y.inertia), [transverse, transverse, mc * r * r / 2 + ms * 2 * r * r / 5], rtol=1e-12)


def test_two_geoms_sum_by_parallel_axes_about_the_body_frame(tmp_path):
    # Two spheres of mass 1 and 3 at x = -1 and x = 1, radius 0.1; a fromto capsule checks the axis along y.
    body = ('<body name="b"><joint name="j"/><geom size="0.1" pos="-1 0 0" mass="1"/>'
            '<geom size="0.1" pos="1 0 0" mass="3"/></body>')
    Y = body_inertia(velkor.buildModelFromMJCF(mjcf(tmp_path, body)), "b")
    assert Y.mass == pytest.approx(4) and np.allclose(Y.lever, [0.5, 0, 0])
    own = 2 * 0.01 / 5
    # About the centre of mass at x = 0.5: 1 * 1.5^2 + 3 * 0.5^2 = 3 for the axes across x.
    assert np.allclose(Y.inertia, np.diag([4 * own, 4 * own + 3, 4 * own + 3]))
    body = ('<body name="b"><joint name="j"/><geom type="cylinder" fromto="0 -1 0 0 1 0" size="0.1" mass="2"/>'
            '</body>')
    Y = body_inertia(velkor.buildModelFromMJCF(mjcf(tmp_path, body)), "b")
    axial, across = 2 * 0.01 / 2, 2 * (3 * 0.01 + 4) / 12
    assert np.allclose(Y.inertia, np.diag([across, axial, across]))


def test_inertiafromgeom_and_group_range(tmp_path):
    body = ('<body name="b"><joint name="j"/><inertial pos="0 0 0" mass="7" diaginertia="1 1 1"/>'
            '<geom size="0.1" mass="1"/><geom size="0.1" mass="2" group="3"/></body>')
    masses = {}
    for setting in ["auto", "true", "false"]:
        model = velkor.buildModelFromMJCF(mjcf(tmp_path, body, f'<compiler inertiafromgeom="{setting}"/>'))
        masses[setting] = body_inertia(model, "b").mass
    assert masses == {"auto": 7, "true": 3, "false": 7}
    model = velkor.buildModelFromMJCF(
        mjcf(tmp_path, body, '<compiler inertiafromgeom="true" inertiagrouprange="0 2"/>'))
    assert body_inertia(model, "b").mass == 1


def test_defaults_reach_geoms_with_childclass_nested_classes_and_partial_sizes(tmp_path):
    head = ('<default><geom type="box" size="0.1 0.2 0.3" density="10"/>'
            '<default class="heavy"><geom density="20"/><default class="heavier"><geom size="0.4"/></default>'
            '</default></default>')
    body = ('<body name="a" childclass="heavy"><joint name="ja"/><geom/>'
            '<body name="b"><joint name="jb"/><geom class="heavier"/></body></body>'
            '<body name="c"><joint name="jc"/><geom/></body>')
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, body, head))
    assert body_inertia(model, "a").mass == pytest.approx(20 * 8 * 0.1 * 0.2 * 0.3)
    assert body_inertia(model, "b").mass == pytest.approx(20 * 8 * 0.4 * 0.2 * 0.3)  # only the first size
    assert body_inertia(model, "c").mass == pytest.approx(10 * 8 * 0.1 * 0.2 * 0.3)


def test_global_coordinates_give_the_local_twin(tmp_path):
    local = ('<body name="a" pos="1 0 0" euler="0 0 90"><joint name="ja" axis="1 0 0" pos="0.1 0 0"/>'
             '<geom type="capsule" fromto="0 0 0 0.5 0 0" size="0.05"/>'
             '<body name="b" pos="0.5 0 0"><joint name="jb" type="slide" axis="0 1 0"/>'
             '<inertial pos="0.1 0 0" mass="2" diaginertia="1 2 3"/></body></body>')
    # The same in the world: a at (1, 0, 0) turned 90 degrees about z, so its x is the world's y. A joint
    # without pos sits at the world's origin there, as in MuJoCo: jb gives its own.
    world = ('<body name="a" pos="1 0 0" euler="0 0 90"><joint name="ja" axis="0 1 0" pos="1 0.1 0"/>'
             '<geom type="capsule" fromto="1 0 0 1 0.5 0" size="0.05"/>'
             '<body name="b" pos="1 0.5 0" euler="0 0 90"><joint name="jb" type="slide" axis="-1 0 0" pos="1 0.5 0"/>'
             '<inertial pos="1 0.6 0" euler="0 0 90" mass="2" diaginertia="1 2 3"/></body></body>')
    twin = velkor.buildModelFromMJCF(mjcf(tmp_path, local))
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, world, '<compiler coordinate="global"/>', name="g.xml"))
    for i in range(1, twin.njoints):
        assert twin.jointPlacements[i].isApprox(model.jointPlacements[i], 1e-12)
        assert twin.inertias[i].isApprox(model.inertias[i], 1e-12)
        assert twin.joints[i].shortname() == model.joints[i].shortname()


def test_the_file_pose_is_q_equal_ref(tmp_path):
    plain = ('<body name="a" pos="0 0 1"><joint name="h" axis="0 1 0" pos="0 0 0.1"/><inertial pos="0 0 0" mass="1" '
             'diaginertia="1 1 1"/><body name="b" pos="1 0 0"><joint name="s" type="slide" axis="1 0 0"/>'
             '<inertial pos="0 0 0" mass="1" diaginertia="1 1 1"/></body></body>')
    with_ref = plain.replace('axis="0 1 0"', 'axis="0 1 0" ref="30"').replace('type="slide"', 'type="slide" ref="0.25"')
    twin = velkor.buildModelFromMJCF(mjcf(tmp_path, plain))
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, with_ref, name="ref.xml"))
    d_twin, d = twin.createData(), model.createData()
    velkor.forwardKinematics(twin, d_twin, np.zeros(2))
    velkor.forwardKinematics(model, d, np.array([math.radians(30), 0.25]))
    for i in range(1, model.njoints):
        assert d.oMi[i].isApprox(d_twin.oMi[i], 1e-12)
    # q = 0 is then turned back by ref about the hinge, slid back by ref along the slide.
    velkor.forwardKinematics(model, d, np.zeros(2))
    velkor.forwardKinematics(twin, d_twin, np.array([-math.radians(30), -0.25]))
    for i in range(1, model.njoints):
        assert d.oMi[i].isApprox(d_twin.oMi[i], 1e-12)


def test_unnamed_bodies_and_joints_get_mujoco_index_names(tmp_path):
    body = ('<body name="body1"><body><joint/><geom size="0.1"/><body><joint type="slide"/><joint name="joint0"/>'
            '<geom size="0.1"/></body></body></body><body><freejoint/><geom size="0.1"/></body>')
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, body))
    # Bodies 1 to 4 in document order (the world is 0), joints 0 to 3; given names are kept free.
    for name in ["body1", "body2", "body3", "body4"]:
        assert model.existFrame(name, velkor.FrameType.BODY)
    assert list(model.names) == ["universe", "joint0_", "joint1", "joint0", "joint3"]
    geom = velkor.buildGeomFromMJCF(model, mjcf(tmp_path, body), velkor.GeometryType.VISUAL)
    assert geom.geometryObjects[0].name == "body2_0"
    assert model.frames[geom.geometryObjects[0].parentFrame].name == "body2"


def test_several_root_bodies_and_a_welded_root_with_a_pose(tmp_path):
    body = ('<body name="a" pos="1 0 0"><joint name="ja"/><geom size="0.1"/></body>'
            '<body name="b" pos="0 2 0"><joint name="jb"/><geom size="0.1"/></body>')
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, body))
    assert list(model.names) == ["universe", "ja", "jb"]
    assert [model.parents[i] for i in (1, 2)] == [0, 0]
    assert np.allclose(model.jointPlacements[2].translation, [0, 2, 0])
    welded = ('<body name="base" pos="0 0 0.5" euler="0 0 90"><geom type="box" size="0.1 0.1 0.1"/>'
              '<body name="arm" pos="1 0 0"><joint name="j"/><geom size="0.1"/></body></body>')
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, welded, name="w.xml"))
    base = model.frames[model.getFrameId("base", velkor.FrameType.BODY)]
    assert base.parentJoint == 0 and np.allclose(base.placement.translation, [0, 0, 0.5])
    assert np.allclose(model.jointPlacements[1].translation, [0, 1, 0.5])
    assert model.inertias[0].mass == pytest.approx(8)  # the base welded to the world
    # At the world's origin it stays the root link itself.
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, welded.replace(' pos="0 0 0.5" euler="0 0 90"', ""), name="r.xml"))
    assert model.frames[1].name == "base"


def test_linear_joint_equality_is_a_mimic_joint(tmp_path):
    body = ('<body name="a"><joint name="j1" ref="10"/><geom size="0.1"/>'
            '<body name="b" pos="1 0 0"><joint name="j2" ref="20"/><geom size="0.1"/></body></body>')
    # j2 - ref2 = 0.1 + 2 (j1 - ref1): j2 comes later, so it mimics j1.
    tail = '<equality><joint joint1="j2" joint2="j1" polycoef="0.1 2 0 0 0"/></equality>'
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, body, tail=tail))
    assert model.nq == 1 and model.joints[2].shortname() == "JointModelMimic"
    ref1, ref2 = math.radians(10), math.radians(20)
    d = model.createData()
    q1 = 0.3
    velkor.forwardKinematics(model, d, np.array([q1]))
    q2 = ref2 + 0.1 + 2 * (q1 - ref1)
    twin = velkor.buildModelFromMJCF(mjcf(tmp_path, body, name="twin.xml"))
    d_twin = twin.createData()
    velkor.forwardKinematics(twin, d_twin, np.array([q1, q2]))
    assert d.oMi[2].isApprox(d_twin.oMi[2], 1e-12)
    # Written the other way round, the equality is inverted: still j2 mimics j1.
    tail = '<equality><joint joint1="j1" joint2="j2" polycoef="0.1 2 0 0 0"/></equality>'
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, body, tail=tail, name="inv.xml"))
    velkor.forwardKinematics(model, model.createData(), np.array([q1]))
    d = model.createData()
    velkor.forwardKinematics(model, d, np.array([q1]))
    # j1 - ref1 = 0.1 + 2 (j2 - ref2)
    velkor.forwardKinematics(twin, d_twin, np.array([q1, ref2 + (q1 - ref1 - 0.1) / 2]))
    assert d.oMi[2].isApprox(d_twin.oMi[2], 1e-12)
    with pytest.raises(ValueError, match=r"<equality><joint name='quad'.*not linear"):
        velkor.buildModelFromMJCF(mjcf(tmp_path, body, tail=tail.replace('joint joint1', 'joint name="quad" joint1')
                                       .replace("0.1 2 0 0 0", "0 1 1 0 0"), name="quad.xml"))


@pytest.mark.parametrize("body, tail, message", [
    ('<body name="rope"><composite type="rope" count="3 1 1"/></body>', "", r"rope.*<composite>"),
    ('<body name="neg"><joint/><inertial pos="0 0 0" mass="-1" diaginertia="1 1 1"/></body>', "", r"bad\.xml.*body 'neg'.*negative mass"),
    ('<body name="neg"><joint/><geom size="0.1" mass="-2"/></body>', "", r"bad\.xml.*body 'neg'.*negative mass"),
    ('<body name="neg"><joint/><geom size="0.1" density="-2"/></body>', "", r"bad\.xml.*body 'neg'.*negative density"),
    ('<body name="nan"><joint/><inertial pos="0 0 0" mass="nan" diaginertia="1 1 1"/></body>', "", r"bad\.xml.*body 'nan'.*finite"),
    ('<body name="neg"><joint/><inertial pos="0 0 0" mass="1" diaginertia="1 -1 1"/></body>', "", r"body 'neg'.*negative diaginertia"),
    ('<body name="a"><joint name="ball" type="ball"/><body name="b"><joint name="h"/></body></body>',
     '<equality><joint joint1="h" joint2="ball"/></equality>', r"<equality><joint.*ball"),
    # Sizes are checked on every geom, as MuJoCo 2.2 checks them: those that give the body no inertia too.
    ('<body name="a"><joint/><inertial pos="0 0 0" mass="1" diaginertia="1 1 1"/><geom type="box" size="1 1 -1"/></body>', "",
     r"bad\.xml\(1\): body 'a' geom #0: size 3 must be positive and finite, not -1"),
    ('<body name="a"><joint/><geom size="0.1"/><geom name="g" group="5" type="capsule" size="0.1 0"/></body>',
     "", r"body 'a' geom 'g': size 2 must be positive and finite, not 0"),
    ('<geom type="plane" size="1 1 0"/><body name="a"><joint/><geom size="0.1"/></body>', "",
     r"body 'world' geom #0: size 3 must be positive and finite, not 0"),
    ('<body name="a"><joint/><geom type="cylinder" fromto="0 0 0 0 0 1" size="0"/></body>', "",
     r"body 'a' geom #0: size 1 must be positive and finite, not 0"),
    # A weld's relpose of too few numbers or of a NaN (of which MuJoCo 2.2.2 only warns), as every number.
    ('<body name="a"><freejoint/><geom size="0.1"/></body>',
     '<equality><weld body1="a" relpose="0.1 0.2 0.3 0 1 0"/></equality>',
     r"bad\.xml\(1\): <equality><weld>: attribute 'relpose' does not have enough data \(7 numbers expected, 6 given\)"),
    ('<body name="a"><freejoint/><geom size="0.1"/></body>',
     '<equality><weld body1="a" relpose="0.1 0.2 0.3 0 1 0 nan"/></equality>',
     r"bad\.xml\(1\): <equality><weld>: attribute relpose='0.1 0.2 0.3 0 1 0 nan' is not a list of finite numbers"),
])
def test_refused_content_names_what_is_refused(tmp_path, body, tail, message):
    with pytest.raises(ValueError, match=message):
        velkor.buildModelFromMJCF(mjcf(tmp_path, body, tail=tail, name="bad.xml"))


def test_the_frames_between_the_joints_of_a_body_take_names_no_body_has(tmp_path):
    # MuJoCo loads a body named as the reader would name the frame between the joints of another.
    body = ('<body name="b_j1"><joint name="k"/><geom size="0.1"/></body>'
            '<body name="b"><joint name="j1"/><joint name="j2" axis="1 0 0"/><geom size="0.1"/></body>')
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, body))
    bodies = [f.name for f in model.frames if f.type == velkor.FrameType.BODY]
    assert len(bodies) == len(set(bodies)) and {"b_j1", "b", "b_j1_"} <= set(bodies), bodies


def test_a_plane_may_have_no_edge_and_a_mesh_takes_no_size(tmp_path):
    (tmp_path / "tetra.obj").write_text("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n")
    path = mjcf(tmp_path, '<geom type="plane" size="0 0 1"/><body name="a"><joint/><geom size="0.1"/>'
                          '<geom type="mesh" mesh="tetra" size="-1"/></body>',
                head='<asset><mesh file="tetra.obj" scale="-1 1 1"/></asset>')
    model = velkor.buildModelFromMJCF(path)
    assert velkor.buildGeomFromMJCF(model, path, velkor.GeometryType.VISUAL).ngeoms == 3


CUBE_OBJ = "".join(f"v {x} {y} {z}\n" for x, y, z in [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1),
                                                    (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]) + "".join(
    f"f {a} {b} {c}\n" for a, b, c in [(1, 3, 2), (1, 4, 3), (5, 6, 7), (5, 7, 8), (1, 2, 6), (1, 6, 5), (2, 3, 7),
                                       (2, 7, 6), (3, 4, 8), (3, 8, 7), (4, 1, 5), (4, 5, 8)])


def test_mesh_inertia_is_the_closed_meshs_volume_integral(tmp_path):
    (tmp_path / "cube.obj").write_text(CUBE_OBJ)
    a, b, c = 0.1, 0.2, 0.3  # half-sizes through the asset's scale
    head = f'<asset><mesh name="cube" file="cube.obj" scale="{a} {b} {c}"/></asset>'
    body = '<body name="m"><joint name="j"/><geom type="mesh" mesh="cube" density="100" pos="0 0 1"/></body>'
    Y = body_inertia(velkor.buildModelFromMJCF(mjcf(tmp_path, body, head)), "m")
    m = 100 * 8 * a * b * c
    assert Y.mass == pytest.approx(m, rel=1e-12) and np.allclose(Y.lever, [0, 0, 1])
    assert np.allclose(Y.inertia, np.diag([m * (b * b + c * c) / 3, m * (a * a + c * c) / 3, m * (a * a + b * b) / 3]),
                       rtol=1e-12, atol=0)
    # shellinertia: the mass on the surface, density per area (as MuJoCo 2.2.2 with exactmeshinertia).
    shell = velkor.buildModelFromMJCF(mjcf(tmp_path, body.replace('density="100"', 'density="100" shellinertia="true"'),
                                           head, name="shell.xml"))
    assert body_inertia(shell, "m").mass == pytest.approx(100 * 8 * (a * b + b * c + a * c), rel=1e-12)


def test_box_along_fromto_has_the_square_section_of_its_first_size(tmp_path):
    # As MuJoCo 2.2 compiles it: size[1] is replaced by size[0], size[2] by the half-length.
    body = ('<body name="b"><joint name="j"/><geom type="box" size="0.02 0.03 0.04" fromto="0 0 0 0 0 0.3" '
            'mass="0.7"/></body>')
    Y = body_inertia(velkor.buildModelFromMJCF(mjcf(tmp_path, body)), "b")
    a, c, m = 0.02, 0.15, 0.7
    assert np.allclose(Y.lever, [0, 0, c])
    assert np.allclose(Y.inertia, np.diag([m * (a * a + c * c) / 3, m * (a * a + c * c) / 3, m * 2 * a * a / 3]))


@pytest.mark.parametrize("option, gravity", [
    ("", [0, 0, -9.81]),
    ('<option gravity="1e-5 0 -9.81"/>', [1e-5, 0, -9.81]),
    ('<option gravity="0 0 0" timestep="0.01"/>', [0, 0, 0]),
    ('<option gravity="1 2 3"><flag gravity="disable"/></option>', [0, 0, 0]),
    ('<option gravity="1 2 3"><flag gravity="enable" contact="disable"/></option>', [1, 2, 3]),
])
def test_option_gravity(tmp_path, option, gravity):
    body = '<body name="a"><joint name="j" type="slide" axis="1 0 0"/><geom size="0.1"/></body>'
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, body, head=option))
    assert np.array_equal(model.gravity.linear, gravity) and np.array_equal(model.gravity.angular, [0, 0, 0])
    # The slide along x feels the x component: rnea at rest is minus the mass times it.
    q = velkor.neutral(model)
    tau = velkor.rnea(model, model.createData(), q, np.zeros(1), np.zeros(1))
    assert tau[0] == pytest.approx(-model.inertias[1].mass * gravity[0], abs=1e-15)


def test_joint_armature_from_defaults_and_joints(tmp_path):
    head = '<default><joint armature="0.5"/><default class="stiff"><joint armature="2"/></default></default>'
    body = ('<body name="a"><freejoint name="free"/><geom size="0.1"/>'
            '<body name="b"><joint name="ball" type="ball" class="stiff"/><geom size="0.1"/>'
            '<body name="c"><joint name="h1" armature="0"/><geom size="0.1"/>'
            '<body name="d"><joint name="h2"/><geom size="0.1"/></body></body></body></body>'
            '<body name="e"><joint name="f2" type="free"/><geom size="0.1"/></body>')
    tail = '<equality><joint joint1="h2" joint2="h1"/></equality>'
    model = velkor.buildModelFromMJCF(mjcf(tmp_path, body, head=head))
    # <freejoint> takes no defaults, a <joint type="free"> does.
    assert np.array_equal(model.armature, [0] * 6 + [2] * 3 + [0, 0.5] + [0.5] * 6)
    q = velkor.neutral(model)
    bare = velkor.buildModelFromMJCF(mjcf(tmp_path, body, head='<default><default class="stiff"/></default>',
                                          name="bare.xml"))
    assert np.allclose(velkor.crba(model, model.createData(), q) - velkor.crba(bare, bare.createData(), q),
                       np.diag(model.armature), atol=1e-14)
    # A mimic joint has no degree of freedom to carry its armature.
    mimic = velkor.buildModelFromMJCF(mjcf(tmp_path, body, head=head, tail=tail, name="mimic.xml"))
    assert np.array_equal(mimic.armature, [0] * 6 + [2] * 3 + [0] + [0.5] * 6)


@pytest.mark.parametrize("head, body, message", [
    ('<option gravity="0 0 nan"/>', "", r"<option>: attribute gravity='0 0 nan' is not a list of finite numbers"),
    ('<option gravity="0 -9.81"/>', "", r"<option>: attribute 'gravity' does not have enough data \(3 numbers "
                                        r"expected, 2 given\)"),
    ('<option><flag gravity="off"/></option>', "", r"<option><flag gravity='off'>: expected enable or disable"),
    ("", '<body name="a"><joint name="j" armature="-1"/><geom size="0.1"/></body>',
     r"body 'a' joint 'j': negative armature -1"),
    ("", '<body name="a"><joint name="j" armature="1 2"/><geom size="0.1"/></body>',
     r"body 'a' joint 'j': attribute 'armature' has too much data \(1 number expected, 2 given\)"),
])
def test_refused_options_and_armature(tmp_path, head, body, message):
    body = body or '<body name="a"><joint name="j"/><geom size="0.1"/></body>'
    with pytest.raises(ValueError, match=message):
        velkor.buildModelFromMJCF(mjcf(tmp_path, body, head=head, name="bad.xml"))
