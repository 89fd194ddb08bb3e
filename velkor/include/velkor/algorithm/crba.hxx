#pragma once
// Composite rigid-body algorithm. The forward pass places the joints (the local convention, which needs no
// joint's world placement, does it within the backward pass); the backward pass, leaves first, forms each
// joint's force set F_i = Ycrb_i S_i, reads the rows M(i, subtree(i)) = S_i^T F, and carries the composite
// inertia (and, in the local convention, the force columns of the subtree) to the parent. A mimic
// joint owns no column: its body enters the composite inertias like any other, and a last pass adds its
// couplings to the rows and columns of the joint it mimics.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "velkor/algorithm/extras/cache-sizes.hpp"
#include "velkor/algorithm/extras/inertia-row-tiles.hpp"
#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/algorithm/extras/placement-views.hpp"
#include "velkor/algorithm/extras/streamed-inertia-rows.hpp"
#include "velkor/algorithm/extras/wide-kernels-512.hpp"
#include "velkor/algorithm/extras/wide-kernels.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

[[noreturn]] __attribute__((noinline, cold)) inline void throwCrbaDataMismatch(const char* what) {
  throw std::invalid_argument(std::string("The Data does not fit the Model: ") + what + ".");
}
[[noreturn]] __attribute__((noinline, cold)) inline void throwBadConvention() {
  throw std::invalid_argument("Bad convention.");
}

/// S^T F written into `out` (nv rows), for a block F of force columns. The kinds whose columns are unit
/// vectors select rows; the others multiply by their dense subspace, coefficient by coefficient.
template <typename Sub>
struct SubspaceTransposeRows {
  template <typename F, typename Out>
  static void run(const Sub& S, const F& Fb, Out&& out) {
    const auto& Sd = S.matrix();
    out.noalias() = Sd.transpose().lazyProduct(Fb);
  }
};
template <typename S, int O>
struct SubspaceTransposeRows<JointMotionSubspaceIdentityTpl<S, O>> {
  template <typename F, typename Out>
  static void run(const JointMotionSubspaceIdentityTpl<S, O>&, const F& Fb, Out&& out) {
    out = Fb;
  }
};
template <typename S, int O>
struct SubspaceTransposeRows<JointMotionSubspaceSphericalTpl<S, O>> {
  template <typename F, typename Out>
  static void run(const JointMotionSubspaceSphericalTpl<S, O>&, const F& Fb, Out&& out) {
    out = Fb.template bottomRows<3>();
  }
};
template <typename S, int O>
struct SubspaceTransposeRows<JointMotionSubspaceTranslationTpl<S, O>> {
  template <typename F, typename Out>
  static void run(const JointMotionSubspaceTranslationTpl<S, O>&, const F& Fb, Out&& out) {
    out = Fb.template topRows<3>();
  }
};

template <typename Sub, typename F, typename Out>
inline void subspaceTransposeTimes(const Sub& S, const F& Fb, Out&& out) {
  SubspaceTransposeRows<Sub>::run(S, Fb, out);
}

/// Whether a joint's motion subspace is the identity (a free joint's).
template <typename Sub>
struct IsIdentitySubspace : std::false_type {};
template <typename S, int O>
struct IsIdentitySubspace<JointMotionSubspaceIdentityTpl<S, O>> : std::true_type {};

/// The row of a force that a one-column subspace along a coordinate axis selects (S^T f = f[value]), or -1.
template <typename Sub>
struct UnitSubspaceRow {
  enum { value = -1 };
};
template <typename S, int O, int axis>
struct UnitSubspaceRow<JointMotionSubspaceRevoluteTpl<S, O, axis>> {
  enum { value = 3 + axis };
};
template <typename S, int O, int axis>
struct UnitSubspaceRow<JointMotionSubspacePrismaticTpl<S, O, axis>> {
  enum { value = axis };
};

/// The one row of M of a one-dof joint with subspace S against the columns [begin, end) of the force set F:
/// held in the row tiles, S^T F(:, c) being a row of F for a coordinate axis and a dot product otherwise.
/// With Now, the row is written at once (the columns of F change before the tiles are written).
template <bool Now = false, typename Sub, typename Tiles, typename FSet>
inline void holdSubspaceRow(Tiles& rows, int row, const Sub& S, const FSet& F, int begin, int end) {
  if constexpr (UnitSubspaceRow<Sub>::value >= 0) {
    if constexpr (Now)
      rows.selectRowNow(row, F.data(), UnitSubspaceRow<Sub>::value, begin, end);
    else
      rows.selectRow(row, F.data(), UnitSubspaceRow<Sub>::value, begin, end);
  } else {
    const Eigen::Matrix<typename FSet::Scalar, 6, 1> w = S.matrix();
    if constexpr (Now)
      rows.dotRowNow(row, F.data(), w.data(), begin, end);
    else
      rows.dotRow(row, F.data(), w.data(), begin, end);
  }
}

/// dst = action of (R, p) on the force columns of src, one column at a time: (R f, R n + p x R f), entry by
/// entry so that nothing goes through a temporary in memory. This and the axis view's copy are forced inline:
/// they carry the runs too short for the wide kernel (a chain's last joints, a tree's small subtrees), where a
/// call costs as much as the few columns' arithmetic.
template <typename S, typename R3, typename In, typename Out>
VELKOR_ALWAYS_INLINE void actOnForceColumns(const R3& R, const S* p, const In& src, Out&& dst) {
  const S r00 = R(0, 0), r01 = R(0, 1), r02 = R(0, 2), r10 = R(1, 0), r11 = R(1, 1), r12 = R(1, 2), r20 = R(2, 0),
          r21 = R(2, 1), r22 = R(2, 2), p0 = p[0], p1 = p[1], p2 = p[2];
  for (Eigen::Index k = 0; k < src.cols(); ++k) {
    const S a0 = src(0, k), a1 = src(1, k), a2 = src(2, k), b0 = src(3, k), b1 = src(4, k), b2 = src(5, k);
    const S f0 = r00 * a0 + r01 * a1 + r02 * a2, f1 = r10 * a0 + r11 * a1 + r12 * a2,
            f2 = r20 * a0 + r21 * a1 + r22 * a2;
    dst(0, k) = f0;
    dst(1, k) = f1;
    dst(2, k) = f2;
    dst(3, k) = r00 * b0 + r01 * b1 + r02 * b2 + p1 * f2 - p2 * f1;
    dst(4, k) = r10 * b0 + r11 * b1 + r12 * b2 + p2 * f0 - p0 * f2;
    dst(5, k) = r20 * b0 + r21 * b1 + r22 * b2 + p0 * f1 - p1 * f0;
  }
}

/// The same for a rotation about the coordinate axis K followed by a translation (the axis view of a joint's
/// placement): two entries of each half turn, and the results equal those of the rotation matrix.
template <typename S, int K, typename In, typename Out>
VELKOR_ALWAYS_INLINE void actOnForceColumns(const placement::Axis<S, K>& X, const In& src, Out&& dst) {
  enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  const S c = X.c, s = X.s, p0 = X.t[0], p1 = X.t[1], p2 = X.t[2];
  for (Eigen::Index k = 0; k < src.cols(); ++k) {
    S f[3], n[3];
    f[K] = src(K, k);
    f[i1] = c * src(i1, k) - s * src(i2, k);
    f[i2] = s * src(i1, k) + c * src(i2, k);
    n[K] = src(3 + K, k);
    n[i1] = c * src(3 + i1, k) - s * src(3 + i2, k);
    n[i2] = s * src(3 + i1, k) + c * src(3 + i2, k);
    dst(0, k) = f[0];
    dst(1, k) = f[1];
    dst(2, k) = f[2];
    dst(3, k) = n[0] + p1 * f[2] - p2 * f[1];
    dst(4, k) = n[1] + p2 * f[0] - p0 * f[2];
    dst(5, k) = n[2] + p0 * f[1] - p1 * f[0];
  }
}
template <typename S, int O, typename In, typename Out>
VELKOR_ALWAYS_INLINE void actOnForceColumns(const SE3Tpl<S, O>& X, const In& src, Out&& dst) {
  actOnForceColumns(X.rotation(), X.translation().data(), src, dst);
}
template <typename S, int O, typename In, typename Out>
VELKOR_ALWAYS_INLINE void actOnForceColumns(const placement::Dense<S, O>& X, const In& src, Out&& dst) {
  actOnForceColumns(X.R, X.t, src, dst);
}

