#pragma once
// Articulated-body algorithm in three passes over the joints. Pass 1 (root outwards): placements, velocities,
// velocity-product accelerations and bias forces. Pass 2 (leaves inwards): each joint projects its articulated
// inertia Y on its subspace (U = Y S, D = S^T U + armature) and hands Y - U D^-1 U^T and the completed bias
// force to its parent. Pass 3 (root outwards): ddq_i = D^-1 (u_i - U^T a_parent) and the body accelerations.
// Gravity enters as an acceleration -g of the root.

#include <stdexcept>

#include "velkor/algorithm/extras/joint-pass.hpp"
#include "velkor/macros.hpp"

namespace velkor {
namespace internal {

/// An articulated inertia carried from a joint's frame into its parent's through X = (R, t): X* Y X^-1, read
/// from the top-left, top-right and bottom-right blocks of Y, so that the result is exactly symmetric in its
/// off-diagonal blocks.
template <typename S, int O, typename M6>
inline void se3ActOnArticulatedInertiaAdd(const SE3Tpl<S, O>& X, const M6& Y, Eigen::Matrix<S, 6, 6, O>& Z) {
  typedef Eigen::Matrix<S, 3, 3, O> Matrix3;
  const Matrix3& R = X.rotation();
  const auto& t = X.translation();
  Matrix3 tx;
  tx << S(0), -t[2], t[1], t[2], S(0), -t[0], -t[1], t[0], S(0);
  const Matrix3 A1 = R * Y.template topLeftCorner<3, 3>() * R.transpose();
  const Matrix3 B1 = R * Y.template topRightCorner<3, 3>() * R.transpose();
  Matrix3 D1 = R * Y.template bottomRightCorner<3, 3>() * R.transpose();
  D1.noalias() -= B1.transpose() * tx;
  const Matrix3 C1 = tx * A1 + B1.transpose();
  D1.noalias() += tx * C1.transpose();
  Z.template topLeftCorner<3, 3>() += A1;
  Z.template bottomLeftCorner<3, 3>() += C1;
  Z.template topRightCorner<3, 3>() += C1.transpose();
  Z.template bottomRightCorner<3, 3>() += D1;
}

template <typename Model, typename Data, typename CV, typename TV, typename ForceVector>
struct AbaLocalPass1Step {
  const Model& model;
  Data& data;
  const CV& q;
  const TV& v;
  const ForceVector* fext;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      jmodel.calc(jdata, q, v);
      data.liMi[i] = model.jointPlacements[i] * jdata.M;
      auto& vi = data.v[i];
      vi = jdata.v;
      if (parent > 0) vi += data.liMi[i].actInv(data.v[parent]);
      data.a_gf[i] = vi.cross(jdata.v);
      addMotion(data.a_gf[i], jdata.c);
      data.Yaba[i] = model.inertias[i].matrix();
      data.h[i] = model.inertias[i] * vi;
      data.f[i] = vi.cross(data.h[i]);
      if (fext) data.f[i] -= (*fext)[i];
    }
  }
};

template <typename Model, typename Data>
struct AbaLocalPass2Step {
  const Model& model;
  Data& data;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv();
      auto& Y = data.Yaba[i];
      auto& f = data.f[i];
      auto uj = jointSegment<NV>(data.u, iv, nv);
      uj -= jdata.S.transpose() * f;

      jdata.U = Y * jdata.S;
      typedef std::decay_t<decltype(jdata.Dinv)> MatrixD;
      MatrixD D = jdata.S.transpose() * jdata.U;
      D.diagonal() += jointSegment<NV>(model.armature, iv, nv);
      if constexpr (NV == 1) {
        jdata.Dinv(0, 0) = typename Data::Scalar(1) / D(0, 0);
      } else {
        jdata.StU = D;
        jdata.Dinv.setIdentity(nv, nv);
        Eigen::LLT<Eigen::Ref<MatrixD>> llt(D);  // factorises D in place
        llt.solveInPlace(jdata.Dinv);
      }
      jdata.UDinv.noalias() = jdata.U * jdata.Dinv;
      if (parent == 0) return;

      Y.noalias() -= jdata.UDinv * jdata.U.transpose();
      f.toVector().noalias() += Y * data.a_gf[i].toVector();
      f.toVector().noalias() += jdata.UDinv * uj;
      se3ActOnArticulatedInertiaAdd(data.liMi[i], Y, data.Yaba[parent]);
      data.f[parent] += data.liMi[i].act(f);
    }
  }
};

