"""Hostile description files through every reader: each call runs in its own interpreter under a time limit,
so that a hang or a crash (a stack overflow in a recursive parser) fails the case instead of the test run,
and each must raise the given exception naming the file and the element."""
import concurrent.futures
import json
import os
import subprocess
import sys
import textwrap

import pytest

import velkor
from mjcf_hfield_cases import binary, png

LIMIT = "5000"  # the nesting the readers accept, as the README tells it


def nested(open_tag, close_tag, depth):
    return open_tag * depth + close_tag * depth


INERTIA = '<inertia ixx="1" ixy="{p}" ixz="{p}" iyy="1" iyz="{p}" izz="1"/>'


def urdf_link(name, inertial="", extra=""):
    return f'<link name="{name}">{inertial}{extra}</link>'


def urdf_inertial(products="0", rpy="0 0 0", xyz="0 0 0"):
    return (f'<inertial><origin xyz="{xyz}" rpy="{rpy}"/><mass value="1"/>' + INERTIA.format(p=products) +
            "</inertial>")


def urdf_joint(name, parent, child, kind="revolute", xyz="0 0 0"):
    return (f'<joint name="{name}" type="{kind}"><parent link="{parent}"/><child link="{child}"/>'
            f'<origin xyz="{xyz}"/><axis xyz="0 0 1"/><limit effort="1" velocity="1" lower="-1" upper="1"/>'
            "</joint>")


def urdf(*parts):
    return '<robot name="r">' + "".join(parts) + "</robot>"


SPHERE = '<collision><geometry><sphere radius="0.1"/></geometry></collision>'
MASS = urdf_inertial()

SDF_HEAD = '<sdf version="1.9"><model name="m">'


def sdf(*parts):
    return SDF_HEAD + "".join(parts) + "</model></sdf>"


def sdf_joint(name, parent, child):
    return (f'<joint name="{name}" type="revolute"><parent>{parent}</parent><child>{child}</child>'
            "<axis><xyz>0 0 1</xyz></axis></joint>")


def mjcf(worldbody, head=""):
    return f"<mujoco>{head}<worldbody>{worldbody}</worldbody></mujoco>"


MJCF_BODY = '<body name="b"><joint name="j" pos="{pos}"/>{content}</body>'
TET = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n"

# The readers of each format, as Python expressions of `path`. A geometry reader is given the model of the
# same file when the model reader takes it, else an empty model (its own refusal comes first).
READERS = {
    "urdf": ["velkor.buildModelFromUrdf(path)", "velkor.buildModelFromXML(text)",
             "velkor.buildGeomFromUrdf(model_of(lambda: velkor.buildModelFromUrdf(path)), path, velkor.COLLISION)",
             "velkor.buildGeomFromUrdfString(model_of(lambda: velkor.buildModelFromXML(text)), text, velkor.VISUAL)"],
    "sdf": ["velkor.buildModelFromSdf(path, '')",
            "velkor.buildGeomFromSdf(model_of(lambda: velkor.buildModelFromSdf(path, '')[0]), path, velkor.COLLISION)"],
    "xml": ["velkor.buildModelFromMJCF(path)",
            "velkor.buildGeomFromMJCF(model_of(lambda: velkor.buildModelFromMJCF(path)), path, velkor.COLLISION)"],
    "srdf": ["velkor.loadReferenceConfigurations(velkor.Model(), path)",
             "velkor.removeCollisionPairs(velkor.Model(), velkor.GeometryModel(), path)"],
}
MODEL_READERS = {kind: readers[:2] if kind == "urdf" else readers[:1] for kind, readers in READERS.items()}

CHILD = textwrap.dedent("""
    import json, os, sys
    import velkor
    path = sys.argv[1]
    text = open(path, errors="replace").read() if os.path.exists(path) else ""

    def model_of(read):
        try:
            return read()
        except Exception:
            return velkor.Model()
    try:
        eval(sys.argv[2])
        print(json.dumps(["no exception", ""]))
    except Exception as e:
        print(json.dumps([type(e).__name__, str(e)]))
""")

