#pragma once
// Definitions of the ABA derivatives declared in aba-derivatives.hpp.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/algorithm/extras/mirror-triangle.hpp"
#include "velkor/algorithm/compute-minverse.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// C1 = -A B1 and C2 = -A B2 for n x n row-major matrices: each row of C is a combination of the rows of B,
/// formed eight columns at a time in registers (a loop the compiler vectorizes), over the rows of B listed for
/// those columns (`rows`, `counts`: see rowsByColumnBlock; rows left out are zero there).
template <typename S>
VELKOR_ALWAYS_INLINE void negatedProducts(const S* __restrict A, const S* __restrict B1, const S* __restrict B2,
                                          S* __restrict C1, S* __restrict C2, const int n, const int* rows,
                                          const int* counts) {
  enum { W = 8 };
  for (int i = 0; i < n; ++i) {
    const S* __restrict a = A + std::ptrdiff_t(i) * n;
    int j0 = 0;
    // Eight columns at a time, their sums held in registers across the whole row of A.
    for (; j0 + W <= n; j0 += W) {
      S acc1[W] = {}, acc2[W] = {};
      const int* chunkRows = rows + std::ptrdiff_t(j0 / W) * n;
      for (int r = 0; r < counts[j0 / W]; ++r) {
        const int k = chunkRows[r];
        const S* __restrict b1 = B1 + std::ptrdiff_t(k) * n + j0;
        const S* __restrict b2 = B2 + std::ptrdiff_t(k) * n + j0;
        for (int j = 0; j < W; ++j) {
          acc1[j] += a[k] * b1[j];
          acc2[j] += a[k] * b2[j];
        }
      }
      for (int j = 0; j < W; ++j) {
        C1[std::ptrdiff_t(i) * n + j0 + j] = -acc1[j];
        C2[std::ptrdiff_t(i) * n + j0 + j] = -acc2[j];
      }
    }
    for (int j = j0; j < n; ++j) {
      S s1 = S(0), s2 = S(0);
      const int* chunkRows = rows + std::ptrdiff_t(j / W) * n;
      for (int r = 0; r < counts[j / W]; ++r) {
        const int k = chunkRows[r];
        s1 += a[k] * B1[std::ptrdiff_t(k) * n + j];
        s2 += a[k] * B2[std::ptrdiff_t(k) * n + j];
      }
      C1[std::ptrdiff_t(i) * n + j] = -s1;
      C2[std::ptrdiff_t(i) * n + j] = -s2;
    }
  }
}
#if VELKOR_WIDE_PASSES
/// The same with AVX2 and FMA: two rows of C at a time, eight columns of each held in registers (the last ones two at a time), so that each
/// load of a row of B serves two rows of A.
__attribute__((target("avx2,fma"))) inline void negatedProductsWide(const double* A, const double* B1,
                                                                     const double* B2, double* C1, double* C2,
                                                                     const int n, const int* rows,
                                                                     const int* counts) {
  const __m256d zero = _mm256_setzero_pd();
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    const double* a0 = A + std::ptrdiff_t(i) * n;
    const double* a1 = a0 + n;
    int j0 = 0;
    for (; j0 + 8 <= n; j0 += 8) {
      __m256d x00 = zero, x01 = zero, x10 = zero, x11 = zero, y00 = zero, y01 = zero, y10 = zero, y11 = zero;
      const int* chunkRows = rows + std::ptrdiff_t(j0 / 8) * n;
      for (int t = 0; t < counts[j0 / 8]; ++t) {
        const int k = chunkRows[t];
        const double* b1 = B1 + std::ptrdiff_t(k) * n + j0;
        const double* b2 = B2 + std::ptrdiff_t(k) * n + j0;
        const __m256d s0 = _mm256_broadcast_sd(a0 + k), s1 = _mm256_broadcast_sd(a1 + k);
        const __m256d p0 = _mm256_loadu_pd(b1), p1 = _mm256_loadu_pd(b1 + 4);
        const __m256d r0 = _mm256_loadu_pd(b2), r1 = _mm256_loadu_pd(b2 + 4);
        x00 = _mm256_fmadd_pd(s0, p0, x00);
        x01 = _mm256_fmadd_pd(s0, p1, x01);
        x10 = _mm256_fmadd_pd(s1, p0, x10);
        x11 = _mm256_fmadd_pd(s1, p1, x11);
        y00 = _mm256_fmadd_pd(s0, r0, y00);
        y01 = _mm256_fmadd_pd(s0, r1, y01);
        y10 = _mm256_fmadd_pd(s1, r0, y10);
        y11 = _mm256_fmadd_pd(s1, r1, y11);
      }
      double* c10 = C1 + std::ptrdiff_t(i) * n + j0;
      double* c20 = C2 + std::ptrdiff_t(i) * n + j0;
      _mm256_storeu_pd(c10, _mm256_sub_pd(zero, x00));
      _mm256_storeu_pd(c10 + 4, _mm256_sub_pd(zero, x01));
      _mm256_storeu_pd(c10 + n, _mm256_sub_pd(zero, x10));
      _mm256_storeu_pd(c10 + n + 4, _mm256_sub_pd(zero, x11));
      _mm256_storeu_pd(c20, _mm256_sub_pd(zero, y00));
      _mm256_storeu_pd(c20 + 4, _mm256_sub_pd(zero, y01));
      _mm256_storeu_pd(c20 + n, _mm256_sub_pd(zero, y10));
      _mm256_storeu_pd(c20 + n + 4, _mm256_sub_pd(zero, y11));
    }
    // The last columns two at a time, then one.
    for (; j0 + 2 <= n; j0 += 2) {
      __m128d x0 = _mm_setzero_pd(), x1 = x0, y0 = x0, y1 = x0;
      const int* chunkRows = rows + std::ptrdiff_t(j0 / 8) * n;
      for (int t = 0; t < counts[j0 / 8]; ++t) {
        const int k = chunkRows[t];
        const __m128d p = _mm_loadu_pd(B1 + std::ptrdiff_t(k) * n + j0);
        const __m128d r = _mm_loadu_pd(B2 + std::ptrdiff_t(k) * n + j0);
        const __m128d s0 = _mm_set1_pd(a0[k]), s1 = _mm_set1_pd(a1[k]);
        x0 = _mm_fmadd_pd(s0, p, x0);
        x1 = _mm_fmadd_pd(s1, p, x1);
        y0 = _mm_fmadd_pd(s0, r, y0);
        y1 = _mm_fmadd_pd(s1, r, y1);
      }
      const __m128d z = _mm_setzero_pd();
      _mm_storeu_pd(C1 + std::ptrdiff_t(i) * n + j0, _mm_sub_pd(z, x0));
      _mm_storeu_pd(C1 + std::ptrdiff_t(i + 1) * n + j0, _mm_sub_pd(z, x1));
      _mm_storeu_pd(C2 + std::ptrdiff_t(i) * n + j0, _mm_sub_pd(z, y0));
      _mm_storeu_pd(C2 + std::ptrdiff_t(i + 1) * n + j0, _mm_sub_pd(z, y1));
    }
    for (int j = j0; j < n; ++j)
      for (int r = 0; r < 2; ++r) {
        const double* a = r == 0 ? a0 : a1;
        double s1 = 0, s2 = 0;
        for (int k = 0; k < n; ++k) {  // at most one column per row pair: all rows
          s1 += a[k] * B1[std::ptrdiff_t(k) * n + j];
          s2 += a[k] * B2[std::ptrdiff_t(k) * n + j];
        }
        C1[std::ptrdiff_t(i + r) * n + j] = -s1;
        C2[std::ptrdiff_t(i + r) * n + j] = -s2;
      }
  }
  if (i < n) {
    // The last row of an odd count, all rows of B.
    const double* a = A + std::ptrdiff_t(i) * n;
    for (int j = 0; j < n; ++j) {
      double s1 = 0, s2 = 0;
      for (int k = 0; k < n; ++k) {
        s1 += a[k] * B1[std::ptrdiff_t(k) * n + j];
        s2 += a[k] * B2[std::ptrdiff_t(k) * n + j];
      }
      C1[std::ptrdiff_t(i) * n + j] = -s1;
      C2[std::ptrdiff_t(i) * n + j] = -s2;
    }
  }
}
#endif
inline void negatedProductsDispatch(const double* A, const double* B1, const double* B2, double* C1, double* C2,
                                    const int n, const int* rows, const int* counts) {
#if VELKOR_WIDE_PASSES
  if (widePassesEnabled()) return negatedProductsWide(A, B1, B2, C1, C2, n, rows, counts);
#endif
  negatedProducts(A, B1, B2, C1, C2, n, rows, counts);
}

