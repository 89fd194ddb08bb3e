/*
 * Computes placement and velocity of a frame sliding and turning in a plane, using the fixed zeros
 * of that motion instead of general 6D products. Spatial vectors hold the linear part in entries 0
 * to 2 and the angular part in 3 to 5, so this joint concerns entries 0, 1 and 5, and the subspace
 * operations simply pick those. The configuration calc fills joint_q and M; the velocity calc runs
 * it first and then fills joint_v and v.
 */
#pragma once
// Planar joint: motion in the xy-plane of the parent frame; configuration (x, y, cos, sin), velocity
// (vx, vy, wz) in the child frame.

#include "velkor/multibody/joint/joint-common.hpp"

namespace velkor {

/// The planar velocity `m_data` = (vx, vy, wz): linear (vx, vy, 0), angular (0, 0, wz).
template <typename _Scalar, int _Options = 0>
struct MotionPlanarTpl : JointMotionBase<MotionPlanarTpl<_Scalar, _Options>, _Scalar, _Options> {
  typedef JointMotionBase<MotionPlanarTpl, _Scalar, _Options> Base;
  typedef _Scalar Scalar;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;

  MotionPlanarTpl() : m_data(Vector3::Zero()) {}
  template <typename V3>
  explicit MotionPlanarTpl(const Eigen::MatrixBase<V3>& data) : m_data(data) {}

  const Vector3& data() const { return m_data; }
  Vector3& data() { return m_data; }
  Vector3 linear() const { return Vector3(m_data[0], m_data[1], Scalar(0)); }
  Vector3 angular() const { return Vector3(Scalar(0), Scalar(0), m_data[2]); }
  Motion crossMotion_impl(const Motion& m) const {
    // (w x l2 + l x a2, w x a2) with w = wz e_z, l = (vx, vy, 0)
    const Scalar wz = m_data[2];
    const Vector3 l = linear();
    // Crossing e_z with (a, b, c) gives (-b, a, 0), so the z component has no influence. With wz =
    // 2 and a linear part (1, 3, 5), wl is (-6, 2, 0).
    const Vector3 wl(-wz * m.linear()[1], wz * m.linear()[0], Scalar(0));
    const Vector3 wa(-wz * m.angular()[1], wz * m.angular()[0], Scalar(0));
    // The planar linear velocity enters the linear result alone; the angular result depends just
    // on the two angular velocities.
    return Motion(wl + l.cross(m.angular()), wa);
  }
  // Accumulates into m without clearing it; the other three components stay as they were.
  void addTo_impl(Motion& m) const {
    m.linear()[0] += m_data[0];
    m.linear()[1] += m_data[1];
    m.angular()[2] += m_data[2];
  }
  bool operator==(const MotionPlanarTpl& o) const { return m_data == o.m_data; }
  bool operator!=(const MotionPlanarTpl& o) const { return !(*this == o); }

  Vector3 m_data;
};

/// The three columns linear x, linear y, angular z. Stores nothing.
template <typename _Scalar, int _Options = 0>
struct JointMotionSubspacePlanarTpl
    : JointMotionSubspaceBase<JointMotionSubspacePlanarTpl<_Scalar, _Options>, _Scalar, _Options, 3> {
  typedef JointMotionSubspaceBase<JointMotionSubspacePlanarTpl, _Scalar, _Options, 3> Base;
  typedef _Scalar Scalar;
  typedef typename Base::DenseBase DenseBase;
  typedef typename Base::TangentVector TangentVector;
  typedef typename Base::Force Force;

  DenseBase matrix_impl() const {
    DenseBase S = DenseBase::Zero();
    // The third column is a rotation about z, so its one sits in row 5, the last angular row.
    S(0, 0) = S(1, 1) = S(5, 2) = Scalar(1);
    return S;
  }
  template <typename V>
  MotionPlanarTpl<Scalar, _Options> multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    // The coefficients vj are already the stored form (vx, vy, wz) of the motion, so S * vj needs
    // no arithmetic.
    return MotionPlanarTpl<Scalar, _Options>(vj);
  }
  TangentVector transposeForce_impl(const Force& f) const {
    // This is S^T f: a force with linear part (1, 2, 3) and angular part (4, 5, 6) yields (1, 2,
    // 6).
    return TangentVector(f.linear()[0], f.linear()[1], f.angular()[2]);
  }
  template <typename M>
  auto transposeMatrix_impl(const Eigen::MatrixBase<M>& F) const {
    // The result is a plain matrix rather than an expression, so the auto return type holds no
    // reference to F. A column count of F fixed at compile time is kept.
    Eigen::Matrix<Scalar, 3, M::ColsAtCompileTime, _Options, 3, M::MaxColsAtCompileTime> res(3, F.cols());
    res.row(0) = F.row(0);
    res.row(1) = F.row(1);
    res.row(2) = F.row(5);
    return res;
  }
  template <typename M6>
  DenseBase matrixTimes_impl(const Eigen::MatrixBase<M6>& Y) const {
    DenseBase res;
    // The columns of S are unit vectors, so Y * S is just columns 0, 1 and 5 of Y, set side by
    // side.
    res << Y.col(0), Y.col(1), Y.col(5);
    return res;
  }
  bool operator==(const JointMotionSubspacePlanarTpl&) const { return true; }
  bool operator!=(const JointMotionSubspacePlanarTpl&) const { return false; }
};