# (case, {file name: text}, the file read, readers, exception, what the message names). "{path}" stands for
# the file read, which a string reader calls "XML string".
CASES = [
    ("self_joint", {"self.urdf": urdf(urdf_link("l1", MASS, SPHERE), urdf_link("l2", MASS, SPHERE),
                                      urdf_joint("j1", "l1", "l2"), urdf_joint("j2", "l2", "l2"))},
     "self.urdf", "urdf", "ValueError", ["URDF {path}: joint 'j2' has link 'l2' for both parent and child"]),
    ("two_parents", {"loop.urdf": urdf(urdf_link("l1", MASS), urdf_link("l2", MASS), urdf_link("l3", MASS),
                                       urdf_joint("j1", "l1", "l2"), urdf_joint("j2", "l2", "l3"),
                                       urdf_joint("j3", "l1", "l3"))},
     "loop.urdf", "urdf", "ValueError",
     ["URDF {path}: link 'l3' is the child of both joint 'j2' and joint 'j3'"]),
    ("detached_loop", {"ring.urdf": urdf(urdf_link("l1", MASS), urdf_link("l2", MASS), urdf_link("l3", MASS),
                                         urdf_joint("j2", "l2", "l3"), urdf_joint("j3", "l3", "l2"))},
     "ring.urdf", "urdf", "ValueError",
     ["URDF {path}: link 'l2' is not reached from the root link 'l1': the joints above it form a loop"]),
    ("urdf_depth", {"deep.urdf": urdf(urdf_link("l0"), nested("<x>", "</x>", 60000))}, "deep.urdf", "urdf",
     "ValueError", ["URDF {path}: element <x> at line 1 is nested 5001 elements deep"]),
    ("urdf_depth_behind_quoted_markup",  # a quoted "/>" neither closes nor empties the element
     {"quoted.urdf": urdf(urdf_link("l0"), nested('<x a="/>">', "</x>", 60000))}, "quoted.urdf", "urdf",
     "ValueError", ["URDF {path}: element <x> at line 1 is nested 5001 elements deep"]),
    ("urdf_rotated_product_of_inertia",
     {"inertia.urdf": urdf(urdf_link("a", urdf_inertial(products="1e308", rpy="0.3 0.2 0.1")))}, "inertia.urdf",
     "urdf_model", "ValueError", ["URDF {path}: link 'a': its inertia", "is not finite"]),
    ("urdf_lever_beyond_range",
     {"lever.urdf": urdf(urdf_link("a"), urdf_link("b"), urdf_link("c", MASS),
                         urdf_joint("f1", "a", "b", "fixed", "1e308 0 0"),
                         urdf_joint("f2", "b", "c", "fixed", "1e308 0 0"))},
     "lever.urdf", "urdf_model", "ValueError", ["URDF {path}: link 'c': its placement", "is not finite"]),
    ("urdf_geometry_beyond_range",
     {"far.urdf": urdf(urdf_link("a"), urdf_link("b", "", '<collision><origin xyz="1e308 0 0"/><geometry><sphere '
                                                          'radius="1"/></geometry></collision>'
                                                          '<visual><origin xyz="1e308 0 0"/><geometry><sphere '
                                                          'radius="1"/></geometry></visual>'),
                       urdf_joint("f", "a", "b", "fixed", "1e308 0 0"))},
     "far.urdf", "urdf_geometry", "ValueError", ["URDF {path}: link 'b' geometry 0", "is not finite"]),
    ("urdf_chain_too_deep",
     {"chain.urdf": urdf(urdf_link("l0", MASS), *(urdf_link(f"l{i}", MASS) + urdf_joint(f"j{i}", f"l{i - 1}", f"l{i}")
                                                  for i in range(1, 8300)))},
     "chain.urdf", "urdf_model", "ValueError", ["URDF {path}: joint 'j8", "the kinematic tree is too deep to be held"]),
    ("sdf_depth", {"deep.sdf": sdf('<link name="l"/>', nested("<x>", "</x>", 60000))}, "deep.sdf", "sdf",
     "ValueError", ["SDF {path}: element <x> at line 1 is nested 5001 elements deep"]),
    ("sdf_rotated_product_of_inertia",
     {"inertia.sdf": sdf('<link name="a"><inertial><pose>0 0 0 0.3 0.2 0.1</pose><mass>1</mass><inertia>'
                         "<ixx>1</ixx><ixy>1e308</ixy><ixz>1e308</ixz><iyy>1</iyy><iyz>1e308</iyz><izz>1</izz>"
                         "</inertia></inertial></link>")},
     "inertia.sdf", "sdf_model", "ValueError", ["SDF {path}: link 'a': its inertia", "is not finite"]),
    ("sdf_self_joint", {"self.sdf": sdf('<link name="a"/><link name="b"/>', sdf_joint("j1", "a", "b"),
                                        sdf_joint("j2", "b", "b"))},
     "self.sdf", "sdf", "ValueError", ["SDF {path}: joint 'j2' has link 'b' for both parent and child"]),
    # The messages the SDF graph reading gives its two refusals, with the file named.
    ("sdf_without_a_model", {"world.sdf": '<sdf version="1.9"><world name="w"/></sdf>'}, "world.sdf", "sdf",
     "ValueError", ["SDF {path}: The sdf model does not contain model element"]),
    ("sdf_joint_to_the_world", {"fix.sdf": sdf('<link name="a"/><joint name="fix" type="fixed"><parent>world</parent>'
                                               '<child>a</child></joint>')},
     "fix.sdf", "sdf", "ValueError", ["SDF {path}: Parent of fix doesn't exist"]),
    # A chain of joint equalities, refused naming both.
    ("mjcf_chain_of_mimic_joints",
     {"chain.xml": mjcf('<body name="a"><joint name="j1"/><geom size="0.1"/><body name="b"><joint name="j2"/>'
                        '<geom size="0.1"/><body name="c"><joint name="j3"/><geom size="0.1"/></body></body></body>')
      .replace("</mujoco>", '<equality>\n<joint joint1="j2" joint2="j1"/>\n<joint joint1="j3" joint2="j2"/>'
                            '</equality></mujoco>')},
     "chain.xml", "xml_model", "ValueError",
     ["MJCF {path}: {path}(3): <equality><joint> #1 <joint joint1='j3' joint2='j2'>: joint 'j3' would mimic joint "
      "'j2', itself a mimic joint (by {path}(2): <equality><joint> #0"]),
    ("mjcf_depth_of_defaults",
     {"defaults.xml": "<mujoco><default>" + nested('<default class="c">', "</default>", 30000) + "</default>"
                      "<worldbody/></mujoco>"},
     "defaults.xml", "xml", "ValueError", ["MJCF {path}: element <default> at line 1 is nested 5001 elements deep"]),
    ("mjcf_depth_across_an_include",
     {"outer.xml": mjcf(nested("<body>", "</body>", 3000).replace("</body>", '<include file="inner.xml"/></body>', 1)),
      "inner.xml": "<mujoco>" + nested("<body>", "</body>", 3000) + "</mujoco>"},
     "outer.xml", "xml", "ValueError", ["MJCF ", "inner.xml: element <body> at line 1 is nested 5001 elements deep"]),
    ("mjcf_body_outside_worldbody", {"fragment.xml": '<mujoco><body name="b"><geom size="1"/></body></mujoco>'},
     "fragment.xml", "xml", "ValueError", ["MJCF {path}: {path}(1): <body name='b'> lies outside <worldbody>"]),
    ("mjcf_moving_body_without_mass", {"massless.xml": mjcf(MJCF_BODY.format(pos="0 0 0", content=""))},
     "massless.xml", "xml_model", "ValueError",
     ["MJCF {path}: {path}(1): body 'b': mass and inertia of moving bodies must be larger than 1e-15"]),
    ("mjcf_lever_beyond_range",
     {"lever.xml": mjcf(MJCF_BODY.format(pos="1e308 0 0", content='<geom size="1"/>'))}, "lever.xml",
     "xml_model", "ValueError", ["MJCF {path}: link 'b': its inertia in the frame of joint 'j' is not finite"]),
    ("srdf_depth", {"deep.srdf": '<robot name="r">' + nested("<x>", "</x>", 30000) + "</robot>"}, "deep.srdf",
     "srdf", "ValueError", ["SRDF {path}: element <x> at line 1 is nested 5001 elements deep"]),
    # Seven files of a few bytes, each including the next eight times, which would read the last one 8^6
    # times over: a file is read once, as MuJoCo reads it, and its second <include> refused.
    ("mjcf_includes_fanning_out",
     {"fan0.xml": mjcf('<include file="fan1.xml"/>' * 8),
      **{f"fan{k}.xml": "<mujoco>" + f'<include file="fan{k + 1}.xml"/>' * 8 + "</mujoco>" for k in range(1, 6)},
      "fan6.xml": '<mujoco><geom size="0.1"/></mujoco>'},
     "fan0.xml", "xml", "ValueError", ["MJCF {path}: ", "fan5.xml(1): <include file='fan6.xml'>: file '",
                                       "fan6.xml' already included"]),
    ("mjcf_includes_of_many_files",
     {"many.xml": mjcf("".join(f'<include file="part{k}.xml"/>' for k in range(1100))),
      **{f"part{k}.xml": '<mujoco><geom size="0.1"/></mujoco>' for k in range(1100)}},
     "many.xml", "xml", "ValueError",
     ["MJCF {path}: {path}(1): <include file='part1024.xml'>: more than 1024 <include> elements expanded"]),
    # (The main file's folder is joined to the include's name: enough ".." lead from any folder to the root.)
    ("mjcf_include_of_a_device", {"device.xml": mjcf('<include file="' + "../" * 64 + 'dev/zero"/>')},
     "device.xml", "xml", "ValueError", ["MJCF {path}: ", "/../dev/zero: an included file must be a regular file"]),
    ("sdf_includes_itself", {"self.sdf": sdf('<link name="a"/><include><uri>self.sdf</uri></include>')},
     "self.sdf", "sdf", "ValueError",
     ["The file {path} does not contain a valid SDF model\nincludes nested deeper than 16 files"]),
    ("sdf_include_of_a_device",
     {"device.sdf": sdf('<link name="a"/><include><uri>file:///dev/zero</uri></include>')}, "device.sdf", "sdf",
     "ValueError", ["<include> 'file:///dev/zero' names /dev/zero, which is not a regular file"]),
    # Shapes of no inside: refused by the geometry readers of every format as MuJoCo refuses them, and the
    # inertia about its joint of a link whose centre of mass lies 1e308 away.
    *((f"urdf_{name}", {f"{name}.urdf": urdf(urdf_link("a", MASS), urdf_joint("j", "a", "b"),
                                              urdf_link("b", MASS, f"<collision><geometry>{shape}</geometry>"
                                                                   f"</collision><visual><geometry>{shape}"
                                                                   "</geometry></visual>"))},
       f"{name}.urdf", "urdf_geometry", "ValueError", ["URDF {path}: link 'b' geometry 0: " + message])
      for name, shape, message in [
          ("negative_box", '<box size="-0.1 0.2 0.3"/>', "box size x must be positive and finite, not -0.1"),
          ("negative_sphere", '<sphere radius="-0.1"/>', "sphere radius must be positive and finite, not -0.1"),
          ("flat_cylinder", '<cylinder radius="0.1" length="0"/>',
           "cylinder length must be positive and finite, not 0"),
          ("flat_mesh", '<mesh filename="m.stl" scale="1 0 1"/>',
           "mesh scale must be finite and not zero, not (1 0 1)"),
      ]),
    ("urdf_lever_of_an_inertial",
     {"lever.urdf": urdf(urdf_link("a", MASS), urdf_link("b", urdf_inertial(xyz="1e308 0 0")),
                         urdf_joint("j", "a", "b"))},
     "lever.urdf", "urdf_model", "ValueError",
     ["URDF {path}: link 'b': its inertia in the frame of joint 'j' is not finite"]),
    *((f"sdf_{name}", {f"{name}.sdf": sdf(f'<link name="a"><collision name="c"><geometry>{shape}</geometry></collision>'
                                          "</link>")},
       f"{name}.sdf", "sdf_geometry", "ValueError", ["SDF {path}: link 'a' <collision name='c'>: " + message])
      for name, shape, message in [
          ("negative_sphere", "<sphere><radius>-0.1</radius></sphere>",
           "<sphere><radius> must be positive and finite, not -0.1"),
          ("flat_box", "<box><size>1 0 1</size></box>", "<box><size> y must be positive and finite, not 0"),
          ("flat_mesh", "<mesh><uri>m.stl</uri><scale>0 1 1</scale></mesh>",
           "mesh scale must be finite and not zero, not (0 1 1)"),
      ]),
    # Sizes that are not finite, in every format: SDFormat reads inf and nan, which the shape check refuses;
    # urdfdom and the MJCF reader refuse them as numbers.
    *((f"sdf_{shape}_{field}_{value}",
       {"size.sdf": sdf(f'<link name="a"><collision name="c"><geometry><{shape}>' +
                        "".join(f"<{f}>{value if f == field else 1}</{f}>" for f in fields) +
                        f"</{shape}></geometry></collision></link>")},
       "size.sdf", "sdf_geometry", "ValueError",
       [f"SDF {{path}}: link 'a' <collision name='c'>: <{shape}><{field}> must be positive and finite, not {value}"])
      for shape, fields in [("sphere", ["radius"]), ("cylinder", ["radius", "length"]),
                            ("capsule", ["radius", "length"])]
      for field in fields for value in ["inf", "nan"]),
    *((f"urdf_{shape}_{value}",
       {"size.urdf": urdf(urdf_link("a", MASS), urdf_joint("j", "a", "b"),
                          urdf_link("b", MASS, f"<collision><geometry><{shape} {size}/></geometry></collision>"))},
       "size.urdf", "urdf", "ValueError", ["URDF {path}: ", f"[{value}] is not a valid float"])
      for shape, sizes in [("sphere", 'radius="{v}"'), ("cylinder", 'radius="1" length="{v}"')]
      for value in ["inf", "nan"] for size in [sizes.format(v=value)]),
    *((f"mjcf_{kind}_{value}",
       {"size.xml": mjcf(MJCF_BODY.format(pos="0 0 0", content=f'<geom type="{kind}" size="{size}"/>'))},
       "size.xml", "xml", "ValueError", ["MJCF {path}: {path}(1): body 'b' geom #0: size=", "is not a list of finite numbers"])
      for kind, sizes in [("sphere", "{v}"), ("capsule", "0.1 {v}"), ("box", "1 1 {v}")]
      for value in ["inf", "nan"] for size in [sizes.format(v=value)]),
    ("sdf_lever_of_an_inertial",
     {"lever.sdf": sdf('<link name="a"/><link name="b"><inertial><pose>1e308 0 0 0 0 0</pose><mass>1</mass>'
                       "</inertial></link>", sdf_joint("j", "a", "b"))},
     "lever.sdf", "sdf_model", "ValueError",
     ["SDF {path}: link 'b': its inertia in the frame of joint 'j' is not finite"]),
    # What SDFormat reports and reads on past.
    ("sdf_include_not_found", {"include.sdf": sdf('<link name="a"/><include><uri>missing.sdf</uri></include>')},
     "include.sdf", "sdf", "ValueError",
     ["The file {path} does not contain a valid SDF model\nUnable to find uri[missing.sdf]"]),
    ("sdf_frame_attached_to_itself", {"frame.sdf": sdf('<link name="a"/><frame name="F" attached_to="F"/>')},
     "frame.sdf", "sdf", "ValueError",
     ["The file {path} does not contain a valid SDF model\nattached_to name[F] is identical to frame name[F]"]),
    ("mjcf_negative_size", {"size.xml": mjcf(MJCF_BODY.format(pos="0 0 0", content='<geom size="-0.05"/>'))},
     "size.xml", "xml", "ValueError", ["MJCF {path}: {path}(1): body 'b' geom #0: size 1 must be positive and finite, not -0.05"]),
    # A mesh flattened by its scale, where a geom's mass needs its volume (MuJoCo refuses it there only) and
    # where the geometry reader builds its shape.
    ("mjcf_flat_mesh",
     {"mesh.xml": mjcf(MJCF_BODY.format(pos="0 0 0", content='<geom type="mesh" mesh="m"/>'),
                       '<asset><mesh name="m" file="m.obj" scale="1 1 0"/></asset>'), "m.obj": TET},
     "mesh.xml", "xml_model", "ValueError",
     ["MJCF {path}: {path}(1): body 'b' geom #0, mesh of {path}(1): <asset><mesh name='m'>: mesh scale must be "
      "finite and not zero, not (1 1 0)"]),
    ("mjcf_flat_mesh_of_the_world",
     {"mesh.xml": mjcf('<geom type="mesh" mesh="m"/>' + MJCF_BODY.format(pos="0 0 0", content='<geom size="1"/>'),
                       '<asset><mesh name="m" file="m.obj" scale="1 1 0"/></asset>'), "m.obj": TET},
     "mesh.xml", "xml_geometry", "ValueError",
     ["MJCF {path}: {path}(1): geom 'world_0', mesh of {path}(1): <asset><mesh name='m'>: mesh scale must be "
      "finite and not zero, not (1 1 0)"]),
    ("mjcf_weld_of_a_body_with_itself",
     {"weld.xml": mjcf('<body name="t"><joint/><geom size="0.1"/></body>').replace(
         "</mujoco>", '<equality><weld body1="t" body2="t"/></equality></mujoco>')},
     "weld.xml", "xml_model", "ValueError", ["MJCF {path}: {path}(1): <equality><weld>: body1 and body2 are both 't'"]),
    # XML that is not well formed, which the property tree's parser reads.
    ("mjcf_attribute_twice",
     {"twice.xml": mjcf('<body name="b" pos="0 0 1"\n pos="0 0 2"><joint/><geom size="1"/></body>')},
     "twice.xml", "xml", "ValueError", ["MJCF {path}: element <body> at line 1 gives attribute 'pos' twice"]),
    ("mjcf_mismatched_tags", {"tags.xml": '<mujoco><worldbody><body name="b"><joint/><geom size="1"/>\n'
                                          "</worldbody></body></mujoco>"},
     "tags.xml", "xml", "ValueError",
     ["MJCF {path}: closing tag </worldbody> at line 2 does not close <body> (opened at line 1)"]),
    ("mjcf_mismatched_tags_in_an_include",
     {"outer.xml": mjcf('<include file="inner.xml"/>'), "inner.xml": '<mujoco><body name="b"></bodi></mujoco>'},
     "outer.xml", "xml", "ValueError", ["inner.xml: closing tag </bodi> at line 1 does not close <body>"]),
    ("srdf_attribute_twice",
     {"twice.srdf": '<robot name="r"><group_state name="a" name="b"/></robot>'}, "twice.srdf", "srdf",
     "ValueError", ["SRDF {path}: element <group_state> at line 1 gives attribute 'name' twice"]),
    ("srdf_mismatched_tags", {"tags.srdf": '<robot name="r"><group_state name="a"></robot></group_state>'},
     "tags.srdf", "srdf", "ValueError", ["SRDF {path}: closing tag </robot> at line 1 does not close <group_state>"]),
    # A PNG whose header declares a million by a million pixels, which its few bytes cannot hold: refused
    # before anything is allocated for them.
    ("mjcf_hfield_image_larger_than_its_file",
     {"huge.xml": mjcf('<geom type="hfield" hfield="h"/>', '<asset><hfield name="h" file="huge.png" size="1 1 1 1"/>'
                                                           "</asset>"),
      "huge.png": png([[0, 1], [2, 3]])[:16] + bytes.fromhex("000f4240000f4240") + png([[0, 1], [2, 3]])[24:]},
     "huge.xml", "xml_geometry", "ValueError",
     ["MJCF {path}: {path}(1): <asset><hfield name='h'>: hfield file '", "huge.png': corrupt PNG file ("]),
    # A Latin-1 byte: refused as text that is not UTF-8, in a message that names the byte.
    ("mjcf_latin1_in_a_message",
     {"latin1.xml": mjcf(MJCF_BODY.format(pos="0 0 0", content='<geom size="1"/>').replace(
         'name="j"', 'name="j" type="hing\xe9"')).encode("latin-1")},
     "latin1.xml", "xml", "ValueError", ["MJCF {path}: line 1: byte 0xE9 is not valid UTF-8"]),
]


