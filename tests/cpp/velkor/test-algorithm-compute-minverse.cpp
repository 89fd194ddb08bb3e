// The inverse joint-space inertia against the inverse of the matrix of the composite rigid-body algorithm, over
// every kind and sample model, and from the state that forward dynamics leaves in either convention.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/compute-minverse.hpp"
#include "velkor/algorithm/crba.hpp"

namespace algorithm_compute_minverse_tests {

using namespace velkor;
using velkor::dynamics_testing::dynamicsTestModels;
using velkor::dynamics_testing::randomConfiguration;

Eigen::MatrixXd upperToSymmetric(const Eigen::MatrixXd& m) { return m.selfadjointView<Eigen::Upper>(); }

TEST(ComputeMinverse, InverseOfTheJointSpaceInertia) {
  std::srand(31);
  for (const bool withArmature : {false, true}) {
    for (auto& named : dynamicsTestModels()) {
      Model& model = named.model;
      if (withArmature) model.armature = Eigen::VectorXd::LinSpaced(model.nv, 0.1, 0.9);
      const std::string name = named.name + (withArmature ? " (armature)" : "");
      Data data(model);
      const Eigen::VectorXd q = randomConfiguration(model);
      data.M.setZero();
      const Eigen::MatrixXd M = upperToSymmetric(crba(model, data, q));
      // The strict lower triangle outside the joints' diagonal blocks is not the algorithm's: it stays.
      data.Minv.setConstant(7.0);
      const Eigen::MatrixXd Minv = computeMinverse(model, data, q);
      const Eigen::MatrixXd sym = upperToSymmetric(Minv);
      const Eigen::MatrixXd I = Eigen::MatrixXd::Identity(model.nv, model.nv);
      EXPECT_LE((sym * M - I).norm(), 1e-9 * model.nv * (1.0 + M.norm() * sym.norm())) << name;
      for (int r = 1; r < model.nv; ++r)
        for (int c = 0; c < data.start_idx_v_fromRow[r]; ++c)
          ASSERT_EQ(Minv(r, c), 7.0) << name << " lower entry " << r << ", " << c;
      // The bodies' inertias in the world frame are left in data.
      for (JointIndex i = 1; i < JointIndex(model.njoints); ++i)
        EXPECT_TRUE(data.oYcrb[i].isApprox(data.oMi[i].act(model.inertias[i]), 1e-12)) << name << " body " << i;
    }
  }
}

TEST(ComputeMinverse, FromTheStateOfForwardDynamics) {
  std::srand(37);
  for (auto& named : dynamicsTestModels()) {
    const Model& model = named.model;
    const Eigen::VectorXd q = randomConfiguration(model), other = randomConfiguration(model);
    const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), tau = Eigen::VectorXd::Random(model.nv);
    Data reference(model);
    const Eigen::MatrixXd expected = upperToSymmetric(computeMinverse(model, reference, q));
    for (const Convention c : {Convention::LOCAL, Convention::WORLD}) {
      Data data(model);
      computeMinverse(model, data, other);  // a different configuration first: nothing of it may remain
      aba(model, data, q, v, tau, c);
      const Eigen::MatrixXd got = upperToSymmetric(computeMinverse(model, data));
      EXPECT_LE((got - expected).norm(), 1e-9 * (1.0 + expected.norm())) << named.name;
      // Minv (tau - nle) is the forward dynamics just computed.
      const Eigen::VectorXd ddq = data.ddq;
      Data fresh(model);
      const Eigen::VectorXd nle = aba(model, fresh, q, v, Eigen::VectorXd(Eigen::VectorXd::Zero(model.nv)), c);
      EXPECT_LE((got * tau + nle - ddq).norm(), 1e-8 * (1.0 + ddq.norm())) << named.name;
    }
  }
}

TEST(ComputeMinverse, Arguments) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  std::ostringstream expected;
  expected << "wrong argument size: expected " << model.nq << ", got " << model.nq + 1
           << "\nhint: The joint configuration vector is not of right size\n";
  data.Minv.setConstant(3.0);
  try {
    computeMinverse(model, data, Eigen::VectorXd(Eigen::VectorXd::Zero(model.nq + 1)));
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), expected.str());
  }
  EXPECT_TRUE((data.Minv.array() == 3.0).all());

  Model mimic;
  buildModels::manipulator(mimic, true);
  Data mdata(mimic);
  EXPECT_THROW(computeMinverse(mimic, mdata, Eigen::VectorXd(Eigen::VectorXd::Zero(mimic.nq))), std::invalid_argument);
  EXPECT_THROW(computeMinverse(mimic, mdata), std::invalid_argument);
}

}  // namespace algorithm_compute_minverse_tests
