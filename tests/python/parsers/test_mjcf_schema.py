"""The MJCF reader against MuJoCo 2.2's schema: an attribute or an element that the schema lacks where it
stands refuses the file (names are case-sensitive), naming the file, the line, the element and the
attribute; so do the faults MuJoCo 2.2 refuses beyond the schema. What MuJoCo reads and this reader ignores
(actuators, sensors, keyframes, contact settings, sites, visual settings) still loads."""
import json
import os
import re

import numpy as np
import pytest

import velkor

BODY = '<body name="b"><joint name="j" type="hinge" limited="true" range="-0.5 0.5"/><geom size="0.1"/></body>'


def write(tmp_path, text, name="robot.xml"):
    path = tmp_path / name
    path.write_text(text)
    return str(path)


def mjcf(worldbody=BODY, head="", tail=""):
    return f'<mujoco model="m">{head}<worldbody>{worldbody}</worldbody>{tail}</mujoco>'


def model_of(path):
    try:
        return velkor.buildModelFromMJCF(path)
    except ValueError:
        return velkor.Model()


# The model reader, and the geometry reader given the model of the file when it loads.
READERS = [velkor.buildModelFromMJCF,
           lambda path: velkor.buildGeomFromMJCF(model_of(path), path, velkor.COLLISION)]

# (case, document, the line of the fault, what the message names after "schema violation: ").
SCHEMA = [
    ("misspelt_geom_attribute", mjcf('<body name="b"><joint/>\n<geom type="sphere" size="0.1" mas="100"/></body>'),
     2, "unrecognized attribute 'mas' in element <geom>"),
    ("mixed_case_body_attribute", mjcf('<body name="b" Pos="0 0 1"><joint/><geom size="0.1"/></body>'),
     1, "unrecognized attribute 'Pos' in element <body>"),
    ("mixed_case_joint_attribute", mjcf('<body name="b"><joint Range="-0.5 0.5" limited="true"/>'
                                        '<geom size="0.1"/></body>'),
     1, "unrecognized attribute 'Range' in element <joint>"),
    ("mixed_case_top_element", mjcf(head='\n\n<Compiler angle="radian"/>'), 3,
     "unrecognized element <Compiler> in <mujoco>"),
    ("unknown_top_element", mjcf(tail="\n<plugins/>"), 2, "unrecognized element <plugins> in <mujoco>"),
    ("attribute_of_a_later_version", mjcf('<body name="b" gravcomp="1"><joint/><geom size="0.1"/></body>'),
     1, "unrecognized attribute 'gravcomp' in element <body>"),
    ("attribute_of_the_root", '<mujoco model="m" version="2">' + mjcf()[len('<mujoco model="m">'):], 1,
     "unrecognized attribute 'version' in element <mujoco>"),
    ("compiler_attribute", mjcf(head='<compiler angle="radian" anlge="degree"/>'), 1,
     "unrecognized attribute 'anlge' in element <compiler>"),
    ("option_flag_attribute", mjcf(head='<option><flag gravty="disable"/></option>'), 1,
     "unrecognized attribute 'gravty' in element <flag>"),
    ("default_joint_attribute", mjcf(head='<default><joint dampng="1"/></default>'), 1,
     "unrecognized attribute 'dampng' in element <joint>"),
    ("default_attribute_only_elements_have", mjcf(head='<default><geom name="g"/></default>'), 1,
     "unrecognized attribute 'name' in element <geom>"),
    ("mesh_asset_attribute", mjcf(head='<asset><mesh name="m" file="m.stl" scael="1 1 1"/></asset>'), 1,
     "unrecognized attribute 'scael' in element <mesh>"),
    ("inertial_attribute", mjcf('<body name="b"><joint/><inertial pos="0 0 0" mass="1" diaginertia="1 1 1" com="0 0 0"/>'
                                '</body>'), 1, "unrecognized attribute 'com' in element <inertial>"),
    ("freejoint_attribute", mjcf('<body name="b"><freejoint name="f" damping="1"/><geom size="0.1"/></body>'), 1,
     "unrecognized attribute 'damping' in element <freejoint>"),
    ("equality_attribute", mjcf(tail='<equality><connect body1="b" anchor="0 0 0" body="b"/></equality>'), 1,
     "unrecognized attribute 'body' in element <connect>"),
    # The elements read and ignored are checked as MuJoCo checks them.
    ("actuator_attribute", mjcf(tail='<actuator><motor joint="j" gera="1"/></actuator>'), 1,
     "unrecognized attribute 'gera' in element <motor>"),
    ("sensor_element", mjcf(tail='<sensor><jointposition joint="j"/></sensor>'), 1,
     "unrecognized element <jointposition> in <sensor>"),
    ("keyframe_attribute", mjcf(tail='<keyframe><key qpos="0" qvels="0"/></keyframe>'), 1,
     "unrecognized attribute 'qvels' in element <key>"),
    ("contact_attribute", mjcf(tail='<contact><exclude body1="b" body2="world" name2="x"/></contact>'), 1,
     "unrecognized attribute 'name2' in element <exclude>"),
    ("site_attribute", mjcf('<body name="b"><joint/><geom size="0.1"/><site name="s" sise="0.1"/></body>'), 1,
     "unrecognized attribute 'sise' in element <site>"),
    ("element_in_its_wrong_parent", mjcf(tail='<actuator><jointpos joint="j"/></actuator>'), 1,
     "unrecognized element <jointpos> in <actuator>"),
    ("worldbody_attribute", mjcf().replace("<worldbody>", '<worldbody childclass="c">'), 1,
     "unrecognized attribute 'childclass' in element <worldbody>"),
    ("two_inertials", mjcf('<body name="b"><joint/><inertial pos="0 0 0" mass="1" diaginertia="1 1 1"/>\n'
                           '<inertial pos="0 0 0" mass="100" diaginertia="1 1 1"/></body>'), 2,
     "element <inertial> may appear only once in <body>"),
    ("keyword_of_a_boolean", mjcf(tail='<equality><connect body1="b" anchor="0 0 0" active="maybe"/></equality>'),
     1, "attribute 'active' of element <connect> is 'maybe', not true or false"),
    ("keyword_of_a_joint_equality", mjcf('<body name="b"><joint name="a"/><joint name="c"/><geom size="0.1"/>'
                                         '</body>', tail='<equality><joint joint1="a" joint2="c" active="yes"/>'
                                                         '</equality>'),
     1, "attribute 'active' of element <joint> is 'yes', not true or false"),
    ("keyword_of_limited", mjcf('<body name="b"><joint limited="True" range="0 1"/><geom size="0.1"/></body>'), 1,
     "attribute 'limited' of element <joint> is 'True', not true, false or auto"),
]


