// Centroidal momentum, its time derivative, the centroidal map and its time derivative against first
// principles, over the sample models (with and without mimic joints) and one chain per joint kind: the momentum
// against a sum over the bodies computed here, the time derivatives against central differences along the
// motion, and the identities hg = Ag v and dhg = dAg v + Ag a.
#include <gtest/gtest.h>

#include <functional>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/center-of-mass.hpp"
#include "velkor/algorithm/centroidal.hpp"

namespace algorithm_centroidal_tests {

using namespace velkor;
using velkor::testing::integrate;
using velkor::testing::randomConfiguration;
using velkor::testing::testModels;
using Eigen::Vector3d;
typedef Eigen::Matrix<double, 6, 1> Vector6d;

const double kStep = 1e-6;
const double kTol = 1e-6;

bool near(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) { return (a - b).norm() <= kTol * (1 + b.norm()); }
Eigen::MatrixXd derivative(const std::function<Eigen::MatrixXd(double)>& f) {
  return (f(kStep) - f(-kStep)) / (2 * kStep);
}

Eigen::Matrix3d skew(const Vector3d& x) {
  Eigen::Matrix3d S;
  S << 0, -x[2], x[1], x[2], 0, -x[0], -x[1], x[0], 0;
  return S;
}

// The momentum about the centre of mass summed body by body: m_k vc_k and the spin R I_k R^T w_k plus the
// moment (c_k - c) x m_k vc_k, with c_k the body's centre and vc_k its velocity.
struct BodySums {
  double mass = 0;
  Vector3d com = Vector3d::Zero(), linear = Vector3d::Zero(), angular = Vector3d::Zero();
  Eigen::Matrix3d inertia = Eigen::Matrix3d::Zero();
};
BodySums sumOverBodies(const Model& model, const Data& data) {
  BodySums s;
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
    const double m = model.inertias[i].mass();
    s.mass += m;
    s.com += m * (data.oMi[i] * model.inertias[i].lever());
  }
  s.com /= s.mass;
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
    const Inertia& I = model.inertias[i];
    const Eigen::Matrix3d R = data.oMi[i].rotation();
    const Vector3d ck = data.oMi[i] * I.lever(), w = R * data.v[i].angular();
    const Vector3d vc = R * (data.v[i].linear() + data.v[i].angular().cross(I.lever()));
    const Eigen::Matrix3d Ik = R * I.inertia().matrix() * R.transpose();
    s.linear += I.mass() * vc;
    s.angular += Ik * w + (ck - s.com).cross(I.mass() * vc);
    s.inertia += Ik - I.mass() * skew(ck - s.com) * skew(ck - s.com);
  }
  return s;
}

TEST(Centroidal, MomentumIsTheSumOverTheBodies) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), map(model), stored(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv);
    const Force& hg = computeCentroidalMomentum(model, data, q, v);
    EXPECT_EQ(&hg, &data.hg);
    const BodySums s = sumOverBodies(model, data);
    EXPECT_TRUE(near(hg.linear(), s.linear)) << c.name;
    EXPECT_TRUE(near(hg.angular(), s.angular)) << c.name;
    EXPECT_TRUE(near(data.com[0], s.com)) << c.name;
    EXPECT_TRUE(near(data.vcom[0], s.linear / s.mass)) << c.name;
    // The map: hg = Ag v, the same map with or without v, and Ig the inertia about the centre.
    const Data::Matrix6x& Ag = ccrba(model, map, q, v);
    EXPECT_EQ(&Ag, &map.Ag);
    EXPECT_TRUE(near(Ag * v, hg.toVector())) << c.name;
    EXPECT_TRUE(near(map.hg.toVector(), hg.toVector())) << c.name;
    EXPECT_TRUE(near(computeCentroidalMap(model, stored, q), Ag)) << c.name;
    EXPECT_NEAR(map.Ig.mass(), s.mass, 1e-12) << c.name;
    EXPECT_TRUE(map.Ig.lever().isZero(0)) << c.name;
    EXPECT_TRUE(near(map.Ig.inertia().matrix(), s.inertia)) << c.name;
    // ccrba also leaves the centre of mass.
    EXPECT_TRUE(near(map.com[0], s.com)) << c.name;
    // The stored-state form reads the velocities left by forward kinematics.
    forwardKinematics(model, stored, q, v);
    EXPECT_TRUE(near(computeCentroidalMomentum(model, stored).toVector(), hg.toVector())) << c.name;
  }
}

