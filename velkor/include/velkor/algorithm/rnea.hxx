#pragma once
// Recursive Newton-Euler: a forward pass from the root computes each body's velocity, acceleration (with the
// gravity field entering as an acceleration of the root, -g) and the force it needs; a backward pass projects
// the forces on the joint subspaces and carries them to the parents. A mimic joint is handled through the kind
// it wraps, driven by scaling times the mimicked joint's rates; its torque is folded into the mimicked joint's
// entries once every force is known.

#include <cstddef>
#include <stdexcept>
#include <type_traits>

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/algorithm/extras/placement-views.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

// The force-side spatial operations of the hot loop, written out like the motion ones of kinematics.hxx
// (motion_ops), which the passes below use too.
#define VELKOR_RNEA_INLINE inline __attribute__((always_inline))
namespace rnea_ops {

/// f = I v: (m (v - c x w), I_C w + c x f_linear); the rotational inertia is stored xx, xy, yy, xz, yz, zz.
template <typename S, int O>
VELKOR_RNEA_INLINE void inertiaMult(const InertiaTpl<S, O>& I, const MotionTpl<S, O>& v, ForceTpl<S, O>& f) {
  const S m = I.mass();
  const auto& c = I.lever();
  const S* Ic = I.inertia().data().data();
  const S* x = v.toVector().data();
  S* y = f.toVector().data();
  y[0] = m * (x[0] - (c[1] * x[5] - c[2] * x[4]));
  y[1] = m * (x[1] - (c[2] * x[3] - c[0] * x[5]));
  y[2] = m * (x[2] - (c[0] * x[4] - c[1] * x[3]));
  y[3] = Ic[0] * x[3] + Ic[1] * x[4] + Ic[3] * x[5] + (c[1] * y[2] - c[2] * y[1]);
  y[4] = Ic[1] * x[3] + Ic[2] * x[4] + Ic[4] * x[5] + (c[2] * y[0] - c[0] * y[2]);
  y[5] = Ic[3] * x[3] + Ic[4] * x[4] + Ic[5] * x[5] + (c[0] * y[1] - c[1] * y[0]);
}
/// out += v x* h for a motion v and a force h: (w x h_linear, v x h_linear + w x h_angular).
template <typename S, int O>
VELKOR_RNEA_INLINE void motionCrossForceAdd(const MotionTpl<S, O>& v, const ForceTpl<S, O>& h, ForceTpl<S, O>& out) {
  const S* x = v.toVector().data();
  const S* z = h.toVector().data();
  S* y = out.toVector().data();
  y[0] += x[4] * z[2] - x[5] * z[1];
  y[1] += x[5] * z[0] - x[3] * z[2];
  y[2] += x[3] * z[1] - x[4] * z[0];
  y[3] += x[1] * z[2] - x[2] * z[1] + x[4] * z[5] - x[5] * z[4];
  y[4] += x[2] * z[0] - x[0] * z[2] + x[5] * z[3] - x[3] * z[5];
  y[5] += x[0] * z[1] - x[1] * z[0] + x[3] * z[4] - x[4] * z[3];
}

}  // namespace rnea_ops

/// The forward pass of body i once the joint's calc has run and liMi is written: jdata is the concrete joint
/// data holding S, M, v and c; the joint's acceleration is the segment [idx_v, idx_v + nv) of a, times
/// `scaling` when Scaled (a mimic joint); `actInv(m, out)` writes out = liMi^-1 m through whichever view of
/// liMi the caller picked.
template <bool WithVelocity, bool WithAcceleration, bool Scaled, typename Model, typename Data, typename JD,
          typename TA, typename ActInv>
