"""Call overhead of the collision and distance queries seen from Python: box-box and sphere-capsule, through
the module functions over geometries and objects and through the functors."""
import timeit

import numpy as np

import ostrel_pywrap as coll


def placed(x, y=0.0, z=0.0):
    return coll.Transform3s(np.eye(3), np.array([x, y, z]))


PAIRS = {
    "box-box": (coll.Box(1.0, 1.0, 1.0), placed(0.0), coll.Box(1.0, 1.0, 1.0), placed(0.9, 0.2, 0.1)),
    "sphere-capsule": (coll.Sphere(0.5), placed(0.0), coll.Capsule(0.25, 1.0), placed(0.6, 0.1, 0.2)),
}

CASES = [
    ("collide(g1, tf1, g2, tf2, request, result)", "result.clear(); coll.collide(g1, tf1, g2, tf2, creq, result)"),
    ("collide(o1, o2, request, result)", "result.clear(); coll.collide(o1, o2, creq, result)"),
    ("ComputeCollision(tf1, tf2, request, result)", "result.clear(); ccol(tf1, tf2, creq, result)"),
    ("distance(g1, tf1, g2, tf2, request, result)", "coll.distance(g1, tf1, g2, tf2, dreq, dres)"),
    ("ComputeDistance(tf1, tf2, request, result)", "cdist(tf1, tf2, dreq, dres)"),
]

if __name__ == "__main__":
    for pair, (g1, tf1, g2, tf2) in PAIRS.items():
        namespace = dict(coll=coll, g1=g1, g2=g2, tf1=tf1, tf2=tf2, creq=coll.CollisionRequest(),
                         result=coll.CollisionResult(), dreq=coll.DistanceRequest(), dres=coll.DistanceResult(),
                         o1=coll.CollisionObject(g1, tf1), o2=coll.CollisionObject(g2, tf2),
                         ccol=coll.ComputeCollision(g1, g2), cdist=coll.ComputeDistance(g1, g2))
        for label, statement in CASES:
            timer = timeit.Timer(statement, globals=namespace)
            number, _ = timer.autorange()
            best = min(timer.repeat(repeat=5, number=number)) / number
            print(f"{pair:15s} {label:45s} {best * 1e9:8.0f} ns per call")
