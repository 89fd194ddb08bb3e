#pragma once
// Unbounded revolute joint about an arbitrary axis: the angle stored as (cos, sin), one degree of freedom.

#include "velkor/multibody/joint/joint-revolute-unaligned.hpp"

namespace velkor {

/// Workspace of an unbounded revolute joint about an arbitrary axis; S and v carry a copy of the axis.
template <typename _Scalar, int _Options>
struct JointDataRevoluteUnboundedUnalignedTpl : JointDataBase<JointDataRevoluteUnboundedUnalignedTpl<_Scalar, _Options>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 2, 1);
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef JointMotionSubspaceRevoluteUnalignedTpl<Scalar, Options> Constraint_t;
  typedef SE3Tpl<Scalar, Options> Transformation_t;
  typedef MotionRevoluteUnalignedTpl<Scalar, Options> Motion_t;
  typedef MotionZeroTpl<Scalar, Options> Bias_t;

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

  JointDataRevoluteUnboundedUnalignedTpl() : JointDataRevoluteUnboundedUnalignedTpl(Vector3::UnitX()) {}
  template <typename V3>
  explicit JointDataRevoluteUnboundedUnalignedTpl(const Eigen::MatrixBase<V3>& axis)
      : joint_q(Scalar(1), Scalar(0)),
        joint_v(TangentVector_t::Zero()),
        S(axis),
        v(axis, Scalar(0)),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  static std::string classname() { return "JointDataRevoluteUnboundedUnalignedTpl"; }
  std::string shortname() const { return classname(); }
};

/// An unbounded revolute joint about the axis `axis`; configuration (cos, sin), used as stored.
template <typename _Scalar, int _Options>
struct JointModelRevoluteUnboundedUnalignedTpl
    : JointModelBase<JointModelRevoluteUnboundedUnalignedTpl<_Scalar, _Options>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataRevoluteUnboundedUnalignedTpl<Scalar, Options> JointDataDerived;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  VELKOR_JOINT_MODEL_SIZES(2, 1)

  Vector3 axis = Vector3::UnitX();

  JointModelRevoluteUnboundedUnalignedTpl() = default;
  JointModelRevoluteUnboundedUnalignedTpl(const Scalar& x, const Scalar& y, const Scalar& z)
      : axis(internal::normalizedAxis(x, y, z)) {}
  template <typename V3>
  explicit JointModelRevoluteUnboundedUnalignedTpl(const Eigen::MatrixBase<V3>& a) : axis(a) {}

  JointDataDerived createData() const { return JointDataDerived(axis); }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    calcConfiguration(data, qs);
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    this->checkConfiguration(qs);
    this->checkTangent(vs);
    calcConfiguration(data, qs);
    data.joint_v[0] = vs[this->i_v];
    data.v.m_w = data.joint_v[0];
  }

  static std::string classname() { return "JointModelRevoluteUnboundedUnaligned"; }
  std::string shortname() const { return classname(); }
  bool hasSameParameters(const JointModelRevoluteUnboundedUnalignedTpl& o) const { return axis == o.axis; }
  std::vector<bool> hasConfigurationLimit() const { return {false, false}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {false}; }

 private:
  template <typename CV>
  void calcConfiguration(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    data.joint_q = qs.template segment<2>(this->i_q);
    data.M.rotation() = axisRotation(axis, data.joint_q[0], data.joint_q[1]);
    // The axis may have changed since the data was created: S and v follow the model's.
    data.S.m_axis = axis;
    data.v.m_axis = axis;
  }
};

typedef JointModelRevoluteUnboundedUnalignedTpl<double> JointModelRevoluteUnboundedUnaligned;
typedef JointDataRevoluteUnboundedUnalignedTpl<double> JointDataRevoluteUnboundedUnaligned;

}  // namespace velkor
