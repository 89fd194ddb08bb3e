#pragma once
// The dispatch shared by the recursive algorithms: each joint's step runs on the joint model and the joint
// data of the same kind, both with their concrete types, reached through one indexed call per joint.

#include <array>
#include <cstddef>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include <boost/mpl/begin_end.hpp>
#include <boost/mpl/distance.hpp>
#include <boost/mpl/find.hpp>
#include <boost/variant.hpp>

#include "velkor/algorithm/extras/vector-views.hpp"
#include "velkor/math/sincos.hpp"
#include "velkor/multibody/joint/joint-generic.hpp"

namespace velkor {
namespace internal {

/// True for the mimic kind, which owns no velocity coordinate of its own.
template <typename JM>
struct IsMimicJoint : std::false_type {};
template <typename S, int O, template <typename, int> class JC>
struct IsMimicJoint<JointModelMimicTpl<S, O, JC>> : std::true_type {};

/// Number of velocity coordinates of a joint data kind known at compile time (Eigen::Dynamic for a composite).
template <typename JD>
struct JointDataNV {
  enum { value = std::decay_t<decltype(std::declval<JD>().S)>::NV };
};

/// The joint's segment of a velocity-sized vector, fixed-size when the kind's size is known.
template <int NV, typename V>
inline auto jointSegment(V&& vec, int idx_v, int nv) {
  if constexpr (NV == Eigen::Dynamic)
    return vec.segment(idx_v, nv);
  else
    return vec.template segment<NV>(idx_v);
}
/// The joint's columns of a 6-row matrix, fixed-size when the kind's size is known.
template <int NV, typename M>
inline auto jointCols(M&& mat, int idx_v, int nv) {
  if constexpr (NV == Eigen::Dynamic)
    return mat.middleCols(idx_v, nv);
  else
    return mat.template middleCols<NV>(idx_v);
}

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__AVX2__)
// The hot passes are compiled more than once: for the baseline instruction set and, in copies picked at run
// time, for processors with AVX2 and FMA (three-operand instructions, fused multiply-adds) and for those that
// also have AVX-512F/VL/DQ (still four doubles per register, but 32 of them: the dense kernels and the wide
// steps keep their operands in registers where 16 spill).
#define VELKOR_WIDE_PASSES 1
#else
#define VELKOR_WIDE_PASSES 0
#endif

/// The copies of the passes, by instruction set: a pass's `Wide` parameter is one of these.
enum WidePassCopy : int { kBaselinePasses = 0, kAvx2Passes = 1, kAvx512Passes = 2 };

/// The widest copy of the passes this processor runs: kAvx512Passes when it has AVX-512F/VL/DQ (and the
/// system keeps their registers), kAvx2Passes when it has AVX2 and FMA, the baseline otherwise.
/// VELKOR_NO_WIDE_PASSES in the environment keeps the baseline copy and VELKOR_NO_AVX512_PASSES the AVX2
/// one (which test those copies on a processor that has more). Read once.
inline int widePassCopy() {
#if VELKOR_WIDE_PASSES
  static const int copy = [] {
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma") || std::getenv("VELKOR_NO_WIDE_PASSES"))
      return int(kBaselinePasses);
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512vl") ||
        !__builtin_cpu_supports("avx512dq") || std::getenv("VELKOR_NO_AVX512_PASSES"))
      return int(kAvx2Passes);
    return int(kAvx512Passes);
  }();
  return copy;
#else
  return kBaselinePasses;
#endif
}

/// Whether a wide copy of the passes runs (AVX2 and FMA at least).
inline bool widePassesEnabled() { return widePassCopy() >= kAvx2Passes; }

