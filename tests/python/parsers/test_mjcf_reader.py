"""MJCF specifics: angle units and Euler sequences, default classes and childclass, the joint kinds, several
joints in one body, the world as root, and the equality constraints of the named root-joint form."""
import math

import numpy as np
import pytest

import velkor


def rot(axis, angle):
    return velkor.AngleAxis(angle, np.eye(3)[axis]).matrix()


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
])
def test_angle_units_and_euler_sequences(tmp_path, compiler, euler, expected):
    path = read(tmp_path, f'<body name="a" euler="{euler}"><joint name="j"/></body>', compiler)
    model = velkor.buildModelFromMJCF(path)
    assert np.allclose(model.jointPlacements[1].rotation, expected, atol=1e-14)


def test_hinge_range_follows_the_angle_unit(tmp_path):
    body = '<body name="a"><joint name="j" range="-90 45"/></body>'
    assert np.allclose(velkor.buildModelFromMJCF(read(tmp_path, body)).upperPositionLimit, [math.pi / 4])
    model = velkor.buildModelFromMJCF(read(tmp_path, body, '<compiler angle="radian"/>'))
    assert np.allclose(model.lowerPositionLimit, [-90])


def test_defaults_classes_and_childclass(tmp_path):
    defaults = ('<default><joint damping="1"/><default class="soft"><joint damping="2" frictionloss="3"/>'
                '<default class="softer"><joint damping="4"/></default></default></default>')
    body = ('<body name="a" childclass="soft"><joint name="j1"/>'
            '<body name="b"><joint name="j2" class="softer"/>'
            '<body name="c"><joint name="j3" damping="5"/></body></body></body>'
            '<body name="d"><joint name="j4"/></body>')
    model = velkor.buildModelFromMJCF(read(tmp_path, body, extra=defaults))
    assert list(model.names) == ["universe", "j1", "j2", "j3", "j4"]
    assert np.array_equal(model.damping, [2, 4, 5, 1])
    assert np.array_equal(model.friction, [3, 3, 3, 0])


def test_joint_kinds_several_joints_per_body_and_world_root(tmp_path):
    body = ('<body name="float" pos="0 0 1"><freejoint name="free"/><inertial mass="1" diaginertia="1 1 1"/>'
            '<body name="arm" pos="0.1 0 0"><joint name="swing" type="ball"/>'
            '<joint name="lift" type="slide" axis="0 0 1" pos="0 0 0.2"/>'
            '<inertial mass="2" diaginertia="1 2 3"/></body></body>')
    model = velkor.buildModelFromMJCF(read(tmp_path, body))
    assert [j.shortname() for j in model.joints][1:] == ["JointModelFreeFlyer", "JointModelSpherical", "JointModelPZ"]
    assert model.nq == 7 + 4 + 1
    # The world is the root body; the slide sits 0.2 above the ball, and the body is placed back at the ball.
    assert model.frames[1].name == "world"
    assert np.allclose(model.jointPlacements[3].translation, [0, 0, 0.2])
    assert model.frames[model.getFrameId("arm")].placement.translation == pytest.approx([0, 0, -0.2])
    assert model.inertias[3].mass == 2 and model.inertias[2].mass == 0


def test_equality_constraints_in_the_named_root_joint_form(tmp_path):
    body = ('<body name="base"><body name="a" pos="1 0 0"><joint name="ja"/></body>'
            '<body name="b" pos="0 1 0"><joint name="jb"/></body></body>')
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


def test_includes_are_relative_to_the_including_file(tmp_path):
    (tmp_path / "parts").mkdir()
    (tmp_path / "parts" / "leg.xml").write_text('<mujoco><body name="leg"><joint name="knee"/></body></mujoco>')
    path = tmp_path / "robot.xml"
    path.write_text('<mujoco><worldbody><include file="parts/leg.xml"/></worldbody></mujoco>')
    assert list(velkor.buildModelFromMJCF(path).names) == ["universe", "knee"]
    path.write_text('<mujoco><worldbody><include file="robot.xml"/></worldbody></mujoco>')
    with pytest.raises(ValueError, match="includes nested deeper"):
        velkor.buildModelFromMJCF(path)
