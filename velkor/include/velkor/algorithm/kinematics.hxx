#pragma once
// Definitions of the forward kinematics declared in kinematics.hpp.

#include <type_traits>

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/algorithm/extras/placement-views.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// S·x for the joint's motion subspace S and its segment x of a tangent vector, as a plain motion. The segment
/// has one entry per column of S: a mimic joint (nv 0) reads the coordinate of the joint it follows.
template <typename S, int O, template <typename, int> class JC, typename TangentVectorType>
MotionTpl<S, O> jointSubspaceTimes(const JointModelTpl<S, O, JC>& jmodel, const JointDataTpl<S, O, JC>& jdata,
                                   const Eigen::MatrixBase<TangentVectorType>& x) {
  typedef Eigen::Matrix<S, 6, 1, O> Vector6;
  return boost::apply_visitor(
      [&](const auto& jd) {
        Vector6 res = jd.S.matrix() * x.segment(jmodel.idx_v(), jmodel.nvExtended());
        return MotionTpl<S, O>(res);
      },
      jdata.toVariant());
}

/// A motion `m` of a body whose frame sits at oMi, seen from the frame at oMi·iMf, expressed in `rf`.
template <typename S, int O>
MotionTpl<S, O> motionInFrame(const SE3Tpl<S, O>& oMi, const SE3Tpl<S, O>& iMf, const MotionTpl<S, O>& m,
                              const ReferenceFrame rf) {
  checkReferenceFrame(rf);
  switch (rf) {
    case WORLD:
      return oMi.act(m);
    case LOCAL_WORLD_ALIGNED: {
      // Same origin as the local frame, world axes: rotate the local motion only.
      const MotionTpl<S, O> local = iMf.actInv(m);
      const Eigen::Matrix<S, 3, 3, O> oRf = oMi.rotation() * iMf.rotation();
      return MotionTpl<S, O>(oRf * local.linear(), oRf * local.angular());
    }
    case LOCAL:
    default:
      return iMf.actInv(m);
  }
}

/// The classical acceleration from a spatial velocity and acceleration expressed in one frame: the linear
/// part gains the cross product of the angular and linear velocities.
template <typename S, int O>
MotionTpl<S, O> classicalAcceleration(const MotionTpl<S, O>& v, const MotionTpl<S, O>& a) {
  MotionTpl<S, O> res = a;
  res.linear() += v.angular().cross(v.linear());
  return res;
}

/// Throws std::invalid_argument unless `joint_id` names a joint of `model`.
template <typename S, int O, template <typename, int> class JC>
void checkJointId(const ModelTpl<S, O, JC>& model, const JointIndex joint_id) {
  const JointIndex njoints = static_cast<JointIndex>(model.njoints);
  VELKOR_CHECK_INPUT_ARGUMENT(joint_id < njoints);
}

/// S·x for one joint of a known kind: fixed-size for the kinds of fixed dimension; a mimic reads the
/// coordinates of the joint it follows through its scaled subspace.
template <typename S, int O, template <typename, int> class JC, typename JM, typename JD, typename TangentVectorType>
inline MotionTpl<S, O> subspaceTimesSegment(const JM& jmodel, const JD& jd, const Eigen::MatrixBase<TangentVectorType>& x) {
  if constexpr (std::is_same<JM, JointModelCompositeTpl<S, O, JC>>::value ||
                std::is_same<JM, JointModelMimicTpl<S, O, JC>>::value) {
    const Eigen::Matrix<S, 6, 1, O> res = jd.S.matrix() * x.segment(jmodel.idx_v(), jmodel.nvExtended());
    return MotionTpl<S, O>(res);
  } else {
    const Eigen::Matrix<S, 6, 1, O> res = jd.S.matrix() * x.template segment<JM::NV>(jmodel.idx_v());
    return MotionTpl<S, O>(res);
  }
}