@pytest.mark.parametrize("case, text, line, fault", SCHEMA, ids=[c[0] for c in SCHEMA])
def test_what_the_schema_lacks_is_refused_naming_file_line_element_and_attribute(tmp_path, case, text, line,
                                                                                 fault):
    path = write(tmp_path, text)
    for read in READERS:
        with pytest.raises(ValueError) as error:
            read(path)
        assert str(error.value) == f"MJCF {path}: {path}({line}): schema violation: {fault}", case


def test_an_included_file_is_checked_where_its_include_stands(tmp_path):
    write(tmp_path, '<mujoco>\n<body name="c"><joint/><geom size="0.1" Size="1"/></body></mujoco>', "part.xml")
    path = write(tmp_path, mjcf(BODY + '<include file="part.xml"/>'))
    with pytest.raises(ValueError) as error:
        velkor.buildModelFromMJCF(path)
    assert str(error.value) == (f"MJCF {path}: {tmp_path}/part.xml(2): schema violation: unrecognized attribute "
                                "'Size' in element <geom>")
    # What the schema has inside a body is refused at the top of <mujoco>, where the include stands there.
    write(tmp_path, '<mujoco><compiler angle="radian"/></mujoco>', "settings.xml")
    write(tmp_path, mjcf('<body name="b"><include file="settings.xml"/><joint/><geom size="0.1"/></body>'), "in.xml")
    with pytest.raises(ValueError, match="unrecognized element <compiler> in <body>"):
        velkor.buildModelFromMJCF(tmp_path / "in.xml")


