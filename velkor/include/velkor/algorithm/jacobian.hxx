#pragma once
// Definitions of the joint Jacobians declared in jacobian.hpp.

#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// Writes into the columns of `J` starting at `col` the joint's motion subspace moved by the placement M
/// (each column is the motion M·S_k).
template <typename S, int O, template <typename, int> class JC, typename Matrix6xLike>
void placedSubspace(const JointDataTpl<S, O, JC>& jdata, const SE3Tpl<S, O>& M, const int col,
                    const Eigen::MatrixBase<Matrix6xLike>& J_) {
  Matrix6xLike& J = const_cast<Matrix6xLike&>(J_.derived());
  boost::apply_visitor(
      [&](const auto& jd) {
        const auto& Sm = jd.S.matrix();
        for (Eigen::Index k = 0; k < Sm.cols(); ++k) {
          const auto lin = Sm.col(k).template head<3>();
          const auto ang = Sm.col(k).template tail<3>();
          J.col(col + k).template tail<3>().noalias() = M.rotation() * ang;
          J.col(col + k).template head<3>().noalias() = M.rotation() * lin;
          J.col(col + k).template head<3>() += M.translation().cross(J.col(col + k).template tail<3>().eval());
        }
      },
      jdata.toVariant());
}

/// J (6 x nv) of a frame at oMf carried by joint `joint_id`, in `rf`, from the world columns of data.J.
template <typename S, int O, template <typename, int> class JC, typename Matrix6xLike>
void jacobianAtPlacement(const ModelTpl<S, O, JC>& model, const DataTpl<S, O, JC>& data, const JointIndex joint_id,
                         const SE3Tpl<S, O>& oMf, const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& J_) {
  Matrix6xLike& J = const_cast<Matrix6xLike&>(J_.derived());
  VELKOR_CHECK_ARGUMENT_SIZE(J.cols(), model.nv, "The output Jacobian is not of right size");
  J.setZero();
  for (const JointIndex j : model.supports[joint_id]) {
    if (j == 0) continue;
    const int col = model.idx_vExtendeds[j], n = model.nvExtendeds[j], out = model.joints[j].idx_v();
    for (int k = 0; k < n; ++k) {
      const auto lin = data.J.col(col + k).template head<3>();
      const auto ang = data.J.col(col + k).template tail<3>();
      // A mimic joint owns no column: its world column adds to the one of the joint it follows.
      switch (rf) {
        case WORLD:
          J.col(out + k) += data.J.col(col + k);
          break;
        case LOCAL_WORLD_ALIGNED:
          J.col(out + k).template head<3>() += lin - oMf.translation().cross(ang);
          J.col(out + k).template tail<3>() += ang;
          break;
        case LOCAL:
        default:
          J.col(out + k).template head<3>() +=
              oMf.rotation().transpose() * (lin - oMf.translation().cross(ang));
          J.col(out + k).template tail<3>() += oMf.rotation().transpose() * ang;
          break;
      }
    }
  }
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& computeJointJacobians(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i)
    internal::placedSubspace(data.joints[i], data.oMi[i], model.idx_vExtendeds[i], data.J);
  return data.J;
}

namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& computeJointJacobians(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q) {
  forwardKinematics(model, data, q.derived());
  return ::velkor::computeJointJacobians(model, data);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getJointJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                      const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                      const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& J) {
  internal::checkJointId(model, joint_id);
  internal::jacobianAtPlacement(model, data, joint_id, data.oMi[joint_id], rf, J);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename Matrix6xLike>
void computeJointJacobian(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data,
                          const Eigen::MatrixBase<ConfigVectorType>& q, const JointIndex joint_id,
                          const Eigen::MatrixBase<Matrix6xLike>& J) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  internal::checkJointId(model, joint_id);
  // Only the joints on the path from the root to joint_id move it: place them, fill their columns of data.J.
  data.oMi[0].setIdentity();
  for (const JointIndex i : model.supports[joint_id]) {
    if (i == 0) continue;
    const JointIndex parent = model.parents[i];
    model.joints[i].calc(data.joints[i], q.derived());
    data.liMi[i] = model.jointPlacements[i] * jointDataPlacement(data.joints[i]);
    data.oMi[i] = parent > 0 ? data.oMi[parent] * data.liMi[i] : data.liMi[i];
    internal::placedSubspace(data.joints[i], data.oMi[i], model.idx_vExtendeds[i], data.J);
  }
  internal::jacobianAtPlacement(model, data, joint_id, data.oMi[joint_id], LOCAL, J);
}

}  // namespace impl
}  // namespace velkor
