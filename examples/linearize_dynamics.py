"""Linearising the forward dynamics of a robot with the analytic derivatives: around a state (q, v, tau) of the
sample humanoid, the accelerations of a nearby state follow ddq + A_q dq + A_v dv + B dtau, with
(A_q, A_v, B) = computeABADerivatives(...). The prediction is checked against forward dynamics at the nearby
state, and the discrete-time model x+ = F x + G u of a controller is assembled from the same matrices."""
import numpy as np

import velkor

model = velkor.buildSampleModelHumanoid()
data = model.createData()
rng = np.random.default_rng(7)
q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
v = rng.uniform(-1, 1, model.nv)
tau = rng.uniform(-1, 1, model.nv)

ddq = velkor.aba(model, data, q, v, tau).copy()
ddq_dq, ddq_dv, ddq_dtau = (m.copy() for m in velkor.computeABADerivatives(model, data, q, v, tau))
print(f"humanoid: nq={model.nq}, nv={model.nv}; derivative matrices of shape {ddq_dq.shape}")

# A small step in every direction at once: q moves along the tangent space (integrate), v and tau linearly.
for scale in (1e-2, 1e-3, 1e-4):
    dq, dv, dtau = (scale * rng.uniform(-1, 1, model.nv) for _ in range(3))
    exact = velkor.aba(model, data, velkor.integrate(model, q, dq), v + dv, tau + dtau)
    predicted = ddq + ddq_dq @ dq + ddq_dv @ dv + ddq_dtau @ dtau
    print(f"step {scale:.0e}: |ddq change| = {np.linalg.norm(exact - ddq):.3e}, "
          f"linear model error = {np.linalg.norm(exact - predicted):.3e}")

# Semi-implicit Euler over a time step dt, x = (dq, dv) in the tangent space, u = dtau:
# dv+ = dv + dt (A_q dq + A_v dv + B u), dq+ = dq + dt dv+.
dt = 1e-3
n = model.nv
A = np.block([[np.zeros((n, n)), np.eye(n)], [ddq_dq, ddq_dv]])
F = np.eye(2 * n) + dt * A
F[:n] += dt * dt * A[n:]
G = np.vstack([dt * dt * ddq_dtau, dt * ddq_dtau])
print(f"discrete model: F {F.shape}, G {G.shape}, spectral radius of F = {max(abs(np.linalg.eigvals(F))):.6f}")

# The same state also gives the inverse dynamics derivatives, and dtau/da is the joint-space inertia.
dtau_dq, dtau_dv, M = (m.copy() for m in velkor.computeRNEADerivatives(model, data, q, v, ddq))
print("dtau/da equals crba:", np.allclose(M, velkor.crba(model, data, q)),
      "| ddq/dq equals -Minv dtau/dq:", np.allclose(ddq_dq, -ddq_dtau @ dtau_dq))