// Spatial operations of the recursive passes, written out on the coefficients and forced inline: through the
// general spatial classes each of them is a call of its own, which costs more than the arithmetic.
#define VELKOR_MOTION_OPS_INLINE VELKOR_ALWAYS_INLINE
namespace motion_ops {

/// out = M^-1 m for a motion m: (R^T (v - p x w), R^T w).
template <typename S, int O>
VELKOR_MOTION_OPS_INLINE void motionActInv(const SE3Tpl<S, O>& M, const MotionTpl<S, O>& m, MotionTpl<S, O>& out) {
  const auto& R = M.rotation();
  const auto& p = M.translation();
  const S* x = m.toVector().data();
  S* y = out.toVector().data();
  const S t0 = x[0] - (p[1] * x[5] - p[2] * x[4]);
  const S t1 = x[1] - (p[2] * x[3] - p[0] * x[5]);
  const S t2 = x[2] - (p[0] * x[4] - p[1] * x[3]);
  for (int k = 0; k < 3; ++k) {
    y[k] = R(0, k) * t0 + R(1, k) * t1 + R(2, k) * t2;
    y[3 + k] = R(0, k) * x[3] + R(1, k) * x[4] + R(2, k) * x[5];
  }
}
/// out += a x b for motions: (wa x vb + va x wb, wa x wb).
template <typename S, int O>
VELKOR_MOTION_OPS_INLINE void motionCrossAdd(const MotionTpl<S, O>& a, const MotionTpl<S, O>& b, MotionTpl<S, O>& out) {
  const S* x = a.toVector().data();
  const S* z = b.toVector().data();
  S* y = out.toVector().data();
  y[0] += x[4] * z[2] - x[5] * z[1] + x[1] * z[5] - x[2] * z[4];
  y[1] += x[5] * z[0] - x[3] * z[2] + x[2] * z[3] - x[0] * z[5];
  y[2] += x[3] * z[1] - x[4] * z[0] + x[0] * z[4] - x[1] * z[3];
  y[3] += x[4] * z[5] - x[5] * z[4];
  y[4] += x[5] * z[3] - x[3] * z[5];
  y[5] += x[3] * z[4] - x[4] * z[3];
}
/// out = A B for two plain placements (out must not alias A or B).
template <typename S, int O>
VELKOR_MOTION_OPS_INLINE void composePlacements(const SE3Tpl<S, O>& A, const SE3Tpl<S, O>& B, SE3Tpl<S, O>& out) {
  const auto& R = A.rotation();
  const auto& Rb = B.rotation();
  const auto& pb = B.translation();
  auto& Ro = out.rotation();
  auto& po = out.translation();
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 3; ++col)
      Ro(r, col) = R(r, 0) * Rb(0, col) + R(r, 1) * Rb(1, col) + R(r, 2) * Rb(2, col);
    po[r] = A.translation()[r] + R(r, 0) * pb[0] + R(r, 1) * pb[1] + R(r, 2) * pb[2];
  }
}

/// out = P * M for the joint's own placement M: a rotation about a coordinate axis turns two columns of P's
/// rotation; any other kind through its plain placement.
template <typename S, int O, typename T>
VELKOR_MOTION_OPS_INLINE void composeJointPlacement(const SE3Tpl<S, O>& P, const T& M, SE3Tpl<S, O>& out) {
  if constexpr (IsRevoluteTransform<T>::value) {
    enum { k = IsRevoluteTransform<T>::Axis, i = (k + 1) % 3, j = (k + 2) % 3 };
    const S c = M.cos(), s = M.sin();
    const auto& R = P.rotation();
    auto& Ro = out.rotation();
    for (int r = 0; r < 3; ++r) {
      Ro(r, k) = R(r, k);
      Ro(r, i) = c * R(r, i) + s * R(r, j);
      Ro(r, j) = c * R(r, j) - s * R(r, i);
    }
    out.translation() = P.translation();
  } else {
    composePlacements(P, toPlainPlacement(M), out);
  }
}

/// out = X for the axis view of a joint's placement in its parent: the elementary rotation by (c, s) about K
/// and the translation, as composeJointPlacement writes them for a pure-translation joint placement.
template <typename S, int O, int K>
VELKOR_MOTION_OPS_INLINE void writeAxisPlacement(const placement::Axis<S, K>& X, SE3Tpl<S, O>& out) {
  enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  auto& R = out.rotation();
  R(K, K) = S(1);
  R(i1, K) = S(0);
  R(i2, K) = S(0);
  R(K, i1) = S(0);
  R(K, i2) = S(0);
  R(i1, i1) = X.c;
  R(i2, i1) = X.s;
  R(i1, i2) = -X.s;
  R(i2, i2) = X.c;
  S* p = out.translation().data();
  p[0] = X.t[0];
  p[1] = X.t[1];
  p[2] = X.t[2];
}