/// A run of force columns that the pass writes next (`size` scalars at `at`), asked for while the present run is
/// carried; none when size is 0.
template <typename S>
struct ColumnsAhead {
  S* at = nullptr;
  long size = 0;
};

#if VELKOR_WIDE_PASSES
/// The wide force-column kernels, four columns at a time (Eight false) or eight (the AVX-512 copy's, for runs
/// of wide::kEightColumnRun columns and more, which read no row of M).
template <bool Eight, int RowSel>
struct ForceColumnKernels {
  static constexpr auto dense = &wide::actOnForceColumns<RowSel>;
  template <int K>
  static constexpr auto axis = &wide::actOnForceColumnsAboutAxis<K, RowSel>;
};
template <>
struct ForceColumnKernels<true, -1> {
  static constexpr auto dense = &wide::actOnForceColumns8;
  template <int K>
  static constexpr auto axis = &wide::actOnForceColumnsAboutAxis8<K>;
};
#endif

/// The runs of force columns that the wide copies of the passes carry in the step, column by column: below two
/// groups of four, the kernel's call and set-up cost more than its groups save over single columns.
enum { kShortForceRun = 8 };

/// dst = X src for the force columns of a joint's subtree, X = liMi given also as its placement view: in the
/// passes compiled for AVX2 and FMA through the view's action held in registers (a short run column by column
/// in the step, a longer one by groups of four in an out-of-line kernel), otherwise through the view entry by
/// entry. The wide kernel of the axis view also asks for the lines of `ahead` (nextStepColumns gives none for
/// the dense view).
/// With RowSel (0 ... 5), row RowSel of src also goes to row[0], row[rowStride], ...: a joint's row of M read
/// off its force columns while they are carried, in the same loads. With `out` (the wide copies; not with
/// the eight-column kernels), src's columns are also copied to out by stores past the caches before they are
/// carried, src and dst then being allowed to be one.
template <int Wide, int RowSel = -1, typename View, typename S, int O, typename In, typename Out>
VELKOR_ALWAYS_INLINE void transportForceColumns(const View& X, const SE3Tpl<S, O>& liMi, const In& src, Out&& dst,
                                                const ColumnsAhead<S>& ahead = {}, S* row = nullptr,
                                                long rowStride = 0, S* out = nullptr) {
#if VELKOR_WIDE_PASSES
  if constexpr (Wide && std::is_same<S, double>::value && !SE3Tpl<S, O>::Matrix3::IsRowMajor) {
    if (src.cols() < kShortForceRun) {
      if (out) wideCall<Wide, &wide::streamDoubles>(src.data(), out, 6L * src.cols());
      if constexpr (IsAxisView<View>::value)
        wideCall<Wide, &wide::actOnFewForceColumnsAboutAxis<View::K, RowSel>>(X.c, X.s, X.t, src.data(), dst.data(),
                                                                             long(src.cols()), row, rowStride);
      else
        wideCall<Wide, &wide::actOnFewForceColumns<RowSel>>(liMi.rotation().data(), liMi.translation().data(),
                                                             src.data(), dst.data(), long(src.cols()), row,
                                                             rowStride);
      return;
    }
    // (Each kernel out of line on its own: the shorter runs' calls keep the four-lane kernels' frames.)
    auto carry = [&](auto eight) VELKOR_INLINE_ATTRIBUTE {
      typedef ForceColumnKernels<decltype(eight)::value, RowSel> Kernels;
      if constexpr (IsAxisView<View>::value)
        wideCallOutOfLine<Wide, Kernels::template axis<View::K>>(X.c, X.s, X.t, src.data(), dst.data(),
                                                                 long(src.cols()), ahead.at, ahead.size, row,
                                                                 rowStride, out);
      else
        wideCallOutOfLine<Wide, Kernels::dense>(liMi.rotation().data(), liMi.translation().data(), src.data(),
                                                dst.data(), long(src.cols()), row, rowStride, out);
    };
    if constexpr (Wide == kAvx512Passes && RowSel < 0)
      if (src.cols() >= wide::kEightColumnRun && !out) return carry(std::true_type());
    return carry(std::false_type());
  }
#endif
  assert(out == nullptr);  // (only the wide copies stream)
  if constexpr (RowSel >= 0)
    for (Eigen::Index k = 0; k < src.cols(); ++k) row[k * rowStride] = src(RowSel, k);
  actOnForceColumns(X, src, dst);
}

/// Z += X Y for the composite inertia Y of a joint's subtree and X = liMi given as its placement view (Jp, the
/// joint's fixed placement): in the passes compiled for AVX2 and FMA the dense view's rotation R I R^T by columns
/// of four lanes, and the axis view's whole transport and join in registers.
template <int Wide, typename View, typename S, int O>
VELKOR_ALWAYS_INLINE void transportInertia(const View& X, const SE3Tpl<S, O>& Jp, const InertiaTpl<S, O>& Y,
                                           InertiaTpl<S, O>& Z) {
#if VELKOR_WIDE_PASSES
  if constexpr (Wide && !IsAxisView<View>::value && std::is_same<S, double>::value &&
                !SE3Tpl<S, O>::Matrix3::IsRowMajor) {
    double c[4], I[6];
    wideCall<Wide, &wide::rotateInertia>(X.R.data(), X.t, Y.lever().data(), Y.inertia().data().data(), c, I);
    placement::inertiaJoin(c, I, Y.mass(), Z);
    return;
  }
  if constexpr (Wide && IsAxisView<View>::value && std::is_same<S, double>::value && sizeof(Y) == 10 * sizeof(S)) {
    // The ten scalars of each inertia in a row (mass, lever, rotational inertia), and Jp's translation right
    // after its rotation's last entry.
    assert(Y.lever().data() == &Y.mass() + 1 && Y.inertia().data().data() == &Y.mass() + 4);
    assert(Jp.rotation().data() + 9 == X.t);
    wideCall<Wide, &wide::joinInertiaAboutAxis<View::K>>(X.c, X.s, Jp.rotation().data() + 8, &Y.mass(), &Z.mass());
    return;
  }
#endif
  placement::inertiaActAdd(X, Y, Z);
}

/// placement::isPureTranslation, in the wide copies of the passes by vector tests.
template <int Wide>
struct PureTranslationTest {
  template <typename S, int O>
  VELKOR_ALWAYS_INLINE bool operator()(const SE3Tpl<S, O>& M) const {
#if VELKOR_WIDE_PASSES
    if constexpr (Wide && std::is_same<S, double>::value) {
      bool pure;
      wideCall<Wide, &wide::isIdentityRotation>(M.rotation().data(), &pure);
      return pure;
    }
#endif
    return placement::isPureTranslation(M);
  }
};

