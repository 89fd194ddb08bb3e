"""Height-field geoms of MJCF as buildGeomFromMJCF reads them, held against MuJoCo 2.2.2's answers for the
documents of mjcf_hfield_cases.py (data/mjcf-mujoco-hfield.json, made by
scripts/robot-files/make_hfield_references.py): the nodes where MuJoCo puts them, its surface between them,
the contacts of balls resting on it, and its refusals."""
import json
import pathlib

import numpy as np
import pytest

import dornquib
import velkor
from mjcf_hfield_cases import CASES, MAIN, REFUSALS, UNSOUND, with_spheres

MUJOCO = json.loads((pathlib.Path(__file__).parent / "data" / "mjcf-mujoco-hfield.json").read_text())


def write(folder, files):
    for name, text in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text if isinstance(text, bytes) else text.encode())
    return str(folder / MAIN)


def read(path, kind=velkor.COLLISION):
    """The model, geometry model and world placements of the geometries at the file's pose."""
    model = velkor.buildModelFromMJCF(path)
    geom_model = velkor.buildGeomFromMJCF(model, path, kind)
    geom_data = geom_model.createData()
    velkor.updateGeometryPlacements(model, model.createData(), geom_model, geom_data, velkor.neutral(model))
    return model, geom_model, geom_data


def field_of(geom_model, geom_data, name="terrain"):
    g = geom_model.getGeometryId(name)
    return geom_model.geometryObjects[g].geometry, geom_data.oMg[g]


def world_nodes(field, oMg):
    """Every node of the height field in the world, one a row."""
    heights = field.getHeights()
    X, Y = np.meshgrid(field.getXGrid(), field.getYGrid())
    local = np.stack([X.ravel(), Y.ravel(), heights.ravel()], axis=1)
    return local @ oMg.rotation.T + oMg.translation


def mujoco_nodes(reference):
    """MuJoCo's nodes in the world: its hfield_data times the elevation on its grid, in the geom's frame."""
    hfield, geom = reference["hfields"][0], reference["geoms"][0]
    nrow, ncol, size = hfield["nrow"], hfield["ncol"], hfield["size"]
    r, c = np.meshgrid(np.arange(nrow), np.arange(ncol), indexing="ij")
    local = np.stack([(2 * c / (ncol - 1) - 1) * size[0], (2 * r / (nrow - 1) - 1) * size[1],
                      size[2] * np.array(hfield["data"]).reshape(nrow, ncol)], axis=2).reshape(-1, 3)
    return local @ np.array(geom["mat"]).reshape(3, 3).T + np.array(geom["pos"])


def extent(reference):
    size = reference["hfields"][0]["size"]
    return max(2 * size[0], 2 * size[1], size[2] + size[3])


def nearest(points, to):
    """For each point, its distance to the nearest of `to`."""
    return np.min(np.linalg.norm(points[:, None, :] - to[None, :, :], axis=2), axis=1)


@pytest.mark.parametrize("case", CASES)
def test_every_node_lies_where_mujoco_puts_it(tmp_path, case):
    reference = MUJOCO["cases"][case]
    _, geom_model, geom_data = read(write(tmp_path, CASES[case][0]))
    field, oMg = field_of(geom_model, geom_data)
    assert isinstance(field, dornquib.HeightFieldAABB)
    ours, theirs = world_nodes(field, oMg), mujoco_nodes(reference)
    tolerance = 1e-9 * extent(reference)
    assert len(ours) == len(theirs)
    # One to one: each of MuJoCo's nodes is one of ours, and MuJoCo's own rays meet its surface there.
    assert nearest(theirs, ours).max() < tolerance, case
    assert nearest(ours, theirs).max() < tolerance, case
    rays = np.array([n[3:] for n in reference["nodes"]])
    assert len(rays) == len(theirs) and nearest(rays, ours).max() < tolerance, case
    # The base lies size[3] below the height 0 of the geom's frame.
    assert field.getMinHeight() == -reference["hfields"][0]["size"][3]


@pytest.mark.parametrize("case", CASES)
def test_the_surface_between_the_nodes_is_mujocos(tmp_path, case):
    """A small ball centred where MuJoCo's rays meet the middle of each triangle sinks in by its radius: the
    surface passes there, each cell split along MuJoCo's diagonal."""
    reference = MUJOCO["cases"][case]
    _, geom_model, geom_data = read(write(tmp_path, CASES[case][0]))
    field, oMg = field_of(geom_model, geom_data)
    radius = 1e-4 * extent(reference)
    request = dornquib.CollisionRequest()
    transform = dornquib.Transform3s(oMg.rotation, oMg.translation)
    hfield = reference["hfields"][0]
    assert len(reference["triangles"]) == 2 * (hfield["nrow"] - 1) * (hfield["ncol"] - 1)
    for hit in reference["triangles"]:
        result = dornquib.CollisionResult()
        ball = dornquib.Transform3s(np.eye(3), np.array(hit[4:]))
        dornquib.collide(field, transform, dornquib.Sphere(radius), ball, request, result)
        assert result.isCollision(), (case, hit[:4])
        depth = result.getContact(0).penetration_depth
        assert abs(depth - radius) < 1e-9 * extent(reference), (case, hit[:4], depth / radius)