def test_what_mujoco_reads_and_this_reader_ignores_loads(tmp_path):
    # Attributes and elements of MuJoCo 2.2 that change neither the tree nor the inertias, in every part of
    # the document; the model is the same as without them.
    rich = mjcf(
        '<light name="l" directional="true" castshadow="false" pos="0 0 3" dir="0 0 -1"/>'
        '<camera name="c" pos="0 -2 1" xyaxes="1 0 0 0 1 2" fovy="45"/>'
        '<body name="b" mocap="false" user="1 2"><joint name="j" type="hinge" limited="true" range="-0.5 0.5" '
        'stiffness="2" springref="0.1" solreflimit="0.02 1" solimplimit="0.9 0.95 0.001" margin="0.01" '
        'group="1" user="3"/><geom size="0.1" friction="1 0.005 0.0001" condim="3" solref="0.02 1" '
        'solimp="0.9 0.95 0.001" priority="1" material="mat" rgba="1 0 0 1" fluidshape="ellipsoid"/>'
        '<site name="s" size="0.01" type="sphere"/><camera name="e" mode="track"/></body>',
        head='<compiler autolimits="true" exactmeshinertia="true" discardvisual="false" fusestatic="false">'
             '<lengthrange mode="muscle"/></compiler>'
             '<option timestep="0.002" integrator="RK4" cone="elliptic"><flag warmstart="enable"/></option>'
             '<size njmax="100" nconmax="50" nkey="1"/>'
             '<visual><global fovy="45" offwidth="640"/><quality shadowsize="2048"/><headlight active="1"/>'
             '<map znear="0.01"/><scale forcewidth="0.1"/><rgba fog="0 0 0 1"/></visual>'
             '<statistic extent="2" center="0 0 1"/>'
             '<default><default class="d"><motor gear="2" ctrlrange="-1 1"/><site rgba="0 1 0 1"/></default>'
             '</default>'
             '<custom><numeric name="n" data="1 2"/><text name="t" data="x"/>'
             '<tuple name="u"><element objtype="body" objname="b" prm="1"/></tuple></custom>'
             '<asset><texture name="tex" builtin="checker" width="8" height="8" rgb1="1 1 1" rgb2="0 0 0"/>'
             '<material name="mat" texture="tex" specular="0.5"/></asset>',
        tail='<contact><exclude body1="b" body2="world"/></contact>'
             '<tendon><fixed name="tf"><joint joint="j" coef="1"/></fixed></tendon>'
             '<actuator><motor name="m" joint="j" gear="1" ctrllimited="true" ctrlrange="-1 1" class="d"/>'
             '<position joint="j" kp="10"/><general joint="j" dyntype="none" gaintype="fixed"/></actuator>'
             '<sensor><jointpos joint="j" noise="0"/><framepos objtype="body" objname="b"/></sensor>'
             '<keyframe><key name="k" time="0" qpos="0.1"/></keyframe>')
    plain = velkor.buildModelFromMJCF(write(tmp_path, mjcf(), "plain.xml"))
    model = velkor.buildModelFromMJCF(write(tmp_path, rich))
    assert list(model.names) == list(plain.names)
    assert np.allclose(model.lowerPositionLimit, plain.lowerPositionLimit)
    assert model.inertias[1] == plain.inertias[1] and model.jointPlacements[1] == plain.jointPlacements[1]
    assert len(velkor.buildGeomFromMJCF(model, write(tmp_path, rich), velkor.COLLISION).geometryObjects) == 1


TET = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n"
TETRA = '<asset><mesh name="t" file="t.obj"/></asset>'

