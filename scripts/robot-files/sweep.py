"""Every robot file of the Debian packages dart-doc, libsimbody-dev and libmujoco-samples through the readers
and the algorithms (check_one.py, one process per file and reader, under an address-space cap and a
timeout): loaded, refused with a Python exception, or a fault (crash, hang, non-Python error). Development
only: the tests do not run it (they read the MJCF files of the packages, test_mjcf_files.py).

    /usr/bin/python3 scripts/robot-files/sweep.py BUILD_DIR WORK_DIR [substring]

The files are copied into WORK_DIR (gzipped ones unpacked there) with the folders around them, so that
includes and meshes resolve; the results go to WORK_DIR/results.json."""
import json, os, shutil, subprocess, sys

build, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
only = sys.argv[3] if len(sys.argv) > 3 else None
here = os.path.dirname(os.path.abspath(__file__))
listing = subprocess.run(["dpkg", "-L", "dart-doc", "libsimbody-dev", "libmujoco-samples"], capture_output=True,
                         text=True).stdout.split("\n")
sources = [p for p in listing if p.lower().rstrip(".gz").rsplit(".", 1)[-1] in ("urdf", "sdf", "world", "xml")
           and os.path.isfile(p)]
files = os.path.join(work, "files")
for folder in sorted({os.path.dirname(p) for p in sources}):
    shutil.copytree(folder, files + folder, dirs_exist_ok=True)
subprocess.run(["find", files, "-name", "*.gz", "-exec", "gunzip", "-f", "{}", ";"], check=True)
env = dict(os.environ, PYTHONPATH=os.path.join(build, "python"))
results = []
for source in sources:
    path = files + (source[:-3] if source.endswith(".gz") else source)
    if only and only not in path:
        continue
    ext = path.rsplit(".", 1)[-1].lower()
    head = open(path, errors="replace").read(4000)
    reader = {"urdf": "urdf", "sdf": "sdf", "world": "sdf"}.get(ext, "mjcf" if "<mujoco" in head else None)
    if reader is None:
        results.append({"file": path, "reader": "-", "status": "not a robot file"})
        continue
    # The archive round trips of a large model's Data dominate: 22_humanoids.xml (nv 594) takes some 140 s in
    # them (five text or XML archives of 240-400 MB and two pickles), so a file gets ten minutes.
    cmd = ["prlimit", "--as=3000000000", "timeout", "600", "/usr/bin/python3", os.path.join(here, "check_one.py"),
           path, reader]
    p = subprocess.run(cmd, capture_output=True, text=True, env=env)
    line = [l for l in p.stdout.splitlines() if l.startswith("RESULT ")]
    d = json.loads(line[-1][7:]) if line else {"file": path, "reader": reader,
                                               "status": "FAULT rc=%d" % p.returncode, "stderr": p.stderr[-600:]}
    results.append(d)
    print(d["status"], reader, path[len(files):], d.get("error", ""), d.get("problems", ""), d.get("stderr", ""),
          flush=True)
json.dump(results, open(os.path.join(work, "results.json"), "w"), indent=1)
