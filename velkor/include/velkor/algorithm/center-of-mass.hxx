/*
 * Computes the centre of mass of an articulated model, its velocity and acceleration, and its
 * Jacobian for the whole model or one subtree. Mass-weighted terms are stored per body in data,
 * summed from the leaves towards joint 0, and divided by mass last; until that division data.com
 * holds first moments (mass times position), not centres. The functions in impl that take q
 * refresh the kinematics or joint Jacobians, then use the stored results. The subtree Jacobian
 * reads data.J, data.mass and data.com together, so the three must belong to one configuration.
 */
#pragma once
// Definitions of the centre-of-mass algorithms declared in center-of-mass.hpp.

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// One joint of the centre-of-mass Jacobian from stored placements, leaves first: hands the subtree's mass and
/// first moment to the parent, writes the joint's world columns (R w, R v + p x R w) into data.J and adds the
/// velocity of the subtree's first moment, m L - h x W, into the joint's columns of data.Jcom.
template <typename Model, typename Data>
struct ComJacobianStep {
  const Model& model;
  Data& data;
  // When false, data.com[i] is left as the subtree's first moment and is not divided into a
  // centre.
  const bool compute_subtree_coms;
  // The caller sets this before each visit, and it must be the index of the joint being visited.
  JointIndex i = 0;

  template <typename JM, typename JD>
  void operator()(const JM& /*jmodel*/, JD& jdata) const {
    typedef typename Data::Scalar Scalar;
    typedef typename Data::Vector3 Vector3;
    const JointIndex parent = model.parents[i];
    // The parent needs the undivided first moment, so this comes before the division at the end.
    // As the caller goes from the last joint down, the children of i have already added their
    // share, and data.mass[i] covers the whole subtree.
    data.com[parent] += data.com[i];
    data.mass[parent] += data.mass[i];
    const auto& Sm = jdata.S.matrix();
    const auto& R = data.oMi[i].rotation();
    const Vector3& p = data.oMi[i].translation();
    const Scalar m = data.mass[i];
    // This is a reference into data.com[i], not a copy: dividing data.com[i] before the column
    // loop ends would change h and spoil the columns.
    const Vector3& h = data.com[i];
    // data.J is indexed by idx_vExtendeds and data.Jcom by idx_v. Columns of data.Jcom are added
    // to, so joints with the same idx_v sum their effects, and the matrix must be zero before the
    // sweep.
    const int col = model.idx_vExtendeds[i], out = model.joints[i].idx_v();
    for (Eigen::Index k = 0; k < Sm.cols(); ++k) {
      const Vector3 W = R * Sm.col(k).template tail<3>();
      const Vector3 L = R * Sm.col(k).template head<3>() + p.cross(W);
      data.J.col(col + k).template head<3>() = L;
      data.J.col(col + k).template tail<3>() = W;
      // Example: a mass of 2 at (1, 0, 0) on a z axis through the origin has L = 0, W = (0, 0, 1),
      // h = (2, 0, 0), which adds (0, 2, 0); divided by the total mass 2, the centre moves at (0,
      // 1, 0).
      data.Jcom.col(out + k) += m * L - h.cross(W);
    }
    if (compute_subtree_coms) {
      if (m > Scalar(0))
        data.com[i] /= m;
      else
        data.com[i].setZero();  // a massless subtree: its centre is put at the origin
    }
  }
};

/// The Jacobian of the centre of mass of the subtree rooted at `root` from data.J, data.mass and the subtree
/// centres in data.com. The joints above the root (and the root) move the whole subtree rigidly; a joint
/// inside it moves its own subtree, whose share of the mass weighs its column.
template <typename S, int O, template <typename, int> class JC, typename Matrix3xLike>
void subtreeComJacobian(const ModelTpl<S, O, JC>& model, const DataTpl<S, O, JC>& data, const JointIndex root,
                        const Eigen::MatrixBase<Matrix3xLike>& res_) {
  typedef Eigen::Matrix<S, 3, 1, O> Vector3;
  Matrix3xLike& res = const_cast<Matrix3xLike&>(res_.derived());
  // The columns are summed below, and joints neither above nor inside the subtree keep this zero.
  res.setZero();
  const S total = data.mass[root];
  if (!(total > S(0))) return;  // no mass, no motion of the centre
  // Adds share times the velocity of the world point c for a unit speed of joint j: lin is the
  // velocity at the world origin, and ang x c carries it to c. So c must be a true centre, not a
  // first moment.
  auto addColumns = [&](const JointIndex j, const S share, const Vector3& c) {
    const int col = model.idx_vExtendeds[j], out = model.joints[j].idx_v();
    for (int k = 0; k < model.nvExtendeds[j]; ++k) {
      const auto lin = data.J.col(col + k).template head<3>();
      const auto ang = data.J.col(col + k).template tail<3>();
      res.col(out + k) += share * (lin + ang.cross(c));
    }
  };
  // These joints carry the whole subtree, so their share is 1 and the point is the subtree's own
  // centre. Index 0 has no columns to add.
  for (const JointIndex j : model.supports[root])
    if (j > 0) addColumns(j, S(1), data.com[root]);
  // The root was counted above and is skipped here, or its columns would be added twice. Example:
  // in a subtree of mass 4, an inner joint that carries mass 1 moves the common centre by 0.25 of
  // its own centre's motion.
  for (const JointIndex j : model.subtrees[root])
    if (j != root && j > 0) addColumns(j, data.mass[j] / total, data.com[j]);
}