# (case, document, the other files beside it, what the message holds): what MuJoCo 2.2 refuses past its
# schema (each checked against MuJoCo 2.2.2), refused alike.
REFUSED = [
    ("range_lower_above_upper", mjcf(BODY.replace("-0.5 0.5", "0.5 -0.5")), {},
     "body 'b' joint 'j': range[0] should be smaller than range[1] (range='0.5 -0.5')"),
    ("range_of_no_width", mjcf(BODY.replace("-0.5 0.5", "0.5 0.5")), {}, "range[0] should be smaller than range[1]"),
    ("plane_in_a_moving_body", mjcf('<body name="b"><joint/><geom size="0.1"/><geom name="p" type="plane" '
                                    'size="1 1 1"/></body>'), {},
     "body 'b' geom 'p' (plane): plane and hfield only allowed in static bodies"),
    ("plane_below_a_moving_body", mjcf('<body name="b"><joint/><geom size="0.1"/><body name="c"><geom '
                                       'type="plane" size="1 1 1"/></body></body>'), {},
     "body 'c' geom #0 (plane): plane and hfield only allowed in static bodies"),
    ("hfield_without_its_asset", mjcf('<geom type="hfield" hfield="h"/>' + BODY), {},
     "body 'world' geom #0: hfield 'h' not found"),
    ("hfield_without_a_name", mjcf('<geom type="hfield"/>' + BODY), {},
     "body 'world' geom #0: an hfield geom needs an hfield attribute"),
    ("empty_default_class", mjcf(head='<default><default class=""><joint damping="1"/></default></default>'), {},
     "<default class=''>: empty class name"),
    ("include_of_an_empty_file", mjcf(BODY + '<include file="empty.xml"/>'), {"empty.xml": "<mujoco/>"},
     "empty.xml: empty include file (its first root element holds no element)"),
    ("include_whose_first_root_is_empty", mjcf(BODY + '<include file="two.xml"/>'),
     {"two.xml": '<mujoco></mujoco><mujoco><body name="c"><joint/><geom size="0.1"/></body></mujoco>'},
     "two.xml: empty include file"),
    # Each names the file, the line and the element.
    ("two_orientations_of_a_geom", mjcf('<body name="b"><joint/>\n<geom size="0.1" quat="1 0 0 0" zaxis="0 0 1"/></body>'),
     {}, "robot.xml(2): <geom>: more than one orientation attribute"),
    ("two_orientations_of_a_body", mjcf('\n<body name="b" quat="1 0 0 0" euler="0 0 0"><joint/><geom size="0.1"/></body>'),
     {}, "robot.xml(2): body 'b': more than one orientation attribute"),
    ("two_orientations_of_an_inertial", mjcf('<body name="b"><joint/>\n<inertial pos="0 0 0" mass="1" '
                                             'diaginertia="1 1 1" axisangle="0 0 1 0" xyaxes="1 0 0 0 1 0"/></body>'),
     {}, "robot.xml(2): body 'b' <inertial>: more than one orientation attribute"),
    ("two_orientations_of_a_default", mjcf(head='<default>\n<geom euler="0 0 0" quat="1 0 0 0"/></default>'), {},
     "robot.xml(2): <default> <geom>: more than one orientation attribute"),
    ("limited_without_range", mjcf('<body name="b">\n<joint name="j" limited="true"/><geom size="0.1"/></body>'), {},
     "robot.xml(2): body 'b' joint 'j': limited without a range"),
    ("inertial_without_pos", mjcf('<body name="b"><joint/>\n<inertial mass="1" diaginertia="1 1 1"/></body>'), {},
     "robot.xml(2): body 'b' <inertial>: missing attribute pos"),
    ("two_geoms_of_one_name", mjcf('<geom name="g" size="0.1"/>\n<body name="b"><joint/><geom name="g" size="0.1"/>'
                                   '</body>'), {}, "robot.xml(2): body 'b' geom 'g': another geom has the name 'g'"),
    ("shellinertia_of_a_primitive", mjcf('<body name="b"><joint/>\n<geom size="0.1" shellinertia="true"/></body>'), {},
     "robot.xml(2): body 'b' geom #0: shellinertia is only available for meshes, not for a sphere geom"),
    ("class_main_without_default", mjcf('<body name="b">\n<joint class="main"/><geom size="0.1"/></body>'), {},
     "robot.xml(2): <joint>: unknown default class 'main' (the file has no <default>)"),
    ("childclass_main_without_default", mjcf('\n<body name="b" childclass="main"><joint/><geom size="0.1"/></body>'),
     {}, "robot.xml(2): body 'b': unknown default childclass 'main'"),
    ("class_main_of_a_top_class_named_otherwise", mjcf('<body name="b"><joint/>\n<geom class="main" size="0.1"/></body>',
                                                       head='<default class="x"/>'), {},
     "robot.xml(2): <geom>: unknown default class 'main'"),
    ("mocap_body_with_a_joint", mjcf('\n<body name="b" mocap="true"><joint/><geom size="0.1"/></body>'), {},
     "robot.xml(2): body 'b': a mocap body must be a fixed child of the world"),
    ("mocap_body_inside_a_body", mjcf(BODY.replace("</body>", '\n<body name="m" mocap="true"><geom size="0.1"/></body>'
                                                              '</body>')), {},
     "robot.xml(2): body 'm': a mocap body must be a fixed child of the world"),
    ("unknown_mesh", mjcf('<body name="b"><joint/>\n<geom type="mesh" mesh="m"/></body>'), {},
     "robot.xml(2): body 'b' geom #0: mesh 'm' not found"),
    ("unknown_mesh_of_a_box", mjcf('<body name="b"><joint/>\n<geom type="box" mesh="m" size="1 1 1"/></body>'), {},
     "robot.xml(2): body 'b' geom #0: mesh 'm' not found"),
    ("unknown_hfield", mjcf('\n<geom type="hfield" hfield="h"/>' + BODY), {}, "robot.xml(2): body 'world' geom #0: "
     "hfield 'h' not found"),
    ("hfield_of_a_sphere", mjcf('\n<geom size="1" hfield="h"/>' + BODY,
                                head='<asset><hfield name="h" nrow="2" ncol="2" size="1 1 1 1"/></asset>'), {},
     "robot.xml(2): body 'world' geom #0: a sphere geom names the hfield 'h'"),
    ("mesh_file_not_there", mjcf(BODY, head='<asset>\n<mesh name="m" file="gone.obj"/></asset>'), {},
     "robot.xml(2): <asset><mesh name='m'>: mesh file '"),
    ("plane_fitted_to_a_mesh", mjcf('\n<geom type="plane" size="1 1 1" mesh="t"/>' + BODY, head=TETRA), {"t.obj": TET},
     "robot.xml(2): body 'world' geom #0: a plane geom cannot be fitted to the mesh 't'"),
    ("fitted_geom_with_fromto", mjcf('<body name="b"><joint/>\n<geom type="capsule" mesh="t" fromto="0 0 0 0 0 1" '
                                     'size="0.1"/></body>', head=TETRA), {"t.obj": TET},
     "robot.xml(2): body 'b' geom #0: fromto cannot be used with a geom fitted to a mesh"),
    ("fitted_geom_of_no_scale", mjcf('<body name="b"><joint/>\n<geom type="box" mesh="t" fitscale="0"/></body>',
                                     head=TETRA), {"t.obj": TET},
     "robot.xml(2): body 'b' geom #0: size 1 must be positive and finite, not 0"),
    ("group_that_is_no_integer", mjcf('<body name="b"><joint/>\n<geom size="0.1" group="x"/></body>'), {},
     "robot.xml(2): body 'b' geom #0: attribute 'group'='x' is not an integer"),
    ("fromto_with_a_pos", mjcf('<body name="b"><joint/>\n<geom type="capsule" size="0.1" fromto="0 0 0 0 0 1"/>'
                               '</body>', head='<default><geom pos="0 0 1"/></default>'), {},
     "robot.xml(2): body 'b' geom #0: both pos and fromto defined (pos='0 0 1')"),
    ("ball_range_not_from_zero", mjcf('<body name="b">\n<joint name="j" type="ball" limited="true" range="-1 1"/>'
                                      '<geom size="0.1"/></body>'), {},
     "robot.xml(2): body 'b' joint 'j': range[0] should be 0 in a ball joint (range='-1 1')"),
    ("two_equalities_of_one_name", mjcf(BODY + '<body name="c"><joint name="k"/><geom size="0.1"/></body>',
                                        tail='<equality><joint name="e" joint1="j" joint2="k"/>\n'
                                             '<weld name="e" body1="b" body2="c"/></equality>'), {},
     "robot.xml(2): <equality><weld name='e'>: another equality has the name 'e'"),
    ("two_hfields_of_one_name", mjcf(BODY, head='<asset><hfield name="h" nrow="2" ncol="2" size="1 1 1 1"/>\n'
                                                '<hfield name="h" nrow="2" ncol="2" size="1 1 1 1"/></asset>'), {},
     "robot.xml(2): <asset><hfield name='h'>: hfield 'h' is defined twice"),
    ("a_file_included_twice", mjcf(BODY + '<include file="c.xml"/>\n<include file="c.xml"/>'),
     {"c.xml": '<mujoco><geom size="0.1"/></mujoco>'},
     "robot.xml(2): <include file='c.xml'>: file '"),
]


