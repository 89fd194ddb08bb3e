// Constrained forward and impulse dynamics on the humanoid standing on its feet (two frame contacts, and point
// contacts): against the dense KKT system, the constraint rows after the step, the KKT inverse, the impulse
// dynamics over constraint models, refusals of dependent undamped rows, and the constrained-dynamics
// derivatives against central differences and the KKT inverse.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/compute-all-terms.hpp"
#include "velkor/algorithm/constrained-dynamics-derivatives.hpp"
#include "velkor/algorithm/constraint-jacobian.hpp"
#include "velkor/algorithm/contact-dynamics.hpp"
#include "velkor/algorithm/contact-inverse-dynamics.hpp"
#include "velkor/algorithm/frames.hpp"
#include "velkor/algorithm/impulse-dynamics.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/spatial/explog.hpp"

namespace algorithm_contact_dynamics_tests {

using namespace velkor;
using velkor::dynamics_testing::randomConfiguration;

struct Contact {
  ContactType type;
  const char* joint;
  ReferenceFrame frame;
};

// The feet as frames (one in local axes, one in world axes), the feet as points, and a hand point besides.
const std::vector<std::pair<const char*, std::vector<Contact>>> kContactSets = {
    {"feet, frames", {{CONTACT_6D, "rleg_wrist2_joint", LOCAL}, {CONTACT_6D, "lleg_wrist2_joint", LOCAL_WORLD_ALIGNED}}},
    {"feet and hand, points",
     {{CONTACT_3D, "rleg_wrist2_joint", LOCAL},
      {CONTACT_3D, "lleg_wrist2_joint", LOCAL_WORLD_ALIGNED},
      {CONTACT_3D, "rarm_wrist2_joint", LOCAL}}},
};

struct Humanoid {
  Model model;
  Humanoid() { buildModels::humanoid(model); }
  RigidConstraintModelVector contacts(const std::vector<Contact>& set) const {
    RigidConstraintModelVector cms;
    for (const Contact& c : set) cms.emplace_back(c.type, model, model.getJointId(c.joint), SE3::Random(), c.frame);
    return cms;
  }
};

RigidConstraintDataVector datasOf(const RigidConstraintModelVector& cms) {
  RigidConstraintDataVector cds;
  for (const auto& cm : cms) cds.push_back(cm.createData());
  return cds;
}

Eigen::Index rowsOf(const RigidConstraintModelVector& cms) {
  Eigen::Index rows = 0;
  for (const auto& cm : cms) rows += cm.size();
  return rows;
}

Eigen::MatrixXd constraintJacobian(const Model& model, const Eigen::VectorXd& q, const RigidConstraintModelVector& cms) {
  Data data(model);
  RigidConstraintDataVector cds = datasOf(cms);
  computeJointJacobians(model, data, q);
  Eigen::MatrixXd J = Eigen::MatrixXd::Zero(rowsOf(cms), model.nv);
  getConstraintsJacobian(model, data, cms, cds, J);
  return J;
}

// The constraint accelerations at ddq = 0. A frame constraint holds its rows' velocity J v: the drift J'(q, v) v,
// by a central difference of J(q (+) t v) v. A point constraint holds its points: the relative classical
// acceleration, the same difference of the world-axes rows, turned into frame 1 for rows in local axes.
Eigen::VectorXd drift(const Model& model, const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                      const RigidConstraintModelVector& cms) {
  RigidConstraintModelVector world = cms;
  for (auto& cm : world)
    if (cm.type == CONTACT_3D) cm.reference_frame = LOCAL_WORLD_ALIGNED;
  const double h = 1e-5;
  Eigen::VectorXd qp(model.nq), qm(model.nq);
  integrate(model, q, (h * v).eval(), qp);
  integrate(model, q, (-h * v).eval(), qm);
  Eigen::VectorXd gamma = (constraintJacobian(model, qp, world) - constraintJacobian(model, qm, world)) * v / (2 * h);
  Data data(model);
  forwardKinematics(model, data, q);
  Eigen::Index row = 0;
  for (const auto& cm : cms) {
    if (cm.type == CONTACT_3D && cm.reference_frame == LOCAL) {
      const SE3 oMc1 = cm.joint1_id ? data.oMi[cm.joint1_id] * cm.joint1_placement : cm.joint1_placement;
      gamma.segment<3>(row) = oMc1.rotation().transpose() * gamma.segment<3>(row);
    }
    row += cm.size();
  }
  return gamma;
}

// [ddq; lambda] of M ddq = tau - nle + J^T lambda, J ddq + gamma = -d lambda by a dense LU.
Eigen::VectorXd denseKkt(const Eigen::MatrixXd& M, const Eigen::VectorXd& rhs_v, const Eigen::MatrixXd& J,
                         const Eigen::VectorXd& rhs_c, double d) {
  const Eigen::Index nv = M.rows(), nc = J.rows();
  Eigen::MatrixXd K(nv + nc, nv + nc);
  K << M, -J.transpose(), J, d * Eigen::MatrixXd::Identity(nc, nc);
  Eigen::VectorXd rhs(nv + nc);
  rhs << rhs_v, rhs_c;
  return K.partialPivLu().solve(rhs);
}

TEST(ContactDynamics, ForwardDynamicsSolvesTheKktSystem) {
  std::srand(11);
  Humanoid h;
  const Model& model = h.model;
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                        tau = Eigen::VectorXd::Random(model.nv);
  for (const auto& set : kContactSets) {
    const RigidConstraintModelVector cms = h.contacts(set.second);
    const Eigen::MatrixXd J = constraintJacobian(model, q, cms);
    const Eigen::VectorXd gamma = Eigen::VectorXd::Random(J.rows());
    for (const double damping : {0., 1e-3}) {
      const Eigen::VectorXd ddq = forwardDynamics(model, data, q, v, tau, J, gamma, damping);
      Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
      const Eigen::VectorXd expected = denseKkt(M, tau - data.nle, J, -gamma, damping);
      EXPECT_TRUE(ddq.isApprox(expected.head(model.nv), 1e-9)) << set.first << ", damping " << damping;
      EXPECT_TRUE(data.lambda_c.isApprox(expected.tail(J.rows()), 1e-9)) << set.first << ", damping " << damping;
      EXPECT_LT((J * ddq + gamma + damping * data.lambda_c).lpNorm<Eigen::Infinity>(), 1e-9) << set.first;

      // The KKT inverse from what the call left, and computed from scratch.
      Eigen::MatrixXd K(model.nv + J.rows(), model.nv + J.rows());
      K << M, J.transpose(), J, -damping * Eigen::MatrixXd::Identity(J.rows(), J.rows());
      Eigen::MatrixXd inverse(K.rows(), K.cols()), computed(K.rows(), K.cols());
      getKKTContactDynamicMatrixInverse(model, data, J, inverse);
      EXPECT_TRUE((inverse * K).isIdentity(1e-8)) << set.first << ", damping " << damping;
      EXPECT_EQ(inverse.topRightCorner(model.nv, J.rows()), inverse.bottomLeftCorner(J.rows(), model.nv).transpose());
      computeKKTContactDynamicMatrixInverse(model, data, q, J, computed, damping);
      EXPECT_TRUE(computed.isApprox(inverse, 1e-10)) << set.first;
    }
  }

  // No constraint rows: the unconstrained acceleration, and the inverse is M^-1.
  const Eigen::MatrixXd none(0, model.nv);
  const Eigen::VectorXd ddq = forwardDynamics(model, data, q, v, tau, none, Eigen::VectorXd(0));
  const Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
  EXPECT_TRUE((M * ddq).isApprox(tau - data.nle, 1e-10));
  Eigen::MatrixXd inverse(model.nv, model.nv);
  getKKTContactDynamicMatrixInverse(model, data, none, inverse);
  EXPECT_TRUE((inverse * M).isIdentity(1e-9));
}

TEST(ContactDynamics, RefusesBadSizesAndDependentUndampedRows) {
  std::srand(12);
  Humanoid h;
  const Model& model = h.model;
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                        tau = Eigen::VectorXd::Random(model.nv);
  const RigidConstraintModelVector cms = h.contacts(kContactSets[0].second);
  const Eigen::MatrixXd J = constraintJacobian(model, q, cms);
  const Eigen::VectorXd gamma = Eigen::VectorXd::Random(J.rows());
  const std::string nv = std::to_string(model.nv);
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"short tau", [&] { forwardDynamics(model, data, q, v, tau.head(3).eval(), J, gamma); },
       "wrong argument size: expected " + nv + ", got 3\nhint: tau.size() is different from model.nv\n"},
      {"short gamma", [&] { forwardDynamics(model, data, q, v, tau, J, gamma.head(3).eval()); },
       "wrong argument size: expected 3, got 12\nhint: J.rows() is different from gamma.size()\n"},
      {"narrow J", [&] { impulseDynamics(model, data, q, v, J.leftCols(3).eval()); },
       "wrong argument size: expected " + nv + ", got 3\nhint: J.cols() is different from model.nv\n"},
      {"short v_before", [&] { impulseDynamics(model, data, q, v.head(2).eval(), J); },
       "wrong argument size: expected " + nv + ", got 2\nhint: v_before.size() is different from model.nv\n"},
  };
  forwardDynamics(model, data, q, v, tau, J, gamma);
  const Data before = data;
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
    EXPECT_TRUE(data == before) << c.name << ": data changed";  // checked before computeAllTerms / crba
  }
  // A KKT inverse for a J of another row count than the last call.
  Eigen::MatrixXd wrong(model.nv + 13, model.nv + 13);
  try {
    getKKTContactDynamicMatrixInverse(model, data, Eigen::MatrixXd(Eigen::MatrixXd::Zero(13, model.nv)), wrong);
    ADD_FAILURE() << "a KKT inverse of the wrong size was accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "wrong argument size: expected " + std::to_string(model.nv + 12) + ", got " +
                                         std::to_string(model.nv + 13) +
                                         "\nhint: KKTMatrix_inv.cols() is different from data.JMinvJt.cols() + "
                                         "model.nv\n");
  }

  // Two identical rows: refused without damping (nothing returned as a solution), shared equally with it.
  Eigen::MatrixXd twice(J.rows() + 1, model.nv);
  twice << J, J.row(2);
  Eigen::VectorXd gamma2(J.rows() + 1);
  gamma2 << gamma, gamma[2];
  const Eigen::VectorXd ddq_before = data.ddq, lambda_before = data.lambda_c;
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { forwardDynamics(model, data, q, v, tau, twice, gamma2); },
           [&] { impulseDynamics(model, data, q, v, twice); }}) {
    try {
      call();
      ADD_FAILURE() << "dependent undamped rows were accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("linearly dependent"), std::string::npos) << e.what();
    }
    EXPECT_EQ(data.ddq, ddq_before);
    EXPECT_EQ(data.lambda_c, lambda_before);
    Eigen::MatrixXd inverse(model.nv + twice.rows(), model.nv + twice.rows());
    EXPECT_THROW(getKKTContactDynamicMatrixInverse(model, data, twice, inverse), std::runtime_error);
  }
  forwardDynamics(model, data, q, v, tau, twice, gamma2, 1e-6);
  EXPECT_TRUE(data.lambda_c.allFinite());
  EXPECT_NEAR(data.lambda_c[2], data.lambda_c[J.rows()], 1e-6 * data.lambda_c.norm());
}

