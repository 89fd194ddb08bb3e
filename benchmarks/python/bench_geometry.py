"""Cost of updateGeometryPlacements seen from Python on the sample humanoid's 27 sample geometries, from the
stored joint placements and at q, and of computeCollisions / computeDistances over all their pairs. Compare
with bench-geometry (the same calls in C++) for the call overhead."""
import timeit

import numpy as np

import velkor

if __name__ == "__main__":
    model = velkor.buildSampleModelHumanoid()
    geom_model = velkor.buildSampleGeometryModelHumanoid(model)
    data = model.createData()
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    velkor.forwardKinematics(model, data, q)
    all_pairs = geom_model.copy()
    all_pairs.addAllCollisionPairs()
    pairs_data = all_pairs.createData()
    velkor.updateGeometryPlacements(model, data, all_pairs, pairs_data)
    namespace = {"velkor": velkor, "model": model, "data": data, "geom_model": geom_model,
                 "geom_data": geom_model.createData(), "q": q, "all_pairs": all_pairs, "pairs_data": pairs_data}
    cases = [
        ("updateGeometryPlacements(model, data, gm, gd)",
         "velkor.updateGeometryPlacements(model, data, geom_model, geom_data)"),
        ("updateGeometryPlacements(model, data, gm, gd, q)",
         "velkor.updateGeometryPlacements(model, data, geom_model, geom_data, q)"),
        ("computeCollisions(gm, gd), all %d pairs" % len(all_pairs.collisionPairs),
         "velkor.computeCollisions(all_pairs, pairs_data)"),
        ("computeDistances(gm, gd), all %d pairs" % len(all_pairs.collisionPairs),
         "velkor.computeDistances(all_pairs, pairs_data)"),
    ]
    for label, statement in cases:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:50s} {best * 1e9:8.0f} ns per call")
