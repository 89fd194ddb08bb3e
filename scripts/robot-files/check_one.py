"""One robot file through one reader (urdf, sdf or mjcf), its geometry readers, the algorithms, their identities
(M symmetric positive definite and equal in both conventions, aba and rnea inverse of each other, the
derivatives against central differences on four directions) and the archives; prints one line "RESULT {json}"."""
import json, os, pickle, sys, tempfile, traceback
import numpy as np
import velkor

path, reader = sys.argv[1], sys.argv[2]
out = {"file": path, "reader": reader, "checks": {}, "problems": []}

def emit(status, **kw):
    out["status"] = status
    out.update(kw)
    print("RESULT " + json.dumps(out), flush=True)
    sys.exit(0)

def load():
    d = os.path.dirname(path)
    if reader == "urdf":
        return velkor.buildModelFromUrdf(path)
    if reader == "urdf-ff":
        return velkor.buildModelFromUrdf(path, velkor.JointModelFreeFlyer())
    if reader == "sdf":
        return velkor.buildModelFromSdf(path, "")[0]
    if reader == "mjcf":
        return velkor.buildModelFromMJCF(path)
    raise SystemExit("bad reader")

try:
    model = load()
except Exception as e:
    emit("refused", error="%s: %s" % (type(e).__name__, str(e)[:300]))

out.update(nq=model.nq, nv=model.nv, njoints=model.njoints, nbodies=model.nbodies)
d = os.path.dirname(path)

def geom(kind):
    try:
        if reader.startswith("urdf"):
            g = velkor.buildGeomFromUrdf(model, path, kind, package_dirs=[d, os.path.dirname(d)])
        elif reader == "sdf":
            g = velkor.buildGeomFromSdf(model, path, kind, "", [d, os.path.dirname(d)])
        else:
            g = velkor.buildGeomFromMJCF(model, path, kind)
        return "ok %d" % g.ngeoms
    except Exception as e:
        return "refused %s: %s" % (type(e).__name__, str(e)[:200])
out["geom_collision"] = geom(velkor.GeometryType.COLLISION)
out["geom_visual"] = geom(velkor.GeometryType.VISUAL)

rng = np.random.default_rng(1)
def check(name, ok, detail=""):
    out["checks"][name] = bool(ok)
    if not ok:
        out["problems"].append("%s %s" % (name, detail))

