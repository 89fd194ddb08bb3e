#pragma once
// Definitions of the forward kinematics declared in kinematics.hpp.

#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// S·x for the joint's motion subspace S and its segment x of a tangent vector, as a plain motion.
template <typename S, int O, template <typename, int> class JC, typename TangentVectorType>
MotionTpl<S, O> jointSubspaceTimes(const JointModelTpl<S, O, JC>& jmodel, const JointDataTpl<S, O, JC>& jdata,
                                   const Eigen::MatrixBase<TangentVectorType>& x) {
  typedef Eigen::Matrix<S, 6, 1, O> Vector6;
  return boost::apply_visitor(
      [&](const auto& jd) {
        Vector6 res = jd.S.matrix() * x.segment(jmodel.idx_v(), jmodel.nv());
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
  data.oMi[0].setIdentity();
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
    const JointIndex parent = model.parents[i];
    model.joints[i].calc(data.joints[i], q.derived());
    data.liMi[i] = model.jointPlacements[i] * jointDataPlacement(data.joints[i]);
    data.oMi[i] = parent > 0 ? data.oMi[parent] * data.liMi[i] : data.liMi[i];
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
void forwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<ConfigVectorType>& q,
                       const Eigen::MatrixBase<TangentVectorType>& v) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  data.oMi[0].setIdentity();
  data.v[0].setZero();
  data.ov[0].setZero();
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
    const JointIndex parent = model.parents[i];
    model.joints[i].calc(data.joints[i], q.derived(), v.derived());
    data.liMi[i] = model.jointPlacements[i] * jointDataPlacement(data.joints[i]);
    data.v[i] = jointDataVelocity(data.joints[i]);
    if (parent > 0) {
      data.oMi[i] = data.oMi[parent] * data.liMi[i];
      data.v[i] += data.liMi[i].actInv(data.v[parent]);
    } else {
      data.oMi[i] = data.liMi[i];
    }
    data.ov[i] = data.oMi[i].act(data.v[i]);
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
void forwardKinematics(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                       DataTpl<Scalar, Options, JointCollectionTpl>& data, const Eigen::MatrixBase<ConfigVectorType>& q,
                       const Eigen::MatrixBase<TangentVectorType1>& v, const Eigen::MatrixBase<TangentVectorType2>& a) {
  typedef MotionTpl<Scalar, Options> Motion;
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(a.size(), model.nv, "The acceleration vector is not of right size");
  data.oMi[0].setIdentity();
  data.v[0].setZero();
  data.ov[0].setZero();
  data.a[0].setZero();
  data.oa[0].setZero();
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
    const JointIndex parent = model.parents[i];
    model.joints[i].calc(data.joints[i], q.derived(), v.derived());
    data.liMi[i] = model.jointPlacements[i] * jointDataPlacement(data.joints[i]);
    const Motion vJ = jointDataVelocity(data.joints[i]);
    data.v[i] = vJ;
    // a_i = iXp a_p + S a_J + c_J + v_i x v_J: the joint's own terms and the transport of the parent's motion.
    data.a[i] = internal::jointSubspaceTimes(model.joints[i], data.joints[i], a.derived()) +
                jointDataBiasAcceleration(data.joints[i]);
    if (parent > 0) {
      data.oMi[i] = data.oMi[parent] * data.liMi[i];
      data.v[i] += data.liMi[i].actInv(data.v[parent]);
      data.a[i] += data.liMi[i].actInv(data.a[parent]);
    } else {
      data.oMi[i] = data.liMi[i];
    }
    data.a[i] += data.v[i].cross(vJ);
    data.ov[i] = data.oMi[i].act(data.v[i]);
    data.oa[i] = data.oMi[i].act(data.a[i]);
  }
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