TEST(Centroidal, MomentumTimeVariationIsTheDerivativeAlongTheMotion) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), moved(model), stored(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                          a = Eigen::VectorXd::Random(model.nv);
    const Force& dhg = computeCentroidalMomentumTimeVariation(model, data, q, v, a);
    EXPECT_EQ(&dhg, &data.dhg);
    // Along q(t) = q + t v + t^2/2 a the velocity is v + t a.
    const Eigen::MatrixXd expected = derivative([&](double t) -> Eigen::MatrixXd {
      return computeCentroidalMomentum(model, moved, integrate(model, q, t * v + 0.5 * t * t * a), (v + t * a).eval()).toVector();
    });
    EXPECT_TRUE(near(dhg.toVector(), expected)) << c.name;
    Data momentum(model);
    EXPECT_TRUE(near(data.hg.toVector(), computeCentroidalMomentum(model, momentum, q, v).toVector())) << c.name;
    forwardKinematics(model, stored, q, v, a);
    EXPECT_TRUE(near(computeCentroidalMomentumTimeVariation(model, stored).toVector(), dhg.toVector())) << c.name;
  }
}

TEST(Centroidal, MapTimeVariationIsTheDerivativeOfTheMap) {
  for (const auto& c : testModels()) {
    const Model& model = c.model;
    Data data(model), moved(model), rates(model), other(model);
    const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Random(model.nv),
                          a = Eigen::VectorXd::Random(model.nv);
    const Data::Matrix6x& dAg = dccrba(model, data, q, v);
    EXPECT_EQ(&dAg, &data.dAg);
    const Eigen::MatrixXd expected = derivative(
        [&](double t) -> Eigen::MatrixXd { return computeCentroidalMap(model, moved, integrate(model, q, t * v)); });
    EXPECT_TRUE(near(dAg, expected)) << c.name;
    // Each Jacobian column's rate as well.
    const Eigen::MatrixXd dJ = derivative(
        [&](double t) -> Eigen::MatrixXd { return computeJointJacobians(model, moved, integrate(model, q, t * v)); });
    EXPECT_TRUE(near(data.dJ, dJ)) << c.name;
    // dhg = dAg v + Ag a, and dccrba also leaves Ag and hg.
    const Force& dhg = computeCentroidalMomentumTimeVariation(model, rates, q, v, a);
    EXPECT_TRUE(near(dAg * v + data.Ag * a, dhg.toVector())) << c.name;
    EXPECT_TRUE(near(data.hg.toVector(), rates.hg.toVector())) << c.name;
    EXPECT_TRUE(near(computeCentroidalMapTimeVariation(model, other, q, v), dAg)) << c.name;
  }
}

TEST(Centroidal, MasslessModelsStayFinite) {
  Model model;
  const JointIndex j = model.addJoint(0, JointModelFreeFlyer(), SE3::Random(), "root");
  model.appendBodyToJoint(j, Inertia::Zero(), SE3::Random());
  Data data(model);
  Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq);
  q[6] = 1;
  const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), a = Eigen::VectorXd::Random(model.nv);
  EXPECT_TRUE(computeCentroidalMomentumTimeVariation(model, data, q, v, a).toVector().isZero(0));
  EXPECT_TRUE(data.hg.toVector().isZero(0) && data.com[0].isZero(0) && data.vcom[0].isZero(0));
  EXPECT_TRUE(ccrba(model, data, q, v).isZero(0));
  EXPECT_TRUE(dccrba(model, data, q, v).allFinite() && data.dAg.isZero(0));
}

TEST(Centroidal, RefusesWrongSizes) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Zero(model.nv);
  const Eigen::VectorXd shortQ = Eigen::VectorXd::Zero(model.nq - 1), shortV = Eigen::VectorXd::Zero(model.nv - 1);
  EXPECT_THROW(computeCentroidalMomentum(model, data, shortQ, v), std::invalid_argument);
  EXPECT_THROW(computeCentroidalMomentum(model, data, q, shortV), std::invalid_argument);
  EXPECT_THROW(computeCentroidalMomentumTimeVariation(model, data, q, v, shortV), std::invalid_argument);
  EXPECT_THROW(ccrba(model, data, q, shortV), std::invalid_argument);
  EXPECT_THROW(ccrba(model, data, shortQ, v), std::invalid_argument);
  EXPECT_THROW(computeCentroidalMap(model, data, shortQ), std::invalid_argument);
  EXPECT_THROW(dccrba(model, data, q, shortV), std::invalid_argument);
  EXPECT_THROW(computeCentroidalMapTimeVariation(model, data, shortQ, v), std::invalid_argument);
}

}  // namespace algorithm_centroidal_tests
