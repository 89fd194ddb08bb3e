/*
 * Computes the placement, subspace and velocity of a screw joint whose axis is a run-time value.
 * Both calc overloads go through one private step that sets the placement and refreshes the
 * subspace; the overload with a velocity then fills the motion as well. Subspace and motion hold
 * the axis with one or two scalars and expand to full vectors on demand. The formulas expect an
 * axis of unit length, since it scales the translation and both rates.
 */
#pragma once
// Helical joint about an arbitrary axis stored in the model, with a pitch: one degree of freedom.

#include "velkor/multibody/joint/joint-revolute-unaligned.hpp"

namespace velkor {

/// The screw motion about the stored axis `m_axis`: angular rate `m_w`, linear rate `m_v`.
template <typename _Scalar, int _Options = 0>
struct MotionHelicalUnalignedTpl : JointMotionBase<MotionHelicalUnalignedTpl<_Scalar, _Options>, _Scalar, _Options> {
  typedef JointMotionBase<MotionHelicalUnalignedTpl, _Scalar, _Options> Base;
  typedef _Scalar Scalar;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;

  MotionHelicalUnalignedTpl() : m_axis(Vector3::UnitX()), m_w(0), m_v(0) {}
  template <typename V3>
  MotionHelicalUnalignedTpl(const Eigen::MatrixBase<V3>& axis, const Scalar& w, const Scalar& v)
      : m_axis(axis), m_w(w), m_v(v) {}

  // With axis (0, 0, 1), m_w = 2 and m_v = 0.2, the linear part is (0, 0, 0.2) and the angular
  // part (0, 0, 2).
  Vector3 linear() const { return m_axis * m_v; }
  Vector3 angular() const { return m_axis * m_w; }
  void addTo_impl(Motion& m) const {
    m.linear() += m_axis * m_v;
    m.angular() += m_axis * m_w;
  }
  // Exact, field by field: two motions with zero rates but different axes compare unequal,
  // although both vanish.
  bool operator==(const MotionHelicalUnalignedTpl& o) const {
    return m_axis == o.m_axis && m_w == o.m_w && m_v == o.m_v;
  }
  bool operator!=(const MotionHelicalUnalignedTpl& o) const { return !(*this == o); }

  Vector3 m_axis;
  Scalar m_w;
  Scalar m_v;
};

/// The single column (h axis, axis) of a helical joint about the stored axis `m_axis` with pitch `m_pitch`.
template <typename _Scalar, int _Options = 0>
struct JointMotionSubspaceHelicalUnalignedTpl
    : JointMotionSubspaceBase<JointMotionSubspaceHelicalUnalignedTpl<_Scalar, _Options>, _Scalar, _Options, 1> {
  typedef JointMotionSubspaceBase<JointMotionSubspaceHelicalUnalignedTpl, _Scalar, _Options, 1> Base;
  typedef _Scalar Scalar;
  typedef typename Base::DenseBase DenseBase;
  typedef typename Base::TangentVector TangentVector;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;

  JointMotionSubspaceHelicalUnalignedTpl() : m_axis(Vector3::UnitX()), m_pitch(0) {}
  template <typename V3>
  JointMotionSubspaceHelicalUnalignedTpl(const Eigen::MatrixBase<V3>& axis, const Scalar& h)
      : m_axis(axis), m_pitch(h) {}

  DenseBase matrix_impl() const {
    DenseBase S;
    // Linear part on top, angular part below: axis (0, 0, 1) with pitch 0.1 gives (0, 0, 0.1, 0,
    // 0, 1).
    S << m_axis * m_pitch, m_axis;
    return S;
  }
  template <typename V>
  MotionHelicalUnalignedTpl<Scalar, _Options> multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    // The constructor takes the angular rate before the linear one. A joint rate of 2 with pitch
    // 0.1 gives rates 2 and 0.2, the same values calc writes for that velocity.
    return MotionHelicalUnalignedTpl<Scalar, _Options>(m_axis, vj[0], vj[0] * m_pitch);
  }
  TangentVector transposeForce_impl(const Force& f) const {
    // The dot product of the column with the force. With pitch 0.1, a moment of 3 and a linear
    // force of 10 along the axis give 3 + 0.1 * 10 = 4.
    return TangentVector(m_axis.dot(f.angular()) + m_pitch * m_axis.dot(f.linear()));
  }
  bool operator==(const JointMotionSubspaceHelicalUnalignedTpl& o) const {
    return m_axis == o.m_axis && m_pitch == o.m_pitch;
  }
  bool operator!=(const JointMotionSubspaceHelicalUnalignedTpl& o) const { return !(*this == o); }

  Vector3 m_axis;
  Scalar m_pitch;
};

