"""Writes humanoid.urdf: a 30-joint humanoid (waist 2, neck 2, arms 2 x 7, legs 2 x 6) with fixed hand and
foot frames, boxes as collision geometry and meshes/link.stl (a box of 8 x 8 x 20 cm written by hand as ASCII
STL) as visual geometry. Run it again after a change."""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent


def inertial(mass, com, diag):
    return (f'<inertial><origin xyz="{com}"/><mass value="{mass}"/><inertia ixx="{diag[0]}" ixy="0" ixz="0" '
            f'iyy="{diag[1]}" iyz="0" izz="{diag[2]}"/></inertial>')


def link(name, mass, com="0 0 -0.1", box="0.08 0.08 0.2"):
    return (f'  <link name="{name}">{inertial(mass, com, (0.01 * mass, 0.01 * mass, 0.005 * mass))}'
            f'<visual><origin xyz="{com}"/><geometry><mesh filename="package://humanoid/meshes/link.stl"/>'
            f'</geometry></visual><collision><origin xyz="{com}"/><geometry><box size="{box}"/></geometry>'
            f'</collision></link>\n')


def joint(name, parent, child, xyz, axis, lower=-1.5, upper=1.5, kind="revolute"):
    limit = f'<limit lower="{lower}" upper="{upper}" effort="100" velocity="5"/>' if kind != "fixed" else ""
    return (f'  <joint name="{name}" type="{kind}"><parent link="{parent}"/><child link="{child}"/>'
            f'<origin xyz="{xyz}"/><axis xyz="{axis}"/>{limit}<dynamics damping="0.1" friction="0.05"/></joint>\n')


def chain(prefix, parent, start, steps):
    """steps: (joint suffix, axis, offset from the previous joint); returns the text and the last link."""
    out, previous, xyz = [], parent, start
    for suffix, axis, offset in steps:
        child = f"{prefix}_{suffix}_link"
        out.append(joint(f"{prefix}_{suffix}", previous, child, xyz, axis))
        out.append(link(child, 1.5))
        previous, xyz = child, offset
    return "".join(out), previous, xyz


def main():
    parts = ['<?xml version="1.0"?>\n<robot name="humanoid">\n', link("pelvis", 8, "0 0 0.05")]
    text, torso, _ = chain("waist", "pelvis", "0 0 0.1", [("yaw", "0 0 1", "0 0 0.05"), ("pitch", "0 1 0", "0 0 0.3")])
    parts.append(text)
    text, head, _ = chain("neck", torso, "0 0 0.35", [("yaw", "0 0 1", "0 0 0.05"), ("pitch", "0 1 0", "0 0 0.1")])
    parts.append(text)
    arm = [("shoulder_pitch", "0 1 0", "0 0 0"), ("shoulder_roll", "1 0 0", "0 0 0"),
           ("shoulder_yaw", "0 0 1", "0 0 -0.28"), ("elbow", "0 1 0", "0 0 -0.25"), ("wrist_yaw", "0 0 1", "0 0 0"),
           ("wrist_pitch", "0 1 0", "0 0 0"), ("wrist_roll", "1 0 0", "0 0 -0.08")]
    leg = [("hip_yaw", "0 0 1", "0 0 0"), ("hip_roll", "1 0 0", "0 0 0"), ("hip_pitch", "0 1 0", "0 0 -0.4"),
           ("knee", "0 1 0", "0 0 -0.4"), ("ankle_pitch", "0 1 0", "0 0 0"), ("ankle_roll", "1 0 0", "0 0 -0.06")]
    for side, y in (("l", "0.2"), ("r", "-0.2")):
        text, hand, end = chain(f"{side}_arm", torso, f"0 {y} 0.3", arm)
        parts += [text, joint(f"{side}_hand_fixed", hand, f"{side}_hand", end, "0 0 1", kind="fixed"),
                  link(f"{side}_hand", 0.3)]
        text, foot, end = chain(f"{side}_leg", "pelvis", f"0 {float(y) / 2} -0.1", leg)
        parts += [text, joint(f"{side}_sole_fixed", foot, f"{side}_sole", end, "0 0 1", kind="fixed"),
                  link(f"{side}_sole", 0.1)]
    parts.append("</robot>\n")
    (HERE / "humanoid.urdf").write_text("".join(parts))


if __name__ == "__main__":
    main()
