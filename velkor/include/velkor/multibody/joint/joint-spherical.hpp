/*
 * Computes the placement, velocity and motion subspace of a joint that turns freely about its
 * origin, with motions and forces ordered linear part first, angular part second. The model's calc
 * copies its slices of the configuration and velocity vectors into the data workspace, then
 * derives the rotation and the joint velocity from those copies. The subspace type holds no
 * numbers: its columns are constant in the child frame, so its products reduce to picking or
 * building 3x3 blocks. The velocity overload of calc runs the position overload itself, so one
 * call brings the whole kinematic state up to date.
 */
#pragma once
// Spherical joint: any rotation about the joint origin; configuration a quaternion (qx, qy, qz, qw), velocity
// the angular velocity in the child frame.

#include "velkor/multibody/joint/joint-common.hpp"

namespace velkor {

/// The three angular columns (0, I3). Stores nothing.
template <typename _Scalar, int _Options = 0>
struct JointMotionSubspaceSphericalTpl
    : JointMotionSubspaceBase<JointMotionSubspaceSphericalTpl<_Scalar, _Options>, _Scalar, _Options, 3> {
  typedef JointMotionSubspaceBase<JointMotionSubspaceSphericalTpl, _Scalar, _Options, 3> Base;
  typedef _Scalar Scalar;
  typedef typename Base::DenseBase DenseBase;
  typedef typename Base::TangentVector TangentVector;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;
  typedef typename Base::Inertia Inertia;

  DenseBase matrix_impl() const {
    DenseBase S;
    S << Eigen::Matrix<Scalar, 3, 3>::Zero(), Eigen::Matrix<Scalar, 3, 3>::Identity();
    return S;
  }
  template <typename V>
  MotionSphericalTpl<Scalar, _Options> multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    return MotionSphericalTpl<Scalar, _Options>(vj);
  }
  // A placement (R, p) sends a motion (v, w) to (R v + p x R w, R w). With v = 0 and w running
  // over the unit vectors, the angular block is R and the linear block is skew(p) R.
  DenseBase se3Action_impl(const SE3& M) const {
    DenseBase res;
    res.template bottomRows<3>() = M.rotation();
    res.template topRows<3>() = skew(M.translation()) * M.rotation();
    return res;
  }
  // The inverse sends (0, w) to (-R^T (p x w), R^T w): the cross product with p comes before the
  // rotation, so the factors of the linear block cannot be swapped.
  DenseBase se3ActionInverse_impl(const SE3& M) const {
    DenseBase res;
    res.template bottomRows<3>() = M.rotation().transpose();
    res.template topRows<3>() = -M.rotation().transpose() * skew(M.translation());
    return res;
  }
  // Column k is the motion cross product v x (0, e_k), with linear part v.linear() x e_k and
  // angular part v.angular() x e_k.
  DenseBase motionAction_impl(const Motion& v) const {
    DenseBase res;
    res << skew(v.linear()), skew(v.angular());
    return res;
  }
  TangentVector transposeForce_impl(const Force& f) const { return f.angular(); }
  template <typename M>
  auto transposeMatrix_impl(const Eigen::MatrixBase<M>& F) const {
    // eval() returns a matrix that owns its entries; with the auto return type a bare block would
    // go on referring to F, which may be a temporary of the caller.
    return F.template bottomRows<3>().eval();
  }
  DenseBase inertiaTimes_impl(const Inertia& Y) const { return Y.matrix().template rightCols<3>(); }
  template <typename M6>
  DenseBase matrixTimes_impl(const Eigen::MatrixBase<M6>& Y) const {
    return Y.template rightCols<3>();
  }
  bool operator==(const JointMotionSubspaceSphericalTpl&) const { return true; }
  bool operator!=(const JointMotionSubspaceSphericalTpl&) const { return false; }
};

/// Workspace of a spherical joint.
template <typename _Scalar, int _Options>
struct JointDataSphericalTpl : JointDataBase<JointDataSphericalTpl<_Scalar, _Options>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 4, 3);
  typedef JointMotionSubspaceSphericalTpl<Scalar, Options> Constraint_t;
  typedef SE3Tpl<Scalar, Options> Transformation_t;
  typedef MotionSphericalTpl<Scalar, Options> Motion_t;
  // Zero by type: S is constant in the child frame, so it adds no velocity-dependent acceleration.
  typedef MotionZeroTpl<Scalar, Options> Bias_t;

  ConfigVector_t joint_q;
  TangentVector_t joint_v;
  Constraint_t S;
  Transformation_t M;
  Motion_t v;
  Bias_t c;
  // The model's calc writes none of U, Dinv, UDinv and StU; they keep the zeros of the constructor
  // until other code fills them.
  U_t U;
  D_t Dinv;
  UD_t UDinv;
  D_t StU;

  JointDataSphericalTpl()
      : joint_q(Scalar(0), Scalar(0), Scalar(0), Scalar(1)),
        joint_v(TangentVector_t::Zero()),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  static std::string classname() { return "JointDataSpherical"; }
  std::string shortname() const { return classname(); }
};

/// A spherical joint (no parameter); the quaternion is used as stored.
template <typename _Scalar, int _Options>
struct JointModelSphericalTpl : JointModelBase<JointModelSphericalTpl<_Scalar, _Options>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataSphericalTpl<Scalar, Options> JointDataDerived;
  VELKOR_JOINT_MODEL_SIZES(4, 3)

  JointDataDerived createData() const { return JointDataDerived(); }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    data.joint_q = qs.template segment<4>(this->i_q);
    const auto& q = data.joint_q;
    // Writes only the rotation of M. There is no normalisation here: (0, 0, 1, 1) gives R(0,0) = 1
    // - 2 = -1 and R(0,1) = -2, which is no rotation, so callers must keep the quaternion at unit
    // norm.
    quaternionRotation(q[0], q[1], q[2], q[3], data.M.rotation());
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    this->checkTangent(vs);
    calc(data, qs);
    data.joint_v = vs.template segment<3>(this->i_v);
    data.v.m_angular = data.joint_v;
  }

  static std::string classname() { return "JointModelSpherical"; }
  std::string shortname() const { return classname(); }
  bool hasSameParameters(const JointModelSphericalTpl&) const { return true; }
  std::vector<bool> hasConfigurationLimit() const { return {false, false, false, false}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {false, false, false}; }
};

typedef JointModelSphericalTpl<double> JointModelSpherical;
typedef JointDataSphericalTpl<double> JointDataSpherical;

}  // namespace velkor
