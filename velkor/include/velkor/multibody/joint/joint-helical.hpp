/*
 * Fixes the screw axis at compile time, so that the placement takes three scalars, the velocity
 * two and the subspace one. The model's calc writes those scalars, and the transform, motion and
 * subspace types then apply themselves to spatial quantities by picking rows, columns or single
 * components instead of forming 6x6 products. The index 0, 1 or 2 selects the component in the
 * linear part and, offset by 3, in the angular part of a six-vector. The stored sine and cosine
 * must belong to one angle, as nothing here renormalises them.
 */
#pragma once
// Helical joints about a coordinate axis (HX, HY, HZ): a rotation by the angle and a translation of pitch
// times the angle along the same axis; one degree of freedom.

#include <cmath>

#include "velkor/multibody/joint/joint-common.hpp"

namespace velkor {

/// The rotation by the angle with stored (sin, cos) about the coordinate axis `axis`, and the translation
/// `m_displacement` along it.
template <typename _Scalar, int _Options, int axis>
struct TransformHelicalTpl : JointTransformBase<TransformHelicalTpl<_Scalar, _Options, axis>, _Scalar, _Options> {
  typedef _Scalar Scalar;
  typedef internal::CartesianAxis<axis> Axis;
  typedef Eigen::Matrix<Scalar, 3, 1, _Options> Vector3;
  typedef Eigen::Matrix<Scalar, 3, 3, _Options> Matrix3;
  typedef MotionTpl<Scalar, _Options> Motion;
  typedef ForceTpl<Scalar, _Options> Force;

  // Sine 0, cosine 1 and no displacement make the identity placement.
  TransformHelicalTpl() : m_sin(0), m_cos(1), m_displacement(0) {}
  // Sine comes before cosine here, but the Axis helpers take the cosine first, so check the order
  // when passing them on.
  TransformHelicalTpl(const Scalar& sin, const Scalar& cos, const Scalar& d)
      : m_sin(sin), m_cos(cos), m_displacement(d) {}

  const Scalar& sin() const { return m_sin; }
  const Scalar& cos() const { return m_cos; }
  const Scalar& displacement() const { return m_displacement; }
  // Built anew on each call and returned by value: writing to the result does not change the
  // transform. The same holds for translation().
  Matrix3 rotation() const { return Axis::template rotation<Scalar>(m_cos, m_sin); }
  Vector3 translation() const {
    Vector3 p = Vector3::Zero();
    p[axis] = m_displacement;
    return p;
  }

  // (R l + p x R w, R w) and its inverse (R^T (l - p x w), R^T w), with p = d e
  Motion actMotion_impl(const Motion& m) const {
    // The rotated angular part is computed first because both halves of the result use it. About z
    // with sine 1, cosine 0 and displacement 0.5, a motion with angular part (1, 0, 0) and no
    // linear part gives w = (0, 1, 0) and linear part (-0.5, 0, 0).
    const Vector3 w = Axis::rotate(m_cos, m_sin, m.angular());
    return Motion(Axis::rotate(m_cos, m_sin, m.linear()) + Axis::alphaCross(m_displacement, w), w);
  }
  Motion actInvMotion_impl(const Motion& m) const {
    // Undoes the displacement first and the rotation second, the reverse of actMotion_impl. Linear
    // (-0.5, 0, 0) and angular (0, 1, 0) from the example there lead back to zero and (1, 0, 0).
    const Vector3 d = m.linear() - Axis::alphaCross(m_displacement, m.angular());
    return Motion(Axis::rotateInv(m_cos, m_sin, d), Axis::rotateInv(m_cos, m_sin, m.angular()));
  }
  Force actForce_impl(const Force& f) const {
    // For forces the roles swap: the linear part is only rotated, and its rotated value adds the
    // lever term p x l to the moment.
    const Vector3 l = Axis::rotate(m_cos, m_sin, f.linear());
    return Force(l, Axis::rotate(m_cos, m_sin, f.angular()) + Axis::alphaCross(m_displacement, l));
  }
  Force actInvForce_impl(const Force& f) const {
    // The lever term leaves the moment before the rotation is undone, using the linear force as
    // given, not yet rotated back.
    const Vector3 d = f.angular() - Axis::alphaCross(m_displacement, f.linear());
    return Force(Axis::rotateInv(m_cos, m_sin, f.linear()), Axis::rotateInv(m_cos, m_sin, d));
  }
  bool operator==(const TransformHelicalTpl& o) const {
    return m_sin == o.m_sin && m_cos == o.m_cos && m_displacement == o.m_displacement;
  }
  bool operator!=(const TransformHelicalTpl& o) const { return !(*this == o); }

