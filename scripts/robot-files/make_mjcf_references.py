"""MuJoCo 2.2.2's models of the MJCF documents the tests hold against it, computed once and committed, since no
test links MuJoCo. Development only; needs libmujoco-dev, libmujoco-samples and dart-doc:

    cc -O2 -o WORK_DIR/mujoco_reference scripts/robot-files/mujoco_reference.c -lmujoco
    /usr/bin/python3 scripts/robot-files/make_mjcf_references.py WORK_DIR

writes tests/python/parsers/data/mjcf-mujoco-cases.json (the small documents of
tests/python/parsers/mjcf_cases.py: MuJoCo's joints, bodies, geoms with the vertices of mesh geoms,
equalities, and the mass matrix at two configurations; for those MuJoCo refuses, its message) and tests/python/parsers/data/mjcf-mujoco-files.json
(every MJCF file of libmujoco-samples and dart-doc: whether MuJoCo loads it, its sizes, joints, body masses,
geom types and entries of the mass matrix at two configurations, free-joint rows and columns left out). Each
document is given to MuJoCo with <compiler exactmeshinertia="true"/>, the mesh inertias the reader computes,
and, where MuJoCo 2.2 refuses a range without `limited`, autolimits="true", as the reader reads such a range."""
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(ROOT, "tests", "python", "parsers", "data")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "python", "parsers"))
import mujoco_probe  # noqa: E402
from mjcf_cases import CASES, REFUSED  # noqa: E402

NOTE = ("Computed once by scripts/robot-files/make_mjcf_references.py with MuJoCo 2.2.2 (Debian's "
        "libmujoco-dev 2.2.2-3) through scripts/robot-files/mujoco_reference.c; rerun it to remake this file.")
PACKAGES = ["libmujoco-samples", "dart-doc"]


def configurations(model, rng, count=2):
    """`count` random configurations (MuJoCo's qpos, zero qvel): hinges and slides in [-1, 1], balls at random
    orientations, free joints at their file pose (where their configuration is the reader's neutral one)."""
    out = []
    for _ in range(count):
        qpos = list(model["qpos0"])
        for joint in model["joints"]:
            a = joint["qposadr"]
            if joint["type"] == 1:
                q = rng.standard_normal(4)
                qpos[a:a + 4] = list(q / np.linalg.norm(q))
            elif joint["type"] in (2, 3):
                qpos[a] = float(rng.uniform(-1, 1))
        out.append((qpos, [0.0] * model["nv"]))
    return out


def compiled(reference, path, rng):
    """MuJoCo's model of the file at `path` as the reader reads it (mujoco_probe.as_read), or its error, and
    the settings added."""
    used, settings = mujoco_probe.as_read(reference, path)
    first = mujoco_probe.run(reference, used)
    if isinstance(first, str):
        return first, settings
    return mujoco_probe.run(reference, used, configurations(first, rng)), settings


def cases(reference, documents):
    """MuJoCo's model of each document, or its message (the temporary folder left out) where it refuses it."""
    rng = np.random.default_rng(98)
    out = {}
    for name, files in documents.items():  # (those with meshes ask for exact mesh inertias themselves)
        with tempfile.TemporaryDirectory(prefix="mjcases") as folder:
            for file, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(folder, file)), exist_ok=True)
                with open(os.path.join(folder, file), "w") as f:
                    f.write(text)
            model, _ = compiled(reference, os.path.join(folder, next(iter(files))), rng)
        if isinstance(model, str):
            model = model.replace(folder + "/", "")
        else:
            model.pop("qpos0")
        out[name] = model
        print(name, "refused: " + model if isinstance(model, str) else "loaded", flush=True)
    return out


def free_dofs(model):
    return {j["dofadr"] + k for j in model["joints"] if j["type"] == 0 for k in range(6)}


def files(reference, work):
    """Every MJCF file of the packages, copied with the folders around it (gzipped ones unpacked)."""
    listing = subprocess.run(["dpkg", "-L"] + PACKAGES, capture_output=True, text=True, check=True).stdout.split()
    rng = np.random.default_rng(2022)
    out = []
    for source in sorted(p for p in listing if re.search(r"\.xml(\.gz)?$", p) and os.path.isfile(p)):
        opened = gzip.open if source.endswith(".gz") else open
        with opened(source, "rt", errors="replace") as f:
            if "<mujoco" not in f.read(4000):
                continue
        copy = work + (source[:-3] if source.endswith(".gz") else source)
        folder = os.path.dirname(source)
        if not os.path.isdir(work + folder):
            shutil.copytree(folder, work + folder, dirs_exist_ok=True)
            subprocess.run(["find", work + folder, "-name", "*.gz", "-exec", "gunzip", "-f", "{}", ";"], check=True)
        model, settings = compiled(reference, copy, rng)
        entry = {"file": source}
        with open(copy, errors="replace") as f:
            if not isinstance(model, str) and "<composite" in f.read():
                model["samples"] = []  # the reader refuses <composite>, which MuJoCo expands
        if isinstance(model, str):
            entry["mujoco"] = "refused: " + model.replace(work, "")  # the same file from any copy
        else:
            free = free_dofs(model)
            kept = [i for i in range(model["nv"]) if i not in free]
            samples = []
            for sample in model["samples"]:
                M = np.array(sample["M"])
                if len(kept) <= 40:
                    pairs = [(i, j) for i in kept for j in kept if j >= i]
                else:  # the diagonal and 300 entries off it
                    pairs = [(i, i) for i in kept] + [tuple(sorted(rng.choice(kept, 2, replace=False)))
                                                      for _ in range(300)]
                samples.append({"qpos": sample["qpos"], "M": [[int(i), int(j), float(M[i, j])] for i, j in pairs]})
            entry["mujoco"] = {
                "settings": settings, "nq": model["nq"], "nv": model["nv"],
                "joints": [[j["name"], j["type"], j["qposadr"], j["dofadr"]] for j in model["joints"]],
                "mass": sum(b["mass"] for b in model["bodies"]), "geoms": [g["type"] for g in model["geoms"]],
                "samples": samples}
        out.append(entry)
        print(source, "refused" if isinstance(model, str) else "loaded", flush=True)
    return out


def main():
    reference = os.path.join(os.path.abspath(sys.argv[1]), "mujoco_reference")
    os.makedirs(DATA, exist_ok=True)
    with open(os.path.join(DATA, "mjcf-mujoco-cases.json"), "w") as f:
        json.dump({"note": NOTE, "cases": cases(reference, CASES),
                   "refused": cases(reference, {name: files for name, (files, _) in REFUSED.items()})},
                  f, indent=None, separators=(",", ":"))
    work = tempfile.mkdtemp(prefix="mjfiles")
    try:
        with open(os.path.join(DATA, "mjcf-mujoco-files.json"), "w") as f:
            json.dump({"note": NOTE, "files": files(reference, work)}, f, indent=None, separators=(",", ":"))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
