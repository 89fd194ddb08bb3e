// Every spatial operation runs without touching the heap: malloc, calloc and realloc of this test program are
// counted while a loop exercises each of them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "velkor/spatial/spatial.hpp"

#include "allocation-counter.hpp"

using namespace velkor;

// The setup happens before the counter is read; the loop then runs the operations on fixed-size
// values and adds their results up. The sum is checked at the end, so the compiler cannot discard
// the computations as unused.
TEST(SpatialAllocation, NoOperationAllocates) {
  std::srand(1);
  const SE3 A = SE3::Random(), B = SE3::Random();
  const Motion v = Motion::Random(), w = Motion::Random();
  const Force f = Force::Random();
  const Inertia I = Inertia::Random(), J = Inertia::Random();
  const Eigen::Vector3d x = Eigen::Vector3d::Random();
  const Eigen::Matrix<double, 10, 1> params = I.toDynamicParameters();
  double sink = 0;

  // Read after the random operands and the ten parameters exist, so that their construction is
  // outside the measured range.
  const long before = g_allocations.load();
  for (int k = 0; k < 10; ++k) {
    const SE3 C = A * B;
    sink += C.act(x).sum() + A.actInv(B).translation().sum() + A.inverse().rotation().sum();
    sink += A.act(v).toVector().sum() + A.actInv(f).toVector().sum() + A.act(I).mass();
    sink += A.toActionMatrix().sum() + A.toActionMatrixInverse().sum() + A.toDualActionMatrix().sum();
    sink += v.cross(w).toVector().sum() + v.cross(f).toVector().sum() + v.dot(f);
    sink += (I * v).toVector().sum() + I.vtiv(v) + I.vxiv(v).toVector().sum();
    sink += I.vxi(v).sum() + I.ivx(v).sum() + I.variation(v).sum() + I.matrix().sum() + I.inverse().sum();
    sink += (I + J).mass() + (I - J).mass() + I.se3Action(A).lever().sum() + I.se3ActionInverse(A).mass();
    sink += Inertia::FromDynamicParameters(params).mass() + I.toPseudoInertia().mass;
    sink += LogCholeskyParameters(params).toInertia().mass() + LogCholeskyParameters(params).calculateJacobian().sum();
    sink += I.inertia().rotate(A.rotation()).data().sum() + I.inertia().inverse().sum();
    double theta;
    sink += exp3(x).sum() + exp3_quat(x).w() + Jexp3(x).sum() + log3(A.rotation(), theta).sum();
    sink += log3(Eigen::Quaterniond(A.rotation()), theta).sum() + Jlog3(theta, x).sum() + Hlog3(A.rotation(), x).sum();
    sink += exp6(v).translation().sum() + log6(A).toVector().sum() + Jexp6(v).sum() + Jlog6(A).sum();
    sink += exp6_quat(v.toVector()).sum() + log6_quat(exp6_quat(w.toVector())).toVector().sum();
    sink += SE3::Interpolate(A, B, 0.3).translation().sum() + SE3::Random().translation().sum();
  }
  // Taken before the first expectation, because gtest itself may allocate when it evaluates or
  // reports one.
  const long after = g_allocations.load();
  EXPECT_EQ(after - before, 0) << "heap allocations during spatial operations";
  // A finite sum also shows that none of the operations above produced inf or NaN for these
  // operands.
  EXPECT_TRUE(std::isfinite(sink));
  // The counter does see allocations.
  void* volatile p = std::malloc(16);
  // Without this control a counter that is not hooked into malloc would stay at zero and the test
  // would pass for nothing. The volatile pointer keeps the compiler from removing the unused
  // malloc and free pair.
  EXPECT_GT(g_allocations.load(), after);
  std::free(p);
}
