"""The MJCF reader against MuJoCo 2.2.2's own model of the same small documents (mjcf_cases.py), as MuJoCo
compiled them once (data/mjcf-mujoco-cases.json, made by scripts/robot-files/make_mjcf_references.py): sizes,
body masses, centres of mass and inertias, joint armatures, the mass matrix at two configurations, the
geometry model's shapes, sizes, placements and mesh vertices, and the constraint frames of welds; and the
documents MuJoCo refuses, refused for the reason MuJoCo gave."""
import json
import os

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

import velkor
from mjcf_cases import CASES, PEBBLE, REFUSED, names_the_reason

HERE = os.path.dirname(os.path.abspath(__file__))
STORED = json.load(open(os.path.join(HERE, "data", "mjcf-mujoco-cases.json")))
MUJOCO, MUJOCO_REFUSED = STORED["cases"], STORED["refused"]
PEBBLE_VERTICES = np.array([[float(x) for x in line.split()[1:]] for line in PEBBLE.splitlines() if line[0] == "v"])
# MuJoCo's geom types: the shape, its sizes as MuJoCo gives them.
SHAPES = {2: ("Sphere", lambda s: [s.radius]), 3: ("Capsule", lambda s: [s.radius, s.halfLength]),
          4: ("Ellipsoid", lambda s: list(s.radii)), 5: ("Cylinder", lambda s: [s.radius, s.halfLength]),
          6: ("Box", lambda s: list(s.halfSide))}


def written(tmp_path, files):
    for name, text in files.items():
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text(text)
    return str(tmp_path / next(iter(files)))


def rotation(wxyz):
    w, x, y, z = wxyz
    return Rotation.from_quat([x, y, z, w]).as_matrix()


def near(a, b, rel, slack=0.0):
    a, b = np.asarray(a, float), np.asarray(b, float)
    return np.abs(a - b).max(initial=0) <= rel * max(1.0, np.abs(b).max(initial=0)) + slack


def same_placement(kind, size, ours, theirs, atol=1e-6):
    """Whether the rotations `ours` and `theirs` place the shape `kind` of MuJoCo's sizes `size` alike: the
    turn between them, D, is one of the shape's symmetries (a box's signed permutations of axes of equal
    size, an ellipsoid's turns that keep its radii, any turn of a cylinder or capsule keeping its axis)."""
    D = ours.T @ theirs
    if kind == "Sphere":
        return True
    if kind in ("Capsule", "Cylinder"):
        return abs(abs(D[2, 2]) - 1) <= atol
    size = np.asarray(size, float)
    if kind == "Ellipsoid":
        S = np.diag(size ** 2)
        return np.allclose(D @ S @ D.T, S, rtol=0, atol=atol * S.max())
    P = np.round(D)
    permutes = (np.abs(P).sum(axis=0) == 1).all() and (np.abs(P).sum(axis=1) == 1).all()
    return np.allclose(D, P, rtol=0, atol=atol) and permutes and np.allclose(np.abs(P) @ size, size, rtol=1e-6)


@pytest.mark.parametrize("kind, size, turn, same", [
    ("Box", [1, 2, 3], Rotation.from_euler("x", 180, degrees=True), True),
    ("Box", [1, 2, 3], Rotation.from_euler("z", 90, degrees=True), False),
    ("Box", [2, 2, 3], Rotation.from_euler("z", 90, degrees=True), True),
    ("Box", [2, 2, 3], Rotation.from_euler("z", 45, degrees=True), False),
    ("Ellipsoid", [2, 2, 3], Rotation.from_euler("z", 45, degrees=True), True),
    ("Ellipsoid", [1, 2, 3], Rotation.from_euler("y", 180, degrees=True), True),
    ("Ellipsoid", [1, 2, 3], Rotation.from_euler("z", 1e-3), False),
    ("Cylinder", [1, 2, 0], Rotation.from_euler("zx", [37, 180], degrees=True), True),
    ("Capsule", [1, 2, 0], Rotation.from_euler("x", 1e-2), False),
])
def test_placements_compare_as_whole_rotations(kind, size, turn, same):
    R = Rotation.from_euler("xyz", [10, 20, 30], degrees=True).as_matrix()
    assert same_placement(kind, size, R, R @ turn.as_matrix()) == same


def same_points(ours, theirs, tol):
    """Every point of each set within `tol` of one of the other's (MuJoCo keeps a vertex per face corner)."""
    d = np.linalg.norm(np.asarray(ours)[:, None, :] - np.asarray(theirs)[None, :, :], axis=2)
    return d.min(axis=0).max() < tol and d.min(axis=1).max() < tol