@pytest.mark.parametrize("case", [c for c in CASES if MUJOCO["cases"][c].get("spheres")])
def test_a_resting_ball_touches_where_mujocos_does(tmp_path, case):
    reference = MUJOCO["cases"][case]
    files = dict(CASES[case][0])
    files[MAIN] = with_spheres(files[MAIN], reference["spheres"])
    _, geom_model, geom_data = read(write(tmp_path, files))
    field, oMg = field_of(geom_model, geom_data)
    transform = dornquib.Transform3s(oMg.rotation, oMg.translation)
    tolerance = 1e-8 * extent(reference)
    touched = {c["geom2"]: c for c in reference["contacts"]}
    assert len(touched) == len(reference["spheres"])
    for k, geom in enumerate(sorted(touched)):
        contact = touched[geom]
        ball, placement = field_of(geom_model, geom_data, f"ball{k}")
        result = dornquib.CollisionResult()
        dornquib.collide(field, transform, ball, dornquib.Transform3s(placement.rotation, placement.translation),
                         dornquib.CollisionRequest(), result)
        assert result.numContacts() == 1, (case, k)
        ours = result.getContact(0)
        # MuJoCo's normal points from the field towards the ball and its dist is minus the depth: the ball's
        # deepest point lies its radius down that normal from its centre, the field's surface point the depth
        # above it. MuJoCo's own contact point, midway between the two, is its convex solver's estimate, which
        # lies within 1% of the ball's radius of them (0.7% at most here, 0.24% on a flat field).
        n, dist = np.array(contact["normal"]), contact["dist"]
        centre, radius = np.array(reference["spheres"][k][0]), reference["spheres"][k][1]
        assert np.abs(ours.normal - n).max() < 1e-6, (case, k, ours.normal, n)
        assert abs(ours.penetration_depth + dist) < tolerance, (case, k, ours.penetration_depth, dist)
        assert np.abs(ours.getNearestPoint1() - (centre - (radius + dist) * n)).max() < tolerance, (case, k)
        assert np.abs(ours.getNearestPoint2() - (centre - radius * n)).max() < tolerance, (case, k)
        midway = (ours.getNearestPoint1() + ours.getNearestPoint2()) / 2
        assert np.linalg.norm(midway - contact["pos"]) < 0.01 * radius, (case, k)


def line_of(text, tag="<hfield"):
    return next(i for i, line in enumerate(text.splitlines(), 1) if tag in line)


@pytest.mark.parametrize("case", list(REFUSALS) + list(UNSOUND))
def test_refused_naming_the_file_the_line_and_the_element(tmp_path, case):
    files, named = {**REFUSALS, **UNSOUND}[case]
    # MuJoCo refuses the first; it loads the others, whose heights it cannot place (see UNSOUND).
    assert (MUJOCO["refusals"][case] == "loads") == (case in UNSOUND), MUJOCO["refusals"][case]
    path = write(tmp_path, files)
    with pytest.raises(ValueError) as refusal:
        read(path)
    message = str(refusal.value)
    assert message.startswith(f"MJCF {path}: {path}({line_of(files[MAIN])}): <asset><hfield name='terrain'>"), message
    if named:
        assert f"'{tmp_path / named}'" in message, message


def test_the_visual_geometry_holds_the_field_and_the_model_ignores_it(tmp_path):
    path = write(tmp_path, CASES["grey8"][0])
    model, geom_model, _ = read(path, velkor.VISUAL)
    assert [o.name for o in geom_model.geometryObjects] == ["terrain"]
    assert model.nq == 0 and model.nbodies == 1
    # A field that no geom uses is checked as MuJoCo checks it, not read.
    files = dict(CASES["grey8"][0])
    files[MAIN] = files[MAIN].replace('<geom name="terrain" type="hfield" hfield="hills" pos="0 0 -0.3" '
                                      'euler="0 0 90"/>', '<geom size="1"/>')
    assert read(write(tmp_path / "unused", files))[1].ngeoms == 1


def test_a_file_outside_the_mesh_folder_is_refused(tmp_path):
    files = dict(CASES["grey8"][0])
    files[MAIN] = files[MAIN].replace('file="hills.png"', 'name="hills" file="../outside.png"')
    files["outside.png"] = files["assets/hills.png"]
    with pytest.raises(ValueError, match=r"<asset><hfield name='hills'>: Height-field file '../outside.png' of "
                                         r".* lies outside the allowed folders"):
        read(write(tmp_path, files))


def test_strippath_reads_the_file_from_the_mesh_folder(tmp_path):
    files = dict(CASES["grey8"][0])
    files[MAIN] = files[MAIN].replace('file="hills.png"', 'file="sub/hills.png"').replace(
        ' meshdir="assets"', ' meshdir="assets" strippath="true"')
    _, geom_model, geom_data = read(write(tmp_path / "stripped", files))
    _, plain_model, plain_data = read(write(tmp_path / "plain", CASES["grey8"][0]))
    stripped, plain = field_of(geom_model, geom_data, "terrain"), field_of(plain_model, plain_data, "terrain")
    assert np.array_equal(world_nodes(*stripped), world_nodes(*plain))
