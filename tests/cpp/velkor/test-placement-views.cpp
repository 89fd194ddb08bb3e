// The two placement views of the recursive passes against the plain placement's own operations: a rotation about
// each coordinate axis after a pure translation, through the axis view and through the dense view, gives what
// SE3 and its 6x6 action matrices give.
#include <gtest/gtest.h>

#include <cmath>

#include "velkor/algorithm/extras/placement-views.hpp"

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

}  // namespace placement_views_tests