TEST(ContactDynamics, ImpulseDynamicsWithAJacobian) {
  std::srand(13);
  Humanoid h;
  const Model& model = h.model;
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
  for (const auto& set : kContactSets) {
    const Eigen::MatrixXd J = constraintJacobian(model, q, h.contacts(set.second));
    struct Case {
      double r, d;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{0.5, 1e-2}, Case{-1, 0}}) {
      const Eigen::VectorXd after = impulseDynamics(model, data, q, v, J, c.r, c.d);
      const Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
      EXPECT_TRUE((M * (after - v)).isApprox(J.transpose() * data.impulse_c, 1e-9) || data.impulse_c.isZero(1e-12));
      EXPECT_LT((J * after + c.r * J * v + c.d * data.impulse_c).lpNorm<Eigen::Infinity>(), 1e-9)
          << set.first << ", r " << c.r << ", d " << c.d;
    }
    EXPECT_TRUE(data.impulse_c.isZero(0) && data.dq_after == v) << "r = -1 leaves the velocity";
  }
}

TEST(ConstraintDynamics, ContactAccelerationsVanishAndMatchTheKktSolution) {
  std::srand(14);
  Humanoid h;
  const Model& model = h.model;
  Data data(model), reference(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                        tau = Eigen::VectorXd::Random(model.nv);
  for (const auto& set : kContactSets) {
    const RigidConstraintModelVector cms = h.contacts(set.second);
    RigidConstraintDataVector cds = datasOf(cms);
    const Eigen::MatrixXd J = constraintJacobian(model, q, cms);
    const Eigen::VectorXd gamma = drift(model, q, v, cms);
    const Eigen::VectorXd expected = forwardDynamics(model, reference, q, v, tau, J, gamma);
    struct Case {
      const char* name;
      ProximalSettings settings;
      double tolerance;
    };
    for (const Case& c : {Case{"undamped", ProximalSettings(), 1e-6},
                          Case{"proximal", ProximalSettings(1e-12, 1e-12, 1e-6, 100), 1e-6}}) {
      ProximalSettings settings = c.settings;
      initConstraintDynamics(model, data, cms);
      const Eigen::VectorXd ddq = constraintDynamics(model, data, q, v, tau, cms, cds, settings);
      EXPECT_LT((J * ddq + gamma).lpNorm<Eigen::Infinity>(), c.tolerance) << set.first << ", " << c.name;
      EXPECT_TRUE(ddq.isApprox(expected, 1e-6)) << set.first << ", " << c.name;
      EXPECT_TRUE(data.lambda_c.isApprox(reference.lambda_c, 1e-6)) << set.first << ", " << c.name;
    }
  }
}

TEST(ConstraintDynamics, PointContactsHoldTheirPointsInLocalAndWorldAxes) {
  // A point held while it moves (random v): rows in frame 1's axes and in world axes give one motion, forces
  // that differ by the rotation of frame 1, and, by forward kinematics with the returned ddq, a relative
  // classical acceleration of the two points that is zero, or the Baumgarte term of the same gains in every
  // axis: -kd (relative velocity) - kp (relative position minus the desired one).
  std::srand(17);
  Humanoid h;
  const Model& model = h.model;
  Data data(model), world(model), kinematics(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                        tau = Eigen::VectorXd::Random(model.nv);
  struct Case {
    const char* name;
    const char* joint1;
    const char* joint2;  // nullptr: the world
    double kp, kd;
  };
  for (const Case& c : {Case{"moving foot on the ground", "rleg_wrist2_joint", nullptr, 0., 0.},
                        Case{"moving foot, Baumgarte gains", "rleg_wrist2_joint", nullptr, 10., 4.},
                        Case{"hand on the other elbow", "rarm_wrist2_joint", "larm_elbow_joint", 0., 0.},
                        Case{"hand on the other elbow, gains", "rarm_wrist2_joint", "larm_elbow_joint", 10., 4.}}) {
    const JointIndex j1 = model.getJointId(c.joint1), j2 = c.joint2 ? model.getJointId(c.joint2) : 0;
    RigidConstraintModelVector local = {
        RigidConstraintModel(CONTACT_3D, model, j1, SE3::Random(), j2, SE3::Random(), LOCAL)};
    local[0].desired_contact_placement = SE3::Random();
    local[0].corrector.Kp.setConstant(c.kp);
    local[0].corrector.Kd.setConstant(c.kd);
    RigidConstraintModelVector aligned = local;
    aligned[0].reference_frame = LOCAL_WORLD_ALIGNED;
    RigidConstraintDataVector local_datas = datasOf(local), aligned_datas = datasOf(aligned);
    const Eigen::VectorXd ddq = constraintDynamics(model, data, q, v, tau, local, local_datas);
    const Eigen::VectorXd ddq_aligned = constraintDynamics(model, world, q, v, tau, aligned, aligned_datas);
    EXPECT_TRUE(ddq.isApprox(ddq_aligned, 1e-9)) << c.name << ": " << (ddq - ddq_aligned).norm() / ddq.norm();
    const Eigen::Matrix3d R1 = local_datas[0].oMc1.rotation();
    EXPECT_TRUE((R1 * data.lambda_c).isApprox(world.lambda_c, 1e-9)) << c.name;

    // The points from first principles: world positions, velocities and classical accelerations.
    forwardKinematics(model, kinematics, q, v, ddq);
    const SE3 oMc1 = kinematics.oMi[j1] * local[0].joint1_placement;
    const SE3 oMc2 = j2 ? kinematics.oMi[j2] * local[0].joint2_placement : local[0].joint2_placement;
    Eigen::Vector3d dv = getFrameVelocity(model, kinematics, j1, local[0].joint1_placement, LOCAL_WORLD_ALIGNED).linear();
    Eigen::Vector3d da =
        getFrameClassicalAcceleration(model, kinematics, j1, local[0].joint1_placement, LOCAL_WORLD_ALIGNED).linear();
    if (j2) {
      dv -= getFrameVelocity(model, kinematics, j2, local[0].joint2_placement, LOCAL_WORLD_ALIGNED).linear();
      da -= getFrameClassicalAcceleration(model, kinematics, j2, local[0].joint2_placement, LOCAL_WORLD_ALIGNED).linear();
    }
    // Frame 2 is where it should be when it sits at the desired placement in frame 1.
    const Eigen::Vector3d offset =
        oMc1.translation() - oMc2.translation() + oMc1.rotation() * local[0].desired_contact_placement.translation();
    const Eigen::Vector3d expected = -c.kd * dv - c.kp * offset;
    EXPECT_GT(dv.norm(), 0.1) << c.name << ": the point moves";
    EXPECT_LT((da - expected).lpNorm<Eigen::Infinity>(), 1e-8 * (1 + expected.norm())) << c.name << ": " << da.transpose();
  }
}

TEST(ImpulseDynamics, ConstraintModelsStopTheContactsForRestitutionZero) {
  std::srand(15);
  Humanoid h;
  const Model& model = h.model;
  Data data(model), reference(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
  for (const auto& set : kContactSets) {
    const RigidConstraintModelVector cms = h.contacts(set.second);
    RigidConstraintDataVector cds = datasOf(cms);
    const Eigen::MatrixXd J = constraintJacobian(model, q, cms);
    for (const double r : {0., 0.5}) {
      const Eigen::VectorXd after = impulseDynamics(model, data, q, v, cms, cds, r, ProximalSettings());
      EXPECT_LT((J * after + r * J * v).lpNorm<Eigen::Infinity>(), 1e-9) << set.first << ", r " << r;
      EXPECT_TRUE(after.isApprox(impulseDynamics(model, reference, q, v, J, r), 1e-9)) << set.first;
      EXPECT_TRUE(data.impulse_c.isApprox(reference.impulse_c, 1e-8)) << set.first;
      EXPECT_TRUE(cds[0].contact_force.toVector().head(cms[0].size()).isApprox(data.impulse_c.head(cms[0].size())));
    }
  }

  // A rank-deficient set (the right foot held twice, as a frame and as a point): refused undamped, solved with
  // proximal damping.
  RigidConstraintModelVector cms = h.contacts({{CONTACT_6D, "rleg_wrist2_joint", LOCAL},
                                               {CONTACT_6D, "lleg_wrist2_joint", LOCAL}});
  cms.emplace_back(CONTACT_3D, model, cms[0].joint1_id, cms[0].joint1_placement, LOCAL);
  RigidConstraintDataVector cds = datasOf(cms);
  const Eigen::VectorXd before = data.dq_after;
  try {
    impulseDynamics(model, data, q, v, cms, cds, 0., ProximalSettings());
    ADD_FAILURE() << "dependent undamped rows were accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("linearly dependent"), std::string::npos) << e.what();
  }
  EXPECT_EQ(data.dq_after, before);
  const ProximalSettings damped(1e-12, 1e-10, 1e-4, 1000);
  const Eigen::VectorXd after = impulseDynamics(model, data, q, v, cms, cds, 0., damped);
  EXPECT_TRUE(after.allFinite());
  EXPECT_LT((constraintJacobian(model, q, cms) * after).lpNorm<Eigen::Infinity>(), 1e-6);
  // The same rows in the dynamics, from the velocity after the impact: the foot at rest, the frame and the point
  // ask for the same acceleration of the foot (while it moves, its frame's spatial acceleration and its point's
  // classical acceleration differ by w x v and cannot both vanish).
  Data again(model);
  ProximalSettings prox = damped;
  EXPECT_LT((constraintJacobian(model, q, cms) * constraintDynamics(model, again, q, after, Eigen::VectorXd::Zero(model.nv).eval(), cms, cds, prox) +
             drift(model, q, after, cms)).lpNorm<Eigen::Infinity>(), 1e-5);
  EXPECT_GT(prox.iter, 1);
}

TEST(ImpulseDynamics, ConstraintModelsReachTheDesiredVelocityWithTheCorrection) {
  std::srand(16);
  Humanoid h;
  const Model& model = h.model;
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
  for (const auto& set : kContactSets) {
    RigidConstraintModelVector cms = h.contacts(set.second);
    Eigen::VectorXd desired(rowsOf(cms)), gains(rowsOf(cms));
    Eigen::Index row = 0;
    for (auto& cm : cms) {
      cm.desired_contact_velocity = Motion(Eigen::Matrix<double, 6, 1>::Random());
      desired.segment(row, cm.size()) = cm.desired_contact_velocity.toVector().head(cm.size());
      row += cm.size();
    }
    RigidConstraintDataVector cds = datasOf(cms);
    const Eigen::MatrixXd J = constraintJacobian(model, q, cms);
    const Eigen::VectorXd after = impulseDynamics(model, data, q, v, cms, cds, 0., ProximalSettings());
    EXPECT_LT((J * after - desired).lpNorm<Eigen::Infinity>(), 1e-9) << set.first;

    // Proportional gains on the placement error (the random joint placements leave one), Kd set too: the
    // result is the dense KKT solution with the target -r J v + desired - Kp .* error.
    row = 0;
    for (auto& cm : cms) {
      cm.corrector.Kp = Eigen::VectorXd::Random(cm.size()).cwiseAbs();
      cm.corrector.Kd = Eigen::VectorXd::Random(cm.size()).cwiseAbs();
      gains.segment(row, cm.size()) = cm.corrector.Kp;
      row += cm.size();
    }
    const double r = 0.5;
    const Eigen::VectorXd corrected = impulseDynamics(model, data, q, v, cms, cds, r, ProximalSettings());
    Eigen::VectorXd error(rowsOf(cms));
    row = 0;
    for (std::size_t k = 0; k < cms.size(); ++k) {
      error.segment(row, cms[k].size()) = cds[k].contact_placement_error.toVector().head(cms[k].size());
      row += cms[k].size();
    }
    EXPECT_GT(error.norm(), 1e-3) << set.first;
    const Eigen::VectorXd target = -r * J * v + desired - gains.cwiseProduct(error);
    const Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
    const Eigen::VectorXd kkt = denseKkt(M, Eigen::VectorXd::Zero(model.nv), J, target - J * v, 0.);
    EXPECT_TRUE(corrected.isApprox(v + kkt.head(model.nv), 1e-8)) << set.first;
    EXPECT_TRUE(data.impulse_c.isApprox(kkt.tail(J.rows()), 1e-7)) << set.first;
    EXPECT_LT((J * corrected - target).lpNorm<Eigen::Infinity>(), 1e-9) << set.first;
  }
}

// A constraint of the derivative table: frame 2 on joint2 (the world when null), Baumgarte gains or none.
struct Constraint {
  ContactType type;
  const char* joint1;
  const char* joint2;
  ReferenceFrame frame;
  bool gains;
};

// The constraints of `set` at random placements, with the desired placement near where q puts frame 2 in frame
// 1 (a moderate placement error) and random gains where asked.
RigidConstraintModelVector constraintsOf(const Model& model, const Eigen::VectorXd& q, const std::vector<Constraint>& set) {
  Data data(model);
  forwardKinematics(model, data, q);
  RigidConstraintModelVector cms;
  for (const Constraint& c : set) {
    const JointIndex j2 = c.joint2 ? model.getJointId(c.joint2) : 0;
    cms.emplace_back(c.type, model, model.getJointId(c.joint1), SE3::Random(), j2, SE3::Random(), c.frame);
    RigidConstraintDataVector cd = datasOf({cms.back()});
    cms.back().updatePlacements(model, data, cd[0]);
    cms.back().desired_contact_placement = cd[0].c1Mc2 * exp6(Motion(0.2 * Motion::Vector6::Random()));
    if (c.gains) {
      cms.back().corrector.Kp = 5 * (Eigen::VectorXd::Random(c.type == CONTACT_6D ? 6 : 3).array() + 1.5);
      cms.back().corrector.Kd = 3 * (Eigen::VectorXd::Random(c.type == CONTACT_6D ? 6 : 3).array() + 1.5);
    }
  }
  return cms;
}

TEST(ConstraintDynamicsDerivatives, AgreeWithCentralDifferencesAndTheKktInverse) {
  std::srand(16);
  Model humanoid, chain;
  buildModels::humanoid(humanoid);
  buildModels::manipulator(chain);
  // Every kind of constraint the dynamics accepts: local and world-aligned axes, frames and points, one body
  // and two moving bodies, with and without Baumgarte gains.
  struct Set {
    const char* name;
    const Model& model;
    std::vector<Constraint> constraints;
  };
  const std::vector<Set> sets = {
      {"feet, local frames", humanoid,
       {{CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL, false}, {CONTACT_6D, "lleg_wrist2_joint", nullptr, LOCAL, false}}},
      {"foot frame and hand point, local", humanoid,
       {{CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL, false}, {CONTACT_3D, "rarm_wrist2_joint", nullptr, LOCAL, false}}},
      {"feet, local and world-aligned frames", humanoid,
       {{CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL, false},
        {CONTACT_6D, "lleg_wrist2_joint", nullptr, LOCAL_WORLD_ALIGNED, false}}},
      {"points, world-aligned, one and two bodies", humanoid,
       {{CONTACT_3D, "rleg_wrist2_joint", nullptr, LOCAL_WORLD_ALIGNED, false},
        {CONTACT_3D, "rarm_wrist2_joint", "larm_elbow_joint", LOCAL_WORLD_ALIGNED, false}}},
      {"two-body frames and points, local", humanoid,
       {{CONTACT_6D, "rarm_wrist2_joint", "larm_wrist2_joint", LOCAL, false},
        {CONTACT_3D, "lleg_wrist2_joint", "rleg_elbow_joint", LOCAL, false}}},
      {"two-body frame, world-aligned, with gains", humanoid,
       {{CONTACT_6D, "rarm_wrist2_joint", "lleg_wrist2_joint", LOCAL_WORLD_ALIGNED, true},
        {CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL, true}}},
      {"every kind with gains", humanoid,
       {{CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL_WORLD_ALIGNED, true},
        {CONTACT_3D, "lleg_wrist2_joint", nullptr, LOCAL, true},
        {CONTACT_3D, "rarm_wrist2_joint", "larm_wrist2_joint", LOCAL, true},
        {CONTACT_3D, "head2_joint", "larm_elbow_joint", LOCAL_WORLD_ALIGNED, true}}},
      {"chain, loop point with gains", chain, {{CONTACT_3D, "wrist2_joint", "shoulder2_joint", LOCAL, true}}},
      {"chain, world-aligned frame with gains", chain,
       {{CONTACT_6D, "wrist2_joint", nullptr, LOCAL_WORLD_ALIGNED, true}}},
  };
  for (const Set& set : sets) {
    const Model& model = set.model;
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                          tau = Eigen::VectorXd::Random(model.nv);
    const RigidConstraintModelVector cms = constraintsOf(model, q, set.constraints);
    for (const ProximalSettings& prox : {ProximalSettings(), ProximalSettings(1e-12, 1e-12, 1e-6, 50)}) {
      Data data(model), work(model);
      RigidConstraintDataVector cds = datasOf(cms), scratch = datasOf(cms);
      ProximalSettings settings = prox;
      EXPECT_THROW(computeConstraintDynamicsDerivatives(model, data, cms, cds, settings), std::runtime_error);
      constraintDynamics(model, data, q, v, tau, cms, cds, settings);
      const Eigen::VectorXd ddq = data.ddq, lambda = data.lambda_c;
      computeConstraintDynamicsDerivatives(model, data, cms, cds, settings);
      EXPECT_EQ(data.ddq, ddq);  // data keeps the state of the call
      EXPECT_EQ(data.lambda_c, lambda);

      // Independent differences, moving q along each tangent direction, v and tau along each axis.
      const double step = 1e-4;
      const Eigen::Index nv = model.nv, nc = lambda.size();
      Eigen::MatrixXd ddq_dq(nv, nv), lambda_dq(nc, nv), ddq_dv(nv, nv), lambda_dv(nc, nv), ddq_dtau(nv, nv),
          lambda_dtau(nc, nv);
      for (Eigen::Index k = 0; k < nv; ++k) {
        const Eigen::VectorXd e = Eigen::VectorXd::Unit(nv, k) * step;
        Eigen::VectorXd qp(model.nq), qm(model.nq);
        integrate(model, q, e, qp);
        integrate(model, q, (-e).eval(), qm);
        ddq_dq.col(k) = constraintDynamics(model, work, qp, v, tau, cms, scratch, settings);
        lambda_dq.col(k) = work.lambda_c;
        ddq_dq.col(k) -= constraintDynamics(model, work, qm, v, tau, cms, scratch, settings);
        lambda_dq.col(k) -= work.lambda_c;
        ddq_dv.col(k) = constraintDynamics(model, work, q, (v + e).eval(), tau, cms, scratch, settings);
        lambda_dv.col(k) = work.lambda_c;
        ddq_dv.col(k) -= constraintDynamics(model, work, q, (v - e).eval(), tau, cms, scratch, settings);
        lambda_dv.col(k) -= work.lambda_c;
        ddq_dtau.col(k) = constraintDynamics(model, work, q, v, (tau + e).eval(), cms, scratch, settings);
        lambda_dtau.col(k) = work.lambda_c;
        ddq_dtau.col(k) -= constraintDynamics(model, work, q, v, (tau - e).eval(), cms, scratch, settings);
        lambda_dtau.col(k) -= work.lambda_c;
      }
      const std::vector<std::pair<Eigen::MatrixXd, Eigen::MatrixXd>> pairs = {
          {data.ddq_dq, ddq_dq / (2 * step)}, {data.dlambda_dq, lambda_dq / (2 * step)},
          {data.ddq_dv, ddq_dv / (2 * step)}, {data.dlambda_dv, lambda_dv / (2 * step)},
          {data.ddq_dtau, ddq_dtau / (2 * step)}, {data.dlambda_dtau, lambda_dtau / (2 * step)}};
      for (std::size_t p = 0; p < pairs.size(); ++p)
        EXPECT_LT((pairs[p].first - pairs[p].second).lpNorm<Eigen::Infinity>(),
                  1e-5 * (1 + pairs[p].second.lpNorm<Eigen::Infinity>()))
            << set.name << ", mu " << prox.mu << ", matrix " << p;

      // With respect to tau: the blocks of the KKT inverse, M^-1 - M^-1 J^T S^-1 J M^-1 and -S^-1 J M^-1.
      const Eigen::MatrixXd J = constraintJacobian(model, q, cms);
      Eigen::MatrixXd inverse(nv + nc, nv + nc);
      computeKKTContactDynamicMatrixInverse(model, work, q, J, inverse);
      // (absolute near zero: a chain held by as many rows as it has joints does not move under tau)
      const Eigen::MatrixXd top = inverse.topLeftCorner(nv, nv), bottom = -inverse.bottomLeftCorner(nc, nv);
      EXPECT_LE((data.ddq_dtau - top).norm(), 1e-6 * std::max(1., top.norm())) << set.name;
      EXPECT_LE((data.dlambda_dtau - bottom).norm(), 1e-6 * std::max(1., bottom.norm())) << set.name;
    }
  }
}

// The contact-force iteration counts its sweeps from 1: with fewer than one allowed it sweeps nothing, reports
// iter 1, keeps the previous residual and returns the guess (or zeros). Python cannot reach this case: its
// settings refuse max_iter below 1.
TEST(ContactForces, NoSweepBelowOneIteration) {
  Humanoid h;
  Data data(h.model);
  computeJointJacobians(h.model, data, randomConfiguration(h.model));
  RigidConstraintModelVector cms = h.contacts({{CONTACT_3D, "rleg_wrist2_joint", LOCAL}});
  RigidConstraintDataVector cds = datasOf(cms);
  const CoulombFrictionConeVector cones(1, CoulombFrictionCone(0.5));
  const Eigen::VectorXd c_ref = Eigen::Vector3d(0, 0, -1), R = Eigen::Vector3d::Ones(), zero = Eigen::Vector3d::Zero();
  const Eigen::VectorXd guess = Eigen::Vector3d(0.1, 0.2, 0.3);
  for (const boost::optional<Eigen::VectorXd>& start : {boost::optional<Eigen::VectorXd>(), boost::make_optional(guess)}) {
    ProximalSettings settings(1e-12, 1e-6, 1.0, 10);
    settings.max_iter = 0;
    settings.relative_residual = 7.0;
    const Eigen::VectorXd& impulse = computeContactForces(h.model, data, c_ref, cms, cds, cones, R, zero, settings, start);
    EXPECT_EQ(settings.iter, 1);
    EXPECT_EQ(settings.relative_residual, 7.0);
    EXPECT_EQ(impulse, start ? guess : Eigen::VectorXd(zero));
    settings.max_iter = 2;  // two sweeps of 1 - 2^-k, not converged: iter is one past the limit
    computeContactForces(h.model, data, c_ref, cms, cds, cones, R, zero, settings);
    EXPECT_EQ(settings.iter, 3);
    EXPECT_NEAR(data.impulse_c[2], 0.75, 1e-15);
  }
}

}  // namespace algorithm_contact_dynamics_tests
