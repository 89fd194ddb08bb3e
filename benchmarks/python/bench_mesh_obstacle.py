"""computeDistances over the sample manipulator with one large mesh obstacle (a bumpy sphere of 24,386
triangles): every link a 288-triangle mesh, beside the same links as their convex hulls, timed in turns."""
import time

import numpy as np

import ostrel_pywrap as coll
import velkor
from velkor import SE3, CollisionPair, GeometryModel, GeometryObject


def bumpy_sphere(rings, sectors, radius):
    """Vertices and triangles of a sphere with bumps (2·rings·sectors triangles less the poles' slivers)."""
    th, ph = np.meshgrid(np.pi * np.arange(rings + 1) / rings, 2 * np.pi * np.arange(sectors) / sectors, indexing="ij")
    r = radius * (1 + 0.15 * np.sin(5 * th) * np.cos(4 * ph))
    vertices = np.stack([r * np.sin(th) * np.cos(ph), r * np.sin(th) * np.sin(ph), r * np.cos(th)], -1).reshape(-1, 3)
    triangles = []
    for i in range(rings):
        for j in range(sectors):
            a, b = i * sectors + j, i * sectors + (j + 1) % sectors
            if i > 0:
                triangles.append([a, b, b + sectors])
            if i + 1 < rings:
                triangles.append([a, b + sectors, a + sectors])
    return vertices, np.array(triangles, dtype=np.int64)


def mesh(vertices, triangles):
    m = coll.BVHModelOBBRSS()
    m.beginModel(len(triangles), len(vertices))
    m.addVertices(vertices)
    m.addTriangles(triangles)
    m.endModel()
    return m


def scene(model, hulls):
    gm = GeometryModel()
    gm.addGeometryObject(GeometryObject("obstacle", 0, SE3(np.eye(3), np.array([0.9, 0.0, 0.3])),
                                        mesh(*bumpy_sphere(90, 137, 0.6))))
    for j in range(1, model.njoints):
        link = mesh(*bumpy_sphere(10, 16, 0.08))
        if hulls:
            link.buildConvexRepresentation(False)
            link = link.convex
        gm.addGeometryObject(GeometryObject(f"link{j}", j, SE3(np.eye(3), np.array([0.0, 0.0, 0.1])), link))
        gm.addCollisionPair(CollisionPair(0, j))
    return gm, gm.createData()


if __name__ == "__main__":
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    np.random.seed(1)
    qs = [velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq)) for _ in range(20)]
    scenes = {"mesh links": scene(model, False), "convex hull links": scene(model, True)}
    times = {name: [] for name in scenes}
    for _ in range(7):
        for name, (gm, gd) in scenes.items():
            start = time.perf_counter()
            for q in qs:
                velkor.computeDistances(model, data, gm, gd, q)
            times[name].append((time.perf_counter() - start) / len(qs))
    medians = {name: float(np.median(t)) for name, t in times.items()}
    for name, t in medians.items():
        print(f"computeDistances, {name:18s} against the mesh obstacle {t * 1e6:9.1f} us per configuration")
    print(f"mesh links / convex hull links: {medians['mesh links'] / medians['convex hull links']:.2f}")
