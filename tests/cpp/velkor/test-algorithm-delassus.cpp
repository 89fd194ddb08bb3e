// The Delassus matrix by the tree recursion against the dense J M^-1 J^T on the humanoid (point and frame
// constraints, on one body and between two), with damping, the damped inverse against the dense inverse,
// and the refusals made before anything is written.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/constraint-jacobian.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/delassus.hpp"
#include "velkor/algorithm/jacobian.hpp"

namespace {

using namespace velkor;
using velkor::dynamics_testing::randomConfiguration;

struct Contact {
  ContactType type;
  const char* joint1;
  const char* joint2;  // nullptr: the world
  ReferenceFrame frame;
};

const std::vector<std::pair<const char*, std::vector<Contact>>> kContactSets = {
    {"feet, frames",
     {{CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL}, {CONTACT_6D, "lleg_wrist2_joint", nullptr, LOCAL_WORLD_ALIGNED}}},
    {"feet and hand, points",
     {{CONTACT_3D, "rleg_wrist2_joint", nullptr, LOCAL},
      {CONTACT_3D, "lleg_wrist2_joint", nullptr, LOCAL_WORLD_ALIGNED},
      {CONTACT_3D, "rarm_wrist2_joint", nullptr, LOCAL}}},
    {"one foot as frame and point, undefined between",
     {{CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL},
      {CONTACT_UNDEFINED, "chest2_joint", nullptr, LOCAL},
      {CONTACT_3D, "rleg_wrist2_joint", nullptr, LOCAL}}},
    {"hand on hand, point and frame; foot",
     {{CONTACT_3D, "rarm_wrist2_joint", "larm_wrist2_joint", LOCAL},
      {CONTACT_6D, "rleg_wrist2_joint", nullptr, LOCAL},
      {CONTACT_6D, "larm_wrist1_joint", "rarm_wrist1_joint", LOCAL_WORLD_ALIGNED}}},
    {"hand on hand, point in world axes", {{CONTACT_3D, "rarm_wrist2_joint", "lleg_wrist2_joint", LOCAL_WORLD_ALIGNED}}},
};

RigidConstraintModelVector contactsOf(const Model& model, const std::vector<Contact>& set) {
  RigidConstraintModelVector cms;
  for (const Contact& c : set)
    cms.emplace_back(c.type, model, model.getJointId(c.joint1), SE3::Random(),
                     c.joint2 ? model.getJointId(c.joint2) : JointIndex(0), SE3::Random(), c.frame);
  return cms;
}

RigidConstraintDataVector datasOf(const RigidConstraintModelVector& cms) {
  RigidConstraintDataVector cds;
  for (const auto& cm : cms) cds.push_back(cm.createData());
  return cds;
}

// G = J M^-1 J^T from dense products.
Eigen::MatrixXd denseDelassus(const Model& model, const Eigen::VectorXd& q, const RigidConstraintModelVector& cms) {
  Data data(model);
  RigidConstraintDataVector cds = datasOf(cms);
  computeJointJacobians(model, data, q);
  Eigen::MatrixXd J = Eigen::MatrixXd::Zero(constraintTotalSize(cms), model.nv);
  getConstraintsJacobian(model, data, cms, cds, J);
  crba(model, data, q);
  const Eigen::MatrixXd M = data.M.selfadjointView<Eigen::Upper>();
  return J * M.ldlt().solve(J.transpose());
}

TEST(Delassus, MatchesDenseProductsWithAndWithoutDamping) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model);
  for (const auto& set : kContactSets) {
    const RigidConstraintModelVector cms = contactsOf(model, set.second);
    RigidConstraintDataVector cds = datasOf(cms);
    const Eigen::MatrixXd G = denseDelassus(model, q, cms);
    const Eigen::Index n = G.rows();
    const Eigen::MatrixXd I = Eigen::MatrixXd::Identity(n, n);
    for (const double mu : {0., 0.3}) {
      Eigen::MatrixXd delassus = Eigen::MatrixXd::Constant(n, n, 7.);
      computeDelassusMatrix(model, data, q, cms, cds, delassus, mu);
      const Eigen::MatrixXd expected = G * (I + mu * G).inverse();
      EXPECT_TRUE(delassus.isApprox(expected, 1e-9)) << set.first << ", mu " << mu << "\n" << delassus - expected;
    }
    for (const bool scaled : {false, true}) {
      const double mu = 0.05;
      Eigen::MatrixXd inverse = Eigen::MatrixXd::Zero(n, n);
      computeDampedDelassusMatrixInverse(model, data, q, cms, cds, inverse, mu, scaled);
      const Eigen::MatrixXd expected = (scaled ? mu : 1.) * (G + mu * I).inverse();
      EXPECT_TRUE(inverse.isApprox(expected, 1e-8)) << set.first << ", scaled " << scaled;
    }
  }
}

