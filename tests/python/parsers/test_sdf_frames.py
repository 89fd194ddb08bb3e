"""SDF poses and joint axes written in other frames than their own: one robot written as SDF 1.4 (axes in the
model frame), 1.5 (use_parent_model_frame per axis) and 1.9 (expressed_in and relative_to any frame of the
model) reads as one model."""
import numpy as np
import pytest

import velkor


def se3(xyz, rpy):
    return velkor.SE3(velkor.rpy.rpyToMatrix(*rpy), np.array(xyz, dtype=float))


# Link placements in the model frame; the root link is rotated, so "__model__" and "base" differ.
LINKS = {"base": se3([0.1, -0.2, 0.3], [0.3, -0.2, 0.5]), "arm": se3([0.2, 0.1, 0.6], [0.7, 0.1, -0.4]),
         "hand": se3([0.5, 0.0, 0.9], [-0.3, 0.9, 0.2]), "tip": se3([0.6, 0.3, 1.0], [0.2, 0.4, 1.1]),
         "finger": se3([0.7, 0.3, 1.1], [1.0, -0.5, 0.3])}
# (name, type, parent, child, pose relative to the child link, axis in the model frame)
JOINTS = [("shoulder", "revolute", "base", "arm", se3([0.05, 0, 0.02], [0.2, -0.1, 0.3]), [0.3, -0.5, 0.8]),
          ("slide", "prismatic", "arm", "hand", se3([0, 0.02, 0], [0, 0.4, 0]), [1.0, 0.2, -0.4]),
          ("wrist", "revolute", "hand", "tip", se3([0.01, 0.01, 0], [0.5, 0, 0]), [0.0, 0.6, 0.8]),
          ("knuckle", "revolute", "tip", "finger", se3([0, 0, 0.03], [0, 0, 0.7]), [-0.2, 0.9, 0.1])]
MOUNT = se3([0.02, 0.0, 0.01], [0.1, 1.2, -0.3])  # the frame "mount", attached to "hand"


def frame_in_model(name):
    if name == "__model__":
        return velkor.SE3.Identity()
    if name == "mount":
        return LINKS["hand"] * MOUNT
    joint = {j[0]: j for j in JOINTS}.get(name)
    return LINKS[joint[3]] * joint[4] if joint else LINKS[name]


def pose_text(placement, relative_to=None):
    values = list(placement.translation) + list(velkor.rpy.matrixToRpy(placement.rotation))
    attribute = f' relative_to="{relative_to}"' if relative_to else ""
    return f"<pose{attribute}>" + " ".join(repr(float(v)) for v in values) + "</pose>"


def inertial(k):
    return (pose_text(se3([0.01 * k, 0, 0.02], [0.1 * k, 0.2, 0])) + f"<mass>{1 + k}</mass><inertia><ixx>0.0{k + 1}</ixx>"
            f"<ixy>0.001</ixy><ixz>0</ixz><iyy>0.02</iyy><iyz>0.002</iyz><izz>0.03</izz></inertia>")


def sdf(version, link_relative_to, axis_frames, use_parent_model_frame=None, joint_relative_to=None):
    """The robot in `version`: link poses relative to their parent link or to the model, each axis written in
    the frame `axis_frames` gives for its joint (None: the joint's own frame, no expressed_in). Only 1.7 and
    later write expressed_in; older versions say the frame by their rules."""
    parent_of = {j[3]: j[2] for j in JOINTS}
    text = f'<sdf version="{version}"><model name="robot">'
    for k, (name, oMl) in enumerate(LINKS.items()):
        parent = parent_of.get(name) if link_relative_to else None
        pose = frame_in_model(parent).actInv(oMl) if parent else oMl
        text += f'<link name="{name}">' + pose_text(pose, parent) + f"<inertial>{inertial(k)}</inertial></link>"
    if version >= "1.7":
        text += '<frame name="mount" attached_to="hand">' + pose_text(MOUNT, "hand") + "</frame>"
    for name, kind, parent, child, pose, axis in JOINTS:
        relative_to = (joint_relative_to or {}).get(name)
        written = frame_in_model(relative_to).actInv(frame_in_model(name)) if relative_to else pose
        frame = axis_frames[name]
        in_frame = frame_in_model(frame or name).rotation.T @ np.array(axis)
        expressed = f' expressed_in="{frame}"' if frame and version >= "1.7" else ""
        model_flag = ""
        if use_parent_model_frame is not None:
            model_flag = f"<use_parent_model_frame>{int(frame == '__model__')}</use_parent_model_frame>"
        text += (f'<joint name="{name}" type="{kind}"><parent>{parent}</parent><child>{child}</child>'
                 + pose_text(written, relative_to) + f"<axis><xyz{expressed}>"
                 + " ".join(repr(float(v)) for v in in_frame)
                 + f"</xyz>{model_flag}<limit><lower>-1</lower><upper>1</upper></limit></axis></joint>")
    return text + "</model></sdf>"


