"""The humanoid lands on both feet and stands: the impact stops both feet (impulse dynamics with a restitution
of 0), then forward dynamics under the two 6-D foot contacts keeps them still, and the derivatives of the
standing dynamics tell how the foot forces react to the joint torques."""
import numpy as np

import velkor as vk

model = vk.buildSampleModelHumanoid()
data = model.createData()
feet = [model.getJointId(name) for name in ("rleg_wrist2_joint", "lleg_wrist2_joint")]
contact_models = [vk.RigidConstraintModel(vk.ContactType.CONTACT_6D, model, foot, vk.SE3.Identity(),
                                          vk.ReferenceFrame.LOCAL_WORLD_ALIGNED) for foot in feet]
contact_datas = [cm.createData() for cm in contact_models]
vk.initConstraintDynamics(model, data, contact_models)

q = vk.neutral(model)
v_fall = np.zeros(model.nv)
v_fall[2] = -1.0  # falling at 1 m/s
v = vk.impulseDynamics(model, data, q, v_fall, contact_models, contact_datas)
vk.computeJointJacobians(model, data, q)
J = vk.getConstraintsJacobian(model, data, contact_models, contact_datas)
print("foot velocities after the impact:", np.abs(J @ v).max())
print("vertical impulse on each foot (world axes):", np.round([cd.contact_force.linear[2] for cd in contact_datas], 3))

tau = np.zeros(model.nv)
settings = vk.ProximalSettings(1e-12, 1e-12, 1e-8, 20)
ddq = vk.constraintDynamics(model, data, q, v, tau, contact_models, contact_datas, settings)
print(f"standing: base acceleration {np.round(ddq[:3], 6)}, {settings.iter} proximal iteration(s)")
ddq_dq, ddq_dv, ddq_dtau, dlambda_dq, dlambda_dv, dlambda_dtau = vk.computeConstraintDynamicsDerivatives(
    model, data, contact_models, contact_datas)
print("change of the right foot force and moment per unit torque of the first right-leg joint:",
      np.round(dlambda_dtau[:6, 6], 4))