VELKOR_RNEA_INLINE void rneaForwardKinematics(const Model& model, Data& data, JointIndex i, const JD& jdata,
                                              const TA& a, int idx_v, int nv, const typename Model::Scalar& scaling,
                                              const ActInv& actInv) {
  typedef typename Model::Motion Motion;
  const JointIndex parent = model.parents[i];
  Motion& ai = data.a_gf[i];
  actInv(data.a_gf[parent], ai);
  if constexpr (WithAcceleration) {
    enum { NV = JointDataNV<JD>::value };
    if constexpr (Scaled)
      addMotion(ai, jdata.S * (scaling * jointSegment<NV>(a, idx_v, nv)).eval());
    else
      addMotion(ai, jdata.S * jointSegment<NV>(a, idx_v, nv));
  }
  const auto& I = model.inertias[i];
  if constexpr (WithVelocity && IsRevoluteMotion<std::decay_t<decltype(jdata.v)>>::value) {
    // Rotation about a coordinate axis k: v_J touches one angular entry, v_i x v_J two entries of each half,
    // and the bias is zero.
    enum { k = IsRevoluteMotion<std::decay_t<decltype(jdata.v)>>::Axis, i1 = (k + 1) % 3, i2 = (k + 2) % 3 };
    const typename Model::Scalar w = jdata.v.angularRate();
    Motion& vi = data.v[i];
    if (parent > 0)
      actInv(data.v[parent], vi);
    else
      vi.setZero();
    vi.angular()[k] += w;
    ai.linear()[i1] += vi.linear()[i2] * w;
    ai.linear()[i2] -= vi.linear()[i1] * w;
    ai.angular()[i1] += vi.angular()[i2] * w;
    ai.angular()[i2] -= vi.angular()[i1] * w;
    rnea_ops::inertiaMult(I, vi, data.h[i]);
    rnea_ops::inertiaMult(I, ai, data.f[i]);
    rnea_ops::motionCrossForceAdd(vi, data.h[i], data.f[i]);
  } else if constexpr (WithVelocity) {
    Motion vj = Motion::Zero();
    addMotion(vj, jdata.v);
    Motion& vi = data.v[i];
    if (parent > 0) {
      actInv(data.v[parent], vi);
      vi += vj;
    } else {
      vi = vj;
    }
    addMotion(ai, jdata.c);
    motion_ops::motionCrossAdd(vi, vj, ai);
    rnea_ops::inertiaMult(I, vi, data.h[i]);
    rnea_ops::inertiaMult(I, ai, data.f[i]);
    rnea_ops::motionCrossForceAdd(vi, data.h[i], data.f[i]);
  } else {
    data.v[i].setZero();
    data.h[i].setZero();
    rnea_ops::inertiaMult(I, ai, data.f[i]);
  }
}

/// The forward pass of body i: liMi, then the kinematic and force terms. A rotation about a coordinate axis
/// whose placement in its parent is a pure translation goes through the axis view of liMi.
template <bool WithVelocity, bool WithAcceleration, bool Scaled, typename Model, typename Data, typename JD,
          typename TA>
VELKOR_RNEA_INLINE void rneaForwardBody(const Model& model, Data& data, JointIndex i, const JD& jdata, const TA& a,
                                        int idx_v, int nv, const typename Model::Scalar& scaling) {
  typedef typename Model::Motion Motion;
  typedef std::decay_t<decltype(jdata.M)> Transform;
  if constexpr (IsRevoluteTransform<Transform>::value) {
    const auto& Jp = model.jointPlacements[i];
    if (placement::isPureTranslation(Jp)) {
      const placement::Axis<typename Model::Scalar, IsRevoluteTransform<Transform>::Axis> X{
          jdata.M.cos(), jdata.M.sin(), Jp.translation().data()};
      motion_ops::writeAxisPlacement(X, data.liMi[i]);
      rneaForwardKinematics<WithVelocity, WithAcceleration, Scaled>(
          model, data, i, jdata, a, idx_v, nv, scaling,
          [&X](const Motion& m, Motion& out) __attribute__((always_inline)) {
            placement::motionActInv<false>(X, m, out);
          });
      return;
    }
  }
  motion_ops::composeJointPlacement(model.jointPlacements[i], jdata.M, data.liMi[i]);
  const auto& liMi = data.liMi[i];
  rneaForwardKinematics<WithVelocity, WithAcceleration, Scaled>(
      model, data, i, jdata, a, idx_v, nv, scaling,
      [&liMi](const Motion& m, Motion& out) __attribute__((always_inline)) {
        motion_ops::motionActInv(liMi, m, out);
      });
}

