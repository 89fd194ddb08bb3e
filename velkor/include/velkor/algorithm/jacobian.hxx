#pragma once
// Definitions of the joint Jacobians declared in jacobian.hpp.

#include <cstddef>
#include <type_traits>

#include "velkor/algorithm/extras/articulated-body.hpp"
#include "velkor/algorithm/extras/vector-views.hpp"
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
  checkReferenceFrame(rf);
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

/// The spatial cross product of the motion `m` with the motion held in a 6-vector `x` (linear part first).
template <typename S, int O, typename Vector6Like>
Eigen::Matrix<S, 6, 1, O> motionCross(const MotionTpl<S, O>& m, const Eigen::MatrixBase<Vector6Like>& x) {
  Eigen::Matrix<S, 6, 1, O> res;
  const auto lin = x.template head<3>();
  const auto ang = x.template tail<3>();
  res.template head<3>() = m.angular().cross(lin) + m.linear().cross(ang);
  res.template tail<3>() = m.angular().cross(ang);
  return res;
}

/// Time derivatives of the world columns J.col(col ...) of one joint along the motion. A world column is
/// fixed in one of the bodies between the joint's input and output frames, so its derivative is the
/// spatial cross product of that body's world velocity with it. `vOut` is the world velocity of the joint's
/// output body; the bodies nearer the input move as vOut minus the contributions of the coordinates that
/// lie between them and the output. Kinds whose columns are all fixed in the output body (constant local
/// subspace) use vOut alone; the Euler-angle and universal joints are chains of one-axis rotations, and a
/// composite is a chain of its children.
template <typename S, int O, template <typename, int> class JC, typename TangentVectorType, typename Matrix6xLike>
void subspaceTimeVariation(const JointModelTpl<S, O, JC>& jmodel, const Eigen::MatrixBase<TangentVectorType>& v,
                           const typename DataTpl<S, O, JC>::Matrix6x& J, const int col, MotionTpl<S, O> vOut,
                           Matrix6xLike& dJ) {
  boost::apply_visitor(
      [&](const auto& j) {
        typedef std::decay_t<decltype(j)> JM;
        if constexpr (std::is_same<JM, JointModelCompositeTpl<S, O, JC>>::value) {
          for (std::size_t s = j.joints.size(); s-- > 0;) {
            const JointModelTpl<S, O, JC>& child = j.joints[s];
            const int childCol = col + j.m_idx_v[s] - j.m_idx_v[0];
            subspaceTimeVariation<S, O, JC>(child, v, J, childCol, vOut, dJ);
            for (int k = 0; k < j.m_nvs[s]; ++k)
              vOut.toVector() -= J.col(childCol + k) * v[child.idx_v() + k];
          }
        } else if constexpr (std::is_same<JM, JointModelSphericalZYXTpl<S, O>>::value ||
                             std::is_same<JM, JointModelUniversalTpl<S, O>>::value) {
          for (int k = j.nv(); k-- > 0;) {
            dJ.col(col + k) = motionCross(vOut, J.col(col + k));
            vOut.toVector() -= J.col(col + k) * v[j.idx_v() + k];
          }
        } else {
          for (int k = 0; k < j.nvExtended(); ++k) dJ.col(col + k) = motionCross(vOut, J.col(col + k));
        }
      },
      jmodel.toVariant());
}

/// dJ (6 x nv) of a frame at oMf carried by joint `joint_id`, in `rf`, from data.J, data.dJ and the joint's
/// world velocity data.ov. The frame's Jacobian in WORLD is J itself; in LOCAL it is oMf^-1 J, whose
/// derivative is oMf^-1 (dJ - ov x J); in LOCAL_WORLD_ALIGNED its linear rows are lin - p x ang, whose
/// derivative subtracts the velocity of the frame's origin p crossed with the angular rows.
template <typename S, int O, template <typename, int> class JC, typename Matrix6xLike>
void jacobianTimeVariationAtPlacement(const ModelTpl<S, O, JC>& model, const DataTpl<S, O, JC>& data,
                                      const JointIndex joint_id, const SE3Tpl<S, O>& oMf, const ReferenceFrame rf,
                                      const Eigen::MatrixBase<Matrix6xLike>& dJ_) {
  typedef Eigen::Matrix<S, 3, 1, O> Vector3;
  Matrix6xLike& dJ = const_cast<Matrix6xLike&>(dJ_.derived());
  checkReferenceFrame(rf);
  VELKOR_CHECK_ARGUMENT_SIZE(dJ.cols(), model.nv, "The output Jacobian time variation is not of right size");
  dJ.setZero();
  const MotionTpl<S, O>& ov = data.ov[joint_id];
  const Vector3& p = oMf.translation();
  const Vector3 pdot = ov.linear() + ov.angular().cross(p);
  for (const JointIndex j : model.supports[joint_id]) {
    if (j == 0) continue;
    const int col = model.idx_vExtendeds[j], n = model.nvExtendeds[j], out = model.joints[j].idx_v();
    for (int k = 0; k < n; ++k) {
      const auto ang = data.J.col(col + k).template tail<3>();
      const auto dlin = data.dJ.col(col + k).template head<3>();
      const auto dang = data.dJ.col(col + k).template tail<3>();
      switch (rf) {
        case WORLD:
          dJ.col(out + k) += data.dJ.col(col + k);
          break;
        case LOCAL_WORLD_ALIGNED:
          dJ.col(out + k).template head<3>() += dlin - p.cross(dang) - pdot.cross(ang);
          dJ.col(out + k).template tail<3>() += dang;
          break;
        case LOCAL:
        default: {
          const Eigen::Matrix<S, 6, 1, O> rel = data.dJ.col(col + k) - motionCross(ov, data.J.col(col + k));
          const Vector3 relAng = rel.template tail<3>();
          dJ.col(out + k).template head<3>() +=
              oMf.rotation().transpose() * (rel.template head<3>() - p.cross(relAng));
          dJ.col(out + k).template tail<3>() += oMf.rotation().transpose() * relAng;
          break;
        }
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
  typedef typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x Matrix6x;
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType> && std::is_same<Matrix6xLike, Matrix6x>::value) {
    Eigen::Ref<Matrix6x> out(const_cast<Matrix6x&>(J.derived()));
    return computeJointJacobian(model, data, internal::vectorView(q), joint_id, out);
  } else {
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
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& computeJointJacobiansTimeVariation(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType, TangentVectorType>) {
    return computeJointJacobiansTimeVariation(model, data, internal::vectorView(q), internal::vectorView(v));
  } else {
    forwardKinematics(model, data, q.derived(), v.derived());
    data.ov[0].setZero();
    for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
      const int col = model.idx_vExtendeds[i];
      // The world velocity of each body, which getJointJacobianTimeVariation reads too.
      internal::ab::motionAct(data.oMi[i], data.v[i], data.ov[i]);
      internal::placedSubspace(data.joints[i], data.oMi[i], col, data.J);
      internal::subspaceTimeVariation<Scalar, Options, JointCollectionTpl>(model.joints[i], v, data.J, col,
                                                                           data.ov[i], data.dJ);
    }
    return data.dJ;
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix6xLike>
void getJointJacobianTimeVariation(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                   const DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex joint_id,
                                   const ReferenceFrame rf, const Eigen::MatrixBase<Matrix6xLike>& dJ) {
  internal::checkJointId(model, joint_id);
  internal::jacobianTimeVariationAtPlacement(model, data, joint_id, data.oMi[joint_id], rf, dJ);
}

}  // namespace impl
}  // namespace velkor