// The callers run this before anything else, so a refused argument leaves data and the output as
// they were.
template <typename S, int O, template <typename, int> class JC, typename Matrix3xLike>
void checkSubtreeArguments(const ModelTpl<S, O, JC>& model, const JointIndex root,
                           const Eigen::MatrixBase<Matrix3xLike>& res) {
  VELKOR_CHECK_ARGUMENT_SIZE(res.rows(), 3, "The output Jacobian must have 3 rows.");
  VELKOR_CHECK_ARGUMENT_SIZE(res.cols(), model.nv, "The output Jacobian is not of right size.");
  checkJointId(model, root);
}

}  // namespace internal

// Entry 0 of model.inertias is left out of the sum, as in the other mass loops here.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computeTotalMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model) {
  Scalar mass = Scalar(0);
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) mass += model.inertias[i].mass();
  return mass;
}

// Writes data.mass[0] alone. The other entries keep what an earlier call left;
// computeSubtreeMasses refreshes them too.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
Scalar computeTotalMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                        DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  data.mass[0] = computeTotalMass(model);
  return data.mass[0];
}

// Example: a chain of joints 1, 2, 3 with body masses 1, 2, 3 ends with data.mass[3] = 3,
// data.mass[2] = 5, and data.mass[1] = data.mass[0] = 6.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
void computeSubtreeMasses(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                          DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  data.mass[0] = Scalar(0);
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) data.mass[i] = model.inertias[i].mass();
  // A parent's index is below its children's: one backward sweep completes every subtree before its parent.
  for (JointIndex i = static_cast<JointIndex>(model.njoints) - 1; i > 0; --i) data.mass[model.parents[i]] += data.mass[i];
}

// Reads data.oMi, from VELOCITY on also data.v, and for ACCELERATION data.a, so a kinematics pass
// of at least that level must have run. The result is a reference into data, and a later call
// overwrites it.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const KinematicLevel level, const bool compute_subtree_coms) {
  typedef typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3 Vector3;
  const JointIndex njoints = static_cast<JointIndex>(model.njoints);
  // Levels are ordered, so a higher one includes those below it. Below VELOCITY data.vcom is not
  // touched, and below ACCELERATION data.acom is not, so both may hold older values.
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
        // vc is used again, which brings in the centripetal part. Example: with v, a and dw zero,
        // w = (0, 0, 2) and c = (1, 0, 0), vc is (0, 2, 0) and ac is (-4, 0, 0).
        const Vector3 ac = data.a[i].linear() + data.a[i].angular().cross(c) + data.v[i].angular().cross(vc);
        data.acom[i] = m * (oMi.rotation() * ac);
      }
    }
  }
  for (JointIndex i = njoints - 1; i > 0; --i) {
    // With subtree centres wanted, terms climb from parent to parent; otherwise each body adds
    // straight to entry 0. Entry 0 gets the same total both ways.
    const JointIndex target = compute_subtree_coms ? model.parents[i] : 0;
    data.com[target] += data.com[i];
    if (withVelocity) data.vcom[target] += data.vcom[i];
    if (withAcceleration) data.acom[target] += data.acom[i];
  }
  // Without subtree centres just entry 0 is divided, and entries 1 and up still hold single-body
  // values weighted by mass, which must not be read as centres.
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

