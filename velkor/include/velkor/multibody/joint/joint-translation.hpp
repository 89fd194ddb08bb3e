/*
 * Computes the placement, velocity and motion subspace of a joint that slides freely along three
 * axes without turning. The model's calc copies its three coordinates into the workspace and uses
 * them directly as the translation of the placement; the velocity overload does the same for the
 * linear velocity after running the position overload. The subspace type is stateless, and because
 * its angular block is zero, the terms that would involve the placement's translation or a
 * motion's linear part drop out of its products. Motions and forces are ordered linear part first.
 */
#pragma once
// Translation joint: any translation, no rotation; configuration and velocity (x, y, z).

#include "velkor/multibody/joint/joint-common.hpp"

namespace velkor {

/// The three linear columns (I3, 0). Stores nothing.
template <typename _Scalar, int _Options = 0>
struct JointMotionSubspaceTranslationTpl
    : JointMotionSubspaceBase<JointMotionSubspaceTranslationTpl<_Scalar, _Options>, _Scalar, _Options, 3> {
  typedef JointMotionSubspaceBase<JointMotionSubspaceTranslationTpl, _Scalar, _Options, 3> Base;
  typedef _Scalar Scalar;
  typedef typename Base::DenseBase DenseBase;
  typedef typename Base::TangentVector TangentVector;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;
  typedef typename Base::Inertia Inertia;
  typedef Eigen::Matrix<Scalar, 3, 3> Matrix3;

  DenseBase matrix_impl() const {
    DenseBase S;
    S << Matrix3::Identity(), Matrix3::Zero();
    return S;
  }
  template <typename V>
  MotionTranslationTpl<Scalar, _Options> multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    return MotionTranslationTpl<Scalar, _Options>(vj);
  }
  // The full action is (R v + p x R w, R w). Here w = 0, so the translation p has no effect and
  // the angular block stays zero.
  DenseBase se3Action_impl(const SE3& M) const {
    DenseBase res;
    res << M.rotation(), Matrix3::Zero();
    return res;
  }
  DenseBase se3ActionInverse_impl(const SE3& M) const {
    DenseBase res;
    res << M.rotation().transpose(), Matrix3::Zero();
    return res;
  }
  // The linear part of the cross product is v.angular() x e_k; the term with v.linear() multiplies
  // the zero angular part of S and vanishes.
  DenseBase motionAction_impl(const Motion& v) const {
    DenseBase res;
    res << skew(v.angular()), Matrix3::Zero();
    return res;
  }
  TangentVector transposeForce_impl(const Force& f) const { return f.linear(); }
  template <typename M>
  auto transposeMatrix_impl(const Eigen::MatrixBase<M>& F) const {
    // Evaluated before returning, so that the result does not refer to F after the call.
    return F.template topRows<3>().eval();
  }
  // Builds the first three columns of the 6x6 inertia without forming the rest: moving at u gives
  // linear momentum m u and angular momentum m c x u, c being the lever. With m = 2, c = (0, 0, 1)
  // and u = (1, 0, 0), these are (2, 0, 0) and (0, 2, 0). The rotational inertia plays no part, as
  // nothing turns.
  DenseBase inertiaTimes_impl(const Inertia& Y) const {
    DenseBase res;
    res << Y.mass() * Matrix3::Identity(), skew(Y.lever()) * Y.mass();
    return res;
  }
  template <typename M6>
  DenseBase matrixTimes_impl(const Eigen::MatrixBase<M6>& Y) const {
    return Y.template leftCols<3>();
  }
  bool operator==(const JointMotionSubspaceTranslationTpl&) const { return true; }
  bool operator!=(const JointMotionSubspaceTranslationTpl&) const { return false; }
};

/// Workspace of a translation joint.
template <typename _Scalar, int _Options>
struct JointDataTranslationTpl : JointDataBase<JointDataTranslationTpl<_Scalar, _Options>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 3, 3);
  typedef JointMotionSubspaceTranslationTpl<Scalar, Options> Constraint_t;
  typedef TransformTranslationTpl<Scalar, Options> Transformation_t;
  typedef MotionTranslationTpl<Scalar, Options> Motion_t;
  // S is constant, so the bias is zero by type and calc has nothing to write into c.
  typedef MotionZeroTpl<Scalar, Options> Bias_t;

  ConfigVector_t joint_q;
  TangentVector_t joint_v;
  Constraint_t S;
  Transformation_t M;
  Motion_t v;
  Bias_t c;
  U_t U;
  D_t Dinv;
  UD_t UDinv;
  D_t StU;

  JointDataTranslationTpl()
      : joint_q(ConfigVector_t::Zero()),
        joint_v(TangentVector_t::Zero()),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  static std::string classname() { return "JointDataTranslation"; }
  std::string shortname() const { return classname(); }
};

/// A translation joint (no parameter).
template <typename _Scalar, int _Options>
struct JointModelTranslationTpl : JointModelBase<JointModelTranslationTpl<_Scalar, _Options>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataTranslationTpl<Scalar, Options> JointDataDerived;
  VELKOR_JOINT_MODEL_SIZES(3, 3)

  JointDataDerived createData() const { return JointDataDerived(); }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    data.joint_q = qs.template segment<3>(this->i_q);
    // The configuration is the translation itself, expressed in the parent frame; the velocity
    // below lies in the same directions because the two frames stay parallel.
    data.M.m_translation = data.joint_q;
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    // The velocity size is checked before the position overload writes into data, and that
    // overload checks the configuration before its own first write.
    this->checkTangent(vs);
    calc(data, qs);
    data.joint_v = vs.template segment<3>(this->i_v);
    data.v.m_linear = data.joint_v;
  }

  static std::string classname() { return "JointModelTranslation"; }
  std::string shortname() const { return classname(); }
  bool hasSameParameters(const JointModelTranslationTpl&) const { return true; }
  // Each coordinate is a plain length that can be bounded, and configuration and tangent entries
  // correspond one to one.
  std::vector<bool> hasConfigurationLimit() const { return {true, true, true}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {true, true, true}; }
};

typedef JointModelTranslationTpl<double> JointModelTranslation;
typedef JointDataTranslationTpl<double> JointDataTranslation;

}  // namespace velkor