def test_what_mujoco_loads_of_ranges_loads(tmp_path):
    # A ball's range starts at 0 and may end anywhere; a range of 0 0 with `limited` at auto is none.
    for joint in ['type="ball" limited="true" range="0 0"', 'type="ball" limited="true" range="0 -1"', 'range="0 0"']:
        model = velkor.buildModelFromMJCF(write(tmp_path, mjcf(f'<body name="b"><joint {joint}/><geom size="0.1"/>'
                                                               '</body>')))
        assert np.all(np.abs(model.upperPositionLimit) == np.finfo(float).max), joint


@pytest.mark.parametrize("case, text, others, fragment", REFUSED, ids=[c[0] for c in REFUSED])
def test_what_mujoco_refuses_beyond_its_schema_is_refused(tmp_path, case, text, others, fragment):
    for name, other in others.items():
        write(tmp_path, other, name)
    path = write(tmp_path, text)
    for read in READERS:
        with pytest.raises(ValueError) as error:
            read(path)
        assert str(error.value).startswith(f"MJCF {path}: ") and fragment in str(error.value), (case, error.value)


def test_includes_are_joined_to_the_main_files_folder_as_mujoco_joins_them(tmp_path):
    # An absolute path too: MuJoCo 2.2 puts the main file's folder before it, so that it names no file.
    part = write(tmp_path, '<mujoco><body name="c"><joint/><geom size="0.1"/></body></mujoco>', "part.xml")
    path = write(tmp_path, mjcf(BODY + f'<include file="{part}"/>'))
    with pytest.raises(ValueError, match=re.escape(f"{tmp_path}/{part}: cannot open file")):
        velkor.buildModelFromMJCF(path)
    # The first root of an included file gives its children, whatever its name, as MuJoCo reads it.
    write(tmp_path, '<fragment><body name="c"><joint/><geom size="0.1"/></body></fragment>', "part.xml")
    assert list(velkor.buildModelFromMJCF(write(tmp_path, mjcf(BODY + '<include file="part.xml"/>'))).names) == [
        "universe", "j", "joint1"]