TEST(Delassus, BadArgumentsAreRefusedBeforeAnythingIsWritten) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model);
  const Eigen::VectorXd short_q = q.head(3);
  const RigidConstraintModelVector cms = contactsOf(model, kContactSets[0].second);
  RigidConstraintDataVector cds = datasOf(cms), short_cds(cds.begin(), cds.begin() + 1);
  RigidConstraintDataVector foreign = cds;
  foreign[0].lambdas_joint1.resize(2);
  Eigen::MatrixXd good(12, 12), wrong_rows(11, 12), wrong_cols(12, 13);
  const auto size = [](int expected, int got, const std::string& hint) {
    return "wrong argument size: expected " + std::to_string(expected) + ", got " + std::to_string(got) +
           "\nhint: " + hint + "\n";
  };
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"short q", [&] { computeDelassusMatrix(model, data, short_q, cms, cds, good, 0.); },
       size(model.nq, 3, "The joint configuration vector is not of right size")},
      {"negative mu", [&] { computeDelassusMatrix(model, data, q, cms, cds, good, -1.); }, "mu has to be positive"},
      {"nan mu", [&] { computeDelassusMatrix(model, data, q, cms, cds, good, std::nan("")); }, "mu has to be positive"},
      {"short datas", [&] { computeDelassusMatrix(model, data, q, cms, short_cds, good, 0.); },
       size(1, 2, "contact models and data size are not the same")},
      {"rows", [&] { computeDelassusMatrix(model, data, q, cms, cds, wrong_rows, 0.); },
       size(12, 11, "delassus_.rows() is different from (Eigen::DenseIndex)constraint_total_size")},
      {"cols", [&] { computeDelassusMatrix(model, data, q, cms, cds, wrong_cols, 0.); },
       size(12, 13, "delassus_.cols() is different from (Eigen::DenseIndex)constraint_total_size")},
      {"datas of other constraints", [&] { computeDelassusMatrix(model, data, q, cms, foreign, good, 0.); },
       "contact_datas[0] was not created from its constraint model on this model."},
      {"damped, mu too small", [&] { computeDampedDelassusMatrixInverse(model, data, q, cms, cds, good, 1e-13); },
       "mu is too small."},
      {"damped, nan mu", [&] { computeDampedDelassusMatrixInverse(model, data, q, cms, cds, good, std::nan("")); },
       "mu is too small."},
  };
  const Data before = data;
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
    EXPECT_TRUE(data == before) << c.name << ": data changed";
  }
  // A massless end body without armature leaves its joint no inertia to invert: refused, not a wrong matrix.
  Model massless = model;
  const JointIndex hand = model.getJointId("rarm_wrist2_joint");
  massless.inertias[hand] = Inertia::Zero();
  Data massless_data(massless);
  EXPECT_THROW(computeDelassusMatrix(massless, massless_data, q, cms, cds, good, 0.), std::invalid_argument);
  // The smallest accepted damping.
  EXPECT_NO_THROW(computeDampedDelassusMatrixInverse(model, data, q, cms, cds, good, 1e-12));
}

}  // namespace
