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

#define VELKOR_RNEA_INLINE VELKOR_ALWAYS_INLINE

/// The forward pass of body i once the joint's calc has run and liMi is written: jdata is the concrete joint
/// data holding S, M, v and c; the joint's acceleration is the segment [idx_v, idx_v + nv) of a, times
/// `scaling` when Scaled (a mimic joint); `actInv(m, out)` writes the six components out = liMi^-1 m of a
/// motion's six components m through whichever view of liMi the caller picked.
template <bool WithVelocity, bool WithAcceleration, bool Scaled, typename Model, typename Data, typename JD,
          typename TA, typename ActInv>
VELKOR_RNEA_INLINE void rneaForwardKinematics(const Model& model, Data& data, JointIndex i, const JD& jdata,
                                              const TA& a, int idx_v, int nv, const typename Model::Scalar& scaling,
                                              const ActInv& actInv) {
  typedef typename Model::Scalar S;
  typedef typename Model::Motion Motion;
  const JointIndex parent = model.parents[i];
  const auto& I = model.inertias[i];
  if constexpr (WithVelocity && IsRevoluteMotion<std::decay_t<decltype(jdata.v)>>::value) {
    // Rotation about a coordinate axis k: v_J touches one angular entry, v_i x v_J two entries of each half,
    // and the bias is zero. Built in locals and written once.
    enum { k = IsRevoluteMotion<std::decay_t<decltype(jdata.v)>>::Axis };
    const S w = jdata.v.angularRate();
    S ai[6], vi[6], h[6], f[6];
    actInv(data.a_gf[parent].toVector().data(), ai);
    if constexpr (WithAcceleration) ai[3 + k] += Scaled ? scaling * a.coeff(idx_v) : a.coeff(idx_v);
    if (parent > 0) {
      actInv(data.v[parent].toVector().data(), vi);
    } else {
      vi[0] = vi[1] = vi[2] = vi[3] = vi[4] = vi[5] = S(0);
    }
    vi[3 + k] += w;
    placement::addAxisVelocityProduct<k>(vi, w, ai);
    ab::inertiaTimes(I, vi, h);
    ab::inertiaTimes(I, ai, f);
    ab::crossForceAdd(vi, h, f);
    ab::store6(data.v[i].toVector().data(), vi[0], vi[1], vi[2], vi[3], vi[4], vi[5]);
    ab::store6(data.a_gf[i].toVector().data(), ai[0], ai[1], ai[2], ai[3], ai[4], ai[5]);
    ab::store6(data.h[i].toVector().data(), h[0], h[1], h[2], h[3], h[4], h[5]);
    ab::store6(data.f[i].toVector().data(), f[0], f[1], f[2], f[3], f[4], f[5]);
    return;
  }
  Motion& ai = data.a_gf[i];
  actInv(data.a_gf[parent].toVector().data(), ai.toVector().data());
  if constexpr (WithAcceleration) {
    enum { NV = JointDataNV<JD>::value };
    if constexpr (Scaled)
      addMotion(ai, jdata.S * (scaling * jointSegment<NV>(a, idx_v, nv)).eval());
    else
      addMotion(ai, jdata.S * jointSegment<NV>(a, idx_v, nv));
  }
  if constexpr (WithVelocity) {
    Motion vj = Motion::Zero();
    addMotion(vj, jdata.v);
    Motion& vi = data.v[i];
    if (parent > 0) {
      actInv(data.v[parent].toVector().data(), vi.toVector().data());
      vi += vj;
    } else {
      vi = vj;
    }
    addMotion(ai, jdata.c);
    motion_ops::motionCrossAdd(vi, vj, ai);
    ab::inertiaTimes(I, vi, data.h[i]);
    ab::inertiaTimes(I, ai, data.f[i]);
    ab::crossForceAdd(vi, data.h[i], data.f[i]);
  } else {
    data.v[i].setZero();
    data.h[i].setZero();
    ab::inertiaTimes(I, ai, data.f[i]);
  }
}

/// The forward pass of body i: liMi, then the kinematic and force terms. A rotation about a coordinate axis
/// whose placement in its parent is a pure translation goes through the axis view of liMi.
template <bool WithVelocity, bool WithAcceleration, bool Scaled, typename Model, typename Data, typename JD,
          typename TA>
