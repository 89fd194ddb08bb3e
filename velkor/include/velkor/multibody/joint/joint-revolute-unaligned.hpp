#pragma once
// Revolute joint about an arbitrary axis stored in the model: one angle, one degree of freedom.

#include <cmath>

#include "velkor/multibody/joint/joint-common.hpp"

namespace velkor {

namespace internal {
/// (x, y, z) divided by its norm when the norm is positive; a zero or non-finite axis is kept as it is.
template <typename Scalar>
inline Eigen::Matrix<Scalar, 3, 1> normalizedAxis(const Scalar& x, const Scalar& y, const Scalar& z) {
  Eigen::Matrix<Scalar, 3, 1> a(x, y, z);
  const Scalar s = (x * x + y * y) + z * z;
  if (s > Scalar(0)) a /= std::sqrt(s);
  return a;
}
}  // namespace internal

/// An angular velocity `m_w` about the stored axis `m_axis`.
template <typename _Scalar, int _Options = 0>
struct MotionRevoluteUnalignedTpl : JointMotionBase<MotionRevoluteUnalignedTpl<_Scalar, _Options>, _Scalar, _Options> {
  typedef JointMotionBase<MotionRevoluteUnalignedTpl, _Scalar, _Options> Base;
  typedef _Scalar Scalar;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;

  MotionRevoluteUnalignedTpl() : m_axis(Vector3::UnitX()), m_w(0) {}
  template <typename V3>
  MotionRevoluteUnalignedTpl(const Eigen::MatrixBase<V3>& axis, const Scalar& w) : m_axis(axis), m_w(w) {}

  Vector3 linear() const { return Vector3::Zero(); }
  Vector3 angular() const { return m_axis * m_w; }
  Motion crossMotion_impl(const Motion& m) const {
    const Vector3 w = angular();
    return Motion(w.cross(m.linear()), w.cross(m.angular()));
  }
  Force crossForce_impl(const Force& f) const {
    const Vector3 w = angular();
    return Force(w.cross(f.linear()), w.cross(f.angular()));
  }
  void addTo_impl(Motion& m) const { m.angular() += m_axis * m_w; }
  bool operator==(const MotionRevoluteUnalignedTpl& o) const { return m_axis == o.m_axis && m_w == o.m_w; }
  bool operator!=(const MotionRevoluteUnalignedTpl& o) const { return !(*this == o); }

  Vector3 m_axis;
  Scalar m_w;
};

/// The single column (0, axis) of a rotation about the stored axis `m_axis`.
template <typename _Scalar, int _Options = 0>
struct JointMotionSubspaceRevoluteUnalignedTpl
    : JointMotionSubspaceBase<JointMotionSubspaceRevoluteUnalignedTpl<_Scalar, _Options>, _Scalar, _Options, 1> {
  typedef JointMotionSubspaceBase<JointMotionSubspaceRevoluteUnalignedTpl, _Scalar, _Options, 1> Base;
  typedef _Scalar Scalar;
  typedef typename Base::DenseBase DenseBase;
  typedef typename Base::TangentVector TangentVector;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;

  JointMotionSubspaceRevoluteUnalignedTpl() : m_axis(Vector3::UnitX()) {}
  template <typename V3>
  explicit JointMotionSubspaceRevoluteUnalignedTpl(const Eigen::MatrixBase<V3>& axis) : m_axis(axis) {}

  DenseBase matrix_impl() const {
    DenseBase S;
    S << Vector3::Zero(), m_axis;
    return S;
  }
  template <typename V>
  MotionRevoluteUnalignedTpl<Scalar, _Options> multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    return MotionRevoluteUnalignedTpl<Scalar, _Options>(m_axis, vj[0]);
  }
  DenseBase se3Action_impl(const SE3& M) const {
    DenseBase res;
    res.template tail<3>() = M.rotation() * m_axis;
    res.template head<3>() = M.translation().cross(res.template tail<3>().eval());
    return res;
  }
  TangentVector transposeForce_impl(const Force& f) const { return TangentVector(m_axis.dot(f.angular())); }
  template <typename M>
  auto transposeMatrix_impl(const Eigen::MatrixBase<M>& F) const {
    return (m_axis.transpose() * F.template bottomRows<3>()).eval();
  }
  template <typename M6>
  DenseBase matrixTimes_impl(const Eigen::MatrixBase<M6>& Y) const {
    return Y.template rightCols<3>() * m_axis;
  }
  bool operator==(const JointMotionSubspaceRevoluteUnalignedTpl& o) const { return m_axis == o.m_axis; }
  bool operator!=(const JointMotionSubspaceRevoluteUnalignedTpl& o) const { return !(*this == o); }

