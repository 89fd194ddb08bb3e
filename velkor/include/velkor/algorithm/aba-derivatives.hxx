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
#include "velkor/algorithm/extras/wide-range-checks.hpp"
#include "velkor/algorithm/compute-minverse.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// Width of the column blocks of the -Minv products: each block has its own list of the rows of the RNEA
/// derivatives that may have an entry in it. Four columns (one AVX2 register) keep those lists short where two
/// branches of the tree meet inside a block.
enum { kProductBlock = 4 };

/// C1 = -A B1 and C2 = -A B2 for n x n row-major matrices: each row of C is a combination of the rows of B,
/// formed one block of columns at a time in registers (a loop the compiler vectorizes), over the rows of B
/// listed for that block (`rows`, `counts`: see rowsByColumnBlock; rows left out are zero there). Rows of C
/// from `first` on.
template <typename S>
VELKOR_ALWAYS_INLINE void negatedProducts(const S* __restrict A, const S* __restrict B1, const S* __restrict B2,
                                          S* __restrict C1, S* __restrict C2, const int n, const int* rows,
                                          const int* counts, const int first = 0) {
  enum { W = kProductBlock };
  for (int i = first; i < n; ++i) {
    const S* __restrict a = A + std::ptrdiff_t(i) * n;
    int j0 = 0;
    // One block of columns at a time, its sums held in registers across the whole row of A.
    for (; j0 + W <= n; j0 += W) {
      S acc1[W] = {}, acc2[W] = {};
      const int* blockRows = rows + std::ptrdiff_t(j0 / W) * n;
      for (int r = 0; r < counts[j0 / W]; ++r) {
        const int k = blockRows[r];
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
      const int* blockRows = rows + std::ptrdiff_t(j / W) * n;
      for (int r = 0; r < counts[j / W]; ++r) {
        const int k = blockRows[r];
        s1 += a[k] * B1[std::ptrdiff_t(k) * n + j];
        s2 += a[k] * B2[std::ptrdiff_t(k) * n + j];
      }
      C1[std::ptrdiff_t(i) * n + j] = -s1;
      C2[std::ptrdiff_t(i) * n + j] = -s2;
    }
  }
}
#if VELKOR_WIDE_PASSES
/// The same with AVX2 and FMA: four rows of C at a time against one block of four columns of both products,
/// eight sums in registers, so that each load of a row of B serves four rows of A. The last columns of a
/// block cut short go two at a time, then one; the rows left after the last four one at a time.
__attribute__((target("avx2,fma"))) inline void negatedProductsWide(const double* A, const double* B1,
                                                                     const double* B2, double* C1, double* C2,
                                                                     const int n, const int* rows,
                                                                     const int* counts) {
  static_assert(kProductBlock == 4, "one register of four doubles per block");
  const __m256d zero = _mm256_setzero_pd();
  const __m128d zero2 = _mm_setzero_pd();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const double* a0 = A + std::ptrdiff_t(i) * n;
    const double* a1 = a0 + n;
    const double* a2 = a1 + n;
    const double* a3 = a2 + n;
    int j0 = 0;
    for (; j0 + 4 <= n; j0 += 4) {
      __m256d x0 = zero, x1 = zero, x2 = zero, x3 = zero, y0 = zero, y1 = zero, y2 = zero, y3 = zero;
      const int* blockRows = rows + std::ptrdiff_t(j0 / 4) * n;
      for (int t = 0; t < counts[j0 / 4]; ++t) {
        const int k = blockRows[t];
        const __m256d p = _mm256_loadu_pd(B1 + std::ptrdiff_t(k) * n + j0);
        const __m256d r = _mm256_loadu_pd(B2 + std::ptrdiff_t(k) * n + j0);
        const __m256d s0 = _mm256_broadcast_sd(a0 + k), s1 = _mm256_broadcast_sd(a1 + k);
        const __m256d s2 = _mm256_broadcast_sd(a2 + k), s3 = _mm256_broadcast_sd(a3 + k);
        x0 = _mm256_fmadd_pd(s0, p, x0);
        x1 = _mm256_fmadd_pd(s1, p, x1);
        x2 = _mm256_fmadd_pd(s2, p, x2);
        x3 = _mm256_fmadd_pd(s3, p, x3);
        y0 = _mm256_fmadd_pd(s0, r, y0);
        y1 = _mm256_fmadd_pd(s1, r, y1);
        y2 = _mm256_fmadd_pd(s2, r, y2);
        y3 = _mm256_fmadd_pd(s3, r, y3);
      }
      double* c1 = C1 + std::ptrdiff_t(i) * n + j0;
      double* c2 = C2 + std::ptrdiff_t(i) * n + j0;
      _mm256_storeu_pd(c1, _mm256_sub_pd(zero, x0));
      _mm256_storeu_pd(c1 + n, _mm256_sub_pd(zero, x1));
      _mm256_storeu_pd(c1 + 2 * n, _mm256_sub_pd(zero, x2));
      _mm256_storeu_pd(c1 + 3 * n, _mm256_sub_pd(zero, x3));
      _mm256_storeu_pd(c2, _mm256_sub_pd(zero, y0));
      _mm256_storeu_pd(c2 + n, _mm256_sub_pd(zero, y1));
      _mm256_storeu_pd(c2 + 2 * n, _mm256_sub_pd(zero, y2));
      _mm256_storeu_pd(c2 + 3 * n, _mm256_sub_pd(zero, y3));
    }
    for (; j0 + 2 <= n; j0 += 2) {
      __m128d x0 = zero2, x1 = zero2, x2 = zero2, x3 = zero2, y0 = zero2, y1 = zero2, y2 = zero2, y3 = zero2;
      const int* blockRows = rows + std::ptrdiff_t(j0 / 4) * n;
      for (int t = 0; t < counts[j0 / 4]; ++t) {
        const int k = blockRows[t];
        const __m128d p = _mm_loadu_pd(B1 + std::ptrdiff_t(k) * n + j0);
        const __m128d r = _mm_loadu_pd(B2 + std::ptrdiff_t(k) * n + j0);
        const __m128d s0 = _mm_set1_pd(a0[k]), s1 = _mm_set1_pd(a1[k]);
        const __m128d s2 = _mm_set1_pd(a2[k]), s3 = _mm_set1_pd(a3[k]);
        x0 = _mm_fmadd_pd(s0, p, x0);
        x1 = _mm_fmadd_pd(s1, p, x1);
        x2 = _mm_fmadd_pd(s2, p, x2);
        x3 = _mm_fmadd_pd(s3, p, x3);
        y0 = _mm_fmadd_pd(s0, r, y0);
        y1 = _mm_fmadd_pd(s1, r, y1);
        y2 = _mm_fmadd_pd(s2, r, y2);
        y3 = _mm_fmadd_pd(s3, r, y3);
      }
      double* c1 = C1 + std::ptrdiff_t(i) * n + j0;
      double* c2 = C2 + std::ptrdiff_t(i) * n + j0;
      _mm_storeu_pd(c1, _mm_sub_pd(zero2, x0));
      _mm_storeu_pd(c1 + n, _mm_sub_pd(zero2, x1));
      _mm_storeu_pd(c1 + 2 * n, _mm_sub_pd(zero2, x2));
      _mm_storeu_pd(c1 + 3 * n, _mm_sub_pd(zero2, x3));
      _mm_storeu_pd(c2, _mm_sub_pd(zero2, y0));
      _mm_storeu_pd(c2 + n, _mm_sub_pd(zero2, y1));
      _mm_storeu_pd(c2 + 2 * n, _mm_sub_pd(zero2, y2));
      _mm_storeu_pd(c2 + 3 * n, _mm_sub_pd(zero2, y3));
    }
    for (; j0 < n; ++j0) {
      const int* blockRows = rows + std::ptrdiff_t(j0 / 4) * n;
      for (int r = 0; r < 4; ++r) {
        const double* a = a0 + std::ptrdiff_t(r) * n;
        double s1 = 0, s2 = 0;
        for (int t = 0; t < counts[j0 / 4]; ++t) {
          const int k = blockRows[t];
          s1 += a[k] * B1[std::ptrdiff_t(k) * n + j0];
          s2 += a[k] * B2[std::ptrdiff_t(k) * n + j0];
        }
        C1[std::ptrdiff_t(i + r) * n + j0] = -s1;
        C2[std::ptrdiff_t(i + r) * n + j0] = -s2;
      }
    }
  }
  // The last rows of a count not a multiple of four: the baseline loop, on those rows only.
  negatedProducts(A, B1, B2, C1, C2, n, rows, counts, i);
}
#endif
inline void negatedProductsDispatch(const double* A, const double* B1, const double* B2, double* C1, double* C2,
                                    const int n, const int* rows, const int* counts) {
#if VELKOR_WIDE_PASSES
  if (widePassesEnabled()) return negatedProductsWide(A, B1, B2, C1, C2, n, rows, counts);
#endif
  negatedProducts(A, B1, B2, C1, C2, n, rows, counts);
}

/// For every block of kProductBlock columns of the RNEA derivatives, the rows that may have an entry in it, in
/// increasing order: row k has entries only in the columns of its support and of its subtree (the others are
/// on other branches). Lists in data.workIntList_0 (nv per block), counts in data.workIntList_1; in
/// data.workIntList_2 the blocks of each row's support as a bit set, formed from its parent row's (all sized on
/// the first call).
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void rowsByColumnBlock(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  enum { W = kProductBlock };
  const int n = model.nv, blocks = (n + W - 1) / W, words = (blocks + 31) / 32;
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
      above[p / W / 32] |= std::uint32_t(1) << (p / W % 32);
    }
    // Those blocks and the subtree's, k's own first.
    const int first = k / W, last = (k + data.nvSubtree_fromRow[k] - 1) / W;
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
    if (!backward.aba.pivotsPositive) refuseJointInertia<false>(model, data);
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
