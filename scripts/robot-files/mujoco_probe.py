"""What MuJoCo 2.2.2 makes of a few MJCF files written in a temporary folder: its error, or its model as
mujoco_reference.c prints it (joints, bodies, geoms with the vertices of mesh geoms, equalities). Development
only; used by make_mjcf_references.py and at the prompt:

    cc -O2 -o WORK_DIR/mujoco_reference scripts/robot-files/mujoco_reference.c -lmujoco
    /usr/bin/python3 -c 'import sys; sys.path.insert(0, "scripts/robot-files"); import mujoco_probe as p;
        print(p.probe("WORK_DIR/mujoco_reference", {"robot.xml": "<mujoco>...</mujoco>"}))'"""
import os
import re
import subprocess
import tempfile


def parse(lines):
    """The model of mujoco_reference's lines up to END, as lists of numbers by kind."""
    out = {"joints": [], "bodies": [], "geoms": [], "equalities": []}
    head = lines[0].split()
    out.update(nq=int(head[1]), nv=int(head[3]))
    for line in lines[1:]:
        w = line.split()
        if len(w) > 1:
            w[1] = w[1].replace("%20", " ")  # names with spaces, as mujoco_reference writes them
        if w[0] == "J":
            out["joints"].append({"name": w[1], "type": int(w[2]), "qposadr": int(w[3]), "dofadr": int(w[4]),
                                  "armature": float(w[5])})
        elif w[0] == "BX":
            x = [float(v) for v in w[3:]]
            out["bodies"].append({"name": w[1], "parent": int(w[2]), "mass": float(w[3]), "pos": x[1:4],
                                  "quat": x[4:8], "ipos": x[8:11], "iquat": x[11:15], "inertia": x[15:18]})
        elif w[0] == "GX":
            x = [float(v) for v in w[4:]]
            out["geoms"].append({"name": w[1], "type": int(w[2]), "body": int(w[3]), "size": x[0:3],
                                 "pos": x[3:6], "quat": x[6:10]})
        elif w[0] == "GV":
            x = [float(v) for v in w[2:]]
            out["geoms"][-1]["vertices"] = [x[i:i + 3] for i in range(0, len(x), 3)]  # follows its geom
        elif w[0] == "Q0":
            out["qpos0"] = [float(v) for v in w[1:]]
        elif w[0] == "EQ":
            out["equalities"].append({"type": int(w[1]), "obj1": int(w[2]), "obj2": int(w[3]),
                                      "active": int(w[4]), "data": [float(v) for v in w[5:]]})
    return out


def probe(reference, files, main="robot.xml", configurations=()):
    """MuJoCo's error message (a str) or its model (a dict) for `files` (name: text or bytes); with
    `configurations` (qpos and qvel lists), the model's "samples": for each, the full mass matrix (rows), the
    bias forces and the residuals of the equality constraints."""
    with tempfile.TemporaryDirectory(prefix="mjprobe") as folder:
        for name, text in files.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(text if isinstance(text, bytes) else text.encode())
        return run(reference, os.path.join(folder, main), configurations)


def run(reference, path, configurations=()):
    """probe() of a file that is already written."""
    process = subprocess.Popen([reference, path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    lines = []
    try:
        while True:
            line = process.stdout.readline()
            if not line or line.strip() == "END":
                break
            if line.strip() and not line.startswith("WARNING"):
                lines.append(line.rstrip("\n"))
        if not lines:
            return "no output"
        if lines[0].startswith("ERROR"):
            return " ".join(lines)[6:]
        model = parse(lines)
        model["samples"] = []
        for qpos, qvel in configurations:
            process.stdin.write(" ".join("%.17g" % x for x in list(qpos) + list(qvel)) + "\n")
            process.stdin.flush()
            out = []
            while len(out) < 3:
                line = process.stdout.readline()
                if not line.startswith("WARNING"):
                    out.append([float(x) for x in line.split()])
            nv = model["nv"]
            model["samples"].append({"qpos": list(qpos), "qvel": list(qvel),
                                     "M": [out[0][i * nv:(i + 1) * nv] for i in range(nv)], "bias": out[1],
                                     "residual": out[2]})
        return model
    finally:
        process.kill()
        process.wait()


def as_read(reference, path):
    """The path of a copy of the MJCF file at `path`, beside it, that MuJoCo 2.2 compiles as the reader reads the
    original, and the settings added: <compiler exactmeshinertia="true"/> (the reader's mesh inertias are the
    exact integrals, which MuJoCo's default is not) and, where MuJoCo refuses a range without `limited`,
    autolimits="true" (the reader reads such a range as limited)."""
    with open(path, errors="replace") as f:
        text = f.read()
    settings = ['exactmeshinertia="true"']
    copy = path + ".mujoco.xml"
    while True:
        with open(copy, "w") as f:
            f.write(re.sub(r"(<mujoco[^>]*>)", r"\1<compiler " + " ".join(settings) + "/>", text, count=1))
        first = run(reference, copy)
        if not (isinstance(first, str) and "autolimits" in first) or len(settings) > 1:
            return copy, settings
        settings.append('autolimits="true"')
