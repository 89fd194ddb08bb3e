#pragma once
// Definitions of the centre-of-mass algorithms declared in center-of-mass.hpp.

#include "velkor/macros.hpp"

namespace velkor {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computeTotalMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model) {
  Scalar mass = Scalar(0);
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) mass += model.inertias[i].mass();
  return mass;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computeTotalMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                        DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  data.mass[0] = computeTotalMass(model);
  return data.mass[0];
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void computeSubtreeMasses(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  data.mass[0] = Scalar(0);
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) data.mass[i] = model.inertias[i].mass();
  // A parent's index is below its children's: one backward sweep completes every subtree before its parent.
  for (JointIndex i = static_cast<JointIndex>(model.njoints) - 1; i > 0; --i) data.mass[model.parents[i]] += data.mass[i];
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const KinematicLevel level, const bool compute_subtree_coms) {
  typedef typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3 Vector3;
  const JointIndex njoints = static_cast<JointIndex>(model.njoints);
  const bool withVelocity = level >= VELOCITY, withAcceleration = level >= ACCELERATION;
  computeSubtreeMasses(model, data);
  data.com[0].setZero();
  if (withVelocity) data.vcom[0].setZero();
  if (withAcceleration) data.acom[0].setZero();
  // Mass-weighted position, velocity and acceleration of each body's centre of mass, world frame. In the body
  // frame, the point c moves with v + w x c and accelerates with a + dw x c + w x (v + w x c).
  for (JointIndex i = 1; i < njoints; ++i) {
    const Scalar m = model.inertias[i].mass();
    const Vector3& c = model.inertias[i].lever();
    const SE3Tpl<Scalar, Options>& oMi = data.oMi[i];
    data.com[i] = m * oMi.act(c);
    if (withVelocity) {
      const Vector3 vc = data.v[i].linear() + data.v[i].angular().cross(c);
      data.vcom[i] = m * (oMi.rotation() * vc);
      if (withAcceleration) {
        const Vector3 ac = data.a[i].linear() + data.a[i].angular().cross(c) + data.v[i].angular().cross(vc);
        data.acom[i] = m * (oMi.rotation() * ac);
      }
    }
  }
  for (JointIndex i = njoints - 1; i > 0; --i) {
    const JointIndex target = compute_subtree_coms ? model.parents[i] : 0;
    data.com[target] += data.com[i];
    if (withVelocity) data.vcom[target] += data.vcom[i];
    if (withAcceleration) data.acom[target] += data.acom[i];
  }
  const JointIndex last = compute_subtree_coms ? njoints : 1;
  for (JointIndex i = 0; i < last; ++i) {
    if (data.mass[i] <= Scalar(0)) continue;  // a massless subtree keeps a zero centre
    const Scalar inv = Scalar(1) / data.mass[i];
    data.com[i] *= inv;
    if (withVelocity) data.vcom[i] *= inv;
    if (withAcceleration) data.acom[i] *= inv;
  }
  return data.com[0];
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const bool compute_subtree_coms) {
  return centerOfMass(model, data, POSITION, compute_subtree_coms);
}

namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const bool compute_subtree_coms) {
  forwardKinematics(model, data, q.derived());
  return ::velkor::centerOfMass(model, data, POSITION, compute_subtree_coms);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v,
    const bool compute_subtree_coms) {
  forwardKinematics(model, data, q.derived(), v.derived());
  return ::velkor::centerOfMass(model, data, VELOCITY, compute_subtree_coms);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a, const bool compute_subtree_coms) {
  forwardKinematics(model, data, q.derived(), v.derived(), a.derived());
  return ::velkor::centerOfMass(model, data, ACCELERATION, compute_subtree_coms);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix3x& jacobianCenterOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const bool /*compute_subtree_coms*/) {
  computeJointJacobians(model, data, q.derived());
  // Each joint moves the centre of mass of its subtree: its columns are the velocities of that point, weighted
  // by the subtree's share of the total mass.
  ::velkor::centerOfMass(model, data, POSITION, true);
  data.Jcom.setZero();
  if (data.mass[0] <= Scalar(0)) return data.Jcom;
  for (JointIndex j = 1; j < static_cast<JointIndex>(model.njoints); ++j) {
    const Scalar share = data.mass[j] / data.mass[0];
    const int col = model.idx_vExtendeds[j], out = model.joints[j].idx_v();
    for (int k = 0; k < model.nvExtendeds[j]; ++k) {
      const auto lin = data.J.col(col + k).template head<3>();
      const auto ang = data.J.col(col + k).template tail<3>();
      data.Jcom.col(out + k) += share * (lin + ang.cross(data.com[j]));
    }
  }
  return data.Jcom;
}

}  // namespace impl
}  // namespace velkor
