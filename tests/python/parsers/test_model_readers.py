"""URDF, SDF and MJCF model readers as a Python user calls them: the same arm in three formats, paths and
root joints, models extended in place, malformed input and the parsers' log level."""
import math
import pathlib

import numpy as np
import pytest

import velkor

ARM = pathlib.Path(__file__).resolve().parents[3] / "models" / "arm"


def joint_kinds(model):
    return [j.shortname() for j in model.joints]


def assert_same_model(a, b, label, fixed_names=None):
    """Equal up to the documented naming differences: `fixed_names` maps frame names of a to those of b."""
    fixed_names = fixed_names or {}
    assert list(a.names) == list(b.names), label
    assert joint_kinds(a) == joint_kinds(b), label
    for i in range(a.njoints):
        assert a.jointPlacements[i].isApprox(b.jointPlacements[i], 1e-12), (label, i)
        assert np.allclose(a.inertias[i].matrix(), b.inertias[i].matrix(), atol=1e-14), (label, i)
    for name in ("lowerPositionLimit", "upperPositionLimit", "damping", "friction"):
        assert np.array_equal(getattr(a, name), getattr(b, name)), (label, name)
    assert [fixed_names.get(f.name, f.name) for f in a.frames] == [f.name for f in b.frames], label
    for fa, fb in zip(a.frames, b.frames):
        assert fa.type == fb.type and fa.parentJoint == fb.parentJoint, (label, fa.name)
        assert fa.placement.isApprox(fb.placement, 1e-12), (label, fa.name)


def test_the_arm_is_the_same_in_every_format():
    urdf = velkor.buildModelFromUrdf(ARM / "arm.urdf")
    sdf, constraints = velkor.buildModelFromSdf(ARM / "arm.sdf", "")
    mjcf = velkor.buildModelFromMJCF(ARM / "arm.xml")
    assert joint_kinds(urdf)[1:] == ["JointModelRZ", "JointModelRevoluteUnaligned", "JointModelPX"]
    assert len(constraints) == 0
    assert_same_model(urdf, sdf, "SDF")
    assert np.array_equal(urdf.effortLimit, sdf.effortLimit) and np.array_equal(urdf.velocityLimit, sdf.velocityLimit)
    # MJCF names a fixed body's frame after the body and has no effort or velocity limits.
    assert_same_model(urdf, mjcf, "MJCF", fixed_names={"j4_tool": "tool"})
    assert np.all(np.isinf(mjcf.effortLimit))


def test_paths_and_root_joints():
    by_str = velkor.buildModelFromUrdf(str(ARM / "arm.urdf"))
    by_path = velkor.buildModelFromUrdf(ARM / "arm.urdf")
    assert by_str == by_path
    with pytest.raises(ValueError, match="is neither a Path nor a str."):
        velkor.buildModelFromUrdf(3)
    text = (ARM / "arm.urdf").read_text()
    ff = velkor.JointModelFreeFlyer()
    cases = [
        (lambda: velkor.buildModelFromUrdf(ARM / "arm.urdf", ff), "root_joint"),
        (lambda: velkor.buildModelFromUrdf(ARM / "arm.urdf", ff, "floating"), "floating"),
        (lambda: velkor.buildModelFromXML(text, ff), "root_joint"),
        (lambda: velkor.buildModelFromXML(text, ff, "floating"), "floating"),
        (lambda: velkor.buildModelFromSdf(ARM / "arm.sdf", ff, "")[0], "root_joint"),
        (lambda: velkor.buildModelFromSdf(ARM / "arm.sdf", ff, "", "floating")[0], "floating"),
        (lambda: velkor.buildModelFromMJCF(ARM / "arm.xml", ff), "root_joint"),
        (lambda: velkor.buildModelFromMJCF(ARM / "arm.xml", ff, "floating")[0], "floating"),
    ]
    for build, name in cases:
        model = build()
        assert model.names[1] == name and model.joints[1].shortname() == "JointModelFreeFlyer", name
        assert model.frames[model.getFrameId("base")].parentJoint == 1
    empty = [
        (lambda: velkor.buildModelFromUrdf(ARM / "arm.urdf", ff, ""), "root_joint_name"),
        (lambda: velkor.buildModelFromXML(text, ff, ""), "rootJointName"),
        (lambda: velkor.buildModelFromSdf("missing.sdf", ff, "", ""), "rootJointName"),
        (lambda: velkor.buildModelFromMJCF(ARM / "arm.xml", ff, ""), "rootJointName"),
    ]
    for build, argument in empty:
        with pytest.raises(ValueError) as info:
            build()
        assert str(info.value) == "rootJoint was given without a name. Please fill the argument " + argument