  Vector3 m_axis;
};

/// Workspace of a revolute joint about an arbitrary axis; S and v carry a copy of the model's axis.
template <typename _Scalar, int _Options>
struct JointDataRevoluteUnalignedTpl : JointDataBase<JointDataRevoluteUnalignedTpl<_Scalar, _Options>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 1, 1);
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

  JointDataRevoluteUnalignedTpl() : JointDataRevoluteUnalignedTpl(Vector3::UnitX()) {}
  template <typename V3>
  explicit JointDataRevoluteUnalignedTpl(const Eigen::MatrixBase<V3>& axis)
      : joint_q(ConfigVector_t::Zero()),
        joint_v(TangentVector_t::Zero()),
        S(axis),
        v(axis, Scalar(0)),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  static std::string classname() { return "JointDataRevoluteUnaligned"; }
  std::string shortname() const { return classname(); }
};

/// A revolute joint about the axis `axis` (used as stored: unit only if built so).
template <typename _Scalar, int _Options>
struct JointModelRevoluteUnalignedTpl : JointModelBase<JointModelRevoluteUnalignedTpl<_Scalar, _Options>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataRevoluteUnalignedTpl<Scalar, Options> JointDataDerived;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  VELKOR_JOINT_MODEL_SIZES(1, 1)

  Vector3 axis = Vector3::UnitX();

  JointModelRevoluteUnalignedTpl() = default;
  /// The axis (x, y, z), normalised when its norm is positive.
  JointModelRevoluteUnalignedTpl(const Scalar& x, const Scalar& y, const Scalar& z)
      : axis(internal::normalizedAxis(x, y, z)) {}
  /// The axis as given, not normalised.
  template <typename V3>
  explicit JointModelRevoluteUnalignedTpl(const Eigen::MatrixBase<V3>& a) : axis(a) {}

  JointDataDerived createData() const { return JointDataDerived(axis); }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    calcConfiguration(data, qs[this->i_q]);
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    this->checkConfiguration(qs);
    this->checkTangent(vs);
    calcConfiguration(data, qs[this->i_q]);
    data.joint_v[0] = vs[this->i_v];
    data.v.m_w = data.joint_v[0];
  }

  static std::string classname() { return "JointModelRevoluteUnaligned"; }
  std::string shortname() const { return classname(); }
  bool hasSameParameters(const JointModelRevoluteUnalignedTpl& o) const { return axis == o.axis; }
  std::vector<bool> hasConfigurationLimit() const { return {true}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {true}; }

 private:
  void calcConfiguration(JointDataDerived& data, const Scalar& q) const {
    Scalar s, c;
    internal::sinCos(q, s, c);
    data.joint_q[0] = q;
    data.M.rotation() = axisRotation(axis, c, s);
    // The axis may have changed since the data was created: S and v follow the model's.
    data.S.m_axis = axis;
    data.v.m_axis = axis;
  }
};

typedef JointModelRevoluteUnalignedTpl<double> JointModelRevoluteUnaligned;
typedef JointDataRevoluteUnalignedTpl<double> JointDataRevoluteUnaligned;

}  // namespace velkor