  Scalar m_sin;
  Scalar m_cos;
  Scalar m_displacement;
};

/// The screw motion of a helical joint: angular rate `m_w` and linear rate `m_v` along the coordinate axis.
template <typename _Scalar, int _Options, int axis>
struct MotionHelicalTpl : JointMotionBase<MotionHelicalTpl<_Scalar, _Options, axis>, _Scalar, _Options> {
  typedef JointMotionBase<MotionHelicalTpl, _Scalar, _Options> Base;
  typedef _Scalar Scalar;
  typedef internal::CartesianAxis<axis> Axis;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;

  MotionHelicalTpl() : m_w(0), m_v(0) {}
  MotionHelicalTpl(const Scalar& w, const Scalar& v) : m_w(w), m_v(v) {}

  Vector3 linear() const {
    Vector3 l = Vector3::Zero();
    l[axis] = m_v;
    return l;
  }
  Vector3 angular() const {
    Vector3 a = Vector3::Zero();
    a[axis] = m_w;
    return a;
  }
  Motion crossMotion_impl(const Motion& m) const {
    // The cross product (w x l + v x a, w x a) for a motion (l, a), where w and v have one
    // component each. About z with m_w = 2 and m_v = 0.2, linear (1, 0, 0) and angular (0, 1, 0)
    // give linear (-0.2, 2, 0) and angular (-2, 0, 0).
    return Motion(Axis::alphaCross(m_w, m.linear()) + Axis::alphaCross(m_v, m.angular()),
                  Axis::alphaCross(m_w, m.angular()));
  }
  Force crossForce_impl(const Force& f) const {
    // The dual product: here the m_v term goes into the moment, while in crossMotion_impl it goes
    // into the linear part.
    return Force(Axis::alphaCross(m_w, f.linear()),
                 Axis::alphaCross(m_v, f.linear()) + Axis::alphaCross(m_w, f.angular()));
  }
  Motion se3Action_impl(const SE3& M) const {
    // The rotated axis is simply a column of the rotation matrix, so no matrix product is needed.
    const Vector3 w = M.rotation().col(axis) * m_w;
    return Motion(M.rotation().col(axis) * m_v + M.translation().cross(w), w);
  }
  void addTo_impl(Motion& m) const {
    // Updates just two of the six components; the others would only receive zero.
    m.linear()[axis] += m_v;
    m.angular()[axis] += m_w;
  }
  bool operator==(const MotionHelicalTpl& o) const { return m_w == o.m_w && m_v == o.m_v; }
  bool operator!=(const MotionHelicalTpl& o) const { return !(*this == o); }

  Scalar m_w;
  Scalar m_v;
};

/// The single column (h e_axis, e_axis) of a helical joint of pitch `m_pitch`.
template <typename _Scalar, int _Options, int axis>
struct JointMotionSubspaceHelicalTpl
    : JointMotionSubspaceBase<JointMotionSubspaceHelicalTpl<_Scalar, _Options, axis>, _Scalar, _Options, 1> {
  typedef JointMotionSubspaceBase<JointMotionSubspaceHelicalTpl, _Scalar, _Options, 1> Base;
  typedef _Scalar Scalar;
  typedef internal::CartesianAxis<axis> Axis;
  typedef typename Base::DenseBase DenseBase;
  typedef typename Base::TangentVector TangentVector;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;

  JointMotionSubspaceHelicalTpl() : m_pitch(0) {}
  explicit JointMotionSubspaceHelicalTpl(const Scalar& h) : m_pitch(h) {}
  const Scalar& h() const { return m_pitch; }
  Scalar& h() { return m_pitch; }

  DenseBase matrix_impl() const {
    DenseBase S = DenseBase::Zero();
    S(axis, 0) = m_pitch;
    S(3 + axis, 0) = Scalar(1);
    return S;
  }
  template <typename V>
  MotionHelicalTpl<Scalar, _Options, axis> multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    return MotionHelicalTpl<Scalar, _Options, axis>(vj[0], vj[0] * m_pitch);
  }
  DenseBase se3Action_impl(const SE3& M) const {
    DenseBase res;
    // The angular half has to be filled first, since the next line reads it. With an identity
    // rotation, translation (1, 0, 0), axis z and pitch 0.1, it is (0, 0, 1) and the linear half
    // becomes (0, -1, 0.1).
    res.template tail<3>() = M.rotation().col(axis);
    res.template head<3>() = M.rotation().col(axis) * m_pitch + M.translation().cross(res.template tail<3>().eval());
    return res;
  }
  TangentVector transposeForce_impl(const Force& f) const {
    return TangentVector(f.angular()[axis] + m_pitch * f.linear()[axis]);
  }
  template <typename M>
  auto transposeMatrix_impl(const Eigen::MatrixBase<M>& F) const {
    // F holds one force per column in six rows, and the result is a row with one value per column.
    // Without eval the returned expression would still refer to F.
    return (F.row(3 + axis) + m_pitch * F.row(axis)).eval();
  }
  template <typename M6>
  DenseBase matrixTimes_impl(const Eigen::MatrixBase<M6>& Y) const {
    // The column has two nonzero entries at most, so the product combines two columns of Y.
    return Y.col(3 + axis) + m_pitch * Y.col(axis);
  }
  bool operator==(const JointMotionSubspaceHelicalTpl& o) const { return m_pitch == o.m_pitch; }
  bool operator!=(const JointMotionSubspaceHelicalTpl& o) const { return !(*this == o); }