def test_given_model_is_extended_in_place_and_kept_alive():
    model = velkor.Model()
    result = velkor.buildModelFromUrdf(ARM / "arm.urdf", model)
    assert result is not model and model.njoints == 4
    result.name = "renamed"
    assert model.name == "renamed"
    del model
    assert result.njoints == 4
    # A second arm under a free flyer named after a joint already there: refused, the model unchanged.
    before = velkor.Model(result)
    with pytest.raises(ValueError, match="root_joint already exists"):
        velkor.buildModelFromUrdf(ARM / "arm.urdf", velkor.JointModelFreeFlyer(), "j1_shoulder", result)
    assert result == before
    with pytest.raises(ValueError, match="URDF XML string"):
        velkor.buildModelFromXML("<robot name='r'><link name='a'/>", result)
    assert result == before


URDF_LINK = '<link name="{0}"/>'
URDF_JOINT = ('<joint name="{0}" type="{1}"><parent link="{2}"/><child link="{3}"/>{4}'
              '<limit lower="-1" upper="1" effort="1" velocity="1"/></joint>')


def urdf(*parts):
    return '<robot name="r">' + "".join(parts) + "</robot>"


SDF_HEAD = '<sdf version="1.9"><model name="m">'


def sdf_joint(name, kind, parent, child, extra=""):
    return f'<joint name="{name}" type="{kind}"><parent>{parent}</parent><child>{child}</child>{extra}</joint>'


def urdf_inertial(mass, ixx="1", iyy="1", izz="1"):
    return (f'<link name="a"><inertial><mass value="{mass}"/>'
            f'<inertia ixx="{ixx}" ixy="0" ixz="0" iyy="{iyy}" iyz="0" izz="{izz}"/></inertial></link>')


def sdf_inertial(mass, ixx="1", iyy="1", izz="1"):
    return (SDF_HEAD + f'<link name="a"><inertial><mass>{mass}</mass><inertia><ixx>{ixx}</ixx><iyy>{iyy}</iyy>'
            f"<izz>{izz}</izz></inertia></inertial></link></model></sdf>")