/// For every block of eight columns of the RNEA derivatives, the rows that may have an entry in it, in
/// increasing order: row k has entries only in the columns of its support and of its subtree (the others are
/// on other branches). Lists in data.workIntList_0 (nv per block), counts in data.workIntList_1; in
/// data.workIntList_2 the blocks of each row's support as a bit set, formed from its parent row's (all sized on
/// the first call).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void rowsByColumnBlock(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  const int n = model.nv, blocks = (n + 7) / 8, words = (blocks + 31) / 32;
  auto& rows = data.workIntList_0;
  auto& counts = data.workIntList_1;
  auto& support = data.workIntList_2;
  rows.resize(std::size_t(blocks) * std::size_t(n));
  counts.assign(std::size_t(blocks), 0);
  support.resize(std::size_t(words) * std::size_t(n));
  for (int k = 0; k < n; ++k) {
    // The blocks of the rows above k on its support: those of its parent row and the parent row's own.
    std::uint32_t* above = reinterpret_cast<std::uint32_t*>(&support[std::size_t(k) * words]);
    const int p = data.parents_fromRow[k];
    if (p < 0) {
      std::fill_n(above, words, std::uint32_t(0));
    } else {
      std::copy_n(reinterpret_cast<const std::uint32_t*>(&support[std::size_t(p) * words]), words, above);
      above[p / 256] |= std::uint32_t(1) << (p / 8 % 32);
    }
    // Those blocks and the subtree's, k's own first.
    const int first = k / 8, last = (k + data.nvSubtree_fromRow[k] - 1) / 8;
    for (int w = 0; w < words; ++w) {
      std::uint32_t bits = above[w];
      for (int b = std::max(first, 32 * w); b <= std::min(last, 32 * w + 31); ++b) bits |= std::uint32_t(1) << (b % 32);
      for (; bits; bits &= bits - 1) {
        const int b = 32 * w + __builtin_ctz(bits);
        rows[std::size_t(b) * n + counts[b]++] = k;
      }
    }
  }
}

