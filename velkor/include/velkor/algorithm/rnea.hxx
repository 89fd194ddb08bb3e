#pragma once
// Recursive Newton-Euler: a forward pass from the root computes each body's velocity, acceleration (with the
// gravity field entering as an acceleration of the root, -g) and the force it needs; a backward pass projects
// the forces on the joint subspaces and carries them to the parents.

#include <stdexcept>

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

inline void refuseMimicJoint() {
  throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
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
  void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      refuseMimicJoint();
    } else {
      typedef typename Model::Motion Motion;
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      if constexpr (WithVelocity)
        jmodel.calc(jdata, q, v);
      else
        jmodel.calc(jdata, q);

      data.liMi[i] = model.jointPlacements[i] * jdata.M;
      const auto& liMi = data.liMi[i];
      Motion& ai = data.a_gf[i];
      ai = liMi.actInv(data.a_gf[parent]);
      if constexpr (WithAcceleration) addMotion(ai, jdata.S * jointSegment<NV>(a, jmodel.idx_v(), jmodel.nv()));
      if constexpr (WithVelocity) {
        Motion& vi = data.v[i];
        vi = jdata.v;
        if (parent > 0) vi += liMi.actInv(data.v[parent]);
        addMotion(ai, jdata.c);
        ai += vi.cross(jdata.v);
        data.h[i] = model.inertias[i] * vi;
        data.f[i] = model.inertias[i] * ai;
        data.f[i] += vi.cross(data.h[i]);
      } else {
        data.v[i].setZero();
        data.h[i].setZero();
        data.f[i] = model.inertias[i] * ai;
      }
    }
  }
};

/// Backward pass of joint i: tau_i = S_i^T f_i, then f_i joins its parent's force.
template <typename Model, typename Data>
struct RneaBackwardStep {
  const Model& model;
  Data& data;
  typename Data::VectorXs& tau;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      refuseMimicJoint();
    } else {
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      jointSegment<NV>(tau, jmodel.idx_v(), jmodel.nv()) = jdata.S.transpose() * data.f[i];
      data.f[parent] += data.liMi[i].act(data.f[i]);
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
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& rnea(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& a) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(a.size(), model.nv, "The acceleration vector is not of right size");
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
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  internal::rneaPasses<false, false>(model, data, q.derived(), q.derived(), q.derived(),
                                     static_cast<const ForceVector*>(nullptr), data.g);
  return data.g;
}

}  // namespace velkor
