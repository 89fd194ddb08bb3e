#pragma once
// Cone-wise operations on stacked contact vectors: three entries per cone, in the order of the cone vector,
// the two tangential components first and the normal component last in each block.

#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <vector>

#include "velkor/algorithm/friction-cones.hpp"
#include "velkor/macros.hpp"

namespace velkor {

namespace internal {
/// running = max(running, value), where a NaN, once met, stays: a residual that saw a NaN never converges.
template <typename Scalar>
void updateMaxKeepingNaN(Scalar& running, const Scalar value) {
  if (std::isnan(running)) return;
  if (std::isnan(value) || value > running) running = value;
}

/// Every stacked vector must hold exactly three entries per cone.
template <typename Cone, typename Allocator>
void checkStackedSize(const std::vector<Cone, Allocator>& cones, const Eigen::Index size, const char* hint) {
  VELKOR_CHECK_ARGUMENT_SIZE(size, Eigen::Index(3 * cones.size()), hint);
}
}  // namespace internal

/// Block i of `res` becomes the projection of block i of `x` on cone i.
template <typename Scalar, typename Allocator, typename VectorIn, typename VectorOut>
void computeConeProjection(const std::vector<CoulombFrictionConeTpl<Scalar>, Allocator>& cones,
                           const Eigen::MatrixBase<VectorIn>& x, const Eigen::MatrixBase<VectorOut>& res_) {
  VectorOut& res = res_.const_cast_derived();
  for (std::size_t i = 0; i < cones.size(); ++i)
    res.template segment<3>(Eigen::Index(3 * i)) = cones[i].project(x.template segment<3>(Eigen::Index(3 * i)));
}

/// Block i of `res` becomes the projection of block i of `x` on the dual of cone i.
template <typename Scalar, typename Allocator, typename VectorIn, typename VectorOut>
void computeDualConeProjection(const std::vector<CoulombFrictionConeTpl<Scalar>, Allocator>& cones,
                               const Eigen::MatrixBase<VectorIn>& x, const Eigen::MatrixBase<VectorOut>& res_) {
  VectorOut& res = res_.const_cast_derived();
  for (std::size_t i = 0; i < cones.size(); ++i)
    res.template segment<3>(Eigen::Index(3 * i)) =
        cones[i].dual().project(x.template segment<3>(Eigen::Index(3 * i)));
}

/// Block i of `res` becomes the complementarity shift (0, 0, mu_i ||v_t||) of block i of `v`.
template <typename Scalar, typename Allocator, typename VectorIn, typename VectorOut>
void computeComplementarityShift(const std::vector<CoulombFrictionConeTpl<Scalar>, Allocator>& cones,
                                 const Eigen::MatrixBase<VectorIn>& v, const Eigen::MatrixBase<VectorOut>& res_) {
  VectorOut& res = res_.const_cast_derived();
  for (std::size_t i = 0; i < cones.size(); ++i)
    res.template segment<3>(Eigen::Index(3 * i)) =
        cones[i].computeNormalCorrection(v.template segment<3>(Eigen::Index(3 * i)));
}

/// The largest distance of a block of `x` to its cone (0 without cones; a NaN distance is skipped).
template <typename Scalar, typename Allocator, typename VectorIn>
Scalar computePrimalFeasibility(const std::vector<CoulombFrictionConeTpl<Scalar>, Allocator>& cones,
                                const Eigen::MatrixBase<VectorIn>& x) {
  Scalar res(0);
  for (std::size_t i = 0; i < cones.size(); ++i) {
    const auto block = x.template segment<3>(Eigen::Index(3 * i));
    const Scalar d = (block - cones[i].project(block)).norm();
    if (d > res) res = d;
  }
  return res;
}

/// The largest, over the cones, of || f_i - P_i(f_i - v_i) ||.
template <typename Scalar, typename Allocator, typename Vector1, typename Vector2>
Scalar computeReprojectionError(const std::vector<CoulombFrictionConeTpl<Scalar>, Allocator>& cones,
                                const Eigen::MatrixBase<Vector1>& f, const Eigen::MatrixBase<Vector2>& v) {
  Scalar res(0);
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  for (std::size_t i = 0; i < cones.size(); ++i) {
    const Vector3 fi = f.template segment<3>(Eigen::Index(3 * i));
    const Vector3 y = fi - v.template segment<3>(Eigen::Index(3 * i));
    const Scalar d = (fi - cones[i].project(y)).norm();
    if (d > res) res = d;
  }
  return res;
}

/// The largest, over the cones, of |a_i . b_i| (0 without cones; NaN as soon as one block gives NaN, so that
/// a stopping test on it fails).
template <typename Scalar, typename Allocator, typename Vector1, typename Vector2>
Scalar computeConicComplementarity(const std::vector<CoulombFrictionConeTpl<Scalar>, Allocator>& cones,
                                   const Eigen::MatrixBase<Vector1>& a, const Eigen::MatrixBase<Vector2>& b) {
  Scalar res(0);
  for (std::size_t i = 0; i < cones.size(); ++i) {
    const Scalar d = std::abs(
        a.template segment<3>(Eigen::Index(3 * i)).dot(b.template segment<3>(Eigen::Index(3 * i))));
    internal::updateMaxKeepingNaN(res, d);
  }
  return res;
}

/// The largest absolute entry (0 for an empty vector, NaN when an entry is NaN).
template <typename VectorLike>
typename VectorLike::Scalar infinityNorm(const Eigen::MatrixBase<VectorLike>& v) {
  typedef typename VectorLike::Scalar Scalar;
  Scalar res(0);
  for (Eigen::Index k = 0; k < v.size(); ++k) internal::updateMaxKeepingNaN(res, Scalar(std::abs(v[k])));
  return res;
}

}  // namespace velkor
