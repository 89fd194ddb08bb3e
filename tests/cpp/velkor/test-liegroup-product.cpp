// Products of configuration groups: integrate and difference inverse to each other, Jacobians against finite
// differences, the Jacobian products and the transport against the dense products, the model's configuration
// space against the product of its joints' groups, and the size and argument checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/multibody/liegroup/cartesian-product-variant.hpp"

namespace velkor {
namespace liegroup_product_tests {

using Eigen::MatrixXd;
using Eigen::VectorXd;
// Builds products of configuration groups and checks that each operation acts component by
// component on consecutive slices of q and v. The small factories and testGroups feed the property
// tests: integrate against difference, Jacobians against finite differences, then Jacobian
// products against the dense Jacobians those same groups return. productOfJoints rebuilds the
// configuration space of a whole model as one product, so that the model-level functions can be
// compared with it call by call. The closing tests fix names, neutral elements, equality, size
// checks and sampling bounds. Random inputs come from std::rand, which several tests seed first to
// be repeatable.
typedef CartesianProductOperationVariant LieGroup;
typedef LieGroup::LieGroupCollection C;

// Each factory wraps one group as a product of a single component, so that operator* can chain
// them into larger products.
LieGroup so2() { return LieGroup(LieGroupGeneric(C::SO2())); }
LieGroup so3() { return LieGroup(LieGroupGeneric(C::SO3())); }
LieGroup se2() { return LieGroup(LieGroupGeneric(C::SE2())); }
LieGroup se3() { return LieGroup(LieGroupGeneric(C::SE3())); }
LieGroup r1() { return LieGroup(LieGroupGeneric(C::R1())); }
LieGroup r2() { return LieGroup(LieGroupGeneric(C::R2())); }
LieGroup r3() { return LieGroup(LieGroupGeneric(C::R3())); }
// The dimension is a run-time value here: 0 is accepted and gives a component without coordinates,
// a negative n throws.
LieGroup rn(int n) { return LieGroup(LieGroupGeneric(C::Rn(n))); }

/// Every kind alone and a few products of several kinds.
std::vector<LieGroup> testGroups() {
  // rn(0) has no coordinates at all, which is why the tests over this list accept size zero beside
  // their isApprox checks.
  return {so2(), so3(), se2(), se3(), r1(), r2(), r3(), rn(4), rn(0), se3() * r2(),
          so3() * r3() * se2() * so2(), se3() * so2() * rn(2) * so3() * se2() * r1()};
}

/// A small tangent vector (angles well below pi, so that difference inverts integrate).
VectorXd smallTangent(const LieGroup& lg) { return 0.8 * VectorXd::Random(lg.nv()); }

TEST(LieGroupProduct, IntegrateAndDifferenceAreInverse) {
  std::srand(3);
  for (const LieGroup& lg : testGroups()) {
    for (int trial = 0; trial < 3; ++trial) {
      // Tangent entries lie in [-0.8, 0.8], so a rotation with three components turns by at most
      // 0.8 * sqrt(3), about 1.39, and difference can return v itself.
      const VectorXd q0 = lg.random(), v = smallTangent(lg);
      VectorXd q1(lg.nq()), d(lg.nv()), back(lg.nq());
      lg.integrate(q0, v, q1);
      lg.difference(q0, q1, d);
      EXPECT_TRUE(d.isApprox(v, 1e-10) || v.size() == 0) << lg.name() << "\n" << d.transpose() << "\n" << v.transpose();
      const VectorXd q2 = lg.random();
      lg.difference(q0, q2, d);
      lg.integrate(q0, d, back);
      // The two configurations are compared through distance and not entry by entry, because the
      // quaternions q and -q are the same rotation and the round trip may return either.
      EXPECT_LT(lg.distance(back, q2), 1e-10) << lg.name();
      EXPECT_NEAR(lg.squaredDistance(q0, q2), d.squaredNorm(), 1e-12) << lg.name();
      // interpolate is integrate(q0, u difference(q0, q1)).
      VectorXd mid(lg.nq()), expected(lg.nq());
      lg.interpolate(q0, q2, 0.3, mid);
      // d still holds difference(q0, q2) from the second half of the round trip above, so this
      // check depends on nothing overwriting it in between.
      lg.integrate(q0, VectorXd(0.3 * d), expected);
      EXPECT_TRUE(mid.isApprox(expected, 1e-12) || lg.nq() == 0) << lg.name();
    }
  }
}

/// The central finite-difference Jacobians of integrate and difference, with difference as the chart.
void finiteJacobians(const LieGroup& lg, const VectorXd& q, const VectorXd& v, const VectorXd& q1, MatrixXd& Ni0,
                     MatrixXd& Ni1, MatrixXd& Nd0, MatrixXd& Nd1) {
  const int nv = lg.nv(), nq = lg.nq();
  // The truncation error of a central difference is of order h^2 = 1e-12 and rounding adds about
  // 1e-16 / h = 1e-10, both far below the 1e-6 tolerance of the comparison.
  const double h = 1e-6;
  VectorXd qv(nq), a(nq), b(nq), tmp(nq), dp(nv), dm(nv);
  // qv is the fixed point from which both perturbed results are read as tangent vectors. They lie
  // close to it, where difference behaves like a plain subtraction to first order.
  lg.integrate(q, v, qv);
  Ni0.resize(nv, nv), Ni1.resize(nv, nv), Nd0.resize(nv, nv), Nd1.resize(nv, nv);
  for (int k = 0; k < nv; ++k) {
    const VectorXd e = h * VectorXd::Unit(nv, k);
    // Moving q means integrating a small step e from it first, since adding to the entries of q
    // would leave the group; v is then applied unchanged.
    lg.integrate(q, e, tmp), lg.integrate(tmp, v, a);
    lg.integrate(q, -e, tmp), lg.integrate(tmp, v, b);
    lg.difference(qv, a, dp), lg.difference(qv, b, dm);
    Ni0.col(k) = (dp - dm) / (2 * h);
    // v lives in a vector space, so here the perturbation is an ordinary addition.
    lg.integrate(q, v + e, a), lg.integrate(q, v - e, b);
    lg.difference(qv, a, dp), lg.difference(qv, b, dm);
    Ni1.col(k) = (dp - dm) / (2 * h);
    // For difference the values are tangent vectors already and are subtracted directly; first q
    // moves with q1 held, then q1 moves with q held.
    lg.integrate(q, e, a), lg.integrate(q, -e, b);
    lg.difference(a, q1, dp), lg.difference(b, q1, dm);
    Nd0.col(k) = (dp - dm) / (2 * h);
    lg.integrate(q1, e, a), lg.integrate(q1, -e, b);
    lg.difference(q, a, dp), lg.difference(q, b, dm);
    Nd1.col(k) = (dp - dm) / (2 * h);
  }
}

TEST(LieGroupProduct, JacobiansMatchFiniteDifferences) {
  std::srand(4);
  for (const LieGroup& lg : testGroups()) {
    const int nv = lg.nv();
    const VectorXd q = lg.random(), v = smallTangent(lg);
    VectorXd q1(lg.nq());
    // q1 is reached from q by a small tangent, which keeps the pair away from a half turn. There
    // difference jumps between opposite tangents and finite differences would be meaningless.
    lg.integrate(q, smallTangent(lg), q1);
    MatrixXd Ni0, Ni1, Nd0, Nd1, J(nv, nv);
    finiteJacobians(lg, q, v, q1, Ni0, Ni1, Nd0, Nd1);
    const struct {
      const char* what;
      const MatrixXd& expected;
    } cases[] = {{"dIntegrate_dq", Ni0}, {"dIntegrate_dv", Ni1}, {"dDifference ARG0", Nd0}, {"dDifference ARG1", Nd1}};
    // Cases 0 and 1 are the Jacobians of integrate, 2 and 3 those of difference; the even ones are
    // taken with respect to the first argument.
    for (int c = 0; c < 4; ++c) {
      J.setConstant(7);  // every entry is written, the blocks between components included
      if (c < 2)
        lg.dIntegrate(q, v, J, c == 0 ? ARG0 : ARG1);
      else
        lg.dDifference(q, q1, J, c == 2 ? ARG0 : ARG1);
      EXPECT_TRUE(J.isApprox(cases[c].expected, 1e-6) || nv == 0)
          << lg.name() << " " << cases[c].what << "\n" << J << "\n\n" << cases[c].expected;
    }
  }
}

TEST(LieGroupProduct, JacobianProductsEqualTheDenseProducts) {
  std::srand(6);
  const AssignmentOperatorType modes[] = {ASSIGN, ADD, SUBTRACT};
  for (const LieGroup& lg : testGroups()) {
    const int nv = lg.nv();
    const VectorXd q = lg.random(), v = smallTangent(lg);
    VectorXd q1(lg.nq());
    lg.integrate(q, smallTangent(lg), q1);
    // left has nv rows and is multiplied as J * left, right has nv columns and is multiplied as
    // right * J. The flag passed below is true for the first form and false for the second.
    const MatrixXd left = MatrixXd::Random(nv, 5), right = MatrixXd::Random(4, nv);
    for (const ArgumentPosition arg : {ARG0, ARG1}) {
      MatrixXd Ji(nv, nv), Jd(nv, nv);
      lg.dIntegrate(q, v, Ji, arg);
      lg.dDifference(q, q1, Jd, arg);
      for (const AssignmentOperatorType mode : modes) {
        const double sign = mode == SUBTRACT ? -1 : 1;
        // Starting from zero under ASSIGN lets one formula, start + sign * product, describe all
        // three modes.
        const MatrixXd startL = mode == ASSIGN ? MatrixXd(MatrixXd::Zero(nv, 5)) : MatrixXd(MatrixXd::Random(nv, 5));
        const MatrixXd startR = mode == ASSIGN ? MatrixXd(MatrixXd::Zero(4, nv)) : MatrixXd(MatrixXd::Random(4, nv));
        const std::string what = lg.name() + " arg " + std::to_string(arg) + " mode " + std::to_string(mode);

        MatrixXd out = startL;
        lg.applyIntegrationJacobian(q, v, left, out, true, arg, mode);
        EXPECT_TRUE(out.isApprox(startL + sign * Ji * left, 1e-12) || nv == 0) << what;
        out = startR;
        lg.applyIntegrationJacobian(q, v, right, out, false, arg, mode);
        EXPECT_TRUE(out.isApprox(startR + sign * right * Ji, 1e-12) || nv == 0) << what;
        out = startL;
        lg.dDifference(q, q1, left, out, true, arg, mode);
        EXPECT_TRUE(out.isApprox(startL + sign * Jd * left, 1e-12) || nv == 0) << what;
        out = startR;
        lg.dDifference(q, q1, right, out, false, arg, mode);
        EXPECT_TRUE(out.isApprox(startR + sign * right * Jd, 1e-12) || nv == 0) << what;
      }
      // ADD and SUBTRACT change the diagonal blocks only.
      const MatrixXd ones = MatrixXd::Ones(nv, nv);
      MatrixXd added = ones;
      lg.dIntegrate(q, v, added, arg, ADD);
      // The dense Ji is zero between components, so adding it to the matrix of ones leaves those
      // entries at 1, as the in-place update must.
      EXPECT_TRUE(added.isApprox(ones + Ji, 1e-14) || nv == 0) << lg.name();
      added = ones;
      lg.dIntegrate(q, v, added, arg, SUBTRACT);
      EXPECT_TRUE(added.isApprox(ones - Ji, 1e-14) || nv == 0) << lg.name();
      MatrixXd transported(nv, 5);
      lg.dIntegrateTransport(q, v, left, transported, arg);
      EXPECT_TRUE(transported.isApprox(Ji * left, 1e-12) || nv == 0) << lg.name();
      // Another mode writes nothing (3: none of the modes, but a value the enumeration can hold).
      MatrixXd untouched = MatrixXd::Constant(nv, 5, 3.0);
      lg.dDifference(q, q1, left, untouched, true, arg, static_cast<AssignmentOperatorType>(3));
      lg.applyIntegrationJacobian(q, v, left, untouched, true, arg, static_cast<AssignmentOperatorType>(3));
      EXPECT_TRUE((untouched.array() == 3.0).all()) << lg.name();
    }
  }
}

TEST(LieGroupProduct, NonFiniteInputsStayInTheirEntryForVectorSpaces) {
  const LieGroup lg = r3() * so2();
  MatrixXd Jin = MatrixXd::Identity(4, 4), Jout(4, 4);
  // A dense product with the Jacobian -I would compute 0 * inf in the other rows of this column
  // and fill them with NaN. The vector-space block has to negate its rows instead.
  Jin(1, 2) = std::numeric_limits<double>::infinity();
  lg.dDifference(lg.neutral(), lg.neutral(), Jin, Jout, true, ARG0);
  // NaN differs from itself, so this equality also fails if one appears anywhere in Jout.
  EXPECT_EQ(Jout, -Jin);
  EXPECT_EQ(Jout.array().isInf().count(), 1);
}

/// The product of the groups of a model's joints, in joint order (mimic joints own no group).
LieGroup productOfJoints(const Model& model) {
  // Starts from the empty product; the order of the append calls fixes which slices of q and v
  // each group reads, so it has to follow the joint order.
  LieGroup lg;
  for (std::size_t i = 1; i < model.joints.size(); ++i)
    internal::forEachJointGroup(model.joints[i], [&](const auto& g, int, int) { lg.append(LieGroupGeneric(g)); });
  return lg;
}

TEST(LieGroupProduct, ModelConfigurationSpaceIsTheProductOfItsJointGroups) {
  for (const testing::TestModel& tm : testing::testModels()) {
    const Model& model = tm.model;
    const LieGroup lg = productOfJoints(model);
    // ASSERT, because the vectors below are sized by the model and sampled from lg, and are handed
    // to both sides.
    ASSERT_EQ(lg.nq(), model.nq) << tm.name;
    ASSERT_EQ(lg.nv(), model.nv) << tm.name;
    EXPECT_EQ(lg.neutral(), neutral(model)) << tm.name;
    const VectorXd q0 = lg.random(), q1 = lg.random(), v = VectorXd::Random(model.nv);
    EXPECT_TRUE(lg.random().size() == model.nq);

    VectorXd a(model.nq), d(model.nv);
    lg.integrate(q0, v, a);
    // The tolerance is near rounding level: both sides should evaluate the same formulas on the
    // same slices, not merely agree mathematically.
    EXPECT_TRUE(a.isApprox(integrate(model, q0, v), 1e-14)) << tm.name;
    lg.difference(q0, q1, d);
    EXPECT_TRUE(d.isApprox(difference(model, q0, q1), 1e-14)) << tm.name;
    lg.interpolate(q0, q1, 0.4, a);
    EXPECT_TRUE(a.isApprox(interpolate(model, q0, q1, 0.4), 1e-14)) << tm.name;
    EXPECT_NEAR(lg.distance(q0, q1), distance(model, q0, q1), 1e-12) << tm.name;
    // Scaling by 1.5 takes the rotation parts off unit length, so normalize has work to do; nm
    // copies n before either is normalised.
    VectorXd n = 1.5 * q0, nm = n;
    lg.normalize(n);
    normalize(model, nm);
    EXPECT_TRUE(n.isApprox(nm, 1e-14)) << tm.name;

    for (const ArgumentPosition arg : {ARG0, ARG1}) {
      MatrixXd J(model.nv, model.nv), Jm(model.nv, model.nv);
      lg.dIntegrate(q0, v, J, arg);
      dIntegrate(model, q0, v, Jm, arg);
      EXPECT_TRUE(J.isApprox(Jm, 1e-14)) << tm.name;
      // J and Jm are reused without clearing, since the default mode overwrites every entry.
      lg.dDifference(q0, q1, J, arg);
      dDifference(model, q0, q1, Jm, arg);
      EXPECT_TRUE(J.isApprox(Jm, 1e-14)) << tm.name;
      const MatrixXd Jin = MatrixXd::Random(model.nv, 3);
      MatrixXd T(model.nv, 3), Tm(model.nv, 3);
      lg.dIntegrateTransport(q0, v, Jin, T, arg);
      dIntegrateTransport(model, q0, v, Jin, Tm, arg);
      EXPECT_TRUE(T.isApprox(Tm, 1e-14)) << tm.name;
    }
  }
}

TEST(LieGroupProduct, NamesSizesNeutralAndEquality) {
  LieGroup empty;
  EXPECT_EQ(empty.name(), "");
  EXPECT_EQ(empty.nq(), 0);
  EXPECT_EQ(empty.neutral().size(), 0);

  const LieGroup a = so3() * r3();
  EXPECT_EQ(a.name(), "SO(3) x R^3");
  // SO(3) stores a quaternion of 4 numbers for 3 degrees of freedom, so nq = 4 + 3 = 7 while nv =
  // 3 + 3 = 6.
  EXPECT_EQ(a.nq(), 7);
  EXPECT_EQ(a.nv(), 6);
  EXPECT_EQ(a.componentNqs(), (std::vector<int>{4, 3}));
  EXPECT_EQ(a.componentNvs(), (std::vector<int>{3, 3}));
  EXPECT_EQ(a.neutral(), (VectorXd(7) << 0, 0, 0, 1, 0, 0, 0).finished());
  // SE(2) stores x, y, cosine, sine and SO(2) cosine, sine, so each zero angle shows up as the
  // pair 1, 0.
  EXPECT_EQ((se2() * so2()).neutral(), (VectorXd(6) << 0, 0, 1, 0, 1, 0).finished());
  // R^0 remains a component and keeps its place in the name, whereas multiplying by the empty
  // product adds nothing.
  EXPECT_EQ((se2() * rn(0)).name(), "SE(2) x R^0");
  EXPECT_EQ((empty * so3()).name(), "SO(3)");
  EXPECT_EQ((so3() * empty).name(), "SO(3)");

  LieGroup g = so2();
  g *= g;  // reads g as it was
  EXPECT_EQ(g.name(), "SO(2) x SO(2)");
  EXPECT_EQ(g.neutral(), Eigen::Vector4d(1, 0, 1, 0));

  // Equality goes by the group and not by how it is stored: a fixed-size R^3 equals a run-time
  // one, in either order.
  EXPECT_TRUE(r3() == rn(3));
  EXPECT_TRUE(rn(3) == r3());
  EXPECT_FALSE(r2() == r3());
  // Equal dimensions are not enough: SO(2) and R^1 both have nv = 1, SO(3) and R^3 both have nv =
  // 3. Below, the order of components counts as well.
  EXPECT_FALSE(so2() == r1());
  EXPECT_FALSE(so3() == r3());
  EXPECT_TRUE(se3() == se3() * empty);
  EXPECT_FALSE(se3() * r3() == r3() * se3());
  EXPECT_TRUE(empty == LieGroup());

  EXPECT_THROW(rn(-1), std::invalid_argument);
}

TEST(LieGroupProduct, SizesAndArgumentPositionsAreChecked) {
  const LieGroup lg = se3() * r2();
  // Here nq = 7 + 2 = 9 and nv = 6 + 2 = 8. shortQ has the length of a tangent vector, so a check
  // that mixed up nq and nv would let it pass.
  const VectorXd q = lg.neutral(), v = VectorXd::Zero(8), shortQ = VectorXd::Zero(8);
  VectorXd out(9), d(8);
  MatrixXd J(8, 8), J7(7, 8), Jin(8, 3), Jout(8, 3);
  EXPECT_THROW(lg.integrate(shortQ, v, out), std::invalid_argument);
  EXPECT_THROW(lg.integrate(q, VectorXd::Zero(7), out), std::invalid_argument);
  EXPECT_THROW(lg.difference(q, shortQ, d), std::invalid_argument);
  EXPECT_THROW(lg.dIntegrate(q, v, J7, ARG0), std::invalid_argument);
  EXPECT_THROW(lg.dDifference(q, q, J7, ARG1), std::invalid_argument);
  EXPECT_THROW(lg.dIntegrateTransport(q, v, MatrixXd(7, 3), Jout, ARG0), std::invalid_argument);
  // With false the Jacobian stands on the right, so Jin needs 8 columns; it has 3, although the
  // same matrix fits the other side.
  EXPECT_THROW(lg.applyIntegrationJacobian(q, v, Jin, Jout, false, ARG0), std::invalid_argument);
  MatrixXd J37(3, 7);
  EXPECT_THROW(lg.dDifference(q, q, J37, J37, false, ARG0), std::invalid_argument);
  EXPECT_THROW(lg.randomConfiguration(shortQ, q), std::invalid_argument);
  VectorXd n = shortQ;
  EXPECT_THROW(lg.normalize(n), std::invalid_argument);
  EXPECT_THROW(lg.squaredDistance(q, shortQ), std::invalid_argument);
  EXPECT_THROW(lg.interpolate(q, shortQ, 0.5, out), std::invalid_argument);

  try {
    // A single group leaves its destination untouched for such a position, as SO(3) does with
    // ARG2; the product throws. The message is compared too, and its wording differs between
    // dIntegrate and applyIntegrationJacobian.
    lg.dIntegrate(q, v, J, ARG2);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "arg must be either ARG0 or ARG1");
  }
  try {
    lg.applyIntegrationJacobian(q, v, Jin, Jout, true, ARG3);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "arg should be either ARG0 or ARG1");
  }
  EXPECT_THROW(lg.dDifference(q, q, J, ARG4), std::invalid_argument);
  EXPECT_THROW(lg.dIntegrateTransport(q, v, Jin, Jout, ARG2), std::invalid_argument);
}

