"""The humanoid stands on both feet: the Delassus matrix of the two foot frames (how a force on one foot
moves both), its damped inverse, and how the landing impulse changes with the configuration."""
import numpy as np

import velkor as vk

model = vk.buildSampleModelHumanoid()
data = model.createData()
feet = [model.getJointId(name) for name in ("rleg_wrist2_joint", "lleg_wrist2_joint")]
contact_models = [vk.RigidConstraintModel(vk.ContactType.CONTACT_6D, model, foot, vk.SE3.Identity()) for foot in feet]
contact_datas = [cm.createData() for cm in contact_models]
q = vk.neutral(model)

G = vk.computeDelassusMatrix(model, data, q, contact_models, contact_datas)
print("Delassus matrix", G.shape, "eigenvalues from %.3g to %.3g" % tuple(np.linalg.eigvalsh(G)[[0, -1]]))
print("coupling of the two feet (largest entry): %.3g" % np.abs(G[:6, 6:]).max())
mu = 1e-3
inverse = vk.computeDampedDelassusMatrixInverse(model, data, q, contact_models, contact_datas, mu)
print("|(G + mu I) inverse - dense inverse| = %.2e" % np.abs(inverse - np.linalg.inv(G + mu * np.eye(12))).max())

# Landing with a downward velocity, then the derivatives of the impulse.
v = np.zeros(model.nv)
v[2] = -1.0
vk.impulseDynamics(model, data, q, v, contact_models, contact_datas)
vk.computeImpulseDynamicsDerivatives(model, data, contact_models, contact_datas)
print("impulse along each foot frame's z axis: %.3f, %.3f" % (data.impulse_c[2], data.impulse_c[8]))
print("d impulse / d v_z (each foot): %.3f, %.3f" % (data.dlambda_dv[2, 2], data.dlambda_dv[8, 2]))