/// The backward step of the articulated-body recursion in the world frame and that of the inverse inertia on
/// the same joint: the second takes U and D^-1 from the first.
template <typename Model, typename Data>
struct AbaMinverseBackwardStep {
  AbaWorldPass2Step<Model, Data> aba;
  MinverseBackwardStep<Model, Data, true> minv;
  template <typename JM, typename JD>
  VELKOR_ALWAYS_INLINE void operator()(const JM& jmodel, JD& jdata) const {
    aba(jmodel, jdata);
    minv(jmodel, jdata);
  }
};

/// The first forward step of the articulated-body recursion, inlined whole into the pass (and so into its AVX2
/// and FMA copy).
template <typename Step>
struct InlinedStep {
  Step step;
  template <typename JM, typename JD>
  VELKOR_ALWAYS_INLINE VELKOR_FLATTEN void operator()(const JM& jmodel, JD& jdata) const {
    step(jmodel, jdata);
  }
};

/// The last forward step of both: the joint's accelerations, and its rows of Minv against the later columns.
template <typename Model, typename Data>
struct AbaMinverseForwardStep {
  AbaWorldPass3Step<Model, Data> aba;
  MinverseFinalStep<Model, Data> minv;
  template <typename JM, typename JD>
  VELKOR_ALWAYS_INLINE void operator()(const JM& jmodel, JD& jdata) const {
    aba(jmodel, jdata);
    minv(jmodel, jdata);
  }
};

/// ddq = ABA(q, v, tau[, fext]) and the upper triangle of Minv in one articulated-body recursion (world frame):
/// one forward pass forms the placements, the subspaces in data.J and the bodies' inertias, the backward pass
/// the articulated inertias once for both. Sizes and mimic joints are the caller's checks.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void abaWithMinverse(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const typename DerivativeOutputs<Scalar, Options>::ConstVector& q,
    const typename DerivativeOutputs<Scalar, Options>::ConstVector& v,
    const typename DerivativeOutputs<Scalar, Options>::ConstVector& tau,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext) {
  typedef ModelTpl<Scalar, Options, JointCollectionTpl> Model;
  typedef DataTpl<Scalar, Options, JointCollectionTpl> Data;
  typedef typename DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  data.oa_gf[0] = -model.gravity;
  data.of[0].setZero();
  data.u = tau;
  data.Fcrb[0].setZero();
  InlinedStep<AbaWorldPass1Step<Model, Data, ConstVector, ConstVector, ForceVector>> first{{model, data, q, v, fext}};
  AbaMinverseBackwardStep<Model, Data> backward{{model, data}, {model, data}};
  AbaMinverseForwardStep<Model, Data> last{{model, data}, {model, data}};
  runWidestPasses([&](auto wide) {
    enum { W = decltype(wide)::value };
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass<W>(model.joints[i], data.joints[i], first);
    for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
      visitJointPass<W>(model.joints[i], data.joints[i], backward);
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass<W>(model.joints[i], data.joints[i], last);
  });
}