/// The force columns that the next step of the backward pass (joint i - 1's) carries into its parent's set, when
/// they are many: runs of that length exceed the caches only in deep models (a chain from nv 256 on), and for
/// shorter ones the asks would cost more than they save. None for a joint placed through the dense view: its
/// kernel holds more registers, and there the asks cost a warm call some 3 % (turned-frame chain nv 512).
template <typename View, typename Model, typename Data>
VELKOR_ALWAYS_INLINE ColumnsAhead<typename Data::Scalar> nextStepColumns(const Model& model, Data& data,
                                                                       JointIndex i) {
  enum { kLongRun = 128 };
  if (!IsAxisView<View>::value || model.nv < int(kLongRun) || i < 2) return {};
  const JointIndex next = i - 1, parent = model.parents[next];
  const int nsub = data.nvSubtree[next];
  if (parent == 0 || nsub < kLongRun) return {};
  return {data.Fcrb[parent].data() + 6 * std::ptrdiff_t(model.idx_vs[next]), 6 * long(nsub)};
}

/// out = X * T for a joint placement T of any kind; a rotation about a coordinate axis keeps X's column of
/// that axis and mixes the two others by (cos, sin), without forming the rotation matrix (in the wide copies of
/// the passes, Wide, by columns of four lanes stored whole: the same operations, the same bits).
template <int Wide = kBaselinePasses, typename S, int O, typename JT>
VELKOR_ALWAYS_INLINE void composeWithJointPlacement(const SE3Tpl<S, O>& X, const JT& T, SE3Tpl<S, O>& out) {
  out = X * T;
}
template <int Wide = kBaselinePasses, typename S, int O, int axis>
VELKOR_ALWAYS_INLINE void composeWithJointPlacement(const SE3Tpl<S, O>& X, const TransformRevoluteTpl<S, O, axis>& T,
                                      SE3Tpl<S, O>& out) {
#if VELKOR_WIDE_PASSES
  // (The wide stores need the translation right after the rotation, as SE3Tpl keeps them; the test folds away.)
  if constexpr (Wide && std::is_same<S, double>::value && !SE3Tpl<S, O>::Matrix3::IsRowMajor) {
    if (out.translation().data() == out.rotation().data() + 9 && X.translation().data() == X.rotation().data() + 9) {
      wideCall<Wide, &wide::composeAboutAxis<axis>>(X.rotation().data(), X.translation().data(), T.cos(), T.sin(),
                                                    out.rotation().data());
      return;
    }
  }
#endif
  enum { i = (axis + 1) % 3, j = (axis + 2) % 3 };
  const S c = T.cos(), s = T.sin();
  const auto& R = X.rotation();
  auto& Rout = out.rotation();
  Rout.col(axis) = R.col(axis);
  Rout.col(i) = c * R.col(i) + s * R.col(j);
  Rout.col(j) = c * R.col(j) - s * R.col(i);
  out.translation() = X.translation();
}

/// F = Y S column by column, for any number of motion columns: f = m (v - c x w), n = I w + c x f.
template <typename S, int O, typename In, typename Out>
inline void inertiaTimesMotionColumns(const InertiaTpl<S, O>& Y, const In& Sm, Out&& F) {
  typedef Eigen::Matrix<S, 3, 1, O> Vector3;
  const S m = Y.mass();
  const Vector3& c = Y.lever();
  const auto& I = Y.inertia();
  for (Eigen::Index k = 0; k < Sm.cols(); ++k) {
    const Vector3 w = Sm.col(k).template tail<3>();
    const Vector3 f = m * (Sm.col(k).template head<3>() - c.cross(w));
    F.col(k).template head<3>() = f;
    F.col(k).template tail<3>() = I * w + c.cross(f);
  }
}

/// F = Y S for the columns of a joint's motion subspace, written straight into F. A rotation about a coordinate
/// axis e gives f = m e x c and n = I e + c x f, computed entry by entry.
template <typename Sub>
struct InertiaTimesSubspace {
  template <typename S, int O, typename Out>
  static void run(const InertiaTpl<S, O>& Y, const Sub& Sm, Out&& F) {
    inertiaTimesMotionColumns(Y, Sm.matrix(), F);
  }
};
template <typename S, int O, int axis>
struct InertiaTimesSubspace<JointMotionSubspaceRevoluteTpl<S, O, axis>> {
  /// The column's six entries, handed to put(f0, f1, f2, n0, n1, n2).
  template <typename Put>
  VELKOR_ALWAYS_INLINE static void entries(const InertiaTpl<S, O>& Y, Put&& put) {
    enum { i = (axis + 1) % 3, j = (axis + 2) % 3 };
    const S m = Y.mass();
    const auto& c = Y.lever();
    const auto& I = Y.inertia();
    S f[3];
    f[axis] = S(0);
    f[i] = -m * c[j];
    f[j] = m * c[i];
    put(f[0], f[1], f[2], I(0, axis) + c[1] * f[2] - c[2] * f[1], I(1, axis) + c[2] * f[0] - c[0] * f[2],
        I(2, axis) + c[0] * f[1] - c[1] * f[0]);
  }
  template <typename Out>
  VELKOR_ALWAYS_INLINE static void run(const InertiaTpl<S, O>& Y, const JointMotionSubspaceRevoluteTpl<S, O, axis>&,
                                       Out&& F) {
    entries(Y, [&](S f0, S f1, S f2, S n0, S n1, S n2) VELKOR_INLINE_ATTRIBUTE {
      F(0, 0) = f0;
      F(1, 0) = f1;
      F(2, 0) = f2;
      F(3, 0) = n0;
      F(4, 0) = n1;
      F(5, 0) = n2;
    });
  }
};

/// InertiaTimesSubspace into a joint's own columns of its force set. In the wide copies a revolute joint's one
/// column (six contiguous doubles) goes out in the widths in which the force-column kernels load a column
/// (wide::storeForceColumn): loaded back through six scalar stores, a load would wait until they were written
/// to the cache, on the chain of the joints' steps.
template <int Wide, typename Sub, typename S, int O, typename Out>
VELKOR_ALWAYS_INLINE void jointForceColumns(const InertiaTpl<S, O>& Y, const Sub& Sm, Out&& F) {
#if VELKOR_WIDE_PASSES
  if constexpr (Wide && UnitSubspaceRow<Sub>::value >= 3 && std::is_same<S, double>::value &&
                std::decay_t<Out>::InnerStrideAtCompileTime == 1) {
    double* const at = F.data();
    return InertiaTimesSubspace<Sub>::entries(Y, [at](S f0, S f1, S f2, S n0, S n1, S n2) VELKOR_INLINE_ATTRIBUTE {
      wideCall<Wide, &wide::storeForceColumn>(f0, f1, f2, n0, n1, n2, at);
    });
  }
#endif
  InertiaTimesSubspace<Sub>::run(Y, Sm, F);
}

/// Adds the coupling T = Sa^T jF of an ancestor a (rows u ... u + r - 1, r = Sa.cols()) with the mimic
/// columns t ... t + e - 1 (e = jF.cols()) to the upper triangle of M: above the diagonal as it is, below it
/// transposed, and both ways when the ancestor shares the mimic's columns (u = t).
template <typename MatrixType, typename SaType, typename JFType>
inline void addMimicCoupling(MatrixType& M, const SaType& Sa, const JFType& jF, int u, int t) {
  for (Eigen::Index r = 0; r < Sa.cols(); ++r)
    for (Eigen::Index c = 0; c < jF.cols(); ++c) {
      const auto value = Sa.col(r).dot(jF.col(c));
      if (u < t) {
        M(u + r, t + c) += value;
      } else {
        M(t + c, u + r) += value;
        if (u == t) M(u + r, t + c) += value;
      }
    }
}

/// The first velocity column of the subtree below joint i (the columns of that subtree are contiguous), or
/// -1 when no joint below i moves.
template <typename Model, typename Data>
inline int subtreeFirstColumn(const Model& model, const Data& data, JointIndex i) {
  for (int j = int(i) + 1; j <= data.lastChild[i]; ++j)
    if (model.nvs[std::size_t(j)] > 0) return model.idx_vs[std::size_t(j)];
  return -1;
}