/// F compiled for the instruction set of the copy `Copy`: F is forced inline into run (or runOutOfLine, for
/// a kernel that the copy's steps should call rather than hold), so that its arithmetic takes run's target.
/// runFlat also inlines every call that F makes, and the calls those make, where the instruction sets allow
/// (noinline functions, the out-of-line kernels among them, excepted): for a pass's steps whose kernels (called
/// through wideCall) are to share the step's registers, which the inliner would otherwise leave out of line once
/// its budget for the unit is spent. Each function of the wide copies is written once; only these wrappers differ
/// by their target.
template <int Copy, typename Signature>
struct WideCopy;
template <typename... A>
struct WideCopy<kBaselinePasses, void(A...)> {
  template <void (*F)(A...)>
  VELKOR_ALWAYS_INLINE static void run(A... a) {
    F(a...);
  }
  template <void (*F)(A...)>
  VELKOR_ALWAYS_INLINE static void runFlat(A... a) {
    F(a...);
  }
};
#if VELKOR_WIDE_PASSES
#define VELKOR_WIDE_COPY(copy, isa)                                         \
  template <typename... A>                                                  \
  struct WideCopy<copy, void(A...)> {                                       \
    template <void (*F)(A...)>                                              \
    __attribute__((target(isa))) static void run(A... a) {                  \
      F(a...);                                                              \
    }                                                                       \
    template <void (*F)(A...)>                                              \
    __attribute__((target(isa), noinline)) static void runOutOfLine(A... a) { \
      F(a...);                                                              \
    }                                                                       \
    template <void (*F)(A...)>                                              \
    __attribute__((target(isa), flatten)) static void runFlat(A... a) {     \
      F(a...);                                                              \
    }                                                                       \
  };
// The AVX-512 copy keeps to 256-bit vectors where the compiler would choose (its moves of small structures
// among them): a processor that slows its clock for 512-bit instructions then does so only in the force-column
// kernels of runs of eight columns and more (wide-kernels-512.hpp, which name this copy's target).
VELKOR_WIDE_COPY(kAvx2Passes, "avx2,fma,prfchw")
#define VELKOR_AVX512_PASSES_TARGET "avx2,fma,prfchw,avx512f,avx512vl,avx512dq,prefer-vector-width=256"
VELKOR_WIDE_COPY(kAvx512Passes, VELKOR_AVX512_PASSES_TARGET)
#undef VELKOR_WIDE_COPY

/// F(a...) in the copy `Copy` of the passes: a call from a pass's step, which inlines it where the compiler
/// finds it worth it (in the same copy), or from baseline code.
template <int Copy, auto F, typename... A>
VELKOR_ALWAYS_INLINE void wideCall(A&&... a) {
  WideCopy<Copy, std::remove_pointer_t<decltype(F)>>::template run<F>(std::forward<A>(a)...);
}
/// The same kept out of line: for kernels that the steps call once per run of columns.
template <int Copy, auto F, typename... A>
VELKOR_ALWAYS_INLINE void wideCallOutOfLine(A&&... a) {
  WideCopy<Copy, std::remove_pointer_t<decltype(F)>>::template runOutOfLine<F>(std::forward<A>(a)...);
}
#endif

/// The joint model kind at position I of a collection's variant.
template <typename Collection, int I>
using JointModelKind =
    typename boost::unwrap_recursive<typename boost::mpl::at_c<typename Collection::JointModelTypes, I>::type>::type;

/// step(joint model of kind I, joint data of kind I) on the values at m and d.
template <typename Collection, typename Step, int I>
VELKOR_ALWAYS_INLINE void runJointStep(const void* m, void* d, Step& step) {
  typedef JointModelKind<Collection, I> JM;
  step(*static_cast<const JM*>(m), *static_cast<typename JM::JointDataDerived*>(d));
}
/// Whether Step's steps are compiled flattened (WideCopy::runFlat): a step type says so by a true
/// kFlatInWideCopies.
template <typename Step, typename = void>
struct FlatInWideCopies : std::false_type {};
template <typename Step>
struct FlatInWideCopies<Step, std::void_t<decltype(Step::kFlatInWideCopies)>>
    : std::bool_constant<bool(Step::kFlatInWideCopies)> {};

/// The step of each kind in the copy `Wide` of the passes, indexed by the kind's position in the variants:
/// the steps that the passes run this way are forced inline, so their whole arithmetic is compiled there.
template <int Wide, typename Collection, typename Step, std::size_t... I>
constexpr std::array<void (*)(const void*, void*, Step&), sizeof...(I)> jointStepTable(std::index_sequence<I...>) {
  typedef WideCopy<Wide, void(const void*, void*, Step&)> Copy;
  if constexpr (FlatInWideCopies<Step>::value)
    return {{&Copy::template runFlat<&runJointStep<Collection, Step, int(I)>>...}};
  else
    return {{&Copy::template run<&runJointStep<Collection, Step, int(I)>>...}};
}

/// Where one joint's model and data are, as the addresses of the values of their kind, with the kind's number.
struct JointAddresses {
  const void* m;
  void* d;
  int kind;
};

