#pragma once
// Definitions of the forward kinematics declared in kinematics.hpp.

#include <type_traits>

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

/// One joint of the forward kinematics, run on the joint's own kind so that its calc, placement, velocity and
/// bias are used without a further dispatch. Level 0: placements; 1: and velocities; 2: and accelerations.
template <int Level, typename S, int O, template <typename, int> class JC, typename CV, typename TV1, typename TV2>
struct ForwardKinematicsStep : boost::static_visitor<void> {
  typedef ModelTpl<S, O, JC> Model;
  typedef DataTpl<S, O, JC> Data;
  typedef MotionTpl<S, O> Motion;

  ForwardKinematicsStep(const Model& m, Data& d, JointIndex i_, void* jd, const CV& q_, const TV1* v_,
                        const TV2* a_)
      : model(m), data(d), i(i_), jdata(jd), q(q_), v(v_), a(a_) {}

  template <typename JM>
  void operator()(const JM& jmodel) const {
    auto& jd = *static_cast<typename JM::JointDataDerived*>(jdata);
    const JointIndex parent = model.parents[i];
    if constexpr (Level == 0)
      jmodel.calc(jd, q);
    else
      jmodel.calc(jd, q, *v);
    SE3Tpl<S, O>& liMi = data.liMi[i];
    SE3Tpl<S, O>& oMi = data.oMi[i];
    liMi = model.jointPlacements[i] * placementOf(jd);
    oMi = parent > 0 ? data.oMi[parent] * liMi : liMi;
    if constexpr (Level >= 1) {
      const Motion vJ = velocityOf(jd);
      Motion& vi = data.v[i];
      vi = vJ;
      if (parent > 0) vi += liMi.actInv(data.v[parent]);
      data.ov[i] = oMi.act(vi);
      if constexpr (Level >= 2) {
        // a_i = iXp a_p + S a_J + c_J + v_i x v_J: the joint's own terms and the transport of the parent's motion.
        Motion& ai = data.a[i];
        ai = subspaceTimesSegment<S, O, JC>(jmodel, jd, *a);
        ai += biasOf(jd);
        if (parent > 0) ai += liMi.actInv(data.a[parent]);
        ai += vi.cross(vJ);
        data.oa[i] = oMi.act(ai);
      }
    }
  }

  const Model& model;
  Data& data;
  JointIndex i;
  void* jdata;
  const CV& q;
  const TV1* v;
  const TV2* a;
};

/// The forward kinematics at the given level over every joint, in joint order.
template <int Level, typename S, int O, template <typename, int> class JC, typename CV, typename TV1, typename TV2>
void forwardKinematicsPass(const ModelTpl<S, O, JC>& model, DataTpl<S, O, JC>& data, const CV& q, const TV1* v,
                           const TV2* a) {
  data.oMi[0].setIdentity();
  if constexpr (Level >= 1) {
    data.v[0].setZero();
    data.ov[0].setZero();
  }
  if constexpr (Level >= 2) {
    data.a[0].setZero();
    data.oa[0].setZero();
  }
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
    void* jd = matchingJointData(model.joints[i], data.joints[i]);
    boost::apply_visitor(ForwardKinematicsStep<Level, S, O, JC, CV, TV1, TV2>(model, data, i, jd, q, v, a),
                         model.joints[i].toVariant());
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
  internal::forwardKinematicsPass<0>(model, data, q.derived(), static_cast<const ConfigVectorType*>(nullptr),
                                     static_cast<const ConfigVectorType*>(nullptr));
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
void forwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<ConfigVectorType>& q,
                       const Eigen::MatrixBase<TangentVectorType>& v) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  internal::forwardKinematicsPass<1>(model, data, q.derived(), &v.derived(),
                                     static_cast<const TangentVectorType*>(nullptr));
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void forwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<ConfigVectorType>& q,
                       const Eigen::MatrixBase<TangentVectorType1>& v, const Eigen::MatrixBase<TangentVectorType2>& a) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(a.size(), model.nv, "The acceleration vector is not of right size");
  internal::forwardKinematicsPass<2>(model, data, q.derived(), &v.derived(), &a.derived());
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