/// out = x for six coefficients, written out (a loop of copies may become a block copy, slow at this size).
template <typename S, int O>
VELKOR_MOTION_OPS_INLINE void store6(const S* x, MotionTpl<S, O>& out) {
  S* y = out.toVector().data();
  y[0] = x[0];
  y[1] = x[1];
  y[2] = x[2];
  y[3] = x[3];
  y[4] = x[4];
  y[5] = x[5];
}

}  // namespace motion_ops

/// One joint rotating about the coordinate axis K whose placement in its parent is a pure translation, through
/// the axis view of liMi: oMi = oMp liMi turns two columns of the parent's rotation, v_i = X^-1 v_p + w e_K and
/// a_i = X^-1 a_p + a_J e_K + v_i x (w e_K).
template <int Level, int K, typename Model, typename Data, typename JD, typename TA>
VELKOR_MOTION_OPS_INLINE void forwardKinematicsAxisBody(const Model& model, Data& data, const JointIndex i,
                                                        const JD& jd, const TA* a, const int idx_v) {
  typedef typename Model::Scalar S;
  enum { i1 = (K + 1) % 3, i2 = (K + 2) % 3 };
  // Straight-line code on the coefficients: every result is computed from the parent's quantities before the
  // first store, and nothing goes through a loop the compiler could turn into a block copy.
  const JointIndex parent = model.parents[i];
  const placement::Axis<S, K> X{jd.M.cos(), jd.M.sin(), model.jointPlacements[i].translation().data()};
  const S c = X.c, s = X.s;
  const S* t = X.t;
  // oMi = oMp liMi (oMi[0] is the identity, which this reproduces exactly).
  const auto& Rp = data.oMi[parent].rotation();
  const S* pp = data.oMi[parent].translation().data();
  S Ro[3][3], po[3];
#pragma GCC unroll 3
  for (int r = 0; r < 3; ++r) {
    const S rk = Rp.coeff(r, K), r1 = Rp.coeff(r, i1), r2 = Rp.coeff(r, i2);
    Ro[r][K] = rk;
    Ro[r][i1] = c * r1 + s * r2;
    Ro[r][i2] = c * r2 - s * r1;
    po[r] = pp[r] + Rp.coeff(r, 0) * t[0] + Rp.coeff(r, 1) * t[1] + Rp.coeff(r, 2) * t[2];
  }
  S vi[6], ai[6];
  if constexpr (Level >= 1) {
    const S w = jd.v.angularRate();
    // v_i = X^-1 v_p + w e_K (v_0 = 0).
    placement::motionActInvFromParent(X, parent > 0 ? data.v[parent].toVector().data() : nullptr, vi);
    vi[3 + K] += w;
    if constexpr (Level >= 2) {
      // a_i = X^-1 a_p + a_J e_K + v_i x (w e_K) (a_0 = 0).
      placement::motionActInvFromParent(X, parent > 0 ? data.a[parent].toVector().data() : nullptr, ai);
      ai[3 + K] += (*a)[idx_v];
      placement::addAxisVelocityProduct<K>(vi, w, ai);
    }
  }
  // The stores.
  motion_ops::writeAxisPlacement(X, data.liMi[i]);
  {
    auto& R = data.oMi[i].rotation();
    S* p = data.oMi[i].translation().data();
    R(0, 0) = Ro[0][0];
    R(1, 0) = Ro[1][0];
    R(2, 0) = Ro[2][0];
    R(0, 1) = Ro[0][1];
    R(1, 1) = Ro[1][1];
    R(2, 1) = Ro[2][1];
    R(0, 2) = Ro[0][2];
    R(1, 2) = Ro[1][2];
    R(2, 2) = Ro[2][2];
    p[0] = po[0];
    p[1] = po[1];
    p[2] = po[2];
  }
  if constexpr (Level >= 1) motion_ops::store6(vi, data.v[i]);
  if constexpr (Level >= 2) motion_ops::store6(ai, data.a[i]);
}