/// The argument check of joint i: its data of the model joint's kind (the kind-mismatch error that the joints' own
/// visits raise) and, in the local convention, its force set of nv columns.
template <typename Model, typename Data>
VELKOR_ALWAYS_INLINE void checkCrbaJoint(const Model& model, const Data& data, std::size_t i, const bool local) {
  if (model.joints[i].which() != data.joints[i].which()) throwBadGet();
  if (local && data.Fcrb[i].cols() != model.nv)
    throwCrbaDataMismatch("a force set of data.Fcrb does not have model.nv columns");
}

/// checkCrbaJoint for every joint, in the joints' order.
template <typename Model, typename Data>
VELKOR_ALWAYS_INLINE void checkCrbaJoints(const Model& model, const Data& data, const bool local) {
  // (Two joints per turn of the loop: its own counting costs as much as a joint's two tests.)
#pragma GCC unroll 2
  for (std::size_t i = 0; i < std::size_t(model.njoints); ++i) checkCrbaJoint(model, data, i, local);
}

/// checkCrbaArguments, the joints' checks (checkCrbaJoint, the last of the local convention's) left out when
/// `joints` is false: the local convention's passes run them, in the same order and before anything is written,
/// in their own sweep over the joints.
// Forced inline: the entry points pass their convention as a constant (the other's tests then drop out), and a
// small model's call costs as much as its checks.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
VELKOR_ALWAYS_INLINE void checkCrbaArguments(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                             const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                             const Eigen::MatrixBase<ConfigVectorType>& q,
                                             const Convention convention, const bool joints) {
  if (convention != Convention::WORLD && convention != Convention::LOCAL) throwBadConvention();
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not equal to model.nq.");
  VELKOR_CHECK_ARGUMENT_SIZE(model.armature.size(), model.nv, "The armature is not of size model.nv.");
  const std::size_t n = std::size_t(model.njoints);
  if (data.joints.size() != n || data.liMi.size() != n || data.nvSubtree.size() != n ||
      data.lastChild.size() != n)
    throwCrbaDataMismatch("its vectors of joints are not of size model.njoints");
  if (data.mimic_subtree_joint.size() != model.mimicking_joints.size())
    throwCrbaDataMismatch("it does not have one entry of mimic_subtree_joint per mimic joint");
  if (data.M.rows() != model.nv || data.M.cols() != model.nv)
    throwCrbaDataMismatch("data.M is not of size model.nv x model.nv");
  // The joints' kinds too, so that a Data of another model with the same sizes is refused before anything is
  // written (the passes would otherwise find the first foreign joint after writing the steps before it), by
  // the same kind-mismatch error that the joints' own visits raise.
  const bool local = convention == Convention::LOCAL;
  if (local && (data.Ycrb.size() != n || data.Fcrb.size() != n))
    throwCrbaDataMismatch("data.Ycrb or data.Fcrb is not of size model.njoints");
  if (joints) checkCrbaJoints(model, data, local);
  if (!local) {
    if (data.oMi.size() != n || data.oYcrb.size() != n)
      throwCrbaDataMismatch("data.oMi or data.oYcrb is not of size model.njoints");
    if (data.J.cols() != model.nvExtended || data.Ag.cols() != model.nv)
      throwCrbaDataMismatch("data.J or data.Ag does not have the model's number of columns");
    if (data.mass.empty() || data.com.empty()) throwCrbaDataMismatch("data.mass or data.com is empty");
  }
}
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
VELKOR_ALWAYS_INLINE void checkCrbaArguments(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                             const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                             const Eigen::MatrixBase<ConfigVectorType>& q,
                                             const Convention convention) {
  checkCrbaArguments(model, data, q, convention, true);
}

/// M(k, k) += armature[k], two entries per turn of the loop (its own counting costs as much as an entry).
template <typename Model, typename Data>
VELKOR_ALWAYS_INLINE void addArmature(const Model& model, Data& data) {
  typename Data::Scalar* M = data.M.data();
  const auto* armature = model.armature.data();
  const std::ptrdiff_t step = data.M.outerStride() + 1;
#pragma GCC unroll 2
  for (int k = 0; k < model.nv; ++k) M[k * step] += armature[k];
}

// ------------------------------------------------------------------------------------------------------------
// Local convention

/// Whether the copy Wide of the passes places and carries a joint whose placement is of the kind Transform by
/// wide::turnedRevoluteTransport when its fixed placement turns its frame: a revolute joint about a coordinate
/// axis, with placements and inertias of plain doubles stored as the kernel reads them.
template <int Wide, typename Transform, typename S, int O>
constexpr bool turnedRevoluteKernel() {
#if VELKOR_WIDE_PASSES
  return Wide && IsRevoluteTransform<Transform>::value && std::is_same<S, double>::value &&
         !SE3Tpl<S, O>::Matrix3::IsRowMajor && sizeof(SE3Tpl<S, O>) == 12 * sizeof(S) &&
         sizeof(InertiaTpl<S, O>) == 10 * sizeof(S);
#else
  return false;
#endif
}

/// The forward and the backward step of joint i in one visit, leaves first: the local convention needs
/// nothing of a joint's ancestors, so its placement in its parent is computed where it is used. Ycrb[i] holds
/// its body's inertia when the pass starts; each child adds to it in the order of separate passes.
/// Streamed (a model whose force sets exceed a core's caches, without mimic joints; the AVX2 copy only): the
/// columns are formed, read and carried in one working set of nv columns (`work`), each carried in place into
/// its parent's frame, and each joint's set is copied out to Fcrb[i] past the caches as its columns are read to
/// be carried on. The force sets are then only written, never read: their lines are not fetched for the stores,
/// and the columns the steps work on stay in the caches.
template <typename Model, typename Data, typename CV, int Wide, bool Streamed = false>
struct CrbaLocalStep {
  const Model& model;
  Data& data;
  const CV& q;
  InertiaRowTiles<typename Data::Scalar>& rows;
  // The starts of the vectors each step reads, taken once per call: reached through the model and the data they
  // cost two reads apiece, and the compiler reads them again after each of the kernels' vector stores.
  const decltype(model.parents.data()) parents = model.parents.data();
  const decltype(model.jointPlacements.data()) placements = model.jointPlacements.data();
  const decltype(data.nvSubtree.data()) nvSubtree = data.nvSubtree.data();
  const decltype(data.liMi.data()) liMi = data.liMi.data();
  const decltype(data.Ycrb.data()) Ycrb = data.Ycrb.data();
  const decltype(data.Fcrb.data()) Fcrb = data.Fcrb.data();
  Eigen::Map<typename Data::Matrix6x>* work = nullptr;
#if VELKOR_WIDE_PASSES
  StreamedInertiaRows<Wide>* heldRows = nullptr;  // (Streamed, when holdCrbaRows) the carried joints' rows
#endif
  // Compiled flattened in the wide copies where the kinds' table calls the step (the general passes, and the
  // kinds other than the revolute joints about an axis in crbaLocalPasses' single sweep): the unit reaches the
  // inliner's budget before the kernels of a turned joint's transport, which then share the step's registers
  // only so.
  enum { kFlatInWideCopies = 1 };

  // In the wide copies a revolute joint about a coordinate axis whose fixed placement turns its frame is placed
  // and carried to its parent by one kernel, which forms liMi's rotation once for the three (a root joint has
  // nothing to carry): the step's copy for it (Turned) is picked once its placement is tested, and the other
  // copy, the joint being then placed by the axis view, makes no test of its own.
  template <typename JD>
  using Turnable = std::bool_constant<turnedRevoluteKernel<Wide, typename JointTransformOf<JD>::type,
                                                           typename Data::Scalar, Data::Options>()>;

