#pragma once
// Revolute joints about a coordinate axis (RX, RY, RZ): one angle, one degree of freedom.

#include <cmath>
#include <cstddef>
#include <type_traits>

#include "velkor/math/pair.hpp"
#include "velkor/multibody/joint/joint-common.hpp"

namespace velkor {

/// The rotation about the coordinate axis `axis` by the angle whose sine and cosine are stored (not
/// necessarily a unit pair), with zero translation.
template <typename _Scalar, int _Options, int axis>
struct TransformRevoluteTpl : JointTransformBase<TransformRevoluteTpl<_Scalar, _Options, axis>, _Scalar, _Options> {
  typedef _Scalar Scalar;
  typedef internal::CartesianAxis<axis> Axis;
  typedef Eigen::Matrix<Scalar, 3, 1, _Options> Vector3;
  typedef Eigen::Matrix<Scalar, 3, 3, _Options> Matrix3;
  typedef MotionTpl<Scalar, _Options> Motion;
  typedef ForceTpl<Scalar, _Options> Force;

  TransformRevoluteTpl() : m_sin(0), m_cos(1) {}
  TransformRevoluteTpl(const Scalar& sin, const Scalar& cos) : m_sin(sin), m_cos(cos) {}

  const Scalar& sin() const { return m_sin; }
  Scalar& sin() { return m_sin; }
  const Scalar& cos() const { return m_cos; }
  Scalar& cos() { return m_cos; }
  /// Sets the pair; for double with one 16-byte store, since the recursive passes read it back as a pair.
  void setValues(const Scalar& sin, const Scalar& cos) {
    if constexpr (std::is_same<Scalar, double>::value) {
      static_assert(offsetof(TransformRevoluteTpl, m_cos) == offsetof(TransformRevoluteTpl, m_sin) + sizeof(double),
                    "sine and cosine are stored side by side");
      math::storePair(reinterpret_cast<double*>(reinterpret_cast<char*>(this) + offsetof(TransformRevoluteTpl, m_sin)),
                      sin, cos);
    } else {
      m_sin = sin;
      m_cos = cos;
    }
  }

  Matrix3 rotation() const { return Axis::template rotation<Scalar>(m_cos, m_sin); }
  Vector3 translation() const { return Vector3::Zero(); }

  Motion actMotion_impl(const Motion& m) const {
    return Motion(Axis::rotate(m_cos, m_sin, m.linear()), Axis::rotate(m_cos, m_sin, m.angular()));
  }
  Motion actInvMotion_impl(const Motion& m) const {
    return Motion(Axis::rotateInv(m_cos, m_sin, m.linear()), Axis::rotateInv(m_cos, m_sin, m.angular()));
  }
  Force actForce_impl(const Force& f) const {
    return Force(Axis::rotate(m_cos, m_sin, f.linear()), Axis::rotate(m_cos, m_sin, f.angular()));
  }
  Force actInvForce_impl(const Force& f) const {
    return Force(Axis::rotateInv(m_cos, m_sin, f.linear()), Axis::rotateInv(m_cos, m_sin, f.angular()));
  }

  bool operator==(const TransformRevoluteTpl& o) const { return m_sin == o.m_sin && m_cos == o.m_cos; }
  bool operator!=(const TransformRevoluteTpl& o) const { return !(*this == o); }

  Scalar m_sin;
  Scalar m_cos;
};

/// An angular velocity `m_w` about the coordinate axis `axis`.
template <typename _Scalar, int _Options, int axis>
struct MotionRevoluteTpl : JointMotionBase<MotionRevoluteTpl<_Scalar, _Options, axis>, _Scalar, _Options> {
  typedef JointMotionBase<MotionRevoluteTpl, _Scalar, _Options> Base;
  typedef _Scalar Scalar;
  typedef internal::CartesianAxis<axis> Axis;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;

  MotionRevoluteTpl() : m_w(0) {}
  explicit MotionRevoluteTpl(const Scalar& w) : m_w(w) {}

  const Scalar& angularRate() const { return m_w; }
  Scalar& angularRate() { return m_w; }
  Vector3 linear() const { return Vector3::Zero(); }
  Vector3 angular() const {
    Vector3 a = Vector3::Zero();
    a[axis] = m_w;
    return a;
  }

  Motion crossMotion_impl(const Motion& m) const {
    return Motion(Axis::alphaCross(m_w, m.linear()), Axis::alphaCross(m_w, m.angular()));
  }
  Force crossForce_impl(const Force& f) const {
    return Force(Axis::alphaCross(m_w, f.linear()), Axis::alphaCross(m_w, f.angular()));
  }
  Motion se3Action_impl(const SE3& M) const {
    const Vector3 w = M.rotation().col(axis) * m_w;
    return Motion(M.translation().cross(w), w);
  }
  Motion se3ActionInverse_impl(const SE3& M) const {
    // R^T (-p x w e), R^T w e
    const Vector3 d = Axis::alphaCross(m_w, M.translation());
    return Motion(M.rotation().transpose() * d, M.rotation().row(axis).transpose() * m_w);
  }
  void addTo_impl(Motion& m) const { m.angular()[axis] += m_w; }

  bool operator==(const MotionRevoluteTpl& o) const { return m_w == o.m_w; }
  bool operator!=(const MotionRevoluteTpl& o) const { return !(*this == o); }

