#pragma once
// Definitions of the centroidal algorithms declared in centroidal.hpp. Everything is summed in the world
// frame and moved to the centre of mass at the end: a force (f, n) at the origin is (f, n - c x f) at c.

#include <type_traits>

#include "velkor/algorithm/extras/articulated-body.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// Moves the 6-row force columns of F from the world origin to the point c (world axes), in place.
template <typename Vector3, typename M6x>
void shiftForceSetToPoint(const Vector3& c, M6x& F) {
  for (Eigen::Index k = 0; k < F.cols(); ++k)
    F.col(k).template tail<3>() -= c.cross(Vector3(F.col(k).template head<3>()));
}

/// Calls f(first, count) for each run of the joint's subspace columns that is fixed in one and the same
/// body: a single run for the kinds whose subspace is constant in the joint frame, one run per column for the
/// kinds that chain rotations (Euler angles, universal), the runs of every child for a composite.
template <typename S, int O, template <typename, int> class JC, typename F>
void forEachRigidSubspaceRun(const JointModelTpl<S, O, JC>& jmodel, const int offset, F& f) {
  boost::apply_visitor(
      [&](const auto& j) {
        typedef std::decay_t<decltype(j)> JM;
        if constexpr (std::is_same<JM, JointModelCompositeTpl<S, O, JC>>::value) {
          int at = offset;
          for (const auto& child : j.joints) {
            forEachRigidSubspaceRun(child, at, f);
            at += child.nv();
          }
        } else if constexpr (std::is_same<JM, JointModelSphericalZYXTpl<S, O>>::value ||
                             std::is_same<JM, JointModelUniversalTpl<S, O>>::value) {
          for (int k = 0; k < j.nv(); ++k) f(offset + k, 1);
        } else {
          f(offset, j.nvExtended());
        }
      },
      jmodel.toVariant());
}

/// World placements, body inertias (data.oinertias) and composite inertias (data.oYcrb, entry 0 the whole
/// model) from the placements in `data`; then Ag about the world origin and, from the composite of the
/// whole model, data.mass[0], data.com[0] and data.Ig.
template <typename S, int O, template <typename, int> class JC>
void centroidalMapFromPlacements(const ModelTpl<S, O, JC>& model, DataTpl<S, O, JC>& data) {
  typedef MotionTpl<S, O> Motion;
  const JointIndex njoints = static_cast<JointIndex>(model.njoints);
  data.oYcrb[0].setZero();
  for (JointIndex i = 1; i < njoints; ++i) {
    data.oinertias[i] = model.inertias[i].se3Action(data.oMi[i]);
    data.oYcrb[i] = data.oinertias[i];
  }
  for (JointIndex i = njoints - 1; i > 0; --i) data.oYcrb[model.parents[i]] += data.oYcrb[i];
  data.Ag.setZero();
  for (JointIndex i = 1; i < njoints; ++i) {
    const int col = model.idx_vExtendeds[i], out = model.joints[i].idx_v();
    for (int k = 0; k < model.nvExtendeds[i]; ++k)
      data.Ag.col(out + k) += (data.oYcrb[i] * Motion(data.J.col(col + k))).toVector();
  }
  data.mass[0] = data.oYcrb[0].mass();
  data.com[0] = data.oYcrb[0].lever();
  data.Ig = InertiaTpl<S, O>(data.oYcrb[0].mass(), Eigen::Matrix<S, 3, 1, O>::Zero(), data.oYcrb[0].inertia());
}

/// data.vcom[0] from the momentum about the origin; a model without mass has a still centre.
template <typename S, int O, template <typename, int> class JC>
void centreVelocityFromMomentum(DataTpl<S, O, JC>& data, const Eigen::Matrix<S, 3, 1, O>& linear) {
  if (data.mass[0] > S(0))
    data.vcom[0] = linear / data.mass[0];
  else
    data.vcom[0].setZero();
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Force& computeCentroidalMomentum(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  typedef typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3 Vector3;
  data.mass[0] = Scalar(0);
  data.com[0].setZero();
  data.hg.setZero();
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
    const Scalar m = model.inertias[i].mass();
    data.mass[0] += m;
    data.com[0] += m * data.oMi[i].act(model.inertias[i].lever());
    data.h[i] = model.inertias[i] * data.v[i];
    data.oh[i] = data.oMi[i].act(data.h[i]);
    data.hg += data.oh[i];
  }
  if (data.mass[0] > Scalar(0))
    data.com[0] /= data.mass[0];
  else
    data.com[0].setZero();
  internal::centreVelocityFromMomentum(data, Vector3(data.hg.linear()));
  data.hg.angular() -= data.com[0].cross(data.hg.linear());
  return data.hg;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Force& computeCentroidalMomentumTimeVariation(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data) {
  data.dhg.setZero();
  // The rate of a body's momentum is the net force on it, I a + v x* (I v), in its frame.
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
    const auto& I = model.inertias[i];
    data.dhg += data.oMi[i].act(I * data.a[i] + I.vxiv(data.v[i]));
  }
  computeCentroidalMomentum(model, data);
  // d/dt (n - c x p) = dn - c x dp, since dc/dt x p = vcom x (m vcom) = 0.
  data.dhg.angular() -= data.com[0].cross(data.dhg.linear());
  return data.dhg;
}

namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Force& computeCentroidalMomentum(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v) {
  forwardKinematics(model, data, q.derived(), v.derived());
  return ::velkor::computeCentroidalMomentum(model, data);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Force& computeCentroidalMomentumTimeVariation(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a) {
  forwardKinematics(model, data, q.derived(), v.derived(), a.derived());
  return ::velkor::computeCentroidalMomentumTimeVariation(model, data);
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& computeCentroidalMap(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q) {
  computeJointJacobians(model, data, q.derived());
  internal::centroidalMapFromPlacements(model, data);
  internal::shiftForceSetToPoint(data.com[0], data.Ag);
  return data.Ag;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& ccrba(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v) {
  typedef typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3 Vector3;
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  computeCentroidalMap(model, data, q.derived());
  data.hg.toVector().noalias() = data.Ag * v;
  internal::centreVelocityFromMomentum(data, Vector3(data.hg.linear()));
  return data.Ag;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& dccrba(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v) {
  typedef typename DataTpl<Scalar, Options, JointCollectionTpl>::Vector3 Vector3;
  typedef MotionTpl<Scalar, Options> Motion;
  const JointIndex njoints = static_cast<JointIndex>(model.njoints);
  forwardKinematics(model, data, q.derived(), v.derived());
  ::velkor::computeJointJacobians(model, data);
  internal::centroidalMapFromPlacements(model, data);
  // A world column fixed in a body moving with the spatial velocity w changes at the rate w x column. The
  // columns of a run are fixed in the body after the run: the joint's body minus the runs further down.
  for (JointIndex i = 1; i < njoints; ++i) {
    const int col = model.idx_vExtendeds[i], iv = model.joints[i].idx_v();
    Motion& ov = data.ov[i];
    internal::ab::motionAct(data.oMi[i], data.v[i], ov);
    Motion below = Motion::Zero();
    for (int k = 0; k < model.nvExtendeds[i]; ++k) below += Motion(data.J.col(col + k)) * v[iv + k];
    auto run = [&](const int first, const int count) {
      for (int k = first; k < first + count; ++k) below -= Motion(data.J.col(col + k)) * v[iv + k];
      const Motion body = ov - below;
      for (int k = first; k < first + count; ++k) data.dJ.col(col + k) = body.cross(Motion(data.J.col(col + k))).toVector();
    };
    internal::forEachRigidSubspaceRun(model.joints[i], 0, run);
    // The world inertia of a body moving with ov changes at the rate [ov x*] I - I [ov x].
    data.oinertias[i].variation(ov, data.doYcrb[i]);
  }
  data.doYcrb[0].setZero();
  for (JointIndex i = njoints - 1; i > 0; --i) data.doYcrb[model.parents[i]] += data.doYcrb[i];
  // dAg about the origin: d/dt (Ycrb J) = dYcrb J + Ycrb dJ.
  data.dAg.setZero();
  for (JointIndex i = 1; i < njoints; ++i) {
    const int col = model.idx_vExtendeds[i], out = model.joints[i].idx_v();
    for (int k = 0; k < model.nvExtendeds[i]; ++k) {
      data.dAg.col(out + k).noalias() += data.doYcrb[i] * data.J.col(col + k);
      data.dAg.col(out + k) += (data.oYcrb[i] * Motion(data.dJ.col(col + k))).toVector();
    }
  }
  // Momentum about the origin, then both matrices moved to the centre: d/dt (n - c x f) = dn - vcom x f - c x df.
  const Vector3 linear = data.Ag.template topRows<3>() * v;
  internal::centreVelocityFromMomentum(data, linear);
  for (Eigen::Index k = 0; k < data.dAg.cols(); ++k)
    data.dAg.col(k).template tail<3>() -= data.vcom[0].cross(Vector3(data.Ag.col(k).template head<3>()));
  internal::shiftForceSetToPoint(data.com[0], data.dAg);
  internal::shiftForceSetToPoint(data.com[0], data.Ag);
  data.hg.toVector().noalias() = data.Ag * v;
  return data.dAg;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::Matrix6x& computeCentroidalMapTimeVariation(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v) {
  return dccrba(model, data, q.derived(), v.derived());
}

}  // namespace impl
}  // namespace velkor