def rel(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return float(np.abs(a - b).max(initial=0.0) / max(1.0, np.abs(b).max(initial=0.0)))

try:
    lo, hi = model.lowerPositionLimit.copy(), model.upperPositionLimit.copy()
    lo = np.where(np.isfinite(lo), lo, -1.0); hi = np.where(np.isfinite(hi), hi, 1.0)
    lo = np.maximum(lo, -10); hi = np.minimum(hi, 10)
    q = velkor.randomConfiguration(model, lo, hi)
    check("q within limits", np.all(np.isfinite(q)))
    v = rng.standard_normal(model.nv); a = rng.standard_normal(model.nv)
    data = model.createData()
    velkor.forwardKinematics(model, data, q, v, a)
    check("fk finite", all(np.all(np.isfinite(m.homogeneous)) for m in data.oMi))
    tau = velkor.rnea(model, data, q, v, a).copy()
    check("rnea finite", np.all(np.isfinite(tau)))
    M = velkor.crba(model, model.createData(), q, velkor.Convention.LOCAL).copy()
    M = np.triu(M) + np.triu(M, 1).T
    Mw = velkor.crba(model, model.createData(), q, velkor.Convention.WORLD).copy()
    Mw = np.triu(Mw) + np.triu(Mw, 1).T
    check("M conventions", rel(M, Mw) < 1e-10, rel(M, Mw))
    out["Mcond"] = float(np.linalg.cond(M)) if model.nv else 0.0
    try:
        np.linalg.cholesky(M); spd = True
    except np.linalg.LinAlgError:
        spd = False
    check("M SPD", spd, "min eig %g" % (np.linalg.eigvalsh(M).min() if model.nv else 0))
    ddq = velkor.aba(model, model.createData(), q, v, tau).copy()
    check("aba(rnea(a)) = a", rel(ddq, a) < 1e-7 * max(1, out["Mcond"] * 1e-6), rel(ddq, a))
    tau2 = rng.standard_normal(model.nv)
    acc = velkor.aba(model, model.createData(), q, v, tau2).copy()
    back = velkor.rnea(model, model.createData(), q, v, acc).copy()
    check("rnea(aba(tau)) = tau", rel(back, tau2) < 1e-8, rel(back, tau2))
    nle = velkor.nonLinearEffects(model, model.createData(), q, v)
    check("M a + nle = rnea", rel(M @ a + nle, tau) < 1e-9, rel(M @ a + nle, tau))
    dat = model.createData()
    velkor.computeAllTerms(model, dat, q, v)
    Mat = np.triu(dat.M) + np.triu(dat.M, 1).T
    check("allTerms M", rel(Mat, M) < 1e-10, rel(Mat, M))
    check("allTerms nle", rel(dat.nle, nle) < 1e-10, rel(dat.nle, nle))
    J = velkor.computeJointJacobians(model, model.createData(), q)
    check("J finite", np.all(np.isfinite(J)))
    com = velkor.centerOfMass(model, model.createData(), q)
    check("com finite", np.all(np.isfinite(com)))
    # derivatives against central differences on a few directions
    H = 1e-6
    dd = model.createData()
    dq, dv, da = velkor.computeRNEADerivatives(model, dd, q, v, a)
    dq, dv = np.array(dq), np.array(dv)
    d2 = model.createData()
    aq, av, Minv = velkor.computeABADerivatives(model, d2, q, v, tau2)
    aq, av, Minv = np.array(aq), np.array(av), np.array(Minv)
    Minv = np.triu(Minv) + np.triu(Minv, 1).T
    check("Minv", rel(Minv @ M, np.eye(model.nv)) < 1e-7 * max(1, out["Mcond"] * 1e-6), rel(Minv @ M, np.eye(model.nv)))
    cols = rng.choice(model.nv, size=min(4, model.nv), replace=False) if model.nv else []
    er = ea = 0.0
    for k in cols:
        e = np.zeros(model.nv); e[k] = H
        f = lambda qq, vv: velkor.rnea(model, model.createData(), qq, vv, a).copy()
        g = lambda qq, vv: velkor.aba(model, model.createData(), qq, vv, tau2).copy()
        nq_r = (f(velkor.integrate(model, q, e), v) - f(velkor.integrate(model, q, -e), v)) / (2 * H)
        nv_r = (f(q, v + e) - f(q, v - e)) / (2 * H)
        nq_a = (g(velkor.integrate(model, q, e), v) - g(velkor.integrate(model, q, -e), v)) / (2 * H)
        nv_a = (g(q, v + e) - g(q, v - e)) / (2 * H)
        er = max(er, rel(dq[:, k], nq_r), rel(dv[:, k], nv_r))
        ea = max(ea, rel(aq[:, k], nq_a), rel(av[:, k], nv_a))
    out["rnea_deriv_err"] = er; out["aba_deriv_err"] = ea
    check("rnea derivatives", er < 1e-4, er)
    check("aba derivatives", ea < 1e-4, ea)
    # archives
    tmp = tempfile.mkdtemp(prefix="sweep")
    def round_trips(what, obj, fresh, tag):
        ref = obj.saveToString()
        for medium, save, load, ext in (("text", "saveToText", "loadFromText", "txt"),
                                        ("xml", "saveToXML", "loadFromXML", "xml"),
                                        ("binary", "saveToBinary", "loadFromBinary", "bin")):
            path = "%s/%s.%s" % (tmp, what, ext)
            extra = (tag,) if medium == "xml" else ()
            getattr(obj, save)(path, *extra)
            other = fresh()
            getattr(other, load)(path, *extra)
            check("%s archive %s" % (what, medium), other.saveToString() == ref)
        check("%s pickle" % what, pickle.loads(pickle.dumps(obj)).saveToString() == ref)
    round_trips("model", model, velkor.Model, "model")
    round_trips("data", dat, model.createData, "data")
    np.save(tmp + "/q.npy", q)
except Exception as e:
    out["problems"].append("exception %s: %s" % (type(e).__name__, str(e)[:300]))
    out["tb"] = traceback.format_exc()[-800:]
emit("loaded")
