/*
 * Moves a frame along x, y or z, with the axis fixed as a template argument so that the transform
 * and the velocity each store a single number and the subspace stores none. Rotations, products
 * and projections then reduce to picking one row or column or to a cross product with a unit
 * vector. calc writes the displacement into M, and its velocity overload does that first and then
 * writes the rate into v. Full vectors and matrices are built on request from these numbers.
 */
#pragma once
// Prismatic joints along a coordinate axis (PX, PY, PZ): one displacement, one degree of freedom.

#include "velkor/multibody/joint/joint-common.hpp"

namespace velkor {

/// The translation by `m_displacement` along the coordinate axis `axis`, identity rotation.
template <typename _Scalar, int _Options, int axis>
struct TransformPrismaticTpl : JointTransformBase<TransformPrismaticTpl<_Scalar, _Options, axis>, _Scalar, _Options> {
  typedef _Scalar Scalar;
  typedef internal::CartesianAxis<axis> Axis;
  typedef Eigen::Matrix<Scalar, 3, 1, _Options> Vector3;
  typedef Eigen::Matrix<Scalar, 3, 3, _Options> Matrix3;
  typedef MotionTpl<Scalar, _Options> Motion;
  typedef ForceTpl<Scalar, _Options> Force;

  TransformPrismaticTpl() : m_displacement(0) {}
  explicit TransformPrismaticTpl(const Scalar& d) : m_displacement(d) {}

  const Scalar& displacement() const { return m_displacement; }
  Scalar& displacement() { return m_displacement; }
  Matrix3 rotation() const { return Matrix3::Identity(); }
  // Built anew at each call from the stored displacement and returned by value, so changing the
  // result does not change the transform.
  Vector3 translation() const {
    Vector3 p = Vector3::Zero();
    p[axis] = m_displacement;
    return p;
  }

  // p x w with p = d e
  Motion actMotion_impl(const Motion& m) const {
    // The angular part passes through because the rotation is the identity. For axis z, d = 2 and
    // w = (1, 0, 0), the linear part gains (0, 2, 0).
    return Motion(m.linear() + Axis::alphaCross(m_displacement, m.angular()), m.angular());
  }
  Motion actInvMotion_impl(const Motion& m) const {
    // The inverse is the translation by -d, hence the same term subtracted. Applying it after
    // actMotion_impl cancels that term, since the angular part did not change.
    return Motion(m.linear() - Axis::alphaCross(m_displacement, m.angular()), m.angular());
  }
  Force actForce_impl(const Force& f) const {
    // Forces mirror motions: the linear part is unchanged and the moment gains p x f.
    return Force(f.linear(), f.angular() + Axis::alphaCross(m_displacement, f.linear()));
  }
  Force actInvForce_impl(const Force& f) const {
    return Force(f.linear(), f.angular() - Axis::alphaCross(m_displacement, f.linear()));
  }
  // The axis belongs to the type, so the displacement is the whole state to compare.
  bool operator==(const TransformPrismaticTpl& o) const { return m_displacement == o.m_displacement; }
  bool operator!=(const TransformPrismaticTpl& o) const { return !(*this == o); }

  Scalar m_displacement;
};

/// A linear velocity `m_v` along the coordinate axis `axis`.
template <typename _Scalar, int _Options, int axis>
struct MotionPrismaticTpl : JointMotionBase<MotionPrismaticTpl<_Scalar, _Options, axis>, _Scalar, _Options> {
  typedef JointMotionBase<MotionPrismaticTpl, _Scalar, _Options> Base;
  typedef _Scalar Scalar;
  typedef internal::CartesianAxis<axis> Axis;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;

  MotionPrismaticTpl() : m_v(0) {}
  explicit MotionPrismaticTpl(const Scalar& v) : m_v(v) {}

  const Scalar& linearRate() const { return m_v; }
  Scalar& linearRate() { return m_v; }
  Vector3 linear() const {
    Vector3 l = Vector3::Zero();
    l[axis] = m_v;
    return l;
  }
  Vector3 angular() const { return Vector3::Zero(); }

