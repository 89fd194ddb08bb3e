#pragma once
// The dispatch shared by the recursive algorithms: one visit of the joint-model variant per joint and pass,
// handing the step the joint model and the joint data of the same kind, both with their concrete types.

#include <type_traits>

#include <boost/variant.hpp>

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

/// Runs step(joint model of kind K, joint data of kind K) for the kind K that jmodel holds; boost::bad_get
/// before anything is done when jdata holds another kind.
template <typename S, int O, template <typename, int> class JC, typename Step>
inline void visitJointPass(const JointModelTpl<S, O, JC>& jmodel, JointDataTpl<S, O, JC>& jdata, Step& step) {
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