/// Forward pass of joint i. WithVelocity: the velocity products enter (else v = 0); WithAcceleration: the
/// joint accelerations enter (else a = 0).
template <bool WithVelocity, bool WithAcceleration, typename Model, typename Data, typename CV, typename TV,
          typename TA>
struct RneaForwardStep {
  const Model& model;
  Data& data;
  const CV& q;
  const TV& v;
  const TA& a;

  template <typename JM, typename JD>
  __attribute__((always_inline)) void operator()(const JM& jmodel, JD& jdata) const {
    const JointIndex i = jmodel.id();
    if constexpr (WithVelocity)
      jmodel.calc(jdata, q, v);
    else
      jmodel.calc(jdata, q);
    if constexpr (IsMimicJoint<JM>::value) {
      // The wrapped kind's data holds the placement, velocity and bias at the transformed coordinates; its
      // acceleration is scaling times the mimicked joint's.
      const typename Model::Scalar scaling = jmodel.scaling();
      const int idx_v = jmodel.idx_v();
      auto inner = [&](const auto& wm, auto& wd) {
        if constexpr (!IsMimicJoint<std::decay_t<decltype(wm)>>::value)
          rneaForwardBody<WithVelocity, WithAcceleration, true>(model, data, i, wd, a, idx_v, wm.nv(), scaling);
      };
      visitJointPass(jmodel.jmodel, jdata.jdata, inner);
    } else {
      rneaForwardBody<WithVelocity, WithAcceleration, false>(model, data, i, jdata, a, jmodel.idx_v(), jmodel.nv(),
                                                              typename Model::Scalar(1));
    }
  }
};

/// Backward pass of joint i: tau_i = S_i^T f_i, then f_i joins its parent's force. A mimic joint only passes
/// its force on; its torque is added by RneaMimicTorqueStep once the mimicked joint's entries are written.
template <typename Model, typename Data>
struct RneaBackwardStep {
  const Model& model;
  Data& data;
  typename Data::VectorXs& tau;

  template <typename JM, typename JD>
  __attribute__((always_inline)) void operator()(const JM& jmodel, JD& jdata) const {
    const JointIndex i = jmodel.id();
    if constexpr (!IsMimicJoint<JM>::value) {
      enum { NV = JointDataNV<JD>::value };
      jointSegment<NV>(tau, jmodel.idx_v(), jmodel.nv()) = jdata.S.transpose() * data.f[i];
    }
    const JointIndex parent = model.parents[i];
    if (parent == 0) return;
    // A rotation about a coordinate axis still holds its sine and cosine in jdata.M from the forward pass.
    withJointPlacementView(jdata, model.jointPlacements[i], data.liMi[i],
                           [&](const auto& X) { placement::forceActAdd(X, data.f[i], data.f[parent]); });
  }
};

/// tau(mimicked joint) += scaling S_w^T f_i for a mimic joint i wrapping a kind with subspace S_w.
template <typename Data>
struct RneaMimicTorqueStep {
  Data& data;
  typename Data::VectorXs& tau;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      const JointIndex i = jmodel.id();
      const typename Data::Scalar scaling = jmodel.scaling();
      const int idx_v = jmodel.idx_v();
      auto inner = [&](const auto& wm, auto& wd) {
        if constexpr (!IsMimicJoint<std::decay_t<decltype(wm)>>::value) {
          enum { NV = JointDataNV<std::decay_t<decltype(wd)>>::value };
          jointSegment<NV>(tau, idx_v, wm.nv()) += scaling * (wd.S.transpose() * data.f[i]);
        }
      };
      visitJointPass(jmodel.jmodel, jdata.jdata, inner);
    }
  }
};