// Needs current placements and joint data. The backward sweep also fills data.J and the subtree
// masses, whatever the flag says; with the flag unset, data.com[i] for i > 0 ends as a subtree
// first moment.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix3x& jacobianCenterOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const bool compute_subtree_coms) {
  typedef ModelTpl<Scalar, Options, JointCollectionTpl> Model;
  typedef DataTpl<Scalar, Options, JointCollectionTpl> Data;
  const JointIndex njoints = static_cast<JointIndex>(model.njoints);
  data.com[0].setZero();
  data.mass[0] = Scalar(0);
  for (JointIndex i = 1; i < njoints; ++i) {
    data.mass[i] = model.inertias[i].mass();
    data.com[i] = data.mass[i] * data.oMi[i].act(model.inertias[i].lever());
  }
  data.Jcom.setZero();
  internal::ComJacobianStep<Model, Data> step{model, data, compute_subtree_coms};
  for (JointIndex i = njoints - 1; i > 0; --i) {
    // One step object serves the whole sweep, so its index has to be updated before each visit.
    step.i = i;
    internal::visitJointPass(model.joints[i], data.joints[i], step);
  }
  if (data.mass[0] > Scalar(0)) {
    // The columns are first-moment velocities until here; the total mass is known only once the
    // sweep has reached entry 0.
    const Scalar inv = Scalar(1) / data.mass[0];
    data.com[0] *= inv;
    data.Jcom *= inv;
  } else {
    // No mass: the centre is put at the origin and does not move.
    data.com[0].setZero();
    data.Jcom.setZero();
  }
  return data.Jcom;
}

namespace impl {

// Runs kinematics for positions alone, so data.vcom and data.acom are not refreshed.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const bool compute_subtree_coms) {
  forwardKinematics(model, data, q.derived());
  return ::velkor::centerOfMass(model, data, POSITION, compute_subtree_coms);
}

// The kinematics call with v supplies the data.v that the VELOCITY level reads; the level and the
// arguments must match.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v,
    const bool compute_subtree_coms) {
  forwardKinematics(model, data, q.derived(), v.derived());
  return ::velkor::centerOfMass(model, data, VELOCITY, compute_subtree_coms);
}

// Passing a as well supplies the data.a that the ACCELERATION level reads.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3& centerOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a, const bool compute_subtree_coms) {
  forwardKinematics(model, data, q.derived(), v.derived(), a.derived());
  return ::velkor::centerOfMass(model, data, ACCELERATION, compute_subtree_coms);
}

// Placements are enough here, because the sweep forms the world columns itself and needs no
// separate joint Jacobian pass.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix3x& jacobianCenterOfMass(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const bool compute_subtree_coms) {
  forwardKinematics(model, data, q.derived());
  return ::velkor::jacobianCenterOfMass(model, data, compute_subtree_coms);
}

// The joint Jacobians come first, then the centres with the subtree flag set, since the last step
// reads data.com of the joints inside the subtree as true centres.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename Matrix3xLike>
void jacobianSubtreeCenterOfMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                 const Eigen::MatrixBase<ConfigVectorType>& q, const JointIndex& rootSubtreeId,
                                 const Eigen::MatrixBase<Matrix3xLike>& res) {
  internal::checkSubtreeArguments(model, rootSubtreeId, res);
  computeJointJacobians(model, data, q.derived());
  ::velkor::centerOfMass(model, data, POSITION, true);
  internal::subtreeComJacobian(model, data, rootSubtreeId, res);
}

// Same steps for placements already stored in data; data.J, the masses and the centres are
// rewritten from them.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix3xLike>
void jacobianSubtreeCenterOfMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                 DataTpl<Scalar, Options, JointCollectionTpl>& data, const JointIndex& rootSubtreeId,
                                 const Eigen::MatrixBase<Matrix3xLike>& res) {
  internal::checkSubtreeArguments(model, rootSubtreeId, res);
  ::velkor::computeJointJacobians(model, data);
  ::velkor::centerOfMass(model, data, POSITION, true);
  internal::subtreeComJacobian(model, data, rootSubtreeId, res);
}

// Computes nothing in data, so an earlier call must have left data.J, the subtree masses and the
// subtree centres, for example jacobianCenterOfMass with compute_subtree_coms set. With that flag
// unset, data.com would hold first moments and the columns would be wrong.
template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename Matrix3xLike>
void getJacobianSubtreeCenterOfMass(const ModelTpl<Scalar, Options, JointCollectionTpl>& model,
                                    const DataTpl<Scalar, Options, JointCollectionTpl>& data,
                                    const JointIndex& rootSubtreeId, const Eigen::MatrixBase<Matrix3xLike>& res) {
  internal::checkSubtreeArguments(model, rootSubtreeId, res);
  internal::subtreeComJacobian(model, data, rootSubtreeId, res);
}

}  // namespace impl
}  // namespace velkor
