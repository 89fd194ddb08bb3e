"""Small MJCF documents whose models MuJoCo 2.2.2 compiled once: scripts/robot-files/make_mjcf_references.py
writes what it made of each into data/mjcf-mujoco-cases.json, and test_mjcf_mujoco.py holds the reader to
it: CASES, which MuJoCo loads, and REFUSED, which it refuses, with its reason. Every body of CASES has one
hinge or slide joint at its origin (or a free joint), so that a body's inertia is its joint's and MuJoCo's
qpos is the configuration."""
import os
import re

# An irregular convex pebble: its centre of volume is not its origin and its principal axes are not the file's.
PEBBLE = (
    "v 0.071 0.134 0.279\nv -0.029 -0.169 0.063\nv 0.063 0.021 0.412\nv 0.058 0.034 -0.096\n"
    "v -0.035 0.118 0.06\nv 0.061 -0.168 -0.037\nv -0.045 -0.108 0.231\nv -0.054 -0.083 0.083\n"
    "v -0.013 -0.055 0.006\n"
    "f 5 1 4\nf 5 3 1\nf 9 2 8\nf 9 8 5\nf 9 5 4\nf 7 8 2\nf 7 5 8\nf 7 3 5\nf 6 2 9\nf 6 9 4\nf 6 7 2\n"
    "f 6 3 7\nf 6 4 1\nf 6 1 3\n")


def document(body, head="", tail=""):
    return f'<mujoco model="m">{head}<worldbody>{body}</worldbody>{tail}</mujoco>'


ARM = ('<body name="a" pos="0.1 0 0.2" euler="10 20 30"><joint name="ja" axis="0 1 0"/>{a}'
       '<body name="b" pos="0.3 0.1 0"><joint name="jb" axis="1 0 1"/>{b}'
       '<body name="c" pos="0 0 0.4"><joint name="jc" type="slide" axis="0 0 1"/>{c}</body></body></body>')
PEBBLE_ASSET = '<asset><mesh name="p" file="pebble.obj"{}/></asset>'


def arm(a, b, c, head="", tail="", **files):
    return dict({"robot.xml": document(ARM.format(a=a, b=b, c=c), head, tail)}, **files)


def fitted(kind, extra="", compiler=""):
    geom = f'<geom type="{kind}" mesh="p" pos="0.05 -0.02 0.1" euler="20 -30 40"{extra}/>'
    return arm(geom, '<geom type="box" size="0.1 0.05 0.02"/>', '<geom size="0.05"/>',
               head=compiler + PEBBLE_ASSET.format(""), **{"pebble.obj": PEBBLE})


MESH = '<geom type="mesh" mesh="p"/>'
# The reader's mesh inertias are the exact volume integrals, which MuJoCo 2.2 computes with this setting.
EXACT = '<compiler exactmeshinertia="true"/>'
BOX = '<geom type="box" size="0.1 0.2 0.3"/>'
TWO_FREE = ('<body name="a" pos="0.1 0.2 0.3" euler="10 20 30"><freejoint/><geom size="0.1"/></body>'
            '<body name="b" pos="1 0 0" euler="0 0 30"><freejoint/><geom type="box" size="0.1 0.2 0.3"/></body>')

