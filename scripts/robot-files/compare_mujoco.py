"""The MJCF files that sweep.py copied, against MuJoCo: nq/nv, total mass, and the mass matrix and bias forces
at three random configurations (free-joint rows and columns left out, with the free joint's velocity zero:
the two parametrise it differently, and what remains does not depend on it). Development only.

    cc -O2 -o WORK_DIR/mujoco_reference scripts/robot-files/mujoco_reference.c -lmujoco
    PYTHONPATH=BUILD_DIR/python /usr/bin/python3 scripts/robot-files/compare_mujoco.py WORK_DIR

MuJoCo is given a copy that it compiles as the reader reads the file (mujoco_probe.as_read: exact mesh
inertias, and autolimits="true" where MuJoCo 2.2 refuses a range without `limited`, which older files rely
on)."""
import json, os, subprocess, sys
import numpy as np
import velkor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mujoco_probe  # noqa: E402

WORK = os.path.abspath(sys.argv[1])
FILES, MJREF = WORK + "/files", WORK + "/mujoco_reference"

def run(path):
    r = {"file": path[len(FILES):]}
    try:
        model = velkor.buildModelFromMJCF(path)
    except Exception as e:
        r["status"] = "ours refused: %s" % str(e)[:120]; return r
    r["mujoco_file"], r["settings"] = mujoco_probe.as_read(MJREF, path)
    p = subprocess.Popen(["prlimit", "--as=3000000000", MJREF, r["mujoco_file"]], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, text=True)
    lines = []
    while True:
        l = p.stdout.readline()
        if not l or l.strip() == "END": break
        if not l.startswith("WARNING"):
            lines.append(l.split())
    if not lines or lines[0][0] == "ERROR":
        r["status"] = "mujoco refused"; p.kill(); return r
    h = lines[0]; nq, nv, neq = int(h[1]), int(h[3]), int(h[9])
    joints = [(l[1], int(l[2]), int(l[3]), int(l[4]), float(l[5])) for l in lines if l[0] == "J"]
    masses = [float(l[2]) for l in lines if l[0] == "B"]
    r.update(nq=(model.nq, nq), nv=(model.nv, nv), neq=neq,
             mass=(sum(i.mass for i in model.inertias), sum(masses)))
    names = list(model.names)
    ours = names[1:]
    if len(ours) == len(joints) and sorted(ours) != sorted(j[0] for j in joints):
        joints = [(o,) + j[1:] for o, j in zip(ours, joints)]  # unnamed joints: by order
    if sorted(ours) != sorted(j[0] for j in joints) or model.nv != nv:
        r["status"] = "not one to one"; r["ours_joints"] = len(ours); r["their_joints"] = len(joints); p.kill(); return r
    r["armature_ours"] = float(np.abs(model.armature).max(initial=0)); r["armature_theirs"] = max([j[4] for j in joints], default=0)
    rng = np.random.default_rng(0)
    keep = []  # our dof index of each MuJoCo dof, None for free-joint dofs
    perm = [None] * nv
    for name, typ, qa, va, _ in joints:
        jid = names.index(name); iv = model.idx_vs[jid]; n = {0: 6, 1: 3, 2: 1, 3: 1}[typ]
        for k in range(n):
            perm[va + k] = iv + k
        if typ != 0:
            keep += list(range(va, va + n))
    if not keep:
        r["status"] = "free joints only"; p.kill(); return r
    lo = np.where(np.isfinite(model.lowerPositionLimit), model.lowerPositionLimit, -1)
    hi = np.where(np.isfinite(model.upperPositionLimit), model.upperPositionLimit, 1)
    errM = errB = 0.0
    for trial in range(3):
        q = velkor.randomConfiguration(model, np.maximum(lo, -3), np.minimum(hi, 3))
        v = rng.standard_normal(model.nv)
        qm = np.zeros(nq); vm = np.zeros(nv)
        for name, typ, qa, va, _ in joints:
            jid = names.index(name); iq = model.idx_qs[jid]; iv = model.idx_vs[jid]
            if typ == 0:
                qm[qa:qa + 3] = q[iq:iq + 3]; x, y, z, w = q[iq + 3:iq + 7]; qm[qa + 3:qa + 7] = [w, x, y, z]
                v[iv:iv + 6] = 0
            elif typ == 1:
                x, y, z, w = q[iq:iq + 4]; qm[qa:qa + 4] = [w, x, y, z]; vm[va:va + 3] = v[iv:iv + 3]
            else:
                qm[qa] = q[iq]; vm[va] = v[iv]
        p.stdin.write(" ".join("%.17g" % x for x in np.concatenate([qm, vm])) + "\n"); p.stdin.flush()
        def line():
            while True:
                l = p.stdout.readline()
                if not l.startswith("WARNING"):
                    return l
        Mm = np.array(line().split(), float).reshape(nv, nv)
        bm = np.array(line().split(), float)
        line()  # the residuals of the equality constraints
        M = velkor.crba(model, model.createData(), q).copy(); M = np.triu(M) + np.triu(M, 1).T
        b = velkor.nonLinearEffects(model, model.createData(), q, v)
        P = [perm[k] for k in keep]
        Mo = M[np.ix_(P, P)]; Mt = Mm[np.ix_(keep, keep)]
        errM = max(errM, np.abs(Mo - Mt).max(initial=0) / max(1e-300, np.abs(Mt).max(initial=0)))
        errB = max(errB, np.abs(b[P] - bm[keep]).max(initial=0) / max(1e-12, np.abs(bm[keep]).max(initial=0)))
    p.kill()
    r.update(status="compared", errM=float(errM), errB=float(errB), free=any(j[1] == 0 for j in joints))
    return r

out = []
for path in sorted(os.path.join(d, f) for d, _, fs in os.walk(FILES) for f in fs):
    if path.endswith(".xml") and not path.endswith(".mujoco.xml") and "<mujoco" in open(path, errors="replace").read(4000):
        try:
            r = run(path)
        except Exception as e:
            r = {"file": path, "status": "script error %s" % e}
        out.append(r); print(json.dumps(r), flush=True)
json.dump(out, open(WORK + "/compare.json", "w"), indent=1)