  /// The force set the step works on for joint i: its own, or (Streamed) the working set.
  VELKOR_ALWAYS_INLINE auto& forceSet(JointIndex i) const {
    if constexpr (Streamed)
      return *work;
    else
      return Fcrb[i];
  }

  template <typename JM, typename JD>
  VELKOR_INLINE_ATTRIBUTE void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (Turnable<JD>::value) {
      const JointIndex i = jmodel.id();
      if (parents[i] != 0 && !PureTranslationTest<Wide>()(placements[i]))
        return step(jmodel, jdata, std::true_type());
    }
    step(jmodel, jdata, std::false_type());
  }

  template <typename JM, typename JD, bool Turned>
  VELKOR_ALWAYS_INLINE void step(const JM& jmodel, JD& jdata, std::bool_constant<Turned>) const {
    typedef typename Data::Scalar S;
    typedef typename JointTransformOf<JD>::type Transform;
    const JointIndex i = jmodel.id();
    const JointIndex parent = parents[i];
    // The other kinds' calcs ran ahead of the pass; JointCalcStep leaves the mimic kind to it.
    if constexpr (IsMimicJoint<JM>::value) {
      jmodel.calc(jdata, q);
      liMi[i] = placements[i] * placementOf(jdata);
    } else if (!Turned || nvSubtree[i] >= int(kShortForceRun)) {
      // (A turned joint's long run goes to the dense view's out-of-line kernel, which reads liMi: stored here, its
      // stores have retired by then, where the transport kernel's would still hold up those loads.)
      composeWithJointPlacement<Wide>(placements[i], jdata.M, liMi[i]);
    }
    if constexpr (IsMimicJoint<JM>::value) {
      assert(!Streamed);  // (a model with mimic joints is not streamed)
      // No column of its own; its subtree's force columns pass through to the parent (assigned, so that
      // nothing of an earlier call survives there).
      if (parent == 0) return;
      Ycrb[parent] += liMi[i].act(Ycrb[i]);
      const int nsub = nvSubtree[i];
      if (nsub > 0) {
        const int first = subtreeFirstColumn(model, data, i);
        transportForceColumns<Wide>(placement::Dense<S, Data::Options>(liMi[i]), liMi[i],
                                    Fcrb[i].middleCols(first, nsub), Fcrb[parent].middleCols(first, nsub));
      }
    } else {
      enum { NV = JointDataNV<JD>::value };
      const int iv = jmodel.idx_v(), nv = jmodel.nv(), nsub = nvSubtree[i];
      auto& Fi = forceSet(i);
      typedef std::decay_t<decltype(jdata.S)> Sub;
      // A revolute joint's row (a row of F) is taken by the wide steps as its columns are carried to the parent,
      // from the same loads: in the AVX2 copy whatever its length (the kernel's four stores per group cost a
      // fifth of the instructions of a call fewer than the tiles' at nv 32-256), in the AVX-512 copy a short
      // one, its long runs going to the eight-column kernels, which read no row, and its long rows to the tiles.
      // Streamed, every carried joint's row at once: the columns change as they are carried.
      enum { kRowWithColumns = Wide == kAvx512Passes ? 16 : std::numeric_limits<int>::max(),
             RowSel = IsRevoluteTransform<Transform>::value ? int(UnitSubspaceRow<Sub>::value) : -1 };
      // (A root joint carries no columns: its row goes to the tiles, which write a short row at once.)
      const bool rowWithColumns = Wide && RowSel >= 0 && parent != 0 && (Streamed || nsub <= int(kRowWithColumns));
      // The joint's own force columns Ycrb S, then its rows against its subtree S^T F.
      if constexpr (IsIdentitySubspace<Sub>::value) {
        // A free joint's columns are the 6 x 6 matrix of its composite inertia, and so is its diagonal block of M:
        // both are written from the one matrix, formed once (read back from F, the block's loads would wait on
        // the columns' stores); only the subtree's columns beyond the joint's own are read from F.
        const typename Data::Inertia::Matrix6 Y6 = Ycrb[i].matrix();
        Fi.template middleCols<6>(iv) = Y6;
        data.M.template block<6, 6>(iv, iv) = Y6;
        if (nsub > 6)
          data.M.template middleRows<6>(iv).middleCols(iv + 6, nsub - 6) = Fi.middleCols(iv + 6, nsub - 6);
      } else {
        jointForceColumns<Wide>(Ycrb[i], jdata.S, jointCols<NV>(Fi, iv, nv));
        if constexpr (NV == 1) {
          if (!rowWithColumns) {
            if (Streamed && parent != 0)
              holdSubspaceRow<true>(rows, iv, jdata.S, Fi, iv, iv + nsub);
            else
              holdSubspaceRow(rows, iv, jdata.S, Fi, iv, iv + nsub);
          }
        } else if (nsub > 0) {
          if constexpr (NV == Eigen::Dynamic)
            subspaceTransposeTimes(jdata.S, Fi.middleCols(iv, nsub), data.M.block(iv, iv, nv, nsub));
          else
            subspaceTransposeTimes(jdata.S, Fi.middleCols(iv, nsub),
                                   data.M.template middleRows<NV>(iv).middleCols(iv, nsub));
        }
      }
      // Streamed, the joint's set is copied out to Fcrb[i] as its columns are carried (a root's at once).
      S* const out = Streamed ? Fcrb[i].data() + 6 * std::ptrdiff_t(iv) : nullptr;
#if VELKOR_WIDE_PASSES
      if constexpr (Streamed && Wide)
        if (parent == 0) wideCall<Wide, &wide::streamDoubles>(Fi.data() + 6 * std::ptrdiff_t(iv), out, 6L * nsub);
#endif
      if (parent == 0) return;
      long stride = long(data.M.outerStride());
      S* row = data.M.data() + std::ptrdiff_t(iv) * (stride + 1);
#if VELKOR_WIDE_PASSES
      // Streamed, the row goes to the held rows, contiguous, and to M once the rows of its lines are known.
      if constexpr (Streamed && Wide && RowSel >= 0) {
        if (heldRows) {
          row = heldRows->hold(iv, iv, iv + nsub);
          stride = 1;
        }
      }
#endif
      const auto src = Fi.middleCols(iv, nsub);
      auto dst = forceSet(parent).middleCols(iv, nsub);
      auto carryColumns = [&](const auto& X) VELKOR_INLINE_ATTRIBUTE {
        const auto ahead =
            Streamed ? ColumnsAhead<S>{} : nextStepColumns<std::decay_t<decltype(X)>>(model, data, i);
        if constexpr (RowSel >= 0 && Wide) {
          if (rowWithColumns)
            return transportForceColumns<Wide, RowSel>(X, liMi[i], src, dst, ahead, row, stride, out);
        }
        if (nsub > 0) transportForceColumns<Wide>(X, liMi[i], src, dst, ahead, static_cast<S*>(nullptr), 0, out);
      };
#if VELKOR_WIDE_PASSES
      if constexpr (Turned) {
        const bool shortRun = nsub < int(kShortForceRun);
        assert(placements[i].translation().data() == placements[i].rotation().data() + 9 &&
               liMi[i].translation().data() == liMi[i].rotation().data() + 9);
        assert(Ycrb[i].lever().data() == &Ycrb[i].mass() + 1 &&
               Ycrb[i].inertia().data().data() == &Ycrb[i].mass() + 4);
        if (Streamed && shortRun) wideCall<Wide, &wide::streamDoubles>(src.data(), out, 6L * nsub);
        wideCall<Wide, &wide::turnedRevoluteTransport<IsRevoluteTransform<Transform>::Axis, RowSel>>(
            placements[i].rotation().data(), jdata.M.cos(), jdata.M.sin(),
            shortRun ? liMi[i].rotation().data() : nullptr, &Ycrb[i].mass(), &Ycrb[parent].mass(), src.data(),
            dst.data(), shortRun ? long(nsub) : 0L, row, stride);
        if (!shortRun) carryColumns(placement::Dense<S, Data::Options>(liMi[i]));
        return;
      }
#endif
      withJointPlacementView(jdata, placements[i], liMi[i], [&](const auto& X) VELKOR_INLINE_ATTRIBUTE {
        transportInertia<Wide>(X, placements[i], Ycrb[i], Ycrb[parent]);
        carryColumns(X);
      }, [&](const SE3Tpl<S, Data::Options>& Jp) VELKOR_INLINE_ATTRIBUTE {
        return Turnable<JD>::value || PureTranslationTest<Wide>()(Jp);
      });
    }
  }
};