  Scalar m_pitch;
};

/// Workspace of a helical joint about a coordinate axis.
template <typename _Scalar, int _Options, int axis>
struct JointDataHelicalTpl : JointDataBase<JointDataHelicalTpl<_Scalar, _Options, axis>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 1, 1);
  typedef JointMotionSubspaceHelicalTpl<Scalar, Options, axis> Constraint_t;
  typedef TransformHelicalTpl<Scalar, Options, axis> Transformation_t;
  typedef MotionHelicalTpl<Scalar, Options, axis> Motion_t;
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

  // S starts with zero pitch here, as this constructor knows no joint; createData or calc puts in
  // the real one.
  JointDataHelicalTpl()
      : joint_q(ConfigVector_t::Zero()),
        joint_v(TangentVector_t::Zero()),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  // Character arithmetic picks the letter: axis 2 gives 'Z', hence JointDataHZ.
  static std::string classname() { return std::string("JointDataH") + char('X' + axis); }
  std::string shortname() const { return classname(); }
};

/// A helical joint about the coordinate axis `axis` with pitch `m_pitch` (translation per radian).
template <typename _Scalar, int _Options, int axis>
struct JointModelHelicalTpl : JointModelBase<JointModelHelicalTpl<_Scalar, _Options, axis>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataHelicalTpl<Scalar, Options, axis> JointDataDerived;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  VELKOR_JOINT_MODEL_SIZES(1, 1)

  Scalar m_pitch = Scalar(0);

  JointModelHelicalTpl() = default;
  // Explicit, so that a bare number does not silently convert to a joint.
  explicit JointModelHelicalTpl(const Scalar& pitch) : m_pitch(pitch) {}

  /// The data already carries the pitch, so that a subspace read before the first calc is the joint's.
  JointDataDerived createData() const {
    JointDataDerived data;
    data.S.m_pitch = m_pitch;
    return data;
  }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    calcConfiguration(data, qs[this->i_q]);
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    // Both vectors are checked before data changes, and then one entry of each is read, at i_q and
    // i_v.
    this->checkConfiguration(qs);
    this->checkTangent(vs);
    calcConfiguration(data, qs[this->i_q]);
    data.joint_v[0] = vs[this->i_v];
    data.v.m_w = data.joint_v[0];
    // Must use the same pitch as S, so that v equals S times the joint rate: rate 2 with pitch 0.1
    // gives 0.2.
    data.v.m_v = data.joint_v[0] * m_pitch;
  }

  static std::string classname() { return std::string("JointModelH") + char('X' + axis); }
  std::string shortname() const { return classname(); }
  static Vector3 getMotionAxis() { return internal::CartesianAxis<axis>::template unit<Scalar>(); }
  // The axis needs no comparison: it is part of the type, so the argument has the same one.
  bool hasSameParameters(const JointModelHelicalTpl& o) const { return m_pitch == o.m_pitch; }
  std::vector<bool> hasConfigurationLimit() const { return {true}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {true}; }

 private:
  void calcConfiguration(JointDataDerived& data, const Scalar& q) const {
    data.joint_q[0] = q;
    // Writes straight into the transform's fields, sine first.
    internal::sinCos(q, data.M.m_sin, data.M.m_cos);
    // Uses the angle as given, without wrapping, so whole turns add up along the axis: angle 2
    // with pitch 0.1 gives 0.2.
    data.M.m_displacement = q * m_pitch;
    // Repeated on each call so that S follows a later change of the public m_pitch, and is right
    // for default-constructed data too.
    data.S.m_pitch = m_pitch;
  }
};

typedef JointModelHelicalTpl<double, 0, 0> JointModelHX;
typedef JointModelHelicalTpl<double, 0, 1> JointModelHY;
typedef JointModelHelicalTpl<double, 0, 2> JointModelHZ;
typedef JointDataHelicalTpl<double, 0, 0> JointDataHX;
typedef JointDataHelicalTpl<double, 0, 1> JointDataHY;
typedef JointDataHelicalTpl<double, 0, 2> JointDataHZ;

}  // namespace velkor
