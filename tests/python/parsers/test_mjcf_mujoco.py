"""The MJCF reader against MuJoCo 2.2.2's own model of the same small documents (mjcf_cases.py), as MuJoCo
compiled them once (data/mjcf-mujoco-cases.json, made by scripts/robot-files/make_mjcf_references.py): sizes,
body masses, centres of mass and inertias, joint armatures, the mass matrix at two configurations, the
geometry model's shapes, sizes, placements and mesh vertices, and the constraint frames of welds."""
import json
import os

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

import velkor
from mjcf_cases import CASES, PEBBLE

HERE = os.path.dirname(os.path.abspath(__file__))
MUJOCO = json.load(open(os.path.join(HERE, "data", "mjcf-mujoco-cases.json")))["cases"]
PEBBLE_VERTICES = np.array([[float(x) for x in line.split()[1:]] for line in PEBBLE.splitlines() if line[0] == "v"])
# MuJoCo's geom types: the shape, its sizes as MuJoCo gives them.
SHAPES = {2: ("Sphere", lambda s: [s.radius]), 3: ("Capsule", lambda s: [s.radius, s.halfLength]),
          4: ("Ellipsoid", lambda s: list(s.radii)), 5: ("Cylinder", lambda s: [s.radius, s.halfLength]),
          6: ("Box", lambda s: list(s.halfSide))}


def written(tmp_path, files):
    for name, text in files.items():
        (tmp_path / name).write_text(text)
    return str(tmp_path / next(iter(files)))


def rotation(wxyz):
    w, x, y, z = wxyz
    return Rotation.from_quat([x, y, z, w]).as_matrix()


def near(a, b, rel, slack=0.0):
    a, b = np.asarray(a, float), np.asarray(b, float)
    return np.abs(a - b).max(initial=0) <= rel * max(1.0, np.abs(b).max(initial=0)) + slack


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
        R = rotation(geom["quat"])
        if kind == "Box":  # a box turned by a half turn about an axis is the same box
            assert np.allclose(np.abs(M.rotation), np.abs(R), atol=1e-6), (name, ours.name)
        else:  # the other shapes are the same about their axis z
            assert np.allclose(M.rotation[:, 2] * np.sign(M.rotation[:, 2] @ R[:, 2]), R[:, 2], atol=1e-6), name


@pytest.mark.parametrize("name", [n for n in CASES if n.startswith("weld")])
def test_a_weld_holds_the_relative_pose_mujoco_stores(tmp_path, name):
    # MuJoCo's data of a weld: the anchor in body2, then relpose (the anchor's position in body1, body2's
    # orientation relative to body1); the constraint frames are the anchor seen from either body.
    _, constraints = velkor.buildModelFromMJCF(written(tmp_path, CASES[name]), velkor.JointModelFreeFlyer(), "root")
    assert len(constraints) == len(MUJOCO[name]["equalities"]), name
    for weld, equality in zip(constraints, MUJOCO[name]["equalities"]):
        data = equality["data"]
        assert weld.type == velkor.ContactType.CONTACT_6D
        assert np.allclose(weld.joint2_placement.translation, data[0:3], atol=1e-12), name
        assert np.allclose(weld.joint2_placement.rotation, np.eye(3), atol=1e-12), name
        assert np.allclose(weld.joint1_placement.translation, data[3:6], atol=1e-12), name
        assert np.allclose(weld.joint1_placement.rotation,
                           rotation(np.array(data[6:10]) / np.linalg.norm(data[6:10])), atol=1e-12), name