template <typename Model, typename Data>
struct AbaLocalPass3Step {
  const Model& model;
  Data& data;

  template <typename JM, typename JD>
  void operator()(const JM& jmodel, JD& jdata) const {
    if constexpr (IsMimicJoint<JM>::value) {
      throw std::invalid_argument("This algorithm does not support Joint Mimic type in the model.");
    } else {
      enum { NV = JointDataNV<JD>::value };
      const JointIndex i = jmodel.id();
      const JointIndex parent = model.parents[i];
      const int iv = jmodel.idx_v(), nv = jmodel.nv();
      auto& ai = data.a_gf[i];
      ai += data.liMi[i].actInv(data.a_gf[parent]);
      auto ddq = jointSegment<NV>(data.ddq, iv, nv);
      ddq.noalias() = jdata.Dinv * jointSegment<NV>(data.u, iv, nv);
      ddq.noalias() -= jdata.UDinv.transpose() * ai.toVector();
      addMotion(ai, jdata.S * ddq);
      data.a[i] = ai;
      data.a[i].linear() += data.oMi[i].rotation().transpose() * model.gravity.linear();
      data.f[i] = model.inertias[i] * ai;
      data.f[i] += data.v[i].cross(data.h[i]);
    }
  }
};

template <typename S, int O, template <typename, int> class JC, typename CV, typename TV, typename TT,
          typename ForceVector>
inline const typename DataTpl<S, O, JC>::VectorXs& abaLocalPasses(const ModelTpl<S, O, JC>& model,
                                                                  DataTpl<S, O, JC>& data, const CV& q, const TV& v,
                                                                  const TT& tau, const ForceVector* fext) {
  typedef ModelTpl<S, O, JC> Model;
  typedef DataTpl<S, O, JC> Data;
  data.v[0].setZero();
  data.a_gf[0] = -model.gravity;
  data.f[0].setZero();
  data.u = tau;

  AbaLocalPass1Step<Model, Data, CV, TV, ForceVector> pass1{model, data, q, v, fext};
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass(model.joints[i], data.joints[i], pass1);
  AbaLocalPass2Step<Model, Data> pass2{model, data};
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
    visitJointPass(model.joints[i], data.joints[i], pass2);
  AbaLocalPass3Step<Model, Data> pass3{model, data};
  for (JointIndex i = 1; i < JointIndex(model.njoints); ++i) visitJointPass(model.joints[i], data.joints[i], pass3);
  for (JointIndex i = JointIndex(model.njoints) - 1; i > 0; --i)
    data.f[model.parents[i]] += data.liMi[i].act(data.f[i]);
  return data.ddq;
}

}  // namespace internal

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaLocalConvention(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The joint configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The joint velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(tau.size(), model.nv, "The joint torque vector is not of right size");
  typedef std::vector<ForceTpl<Scalar, Options>, Eigen::aligned_allocator<ForceTpl<Scalar, Options>>> ForceVector;
  return internal::abaLocalPasses(model, data, q.derived(), v.derived(), tau.derived(),
                                  static_cast<const ForceVector*>(nullptr));
}

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl, typename ConfigVectorType,
          typename TangentVectorType1, typename TangentVectorType2, typename ForceDerived>
const typename DataTpl<Scalar, Options, JointCollectionTpl>::VectorXs& abaLocalConventionWithExternalForces(
    const ModelTpl<Scalar, Options, JointCollectionTpl>& model, DataTpl<Scalar, Options, JointCollectionTpl>& data,
    const Eigen::MatrixBase<ConfigVectorType>& q, const Eigen::MatrixBase<TangentVectorType1>& v,
    const Eigen::MatrixBase<TangentVectorType2>& tau,
    const std::vector<ForceDerived, Eigen::aligned_allocator<ForceDerived>>& fext) {
  VELKOR_CHECK_ARGUMENT_SIZE(q.size(), model.nq, "The joint configuration vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(v.size(), model.nv, "The joint velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(tau.size(), model.nv, "The joint torque vector is not of right size");
  VELKOR_CHECK_INPUT_ARGUMENT(fext.size() >= std::size_t(model.njoints));
  return internal::abaLocalPasses(model, data, q.derived(), v.derived(), tau.derived(), &fext);
}

}  // namespace velkor
