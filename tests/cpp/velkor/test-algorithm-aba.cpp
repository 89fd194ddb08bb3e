// Forward dynamics: a pendulum falling under gravity against its analytic acceleration, and over every kind and
// sample model the inverse of inverse dynamics, with and without armature and external forces.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace {

using namespace velkor;
using velkor::dynamics_testing::dynamicsTestModels;
using velkor::dynamics_testing::randomConfiguration;
typedef std::vector<Force, Eigen::aligned_allocator<Force>> ForceVector;

TEST(AbaPendulum, FallsUnderGravity) {
  // A revolute joint about y carrying a body of mass m at distance l along x: J ddq = tau + m g l cos q.
  const double m = 2.0, l = 0.7, g = 9.81, Iyy = 0.05;
  Model model;
  model.gravity = Motion(Eigen::Vector3d(0, 0, -g), Eigen::Vector3d::Zero());
  const JointIndex j = model.addJoint(0, JointModelRY(), SE3::Identity(), "pendulum");
  model.appendBodyToJoint(j, Inertia(m, Eigen::Vector3d(l, 0, 0), Eigen::Matrix3d(Eigen::Vector3d(0.1, Iyy, 0.1).asDiagonal())));
  Data data(model);
  const double J = Iyy + m * l * l;
  const struct { double q, v, tau; } cases[] = {{0.0, 0.0, 0.0}, {0.3, 1.0, 0.0}, {-1.2, -2.0, 1.5}, {2.5, 0.0, -3.0}};
  for (const auto& c : cases) {
    const Eigen::VectorXd q = Eigen::VectorXd::Constant(1, c.q), v = Eigen::VectorXd::Constant(1, c.v),
                          tau = Eigen::VectorXd::Constant(1, c.tau);
    EXPECT_NEAR(aba(model, data, q, v, tau)[0], (c.tau + m * g * l * std::cos(c.q)) / J, 1e-12)
        << "q=" << c.q << " v=" << c.v << " tau=" << c.tau;
  }
}

TEST(AbaIdentities, InverseOfRneaOverEveryKindAndSampleModel) {
  std::srand(5);
  for (const bool withArmature : {false, true}) {
    for (auto& named : dynamicsTestModels()) {
      Model& model = named.model;
      if (withArmature) model.armature = Eigen::VectorXd::LinSpaced(model.nv, 0.05, 0.5);
      Data data(model);
      const std::string name = named.name + (withArmature ? " (armature)" : "");
      const Eigen::VectorXd q = randomConfiguration(model);
      const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), a = Eigen::VectorXd::Random(model.nv);
      const double tol = 1e-8 * (1.0 + model.nv);

      const Eigen::VectorXd tau = rnea(model, data, q, v, a);
      EXPECT_LE((aba(model, data, q, v, tau) - a).norm(), tol * (1.0 + a.norm())) << name << ": aba(rnea(a)) != a";

      ForceVector fext(model.njoints);
      for (auto& f : fext) f = Force(Eigen::Matrix<double, 6, 1>::Random());
      const Eigen::VectorXd tauExt = rnea(model, data, q, v, a, fext);
      EXPECT_LE((aba(model, data, q, v, tauExt, fext) - a).norm(), tol * (1.0 + a.norm()))
          << name << ": with external forces";

      // ddq = M^-1 (tau - nle) against the joint-space inertia.
      data.M.setZero();
      const Eigen::MatrixXd M = Eigen::MatrixXd(crba(model, data, q)).selfadjointView<Eigen::Upper>();
      const Eigen::VectorXd torque = Eigen::VectorXd::Random(model.nv);
      const Eigen::VectorXd expected = M.llt().solve(torque - nonLinearEffects(model, data, q, v));
      EXPECT_LE((aba(model, data, q, v, torque) - expected).norm(), tol * (1.0 + expected.norm())) << name << ": M^-1";
    }
  }
}

TEST(AbaArguments, WrongSizesInOrder) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq), v = Eigen::VectorXd::Zero(model.nv);
  const Eigen::VectorXd shortq = Eigen::VectorXd::Zero(model.nq - 1), longv = Eigen::VectorXd::Zero(model.nv + 1);
  const struct { const char* name; const Eigen::VectorXd &q, &v, &tau; long expected, got; const char* hint; } cases[] = {
      {"all wrong", shortq, longv, longv, model.nq, model.nq - 1, "The joint configuration vector is not of right size"},
      {"v and tau wrong", q, longv, longv, model.nv, model.nv + 1, "The joint velocity vector is not of right size"},
      {"tau wrong", q, v, longv, model.nv, model.nv + 1, "The joint torque vector is not of right size"},
  };
  for (const auto& c : cases) {
    std::ostringstream expected;
    expected << "wrong argument size: expected " << c.expected << ", got " << c.got << "\nhint: " << c.hint << "\n";
    try {
      aba(model, data, c.q, c.v, c.tau);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), expected.str()) << c.name;
    }
  }
}

}  // namespace