@pytest.mark.parametrize("name", [n for n in CASES if not n.startswith("weld")])
def test_the_model_and_geometry_are_mujoco_s(tmp_path, name):
    theirs = MUJOCO[name]
    path = written(tmp_path, CASES[name])
    model = velkor.buildModelFromMJCF(path)
    meshes = "mesh" in CASES[name]["robot.xml"] or name.startswith("fitted")
    rel = 1e-6 if meshes else 1e-9  # the vertices are single precision in both
    assert (model.nq, model.nv) == (theirs["nq"], theirs["nv"]), name
    for body in theirs["bodies"][1:]:
        Y = model.inertias[model.frames[model.getFrameId(body["name"])].parentJoint]
        R = rotation(body["iquat"])
        assert near(Y.mass, body["mass"], rel), (name, body["name"], Y.mass, body["mass"])
        assert near(Y.lever, body["ipos"], rel), (name, body["name"])
        # MuJoCo keeps a body's inertia as principal moments and axes, found by rotations that stop below
        # about 1e-6 rad: its inertias, and the mass matrices made of them, are that far from the exact ones.
        assert near(Y.inertia, R @ np.diag(body["inertia"]) @ R.T, rel, 1e-6 * max(body["inertia"])), name
    slack = 1e-6 * max(max(body["inertia"]) for body in theirs["bodies"])
    assert near(model.armature, [j["armature"] for j in theirs["joints"]], 1e-12), name
    for sample in theirs["samples"]:
        M = velkor.crba(model, model.createData(), np.array(sample["qpos"])).copy()
        assert near(np.triu(M) + np.triu(M, 1).T, sample["M"], rel, slack), name
    geometry = velkor.buildGeomFromMJCF(model, path, velkor.GeometryType.VISUAL)
    assert len(geometry.geometryObjects) == len(theirs["geoms"]), name
    for ours, geom in zip(geometry.geometryObjects, theirs["geoms"]):
        M = ours.placement
        if geom["type"] == 7:
            vertices = ours.geometry.vertices()
            assert same_points([M.act(v) for v in vertices], geom["vertices"], 1e-6), (name, ours.name)
            if name != "mesh_reference_frame_then_scale":  # there no placement of the scaled file's vertices
                assert same_points(vertices, PEBBLE_VERTICES * ours.meshScale, 1e-7), (name, ours.name)
            continue
        kind, sizes = SHAPES[geom["type"]]
        assert type(ours.geometry).__name__ == kind, (name, ours.name)
        size = sizes(ours.geometry)
        assert near(size, geom["size"][:len(size)], rel), (name, ours.name, size, geom["size"])
        assert near(M.translation, geom["pos"], rel), (name, ours.name, M.translation, geom["pos"])
        assert same_placement(kind, geom["size"][:3], M.rotation, rotation(geom["quat"])), (name, ours.name)


@pytest.mark.parametrize("name", [n for n in CASES if n.startswith("weld")])
def test_a_weld_holds_the_relative_pose_mujoco_stores(tmp_path, name):
    # MuJoCo's data of a weld: the anchor in body2, then relpose (the anchor's position in body1, body2's
    # orientation relative to body1); the constraint frames are the anchor seen from either body.
    # MuJoCo keeps the constraints inactive at the start, marked so; the reader leaves them out.
    _, constraints = velkor.buildModelFromMJCF(written(tmp_path, CASES[name]), velkor.JointModelFreeFlyer(), "root")
    active = [e for e in MUJOCO[name]["equalities"] if e["active"]]
    assert len(constraints) == len(active), name
    assert (len(active) < len(MUJOCO[name]["equalities"])) == ("inactive" in name), name
    for weld, equality in zip(constraints, active):
        data = equality["data"]
        assert weld.type == velkor.ContactType.CONTACT_6D
        assert np.allclose(weld.joint2_placement.translation, data[0:3], atol=1e-12), name
        assert np.allclose(weld.joint2_placement.rotation, np.eye(3), atol=1e-12), name
        assert np.allclose(weld.joint1_placement.translation, data[3:6], atol=1e-12), name
        assert np.allclose(weld.joint1_placement.rotation,
                           rotation(np.array(data[6:10]) / np.linalg.norm(data[6:10])), atol=1e-12), name


@pytest.mark.parametrize("name", REFUSED)
def test_what_mujoco_refuses_is_refused_for_its_reason(tmp_path, name):
    # Refused by the model reader, or by the geometry reader where the model reader does not read what is
    # refused (a mesh no geom's mass needs).
    files, fragment = REFUSED[name]
    theirs = MUJOCO_REFUSED[name]
    assert isinstance(theirs, str), (name, "MuJoCo loads it")
    path = written(tmp_path, files)
    with pytest.raises(ValueError) as error:
        model = velkor.buildModelFromMJCF(path)
        velkor.buildGeomFromMJCF(model, path, velkor.GeometryType.VISUAL)
    ours = str(error.value)
    assert ours.startswith(f"MJCF {path}: {path}(") and fragment in ours, (name, ours)
    assert names_the_reason(ours, theirs, path), (name, ours, theirs)