  Scalar m_w;
};

/// The single column (0, e_axis) of a rotation about a coordinate axis; stores nothing.
template <typename _Scalar, int _Options, int axis>
struct JointMotionSubspaceRevoluteTpl
    : JointMotionSubspaceBase<JointMotionSubspaceRevoluteTpl<_Scalar, _Options, axis>, _Scalar, _Options, 1> {
  typedef JointMotionSubspaceBase<JointMotionSubspaceRevoluteTpl, _Scalar, _Options, 1> Base;
  typedef _Scalar Scalar;
  typedef internal::CartesianAxis<axis> Axis;
  typedef typename Base::DenseBase DenseBase;
  typedef typename Base::TangentVector TangentVector;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;
  typedef typename Base::Inertia Inertia;

  DenseBase matrix_impl() const {
    DenseBase S = DenseBase::Zero();
    S(3 + axis, 0) = Scalar(1);
    return S;
  }
  template <typename V>
  MotionRevoluteTpl<Scalar, _Options, axis> multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    return MotionRevoluteTpl<Scalar, _Options, axis>(vj[0]);
  }
  DenseBase se3Action_impl(const SE3& M) const {
    DenseBase res;
    res.template tail<3>() = M.rotation().col(axis);
    res.template head<3>() = M.translation().cross(res.template tail<3>().eval());
    return res;
  }
  DenseBase se3ActionInverse_impl(const SE3& M) const {
    DenseBase res;
    res.template head<3>() = M.rotation().transpose() * Axis::alphaCross(Scalar(1), M.translation());
    res.template tail<3>() = M.rotation().row(axis).transpose();
    return res;
  }
  DenseBase motionAction_impl(const Motion& v) const {
    // v x (0, e) = (l x e, w x e) = -(e x l, e x w)
    DenseBase res;
    res.template head<3>() = Axis::alphaCross(Scalar(-1), v.linear());
    res.template tail<3>() = Axis::alphaCross(Scalar(-1), v.angular());
    return res;
  }
  TangentVector transposeForce_impl(const Force& f) const { return TangentVector(f.angular()[axis]); }
  template <typename M>
  auto transposeMatrix_impl(const Eigen::MatrixBase<M>& F) const {
    return F.row(3 + axis).eval();
  }
  DenseBase inertiaTimes_impl(const Inertia& Y) const {
    // Y (0, e): f = -m c x e = m e x c, tau = I_C e + c x f
    DenseBase res;
    const Vector3& c = Y.lever();
    res.template head<3>() = Axis::alphaCross(Y.mass(), c);
    res.template tail<3>() = Y.inertia().matrix().col(axis) + c.cross(res.template head<3>().eval());
    return res;
  }
  template <typename M6>
  DenseBase matrixTimes_impl(const Eigen::MatrixBase<M6>& Y) const {
    return Y.col(3 + axis);
  }
  bool operator==(const JointMotionSubspaceRevoluteTpl&) const { return true; }
  bool operator!=(const JointMotionSubspaceRevoluteTpl&) const { return false; }
};

/// Workspace of a revolute joint about a coordinate axis; placement, velocity and subspace in the joint's
/// child frame.
template <typename _Scalar, int _Options, int axis>
struct JointDataRevoluteTpl : JointDataBase<JointDataRevoluteTpl<_Scalar, _Options, axis>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 1, 1);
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

  JointDataRevoluteTpl()
      : joint_q(ConfigVector_t::Zero()),
        joint_v(TangentVector_t::Zero()),
        M(Scalar(0), Scalar(1)),
        v(Scalar(0)),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  static std::string classname() { return std::string("JointDataR") + char('X' + axis); }
  std::string shortname() const { return classname(); }
};

/// A revolute joint about the coordinate axis `axis`; its configuration is the angle.
template <typename _Scalar, int _Options, int axis>
struct JointModelRevoluteTpl : JointModelBase<JointModelRevoluteTpl<_Scalar, _Options, axis>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataRevoluteTpl<Scalar, Options, axis> JointDataDerived;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  VELKOR_JOINT_MODEL_SIZES(1, 1)

  JointDataDerived createData() const { return JointDataDerived(); }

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

  static std::string classname() { return std::string("JointModelR") + char('X' + axis); }
  std::string shortname() const { return classname(); }
  static Vector3 getMotionAxis() { return internal::CartesianAxis<axis>::template unit<Scalar>(); }
  bool hasSameParameters(const JointModelRevoluteTpl&) const { return true; }
  std::vector<bool> hasConfigurationLimit() const { return {true}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {true}; }

 private:
  void calcConfiguration(JointDataDerived& data, const Scalar& q) const {
    data.joint_q[0] = q;
    Scalar s, c;
    internal::sinCos(q, s, c);
    data.M.setValues(s, c);
  }
};

typedef JointModelRevoluteTpl<double, 0, 0> JointModelRX;
typedef JointModelRevoluteTpl<double, 0, 1> JointModelRY;
typedef JointModelRevoluteTpl<double, 0, 2> JointModelRZ;
typedef JointDataRevoluteTpl<double, 0, 0> JointDataRX;
typedef JointDataRevoluteTpl<double, 0, 1> JointDataRY;
typedef JointDataRevoluteTpl<double, 0, 2> JointDataRZ;

}  // namespace velkor
