"""Cost of updateGeometryPlacements seen from Python on the sample humanoid's 27 sample geometries, from the
stored joint placements and at q. Compare with bench-geometry (the same calls in C++) for the call overhead."""
import timeit

import numpy as np

import velkor

if __name__ == "__main__":
    model = velkor.buildSampleModelHumanoid()
    geom_model = velkor.buildSampleGeometryModelHumanoid(model)
    data = model.createData()
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    velkor.forwardKinematics(model, data, q)
    namespace = {"velkor": velkor, "model": model, "data": data, "geom_model": geom_model,
                 "geom_data": geom_model.createData(), "q": q}
    cases = [
        ("updateGeometryPlacements(model, data, gm, gd)",
         "velkor.updateGeometryPlacements(model, data, geom_model, geom_data)"),
        ("updateGeometryPlacements(model, data, gm, gd, q)",
         "velkor.updateGeometryPlacements(model, data, geom_model, geom_data, q)"),
    ]
    for label, statement in cases:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:50s} {best * 1e9:8.0f} ns per call")