def readers_of(kind):
    """`urdf` is every URDF reader, `urdf_model` the model readers only, `urdf_geometry` the geometry ones."""
    fmt, _, part = kind.partition("_")
    if part == "model":
        return MODEL_READERS[fmt]
    if part == "geometry":
        return [r for r in READERS[fmt] if r not in MODEL_READERS[fmt]]
    return READERS[fmt]


def run(path, expression):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", CHILD, path, expression], env=env, capture_output=True,
                          text=True, timeout=60)
    return done


@pytest.mark.parametrize("case, files, read, kind, error, fragments", CASES, ids=[c[0] for c in CASES])
def test_hostile_file_is_refused_by_every_reader(tmp_path, case, files, read, kind, error, fragments):
    for name, text in files.items():
        if isinstance(text, bytes):
            (tmp_path / name).write_bytes(text)
        else:
            (tmp_path / name).write_text(text)
    path = str(tmp_path / read)
    expressions = readers_of(kind)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda e: run(path, e), expressions))
    for expression, done in zip(expressions, results):
        label = f"{case}: {expression}"
        assert done.returncode == 0, f"{label}: exit {done.returncode}\n{done.stderr[-2000:]}"
        assert done.stderr == "", f"{label}: printed on stderr:\n{done.stderr[-2000:]}"
        kind_raised, message = json.loads(done.stdout.splitlines()[-1])
        assert kind_raised == error, f"{label}: {kind_raised}: {message}"
        source = "XML string" if "(text" in expression or ", text," in expression else path
        for fragment in fragments:
            assert fragment.replace("{path}", source) in message, f"{label}: {message!r} lacks {fragment!r}"