# name: the files (the first one read).
CASES = {
    # Mesh scales from the top class, from the mesh's class and through nested classes.
    "mesh_scale_from_the_top_class": arm(MESH, BOX, MESH, head=EXACT + '<default><mesh scale="2 1 0.5"/></default>' +
                                         PEBBLE_ASSET.format(""), **{"pebble.obj": PEBBLE}),
    "mesh_scale_from_a_class": arm(MESH, MESH, BOX, head=EXACT + '<default><default class="big"><mesh scale="3 3 3"/>'
                                   '</default></default>' + PEBBLE_ASSET.format(' class="big"'),
                                   **{"pebble.obj": PEBBLE}),
    "mesh_scale_through_nested_classes": arm(
        MESH, '<geom type="mesh" mesh="q"/>', MESH,
        head=EXACT + '<default><mesh scale="0.5 0.5 0.5"/><default class="wide"><mesh scale="2 1 1"/>'
             '<default class="wider"><geom density="300"/></default></default></default>'
             '<asset><mesh name="p" file="pebble.obj" class="wider"/>'
             '<mesh name="q" file="pebble.obj" class="wide" scale="1 1 3"/></asset>',
        **{"pebble.obj": PEBBLE}),
    # A mesh written in its reference frame, then scaled.
    "mesh_reference_frame_then_scale": arm(
        MESH, BOX, MESH, head=EXACT + '<asset><mesh name="p" file="pebble.obj" scale="1 2 0.5" refpos="0.01 0.02 0.1" '
                              'refquat="0.9 0.1 -0.3 0.2"/></asset>', **{"pebble.obj": PEBBLE}),
    # Default sections merged in document order, from an include too.
    "two_default_sections": arm(BOX, BOX, BOX, head='<default><geom density="100"/></default>'
                                                    '<default><joint armature="0.1"/><geom size="0.2"/></default>'),
    "two_default_sections_reversed": arm(BOX, BOX, BOX, head='<default><joint armature="0.1"/><geom size="0.2"/>'
                                                             '</default><default><geom density="100"/></default>'),
    "default_sections_from_an_include": arm(
        '<geom class="heavy" type="box" size="0.1 0.2 0.3"/>', BOX, BOX,
        head='<default><geom density="50"/><default class="heavy"><geom density="5000"/></default></default>'
             '<include file="more.xml"/>',
        **{"more.xml": '<mujoco><default class="main"><geom density="500"/><joint armature="0.2"/></default>'
                       '</mujoco>'}),
    "top_class_named_by_its_section": arm('<geom class="x" type="box" size="0.1 0.2 0.3"/>', BOX, BOX,
                                          head='<default class="x"><geom density="20"/></default>'),
    # Primitives fitted to a mesh: to its box of inertia, to its bounding box, scaled.
    **{f"fitted_{kind}": fitted(kind) for kind in ["box", "sphere", "capsule", "cylinder", "ellipsoid"]},
    **{f"fitted_{kind}_to_the_bounding_box": fitted(kind, compiler='<compiler fitaabb="true"/>')
       for kind in ["box", "sphere", "capsule", "cylinder", "ellipsoid"]},
    "fitted_capsule_scaled": fitted("capsule", ' fitscale="1.5"'),
    "fitted_box_to_the_bounding_box_scaled": fitted("box", ' fitscale="0.5" mass="2"', '<compiler fitaabb="true"/>'),
    # Given both, MuJoCo takes the full inertia; an integer attribute is its leading integer.
    "diaginertia_with_fullinertia": arm('<inertial pos="0.1 0 0" mass="2" diaginertia="1 1 1" '
                                        'fullinertia="0.3 0.2 0.25 0.01 -0.02 0.03"/>', BOX, BOX),
    "group_of_two_numbers": arm('<geom type="box" size="0.1 0.2 0.3" group="1 2"/><geom size="0.3" group="2 1"/>',
                                BOX, BOX, head='<default><geom group="1"/></default><compiler inertiagrouprange="1 1"/>'),
    "clock_sensor": arm(BOX, BOX, BOX, tail='<sensor><clock name="t"/></sensor>'),
    # Welds: relpose and anchor, each alone, none, a relpose whose quaternion is zero, to the world.
    "weld_relpose_and_anchor": {"robot.xml": document(TWO_FREE, tail='<equality><weld body1="a" body2="b" '
                                                      'relpose="0.1 0.2 0.3 0 1 0 0" anchor="0.5 0.2 0.1"/>'
                                                      '</equality>')},
    "weld_anchor": {"robot.xml": document(TWO_FREE, tail='<equality><weld body1="a" body2="b" anchor="0.5 0.2 0.1"/>'
                                          '</equality>')},
    "weld_relpose": {"robot.xml": document(TWO_FREE, tail='<equality><weld body1="a" body2="b" '
                                           'relpose="-0.3 0 0.5 0.5 0.5 0.5 0.5"/></equality>')},
    "weld_file_pose": {"robot.xml": document(TWO_FREE, tail='<equality><weld body1="a" body2="b"/></equality>')},
    "weld_relpose_of_zero_quaternion": {"robot.xml": document(
        TWO_FREE, tail='<equality><weld body1="b" body2="a" relpose="1 2 3 0 0 0 0" anchor="0 0 0.2"/></equality>')},
    "weld_to_the_world": {"robot.xml": document(TWO_FREE, tail='<equality><weld body1="b" relpose="0 0 1 0 0 1 0" '
                                                'anchor="0.3 0 0"/></equality>')},
    # The world of a model whose root is a top body at the world's origin, either way round.
    "weld_to_the_world_of_a_root_body": {"robot.xml": document(
        '<body name="base"><geom size="0.1"/><body name="a" pos="0.1 0.2 0.3" euler="10 20 30"><joint/>'
        '<geom size="0.1"/></body></body>',
        tail='<equality><weld body1="a" relpose="0 0 1 0 0 1 0" anchor="0.3 0 0"/>'
             '<weld body1="world" body2="a" anchor="0 0.1 0"/></equality>')},
    # A geom's orientation and its class's: MuJoCo takes the first of euler, zaxis, xyaxes, axisangle, quat.
    "orientations_of_a_class_and_its_geom": arm(
        '<geom class="e" type="box" size="0.1 0.2 0.3" quat="0.9 0.1 0.2 0.3"/>'
        '<geom class="z" type="box" size="0.05 0.1 0.2" pos="0.1 0 0" xyaxes="0 1 0 -1 0 0.5"/>',
        '<geom class="a" type="box" size="0.1 0.2 0.3" zaxis="1 1 0"/>', BOX,
        head='<default><default class="e"><geom euler="10 20 30"/></default><default class="z"><geom zaxis="1 1 0"/>'
             '</default><default class="a"><geom axisangle="1 0 0 40"/></default></default>'),
    # Boxes along fromto, turned about it as MuJoCo turns them.
    "boxes_along_fromto": arm('<geom type="box" size="0.05" fromto="0.1 0 0 0.3 0.1 0.4"/>',
                              '<geom type="box" size="0.05" fromto="0 0 0 0 0 0.3"/>', BOX),
    # Compiler switches: the geoms that collide with nothing dropped with their mass (and nothing of them
    # checked: a flat mesh, a negative size), mesh files taken in meshdir without their folders.
    "discardvisual": arm('<geom type="box" size="0.1 0.2 0.3" contype="0" conaffinity="1"/>'
                         '<geom size="0.3" contype="0" conaffinity="0"/>',
                         BOX + '<geom class="visual" type="mesh" mesh="flat"/>', '<geom size="-1" class="visual"/>' + BOX,
                         head='<compiler discardvisual="true"/><default><default class="visual">'
                              '<geom contype="0" conaffinity="0"/></default></default>'
                              '<asset><mesh name="flat" file="flat.obj"/></asset>',
                         **{"flat.obj": "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 4\nf 1 4 3\n"}),
    "strippath": arm(MESH, BOX, MESH, head=EXACT + '<compiler meshdir="meshes" strippath="true"/>'
                                              '<asset><mesh name="p" file="sub/dir/pebble.obj"/></asset>',
                     **{"meshes/pebble.obj": PEBBLE}),
    # Loaded as MuJoCo loads them: the empty class of a file without <default>, a mesh no geom uses whose
    # scale flattens it, an OBJ file of vertices only (their hull).
    "empty_class_without_default": {"robot.xml": document(
        '<body name="a" childclass=""><joint name="ja" class=""/><geom class="" type="box" size="0.1 0.2 0.3"/>'
        '</body>', tail='<equality><joint class="" joint1="ja" polycoef="0.1 0 0 0 0" active="false"/></equality>')},
    "unused_mesh_of_zero_scale": arm(BOX, BOX, BOX, head='<asset><mesh name="q" file="pebble.obj" scale="1 0 1"/>'
                                                         '</asset>', **{"pebble.obj": PEBBLE}),
    "obj_of_vertices_only": arm(MESH, BOX, '<geom type="box" mesh="p"/>', head=EXACT + PEBBLE_ASSET.format(""),
                                **{"pebble.obj": "".join(line + "\n" for line in PEBBLE.splitlines()
                                                         if line.startswith("v "))}),
    # Constraints inactive at the start, by their own active or their class's, hold nothing.
    "weld_and_inactive_constraints": {"robot.xml": document(
        TWO_FREE, head='<default><default class="off"><equality active="false"/></default></default>',
        tail='<equality><connect body1="a" body2="b" anchor="0 0 0" active="false"/>'
             '<weld body1="a" body2="b" anchor="0.5 0.2 0.1"/><weld class="off" body1="b"/>'
             '<weld body1="a" relpose="0 0 1 1 0 0 0" active="false"/></equality>')},
}

