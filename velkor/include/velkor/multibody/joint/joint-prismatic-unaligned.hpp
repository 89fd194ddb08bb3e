/*
 * Moves a frame along a direction chosen at run time, so the axis is carried as data by the model,
 * the subspace S and the velocity v. The model's axis is the reference: createData seeds S and v
 * with it, and calc rewrites both copies. Since the motion has no angular part, the operations
 * skip the terms that would multiply it. The velocity calc runs the configuration calc first and
 * then sets the rate.
 */
#pragma once
// Prismatic joint along an arbitrary axis stored in the model: one displacement, one degree of freedom.

#include "velkor/multibody/joint/joint-revolute-unaligned.hpp"

namespace velkor {

/// A linear velocity `m_v` along the stored axis `m_axis`.
template <typename _Scalar, int _Options = 0>
struct MotionPrismaticUnalignedTpl
    : JointMotionBase<MotionPrismaticUnalignedTpl<_Scalar, _Options>, _Scalar, _Options> {
  typedef JointMotionBase<MotionPrismaticUnalignedTpl, _Scalar, _Options> Base;
  typedef _Scalar Scalar;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;

  MotionPrismaticUnalignedTpl() : m_axis(Vector3::UnitX()), m_v(0) {}
  // The axis is stored without normalization, so v is a speed only for a unit axis: axis (2, 0, 0)
  // with v = 3 means a velocity of 6 along x.
  template <typename V3>
  MotionPrismaticUnalignedTpl(const Eigen::MatrixBase<V3>& axis, const Scalar& v) : m_axis(axis), m_v(v) {}

  Vector3 linear() const { return m_axis * m_v; }
  Vector3 angular() const { return Vector3::Zero(); }
  // With no angular velocity of its own, the linear part of m has no effect on the product.
  Motion crossMotion_impl(const Motion& m) const { return Motion(linear().cross(m.angular()), Vector3::Zero()); }
  // The force product lands in the moment: axis x, rate 2 and a linear force (0, 3, 0) give the
  // moment (0, 0, 6).
  Force crossForce_impl(const Force& f) const { return Force(Vector3::Zero(), linear().cross(f.linear())); }
  // The translation of M would enter only through a cross product with the angular velocity, which
  // is zero here, so rotating the linear part is enough.
  Motion se3Action_impl(const SE3& M) const { return Motion(M.rotation() * linear(), Vector3::Zero()); }
  Motion se3ActionInverse_impl(const SE3& M) const {
    return Motion(M.rotation().transpose() * linear(), Vector3::Zero());
  }
  void addTo_impl(Motion& m) const { m.linear() += m_axis * m_v; }
  // Axis and rate are compared separately and exactly, so two zero rates along different axes are
  // unequal although both velocities are zero.
  bool operator==(const MotionPrismaticUnalignedTpl& o) const { return m_axis == o.m_axis && m_v == o.m_v; }
  bool operator!=(const MotionPrismaticUnalignedTpl& o) const { return !(*this == o); }

  Vector3 m_axis;
  Scalar m_v;
};

/// The single column (axis, 0) of a translation along the stored axis `m_axis`.
template <typename _Scalar, int _Options = 0>
struct JointMotionSubspacePrismaticUnalignedTpl
    : JointMotionSubspaceBase<JointMotionSubspacePrismaticUnalignedTpl<_Scalar, _Options>, _Scalar, _Options, 1> {
  typedef JointMotionSubspaceBase<JointMotionSubspacePrismaticUnalignedTpl, _Scalar, _Options, 1> Base;
  typedef _Scalar Scalar;
  typedef typename Base::DenseBase DenseBase;
  typedef typename Base::TangentVector TangentVector;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;
  typedef typename Base::Inertia Inertia;

  JointMotionSubspacePrismaticUnalignedTpl() : m_axis(Vector3::UnitX()) {}
  template <typename V3>
  explicit JointMotionSubspacePrismaticUnalignedTpl(const Eigen::MatrixBase<V3>& axis) : m_axis(axis) {}

  DenseBase matrix_impl() const {
    DenseBase S;
    // The comma initializer stacks the two vectors in the single column: the axis in the linear
    // rows, zeros in the angular ones.
    S << m_axis, Vector3::Zero();
    return S;
  }
  template <typename V>
  MotionPrismaticUnalignedTpl<Scalar, _Options> multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    return MotionPrismaticUnalignedTpl<Scalar, _Options>(m_axis, vj[0]);
  }
  DenseBase se3Action_impl(const SE3& M) const {
    DenseBase res;
    res << M.rotation() * m_axis, Vector3::Zero();
    return res;
  }
  DenseBase se3ActionInverse_impl(const SE3& M) const {
    DenseBase res;
    res << M.rotation().transpose() * m_axis, Vector3::Zero();
    return res;
  }
  DenseBase motionAction_impl(const Motion& v) const {
    DenseBase res;
    // v x (a, 0) equals (w x a, 0), so the linear part of v does not matter.
    res << v.angular().cross(m_axis), Vector3::Zero();
    return res;
  }
  // Projects the linear force on the axis: axis (0, 0.6, 0.8) and force (1, 2, 3) give 1.2 + 2.4 =
  // 3.6. The moment does no work along a translation.
  TangentVector transposeForce_impl(const Force& f) const { return TangentVector(m_axis.dot(f.linear())); }
  template <typename M>
  auto transposeMatrix_impl(const Eigen::MatrixBase<M>& F) const {
    // eval() computes the row at once. Without it, auto would return a lazy product that still
    // refers to F and to a temporary block of it.
    return (m_axis.transpose() * F.template topRows<3>()).eval();
  }
  DenseBase inertiaTimes_impl(const Inertia& Y) const {
    DenseBase res;
    // Y * (a, 0) is the force m a with the moment m c x a about the frame origin. With mass 2,
    // lever (0, 0, 1) and axis x, that is force (2, 0, 0) and moment (0, 2, 0).
    res << Y.mass() * m_axis, Y.mass() * Y.lever().cross(m_axis);
    return res;
  }
  template <typename M6>
  DenseBase matrixTimes_impl(const Eigen::MatrixBase<M6>& Y) const {
    // The lower half of S is zero, so columns 3 to 5 of Y cannot contribute.
    return Y.template leftCols<3>() * m_axis;
  }
  bool operator==(const JointMotionSubspacePrismaticUnalignedTpl& o) const { return m_axis == o.m_axis; }
  bool operator!=(const JointMotionSubspacePrismaticUnalignedTpl& o) const { return !(*this == o); }

