"""Re-root a walking robot on its foot: one model graph, two models.

The robot is described once as a graph of bodies and joints. Built from the trunk with a free-flyer root it
is the usual floating model; built from the left foot fixed to the ground it is the model of the stance
phase. The configuration converter carries a configuration of one model to the other, and both put every
body at the same place relative to the foot.
"""
import numpy as np

import velkor

G = velkor.graph


def rotation_y(angle):
    return velkor.SE3(velkor.rpy.rpyToMatrix(0.0, angle, 0.0), np.zeros(3))


def translation(x, y, z):
    return velkor.SE3(np.eye(3), np.array([x, y, z]))


def robot_graph():
    g = G.ModelGraph()
    g.addBody("trunk", velkor.Inertia.FromBox(10.0, 0.3, 0.4, 0.6))
    for side, y in (("left", 0.12), ("right", -0.12)):
        g.addBody(side + "_thigh", velkor.Inertia.FromCylinder(3.0, 0.06, 0.4))
        g.addBody(side + "_shin", velkor.Inertia.FromCylinder(2.0, 0.05, 0.4))
        g.addBody(side + "_foot", velkor.Inertia.FromBox(0.8, 0.2, 0.1, 0.04))
        g.addJoint(side + "_hip", G.JointSphericalZYX(), "trunk", translation(0, y, -0.3), side + "_thigh",
                   translation(0, 0, -0.2))
        (g.edgeBuilder().withName(side + "_knee").withJointType(G.JointRevolute(np.array([0.0, 1.0, 0.0])))
         .withSourceVertex(side + "_thigh").withSourcePose(translation(0, 0, -0.2))
         .withTargetVertex(side + "_shin").withTargetPose(translation(0, 0, -0.2))
         .withMinConfig(np.array([0.0])).withMaxConfig(np.array([2.5])).build())
        g.addJoint(side + "_ankle", G.JointUniversal(np.array([0.0, 1.0, 0.0]), np.array([1.0, 0.0, 0.0])),
                   side + "_shin", translation(0, 0, -0.2), side + "_foot", translation(0.05, 0, -0.04))
        g.geometryBuilder().withName(side + "_sole").withBody(side + "_foot").withGeomType(G.COLLISION) \
            .withGeom(G.Box(np.array([0.2, 0.1, 0.01]))).withPlacement(translation(0, 0, -0.02)).build()
    return g


def main():
    g = robot_graph()
    floating, floating_info = G.buildModelWithBuildInfo(g, "trunk", velkor.SE3.Identity(), G.JointFreeFlyer())
    stance, stance_info = G.buildModelWithBuildInfo(g, "left_foot", velkor.SE3.Identity())
    print("floating model: nq =", floating.nq, "joints", list(floating.names))
    print("stance model:   nq =", stance.nq, "joints", list(stance.names))
    print("  the left knee is walked backwards: its bounds become",
          stance.lowerPositionLimit[stance.idx_qs[stance.getJointId("left_knee")]],
          stance.upperPositionLimit[stance.idx_qs[stance.getJointId("left_knee")]])

    q = velkor.neutral(floating)
    q[floating.idx_qs[floating.getJointId("left_knee")]] = 0.6
    q[floating.idx_qs[floating.getJointId("right_knee")]] = 1.1
    to_stance = G.createConverter(floating, stance, floating_info, stance_info)
    q_stance = to_stance.convertConfigurationVector(q)
    print("configuration on the foot:", np.round(q_stance, 3))

    worst = 0.0
    data_f, data_s = floating.createData(), stance.createData()
    velkor.framesForwardKinematics(floating, data_f, q)
    velkor.framesForwardKinematics(stance, data_s, q_stance)
    foot_f = data_f.oMf[floating.getFrameId("left_foot")].inverse()
    foot_s = data_s.oMf[stance.getFrameId("left_foot")].inverse()
    for name in ("trunk", "right_foot", "right_shin"):
        a = foot_f * data_f.oMf[floating.getFrameId(name)]
        b = foot_s * data_s.oMf[stance.getFrameId(name)]
        worst = max(worst, np.abs(a.homogeneous - b.homogeneous).max())
        print(f"  {name:10s} seen from the left foot at", np.round(b.translation, 3))
    print("largest difference between the two models:", worst)
    assert worst < 1e-12

    soles = G.buildGeometryModel(g, stance, velkor.GeometryType.COLLISION)
    print("collision geometries of the stance model:", [o.name for o in soles.geometryObjects])


if __name__ == "__main__":
    main()