TEST(LieGroupProduct, RandomConfigurationBounds) {
  const LieGroup lg = r2() * r3();
  VectorXd lower = -VectorXd::Ones(5), upper = VectorXd::Ones(5);
  const VectorXd q = lg.randomConfiguration(lower, upper);
  EXPECT_TRUE((q.array().abs() <= 1).all());
  // Entry 3 of the product is entry 3 - 2 = 1 of the R^3 component, and the message below reports
  // that rank within the component, not the one in q.
  upper[3] = std::numeric_limits<double>::infinity();
  try {
    lg.randomConfiguration(lower, upper);
    ADD_FAILURE();
  } catch (const std::range_error& e) {
    EXPECT_STREQ(e.what(), "non bounded limit. Cannot uniformly sample joint at rank 1");
  }
  // Rotations ignore their bounds.
  const LieGroup rot = so3() * so2();
  // 6 is the nq of this product, 4 for the quaternion plus 2 for the cosine and sine pair.
  const VectorXd inf = VectorXd::Constant(6, std::numeric_limits<double>::infinity());
  const VectorXd r = rot.randomConfiguration(-inf, inf);
  EXPECT_NEAR(r.head<4>().norm(), 1, 1e-12);
  EXPECT_NEAR(r.tail<2>().norm(), 1, 1e-12);
}

}  // namespace liegroup_product_tests
}  // namespace velkor
