// computeAllTerms against the separate algorithms, over the sample models and one chain per joint kind; on the
// models with mimic joints (which the joint-space inertia algorithm refuses) M against inverse dynamics.
#include <gtest/gtest.h>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/center-of-mass.hpp"
#include "velkor/algorithm/centroidal.hpp"
#include "velkor/algorithm/compute-all-terms.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/energy.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace algorithm_all_terms_tests {

using namespace velkor;
using velkor::testing::randomConfiguration;
using velkor::testing::testModels;

// Shapes are compared first, and && stops there on a mismatch, since subtracting matrices of
// different sizes is an assertion failure in Eigen. The bound is absolute for small b and relative
// for large b: a zero b allows a difference of 1e-9, a b of norm 99 allows 1e-7.
bool near(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double tol = 1e-9) {
  return a.rows() == b.rows() && a.cols() == b.cols() && (a - b).norm() <= tol * (1 + b.norm());
}

TEST(AllTerms, MatchesTheSeparateAlgorithms) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), ref(model);
    Model armed = model;
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    const Eigen::VectorXd zero = Eigen::VectorXd::Zero(model.nv);
    // Random entries make a stray write to the strictly lower part show up; if that part started
    // at zero, an algorithm that cleared it would pass unnoticed.
    data.M.setRandom();
    const Eigen::MatrixXd lowerBefore = data.M.triangularView<Eigen::StrictlyLower>();
    computeAllTerms(model, data, q, v);
    // The strictly lower part is left alone; the upper one is M(q), built here from inverse dynamics.
    EXPECT_TRUE(Eigen::MatrixXd(data.M.triangularView<Eigen::StrictlyLower>()) == lowerBefore) << c.name;
    Eigen::MatrixXd M(model.nv, model.nv);
    const Eigen::VectorXd g = rnea(model, ref, q, zero, zero);
    // Inverse dynamics gives tau = M(q) a + nle(q, v). With v = 0 and a the k-th unit vector, tau
    // is column k of M plus gravity, so subtracting g leaves the column alone. g is held by value,
    // so the later rnea calls on ref cannot change it.
    for (int k = 0; k < model.nv; ++k) M.col(k) = rnea(model, ref, q, zero, Eigen::VectorXd::Unit(model.nv, k).eval()) - g;
    EXPECT_TRUE(near(data.M.triangularView<Eigen::Upper>(), M.triangularView<Eigen::Upper>())) << c.name;
    if (model.mimicking_joints.empty()) {
      crba(model, ref, q);
      EXPECT_TRUE(near(data.M.triangularView<Eigen::Upper>(), ref.M.triangularView<Eigen::Upper>())) << c.name;
    }
    EXPECT_TRUE(near(data.g, g)) << c.name;
    EXPECT_TRUE(near(data.nle, rnea(model, ref, q, v, zero))) << c.name;
    EXPECT_TRUE(near(data.J, computeJointJacobians(model, ref, q))) << c.name;
    EXPECT_TRUE(near(data.Jcom, jacobianCenterOfMass(model, ref, q))) << c.name;
    // Joint 0 is the root, so its entries are those of the whole model. The reference values are
    // the ones jacobianCenterOfMass has just left in ref.
    for (JointIndex i = 0; i < static_cast<JointIndex>(model.njoints); ++i) {
      EXPECT_NEAR(data.mass[i], ref.mass[i], 1e-12) << c.name << " joint " << i;
      EXPECT_TRUE(near(data.com[i], ref.com[i])) << c.name << " joint " << i;
    }
    // The calls on ref that filled the centres took only q, so the velocity of the centre needs
    // this further call with v.
    centerOfMass(model, ref, q, v);
    EXPECT_TRUE(near(data.vcom[0], ref.vcom[0])) << c.name;
    ccrba(model, ref, q, v);
    EXPECT_TRUE(near(data.Ag, ref.Ag)) << c.name;
    EXPECT_TRUE(near(data.hg.toVector(), ref.hg.toVector())) << c.name;
    EXPECT_TRUE(near(data.Ig.matrix(), ref.Ig.matrix())) << c.name;
    EXPECT_NEAR(data.kinetic_energy, computeKineticEnergy(model, ref, q, v), 1e-10) << c.name;
    EXPECT_NEAR(data.potential_energy, computePotentialEnergy(model, ref, q), 1e-10) << c.name;
    // The armature lands on the diagonal.
    armed.armature = Eigen::VectorXd::Random(model.nv).cwiseAbs();
    Data withArmature(armed);
    computeAllTerms(armed, withArmature, q, v);
    // armed.armature replaces the model's own armature instead of adding to it, so this sum holds
    // only for models whose own armature is zero.
    EXPECT_TRUE(near(withArmature.M.diagonal(), data.M.diagonal() + armed.armature)) << c.name;
  }
}

TEST(AllTerms, RefusesWrongSizes) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Zero(model.nv);
  // Each call gets one argument of the wrong length, q too long here and v too short below, so the
  // exception can be put down to that argument.
  EXPECT_THROW(computeAllTerms(model, data, Eigen::VectorXd(Eigen::VectorXd::Zero(model.nq + 1)), v), std::invalid_argument);
  EXPECT_THROW(computeAllTerms(model, data, q, Eigen::VectorXd(Eigen::VectorXd::Zero(model.nv - 1))), std::invalid_argument);
}

}  // namespace algorithm_all_terms_tests
