"""Archives of triangle meshes from Python: the text archive (file and string) and the pickle of a UV sphere's
BVH model against its binary archive, the two timed in turn in one run (rounds alternate, the ratio is taken
round by round and the median printed). Meshes: 4,720 triangles (OBBRSS) and 159,200 triangles (OBB and
OBBRSS). `--quick` keeps to the small mesh and one round."""
import os
import pickle
import statistics
import sys
import tempfile
import time

import numpy as np

import ostrel_pywrap as ostrel


def uv_sphere(rings, segments):
    """Vertices on `rings` circles of latitude (the poles left out) and the two triangles of every cell."""
    theta = np.linspace(0.0, np.pi, rings + 2)[1:-1]
    phi = np.linspace(0.0, 2.0 * np.pi, segments, endpoint=False)
    t, p = np.meshgrid(theta, phi, indexing="ij")
    vertices = np.stack([np.sin(t) * np.cos(p), np.sin(t) * np.sin(p), np.cos(t)], -1).reshape(-1, 3)
    i, j = np.meshgrid(np.arange(rings - 1), np.arange(segments), indexing="ij")
    a = (i * segments + j).ravel()
    b = (i * segments + (j + 1) % segments).ravel()
    c, d = a + segments, b + segments
    triangles = np.concatenate([np.stack([a, b, c], -1), np.stack([b, d, c], -1)])
    return vertices, triangles


def mesh(cls, rings, segments):
    vertices, triangles = uv_sphere(rings, segments)
    model = cls()
    model.beginModel(len(triangles), len(vertices))
    model.addVertices(vertices)
    model.addTriangles(triangles)
    model.endModel()
    return model


def seconds(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def compare(label, model, rounds, folder):
    cls = type(model)
    binary, text = os.path.join(folder, "mesh.bin"), os.path.join(folder, "mesh.txt")
    model.saveToBinary(binary)
    model.saveToText(text)
    string = model.saveToString()
    pickled = pickle.dumps(model)
    target = cls()
    loads = {
        "loadFromBinary (file)": lambda: target.loadFromBinary(binary),
        "loadFromText (file)": lambda: target.loadFromText(text),
        "loadFromString": lambda: target.loadFromString(string),
        "pickle.loads": lambda: pickle.loads(pickled),
    }
    times = {name: [] for name in loads}
    for _ in range(rounds):
        for name, call in loads.items():
            times[name].append(seconds(call))
    print(f"{label}: {model.num_tris} triangles, text {len(string) / 1e6:.1f} MB, "
          f"binary {os.path.getsize(binary) / 1e6:.1f} MB")
    base = times["loadFromBinary (file)"]
    for name, values in times.items():
        ratio = statistics.median(v / b for v, b in zip(values, base))
        print(f"  {name:24s} {statistics.median(values) * 1e3:9.1f} ms   / binary {ratio:5.2f}")
    for name, call in (("saveToString", model.saveToString), ("pickle.dumps", lambda: pickle.dumps(model)),
                       ("saveToBinary (file)", lambda: model.saveToBinary(binary))):
        print(f"  {name:24s} {min(seconds(call) for _ in range(rounds)) * 1e3:9.1f} ms")


if __name__ == "__main__":
    quick = "--quick" in sys.argv
    cases = [("small OBBRSS", ostrel.BVHModelOBBRSS, 60, 40)]
    if not quick:
        cases += [("sphere OBB", ostrel.BVHModelOBB, 200, 400), ("sphere OBBRSS", ostrel.BVHModelOBBRSS, 200, 400)]
    with tempfile.TemporaryDirectory() as folder:
        for label, cls, rings, segments in cases:
            compare(label, mesh(cls, rings, segments), 1 if quick else (15 if rings < 100 else 5), folder)