TET = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n"
FLAT = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 4\nf 1 4 3\n"
ONE = '<body name="a">\n<joint name="ja"/><geom size="0.1"/></body>'
TWO = ONE + '\n<body name="b"><joint name="jb"/><geom size="0.1"/></body>'

# name: (the files (the first one read), what the reader's refusal says). Documents that MuJoCo 2.2.2 refuses
# past its schema: make_mjcf_references.py stores its reason, and test_mjcf_mujoco.py holds the reader's
# refusal to name its file and line, and the element, object and attributes MuJoCo names. Each element
# MuJoCo names stands on a line of its own.
REFUSED = {
    "free_joint_in_a_child_body": ({"robot.xml": document(
        '<body name="a"><freejoint/><geom size="0.1"/>\n<body name="b"><freejoint/><geom size="0.1"/></body></body>')},
        "body 'b': free joint can only be used on top level"),
    "ball_followed_by_a_hinge": ({"robot.xml": document(
        '\n<body name="a"><joint type="ball"/><joint name="h"/><geom size="0.1"/></body>')},
        "body 'a': ball followed by rotation (the hinge joint 'h'"),
    "ball_followed_by_a_slide_and_a_hinge": ({"robot.xml": document(
        '\n<body name="a"><joint type="ball"/><joint type="slide"/><joint name="h"/><geom size="0.1"/></body>')},
        "body 'a': ball followed by rotation (the hinge joint 'h'"),
    "seven_degrees_of_freedom_in_a_body": ({"robot.xml": document(
        '\n<body name="a"><joint type="ball"/><joint type="slide"/><joint type="ball"/><geom size="0.1"/></body>')},
        "body 'a': more than 6 dofs in one body (7)"),
    "fullinertia_with_quat": ({"robot.xml": document(
        '<body name="a"><joint/>\n<inertial pos="0 0 0" mass="1" fullinertia="0.3 0.4 0.5 0 0 0" quat="0 1 0 0"/>'
        '</body>')}, "body 'a' <inertial>: fullinertia and quat both given"),
    **{f"unknown_class_of_{tag}": ({"robot.xml": document(TWO, tail='<equality>\n<' + tag + ' class="nope" ' + rest +
                                                          '/></equality>')}, f"<{tag}>: unknown default class 'nope'")
       for tag, rest in [("weld", 'body1="a" body2="b"'), ("connect", 'body1="a" body2="b" anchor="0 0 0"'),
                         ("joint", 'joint1="ja" joint2="jb"')]},
    "unknown_class_of_a_site": ({"robot.xml": document('<body name="a"><joint/><geom size="0.1"/>\n<site class="x"/>'
                                                       '</body>', head="<default/>")}, "<site>: unknown default class 'x'"),
    "empty_childclass_in_a_file_with_default": ({"robot.xml": document(
        '\n<body name="a" childclass=""><joint/><geom size="0.1"/></body>', head="<default/>")},
        "body 'a': unknown default childclass ''"),
    "include_with_children": ({"robot.xml": document(ONE + '\n<include file="x.xml"><geom size="5"/></include>'),
                               "x.xml": '<mujoco><geom size="0.1"/></mujoco>'},
                              "<include file='x.xml'>: an <include> cannot have children"),
    "include_without_file": ({"robot.xml": document(ONE + "\n<include/>")},
                             "<include>: required attribute missing: 'file'"),
    "include_of_a_missing_file": ({"robot.xml": document(ONE + '\n<include file="gone.xml"/>')},
                                  "<include file='gone.xml'>: "),
    "include_of_an_empty_file": ({"robot.xml": document(ONE + '\n<include file="empty.xml"/>'), "empty.xml": ""},
                                 "<include file='empty.xml'>: "),
    "diaginertia_breaking_the_triangle_inequality": ({"robot.xml": document(
        '\n<body name="a"><joint/><inertial pos="0 0 0" mass="1" diaginertia="0.1 0.1 1"/></body>')},
        "body 'a': inertia must satisfy A + B >= C"),
    "turned_fullinertia_of_a_static_body_breaking_it": ({"robot.xml": document(
        '\n<body name="s"><inertial pos="0 0 0" mass="1" fullinertia="0.4 0.4 0.3 0.3 0 0"/></body>' + TWO)},
        "body 's': inertia must satisfy A + B >= C"),
    "hfield_without_size": ({"robot.xml": document(ONE, head='<asset>\n<hfield name="h" nrow="3" ncol="3"/></asset>')},
                            "<asset><hfield name='h'>: required attribute missing: 'size'"),
    "hfield_of_three_sizes": ({"robot.xml": document(ONE, head='<asset>\n<hfield name="h" nrow="3" ncol="3" '
                                                             'size="1 1 1"/></asset>')},
                              "<asset><hfield name='h'>: attribute 'size' does not have enough data"),
    # Refused by the geometry reader where the model reader does not read the mesh.
    "flat_mesh_of_the_world": ({"robot.xml": document('<geom type="mesh" mesh="f"/>' + ONE,
                                                      head='<asset>\n<mesh name="f" file="f.obj"/></asset>'),
                                "f.obj": FLAT}, "lie in one plane: they have no convex hull"),
    "flat_mesh_of_vertices_only": ({"robot.xml": document('<body name="a"><joint/><geom type="mesh" mesh="f"/></body>',
                                                          head='<asset>\n<mesh name="f" file="f.obj"/></asset>'),
                                    "f.obj": "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"},
                                   "lie in one plane: they have no convex hull"),
    "zero_scale_mesh_giving_a_mass": ({"robot.xml": document(
        '<body name="a"><joint/><geom size="0.1"/><geom type="mesh" mesh="t" group="4"/></body>',
        head='<asset>\n<mesh name="t" file="t.obj" scale="1 0 1"/></asset>'), "t.obj": TET},
        "mesh scale must be finite and not zero, not (1 0 1)"),
}


def mujoco_reason(message):
    """What MuJoCo's refusal names: the line (0 when none), the element or object, and the single-word
    attributes and names it quotes (the file name of a path)."""
    line = re.search(r"line =? ?(\d+)", message)
    element = re.search(r"Element '([^']*)'", message) or re.search(r"Object name = ([^,]*),", message)
    quoted = [q.rsplit("/", 1)[-1] for q in re.findall(r"'([^' ]+)'", message.split(" Element '")[0])]
    return int(line.group(1)) if line else 0, element.group(1) if element else "", quoted


def names_the_reason(ours, theirs, file):
    """Whether the reader's refusal `ours` names the line of `file`, the element (or object) and the quoted
    names of MuJoCo's refusal `theirs`."""
    line, element, quoted = mujoco_reason(theirs)
    return ((line == 0 or f"{os.path.basename(file)}({line})" in ours) and
            (not element or re.search(r"\b" + re.escape(element) + r"\b", ours) is not None) and
            all(q in ours for q in quoted))

