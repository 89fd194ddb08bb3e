// Derivatives of the impulse dynamics on the humanoid (feet as frames in local and world-aligned axes, feet
// and a hand as points, constraints between two moving bodies, proportional gains) against central differences of impulseDynamics (q moved by integrate), and the
// argument checks.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/impulse-dynamics-derivatives.hpp"
#include "velkor/algorithm/joint-configuration.hpp"

namespace algorithm_impulse_derivatives_tests {

using namespace velkor;
using velkor::dynamics_testing::randomConfiguration;

// Frame 2 on joint2 (the world when null); a proportional Baumgarte gain or none.
struct Contact {
  ContactType type;
  const char* joint;
  ReferenceFrame frame;
  // When null, contactsOf passes joint index 0, which makes the constraint hold one moving body
  // against the world.
  const char* joint2 = nullptr;
  bool gain = false;
};

// Each entry pairs a label for failure messages with its contacts. The first set must keep two
// CONTACT_6D entries: at six rows each they give the 12 impulse rows that
// RefusesBadArgumentsBeforeWriting hard-codes for its output matrices.
const std::vector<std::pair<const char*, std::vector<Contact>>> kContactSets = {
    {"feet, frames", {{CONTACT_6D, "rleg_wrist2_joint", LOCAL}, {CONTACT_6D, "lleg_wrist2_joint", LOCAL_WORLD_ALIGNED}}},
    {"feet and hand, points",
     {{CONTACT_3D, "rleg_wrist2_joint", LOCAL},
      {CONTACT_3D, "lleg_wrist2_joint", LOCAL_WORLD_ALIGNED},
      {CONTACT_UNDEFINED, "chest2_joint", LOCAL},
      {CONTACT_3D, "rarm_wrist2_joint", LOCAL}}},
    {"two bodies, frames and points, proportional gains",
     {{CONTACT_6D, "rarm_wrist2_joint", LOCAL_WORLD_ALIGNED, "lleg_wrist2_joint", true},
      {CONTACT_6D, "rleg_wrist2_joint", LOCAL, "larm_elbow_joint", false},
      {CONTACT_3D, "larm_wrist2_joint", LOCAL, "head2_joint", true},
      {CONTACT_3D, "lleg_wrist2_joint", LOCAL_WORLD_ALIGNED, "rarm_elbow_joint", true}}},
    {"one body, proportional gains",
     {{CONTACT_6D, "rleg_wrist2_joint", LOCAL, nullptr, true},
      {CONTACT_3D, "lleg_wrist2_joint", LOCAL_WORLD_ALIGNED, nullptr, true}}},
};

// Placements and gains are drawn at random here, so two calls with the same set give different
// constraints. Build the models once per set and reuse them for the analytic result and for every
// perturbed evaluation, otherwise the differences would compare unrelated problems.
RigidConstraintModelVector contactsOf(const Model& model, const std::vector<Contact>& set) {
  RigidConstraintModelVector cms;
  for (const Contact& c : set) {
    cms.emplace_back(c.type, model, model.getJointId(c.joint), SE3::Random(), c.joint2 ? model.getJointId(c.joint2) : 0,
                     SE3::Random(), c.frame);
    // Random entries lie in [-1, 1], so the shift by 1.5 and the factor 2 put each gain between 1
    // and 5: positive, and generally different on each constraint row.
    if (c.gain) cms.back().corrector.Kp = 2 * (Eigen::VectorXd::Random(cms.back().size()).array() + 1.5);
  }
  return cms;
}

// Datas are matched to models by position, so the order and the count must follow cms.
RigidConstraintDataVector datasOf(const RigidConstraintModelVector& cms) {
  RigidConstraintDataVector cds;
  for (const auto& cm : cms) cds.push_back(cm.createData());
  return cds;
}

// (velocity change, impulses) of impulseDynamics at (q, v).
std::pair<Eigen::VectorXd, Eigen::VectorXd> impulseAt(const Model& model, const Eigen::VectorXd& q,
                                                      const Eigen::VectorXd& v, const RigidConstraintModelVector& cms,
                                                      double r) {
  // Fresh datas on every call keep one perturbed evaluation from leaking into the next.
  Data data(model);
  RigidConstraintDataVector cds = datasOf(cms);
  impulseDynamics(model, data, q, v, cms, cds, r, ProximalSettings());
  // Subtracting the v that was passed in makes this the velocity jump, not the velocity after
  // impact. A derivative by v therefore differs from that of dq_after by the identity matrix.
  return {data.dq_after - v, data.impulse_c};
}

TEST(ImpulseDynamicsDerivatives, MatchCentralDifferences) {
  Model model;
  buildModels::humanoid(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
  const double h = 1e-6;
  for (const auto& set : kContactSets) {
    const RigidConstraintModelVector cms = contactsOf(model, set.second);
    // With r = 0 there is no rebound; 0.6 brings in the terms scaled by the restitution
    // coefficient.
    for (const double r : {0., 0.6}) {
      Data data(model);
      RigidConstraintDataVector cds = datasOf(cms);
      // This has to run first: the derivative call below receives neither q nor v and works from
      // what this solve left in data and cds. The size of impulse_c also sets the row count of the
      // impulse derivatives.
      impulseDynamics(model, data, q, v, cms, cds, r, ProximalSettings());
      const Eigen::Index nv = model.nv, nc = data.impulse_c.size();
      Data::RowMatrixXs dv_dq(nv, nv), dv_dv(nv, nv);
      Data::MatrixXs dl_dq(nc, nv), dl_dv(nc, nv);
      computeImpulseDynamicsDerivatives(model, data, cms, cds, r, ProximalSettings(), dv_dq, dv_dv, dl_dq, dl_dv);
      Eigen::MatrixXd fd_dv_dq(nv, nv), fd_dv_dv(nv, nv), fd_dl_dq(nc, nv), fd_dl_dv(nc, nv);
      // One column per tangent direction k. The step e has nv entries while q has nq, so q is
      // moved with integrate rather than by plain addition; v lives in the tangent space and can
      // be shifted directly.
      for (Eigen::Index k = 0; k < nv; ++k) {
        const Eigen::VectorXd e = h * Eigen::VectorXd::Unit(nv, k);
        Eigen::VectorXd qp(model.nq), qm(model.nq);
        integrate(model, q, e, qp);
        integrate(model, q, (-e).eval(), qm);
        const auto p = impulseAt(model, qp, v, cms, r), m = impulseAt(model, qm, v, cms, r);
        fd_dv_dq.col(k) = (p.first - m.first) / (2 * h);
        fd_dl_dq.col(k) = (p.second - m.second) / (2 * h);
        const auto pv = impulseAt(model, q, v + e, cms, r), mv = impulseAt(model, q, v - e, cms, r);
        fd_dv_dv.col(k) = (pv.first - mv.first) / (2 * h);
        fd_dl_dv.col(k) = (pv.second - mv.second) / (2 * h);
      }
      const std::string name = std::string(set.first) + ", r " + std::to_string(r);
      const auto close = [](const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
        // The error is relative for large matrices and absolute below norm 1: a reference of norm
        // 200 allows 2e-3, one of norm 0.1 still allows 1e-5. A NaN makes the comparison false, so
        // it fails the test.
        return (a - b).norm() <= 1e-5 * std::max(1., b.norm());
      };
      EXPECT_TRUE(close(dv_dq, fd_dv_dq)) << name << ": d dv / dq\n" << (dv_dq - fd_dv_dq).norm();
      EXPECT_TRUE(close(dv_dv, fd_dv_dv)) << name << ": d dv / dv\n" << (dv_dv - fd_dv_dv).norm();
      EXPECT_TRUE(close(dl_dq, fd_dl_dq)) << name << ": d impulse / dq\n" << (dl_dq - fd_dl_dq).norm();
      EXPECT_TRUE(close(dl_dv, fd_dl_dv)) << name << ": d impulse / dv\n" << (dl_dv - fd_dl_dv).norm();
    }
  }
}

TEST(ImpulseDynamicsDerivatives, RefusesBadArgumentsBeforeWriting) {
  Model model;
  buildModels::humanoid(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
  const RigidConstraintModelVector cms = contactsOf(model, kContactSets[0].second);
  RigidConstraintDataVector cds = datasOf(cms), short_cds = datasOf(cms);
  short_cds.pop_back();
  Data data(model), fresh(model);
  // A valid solve comes first, so that each case below is refused for its own bad argument and not
  // for a missing impulse.
  impulseDynamics(model, data, q, v, cms, cds, 0., ProximalSettings());
  const Eigen::Index nv = model.nv;
  Data::RowMatrixXs a(nv, nv), b(nv, nv), bad_sq(nv, nv + 1);
  Data::MatrixXs c(12, nv), d(12, nv), bad_rows(11, nv);
  ProximalSettings negative;
  negative.mu = -1;
  Model tilted = model;
  // Tiny but nonzero, so the expected refusal shows that the angular part is compared exactly with
  // zero, without a tolerance.
  tilted.gravity.angular()[2] = 1e-300;
  const std::string check = "The following check on the input argument has failed: ";
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  // Messages are compared in full, so they also pin the order of the checks: "short datas" passes
  // bad_rows as well, yet must report the size mismatch. The value 1.0000001 sits just above the
  // allowed range, and NaN is refused because both of its comparisons are false.
  const std::vector<Case> cases = {
      {"short datas", [&] { computeImpulseDynamicsDerivatives(model, data, cms, short_cds, 0., {}, a, b, c, bad_rows); },
       "contact_data and contact_models do not have the same size"},
      {"dq cols", [&] { computeImpulseDynamicsDerivatives(model, data, cms, cds, 0., {}, bad_sq, b, c, d); },
       check + "dvimpulse_partial_dq.cols() == model.nv"},
      {"impulse dv rows", [&] { computeImpulseDynamicsDerivatives(model, data, cms, cds, 0., {}, a, b, c, bad_rows); },
       check + "impulse_partial_dv.rows() == nc"},
      {"gravity", [&] { computeImpulseDynamicsDerivatives(tilted, data, cms, cds, 0., {}, a, b, c, d); },
       "The gravity must be a pure force vector, no angular part"},
      {"restitution", [&] { computeImpulseDynamicsDerivatives(model, data, cms, cds, 1.0000001, {}, a, b, c, d); },
       check + "check_expression_if_real<Scalar>((r_coeff >= Scalar(0)) && (r_coeff <= Scalar(1))) && \"coeff of "
               "restitution lies between 0 and 1.\""},
      {"nan restitution", [&] { computeImpulseDynamicsDerivatives(model, data, cms, cds, std::nan(""), {}, a, b, c, d); },
       check + "check_expression_if_real<Scalar>((r_coeff >= Scalar(0)) && (r_coeff <= Scalar(1))) && \"coeff of "
               "restitution lies between 0 and 1.\""},
      {"negative mu", [&] { computeImpulseDynamicsDerivatives(model, data, cms, cds, 0., negative, a, b, c, d); },
       check + "check_expression_if_real<Scalar>(settings.mu >= (Scalar(0))) && \"mu must be positive.\""},
  };
  // Taken after the valid solve, so the comparison after each case reveals a partial write to data
  // even though the call threw.
  const Data before = data;
  for (const Case& k : cases) {
    try {
      k.call();
      ADD_FAILURE() << k.name << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), k.message) << k.name;
    }
    EXPECT_TRUE(data == before) << k.name << ": data changed";
  }
  // Without an impulse to differentiate (nc is 0 in a fresh data, so the outputs have no rows).
  Data::MatrixXs none(0, nv);
  // The zero-row outputs agree with the empty impulse, so their row counts cannot be what triggers
  // the exception.
  EXPECT_THROW(computeImpulseDynamicsDerivatives(model, fresh, cms, cds, 0., {}, a, b, none, none), std::invalid_argument);
}

}  // namespace algorithm_impulse_derivatives_tests