/// The addresses of jmodel's and jdata's values; boost::bad_get when jdata holds another kind. The addresses
/// are read without a visit of their kinds' steps (the compiler folds the address visits to a few
/// instructions).
template <typename S, int O, template <typename, int> class JC>
inline JointAddresses locateJoint(const JointModelTpl<S, O, JC>& jmodel, JointDataTpl<S, O, JC>& jdata) {
  void* d = matchingJointData(jmodel, jdata);
  return {boost::apply_visitor(VariantAddressVisitor<const void*>(), jmodel.toVariant()), d, jmodel.which()};
}

/// Runs step(joint model of kind K, joint data of kind K) on the joint at `at`: one indexed call, the kind's
/// step found in a table, so that no visitor function stands between the pass and the step. Wide picks the
/// copy of the steps (one that widePassCopy() allows).
template <int Wide, typename Collection, typename Step>
inline void runJointStepAt(const JointAddresses& at, Step& step) {
  enum { kinds = boost::mpl::size<typename Collection::JointModelTypes>::value };
  static constexpr std::array<void (*)(const void*, void*, Step&), kinds> table =
      jointStepTable<Wide, Collection, Step>(std::make_index_sequence<kinds>());
  table[std::size_t(at.kind)](at.m, at.d, step);
}

/// Runs step(joint model of kind K, joint data of kind K) for the kind K that jmodel holds; boost::bad_get
/// before anything is done when jdata holds another kind.
template <int Wide = kBaselinePasses, typename S, int O, template <typename, int> class JC, typename Step>
inline void visitJointPass(const JointModelTpl<S, O, JC>& jmodel, JointDataTpl<S, O, JC>& jdata, Step& step) {
  runJointStepAt<Wide, JC<S, O>>(locateJoint(jmodel, jdata), step);
}

/// passes(std::integral_constant<int, C>()) for C the widest copy of the passes that the processor runs and
/// Widest allows (a pass compiled in fewer copies passes Widest = kAvx2Passes): the passes hand C on to
/// visitJointPass<C>.
template <int Widest = kAvx2Passes, typename Passes>
inline decltype(auto) runWidestPasses(Passes&& passes) {
#if VELKOR_WIDE_PASSES
  const int copy = widePassCopy();
  if constexpr (Widest >= kAvx512Passes)
    if (copy >= kAvx512Passes) return passes(std::integral_constant<int, kAvx512Passes>());
  if (copy >= kAvx2Passes) return passes(std::integral_constant<int, kAvx2Passes>());
#endif
  return passes(std::integral_constant<int, kBaselinePasses>());
}

/// A joint's calc with the configuration, run for every joint ahead of the pass that uses it: the joints'
/// sines and cosines then follow one another instead of each holding up the start of its joint's step.
/// Mimic joints are left to the pass (which refuses them).
template <typename CV>
struct JointCalcStep {
  const CV& q;

  template <typename JM, typename JD>
  VELKOR_ALWAYS_INLINE void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (!IsMimicJoint<JM>::value) jmodel.calc(jdata, q);
  }
};

/// The number of the joint model kind JM in the collection's variant (the number of kinds when it is absent).
template <typename Collection, typename JM>
constexpr int jointKindNumber() {
  typedef typename Collection::JointModelTypes Kinds;
  return int(boost::mpl::distance<typename boost::mpl::begin<Kinds>::type,
                                  typename boost::mpl::find<Kinds, JM>::type>::value);
}

/// The kind numbers of the revolute joints about x, y and z in the collection's variant.
template <typename Collection>
struct RevoluteAxisKinds {
  typedef typename Collection::Scalar S;
  enum {
    O = Collection::Options,
    x = jointKindNumber<Collection, JointModelRevoluteTpl<S, O, 0>>(),
    y = jointKindNumber<Collection, JointModelRevoluteTpl<S, O, 1>>(),
    z = jointKindNumber<Collection, JointModelRevoluteTpl<S, O, 2>>()
  };
};

#if VELKOR_WIDE_PASSES && VELKOR_SINCOS4
/// The angles of revolute joints about a coordinate axis (most joints of most chains) gathered, then their sines
/// and cosines computed together: four at a time by math::sinCos4, eight by math::sinCos8 in the AVX-512 copy,
/// bit for bit each joint's own calc. Capacity is a multiple of four.
template <int Wide, int Capacity>
struct AxisAngleBatch {
  static_assert(Capacity % 4 == 0, "whole groups of four");
  double angles[Capacity], spare[2];
  double* out[Capacity];
  int pending = 0;