/// Once the upper triangle of Minv, liMi, oMi, J and the bodies' world inertias (data.oYcrb) are known at
/// (q, v), with v and the accelerations data.ddq: the RNEA derivatives at ddq and their products with -Minv.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void abaDerivativesAfterMinverse(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const typename DerivativeOutputs<Scalar, Options>::ConstVector& v,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext) {
  typedef typename DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  auto& Minv = data.Minv;
  // The lower triangle mirrored and the whole matrix copied to ddq_dtau in the same sweep.
  mirrorIntoLowerAndCopy(Minv.data(), data.ddq_dtau.data(), int(Minv.rows()));
  const ConstVector a(data.ddq);
  kinematicDerivativePass(model, data, v, &a, true, true);
  rneaDerivativeForcesWithoutInertia(model, data, fext);
  if constexpr (std::is_same<Scalar, double>::value) {
    rowsByColumnBlock(model, data);
    negatedProductsDispatch(Minv.data(), data.dtau_dq.data(), data.dtau_dv.data(), data.ddq_dq.data(),
                            data.ddq_dv.data(), int(Minv.rows()), data.workIntList_0.data(),
                            data.workIntList_1.data());
  } else {
    data.ddq_dq.noalias() = -Minv * data.dtau_dq;
    data.ddq_dv.noalias() = -Minv * data.dtau_dv;
  }
}

/// From the joint data at (q, v) that a previous aba left, v and the accelerations data.ddq.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void abaDerivativesFromState(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const typename DerivativeOutputs<Scalar, Options>::ConstVector& v,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>* fext) {
  computeMinverse(model, data);
  abaDerivativesAfterMinverse(model, data, v, fext);
}

/// The velocities that the last calc of each joint read, gathered into data.workVector.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void gatherJointVelocities(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                           DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  GatherJointVelocity<DataTpl<Scalar, Options, JointCollectionTpl>> gather{data.workVector};
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass(model.joints[i], data.joints[i], gather);
}

}  // namespace internal

namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void computeABADerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                           DataTpl<Scalar, Options, JointCollectionTpl>& data,
                           const Eigen::MatrixBase<ConfigVectorType>& q,
                           const Eigen::MatrixBase<TangentVectorType1>& v,
                           const Eigen::MatrixBase<TangentVectorType2>& tau) {
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  internal::checkDerivativeWorkspace(model, data);
  internal::abaCheckArguments(model, q.size(), v.size(), tau.size(), nullptr, true);
  const ConstVector qr(q.derived()), vr(v.derived()), taur(tau.derived());
  const ForceVector* none = nullptr;
  internal::abaWithMinverse(model, data, qr, vr, taur, none);
  internal::abaDerivativesAfterMinverse(model, data, vr, none);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void computeABADerivatives(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>& fext) {
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  internal::checkExternalForces(model, fext);
  internal::checkDerivativeWorkspace(model, data);
  const std::size_t nfext = fext.size();
  internal::abaCheckArguments(model, q.size(), v.size(), tau.size(), &nfext, true);
  const ConstVector qr(q.derived()), vr(v.derived()), taur(tau.derived());
  internal::abaWithMinverse(model, data, qr, vr, taur, &fext);
  internal::abaDerivativesAfterMinverse(model, data, vr, &fext);
}

}  // namespace impl

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void computeABADerivatives(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                           DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  internal::checkDerivativeWorkspace(model, data);
  internal::gatherJointVelocities(model, data);
  internal::abaDerivativesFromState(model, data, ConstVector(data.workVector),
                                    static_cast<const ForceVector*>(nullptr));
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void computeABADerivatives(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>>& fext) {
  typedef typename internal::DerivativeOutputs<Scalar, Options>::ConstVector ConstVector;
  internal::checkExternalForces(model, fext);
  internal::checkDerivativeWorkspace(model, data);
  internal::gatherJointVelocities(model, data);
  internal::abaDerivativesFromState(model, data, ConstVector(data.workVector), &fext);
}

}  // namespace velkor