/// Workspace of a helical joint about an arbitrary axis; S and v carry copies of the axis (and S the pitch).
template <typename _Scalar, int _Options>
struct JointDataHelicalUnalignedTpl : JointDataBase<JointDataHelicalUnalignedTpl<_Scalar, _Options>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 1, 1);
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef JointMotionSubspaceHelicalUnalignedTpl<Scalar, Options> Constraint_t;
  typedef SE3Tpl<Scalar, Options> Transformation_t;
  typedef MotionHelicalUnalignedTpl<Scalar, Options> Motion_t;
  typedef MotionZeroTpl<Scalar, Options> Bias_t;

  ConfigVector_t joint_q;
  TangentVector_t joint_v;
  Constraint_t S;
  Transformation_t M;
  Motion_t v;
  // The bias has the zero motion type because the column depends on the axis and pitch, not on the
  // angle.
  Bias_t c;
  U_t U;
  D_t Dinv;
  UD_t UDinv;
  D_t StU;

  JointDataHelicalUnalignedTpl() : JointDataHelicalUnalignedTpl(Vector3::UnitX(), Scalar(0)) {}
  // Hands the axis to both S and v, so that they already describe this joint before the first
  // calc.
  template <typename V3>
  JointDataHelicalUnalignedTpl(const Eigen::MatrixBase<V3>& axis, const Scalar& pitch)
      : joint_q(ConfigVector_t::Zero()),
        joint_v(TangentVector_t::Zero()),
        S(axis, pitch),
        v(axis, Scalar(0), Scalar(0)),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  static std::string classname() { return "JointDataHelicalUnaligned"; }
  std::string shortname() const { return classname(); }
};

/// A helical joint about the axis `axis` (used as stored) with pitch `m_pitch`.
template <typename _Scalar, int _Options>
struct JointModelHelicalUnalignedTpl : JointModelBase<JointModelHelicalUnalignedTpl<_Scalar, _Options>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataHelicalUnalignedTpl<Scalar, Options> JointDataDerived;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  VELKOR_JOINT_MODEL_SIZES(1, 1)

  Vector3 axis = Vector3::UnitX();
  // Translation along the axis per radian: zero leaves a pure rotation, and a negative value moves
  // against the axis for positive angles.
  Scalar m_pitch = Scalar(0);

  JointModelHelicalUnalignedTpl() = default;
  /// The axis (x, y, z), normalised when its norm is positive; the pitch as given.
  JointModelHelicalUnalignedTpl(const Scalar& x, const Scalar& y, const Scalar& z, const Scalar& pitch)
      : axis(internal::normalizedAxis(x, y, z)), m_pitch(pitch) {}
  // Stores the vector without normalising it, unlike the constructor from three coordinates, so
  // the caller must pass a unit axis. A length of 2 would double the translation.
  template <typename V3>
  JointModelHelicalUnalignedTpl(const Eigen::MatrixBase<V3>& a, const Scalar& pitch) : axis(a), m_pitch(pitch) {}

  JointDataDerived createData() const { return JointDataDerived(axis, m_pitch); }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    // Leaves joint_v and v alone: after this overload they still hold the values of the last calc
    // that was given a velocity.
    calcConfiguration(data, qs[this->i_q]);
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    // Both checks come before the first write to data.
    this->checkConfiguration(qs);
    this->checkTangent(vs);
    calcConfiguration(data, qs[this->i_q]);
    data.joint_v[0] = vs[this->i_v];
    // The motion has its own copy of the axis, which must match the model's for the two rates
    // below to mean anything.
    data.v.m_axis = axis;
    data.v.m_w = data.joint_v[0];
    data.v.m_v = data.joint_v[0] * m_pitch;
  }

  static std::string classname() { return "JointModelHelicalUnaligned"; }
  std::string shortname() const { return classname(); }
  bool hasSameParameters(const JointModelHelicalUnalignedTpl& o) const {
    return axis == o.axis && m_pitch == o.m_pitch;
  }
  // The angle is a plain scalar and is not wrapped: a full turn restores the rotation but, with a
  // nonzero pitch, not the translation.
  std::vector<bool> hasConfigurationLimit() const { return {true}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {true}; }

 private:
  void calcConfiguration(JointDataDerived& data, const Scalar& q) const {
    Scalar s, c;
    // sinCos writes the sine first, whereas axisRotation below takes the cosine first; swapping
    // them would give another rotation.
    internal::sinCos(q, s, c);
    data.joint_q[0] = q;
    data.M.rotation() = axisRotation(axis, c, s);
    // An angle of 2 with pitch 0.1 moves the joint 0.2 along the axis.
    data.M.translation() = axis * (q * m_pitch);
    // Rewritten on each call because axis and m_pitch are public and may change after createData,
    // and data may have been default-constructed with the x axis and zero pitch.
    data.S.m_axis = axis;
    data.S.m_pitch = m_pitch;
  }
};

typedef JointModelHelicalUnalignedTpl<double> JointModelHelicalUnaligned;
typedef JointDataHelicalUnalignedTpl<double> JointDataHelicalUnaligned;

}  // namespace velkor
