/*
 * Maps the seven configuration numbers of an unconstrained joint to a placement and its six
 * velocity numbers to a body twist. The model's calc copies its own segments of the whole vectors
 * into the data, then fills the placement and velocity from those copies. The subspace is the
 * identity, so each product with it reduces to the other operand, and calc has nothing to refresh
 * in it. The two sizes differ because a quaternion spends four numbers on three rotational
 * freedoms.
 */
#pragma once
// Free-flyer joint: an unconstrained rigid motion; configuration (x, y, z, qx, qy, qz, qw), velocity the
// body twist (linear, angular) in the child frame.

#include "velkor/multibody/joint/joint-common.hpp"

namespace velkor {

/// The 6x6 identity: every twist is allowed. Stores nothing.
template <typename _Scalar, int _Options = 0>
struct JointMotionSubspaceIdentityTpl
    : JointMotionSubspaceBase<JointMotionSubspaceIdentityTpl<_Scalar, _Options>, _Scalar, _Options, 6> {
  typedef JointMotionSubspaceBase<JointMotionSubspaceIdentityTpl, _Scalar, _Options, 6> Base;
  typedef typename Base::DenseBase DenseBase;
  typedef typename Base::TangentVector TangentVector;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;
  typedef typename Base::Inertia Inertia;

  DenseBase matrix_impl() const { return DenseBase::Identity(); }
  template <typename V>
  Motion multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    // Building a Vector6 first evaluates vj, which may be a segment or another expression, into a
    // plain six-vector.
    return Motion(typename Motion::Vector6(vj));
  }
  // The action matrix times the identity is the action matrix itself, so no product is formed here
  // or in the next two methods.
  DenseBase se3Action_impl(const SE3& M) const { return M.toActionMatrix(); }
  DenseBase se3ActionInverse_impl(const SE3& M) const { return M.toActionMatrixInverse(); }
  DenseBase motionAction_impl(const Motion& v) const { return v.toActionMatrix(); }
  TangentVector transposeForce_impl(const Force& f) const { return f.toVector(); }
  template <typename M>
  auto transposeMatrix_impl(const Eigen::MatrixBase<M>& F) const {
    // The auto return type yields a plain matrix by value, so the result does not refer to F's
    // storage.
    return F.eval();
  }
  DenseBase inertiaTimes_impl(const Inertia& Y) const { return Y.matrix(); }
  template <typename M6>
  DenseBase matrixTimes_impl(const Eigen::MatrixBase<M6>& Y) const {
    // Y times the identity: all six columns come back in their order.
    return Y;
  }
  bool operator==(const JointMotionSubspaceIdentityTpl&) const { return true; }
  bool operator!=(const JointMotionSubspaceIdentityTpl&) const { return false; }
};

/// Workspace of a free-flyer joint.
template <typename _Scalar, int _Options>
struct JointDataFreeFlyerTpl : JointDataBase<JointDataFreeFlyerTpl<_Scalar, _Options>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 7, 6);
  typedef JointMotionSubspaceIdentityTpl<Scalar, Options> Constraint_t;
  typedef SE3Tpl<Scalar, Options> Transformation_t;
  typedef MotionTpl<Scalar, Options> Motion_t;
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

  // The quaternion starts at (0, 0, 0, 1), the identity rotation with w last; four zeros would
  // represent no rotation.
  JointDataFreeFlyerTpl()
      : joint_q((ConfigVector_t() << 0, 0, 0, 0, 0, 0, 1).finished()),
        joint_v(TangentVector_t::Zero()),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Identity()),
        StU(D_t::Zero()) {}

  static std::string classname() { return "JointDataFreeFlyer"; }
  std::string shortname() const { return classname(); }
};

/// A free-flyer joint (no parameter).
template <typename _Scalar, int _Options>
struct JointModelFreeFlyerTpl : JointModelBase<JointModelFreeFlyerTpl<_Scalar, _Options>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataFreeFlyerTpl<Scalar, Options> JointDataDerived;
  VELKOR_JOINT_MODEL_SIZES(7, 6)

  JointDataDerived createData() const { return JointDataDerived(); }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    // Takes seven entries from i_q on: with i_q = 7 these are entries 7 to 13 of the whole vector.
    data.joint_q = qs.template segment<7>(this->i_q);
    const auto& q = data.joint_q;
    data.M.translation() = q.template head<3>();
    // The scalar part goes last. The quaternion is passed as stored, with no normalisation in this
    // method, so callers should supply a unit one.
    quaternionRotation(q[3], q[4], q[5], q[6], data.M.rotation());
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    // Runs before anything in data is written; the configuration check follows inside the other
    // calc.
    this->checkTangent(vs);
    calc(data, qs);
    data.joint_v = vs.template segment<6>(this->i_v);
    data.v.toVector() = data.joint_v;
  }

  static std::string classname() { return "JointModelFreeFlyer"; }
  std::string shortname() const { return classname(); }
  bool hasSameParameters(const JointModelFreeFlyerTpl&) const { return true; }
  // Only the translation has limits. The flags follow the configuration order, so four of them
  // cover the quaternion, while the tangent version below has three for the angular part.
  std::vector<bool> hasConfigurationLimit() const { return {true, true, true, false, false, false, false}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {true, true, true, false, false, false}; }
};

typedef JointModelFreeFlyerTpl<double> JointModelFreeFlyer;
typedef JointDataFreeFlyerTpl<double> JointDataFreeFlyer;

}  // namespace velkor