  Motion crossMotion_impl(const Motion& m) const {
    // With no angular velocity of its own, the product is (l x w2, 0), where w2 is the angular
    // part of m.
    return Motion(Axis::alphaCross(m_v, m.angular()), Vector3::Zero());
  }
  Force crossForce_impl(const Force& f) const { return Force(Vector3::Zero(), Axis::alphaCross(m_v, f.linear())); }
  // R * e_axis is column axis of R, so no matrix product is needed. The translation of M plays no
  // part because the motion has no angular velocity.
  Motion se3Action_impl(const SE3& M) const { return Motion(M.rotation().col(axis) * m_v, Vector3::Zero()); }
  Motion se3ActionInverse_impl(const SE3& M) const {
    // The inverse rotation is the transpose, and R^T * e_axis is row axis of R, transposed into a
    // column.
    return Motion(M.rotation().row(axis).transpose() * m_v, Vector3::Zero());
  }
  // Adds to a single entry and leaves the other five as they were.
  void addTo_impl(Motion& m) const { m.linear()[axis] += m_v; }

  bool operator==(const MotionPrismaticTpl& o) const { return m_v == o.m_v; }
  bool operator!=(const MotionPrismaticTpl& o) const { return !(*this == o); }

  Scalar m_v;
};

/// The single column (e_axis, 0) of a translation along a coordinate axis; stores nothing.
template <typename _Scalar, int _Options, int axis>
struct JointMotionSubspacePrismaticTpl
    : JointMotionSubspaceBase<JointMotionSubspacePrismaticTpl<_Scalar, _Options, axis>, _Scalar, _Options, 1> {
  typedef JointMotionSubspaceBase<JointMotionSubspacePrismaticTpl, _Scalar, _Options, 1> Base;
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
    // The axis is 0, 1 or 2, so the one falls in the linear rows; rows 3 to 5 stay zero.
    S(axis, 0) = Scalar(1);
    return S;
  }
  template <typename V>
  MotionPrismaticTpl<Scalar, _Options, axis> multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    // vj holds one coefficient, which is the rate itself as the column of S has unit length.
    return MotionPrismaticTpl<Scalar, _Options, axis>(vj[0]);
  }
  DenseBase se3Action_impl(const SE3& M) const {
    DenseBase res;
    res.template head<3>() = M.rotation().col(axis);
    res.template tail<3>().setZero();
    return res;
  }
  DenseBase se3ActionInverse_impl(const SE3& M) const {
    DenseBase res;
    res.template head<3>() = M.rotation().row(axis).transpose();
    res.template tail<3>().setZero();
    return res;
  }
  DenseBase motionAction_impl(const Motion& v) const {
    // v x (e, 0) = (w x e, 0)
    DenseBase res;
    // alphaCross puts the unit vector on the left, and w x e = -(e x w), hence the factor -1. For
    // axis x and w = (0, 0, 3) the result is (0, 3, 0).
    res.template head<3>() = Axis::alphaCross(Scalar(-1), v.angular());
    // Eigen leaves a default-constructed fixed-size matrix of plain scalars uninitialized, so the
    // angular half has to be cleared explicitly.
    res.template tail<3>().setZero();
    return res;
  }
  // S^T f is the force component along the axis; moments do not act on a translation.
  TangentVector transposeForce_impl(const Force& f) const { return TangentVector(f.linear()[axis]); }
  template <typename M>
  auto transposeMatrix_impl(const Eigen::MatrixBase<M>& F) const {
    // row() is a view into F. eval() copies it into a plain row, so the auto return value does not
    // depend on F staying alive.
    return F.row(axis).eval();
  }
  DenseBase inertiaTimes_impl(const Inertia& Y) const {
    // Y (e, 0): f = m e, tau = c x m e
    DenseBase res;
    res.template head<3>() = Axis::template unit<Scalar>() * Y.mass();
    // c x (m e) is rewritten as -m (e x c) to fit alphaCross, which explains the negated mass.
    // With mass 2, lever (0, 0, 1) and axis x, the force is (2, 0, 0) and the moment (0, 2, 0).
    res.template tail<3>() = Axis::alphaCross(Scalar(-Y.mass()), Y.lever());
    return res;
  }
  template <typename M6>
  DenseBase matrixTimes_impl(const Eigen::MatrixBase<M6>& Y) const {
    // S is a unit vector, so Y * S is one column of Y, taken from the three linear ones.
    return Y.col(axis);
  }
  bool operator==(const JointMotionSubspacePrismaticTpl&) const { return true; }
  bool operator!=(const JointMotionSubspacePrismaticTpl&) const { return false; }
};

