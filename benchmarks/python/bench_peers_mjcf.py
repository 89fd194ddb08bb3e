"""MJCF load time beside MuJoCo's own: buildModelFromMJCF of the largest MJCF sample of Debian's
libmujoco-samples (MuJoCo 2.2.2's 22_humanoids.xml) and mj_loadXML of the same file through ctypes on
libmujoco.so, alternated in one run, best of 7. Skipped (exit 0) when libmujoco-dev or the samples are absent;
CI never runs it (`make bench-peers-mjcf`)."""
import ctypes
import ctypes.util
import os
import sys
import time

import velkor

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


def best(function, repeat=7):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


if __name__ == "__main__":
    lib = mujoco()
    if lib is None:
        print("bench_peers_mjcf: libmujoco.so or " + SAMPLE + " not found (apt-get install libmujoco-dev "
              "libmujoco-samples); skipped")
        sys.exit(0)
    error = ctypes.create_string_buffer(1000)

    def theirs():
        model = lib.mj_loadXML(SAMPLE.encode(), None, error, len(error))
        if not model:
            raise RuntimeError(error.value.decode())
        lib.mj_deleteModel(model)

    def ours():
        velkor.buildModelFromMJCF(SAMPLE)

    ours(), theirs()  # warm the file cache and both libraries
    pairs = [(best(ours, 1), best(theirs, 1)) for _ in range(7)]
    t_ours, t_theirs = min(p[0] for p in pairs), min(p[1] for p in pairs)
    model = velkor.buildModelFromMJCF(SAMPLE)
    print(f"22_humanoids.xml ({model.njoints - 1} joints, nq {model.nq}, nv {model.nv}):")
    print(f"  buildModelFromMJCF {t_ours * 1e3:9.2f} ms")
    print(f"  mj_loadXML         {t_theirs * 1e3:9.2f} ms")
    print(f"  ratio ours / MuJoCo {t_ours / t_theirs:.2f}")