MALFORMED = [
    # (file name, text, exception, what the message must name)
    ("unclosed.urdf", '<robot name="r"><link name="a">', ValueError, "unclosed.urdf"),
    ("no_type.urdf", urdf(URDF_LINK.format("a"), URDF_LINK.format("b"),
                          '<joint name="j"><parent link="a"/><child link="b"/></joint>'), ValueError, "j"),
    ("bad_type.urdf", urdf(URDF_LINK.format("a"), URDF_LINK.format("b"), URDF_JOINT.format("j", "hinge", "a", "b", "")),
     ValueError, "j"),
    ("cycle.urdf", urdf(URDF_LINK.format("a"), URDF_LINK.format("b"), URDF_JOINT.format("j", "revolute", "a", "b", ""),
                        URDF_JOINT.format("k", "revolute", "b", "a", "")), ValueError, "root"),
    ("apart.urdf", urdf(URDF_LINK.format("a"), URDF_LINK.format("b")), ValueError, "[a] and [b]"),
    ("nan.urdf", urdf(URDF_LINK.format("a"), URDF_LINK.format("b"),
                      URDF_JOINT.format("j", "revolute", "a", "b", '<origin xyz="0 nan 0"/>')), ValueError, "j"),
    ("twice.urdf", urdf(URDF_LINK.format("a"), URDF_LINK.format("a")), ValueError, "'a'"),
    ("unclosed.sdf", SDF_HEAD + '<link name="a">', ValueError, "unclosed.sdf"),
    ("no_name.sdf", SDF_HEAD + '<link/></model></sdf>', ValueError, "no_name.sdf"),
    ("bad_type.sdf", SDF_HEAD + '<link name="a"/><link name="b"/>' + sdf_joint("j", "universal", "a", "b") +
     "</model></sdf>", ValueError, "joint 'j'"),
    ("cycle.sdf", SDF_HEAD + '<link name="a"/><link name="b"/>' + sdf_joint("j", "revolute", "a", "b") +
     sdf_joint("k", "revolute", "b", "a") + "</model></sdf>", ValueError, "cycle"),
    ("apart.sdf", SDF_HEAD + '<link name="a"/><link name="b"/></model></sdf>', ValueError, "'a' and 'b'"),
    ("nan.sdf", SDF_HEAD + '<link name="a"><inertial><mass>nan</mass></inertial></link></model></sdf>', ValueError,
     "link 'a'"),
    ("twice.sdf", SDF_HEAD + '<link name="a"/><link name="a"/></model></sdf>', ValueError, "link 'a'"),
    ("orphan.sdf", SDF_HEAD + '<link name="a"/>' + sdf_joint("j", "revolute", "a", "ghost") + "</model></sdf>",
     ValueError, "ghost"),
    ("pose_cycle.sdf", SDF_HEAD + '<link name="a"><pose relative_to="b"/></link><link name="b"><pose relative_to="a"/>'
     '</link>' + sdf_joint("j", "revolute", "a", "b") + "</model></sdf>", ValueError,
     "PoseRelativeToGraph cycle detected, already visited vertex [m::a]"),
    ("pose_ghost.sdf", SDF_HEAD + '<link name="a"/><link name="b"><pose relative_to="ghost"/></link>' +
     sdf_joint("j", "revolute", "a", "b") + "</model></sdf>", ValueError, "relative_to name[ghost]"),
    ("negative_mass.urdf", urdf(urdf_inertial("-1")), ValueError, "link 'a'"),
    ("negative_inertia.urdf", urdf(urdf_inertial("1", iyy="-0.5")), ValueError, "link 'a'"),
    # urdfdom reads no infinite number and names the link its own way.
    ("infinite_inertia.urdf", urdf(urdf_inertial("1", izz="inf")), ValueError, "Link [a]"),
    ("negative_mass.sdf", sdf_inertial("-2"), ValueError, "link 'a'"),
    ("negative_inertia.sdf", sdf_inertial("1", ixx="-1"), ValueError, "link 'a'"),
    ("infinite_mass.sdf", sdf_inertial("inf"), ValueError, "link 'a'"),
    ("unclosed.xml", '<mujoco><worldbody><body name="a">', ValueError, "unclosed.xml"),
    ("no_mass.xml", '<mujoco><worldbody><body name="a"><inertial diaginertia="1 1 1"/></body></worldbody></mujoco>',
     ValueError, "body 'a'"),
    ("bad_type.xml", '<mujoco><worldbody><body name="a"><joint name="j" type="screw"/></body></worldbody></mujoco>',
     ValueError, "joint 'j'"),
    ("nan.xml", '<mujoco><worldbody><body name="a" pos="0 nan 0"><joint name="j"/></body></worldbody></mujoco>',
     ValueError, "body 'a'"),
    ("twice.xml", '<mujoco><worldbody><body name="a"><joint name="j"/></body><body name="a"><joint name="k"/></body>'
     "</worldbody></mujoco>", ValueError, "body 'a'"),
    ("no_class.xml", '<mujoco><worldbody><body name="a"><joint name="j" class="ghost"/></body></worldbody></mujoco>',
     ValueError, "ghost"),
]


@pytest.mark.parametrize("name, text, error, element", MALFORMED, ids=[case[0] for case in MALFORMED])
def test_malformed_input_raises_naming_file_and_element(tmp_path, name, text, error, element):
    path = tmp_path / name
    path.write_text(text)
    read = {".urdf": lambda: velkor.buildModelFromUrdf(path),
            ".sdf": lambda: velkor.buildModelFromSdf(path, ""),
            ".xml": lambda: velkor.buildModelFromMJCF(path)}[path.suffix]
    with pytest.raises(error) as info:
        read()
    assert str(path) in str(info.value)
    assert element in str(info.value)


def test_inertias_breaking_the_triangle_inequality_are_read_as_written(tmp_path):
    # ixx > iyy + izz: no rigid body has it, real robot files do.
    (tmp_path / "skewed.urdf").write_text(urdf(urdf_inertial("2", ixx="1", iyy="0.1", izz="0.2")))
    (tmp_path / "skewed.sdf").write_text(sdf_inertial("2", ixx="1", iyy="0.1", izz="0.2"))
    for model in (velkor.buildModelFromUrdf(tmp_path / "skewed.urdf"),
                  velkor.buildModelFromSdf(tmp_path / "skewed.sdf", "")[0]):
        assert model.inertias[0].mass == 2 and np.allclose(np.diag(model.inertias[0].inertia), [1, 0.1, 0.2]), model.name