def test_a_missing_sdf_file_prints_nothing(tmp_path):
    missing = str(tmp_path / "missing.sdf")
    for expression in READERS["sdf"]:
        done = run(missing, expression)
        assert done.returncode == 0 and done.stderr == "", (expression, done.stderr)
        kind_raised, message = json.loads(done.stdout.splitlines()[-1])
        assert kind_raised == "ValueError", (expression, message)
        assert message.startswith(f"The file {missing} does not contain a valid SDF model"), (expression, message)


def test_nesting_up_to_the_limit_is_read(tmp_path):
    # Bodies nested as deep as the limit allows (mujoco and worldbody take two levels, the innermost geom one),
    # read in a process of its own: every recursion of the readers and their XML library goes that deep.
    depth = int(LIMIT) - 3
    bodies = "".join(f'<body name="b{i}"><joint name="j{i}"/><geom size="0.1"/>' for i in range(depth))
    (tmp_path / "deep.xml").write_text(mjcf(bodies + "</body>" * depth))
    check = f"velkor.buildModelFromMJCF(path).nv == {depth} or sys.exit(3)"
    for expression in (check, READERS["xml"][1]):
        done = run(str(tmp_path / "deep.xml"), expression)
        assert done.returncode == 0 and json.loads(done.stdout.splitlines()[-1])[0] == "no exception", (
            expression, done.returncode, done.stdout[-500:], done.stderr[-2000:])