def axes_in(*frames):
    return dict(zip([j[0] for j in JOINTS], frames))


VARIANTS = [
    # 1.4: every axis in the model frame, as SDFormat converts it.
    ("1.4", lambda: sdf("1.4", False, axes_in("__model__", "__model__", "__model__", "__model__"))),
    # 1.5: use_parent_model_frame chooses per axis between the model frame and the joint frame.
    ("1.5", lambda: sdf("1.5", False, axes_in("__model__", None, None, "__model__"), use_parent_model_frame=True)),
    # 1.7 and 1.9: the model frame, the parent link, another frame of the model, the child link.
    ("1.7", lambda: sdf("1.7", True, axes_in("__model__", "arm", "mount", "finger"))),
    ("1.9 a", lambda: sdf("1.9", True, axes_in("__model__", "arm", "mount", "finger"))),
    # 1.9: the parent link, the joint named, the child link, the joint by default; joint poses in other frames.
    ("1.9 b", lambda: sdf("1.9", True, axes_in("base", "slide", "tip", None),
                          joint_relative_to={"shoulder": "base", "wrist": "mount"})),
]


@pytest.fixture(scope="module")
def models(tmp_path_factory):
    folder = tmp_path_factory.mktemp("sdf_frames")
    read = {}
    for label, write in VARIANTS:
        path = folder / (label.replace(" ", "_") + ".sdf")
        path.write_text(write())
        read[label] = velkor.buildModelFromSdf(path, "")[0]
    return read


def test_axes_are_in_the_model_frame_of_sdf_1_4(models):
    # The joint's axis in the world (the root link's frame) is the model-frame axis seen from the root link.
    model = models["1.4"]
    data = model.createData()
    q = velkor.neutral(model)
    velkor.computeJointJacobians(model, data, q)
    for name, kind, _, _, _, axis in JOINTS:
        column = data.J[:, model.joints[model.getJointId(name)].idx_v]
        expected = LINKS["base"].rotation.T @ (np.array(axis) / np.linalg.norm(axis))
        moved = column[3:] if kind == "revolute" else column[:3]
        assert np.allclose(moved, expected, atol=1e-12), name


@pytest.mark.parametrize("label", [v[0] for v in VARIANTS[1:]])
def test_every_version_and_frame_gives_the_same_model(models, label):
    a, b = models["1.4"], models[label]
    assert list(a.names) == list(b.names)
    assert [j.shortname() for j in a.joints] == [j.shortname() for j in b.joints]
    for i in range(a.njoints):
        assert a.jointPlacements[i].isApprox(b.jointPlacements[i], 1e-12), (label, a.names[i])
        assert np.allclose(a.inertias[i].matrix(), b.inertias[i].matrix(), atol=1e-12), (label, a.names[i])
    # The joint axes through the algorithms: the mass matrix and the frames at a configuration away from zero.
    q = np.array([0.3, -0.05, 0.7, -0.4])
    da, db = a.createData(), b.createData()
    assert np.allclose(velkor.crba(a, da, q), velkor.crba(b, db, q), atol=1e-12), label
    velkor.framesForwardKinematics(a, da, q)
    velkor.framesForwardKinematics(b, db, q)
    for f in range(a.nframes):
        assert da.oMf[f].isApprox(db.oMf[f], 1e-12), (label, a.frames[f].name)


def test_an_axis_in_an_unknown_frame_is_refused(tmp_path):
    path = tmp_path / "ghost.sdf"
    path.write_text(sdf("1.9", True, axes_in("__model__", None, None, None)).replace('"__model__"', '"ghost"'))
    with pytest.raises(ValueError) as info:
        velkor.buildModelFromSdf(path, "")
    assert str(path) in str(info.value) and "joint 'shoulder'" in str(info.value)
