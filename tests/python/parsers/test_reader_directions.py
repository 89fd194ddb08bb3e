"""Directions in every reader (joint axes, quaternions, axis-angles, z-axes, xy-axes, plane normals, the
rotation parts of a configuration): made unit vectors without overflow or underflow, so that a direction
scaled by any finite factor gives the same joint or placement as the unit one; a zero direction is refused
naming the element; no placement that is not a rigid transform enters a model."""
import numpy as np
import pytest

import velkor

SCALES = [1.0, 3.0, 1e154, 1e-200, 1e300, 1e-300]


def scaled(direction, factor):
    return " ".join(repr(float(x) * factor) for x in direction.split())


def urdf(kind, axis):
    return (f'<robot name="r"><link name="a"/><link name="b"><inertial><mass value="1"/><inertia ixx="1" '
            f'ixy="0" ixz="0" iyy="1" iyz="0" izz="1"/></inertial><collision><geometry><sphere radius="0.1"/>'
            f'</geometry></collision></link><joint name="j" type="{kind}"><parent link="a"/><child link="b"/>'
            f'<origin xyz="0 0 1"/><axis xyz="{axis}"/><limit effort="1" velocity="1" lower="-1" upper="1"/>'
            "</joint></robot>")


def sdf(axis="0 0 1", pose="0 0 1 0 0 0", rotation_format="", normal="0 0 1"):
    fmt = f' rotation_format="{rotation_format}"' if rotation_format else ""
    return ('<sdf version="1.9"><model name="m"><link name="a"><collision name="p"><geometry><plane><normal>'
            f"{normal}</normal></plane></geometry></collision></link>"
            f'<link name="b"><pose{fmt}>{pose}</pose><collision name="s"><pose{fmt}>{pose}</pose><geometry><sphere>'
            "<radius>0.1</radius></sphere></geometry></collision></link>"
            '<joint name="j" type="revolute"><parent>a</parent><child>b</child>'
            f"<axis><xyz>{axis}</xyz></axis></joint></model></sdf>")


def mjcf(body="", joint='axis="0 0 1"', geom='size="0.1"'):
    return (f'<mujoco model="m"><compiler angle="radian"/><worldbody><body name="b" pos="0 0 1" {body}>'
            f'<joint name="j" {joint}/><geom {geom}/></body></worldbody></mujoco>')


# (case, format (the geometry reader only, for a direction only it reads), the document for a direction, the
# unit direction, the zero direction's refusal).
CASES = [
    ("urdf_revolute_axis", "urdf", lambda d: urdf("revolute", d), "0 1 1", "joint 'j': its axis is zero"),
    ("urdf_continuous_axis", "urdf", lambda d: urdf("continuous", d), "1 0 1", "joint 'j': its axis is zero"),
    ("urdf_prismatic_axis", "urdf", lambda d: urdf("prismatic", d), "1 2 0", "joint 'j': its axis is zero"),
    ("sdf_joint_axis", "sdf", lambda d: sdf(axis=d), "0 1 1", "joint 'j': its axis is zero"),
    ("sdf_pose_quaternion", "sdf", lambda d: sdf(pose="0 0 1 " + d, rotation_format="quat_xyzw"), "0 1 0 1",
     "its quaternion is zero"),
    ("sdf_plane_normal", "sdf_geometry", lambda d: sdf(normal=d), "0 1 1", "<plane><normal> is zero"),
    ("mjcf_joint_axis", "xml", lambda d: mjcf(joint=f'axis="{d}"'), "0 1 1", "joint 'j': its axis is zero"),
    ("mjcf_body_quat", "xml", lambda d: mjcf(f'quat="{d}"'), "1 0 1 0", "body 'b' quat: its quaternion is zero"),
    ("mjcf_body_axisangle", "xml", lambda d: mjcf(f'axisangle="{d} 1"'), "0 1 1",
     "body 'b': axisangle's axis is zero"),
    ("mjcf_body_zaxis", "xml", lambda d: mjcf(f'zaxis="{d}"'), "0 1 1", "body 'b': zaxis is zero"),
    ("mjcf_body_xyaxes_x", "xml", lambda d: mjcf(f'xyaxes="{d} 0 1 0"'), "1 0 0", "xyaxes' x axis is zero"),
    ("mjcf_body_xyaxes_y", "xml", lambda d: mjcf(f'xyaxes="1 0 0 {d}"'), "0 1 0", "xyaxes' y axis is zero"),
    ("mjcf_geom_quat", "xml", lambda d: mjcf(geom=f'size="0.1" quat="{d}"'), "1 1 0 0",
     "geom #0 quat: its quaternion is zero"),
]