/// Y[i] = body[i] for i in [1, n): for plain scalars, each inertia's ten scalars moved together (in the wide
/// copies' widest moves; their assignments move a member at a time).
template <typename Inertia>
VELKOR_ALWAYS_INLINE void copyInertias(const Inertia* body, Inertia* Y, JointIndex n) {
  typedef typename Inertia::Scalar S;
  if constexpr (std::is_arithmetic<S>::value && sizeof(Inertia) == 10 * sizeof(S)) {
    for (JointIndex i = 1; i < n; ++i) {
      const S* from = reinterpret_cast<const S*>(body + i);
      S* to = reinterpret_cast<S*>(Y + i);
      for (int k = 0; k < 10; ++k) to[k] = from[k];
    }
  } else {
    for (JointIndex i = 1; i < n; ++i) Y[i] = body[i];
  }
}

/// What the passes write before their steps: M cleared for the mimic couplings (added onto their blocks, some
/// of which the backward pass does not assign), and each joint's composite inertia started as its body's, in
/// one sweep rather than a test per joint of whether the step is the first to reach it (the vectors' starts
/// and the count read once: the stores may alias anything).
template <typename Model, typename Data>
VELKOR_ALWAYS_INLINE void startCrbaLocalPasses(const Model& model, Data& data) {
  if (!model.mimicking_joints.empty()) data.M.setZero();
  copyInertias(model.inertias.data(), data.Ycrb.data(), JointIndex(model.njoints));
}

/// The passes of the local convention, compiled in the copy Wide, the argument check's sweep over the joints
/// (checkCrbaJoint) included. Then the joints' calcs ahead of their steps, one after the other: their sines
/// and cosines then overlap instead of each holding up the start of its joint's step.
/// A model of up to kJointsCalcedAhead moving joints takes all of it in one sweep (in the wide copies): each
/// joint is checked, found and its angle read in one visit (which the check's sweep, then the calcs' sweep,
/// each made), and nothing is written before the last joint has passed. A joint whose segment of q is out of
/// range sends the call through the sweeps one after the other, whose calcs refuse it as they always did.
/// There the steps of the revolute joints about a coordinate axis run in the loop itself, the other kinds' by
/// their table: a call per joint (its frame set up and taken down, the registers saved, the indexed call) cost
/// some 8 % of a small chain's instructions. The unit's inlining limits are raised so that the steps' kernels,
/// a turned joint's wide::turnedRevoluteTransport among them, are inlined there too (velkor_grow_unit_inlining:
/// these steps are not flattened, as the table's are). Only a turned joint's liMi ahead of a long run stays a
/// call (composeAboutAxis, some 20 instructions a joint: there the loop's function has reached its growth limit).
template <int Wide, typename Model, typename Data, typename CV, typename Step>
VELKOR_ALWAYS_INLINE void crbaLocalPasses(const Model& model, Data& data, const CV& q, Step& step) {
  typedef typename Model::JointCollection Collection;
  const JointIndex n = JointIndex(model.njoints);
#if VELKOR_WIDE_PASSES && VELKOR_SINCOS4
  // (q read through its coefficients' address: a vector or a view of contiguous coefficients)
  enum { kContiguousQ = bool(int(Eigen::internal::traits<CV>::Flags) & Eigen::DirectAccessBit) &&
                        CV::InnerStrideAtCompileTime == 1 };
  if constexpr (Wide && std::is_same<typename Model::Scalar, double>::value && kContiguousQ) {
    if (n - 1 <= JointIndex(kJointsCalcedAhead)) {
      JointAddresses at[kJointsCalcedAhead];
      AxisAngleBatch<Wide, kJointsCalcedAhead> batch;
      double* angleSlots[kJointsCalcedAhead];
      bool inRange = true;
      const auto* jmodels = model.joints.data();
      auto* jdatas = data.joints.data();
      const double* qs = q.derived().data();
      const std::size_t nq = std::size_t(q.size());
      checkCrbaJoint(model, data, 0, true);
      for (JointIndex i = 1; i < n; ++i) {
        checkCrbaJoint(model, data, i, true);
        JointAddresses& where = at[i - 1];
        where = locateJoint(jmodels[i], jdatas[i]);
        withAxisRevoluteJoint<Collection>(where, [&](const auto& jmodel, auto& jdata) VELKOR_INLINE_ATTRIBUTE {
          // (checkConfiguration's test, its refusal left to the calcs)
          const std::size_t iq = std::size_t(std::ptrdiff_t(jmodel.idx_q()));
          const bool covered = iq < nq;
          inRange &= covered;
          angleSlots[batch.pending] = &jdata.joint_q[0];
          batch.add(covered ? qs[iq] : 0.0, &jdata.M.sin());
        });
      }
      if (inRange) {
        startCrbaLocalPasses(model, data);
        const int gathered = batch.pending;
        for (int k = 0; k < gathered; ++k) *angleSlots[k] = batch.angles[k];
        batch.compute();
        if (JointIndex(gathered) < n - 1) {
          JointCalcStep<CV> calc{q};
          for (JointIndex i = 1; i < n; ++i)
            if (!withAxisRevoluteJoint<Collection>(at[i - 1], [](const auto&, auto&) {}))
              runJointStepAt<Wide, Collection>(at[i - 1], calc);
        }
        typedef RevoluteAxisKinds<Collection> R;
        for (JointIndex i = n; i-- > 1;) {
          const JointAddresses& where = at[i - 1];
          switch (where.kind) {
            case R::x:
              runJointStep<Collection, Step, R::x>(where.m, where.d, step);
              break;
            case R::y:
              runJointStep<Collection, Step, R::y>(where.m, where.d, step);
              break;
            case R::z:
              runJointStep<Collection, Step, R::z>(where.m, where.d, step);
              break;
            default:
              runJointStepAt<Wide, Collection>(where, step);
          }
        }
        return;
      }
    }
  }
#endif
  checkCrbaJoints(model, data, true);
  startCrbaLocalPasses(model, data);
  calcThenStepBackwardBody<Wide>(model, data, q, step);
}

