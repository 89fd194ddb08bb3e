#pragma once
// Spherical joint parameterised by the Euler angles (z, y, x): R = Rz(q0) Ry(q1) Rx(q2); the velocity is the
// vector of angle rates, so the subspace and the bias depend on the configuration.

#include <cmath>

#include "velkor/multibody/joint/joint-angular-subspace.hpp"

namespace velkor {

/// S = (0; A(q)), the 3 x 3 angular block mapping the ZYX angle rates to the child-frame angular velocity.
template <typename _Scalar, int _Options = 0>
struct JointMotionSubspaceSphericalZYXTpl
    : JointMotionSubspaceAngularBase<JointMotionSubspaceSphericalZYXTpl<_Scalar, _Options>, _Scalar, _Options, 3> {};

/// Workspace of a spherical ZYX joint.
template <typename _Scalar, int _Options>
struct JointDataSphericalZYXTpl : JointDataBase<JointDataSphericalZYXTpl<_Scalar, _Options>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 3, 3);
  typedef JointMotionSubspaceSphericalZYXTpl<Scalar, Options> Constraint_t;
  typedef SE3Tpl<Scalar, Options> Transformation_t;
  typedef MotionSphericalTpl<Scalar, Options> Motion_t;
  typedef MotionSphericalTpl<Scalar, Options> Bias_t;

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

  JointDataSphericalZYXTpl()
      : joint_q(ConfigVector_t::Zero()),
        joint_v(TangentVector_t::Zero()),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  static std::string classname() { return "JointDataSphericalZYX"; }
  std::string shortname() const { return classname(); }
};

/// A spherical joint in ZYX Euler angles (no parameter).
template <typename _Scalar, int _Options>
struct JointModelSphericalZYXTpl : JointModelBase<JointModelSphericalZYXTpl<_Scalar, _Options>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataSphericalZYXTpl<Scalar, Options> JointDataDerived;
  VELKOR_JOINT_MODEL_SIZES(3, 3)

  JointDataDerived createData() const { return JointDataDerived(); }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    Trig t;
    calcConfiguration(data, qs, t);
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    this->checkConfiguration(qs);
    this->checkTangent(vs);
    Trig t;
    calcConfiguration(data, qs, t);
    data.joint_v = vs.template segment<3>(this->i_v);
    const Scalar w0 = data.joint_v[0], w1 = data.joint_v[1], w2 = data.joint_v[2];
    data.v.m_angular.noalias() = data.S.m_S * data.joint_v;
    // the time derivative of the angular block applied to the rates
    data.c.m_angular[0] = -t.c1 * w0 * w1;
    data.c.m_angular[1] = -t.s1 * t.s2 * w0 * w1 + t.c1 * t.c2 * w0 * w2 - t.s2 * w1 * w2;
    data.c.m_angular[2] = -t.s1 * t.c2 * w0 * w1 - t.c1 * t.s2 * w0 * w2 - t.c2 * w1 * w2;
  }

  static std::string classname() { return "JointModelSphericalZYX"; }
  std::string shortname() const { return classname(); }
  bool hasSameParameters(const JointModelSphericalZYXTpl&) const { return true; }
  std::vector<bool> hasConfigurationLimit() const { return {true, true, true}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {true, true, true}; }

 private:
  struct Trig {
    Scalar s0, c0, s1, c1, s2, c2;
  };
  template <typename CV>
  void calcConfiguration(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, Trig& t) const {
    data.joint_q = qs.template segment<3>(this->i_q);
    internal::sinCos(data.joint_q[0], t.s0, t.c0);
    internal::sinCos(data.joint_q[1], t.s1, t.c1);
    internal::sinCos(data.joint_q[2], t.s2, t.c2);
    auto& R = data.M.rotation();
    R << t.c0 * t.c1, t.c0 * t.s1 * t.s2 - t.s0 * t.c2, t.c0 * t.s1 * t.c2 + t.s0 * t.s2,  //
        t.s0 * t.c1, t.s0 * t.s1 * t.s2 + t.c0 * t.c2, t.s0 * t.s1 * t.c2 - t.c0 * t.s2,   //
        -t.s1, t.c1 * t.s2, t.c1 * t.c2;
    data.S.m_S << -t.s1, Scalar(0), Scalar(1),  //
        t.c1 * t.s2, t.c2, Scalar(0),           //
        t.c1 * t.c2, -t.s2, Scalar(0);
  }
};

typedef JointModelSphericalZYXTpl<double> JointModelSphericalZYX;
typedef JointDataSphericalZYXTpl<double> JointDataSphericalZYX;

}  // namespace velkor
