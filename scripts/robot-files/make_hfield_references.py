"""MuJoCo 2.2.2's answers for the height-field documents of tests/python/parsers/mjcf_hfield_cases.py, computed
once and committed, since no test links MuJoCo. Development only; needs libmujoco-dev:

    cc -O2 -o WORK_DIR/mujoco_hfield scripts/robot-files/mujoco_hfield.c -lmujoco
    /usr/bin/python3 scripts/robot-files/make_hfield_references.py WORK_DIR

writes tests/python/parsers/data/mjcf-mujoco-hfield.json: per case MuJoCo's error, or its height fields
(hfield_data and size), each hfield geom's world pose, the world points where rays down the geom's z axis meet
the surface at every node and at the centre of every triangle, and, for the cases that rest balls on their
field, the balls (world centre and radius, each over the centre of one triangle, sunk into it by 2% of its
radius) with MuJoCo's contacts of them. A ball is kept only where MuJoCo finds one contact of it, along the
triangle's normal: where its footprint reaches another cell MuJoCo's prisms answer for that cell too."""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(ROOT, "tests", "python", "parsers", "data")
sys.path.insert(0, os.path.join(ROOT, "tests", "python", "parsers"))
import mjcf_hfield_cases as cases  # noqa: E402

NOTE = ("Computed once by scripts/robot-files/make_hfield_references.py with MuJoCo 2.2.2 (Debian's "
        "libmujoco-dev 2.2.2-3) through scripts/robot-files/mujoco_hfield.c; rerun it to remake this file.")


def run(reference, files):
    """mujoco_hfield's answer for `files` written in a temporary folder: its error (a str) or the parsed model."""
    with tempfile.TemporaryDirectory(prefix="mjhfield") as folder:
        for name, text in files.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(text if isinstance(text, bytes) else text.encode())
        out = subprocess.run([reference, os.path.join(folder, cases.MAIN)], capture_output=True, text=True).stdout
    if out.startswith("ERROR"):
        return out[len("ERROR "):].split("\n")[0].replace(folder + "/", "")
    model = {"hfields": [], "geoms": [], "nodes": [], "triangles": [], "contacts": []}
    for line in out.splitlines():
        w = line.split()
        x = [float(v) for v in w[1:]]
        if w[0] == "HF":
            model["hfields"].append({"nrow": int(x[1]), "ncol": int(x[2]), "size": x[3:7], "data": x[7:]})
        elif w[0] == "G":
            model["geoms"].append({"geom": int(x[0]), "hfield": int(x[1]), "pos": x[2:5], "mat": x[5:14]})
        elif w[0] == "N" and len(x) == 6:
            model["nodes"].append(x)
        elif w[0] == "T" and len(x) == 7:
            model["triangles"].append(x)
        elif w[0] == "C":
            model["contacts"].append({"geom1": int(x[0]), "geom2": int(x[1]), "dist": x[2], "pos": x[3:6],
                                      "normal": x[6:9]})
    return model


def triangle(field, r, c, k):
    """The corners of triangle k of cell (r, c) in the geom frame, as MuJoCo splits a cell."""
    size, nrow, ncol = field["size"], field["nrow"], field["ncol"]
    data = np.array(field["data"]).reshape(nrow, ncol)
    dx, dy = 2 * size[0] / (ncol - 1), 2 * size[1] / (nrow - 1)
    node = lambda i, j: np.array([j * dx - size[0], i * dy - size[1], size[2] * data[i, j]])  # noqa: E731
    if k == 0:
        return node(r, c), node(r, c + 1), node(r + 1, c + 1)
    return node(r, c), node(r + 1, c + 1), node(r + 1, c)


def balls(model, rng, count=8):
    """Balls over the centres of `count` triangles of cells two apart, sunk by 2% of their radius."""
    field, geom = model["hfields"][0], model["geoms"][0]
    R, p = np.array(geom["mat"]).reshape(3, 3), np.array(geom["pos"])
    size = field["size"]
    dx, dy = 2 * size[0] / (field["ncol"] - 1), 2 * size[1] / (field["nrow"] - 1)
    inradius = (dx + dy - np.hypot(dx, dy)) / 2
    cells = [(r, c) for r in range(0, field["nrow"] - 1, 2) for c in range(0, field["ncol"] - 1, 2)]
    out = []
    for index in rng.permutation(len(cells))[:count]:
        r, c = cells[index]
        a, b, d = triangle(field, r, c, int(rng.integers(2)))
        n = np.cross(b - a, d - a)
        n /= np.linalg.norm(n) * np.sign(n[2])
        radius = 0.4 * inradius
        centre = (a + b + d) / 3 + 0.98 * radius * n
        out.append(((R @ centre + p).tolist(), radius, (R @ n).tolist()))
    return out


def resting(reference, files, model, rng):
    """The balls MuJoCo touches once each along the triangle's normal, and MuJoCo's contacts of them alone (its
    rays stay those of the field alone, which no ball hides)."""
    candidates = balls(model, rng)
    text = files[cases.MAIN]
    first = run(reference, dict(files, **{cases.MAIN: cases.with_spheres(text, [b[:2] for b in candidates])}))
    hfield_geoms = len(model["geoms"])
    kept = []
    for k, (centre, radius, normal) in enumerate(candidates):
        mine = [c for c in first["contacts"] if c["geom2"] == hfield_geoms + k]
        if len(mine) == 1 and np.allclose(mine[0]["normal"], normal, rtol=0, atol=1e-7):
            kept.append((centre, radius))
    final = run(reference, dict(files, **{cases.MAIN: cases.with_spheres(text, kept)}))
    return dict(model, spheres=kept, contacts=final["contacts"])


def main():
    reference = os.path.join(os.path.abspath(sys.argv[1]), "mujoco_hfield")
    rng = np.random.default_rng(11)
    out = {"cases": {}, "refusals": {}}
    for name, (files, rest) in cases.CASES.items():
        model = run(reference, files)
        if rest:
            model = resting(reference, files, model, rng)
        out["cases"][name] = model
        print(name, "refused: " + model if isinstance(model, str) else
              f"loaded, {len(model.get('spheres', []))} balls", flush=True)
    for name, (files, _) in list(cases.REFUSALS.items()) + list(cases.UNSOUND.items()):
        model = run(reference, files)
        out["refusals"][name] = model if isinstance(model, str) else "loads"
        print(name, out["refusals"][name], flush=True)
    os.makedirs(DATA, exist_ok=True)
    with open(os.path.join(DATA, "mjcf-mujoco-hfield.json"), "w") as f:
        json.dump({"note": NOTE, **out}, f, indent=None, separators=(",", ":"))


if __name__ == "__main__":
    main()