/// One joint of the forward kinematics of a kind with its own coordinates (not a mimic, not a composite),
/// once its calc has run: liMi and oMi; then v at level 1; then a at level 2, as
/// a_i = iXp a_p + S a_J + c_J + v_i x v_J.
template <int Level, typename Model, typename Data, typename JD, typename TA>
VELKOR_MOTION_OPS_INLINE void forwardKinematicsBody(const Model& model, Data& data, const JointIndex i, const JD& jd,
                                                    const TA* a, const int idx_v) {
  typedef typename Model::Motion Motion;
  if constexpr (IsRevoluteTransform<std::decay_t<decltype(jd.M)>>::value &&
                IsRevoluteMotion<std::decay_t<decltype(jd.v)>>::value) {
    if (placement::isPureTranslation(model.jointPlacements[i])) {
      forwardKinematicsAxisBody<Level, IsRevoluteTransform<std::decay_t<decltype(jd.M)>>::Axis>(model, data, i, jd,
                                                                                               a, idx_v);
      return;
    }
  }
  const JointIndex parent = model.parents[i];
  auto& liMi = data.liMi[i];
  auto& oMi = data.oMi[i];
  motion_ops::composeJointPlacement(model.jointPlacements[i], jd.M, liMi);
  if (parent > 0)
    motion_ops::composePlacements(data.oMi[parent], liMi, oMi);
  else
    oMi = liMi;
  if constexpr (Level >= 1) {
    Motion& vi = data.v[i];
    if constexpr (IsRevoluteMotion<std::decay_t<decltype(jd.v)>>::value) {
      // Rotation about a coordinate axis k: S v_J and S a_J touch one angular entry, v_i x v_J two entries of
      // each half, and the bias is zero.
      enum { k = IsRevoluteMotion<std::decay_t<decltype(jd.v)>>::Axis, i1 = (k + 1) % 3, i2 = (k + 2) % 3 };
      const typename Model::Scalar w = jd.v.angularRate();
      if (parent > 0)
        motion_ops::motionActInv(liMi, data.v[parent], vi);
      else
        vi.setZero();
      vi.angular()[k] += w;
      if constexpr (Level >= 2) {
        Motion& ai = data.a[i];
        if (parent > 0)
          motion_ops::motionActInv(liMi, data.a[parent], ai);
        else
          ai.setZero();
        ai.angular()[k] += (*a)[idx_v];
        ai.linear()[i1] += vi.linear()[i2] * w;
        ai.linear()[i2] -= vi.linear()[i1] * w;
        ai.angular()[i1] += vi.angular()[i2] * w;
        ai.angular()[i2] -= vi.angular()[i1] * w;
      }
    } else {
      Motion vJ = Motion::Zero();
      addMotion(vJ, jd.v);
      if (parent > 0) {
        motion_ops::motionActInv(liMi, data.v[parent], vi);
        vi += vJ;
      } else {
        vi = vJ;
      }
      if constexpr (Level >= 2) {
        enum { NV = JointDataNV<JD>::value };
        Motion& ai = data.a[i];
        if (parent > 0)
          motion_ops::motionActInv(liMi, data.a[parent], ai);
        else
          ai.setZero();
        addMotion(ai, jd.S * jointSegment<NV>(*a, idx_v, NV));
        addMotion(ai, jd.c);
        motion_ops::motionCrossAdd(vi, vJ, ai);
      }
    }
  }
}

/// One joint of the forward kinematics, run on the joint's own kind so that its calc, placement, velocity and
/// bias are used without a further dispatch. Level 0: placements; 1: and velocities; 2: and accelerations.
template <int Level, typename S, int O, template <typename, int> class JC, typename CV, typename TV1, typename TV2>
struct ForwardKinematicsStep {
  typedef ModelTpl<S, O, JC> Model;
  typedef DataTpl<S, O, JC> Data;
  typedef MotionTpl<S, O> Motion;

  const Model& model;
  Data& data;
  const CV& q;
  const TV1* v;
  const TV2* a;
  JointIndex i;