def test_sdf_link_without_inertial_gets_the_default_inertial(tmp_path):
    (tmp_path / "bare.sdf").write_text(sdf('<link name="a"/><link name="b"><pose>1 0 0 0 0 0</pose></link>',
                                           sdf_joint("j", "a", "b")))
    model, _ = velkor.buildModelFromSdf(tmp_path / "bare.sdf", "")
    for i in range(model.njoints):
        assert model.inertias[i].mass == 1 and (model.inertias[i].inertia == [[1, 0, 0], [0, 1, 0], [0, 0, 1]]).all()


def test_markup_that_opens_no_element_does_not_count_towards_the_limit(tmp_path):
    many = "<x>" * (int(LIMIT) + 10)
    texts = [urdf(f"<!-- {many} -->", urdf_link("a")),
             urdf(f"<![CDATA[{many}]]>", urdf_link("a")),
             urdf(urdf_link("a", extra="<x/>" * (int(LIMIT) + 10)))]
    for text in texts:
        assert velkor.buildModelFromXML(text).nbodies == 1, text[:80]
    # A declaration's internal subset (which urdfdom's XML library does not read).
    path = tmp_path / "declared.xml"
    path.write_text(f'<?xml version="1.0"?><!DOCTYPE mujoco [<!ENTITY e "{many}">]>' + mjcf(""))
    assert velkor.buildModelFromMJCF(path).nbodies == 1


