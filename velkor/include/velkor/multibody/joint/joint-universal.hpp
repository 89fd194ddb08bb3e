/*
 * Computes the placement, velocity, motion subspace and bias of a joint made of two successive
 * rotations. Both overloads of calc go through calcConfiguration, which fills the placement and
 * the 3x2 angular block of the subspace. Unlike a joint with constant axes, this subspace depends
 * on the second angle, so the velocity overload also computes a bias, reusing the sine and cosine
 * of that angle. The position overload leaves the velocity and the bias as the last velocity call
 * set them.
 */
#pragma once
// Universal joint: a rotation about `axis1`, then about `axis2` carried by the first; two angles.

#include <cmath>

#include "velkor/multibody/joint/joint-angular-subspace.hpp"

namespace velkor {

/// S = (0; A(q)) with A = [R2^T axis1, axis2], the child-frame angular directions of the two rates.
template <typename _Scalar, int _Options = 0>
struct JointMotionSubspaceUniversalTpl
    : JointMotionSubspaceAngularBase<JointMotionSubspaceUniversalTpl<_Scalar, _Options>, _Scalar, _Options, 2> {};

/// Workspace of a universal joint.
template <typename _Scalar, int _Options>
struct JointDataUniversalTpl : JointDataBase<JointDataUniversalTpl<_Scalar, _Options>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 2, 2);
  typedef JointMotionSubspaceUniversalTpl<Scalar, Options> Constraint_t;
  typedef SE3Tpl<Scalar, Options> Transformation_t;
  typedef MotionSphericalTpl<Scalar, Options> Motion_t;
  // A full angular motion and not a zero type, because the first column of S turns with the second
  // angle.
  typedef MotionSphericalTpl<Scalar, Options> Bias_t;

  ConfigVector_t joint_q;
  TangentVector_t joint_v;
  Transformation_t M;
  Constraint_t S;
  Motion_t v;
  Bias_t c;
  U_t U;
  D_t Dinv;
  UD_t UDinv;
  D_t StU;

  JointDataUniversalTpl()
      : joint_q(ConfigVector_t::Zero()),
        joint_v(TangentVector_t::Zero()),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  static std::string classname() { return "JointDataUniversal"; }
  std::string shortname() const { return classname(); }
};

/// A universal joint about `axis1` then `axis2` (used as stored; nothing checks that they are unit or
/// orthogonal).
template <typename _Scalar, int _Options>
struct JointModelUniversalTpl : JointModelBase<JointModelUniversalTpl<_Scalar, _Options>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataUniversalTpl<Scalar, Options> JointDataDerived;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  VELKOR_JOINT_MODEL_SIZES(2, 2)

  Vector3 axis1 = Vector3::UnitX();
  Vector3 axis2 = Vector3::UnitY();

  JointModelUniversalTpl() = default;
  JointModelUniversalTpl(const Scalar& x1, const Scalar& y1, const Scalar& z1, const Scalar& x2, const Scalar& y2,
                         const Scalar& z2)
      : axis1(x1, y1, z1), axis2(x2, y2, z2) {}
  template <typename V1, typename V2>
  JointModelUniversalTpl(const Eigen::MatrixBase<V1>& a1, const Eigen::MatrixBase<V2>& a2) : axis1(a1), axis2(a2) {}

  JointDataDerived createData() const { return JointDataDerived(); }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    // Needed only as outputs of calcConfiguration; the bias that uses them is computed in the
    // velocity overload alone.
    Scalar s2, c2;
    calcConfiguration(data, qs, s2, c2);
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    this->checkConfiguration(qs);
    this->checkTangent(vs);
    Scalar s2, c2;
    calcConfiguration(data, qs, s2, c2);
    data.joint_v = vs.template segment<2>(this->i_v);
    // Must follow calcConfiguration, which refreshes S for the current angles. With the default
    // axes, theta2 = 90 degrees and rates (1, 2), the columns are (0, 0, 1) and (0, 1, 0), giving
    // the angular velocity (0, 2, 1).
    data.v.m_angular.noalias() = data.S.m_S * data.joint_v;
    // d(R2^T axis1)/d theta2 times both rates
    const Scalar w12 = data.joint_v[0] * data.joint_v[1];
    // For a unit axis2, R2^T axis1 = c2 axis1 + s2 axis1 x axis2 + (1 - c2) (axis1 . axis2) axis2;
    // this is its derivative. The second column of S is constant and adds nothing. In the same
    // example w12 = 2, s2 = 1 and c2 = 0, so the bias is (-2, 0, 0).
    data.c.m_angular = w12 * (s2 * (axis2.dot(axis1) * axis2 - axis1) + c2 * axis1.cross(axis2));
  }

  static std::string classname() { return "JointModelUniversal"; }
  std::string shortname() const { return classname(); }
  // Exact comparison, without tolerance.
  bool hasSameParameters(const JointModelUniversalTpl& o) const { return axis1 == o.axis1 && axis2 == o.axis2; }
  std::vector<bool> hasConfigurationLimit() const { return {true, true}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {true, true}; }

 private:
  // Does no size check of its own: both callers run checkConfiguration first.
  template <typename CV>
  void calcConfiguration(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, Scalar& s2, Scalar& c2) const {
    data.joint_q = qs.template segment<2>(this->i_q);
    Scalar s1, c1;
    internal::sinCos(data.joint_q[0], s1, c1);
    internal::sinCos(data.joint_q[1], s2, c2);
    const Matrix3 R2 = axisRotation(axis2, c2, s2);
    data.M.rotation().noalias() = axisRotation(axis1, c1, s1) * R2;
    // The first rotation leaves its own axis unchanged, so only R2^T is needed to express axis1 in
    // the child frame; likewise axis2 is unchanged by R2.
    data.S.m_S.col(0).noalias() = R2.transpose() * axis1;
    data.S.m_S.col(1) = axis2;
  }
};

typedef JointModelUniversalTpl<double> JointModelUniversal;
typedef JointDataUniversalTpl<double> JointDataUniversal;

}  // namespace velkor