  template <typename JM, typename JD>
  VELKOR_INLINE_ATTRIBUTE void operator()(const JM& jmodel, JD& jd) const {
    if constexpr (Level == 0)
      jmodel.calc(jd, q);
    else
      jmodel.calc(jd, q, *v);
    if constexpr (!IsMimicJoint<JM>::value && !std::is_same<JM, JointModelCompositeTpl<S, O, JC>>::value) {
      forwardKinematicsBody<Level>(model, data, i, jd, a, jmodel.idx_v());
    } else {
      // A mimic answers for the kind it wraps, driven by the coordinates of the joint it follows; a composite
      // has a dynamic size. Both through their plain placement, velocity and bias.
      const JointIndex parent = model.parents[i];
      SE3Tpl<S, O>& liMi = data.liMi[i];
      SE3Tpl<S, O>& oMi = data.oMi[i];
      liMi = model.jointPlacements[i] * placementOf(jd);
      oMi = parent > 0 ? data.oMi[parent] * liMi : liMi;
      if constexpr (Level >= 1) {
        const Motion vJ = velocityOf(jd);
        Motion& vi = data.v[i];
        vi = vJ;
        if (parent > 0) vi += liMi.actInv(data.v[parent]);
        if constexpr (Level >= 2) {
          Motion& ai = data.a[i];
          ai = subspaceTimesSegment<S, O, JC>(jmodel, jd, *a);
          ai += biasOf(jd);
          if (parent > 0) ai += liMi.actInv(data.a[parent]);
          ai += vi.cross(vJ);
        }
      }
    }
  }
};

/// The forward kinematics at the given level over every joint, in joint order.
template <int Level, typename S, int O, template <typename, int> class JC, typename CV, typename TV1, typename TV2>
void forwardKinematicsPass(const ModelTpl<S, O, JC>& model, DataTpl<S, O, JC>& data, const CV& q, const TV1* v,
                           const TV2* a) {
  data.oMi[0].setIdentity();
  if constexpr (Level >= 1) data.v[0].setZero();
  if constexpr (Level >= 2) data.a[0].setZero();
  ForwardKinematicsStep<Level, S, O, JC, CV, TV1, TV2> step{model, data, q, v, a, 0};
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
    step.i = i;
    visitJointPassInline(model.joints[i], data.joints[i], step);
  }
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void updateGlobalPlacements(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                            DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  data.oMi[0].setIdentity();
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
    const JointIndex parent = model.parents[i];
    data.oMi[i] = parent > 0 ? data.oMi[parent] * data.liMi[i] : data.liMi[i];
  }
}

namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
void forwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data,
                       const Eigen::MatrixBase<ConfigVectorType>& q) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  typedef internal::VectorViewType<ConfigVectorType> CV;
  internal::forwardKinematicsPass<0>(model, data, internal::vectorView(q), static_cast<const CV*>(nullptr),
                                     static_cast<const CV*>(nullptr));
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
void forwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<ConfigVectorType>& q,
                       const Eigen::MatrixBase<TangentVectorType>& v) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  const auto& vv = internal::vectorView(v);
  internal::forwardKinematicsPass<1>(model, data, internal::vectorView(q), &vv,
                                     static_cast<const internal::VectorViewType<TangentVectorType>*>(nullptr));
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void forwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<ConfigVectorType>& q,
                       const Eigen::MatrixBase<TangentVectorType1>& v, const Eigen::MatrixBase<TangentVectorType2>& a) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(a.size(), model.nv, "The acceleration vector is not of right size");
  const auto& vv = internal::vectorView(v);
  const auto& av = internal::vectorView(a);
  internal::forwardKinematicsPass<2>(model, data, internal::vectorView(q), &vv, &av);
}

}  // namespace impl

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getVelocity(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                       const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                       const JointIndex joint_id, const ReferenceFrame rf) {
  internal::checkJointId(model, joint_id);
  return internal::motionInFrame(data.oMi[joint_id], SE3Tpl<Scalar, Options>::Identity(), data.v[joint_id], rf);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                           const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                           const JointIndex joint_id, const ReferenceFrame rf) {
  internal::checkJointId(model, joint_id);
  return internal::motionInFrame(data.oMi[joint_id], SE3Tpl<Scalar, Options>::Identity(), data.a[joint_id], rf);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
MotionTpl<Scalar, Options> getClassicalAcceleration(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                                    const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                                    const JointIndex joint_id, const ReferenceFrame rf) {
  return internal::classicalAcceleration(getVelocity(model, data, joint_id, rf),
                                         getAcceleration(model, data, joint_id, rf));
}

}  // namespace velkor