/// Whether the local passes of this call are streamed (CrbaLocalStep): the force sets that the call writes
/// (the subtrees' columns of every joint) take more than an eighth of the last-level cache, that bound held
/// between kStreamedForceSets (twice a core's L2 on the processors measured) and kPlainForceSets (the largest
/// bound measured), and no joint is a mimic. Below that the sets stay in the caches between calls, where plain
/// stores find their lines; above it, with other work between the calls, they do not. Measured against mj_crb,
/// AVX2 copy: on AMD's family 23 (8 MB of L3), force sets of 1.6 MB (nv 256): plain chain 1.09 against 1.19
/// with the bound at 2 MB, turned frames 1.23 against 1.52; on its family 25 (32 MB), plain stores better up
/// to 3.6 MB (nv 384), streaming from 6.3 MB (nv 512): at nv 256 the chains' calls take 0.76-0.84 of the time
/// of streamed ones, at nv 512 streamed ones 0.88-0.90 of that of plain ones. (Each set at 16 bytes' alignment,
/// as the stores past the caches need, which the matrices' allocator gives.)
template <typename Model, typename Data>
inline bool streamCrbaForceSets(const Model& model, const Data& data) {
  enum { kStreamedForceSets = 1 << 20, kPlainForceSets = 1 << 22 };
  if (!model.mimicking_joints.empty() || model.nv < 128) return false;
  std::size_t columns = 0;
  bool aligned = true;
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
    columns += std::size_t(data.nvSubtree[i]);
    aligned &= reinterpret_cast<std::uintptr_t>(data.Fcrb[i].data()) % 16 == 0;
  }
  const std::size_t bound = std::clamp<std::size_t>(lastLevelCacheBytes() / 8, kStreamedForceSets, kPlainForceSets);
  return aligned && columns * 6 * sizeof(typename Data::Scalar) > bound;
}

#if VELKOR_WIDE_PASSES
/// Whether the streamed passes also hold the carried joints' rows of M and write them by whole lines past the
/// caches (StreamedInertiaRows, nv a multiple of eight): when the entries that the joints' rows write, nv_i
/// nvSubtree_i for each joint i, take more than kHeldRows bytes, twice a core's L2. Below that M's lines stay in
/// the caches between calls, where the rows' plain stores find them, and the stores past the caches, which send
/// every line to memory, cost more than they save (the calls' medians in one process, held rows against plain
/// stores on the family-23 processor: chain nv 384 +7 to +11 %, nv 480 +2 to +8 %, nv 512 -3 to -11 % but one
/// run of six +4 %, nv 640 -1 to -6 %).
template <typename Model, typename Data>
inline bool holdCrbaRows(const Model& model, const Data& data) {
  enum { kHeldRows = 1 << 20 };
  if (!StreamedInertiaRows<kAvx2Passes>::taken(data.M.data(), model.nv)) return false;
  std::size_t entries = 0;
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i)
    entries += std::size_t(model.nvs[i]) * std::size_t(data.nvSubtree[i]);
  return entries * sizeof(typename Data::Scalar) > std::size_t(kHeldRows);
}
#endif

/// The working set of the streamed passes, at least `count` scalars (kept for the next call on the thread).
template <typename S>
inline S* crbaWorkColumns(std::size_t count) {
  thread_local std::vector<S, Eigen::aligned_allocator<S>> columns;
  if (columns.size() < count) columns.resize(count);
  return columns.data();
}

/// The couplings of mimic joint n (position `position` in model.mimicking_joints) in the local convention.
template <typename Model, typename Data>
void crbaLocalMimicStep(const Model& model, Data& data, JointIndex n, std::size_t position) {
  typedef typename Data::Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Data::Options, 6, 6> Matrix6xMax;
  const auto* jmimic = asMimic(model.joints[n]);
  if (jmimic == nullptr) return;
  const auto& jdata = boost::get<typename Model::JointModelMimic::JointDataDerived>(data.joints[n].toVariant());
  const Matrix6xMax Sn = jdata.S.matrix();
  const int t = jmimic->idx_v(), e = int(Sn.cols());
  if (e == 0) return;
  auto& Fn = data.Fcrb[n];
  auto jF = Fn.middleCols(t, e);
  inertiaTimesMotionColumns(data.Ycrb[n], Sn, jF);
  // The mimic with itself, then with the subtree below it.
  data.M.block(t, t, e, e).noalias() += Sn.transpose().lazyProduct(jF);
  const int nsub = data.nvSubtree[n];
  if (nsub > 0 && data.mimic_subtree_joint[position] != 0) {
    const int first = subtreeFirstColumn(model, data, n);
    data.M.block(t, first, e, nsub).noalias() += Sn.transpose().lazyProduct(Fn.middleCols(first, nsub));
  }
  // Its ancestors, nearest first, carrying jF into each one's frame.
  const auto& support = model.supports[n];
  for (std::size_t j = support.size() - 1; j-- > 1;) {
    const JointIndex a = support[j];
    se3ActOnForceSetInPlace(data.liMi[support[j + 1]], jF);
    const int u = model.idx_vs[a];
    boost::apply_visitor([&](const auto& jd) { addMimicCoupling(data.M, jd.S.matrix(), jF, u, t); },
                         data.joints[a].toVariant());
  }
}

// ------------------------------------------------------------------------------------------------------------
// World convention

template <typename Model, typename Data, typename CV>
struct CrbaWorldForwardStep {
  const Model& model;
  Data& data;
  const CV& q;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) const {
    enum { NV = JointDataNV<JD>::value };
    const JointIndex i = jmodel.id();
    const JointIndex parent = model.parents[i];
    jmodel.calc(jdata, q);
    if constexpr (IsMimicJoint<JM>::value)
      data.liMi[i] = model.jointPlacements[i] * placementOf(jdata);
    else
      composeWithJointPlacement(model.jointPlacements[i], jdata.M, data.liMi[i]);
    if (parent > 0)
      data.oMi[i] = data.oMi[parent] * data.liMi[i];
    else
      data.oMi[i] = data.liMi[i];
    const int x = jmodel.idx_vExtended();
    if constexpr (NV == Eigen::Dynamic) {
      // Composite and mimic joints: their (scaled) dense subspace, column by column.
      const auto& S = jdata.S.matrix();
      for (Eigen::Index k = 0; k < S.cols(); ++k)
        data.J.col(x + k) = data.oMi[i].act(MotionRef6(S.col(k))).toVector();
    } else {
      data.J.template middleCols<NV>(x) = jdata.S.se3Action(data.oMi[i]);
    }
    data.oYcrb[i] = data.oMi[i].act(model.inertias[i]);
  }

  typedef MotionTpl<typename Data::Scalar, Data::Options> MotionRef6;
};

template <typename Model, typename Data>
struct CrbaWorldBackwardStep {
  const Model& model;
  Data& data;
  InertiaRowTiles<typename Data::Scalar>& rows;

  template <typename JM>
  void operator()(const JM& jmodel) const {
    const JointIndex i = jmodel.id();
    if constexpr (!IsMimicJoint<JM>::value) {
      enum { NV = std::decay_t<decltype(std::declval<typename JM::JointDataDerived>().S)>::NV };
      const int iv = jmodel.idx_v(), x = jmodel.idx_vExtended(), nv = jmodel.nv(), nsub = data.nvSubtree[i];
      // The subtree's momentum per unit velocity of each of the joint's columns, then the joint's rows.
      if constexpr (NV == Eigen::Dynamic) {
        inertiaTimesMotionColumns(data.oYcrb[i], data.J.middleCols(x, nv), data.Ag.middleCols(iv, nv));
        if (nsub > 0)
          data.M.block(iv, iv, nv, nsub).noalias() =
              data.J.middleCols(x, nv).transpose().lazyProduct(data.Ag.middleCols(iv, nsub));
      } else {
        inertiaTimesMotionColumns(data.oYcrb[i], data.J.template middleCols<NV>(x),
                                  data.Ag.template middleCols<NV>(iv));
        if constexpr (NV == 1)
          rows.dotRow(iv, data.Ag.data(), data.J.col(x).data(), iv, iv + nsub);
        else if (nsub > 0)
          data.M.template middleRows<NV>(iv).middleCols(iv, nsub).noalias() =
              data.J.template middleCols<NV>(x).transpose().lazyProduct(data.Ag.middleCols(iv, nsub));
      }
    }
    data.oYcrb[model.parents[i]] += data.oYcrb[i];
  }
};