/// Workspace of a planar joint.
template <typename _Scalar, int _Options>
struct JointDataPlanarTpl : JointDataBase<JointDataPlanarTpl<_Scalar, _Options>> {
  VELKOR_JOINT_DATA_TYPEDEFS(_Scalar, _Options, 4, 3);
  typedef JointMotionSubspacePlanarTpl<Scalar, Options> Constraint_t;
  typedef SE3Tpl<Scalar, Options> Transformation_t;
  typedef MotionPlanarTpl<Scalar, Options> Motion_t;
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

  JointDataPlanarTpl()
      : joint_q(Scalar(0), Scalar(0), Scalar(1), Scalar(0)),
        joint_v(TangentVector_t::Zero()),
        U(U_t::Zero()),
        Dinv(D_t::Zero()),
        UDinv(UD_t::Zero()),
        StU(D_t::Zero()) {}

  static std::string classname() { return "JointDataPlanar"; }
  std::string shortname() const { return classname(); }
};

/// A planar joint (no parameter); (cos, sin) are used as stored.
template <typename _Scalar, int _Options>
struct JointModelPlanarTpl : JointModelBase<JointModelPlanarTpl<_Scalar, _Options>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataPlanarTpl<Scalar, Options> JointDataDerived;
  // Four configuration coordinates against three velocities, because the heading is stored as a
  // pair but turns at one rate. Position and velocity indexes therefore advance by different
  // amounts.
  VELKOR_JOINT_MODEL_SIZES(4, 3)

  JointDataDerived createData() const { return JointDataDerived(); }

  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs) const {
    this->checkConfiguration(qs);
    data.joint_q = qs.template segment<4>(this->i_q);
    // The pair must satisfy c*c + s*s = 1 for M to hold a rotation. For example (0.6, 0.8) gives
    // the columns (0.6, 0.8, 0) and (-0.8, 0.6, 0).
    const Scalar c = data.joint_q[2], s = data.joint_q[3];
    data.M.rotation()(0, 0) = c;
    data.M.rotation()(1, 0) = s;
    data.M.rotation()(0, 1) = -s;
    data.M.rotation()(1, 1) = c;
    data.M.translation()[0] = data.joint_q[0];
    // Only the entries that vary are written. The third row and column of the rotation and the z
    // translation keep their earlier values, so M relies on them being those of a planar placement
    // from the start.
    data.M.translation()[1] = data.joint_q[1];
  }
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& qs, const Eigen::MatrixBase<TV>& vs) const {
    // The velocity size is checked before calc changes anything in data.
    this->checkTangent(vs);
    calc(data, qs);
    data.joint_v = vs.template segment<3>(this->i_v);
    // The velocity is already expressed in the child frame, so M is not applied to it.
    data.v.m_data = data.joint_v;
  }

  static std::string classname() { return "JointModelPlanar"; }
  std::string shortname() const { return classname(); }
  bool hasSameParameters(const JointModelPlanarTpl&) const { return true; }
  // x and y can be bounded, the (cos, sin) entries cannot. The list has one flag per configuration
  // coordinate, the tangent list below one per velocity.
  std::vector<bool> hasConfigurationLimit() const { return {true, true, false, false}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {true, true, false}; }
};

typedef JointModelPlanarTpl<double> JointModelPlanar;
typedef JointDataPlanarTpl<double> JointDataPlanar;

}  // namespace velkor
