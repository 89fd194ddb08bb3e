"""Every MJCF file of Debian's libmujoco-samples and dart-doc (installed by scripts/install-deps.sh) through the
reader, against what MuJoCo 2.2.2 made of it once (data/mjcf-mujoco-files.json, made by
scripts/robot-files/make_mjcf_references.py): a file MuJoCo loads gives MuJoCo's sizes, joints, mass, geoms
and mass matrix, unless the reader refuses what its README says it does not read; a file MuJoCo refuses is
refused for MuJoCo's reason (its line, element and the attributes it names). The files use most of the schema's elements and attributes, so that a wrong entry of the schema
table refuses some of them."""
import json
import os
import shutil
import subprocess

import numpy as np
import pytest

import velkor
from mjcf_cases import names_the_reason

HERE = os.path.dirname(os.path.abspath(__file__))
FILES = json.load(open(os.path.join(HERE, "data", "mjcf-mujoco-files.json")))["files"]
# The files MuJoCo loads and the reader refuses, by what the README says it does not read.
NOT_READ = {name: "<composite> is not supported" for name in [
    "active_adhesion.xml", "cloth.xml", "grid2pin.xml", "loop.xml", "particle.xml", "rope.xml", "softbox.xml",
    "flag.xml", "hammock.xml"]}
# MuJoCo's geom types and the reader's shapes.
SHAPES = {0: "Halfspace", 2: "Sphere", 3: "Capsule", 4: "Ellipsoid", 5: "Cylinder", 6: "Box", 7: "BVHModelOBBRSS"}


@pytest.fixture(scope="module")
def copies(tmp_path_factory):
    """The path of a copy of each file, with the folders around it (gzipped files unpacked), for its includes
    and meshes."""
    missing = sorted({e["file"] for e in FILES if not os.path.exists(e["file"])})
    if missing:
        pytest.fail(f"{len(missing)} files missing, {missing[0]} first: scripts/install-deps.sh installs "
                    "libmujoco-samples and dart-doc")
    root = str(tmp_path_factory.mktemp("mjcf-files"))
    for folder in sorted({os.path.dirname(e["file"]) for e in FILES}):
        if not os.path.isdir(root + folder):
            shutil.copytree(folder, root + folder, dirs_exist_ok=True)
            subprocess.run(["find", root + folder, "-name", "*.gz", "-exec", "gunzip", "-f", "{}", ";"], check=True)
    return lambda file: root + (file[:-3] if file.endswith(".gz") else file)


def configuration(model, theirs, qpos):
    """The reader's configuration of MuJoCo's qpos (free joints at their file pose, the neutral one), and the
    reader's degree of freedom of each of MuJoCo's; the joints in the same order, named alike."""
    names = list(model.names)[1:]
    assert len(names) == len(theirs["joints"])
    q = velkor.neutral(model)
    dof = {}
    for k, (name, kind, qposadr, dofadr) in enumerate(theirs["joints"]):
        assert name in ("?", names[k]), (name, names[k])
        joint = k + 1
        iq, iv = model.idx_qs[joint], model.idx_vs[joint]
        if kind == 1:  # a ball: w x y z, the reader's x y z w
            q[iq:iq + 4] = qpos[qposadr + 1:qposadr + 4] + [qpos[qposadr]]
        elif kind in (2, 3):
            q[iq] = qpos[qposadr]
        for i in range({0: 6, 1: 3, 2: 1, 3: 1}[kind]):
            dof[dofadr + i] = iv + i
    return q, dof


@pytest.mark.parametrize("entry", FILES, ids=[e["file"].split("/data/")[-1].split("/model/")[-1] for e in FILES])
def test_a_file_gives_mujoco_s_model(copies, entry):
    path = copies(entry["file"])
    theirs = entry["mujoco"]
    not_read = NOT_READ.get(os.path.basename(path))
    if isinstance(theirs, str) or not_read:
        with pytest.raises(ValueError, match=not_read or "") as error:
            velkor.buildModelFromMJCF(path)
        assert not_read or names_the_reason(str(error.value), theirs, path), (str(error.value), theirs)
        return
    model = velkor.buildModelFromMJCF(path)
    assert (model.nq, model.nv) == (theirs["nq"], theirs["nv"])
    rel = 1e-6 if 7 in theirs["geoms"] else 1e-9  # the vertices of meshes are single precision in both
    assert sum(Y.mass for Y in model.inertias) == pytest.approx(theirs["mass"], rel=rel)
    geometry = velkor.buildGeomFromMJCF(model, path, velkor.GeometryType.VISUAL)
    assert [type(g.geometry).__name__ for g in geometry.geometryObjects] == [SHAPES[t] for t in theirs["geoms"]]
    for sample in theirs["samples"]:
        q, dof = configuration(model, theirs, sample["qpos"])
        M = velkor.crba(model, model.createData(), q)
        M = np.triu(M) + np.triu(M, 1).T
        ours = np.array([M[dof[i], dof[j]] for i, j, _ in sample["M"]])
        expected = np.array([m for _, _, m in sample["M"]])
        assert np.abs(ours - expected).max(initial=0) <= rel * np.abs(expected).max(initial=0)