  /// The angle of a joint and the address of its (sin, cos) pair.
  VELKOR_ALWAYS_INLINE void add(double angle, double* sinCosPair) {
    angles[pending] = angle;
    out[pending] = sinCosPair;
    ++pending;
  }
  /// Computes and stores the pairs of the angles gathered, from the last group to the first: a backward pass
  /// then finds the pairs of its first steps (the last joints) ready while the other groups are computed.
  VELKOR_ALWAYS_INLINE void compute() {
    for (; pending % 4 != 0; ++pending) {
      angles[pending] = 0;
      out[pending] = spare;
    }
    int k = pending;
    // The AVX-512 copy takes eight at once (half the instructions of two groups of four).
    if constexpr (Wide >= kAvx512Passes) {
      for (; k % 8 != 0; k -= 4) math::sinCos4(angles + k - 4, out + k - 4);
      for (; k > 0; k -= 8) math::sinCos8(angles + k - 8, out + k - 8);
    }
    for (; k > 0; k -= 4) math::sinCos4(angles + k - 4, out + k - 4);
    pending = 0;
  }
};

/// f(joint model, joint data) with their types for the joint at `where` when it is a revolute joint about a
/// coordinate axis; false (f not called) for the other kinds.
template <typename Collection, typename F>
VELKOR_ALWAYS_INLINE bool withAxisRevoluteJoint(const JointAddresses& where, F&& f) {
  typedef RevoluteAxisKinds<Collection> R;
  auto run = [&](auto axis) VELKOR_INLINE_ATTRIBUTE {
    typedef JointModelRevoluteTpl<typename Collection::Scalar, Collection::Options, decltype(axis)::value> JM;
    typedef typename JM::JointDataDerived JD;
    typedef typename JD::Transformation_t T;
    static_assert(offsetof(T, m_cos) == offsetof(T, m_sin) + sizeof(double), "sine and cosine side by side");
    f(*static_cast<const JM*>(where.m), *static_cast<JD*>(where.d));
    return true;
  };
  if (where.kind == R::x) return run(std::integral_constant<int, 0>());
  if (where.kind == R::y) return run(std::integral_constant<int, 1>());
  if (where.kind == R::z) return run(std::integral_constant<int, 2>());
  return false;
}
#endif

/// JointCalcStep for the joints lo ... hi - 1, whose addresses land in at[0 ... hi - lo - 1]. In the wide
/// passes the revolute joints about a coordinate axis are not dispatched one by one: their sines and cosines
/// are computed by an AxisAngleBatch; the other kinds run their calc in the joints' order.
template <int Wide, typename Model, typename Data, typename CV>
VELKOR_ALWAYS_INLINE void calcJointRange(const Model& model, Data& data, const CV& q, JointIndex lo, JointIndex hi,
                                         JointAddresses* at) {
  typedef typename Model::JointCollection Collection;
  JointCalcStep<CV> calc{q};
#if VELKOR_WIDE_PASSES && VELKOR_SINCOS4
  typedef typename Model::Scalar S;
  if constexpr (Wide && std::is_same<S, double>::value) {
    // Up to kBatch angles gathered before any is computed: the groups of four then overlap (each one's
    // arithmetic is a long chain of dependent steps), where computing each group once gathered would wait
    // for one chain after the other.
    enum { kBatch = 32 };
    AxisAngleBatch<Wide, kBatch> batch;
    // The vectors' starts read once: the addresses stored below may alias them.
    const auto* jmodels = model.joints.data();
    auto* jdatas = data.joints.data();
    for (JointIndex i = lo; i < hi; ++i) {
      JointAddresses& where = at[i - lo];
      where = locateJoint(jmodels[i], jdatas[i]);
      const bool gathered = withAxisRevoluteJoint<Collection>(where, [&](const auto& jmodel, auto& jdata)
                                                                          VELKOR_INLINE_ATTRIBUTE {
        jmodel.checkConfiguration(q);
        const double angle = q[jmodel.idx_q()];
        jdata.joint_q[0] = angle;
        batch.add(angle, &jdata.M.sin());
        if (batch.pending == kBatch) batch.compute();
      });
      if (!gathered) runJointStepAt<Wide, Collection>(where, calc);
    }
    if (batch.pending > 0) batch.compute();
    return;
  }
#endif
  for (JointIndex i = lo; i < hi; ++i) {
    at[i - lo] = locateJoint(model.joints[i], data.joints[i]);
    runJointStepAt<Wide, Collection>(at[i - lo], calc);
  }
}