/// Workspace of a prismatic joint along a coordinate axis.
template <typename _Scalar, int _Options, int axis>
struct JointDataPrismaticTpl : JointDataBase<JointDataPrismaticTpl<_Scalar, _Options, axis>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 1, 1);
  typedef JointMotionSubspacePrismaticTpl<Scalar, Options, axis> Constraint_t;
  typedef TransformPrismaticTpl<Scalar, Options, axis> Transformation_t;
  typedef MotionPrismaticTpl<Scalar, Options, axis> Motion_t;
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

  // M and v start at zero displacement and zero rate through their own default constructors, in
  // line with the zero joint_q and joint_v set here.
  JointDataPrismaticTpl()
      : joint_q(ConfigVector_t::Zero()),
        joint_v(TangentVector_t::Zero()),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  // The letter is computed from the axis number: 0 gives X, 1 gives Y and 2 gives Z, so axis 1
  // yields JointDataPY. This relies on the three letters being consecutive in the character set.
  static std::string classname() { return std::string("JointDataP") + char('X' + axis); }
  std::string shortname() const { return classname(); }
};

/// A prismatic joint along the coordinate axis `axis`; its configuration is the displacement.
template <typename _Scalar, int _Options, int axis>
struct JointModelPrismaticTpl : JointModelBase<JointModelPrismaticTpl<_Scalar, _Options, axis>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataPrismaticTpl<Scalar, Options, axis> JointDataDerived;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  VELKOR_JOINT_MODEL_SIZES(1, 1)

  JointDataDerived createData() const { return JointDataDerived(); }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    data.joint_q[0] = qs[this->i_q];
    // One assignment updates the whole placement, since rotation and translation are derived from
    // the displacement when asked for.
    data.M.m_displacement = data.joint_q[0];
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    // Checked before calc so that the size test on vs precedes any write to data.
    this->checkTangent(vs);
    calc(data, qs);
    data.joint_v[0] = vs[this->i_v];
    // The configuration overload does not touch the rate, so after calling that one alone v still
    // holds the rate of an earlier velocity calc.
    data.v.m_v = data.joint_v[0];
  }

  static std::string classname() { return std::string("JointModelP") + char('X' + axis); }
  std::string shortname() const { return classname(); }
  // Static because the direction follows from the type; no joint instance is needed.
  static Vector3 getMotionAxis() { return internal::CartesianAxis<axis>::template unit<Scalar>(); }
  // There is no run-time parameter: joints along different axes are different types and never meet
  // in this comparison.
  bool hasSameParameters(const JointModelPrismaticTpl&) const { return true; }
  std::vector<bool> hasConfigurationLimit() const { return {true}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {true}; }
};

// The last template argument is the axis number, and it must match between a model and its data:
// JointModelPX creates JointDataPX.
typedef JointModelPrismaticTpl<double, 0, 0> JointModelPX;
typedef JointModelPrismaticTpl<double, 0, 1> JointModelPY;
typedef JointModelPrismaticTpl<double, 0, 2> JointModelPZ;
typedef JointDataPrismaticTpl<double, 0, 0> JointDataPX;
typedef JointDataPrismaticTpl<double, 0, 1> JointDataPY;
typedef JointDataPrismaticTpl<double, 0, 2> JointDataPZ;

}  // namespace velkor