/// The couplings of mimic joint n in the world convention, and its momentum credited to the mimicked columns.
template <typename Model, typename Data>
void crbaWorldMimicStep(const Model& model, Data& data, JointIndex n, std::size_t position) {
  typedef typename Data::Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Data::Options, 6, 6> Matrix6xMax;
  const auto* jmimic = asMimic(model.joints[n]);
  if (jmimic == nullptr) return;
  const int t = jmimic->idx_v(), x = jmimic->idx_vExtended(), e = model.nvExtendeds[n];
  if (e == 0) return;
  const auto Jn = data.J.middleCols(x, e);
  Matrix6xMax YS(6, e);
  inertiaTimesMotionColumns(data.oYcrb[n], Jn, YS);
  data.M.block(t, t, e, e).noalias() += Jn.transpose().lazyProduct(YS);
  const int nsub = data.nvSubtree[n];
  if (nsub > 0 && data.mimic_subtree_joint[position] != 0) {
    const int first = subtreeFirstColumn(model, data, n);
    data.M.block(t, first, e, nsub).noalias() += Jn.transpose().lazyProduct(data.Ag.middleCols(first, nsub));
  }
  const auto& support = model.supports[n];
  for (std::size_t j = support.size() - 1; j-- > 1;) {
    const JointIndex a = support[j];
    addMimicCoupling(data.M, data.J.middleCols(model.idx_vExtendeds[a], model.nvExtendeds[a]), YS,
                     model.idx_vs[a], t);
  }
  data.Ag.middleCols(t, e) += YS;
}

}  // namespace internal

template <typename Scalar, int Options, typename M6x3In, typename M6x3Out>
void inertiaTimesMotionSet3(const InertiaTpl<Scalar, Options>& Y, const Eigen::MatrixBase<M6x3In>& S,
                            const Eigen::MatrixBase<M6x3Out>& F) {
  EIGEN_STATIC_ASSERT(M6x3In::ColsAtCompileTime == 3 || M6x3In::ColsAtCompileTime == Eigen::Dynamic,
                      YOU_MIXED_MATRICES_OF_DIFFERENT_SIZES);
  internal::inertiaTimesMotionColumns(Y, S.derived(), const_cast<M6x3Out&>(F.derived()));
}
template <typename Scalar, int Options, typename M6x2In, typename M6x2Out>
void inertiaTimesMotionSet2(const InertiaTpl<Scalar, Options>& Y, const Eigen::MatrixBase<M6x2In>& S,
                            const Eigen::MatrixBase<M6x2Out>& F) {
  EIGEN_STATIC_ASSERT(M6x2In::ColsAtCompileTime == 2 || M6x2In::ColsAtCompileTime == Eigen::Dynamic,
                      YOU_MIXED_MATRICES_OF_DIFFERENT_SIZES);
  internal::inertiaTimesMotionColumns(Y, S.derived(), const_cast<M6x2Out&>(F.derived()));
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& crbaLocalConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q) {
  typedef ModelTpl<Scalar, Options, JointCollectionTpl> Model;
  typedef DataTpl<Scalar, Options, JointCollectionTpl> Data;
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType>) {
    return crbaLocalConvention(model, data, internal::vectorView(q));
  } else {
    // (The joints' checks run in the passes, before anything is written.)
    internal::checkCrbaArguments(model, data, q, Convention::LOCAL, false);
    internal::InertiaRowTiles<Scalar> rows(data.M.data(), model.nv, true);
    // In three copies: the AVX-512 one holds the dense view's rotation and the force rows in registers (some 5 %
    // faster than the AVX2 one on chains with turned frames).
    internal::runWidestPasses<internal::kAvx512Passes>([&](auto wide) {
      enum { W = decltype(wide)::value };
      auto passes = [&](auto streamed) {
        enum { kStreamed = decltype(streamed)::value };
        typedef internal::CrbaLocalStep<Model, Data, ConfigVectorType, W, kStreamed> Step;
        // Streamed, the working set of nv force columns, then the buffer of the held rows of M (8 x nv).
        Scalar* scratch = kStreamed ? internal::crbaWorkColumns<Scalar>(14 * std::size_t(model.nv)) : nullptr;
        Eigen::Map<typename Data::Matrix6x> work(scratch, 6, kStreamed ? model.nv : 0);
        Step step{model, data, q.derived(), rows};
        auto run = [&] {
          internal::WideCopy<W, void(const Model&, Data&, const ConfigVectorType&, Step&)>::template run<
              &internal::crbaLocalPasses<W, Model, Data, ConfigVectorType, Step>>(model, data, q.derived(), step);
        };
  #if VELKOR_WIDE_PASSES
        if constexpr (kStreamed) {
          step.work = &work;
          if (internal::holdCrbaRows(model, data)) {
            internal::StreamedInertiaRows<W> heldRows(data.M.data(), model.nv, scratch + 6 * std::ptrdiff_t(model.nv));
            step.heldRows = &heldRows;
            run();
            heldRows.flush();
          } else {
            run();
          }
          return;
        }
  #endif
        run();
      };
  #if VELKOR_WIDE_PASSES
      // (The AVX-512 copy's eight-column kernels need their source and destination apart: it is not streamed.)
      if constexpr (W == internal::kAvx2Passes && std::is_same<Scalar, double>::value) {
        if (internal::streamCrbaForceSets(model, data)) {
          passes(std::true_type());
          internal::wideCall<W, &internal::wide::streamFence>();
          return;
        }
      }
  #endif
      passes(std::false_type());
    });
    rows.flush();
    for (std::size_t k = 0; k < model.mimicking_joints.size(); ++k)
      internal::crbaLocalMimicStep(model, data, model.mimicking_joints[k], k);
    internal::addArmature(model, data);
    return data.M;
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& crbaWorldConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q) {
  typedef ModelTpl<Scalar, Options, JointCollectionTpl> Model;
  typedef DataTpl<Scalar, Options, JointCollectionTpl> Data;
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType>) {
    return crbaWorldConvention(model, data, internal::vectorView(q));
  } else {
    internal::checkCrbaArguments(model, data, q, Convention::WORLD);
    if (!model.mimicking_joints.empty()) data.M.setZero();
    data.oYcrb[0].setZero();
    internal::CrbaWorldForwardStep<Model, Data, ConfigVectorType> forward{model, data, q.derived()};
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i)
      internal::visitJointPass(model.joints[i], data.joints[i], forward);
    // Tiles from multiples of eight rows: eight consecutive rows against one force set are one matrix product,
    // which tiles split by M's lines would lose for a few rows of a small model.
    internal::InertiaRowTiles<Scalar> rows(data.M.data(), model.nv, false);
    internal::CrbaWorldBackwardStep<Model, Data> backward{model, data, rows};
    for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
      boost::apply_visitor(backward, model.joints[i].toVariant());
    rows.flush();
    for (std::size_t k = 0; k < model.mimicking_joints.size(); ++k)
      internal::crbaWorldMimicStep(model, data, model.mimicking_joints[k], k);
    internal::addArmature(model, data);
    // Total mass and centre of mass, then the momentum columns taken about the centre of mass.
    data.mass[0] = data.oYcrb[0].mass();
    data.com[0] = data.oYcrb[0].lever();
    const typename Data::Vector3& com = data.com[0];
    for (int j = 0; j < model.nv; ++j)
      data.Ag.col(j).template tail<3>() -= com.cross(data.Ag.col(j).template head<3>());
    return data.M;
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::MatrixXs& crba(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Convention convention) {
  switch (convention) {
    case Convention::WORLD:
      return crbaWorldConvention(model, data, q);
    case Convention::LOCAL:
      return crbaLocalConvention(model, data, q);
  }
  internal::throwBadConvention();
}

}  // namespace velkor