/// The number of joints whose calcs run before the first of their steps (calcThenStepBackwardBody): up to this
/// many, a Data that does not fit the model is refused before any step has written.
enum { kJointsCalcedAhead = 128 };

/// JointCalcStep for every joint but the universe.
template <int Wide, typename Model, typename Data, typename CV>
inline void calcJointsAhead(const Model& model, Data& data, const CV& q) {
  JointAddresses at[kJointsCalcedAhead];
  const JointIndex n = JointIndex(model.njoints);
  for (JointIndex lo = 1; lo < n; lo += kJointsCalcedAhead)
    calcJointRange<Wide>(model, data, q, lo, std::min<JointIndex>(n, lo + kJointsCalcedAhead), at);
}

/// The joints' calcs (as calcJointsAhead), then step(joint model, joint data) from the last joint to the
/// first, in blocks of kJointsCalcedAhead joints: a block's calcs, then its steps, which find each joint where
/// its calc found it (one visit and one check of the kinds per joint instead of two). Forced inline: the
/// caller's WideCopy compiles the whole loop in its copy, with what the caller does around it.
template <int Wide, typename Model, typename Data, typename CV, typename Step>
VELKOR_ALWAYS_INLINE void calcThenStepBackwardBody(const Model& model, Data& data, const CV& q, Step& step) {
  typedef typename Model::JointCollection Collection;
  JointAddresses at[kJointsCalcedAhead];
  for (JointIndex hi = JointIndex(model.njoints); hi > 1;) {
    const JointIndex lo = hi > JointIndex(kJointsCalcedAhead) ? hi - JointIndex(kJointsCalcedAhead) : 1;
    calcJointRange<Wide>(model, data, q, lo, hi, at);
    for (JointIndex i = hi; i-- > lo;) runJointStepAt<Wide, Collection>(at[i - lo], step);
    hi = lo;
  }
}

/// The same dispatch through a visit of the joint-model variant, for a pass whose steps are small enough for
/// the compiler to inline them all into the pass's loop (forward kinematics): no call per joint at all.
template <typename S, int O, template <typename, int> class JC, typename Step>
inline void visitJointPassInline(const JointModelTpl<S, O, JC>& jmodel, JointDataTpl<S, O, JC>& jdata, Step& step) {
  void* d = matchingJointData(jmodel, jdata);
  boost::apply_visitor(
      [&](const auto& jm) {
        typedef std::decay_t<decltype(jm)> JM;
        step(jm, *static_cast<typename JM::JointDataDerived*>(d));
      },
      jmodel.toVariant());
}

/// dst += m for a joint's compact motion (only its non-zero components are touched) or a plain motion.
template <typename S, int O, typename M>
inline void addMotion(MotionTpl<S, O>& dst, const M& m) {
  if constexpr (std::is_same<M, MotionZeroTpl<S, O>>::value) {
  } else if constexpr (std::is_same<M, MotionTpl<S, O>>::value) {
    dst += m;
  } else {
    m.addTo(dst);
  }
}

/// The action of a placement (R, p) on a set of force columns, in place: (R f, R n + p x R f) column by column.
template <typename S, int O, typename M6x>
inline void se3ActOnForceSetInPlace(const SE3Tpl<S, O>& X, M6x&& F) {
  for (Eigen::Index k = 0; k < F.cols(); ++k) {
    const Eigen::Matrix<S, 3, 1, O> lin = X.rotation() * F.col(k).template head<3>();
    const Eigen::Matrix<S, 3, 1, O> ang = X.rotation() * F.col(k).template tail<3>();
    F.col(k).template head<3>() = lin;
    F.col(k).template tail<3>() = ang + X.translation().cross(lin);
  }
}
/// dst = action of (R, p) on the force columns of src (no aliasing).
template <typename S, int O, typename M6xIn, typename M6xOut>
inline void se3ActOnForceSet(const SE3Tpl<S, O>& X, const Eigen::MatrixBase<M6xIn>& src, M6xOut&& dst) {
  dst.template topRows<3>().noalias() = X.rotation() * src.template topRows<3>();
  dst.template bottomRows<3>().noalias() = X.rotation() * src.template bottomRows<3>();
  for (Eigen::Index k = 0; k < src.cols(); ++k)
    dst.col(k).template tail<3>() += X.translation().cross(Eigen::Matrix<S, 3, 1, O>(dst.col(k).template head<3>()));
}

}  // namespace internal
}  // namespace velkor