def test_stl_coordinates_beyond_the_bound_mujoco_reads_are_refused(tmp_path):
    def stl(name, s):
        import struct
        triangles = [((0, 0, 0), (s, 0, 0), (0, s, 0)), ((0, 0, 0), (0, s, 0), (0, 0, s)),
                     ((0, 0, 0), (0, 0, s), (s, 0, 0)), ((s, 0, 0), (0, 0, s), (0, s, 0))]
        data = b"\0" * 80 + struct.pack("<I", len(triangles))
        for t in triangles:
            data += struct.pack("<3f", 0, 0, 0) + b"".join(struct.pack("<3f", *v) for v in t) + b"\0\0"
        (tmp_path / name).write_bytes(data)

    path = write(tmp_path, mjcf('<body name="b"><joint/><geom type="mesh" mesh="m"/></body>',
                                head='<asset><mesh name="m" file="m.stl"/></asset>'))
    stl("m.stl", 1e9)
    model = velkor.buildModelFromMJCF(path)
    assert len(velkor.buildGeomFromMJCF(model, path, velkor.COLLISION).geometryObjects) == 1
    for size in [1e30, 2.0 ** 31]:
        stl("m.stl", size)
        for read in [velkor.buildModelFromMJCF, lambda p: velkor.buildGeomFromMJCF(model, p, velkor.COLLISION)]:
            with pytest.raises(ValueError, match="vertex coordinates in STL file .*m.stl' exceed maximum bounds"):
                read(path)


def test_every_entry_of_the_schema_is_as_mujoco_has_it(tmp_path):
    # MuJoCo 2.2.2's verdict on each attribute of each element, on an unknown one and on an element given
    # twice (data/mjcf-schema-mujoco.json, made by scripts/robot-files/check_mjcf_schema.py --write).
    verdicts = json.load(open(os.path.join(os.path.dirname(__file__), "data", "mjcf-schema-mujoco.json")))["verdicts"]
    wrong = []
    for k, (path, attribute, refused) in enumerate(verdicts):
        inner = f"<{path[-1]}/><{path[-1]}/>" if attribute == "(twice)" else f'<{path[-1]} {attribute}="0"/>'
        for name in reversed(path[:-1]):
            inner = f"<{name}>{inner}</{name}>"
        file = write(tmp_path, inner, f"{k}.xml")
        try:
            velkor.buildModelFromMJCF(file)
            message = ""
        except ValueError as error:
            message = str(error)
        # (A value that is no keyword, such as limited="0", is refused too, by the keyword check.)
        ours = "schema violation: unrecognized" in message or "may appear only once" in message
        if ours != refused:
            wrong.append(f"{'/'.join(path)} {attribute}: MuJoCo {'refuses' if refused else 'accepts'} it; {message}")
    assert not wrong, f"{len(wrong)} of {len(verdicts)}:\n" + "\n".join(wrong[:20])