def test_the_tag_check_reads_past_what_is_no_tag(tmp_path):
    # Closing tags in comments, CDATA and quoted values, blanks before '>', attributes of one name on
    # different elements or sharing a prefix: all well formed.
    body = ('<body name="b" pos="0 0 1" user="</worldbody>"><!-- </body> --><![CDATA[</mujoco>]]>'
            '<joint name="j" pos=\'0 0 0\'/><geom name="g>" size="1"\n/><light dir="0 0 -1" directional="false"/>'
            "</body >")
    path = tmp_path / "fine.xml"
    path.write_text(mjcf(body))
    assert list(velkor.buildModelFromMJCF(path).names) == ["universe", "j"]
    srdf = tmp_path / "fine.srdf"
    srdf.write_text('<robot name="r"><!-- <x> --><group_state name="a" group="a"></group_state ></robot>')
    model = velkor.Model()
    velkor.loadReferenceConfigurations(model, srdf)
    assert len(model.referenceConfigurations) == 1 and "a" in model.referenceConfigurations


def test_every_changed_byte_of_an_elevation_file_is_read_or_refused(tmp_path):
    """Each byte of a PNG and of a binary elevation file changed in turn, and each file cut at every length,
    read by the geometry reader in a process of its own: it reads the field or refuses it with ValueError
    naming the file, and never crashes."""
    geoms = '<geom type="hfield" hfield="h"/><geom type="hfield" hfield="g"/>'
    assets = ('<asset><hfield name="h" file="t.png" size="1 1 1 1"/>'
              '<hfield name="g" file="t.bin" size="1 1 1 1"/></asset>')
    (tmp_path / "robot.xml").write_text(mjcf(geoms, assets))
    images = {"t.png": png([[0, 90, 180], [30, 120, 250]], interlace=True), "t.bin": binary([[0, 1, 2], [3, 4, 5]])}
    for name, good in images.items():
        (tmp_path / name).write_bytes(good)
    script = textwrap.dedent(f"""
        import collections, pathlib, sys
        import velkor
        folder = pathlib.Path({str(tmp_path)!r})
        path = str(folder / "robot.xml")
        model = velkor.buildModelFromMJCF(path)
        seen = collections.Counter()
        for name, good in {images!r}.items():
            variants = [good[:k] for k in range(len(good))]
            variants += [good[:k] + bytes([good[k] ^ flip]) + good[k + 1:]
                         for k in range(len(good)) for flip in (1, 255)]
            for variant in variants:
                (folder / name).write_bytes(variant)
                try:
                    velkor.buildGeomFromMJCF(model, path, velkor.COLLISION)
                    seen["read"] += 1
                except ValueError as e:
                    assert str(e).startswith("MJCF " + path) and str(folder / name) in str(e), str(e)
                    seen["refused"] += 1
            (folder / name).write_bytes(good)
        print(dict(seen))
    """)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0 and done.stderr == "", done.stderr[-2000:]
    seen = eval(done.stdout)
    assert seen["refused"] > 0 and seen["read"] > 0, seen