/// Both passes; fext (may be null) is subtracted from each body's force between them.
template <bool WithVelocity, bool WithAcceleration, typename S, int O, template <typename, int> class JC,
          typename CV, typename TV, typename TA, typename ForceVector>
inline void rneaPasses(const ModelTpl<S, O, JC>& model, DataTpl<S, O, JC>& data, const CV& q, const TV& v,
                       const TA& a, const ForceVector* fext, typename DataTpl<S, O, JC>::VectorXs& tau) {
  typedef ModelTpl<S, O, JC> Model;
  typedef DataTpl<S, O, JC> Data;
  data.v[0].setZero();
  data.a_gf[0] = -model.gravity;
  data.f[0].setZero();

  RneaForwardStep<WithVelocity, WithAcceleration, Model, Data, CV, TV, TA> forward{model, data, q, v, a};
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
    visitJointPass(model.joints[i], data.joints[i], forward);
    if (fext) data.f[i] -= (*fext)[i];
  }
  RneaBackwardStep<Model, Data> backward{model, data, tau};
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
    visitJointPass(model.joints[i], data.joints[i], backward);
  RneaMimicTorqueStep<Data> mimic{data, tau};
  for (const JointIndex i : model.mimicking_joints) visitJointPass(model.joints[i], data.joints[i], mimic);
}

/// Refuses a workspace whose per-joint tables or torque vectors do not have the model's sizes (a Data built
/// for another model, or resized since).
template <typename S, int O, template <typename, int> class JC>
inline void checkRneaData(const ModelTpl<S, O, JC>& model, const DataTpl<S, O, JC>& data) {
  const std::size_t n = std::size_t(model.njoints);
  if (data.joints.size() != n || data.liMi.size() != n || data.v.size() != n || data.a_gf.size() != n ||
      data.f.size() != n || data.h.size() != n || data.tau.size() != model.nv || data.nle.size() != model.nv ||
      data.g.size() != model.nv)
    throw std::invalid_argument("The data is not a workspace of this model (its sizes differ from the model's).");
}

}  // namespace internal

namespace impl {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& rnea(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(a.size(), model.nv, "The acceleration vector is not of right size");
  internal::checkRneaData(model, data);
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  internal::rneaPasses<true, true>(model, data, q.derived(), v.derived(), a.derived(),
                                   static_cast<const ForceVector*>(nullptr), data.tau);
  data.tau.array() += model.armature.array() * a.derived().array();
  return data.tau;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& rnea(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(a.size(), model.nv, "The acceleration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(fext.size(), std::size_t(model.njoints),
                             "The size of the external forces is not of right size");
  internal::checkRneaData(model, data);
  internal::rneaPasses<true, true>(model, data, q.derived(), v.derived(), a.derived(), &fext, data.tau);
  data.tau.array() += model.armature.array() * a.derived().array();
  return data.tau;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& nonLinearEffects(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  internal::checkRneaData(model, data);
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  internal::rneaPasses<true, false>(model, data, q.derived(), v.derived(), v.derived(),
                                    static_cast<const ForceVector*>(nullptr), data.nle);
  return data.nle;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& computeGeneralizedGravity(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  internal::checkRneaData(model, data);
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  internal::rneaPasses<false, false>(model, data, q.derived(), q.derived(), q.derived(),
                                     static_cast<const ForceVector*>(nullptr), data.g);
  return data.g;
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& computeStaticTorque(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(fext.size(), std::size_t(model.njoints),
                             "The size of the external forces is not of right size");
  internal::checkRneaData(model, data);
  internal::rneaPasses<false, false>(model, data, q.derived(), q.derived(), q.derived(), &fext, data.tau);
  return data.tau;
}

}  // namespace impl
}  // namespace velkor