def test_mimic_switch():
    text = urdf(URDF_LINK.format("palm"), URDF_LINK.format("l"), URDF_LINK.format("r"),
                URDF_JOINT.format("b_driver", "prismatic", "palm", "l", '<axis xyz="0 1 0"/>'),
                URDF_JOINT.format("a_follower", "prismatic", "palm", "r",
                                  '<axis xyz="0 -1 0"/><mimic joint="b_driver" multiplier="-1" offset="0"/>'))
    assert velkor.buildModelFromXML(text).nq == 2
    model = velkor.buildModelFromXML(text, mimic=True)
    assert list(model.names) == ["universe", "b_driver", "a_follower"]
    assert model.joints[2].shortname() == "JointModelMimic" and model.nq == 1


def test_sdf_loop_becomes_a_constraint_and_guidance_picks_the_tree_parent(tmp_path):
    # A four-bar: base -> left -> top and base -> right -> top; top has two parent joints.
    links = "".join(f'<link name="{n}"><pose>{p}</pose><inertial><mass>1</mass></inertial></link>'
                    for n, p in [("base", "0 0 0 0 0 0"), ("left", "-1 0 0 0 0 0"), ("right", "1 0 0 0 0 0"),
                                 ("top", "0 0 1 0 0 0")])
    axis = "<axis><xyz>0 1 0</xyz></axis>"
    joints = (sdf_joint("a_left", "revolute", "base", "left", axis) + sdf_joint("b_right", "revolute", "base", "right", axis) +
              sdf_joint("c_left_top", "revolute", "left", "top", axis) + sdf_joint("d_right_top", "revolute", "right", "top", axis))
    path = tmp_path / "four_bar.sdf"
    path.write_text(SDF_HEAD + links + joints + "</model></sdf>")
    for guidance, tree_parent, closing in [([], "c_left_top", "d_right_top"),
                                           (["d_right_top"], "d_right_top", "c_left_top")]:
        model, constraints = velkor.buildModelFromSdf(path, "", guidance)
        assert tree_parent in list(model.names) and closing not in list(model.names), guidance
        assert len(constraints) == 1 and constraints[0].name == closing, guidance
        assert constraints[0].type == velkor.ContactType.CONTACT_3D
    model, _ = velkor.buildModelFromSdf(path, "base", [])
    assert model.frames[model.getFrameId("top")].parentJoint == model.getJointId("c_left_top")


def test_log_level():
    assert int(velkor.LogLevel.CONSOLE_BRIDGE_LOG_ERROR) == 3
    assert [int(getattr(velkor.LogLevel, n)) for n in ("CONSOLE_BRIDGE_LOG_DEBUG", "CONSOLE_BRIDGE_LOG_NONE")] == [0, 4]
    import velkor_pywrap_default
    assert not hasattr(velkor_pywrap_default, "CONSOLE_BRIDGE_LOG_ERROR")


def test_an_sdf_root_of_several_models_gives_the_first(tmp_path):
    first = ('<model name="first"><link name="a"><collision name="c"><geometry><sphere><radius>0.1</radius>'
             "</sphere></geometry></collision></link><link name=\"b\"/>" +
             sdf_joint("j", "revolute", "a", "b", "<axis><xyz>0 0 1</xyz></axis>") + "</model>")
    second = '<model name="second"><link name="x"/><link name="y"/>' + sdf_joint("k", "prismatic", "x", "y") + "</model>"
    path = tmp_path / "two.sdf"
    path.write_text('<sdf version="1.9">' + first + second + "</sdf>")
    model, _ = velkor.buildModelFromSdf(path, "")
    assert model.name == "first" and list(model.names) == ["universe", "j"]
    geometry = velkor.buildGeomFromSdf(model, path, velkor.COLLISION)
    assert [g.name for g in geometry.geometryObjects] == ["a_c"]
    # Every other error SDFormat reports still refuses the file.
    broken = first.replace("</model>", '<frame name="F" attached_to="F"/></model>', 1)
    path.write_text('<sdf version="1.9">' + broken + second + "</sdf>")
    with pytest.raises(ValueError, match="attached_to name\\[F\\] is identical to frame name\\[F\\]"):
        velkor.buildModelFromSdf(path, "")
