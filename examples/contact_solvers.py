"""A box on a plane with four point contacts at the corners of its bottom face, over one time step of 10 ms:
resting (the contact impulses carry its weight) and sliding (friction on the cone boundary, against the slip),
solved by ADMM and by projected Gauss-Seidel."""
import numpy as np

import velkor as vk

mass, dt, mu = 2.0, 0.01, 0.3
a, b, c = 0.2, 0.1, 0.05  # half sides
inverse_mass = np.diag([1 / mass] * 3 + list(3 / mass / np.array([b * b + c * c, a * a + c * c, a * a + b * b])))
rows = []
for sx in (-1, 1):
    for sy in (-1, 1):
        p = np.array([sx * a, sy * b, -c])  # corner relative to the centre
        skew = np.array([[0, -p[2], p[1]], [p[2], 0, -p[0]], [-p[1], p[0], 0]])
        rows.append(np.hstack([np.eye(3), -skew]))  # corner velocity = v + w x p
J = np.vstack(rows)
G = J @ inverse_mass @ J.T  # Delassus matrix of the four contacts
cones = vk.StdVec_CoulombFrictionCone([vk.CoulombFrictionCone(mu)] * 4)

for name, velocity in (("resting", [0.0, 0.0, 0.0]), ("sliding", [1.0, 0.0, 0.0])):
    free_velocity = np.concatenate([np.array(velocity) + dt * np.array([0, 0, -9.81]), np.zeros(3)])
    g = J @ free_velocity
    admm = vk.ADMMContactSolver(12)
    converged = admm.solve(vk.DelassusOperatorDense(G), g, cones, np.zeros(12))
    impulses = admm.getPrimalSolution().reshape(4, 3)
    after = (G @ impulses.ravel() + g).reshape(4, 3)
    print(f"{name}: ADMM converged={converged} in {admm.getIterationCount()} iterations,"
          f" residual {admm.getAbsoluteConvergenceResidual():.1e}")
    print("  total impulse (N s):", np.round(impulses.sum(axis=0), 6), " weight * dt:", round(mass * 9.81 * dt, 6))
    print("  corner velocities after the step (m/s):", np.round(after[:, 0], 4), "along x,",
          np.round(after[:, 2], 9), "along the normal")
    x = np.zeros(12)
    pgs = vk.PGSContactSolver(12)
    pgs.setMaxIterations(10000)
    # Under-relaxed: a full step overshoots on the coupled tangential rows of the corners and the sweeps cycle.
    converged = pgs.solve(G, g, cones, x, over_relax=0.5)
    print(f"  PGS converged={converged} after {pgs.getIterationCount() + 1} sweeps, total impulse",
          np.round(x.reshape(4, 3).sum(axis=0), 6))
