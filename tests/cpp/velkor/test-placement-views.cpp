// The two placement views of the recursive passes against the plain placement's own operations: a rotation about
// each coordinate axis after a pure translation, through the axis view and through the dense view, gives what
// SE3 and its 6x6 action matrices give.
#include <gtest/gtest.h>

#include <cmath>

#include "velkor/algorithm/extras/placement-views.hpp"
#include "velkor/algorithm/extras/wide-kernels.hpp"

namespace placement_views_tests {

using namespace velkor;
using internal::placement::Axis;
using internal::placement::Dense;
typedef Eigen::Matrix<double, 6, 6> Matrix6;

template <int K>
void checkAxisView(double angle) {
  namespace pv = internal::placement;
  const Eigen::Vector3d t = Eigen::Vector3d::Random();
  const SE3 X(Eigen::AngleAxisd(angle, Eigen::Vector3d::Unit(K)).toRotationMatrix(), t);
  const Axis<double, K> axis{std::cos(angle), std::sin(angle), t.data()};
  const Dense<double, 0> dense(X);
  SCOPED_TRACE(::testing::Message() << "axis " << K << ", angle " << angle);

  const Motion m = Motion::Random();
  Motion out, sum = Motion::Random();
  const Motion sum0 = sum;
  pv::motionActInv<false>(axis, m, out);
  EXPECT_TRUE(out.isApprox(X.actInv(m), 1e-12));
  pv::motionActInv<true>(axis, m, sum);
  EXPECT_TRUE(sum.isApprox(sum0 + X.actInv(m), 1e-12));
  pv::motionAct(axis, m, out);
  EXPECT_TRUE(out.isApprox(X.act(m), 1e-12));
  pv::motionAct(dense, m, out);
  EXPECT_TRUE(out.isApprox(X.act(m), 1e-12));

  const Force f = Force::Random();
  Force facc = Force::Random();
  const Force facc0 = facc;
  pv::forceActAdd(axis, f, facc);
  EXPECT_TRUE(facc.isApprox(facc0 + X.act(f), 1e-12));

  const SE3 P = SE3::Random();
  SE3 composed;
  axis.composeAfter(P, composed);
  EXPECT_TRUE(composed.isApprox(P * X, 1e-12));
  dense.composeAfter(P, composed);
  EXPECT_TRUE(composed.isApprox(P * X, 1e-12));

  // X* Y X^-1 of a symmetric Y, added to a symmetric Z: the dual action matrix times Y times the inverse action.
  Matrix6 Y = Matrix6::Random();
  Y = (Y * Y.transpose()).eval();
  Matrix6 Z = Matrix6::Random();
  Z = (Z + Z.transpose()).eval();
  const Matrix6 expected = Z + X.toDualActionMatrix() * Y * X.toActionMatrixInverse();
  Matrix6 viaAxis = Z, viaDense = Z;
  pv::inertiaTransportAdd(axis, Y, viaAxis);
  pv::inertiaTransportAdd(dense, Y, viaDense);
  EXPECT_TRUE(viaAxis.isApprox(expected, 1e-12));
  EXPECT_TRUE(viaDense.isApprox(expected, 1e-12));
  // The dense form mirrors one triangle; the axis form works on whole columns and is symmetric up to rounding.
  EXPECT_EQ(viaDense, viaDense.transpose());
  EXPECT_LE((viaAxis - viaAxis.transpose()).norm(), 1e-13 * viaAxis.norm());
}

TEST(PlacementViews, AxisViewMatchesThePlacementAboutEachAxis) {
  for (const double angle : {0.0, 0.3, -2.1, M_PI}) {
    checkAxisView<0>(angle);
    checkAxisView<1>(angle);
    checkAxisView<2>(angle);
  }
}

TEST(PlacementViews, OnlyAnExactIdentityRotationIsAPureTranslation) {
  SE3 M(Eigen::Matrix3d::Identity(), Eigen::Vector3d(1, 2, 3));
  EXPECT_TRUE(internal::placement::isPureTranslation(M));
  for (int k = 0; k < 9; ++k) {  // any coefficient off by the least amount
    SE3 N = M;
    double& x = N.rotation().data()[k];
    x = std::nextafter(x, 2.0);
    EXPECT_FALSE(internal::placement::isPureTranslation(N)) << k;
  }
  M.rotation()(0, 1) = 1e-300;
  EXPECT_FALSE(internal::placement::isPureTranslation(M));
  // A negative zero takes the dense view, which acts the same.
  M.rotation()(0, 1) = -0.0;
  EXPECT_FALSE(internal::placement::isPureTranslation(M));
  EXPECT_FALSE(internal::placement::isPureTranslation(SE3(Eigen::AngleAxisd(1e-9, Eigen::Vector3d::UnitZ()).toRotationMatrix(),
                                                          Eigen::Vector3d::Zero())));
}

#if VELKOR_WIDE_PASSES
// The wide passes' transport and join of an inertia through the axis view against the scalar one, in each copy this
// processor runs: massless bodies on either side and both (the join's guarded division), with and without a
// translation.
template <int Copy, int K>
void checkAxisInertiaJoin(double angle, double m1, double m2, const Eigen::Vector3d& t) {
  SE3 Jp(Eigen::Matrix3d::Identity(), t);
  const internal::placement::Axis<double, K> X{std::cos(angle), std::sin(angle), Jp.translation().data()};
  Inertia Y = Inertia::Random(), Z = Inertia::Random();
  Y.mass() = m2;
  Z.mass() = m1;
  Inertia expected = Z, viaLanes = Z;
  internal::placement::inertiaActAdd(X, Y, expected);
  internal::wideCall<Copy, &internal::wide::joinInertiaAboutAxis<K>>(X.c, X.s, Jp.rotation().data() + 8, &Y.mass(),
                                                                       &viaLanes.mass());
  EXPECT_EQ(viaLanes.mass(), expected.mass());
  EXPECT_LE((viaLanes.lever() - expected.lever()).norm(), 1e-14 * (1 + expected.lever().norm()));
  EXPECT_LE((viaLanes.inertia().data() - expected.inertia().data()).norm(), 1e-14 * expected.inertia().data().norm());
}

// A turned revolute joint's transport in one kernel against the scalar operations on the placement it stores: liMi
// bit for bit the wide composition's, the inertia joined as the dense view joins it, and each column of a short run
// acted on as SE3 acts on forces, its entry of the joint's row read off (the columns past the run left alone).
template <int Copy, int K>
void checkTurnedTransport(double angle, double m1, double m2) {
  enum { RowSel = 3 + K, kColumns = 8, kRowStride = 3 };
  const SE3 Jp = SE3::Random();
  const double c = std::cos(angle), s = std::sin(angle);
  for (const long n : {0L, 1L, 7L}) {
    SCOPED_TRACE(::testing::Message() << "axis " << K << ", " << n << " columns");
    SE3 liMi, composed;
    Inertia Y = Inertia::Random(), Z = Inertia::Random();
    Y.mass() = m2;
    Z.mass() = m1;
    Inertia expected = Z;
    const Eigen::Matrix<double, 6, kColumns> src = Eigen::Matrix<double, 6, kColumns>::Random();
    Eigen::Matrix<double, 6, kColumns> dst = Eigen::Matrix<double, 6, kColumns>::Constant(7.0);
    double row[kColumns * kRowStride] = {};
    internal::wideCall<Copy, &internal::wide::turnedRevoluteTransport<K, RowSel>>(
        Jp.rotation().data(), c, s, liMi.rotation().data(), &Y.mass(), &Z.mass(), src.data(), dst.data(), n, row,
        long(kRowStride));
    internal::wideCall<Copy, &internal::wide::composeAboutAxis<K>>(Jp.rotation().data(), Jp.translation().data(), c,
                                                                   s, composed.rotation().data());
    EXPECT_TRUE(liMi.toHomogeneousMatrix() == composed.toHomogeneousMatrix());
    EXPECT_TRUE(liMi.isApprox(Jp * SE3(Eigen::AngleAxisd(angle, Eigen::Vector3d::Unit(K)).toRotationMatrix(),
                                       Eigen::Vector3d::Zero()), 1e-14));
    internal::placement::inertiaActAdd(Dense<double, 0>(liMi), Y, expected);
    EXPECT_EQ(Z.mass(), expected.mass());
    EXPECT_LE((Z.lever() - expected.lever()).norm(), 1e-14 * (1 + expected.lever().norm()));
    EXPECT_LE((Z.inertia().data() - expected.inertia().data()).norm(), 1e-14 * expected.inertia().data().norm());
    for (long k = 0; k < kColumns; ++k) {
      const Eigen::Matrix<double, 6, 1> want =
          k < n ? liMi.act(Force(src.col(k))).toVector() : Eigen::Matrix<double, 6, 1>::Constant(7.0);
      EXPECT_LE((dst.col(k) - want).norm(), 1e-14 * want.norm()) << "column " << k;
      EXPECT_EQ(row[k * kRowStride], k < n ? src(RowSel, k) : 0.0) << "column " << k;
    }
  }
}

TEST(PlacementViews, InertiaJoinsAndTurnedTransportInLanesMatchTheScalarOnes) {
  struct Case {
    double m1, m2;
    Eigen::Vector3d t;
  };
  const Case cases[] = {{1.3, 0.7, Eigen::Vector3d(0.1, -0.2, 0.3)}, {0.0, 2.0, Eigen::Vector3d(0.1, -0.2, 0.3)},
                        {2.0, 0.0, Eigen::Vector3d(0.1, -0.2, 0.3)}, {0.0, 0.0, Eigen::Vector3d(0.1, -0.2, 0.3)},
                        {1.3, 0.7, Eigen::Vector3d::Zero()}};
  for (const Case& c : cases)
    for (const double angle : {0.0, 0.3, -2.1}) {
      SCOPED_TRACE(::testing::Message() << "masses " << c.m1 << ", " << c.m2 << ", angle " << angle);
      auto inCopy = [&](auto copy) {
        constexpr int C = decltype(copy)::value;
        checkAxisInertiaJoin<C, 0>(angle, c.m1, c.m2, c.t);
        checkAxisInertiaJoin<C, 1>(angle, c.m1, c.m2, c.t);
        checkAxisInertiaJoin<C, 2>(angle, c.m1, c.m2, c.t);
        checkTurnedTransport<C, 0>(angle, c.m1, c.m2);
        checkTurnedTransport<C, 1>(angle, c.m1, c.m2);
        checkTurnedTransport<C, 2>(angle, c.m1, c.m2);
      };
      if (internal::widePassCopy() >= internal::kAvx2Passes)
        inCopy(std::integral_constant<int, internal::kAvx2Passes>());
      if (internal::widePassCopy() >= internal::kAvx512Passes)
        inCopy(std::integral_constant<int, internal::kAvx512Passes>());
    }
}
#endif

}  // namespace placement_views_tests