VELKOR_RNEA_INLINE void rneaForwardBody(const Model& model, Data& data, JointIndex i, const JD& jdata, const TA& a,
                                        int idx_v, int nv, const typename Model::Scalar& scaling) {
  typedef std::decay_t<decltype(jdata.M)> Transform;
  if constexpr (IsRevoluteTransform<Transform>::value) {
    const auto& Jp = model.jointPlacements[i];
    if (placement::isPureTranslation(Jp)) {
      const placement::Axis<typename Model::Scalar, IsRevoluteTransform<Transform>::Axis> X{
          jdata.M.cos(), jdata.M.sin(), Jp.translation().data()};
      motion_ops::writeAxisPlacement(X, data.liMi[i]);
      rneaForwardKinematics<WithVelocity, WithAcceleration, Scaled>(
          model, data, i, jdata, a, idx_v, nv, scaling,
          [&X](const typename Model::Scalar* m, typename Model::Scalar* out)
              VELKOR_INLINE_ATTRIBUTE { placement::motionActInv(X, m, out); });
      return;
    }
  }
  motion_ops::composeJointPlacement(model.jointPlacements[i], jdata.M, data.liMi[i]);
  const placement::Dense<typename Model::Scalar, Model::Options> X(data.liMi[i]);
  rneaForwardKinematics<WithVelocity, WithAcceleration, Scaled>(
      model, data, i, jdata, a, idx_v, nv, scaling,
      [&X](const typename Model::Scalar* m, typename Model::Scalar* out)
          VELKOR_INLINE_ATTRIBUTE { placement::motionActInv(X, m, out); });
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
  VELKOR_INLINE_ATTRIBUTE void operator()(const JM& jmodel, JD& jdata) const {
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
  VELKOR_INLINE_ATTRIBUTE void operator()(const JM& jmodel, JD& jdata) const {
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
  RneaBackwardStep<Model, Data> backward{model, data, tau};
  // In three copies (the AVX-512 one some 10 % faster than the AVX2 one on the sample humanoid).
  runWidestPasses<kAvx512Passes>([&](auto wide) {
    enum { W = decltype(wide)::value };
    for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) {
      visitJointPass<W>(model.joints[i], data.joints[i], forward);
      if (fext) data.f[i] -= (*fext)[i];
    }
    for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
      visitJointPass<W>(model.joints[i], data.joints[i], backward);
  });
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
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType, TangentVectorType1, TangentVectorType2>) {
    return rnea(model, data, internal::vectorView(q), internal::vectorView(v), internal::vectorView(a));
  } else {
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
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& rnea(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType, TangentVectorType1, TangentVectorType2>) {
    return rnea(model, data, internal::vectorView(q), internal::vectorView(v), internal::vectorView(a), fext);
  } else {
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
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& nonLinearEffects(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType>& v) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType, TangentVectorType>) {
    return nonLinearEffects(model, data, internal::vectorView(q), internal::vectorView(v));
  } else {
    VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
    internal::checkRneaData(model, data);
    typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
    internal::rneaPasses<true, false>(model, data, q.derived(), v.derived(), v.derived(),
                                      static_cast<const ForceVector*>(nullptr), data.nle);
    return data.nle;
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& computeGeneralizedGravity(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType>) {
    return computeGeneralizedGravity(model, data, internal::vectorView(q));
  } else {
    VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
    internal::checkRneaData(model, data);
    typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
    internal::rneaPasses<false, false>(model, data, q.derived(), q.derived(), q.derived(),
                                       static_cast<const ForceVector*>(nullptr), data.g);
    return data.g;
  }
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& computeStaticTorque(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext) {
  if constexpr (internal::anyPlainDynamicVector<ConfigVectorType>) {
    return computeStaticTorque(model, data, internal::vectorView(q), fext);
  } else {
    VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
    VELKOR_CHECK_ARGUMENT_SIZE(fext.size(), std::size_t(model.njoints),
                               "The size of the external forces is not of right size");
    internal::checkRneaData(model, data);
    internal::rneaPasses<false, false>(model, data, q.derived(), q.derived(), q.derived(), &fext, data.tau);
    return data.tau;
  }
}

}  // namespace impl
}  // namespace velkor
