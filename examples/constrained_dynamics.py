"""The humanoid standing on both feet: forward dynamics under two 6-D foot contacts, the contact forces, and
the Delassus operator of the contacts seen through the contact Cholesky decomposition."""
import numpy as np

import velkor as vk

model = vk.buildSampleModelHumanoid()
data = model.createData()
feet = [model.getJointId(name) for name in ("rleg_wrist2_joint", "lleg_wrist2_joint")]
contact_models = [vk.RigidConstraintModel(vk.ContactType.CONTACT_6D, model, foot) for foot in feet]
contact_datas = [cm.createData() for cm in contact_models]

q = vk.neutral(model)
v = np.zeros(model.nv)
tau = np.zeros(model.nv)
vk.initConstraintDynamics(model, data, contact_models)
ddq = vk.constraintDynamics(model, data, q, v, tau, contact_models, contact_datas)
print("base acceleration with both feet held:", np.round(ddq[:6], 9))
for foot, cd in zip(("right", "left"), contact_datas):
    print(f"{foot} foot force (local frame):", np.round(cd.contact_force.vector, 3))

cms = vk.StdVec_RigidConstraintModel()
for cm in contact_models:
    cms.append(cm)
cds = vk.StdVec_RigidConstraintData()
for cd in contact_datas:
    cds.append(cd)
vk.crba(model, data, q, vk.Convention.WORLD)
chol = vk.ContactCholeskyDecomposition(model, cms)
chol.compute(model, data, cms, cds, 1e-8)
delassus = chol.getDelassusCholeskyExpression()
print("largest eigenvalue of the Delassus operator:", round(delassus.computeLargestEigenValue(max_it=50), 6))

# The hands grip each other, as placed now: a 6-D constraint between two moving bodies, on top of the feet,
# with the robot in motion. The motions of both hands enter the constraint.
hands = [model.getJointId(name) for name in ("rarm_wrist2_joint", "larm_wrist2_joint")]
vk.forwardKinematics(model, data, q)
grip = vk.RigidConstraintModel(vk.ContactType.CONTACT_6D, model, hands[0], vk.SE3.Identity(), hands[1],
                               data.oMi[hands[1]].actInv(data.oMi[hands[0]]), vk.ReferenceFrame.LOCAL)
contact_models.append(grip)
contact_datas.append(grip.createData())
rng = np.random.default_rng(0)
v = rng.uniform(-1, 1, model.nv)
ddq = vk.constraintDynamics(model, data, q, v, tau, contact_models, contact_datas)
print("grip force (right hand frame):", np.round(contact_datas[-1].contact_force.vector, 3))
print("constraint forces found:", data.lambda_c.size)
