#pragma once
// Unbounded revolute joints about a coordinate axis (RUBX, RUBY, RUBZ): the angle is stored as the pair
// (cos, sin), so the configuration has two coordinates for one degree of freedom and no wrap-around.

#include "velkor/multibody/joint/joint-revolute.hpp"

namespace velkor {

/// Workspace of an unbounded revolute joint; the same compact placement, motion and subspace as the revolute
/// joint about the same axis.
template <typename _Scalar, int _Options, int axis>
struct JointDataRevoluteUnboundedTpl : JointDataBase<JointDataRevoluteUnboundedTpl<_Scalar, _Options, axis>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 2, 1);
  typedef JointMotionSubspaceRevoluteTpl<Scalar, Options, axis> Constraint_t;
  typedef TransformRevoluteTpl<Scalar, Options, axis> Transformation_t;
  typedef MotionRevoluteTpl<Scalar, Options, axis> Motion_t;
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

  JointDataRevoluteUnboundedTpl()
      : joint_q(Scalar(1), Scalar(0)),
        joint_v(TangentVector_t::Zero()),
        M(Scalar(0), Scalar(1)),
        v(Scalar(0)),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  static std::string classname() { return std::string("JointDataRUB") + char('X' + axis); }
  std::string shortname() const { return classname(); }
};

/// An unbounded revolute joint about the coordinate axis `axis`; configuration (cos, sin), used as stored.
template <typename _Scalar, int _Options, int axis>
struct JointModelRevoluteUnboundedTpl : JointModelBase<JointModelRevoluteUnboundedTpl<_Scalar, _Options, axis>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataRevoluteUnboundedTpl<Scalar, Options, axis> JointDataDerived;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  VELKOR_JOINT_MODEL_SIZES(2, 1)

  JointDataDerived createData() const { return JointDataDerived(); }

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

  static std::string classname() { return std::string("JointModelRUB") + char('X' + axis); }
  std::string shortname() const { return classname(); }
  static Vector3 getMotionAxis() { return internal::CartesianAxis<axis>::template unit<Scalar>(); }
  bool hasSameParameters(const JointModelRevoluteUnboundedTpl&) const { return true; }
  std::vector<bool> hasConfigurationLimit() const { return {false, false}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {false}; }

 private:
  template <typename CV>
  void calcConfiguration(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    data.joint_q = qs.template segment<2>(this->i_q);
    data.M.setValues(data.joint_q[1], data.joint_q[0]);
  }
};

typedef JointModelRevoluteUnboundedTpl<double, 0, 0> JointModelRUBX;
typedef JointModelRevoluteUnboundedTpl<double, 0, 1> JointModelRUBY;
typedef JointModelRevoluteUnboundedTpl<double, 0, 2> JointModelRUBZ;
typedef JointDataRevoluteUnboundedTpl<double, 0, 0> JointDataRUBX;
typedef JointDataRevoluteUnboundedTpl<double, 0, 1> JointDataRUBY;
typedef JointDataRevoluteUnboundedTpl<double, 0, 2> JointDataRUBZ;

}  // namespace velkor