  Vector3 m_axis;
};

/// Workspace of a prismatic joint along an arbitrary axis; S and v carry a copy of the model's axis.
template <typename _Scalar, int _Options>
struct JointDataPrismaticUnalignedTpl : JointDataBase<JointDataPrismaticUnalignedTpl<_Scalar, _Options>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 1, 1);
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef JointMotionSubspacePrismaticUnalignedTpl<Scalar, Options> Constraint_t;
  typedef TransformTranslationTpl<Scalar, Options> Transformation_t;
  typedef MotionPrismaticUnalignedTpl<Scalar, Options> Motion_t;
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

  // Delegates to the constructor below, so S and v start with the same axis here as well.
  JointDataPrismaticUnalignedTpl() : JointDataPrismaticUnalignedTpl(Vector3::UnitX()) {}
  template <typename V3>
  explicit JointDataPrismaticUnalignedTpl(const Eigen::MatrixBase<V3>& axis)
      : joint_q(ConfigVector_t::Zero()),
        joint_v(TangentVector_t::Zero()),
        S(axis),
        v(axis, Scalar(0)),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  static std::string classname() { return "JointDataPrismaticUnaligned"; }
  std::string shortname() const { return classname(); }
};

/// A prismatic joint along the axis `axis` (used as stored).
template <typename _Scalar, int _Options>
struct JointModelPrismaticUnalignedTpl : JointModelBase<JointModelPrismaticUnalignedTpl<_Scalar, _Options>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataPrismaticUnalignedTpl<Scalar, Options> JointDataDerived;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  VELKOR_JOINT_MODEL_SIZES(1, 1)

  Vector3 axis = Vector3::UnitX();

  JointModelPrismaticUnalignedTpl() = default;
  // This form passes the components through normalizedAxis; the vector form below keeps its
  // argument as given. With the vector (0, 0, 2), one unit of q therefore moves the frame by 2.
  JointModelPrismaticUnalignedTpl(const Scalar& x, const Scalar& y, const Scalar& z)
      : axis(internal::normalizedAxis(x, y, z)) {}
  template <typename V3>
  explicit JointModelPrismaticUnalignedTpl(const Eigen::MatrixBase<V3>& a) : axis(a) {}

  JointDataDerived createData() const { return JointDataDerived(axis); }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    data.joint_q[0] = qs[this->i_q];
    // With axis (0, 0.6, 0.8) and q = 0.5 the translation is (0, 0.3, 0.4).
    data.M.m_translation = axis * data.joint_q[0];
    // The axis may have changed since the data was created: S and v follow the model's.
    data.S.m_axis = axis;
    // Only the axis of v is refreshed. The rate m_v keeps the value of the last velocity calc, so
    // v matches the current state only after the overload below has run.
    data.v.m_axis = axis;
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    // Checked first, so that the size test on vs comes before any write to data.
    this->checkTangent(vs);
    calc(data, qs);
    data.joint_v[0] = vs[this->i_v];
    data.v.m_v = data.joint_v[0];
  }

  static std::string classname() { return "JointModelPrismaticUnaligned"; }
  std::string shortname() const { return classname(); }
  // Exact comparison without tolerance: parallel axes of different length count as different
  // parameters.
  bool hasSameParameters(const JointModelPrismaticUnalignedTpl& o) const { return axis == o.axis; }
  std::vector<bool> hasConfigurationLimit() const { return {true}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {true}; }
};

typedef JointModelPrismaticUnalignedTpl<double> JointModelPrismaticUnaligned;
typedef JointDataPrismaticUnalignedTpl<double> JointDataPrismaticUnaligned;

}  // namespace velkor
