"""MJCF load time beside MuJoCo's own: buildModelFromMJCF and mj_loadXML (through ctypes on libmujoco.so) of
the same files, called in turns in one run, best of 7 to 15 rounds (bench_readers.best_in_turns): the largest
MJCF sample of Debian's libmujoco-samples (MuJoCo 2.2.2's 22_humanoids.xml), then generated forests of 1, 5 and
20 chains of 90 nested bodies (a hinge and a sphere each; MuJoCo's XML reader refuses nesting much deeper),
which show the load time against nv. Skipped (exit 0) when libmujoco-dev or the samples are absent; CI never
runs it (`make bench-peers-mjcf`)."""
import ctypes
import ctypes.util
import os
import sys
import tempfile

import velkor
from bench_readers import best_in_turns

SAMPLE = "/usr/share/mujoco/model/humanoid/22_humanoids.xml"


def mujoco():
    name = ctypes.util.find_library("mujoco")
    if name is None or not os.path.exists(SAMPLE):
        return None
    lib = ctypes.CDLL(name)
    lib.mj_loadXML.restype = ctypes.c_void_p
    lib.mj_loadXML.argtypes = [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.mj_deleteModel.argtypes = [ctypes.c_void_p]
    return lib


def forest(chains, depth=90):
    chain = lambda c: ("".join(f'<body name="b{c}_{i}" pos="0 0 0.1"><joint axis="0 1 0"/><geom size="0.05"/>'
                               for i in range(depth)) + "</body>" * depth)
    return f'<mujoco model="forest"><worldbody>{"".join(chain(c) for c in range(chains))}</worldbody></mujoco>'


def compare(lib, path, label):
    error = ctypes.create_string_buffer(1000)

    def theirs():
        model = lib.mj_loadXML(path.encode(), None, error, len(error))
        if not model:
            raise RuntimeError(error.value.decode())
        lib.mj_deleteModel(model)

    def ours():
        velkor.buildModelFromMJCF(path)

    ours(), theirs()  # warm the file cache and both libraries
    (t_ours, t_theirs), _ = best_in_turns([ours, theirs], budget=2.0, least=7)
    model = velkor.buildModelFromMJCF(path)
    print(f"{label} ({model.njoints - 1} joints, nq {model.nq}, nv {model.nv}):")
    print(f"  buildModelFromMJCF {t_ours * 1e3:9.2f} ms")
    print(f"  mj_loadXML         {t_theirs * 1e3:9.2f} ms")
    print(f"  ratio ours / MuJoCo {t_ours / t_theirs:.2f}")


if __name__ == "__main__":
    lib = mujoco()
    if lib is None:
        print("bench_peers_mjcf: libmujoco.so or " + SAMPLE + " not found (apt-get install libmujoco-dev "
              "libmujoco-samples); skipped")
        sys.exit(0)
    compare(lib, SAMPLE, "22_humanoids.xml")
    with tempfile.TemporaryDirectory() as folder:
        for chains in (1, 5, 20):
            path = os.path.join(folder, f"forest{chains}.xml")
            with open(path, "w") as f:
                f.write(forest(chains))
            compare(lib, path, f"{chains} chains of 90 nested bodies")