READERS = {
    "urdf": [lambda p: velkor.buildModelFromUrdf(p), lambda p: velkor.buildGeomFromUrdf(
        velkor.buildModelFromUrdf(p), p, velkor.COLLISION)],
    "sdf": [lambda p: velkor.buildModelFromSdf(p, "")[0], lambda p: velkor.buildGeomFromSdf(
        velkor.buildModelFromSdf(p, "")[0], p, velkor.COLLISION)],
    "xml": [lambda p: velkor.buildModelFromMJCF(p), lambda p: velkor.buildGeomFromMJCF(
        velkor.buildModelFromMJCF(p), p, velkor.COLLISION)],
}


def placements(result):
    """What a model or geometry model places: every joint moved by 0.3 along its degrees of freedom, or
    every geometry placement."""
    if isinstance(result, velkor.GeometryModel):
        return [g.placement.homogeneous for g in result.geometryObjects]
    data = result.createData()
    q = velkor.integrate(result, velkor.neutral(result), np.full(result.nv, 0.3))
    velkor.forwardKinematics(result, data, q)
    return [M.homogeneous for M in data.oMi]


@pytest.mark.parametrize("case, fmt, document, unit, zero", CASES, ids=[c[0] for c in CASES])
def test_a_direction_of_any_scale_gives_the_unit_ones_placements(tmp_path, case, fmt, document, unit, zero):
    fmt, _, only = fmt.partition("_")
    path = tmp_path / f"robot.{fmt}"
    for read in READERS[fmt][1:] if only else READERS[fmt]:
        path.write_text(document(unit))
        expected = placements(read(path))
        for M in expected:
            R = M[:3, :3]
            assert np.allclose(R.T @ R, np.eye(3), atol=1e-12) and np.linalg.det(R) > 0, case
        for factor in SCALES:
            path.write_text(document(scaled(unit, factor)))
            got = placements(read(path))
            assert len(got) == len(expected), (case, factor)
            for a, b in zip(got, expected):
                assert np.allclose(a, b, atol=1e-12), (case, factor, a, b)
        path.write_text(document(scaled(unit, 0.0)))
        with pytest.raises(ValueError) as error:
            read(path)
        assert str(error.value).startswith(f"{'MJCF' if fmt == 'xml' else fmt.upper()} {path}: "), error.value
        assert zero in str(error.value), (case, str(error.value))


@pytest.mark.parametrize("axis", ["0 1e154 1e154", "0 1e-200 1e-200", "0 1 1"])
def test_a_scaled_urdf_axis_gives_the_unaligned_joint_of_the_unit_axis(tmp_path, axis):
    (tmp_path / "r.urdf").write_text(urdf("revolute", axis))
    joint = velkor.buildModelFromUrdf(tmp_path / "r.urdf").joints[1]
    assert joint.shortname() == "JointModelRevoluteUnaligned"
    assert np.allclose(joint.extract().axis, [0, 2 ** -0.5, 2 ** -0.5], atol=1e-15)


@pytest.mark.parametrize("factor", [1.0, 1e200, 1e-200])
def test_a_configurations_rotation_part_of_any_scale_is_normalised(factor):
    model = velkor.buildModelFromXML(
        '<robot name="r"><link name="base"/><link name="a"/><joint name="free" type="floating"><parent link="base"/>'
        '<child link="a"/></joint></robot>')
    value = "1 2 3 " + scaled("0 0 1 1", factor)
    velkor.loadReferenceConfigurationsFromXML(
        model, f'<robot name="r"><group_state name="s" group="all"><joint name="free" value="{value}"/></group_state>'
               "</robot>")
    assert np.allclose(model.referenceConfigurations["s"], [1, 2, 3, 0, 0, 2 ** -0.5, 2 ** -0.5])
    with pytest.raises(ValueError, match="group_state 's', joint 'free': its rotation part is zero"):
        velkor.loadReferenceConfigurationsFromXML(
            model, '<robot name="r"><group_state name="s" group="all"><joint name="free" value="1 2 3 0 0 0 0"/>'
                   "</group_state></robot>")
