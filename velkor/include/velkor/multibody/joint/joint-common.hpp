#pragma once
// What every joint kind shares: the index fields and input checks of a joint model, the equality of joint
// data, and the static-polymorphism roots of the compact transform, motion and motion-subspace types in which
// each kind stores only the values that vary. Each compact type reads as its dense value (`plain()`,
// `matrix()`) and carries the operations that the recursive algorithms need, specialised by the kinds whose
// structure makes them cheaper than the dense 6x6 products.

#include <stdexcept>
#include <string>
#include <vector>

#include "velkor/macros.hpp"
#include "velkor/multibody/joint/fwd.hpp"
#include "velkor/multibody/joint/spatial-extras.hpp"
#include "velkor/spatial/spatial.hpp"

namespace velkor {

namespace internal {

[[noreturn]] __attribute__((noinline, cold)) inline void throwJointSegment(Eigen::Index size, int idx, int n,
                                                                            const char* vector, const char* index) {
  if (idx < 0)
    throw std::invalid_argument(std::string("The following check on the input argument has failed: ") + index +
                                " >= 0 (the joint is not placed in a model)");
  throw std::invalid_argument(argumentSizeMessage(Eigen::Index(idx) + n, size,
                                                  std::string(vector) + " is too short for the joint's segment (" +
                                                      index + " + its size)"));
}

/// Refuses a segment [idx, idx + n) that is unplaced (idx < 0) or runs past the end of a vector of `size`.
inline void checkJointSegment(Eigen::Index size, int idx, int n, const char* vector, const char* index) {
  if (idx < 0 || size < Eigen::Index(idx) + n) throwJointSegment(size, idx, n, vector, index);
}

}  // namespace internal

// ---------------------------------------------------------------------------------------------------------
// Joint models

/// The fields every joint model starts with: its index `i_id` in the model (or its position in a composite)
/// and the first indexes `i_q`, `i_v`, `i_vExtended` of its segments in the configuration, tangent and
/// extended tangent vectors. All start unset (all bits set, -1).
template <typename Derived>
struct JointModelBase {
  JointIndex i_id = internal::kUnsetJointIndex;
  int i_q = -1;
  int i_v = -1;
  int i_vExtended = -1;

  Derived& derived() { return *static_cast<Derived*>(this); }
  const Derived& derived() const { return *static_cast<const Derived*>(this); }

  JointIndex id() const { return i_id; }
  int idx_q() const { return i_q; }
  int idx_v() const { return i_v; }
  int idx_vExtended() const { return i_vExtended; }
  int nq() const { return derived().nq_impl(); }
  int nv() const { return derived().nv_impl(); }
  int nvExtended() const { return derived().nvExtended_impl(); }

  void setIndexes(JointIndex id, int q, int v) { setIndexes(id, q, v, v); }
  void setIndexes(JointIndex id, int q, int v, int vExtended) {
    i_id = id;
    i_q = q;
    i_v = v;
    i_vExtended = vExtended;
  }

  template <typename D>
  bool hasSameIndexes(const JointModelBase<D>& other) const {
    return i_id == other.i_id && i_q == other.i_q && i_v == other.i_v && i_vExtended == other.i_vExtended;
  }
  /// Same kind, same indexes and same parameters (axes, pitch).
  bool operator==(const Derived& other) const { return hasSameIndexes(other) && derived().hasSameParameters(other); }
  bool operator!=(const Derived& other) const { return !(*this == other); }

  /// Refuses q when the joint is unplaced or q does not cover its segment.
  template <typename V>
  void checkConfiguration(const Eigen::MatrixBase<V>& q) const {
    internal::checkJointSegment(q.size(), i_q, derived().nq(), "q", "idx_q");
  }
  template <typename V>
  void checkTangent(const Eigen::MatrixBase<V>& v) const {
    internal::checkJointSegment(v.size(), i_v, derived().nv(), "v", "idx_v");
  }
};

/// Declares the sizes of a kind with fixed dimensions.
#define VELKOR_JOINT_MODEL_SIZES(NQ_, NV_)  \
  enum { NQ = NQ_, NV = NV_ };               \
  int nq_impl() const { return NQ; }         \
  int nv_impl() const { return NV; }         \
  int nvExtended_impl() const { return NV; }

// ---------------------------------------------------------------------------------------------------------
// Joint data

/// Equality shared by the simple joint data: the configuration and velocity copies, S, M, v, c, U, Dinv and
/// UDinv, coefficient by coefficient. StU is left out: it is scratch of the articulated-body pass (S^T U), so
/// two data that agree on everything else hold the same joint state.
template <typename Derived>
struct JointDataBase {
  Derived& derived() { return *static_cast<Derived*>(this); }
  const Derived& derived() const { return *static_cast<const Derived*>(this); }
  bool operator==(const Derived& o) const {
    const Derived& d = derived();
    return d.joint_q == o.joint_q && d.joint_v == o.joint_v && d.S == o.S && d.M == o.M && d.v == o.v &&
           d.c == o.c && d.U == o.U && d.Dinv == o.Dinv && d.UDinv == o.UDinv;
  }
  bool operator!=(const Derived& o) const { return !(*this == o); }
};

/// Declares the configuration and velocity copies and the four articulated-body workspace matrices.
#define VELKOR_JOINT_DATA_TYPEDEFS(S_, O_, NQ_, NV_)            \
  typedef S_ Scalar;                                             \
  enum { Options = O_, NQ = NQ_, NV = NV_ };                     \
  typedef Eigen::Matrix<S_, NQ_, 1, O_> ConfigVector_t;          \
  typedef Eigen::Matrix<S_, NV_, 1, O_> TangentVector_t;         \
  typedef Eigen::Matrix<S_, 6, NV_, O_> U_t;                     \
  typedef Eigen::Matrix<S_, NV_, NV_, O_> D_t;                   \
  typedef Eigen::Matrix<S_, 6, NV_, O_> UD_t

// ---------------------------------------------------------------------------------------------------------
// Compact transforms

/// Root of the compact joint placements: each reads as a dense SE3 and acts on motions and forces.
template <typename Derived, typename _Scalar, int _Options>
struct JointTransformBase : SE3Base<Derived> {
  typedef _Scalar Scalar;
  typedef SE3Tpl<Scalar, _Options> SE3;
  typedef MotionTpl<Scalar, _Options> Motion;
  typedef ForceTpl<Scalar, _Options> Force;
  using SE3Base<Derived>::derived;

  VELKOR_ALWAYS_INLINE SE3 plain() const { return SE3(derived().rotation(), derived().translation()); }
  operator SE3() const { return plain(); }

  template <typename D>
  Motion act(const MotionDense<D>& m) const { return derived().actMotion_impl(Motion(m.derived())); }
  template <typename D>
  Motion actInv(const MotionDense<D>& m) const { return derived().actInvMotion_impl(Motion(m.derived())); }
  template <typename D>
  Force act(const ForceDense<D>& f) const { return derived().actForce_impl(Force(f.derived())); }
  template <typename D>
  Force actInv(const ForceDense<D>& f) const { return derived().actInvForce_impl(Force(f.derived())); }
  /// This placement composed with M.
  SE3 act(const SE3& M) const { return plain().act(M); }
  SE3 operator*(const SE3& M) const { return act(M); }

  Motion actMotion_impl(const Motion& m) const { return plain().act(m); }
  Motion actInvMotion_impl(const Motion& m) const { return plain().actInv(m); }
  Force actForce_impl(const Force& f) const { return plain().act(f); }
  Force actInvForce_impl(const Force& f) const { return plain().actInv(f); }
};

/// A pure translation (identity rotation): the placement of the prismatic joint about an arbitrary axis and of
/// the translation joint.
template <typename _Scalar, int _Options = 0>
struct TransformTranslationTpl : JointTransformBase<TransformTranslationTpl<_Scalar, _Options>, _Scalar, _Options> {
  typedef _Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 3, 1, _Options> Vector3;
  typedef Eigen::Matrix<Scalar, 3, 3, _Options> Matrix3;
  typedef MotionTpl<Scalar, _Options> Motion;
  typedef ForceTpl<Scalar, _Options> Force;

  TransformTranslationTpl() : m_translation(Vector3::Zero()) {}
  template <typename V3>
  explicit TransformTranslationTpl(const Eigen::MatrixBase<V3>& p) : m_translation(p) {}

  Matrix3 rotation() const { return Matrix3::Identity(); }
  const Vector3& translation() const { return m_translation; }
  Vector3& translation() { return m_translation; }

  Motion actMotion_impl(const Motion& m) const {
    return Motion(m.linear() + m_translation.cross(m.angular()), m.angular());
  }
  Motion actInvMotion_impl(const Motion& m) const {
    return Motion(m.linear() - m_translation.cross(m.angular()), m.angular());
  }
  Force actForce_impl(const Force& f) const { return Force(f.linear(), f.angular() + m_translation.cross(f.linear())); }
  Force actInvForce_impl(const Force& f) const {
    return Force(f.linear(), f.angular() - m_translation.cross(f.linear()));
  }
  bool operator==(const TransformTranslationTpl& o) const { return m_translation == o.m_translation; }
  bool operator!=(const TransformTranslationTpl& o) const { return !(*this == o); }

  Vector3 m_translation;
};

// ---------------------------------------------------------------------------------------------------------
// Compact motions

/// Root of the compact joint velocities: each reads as a dense motion (`linear()`, `angular()`, `toVector()`
/// by value, so that the dense spatial algebra accepts it) and offers the cross products and actions with its
/// structure exploited where a kind provides it.
template <typename Derived, typename _Scalar, int _Options>
struct JointMotionBase : MotionDense<Derived> {
  typedef _Scalar Scalar;
  typedef Eigen::Matrix<Scalar, 3, 1, _Options> Vector3;
  typedef Eigen::Matrix<Scalar, 6, 1, _Options> Vector6;
  typedef MotionTpl<Scalar, _Options> Motion;
  typedef ForceTpl<Scalar, _Options> Force;
  typedef SE3Tpl<Scalar, _Options> SE3;
  using MotionDense<Derived>::derived;

  VELKOR_ALWAYS_INLINE Vector6 toVector() const {
    Vector6 r;
    r << derived().linear(), derived().angular();
    return r;
  }
  VELKOR_ALWAYS_INLINE Motion plain() const { return Motion(derived().linear(), derived().angular()); }

  /// The motion cross product self x m.
  template <typename D>
  Motion cross(const MotionDense<D>& m) const { return derived().crossMotion_impl(Motion(m.derived())); }
  /// The dual cross product self x* f.
  template <typename D>
  Force cross(const ForceDense<D>& f) const { return derived().crossForce_impl(Force(f.derived())); }
  Motion se3Action(const SE3& M) const { return derived().se3Action_impl(M); }
  Motion se3ActionInverse(const SE3& M) const { return derived().se3ActionInverse_impl(M); }
  template <typename D>
  Motion operator+(const MotionDense<D>& m) const { return Motion(Vector6(toVector() + m.derived().toVector())); }
  template <typename D>
  Motion operator-(const MotionDense<D>& m) const { return Motion(Vector6(toVector() - m.derived().toVector())); }
  Motion operator-() const { return Motion(Vector6(-toVector())); }
  /// m += self.
  void addTo(Motion& m) const { derived().addTo_impl(m); }
  template <typename D>
  Scalar dot(const ForceDense<D>& f) const {
    return derived().linear().dot(f.derived().linear()) + derived().angular().dot(f.derived().angular());
  }

  Motion crossMotion_impl(const Motion& m) const { return plain().cross(m); }
  Force crossForce_impl(const Force& f) const { return plain().cross(f); }
  Motion se3Action_impl(const SE3& M) const { return plain().se3Action(M); }
  Motion se3ActionInverse_impl(const SE3& M) const { return plain().se3ActionInverse(M); }
  void addTo_impl(Motion& m) const { m.toVector() += toVector(); }
};

/// The zero motion: the bias of every kind whose motion subspace does not depend on the configuration.
template <typename _Scalar, int _Options = 0>
struct MotionZeroTpl : JointMotionBase<MotionZeroTpl<_Scalar, _Options>, _Scalar, _Options> {
  typedef JointMotionBase<MotionZeroTpl, _Scalar, _Options> Base;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;
  Vector3 linear() const { return Vector3::Zero(); }
  Vector3 angular() const { return Vector3::Zero(); }
  Motion crossMotion_impl(const Motion&) const { return Motion::Zero(); }
  Force crossForce_impl(const Force&) const { return Force::Zero(); }
  Motion se3Action_impl(const SE3&) const { return Motion::Zero(); }
  Motion se3ActionInverse_impl(const SE3&) const { return Motion::Zero(); }
  void addTo_impl(Motion&) const {}
  bool operator==(const MotionZeroTpl&) const { return true; }
  bool operator!=(const MotionZeroTpl&) const { return false; }
};

/// A purely angular motion (angular velocity `m_angular`, zero linear part).
template <typename _Scalar, int _Options = 0>
struct MotionSphericalTpl : JointMotionBase<MotionSphericalTpl<_Scalar, _Options>, _Scalar, _Options> {
  typedef JointMotionBase<MotionSphericalTpl, _Scalar, _Options> Base;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;
  MotionSphericalTpl() : m_angular(Vector3::Zero()) {}
  template <typename V3>
  explicit MotionSphericalTpl(const Eigen::MatrixBase<V3>& w) : m_angular(w) {}
  Vector3 linear() const { return Vector3::Zero(); }
  const Vector3& angular() const { return m_angular; }
  Vector3& angular() { return m_angular; }
  Motion crossMotion_impl(const Motion& m) const {
    return Motion(m_angular.cross(m.linear()), m_angular.cross(m.angular()));
  }
  Force crossForce_impl(const Force& f) const {
    return Force(m_angular.cross(f.linear()), m_angular.cross(f.angular()));
  }
  Motion se3Action_impl(const SE3& M) const {
    const Vector3 w = M.rotation() * m_angular;
    return Motion(M.translation().cross(w), w);
  }
  Motion se3ActionInverse_impl(const SE3& M) const {
    return Motion(M.rotation().transpose() * (-M.translation().cross(m_angular)),
                  M.rotation().transpose() * m_angular);
  }
  void addTo_impl(Motion& m) const { m.angular() += m_angular; }
  bool operator==(const MotionSphericalTpl& o) const { return m_angular == o.m_angular; }
  bool operator!=(const MotionSphericalTpl& o) const { return !(*this == o); }

  Vector3 m_angular;
};

/// A purely linear motion (linear velocity `m_linear`, zero angular part).
template <typename _Scalar, int _Options = 0>
struct MotionTranslationTpl : JointMotionBase<MotionTranslationTpl<_Scalar, _Options>, _Scalar, _Options> {
  typedef JointMotionBase<MotionTranslationTpl, _Scalar, _Options> Base;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Motion Motion;
  typedef typename Base::Force Force;
  typedef typename Base::SE3 SE3;
  MotionTranslationTpl() : m_linear(Vector3::Zero()) {}
  template <typename V3>
  explicit MotionTranslationTpl(const Eigen::MatrixBase<V3>& v) : m_linear(v) {}
  const Vector3& linear() const { return m_linear; }
  Vector3& linear() { return m_linear; }
  Vector3 angular() const { return Vector3::Zero(); }
  Motion crossMotion_impl(const Motion& m) const { return Motion(m_linear.cross(m.angular()), Vector3::Zero()); }
  Force crossForce_impl(const Force& f) const { return Force(Vector3::Zero(), m_linear.cross(f.linear())); }
  Motion se3Action_impl(const SE3& M) const { return Motion(M.rotation() * m_linear, Vector3::Zero()); }
  Motion se3ActionInverse_impl(const SE3& M) const {
    return Motion(M.rotation().transpose() * m_linear, Vector3::Zero());
  }
  void addTo_impl(Motion& m) const { m.linear() += m_linear; }
  bool operator==(const MotionTranslationTpl& o) const { return m_linear == o.m_linear; }
  bool operator!=(const MotionTranslationTpl& o) const { return !(*this == o); }

  Vector3 m_linear;
};

// ---------------------------------------------------------------------------------------------------------
// Motion subspaces

template <typename Derived>
struct JointMotionSubspaceTransposeTpl;

/// Root of the motion subspaces S (6 x NV, linear rows first): S q_dot, S^T F for a force or a 6-row matrix
/// of forces, the actions of a placement and of a motion on S, and the products Y S for a spatial inertia or a
/// dense 6x6 matrix. Defaults go through the dense matrix; kinds override the `_impl` forms they do better.
template <typename Derived, typename _Scalar, int _Options, int _NV, int _MaxNV = _NV>
struct JointMotionSubspaceBase {
  typedef _Scalar Scalar;
  enum { Options = _Options, NV = _NV, MaxNV = _MaxNV };
  typedef Eigen::Matrix<Scalar, 6, NV, Options, 6, MaxNV> DenseBase;
  typedef Eigen::Matrix<Scalar, NV, 1, Options, MaxNV, 1> TangentVector;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Matrix<Scalar, 3, 3, Options> Matrix3;
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  typedef MotionTpl<Scalar, Options> Motion;
  typedef ForceTpl<Scalar, Options> Force;
  typedef SE3Tpl<Scalar, Options> SE3;
  typedef InertiaTpl<Scalar, Options> Inertia;

  Derived& derived() { return *static_cast<Derived*>(this); }
  const Derived& derived() const { return *static_cast<const Derived*>(this); }

  DenseBase matrix() const { return derived().matrix_impl(); }
  Eigen::Index cols() const { return derived().cols_impl(); }
  Eigen::Index cols_impl() const { return NV; }

  /// S q_dot, in the kind's compact motion type.
  template <typename V>
  auto operator*(const Eigen::MatrixBase<V>& vj) const {
    return derived().multiply_impl(vj);
  }
  JointMotionSubspaceTransposeTpl<Derived> transpose() const { return JointMotionSubspaceTransposeTpl<Derived>(derived()); }

  /// The columns of S moved from the child frame to the parent frame of M.
  DenseBase se3Action(const SE3& M) const { return derived().se3Action_impl(M); }
  DenseBase se3ActionInverse(const SE3& M) const { return derived().se3ActionInverse_impl(M); }
  /// v x S, column by column.
  template <typename D>
  DenseBase motionAction(const MotionDense<D>& v) const { return derived().motionAction_impl(Motion(v.derived())); }

  template <typename V>
  Motion multiply_impl(const Eigen::MatrixBase<V>& vj) const {
    return Motion(Eigen::Matrix<Scalar, 6, 1, Options>(derived().matrix() * vj));
  }
  DenseBase se3Action_impl(const SE3& M) const { return se3ActOnMotionSet(derived().matrix(), M); }
  DenseBase se3ActionInverse_impl(const SE3& M) const { return se3ActInvOnMotionSet(derived().matrix(), M); }
  DenseBase motionAction_impl(const Motion& v) const {
    const DenseBase Sd = derived().matrix();
    DenseBase res(6, Sd.cols());
    for (Eigen::Index k = 0; k < Sd.cols(); ++k)
      res.col(k) = v.cross(Motion(Eigen::Matrix<Scalar, 6, 1, Options>(Sd.col(k)))).toVector();
    return res;
  }
  TangentVector transposeForce_impl(const Force& f) const { return derived().matrix().transpose() * f.toVector(); }
  template <typename M>
  auto transposeMatrix_impl(const Eigen::MatrixBase<M>& F) const {
    return (derived().matrix().transpose() * F).eval();
  }
  DenseBase inertiaTimes_impl(const Inertia& Y) const { return Y.matrix() * derived().matrix(); }
  template <typename M6>
  DenseBase matrixTimes_impl(const Eigen::MatrixBase<M6>& Y) const {
    return Y * derived().matrix();
  }
};

/// S^T, applied to a force (a tangent vector) or to a 6-row matrix of forces.
template <typename Derived>
struct JointMotionSubspaceTransposeTpl {
  explicit JointMotionSubspaceTransposeTpl(const Derived& s) : ref(s) {}
  template <typename D>
  auto operator*(const ForceDense<D>& f) const {
    return ref.transposeForce_impl(typename Derived::Force(f.derived()));
  }
  template <typename M>
  auto operator*(const Eigen::MatrixBase<M>& F) const {
    return ref.transposeMatrix_impl(F.derived());
  }
  const Derived& ref;
};

/// Y S for a spatial inertia Y.
template <typename D, typename S, int O, int NV, int MaxNV>
inline typename JointMotionSubspaceBase<D, S, O, NV, MaxNV>::DenseBase operator*(
    const InertiaTpl<S, O>& Y, const JointMotionSubspaceBase<D, S, O, NV, MaxNV>& s) {
  return s.derived().inertiaTimes_impl(Y);
}
/// Y S for a dense 6x6 matrix Y (an articulated inertia).
template <typename M6, typename D, typename S, int O, int NV, int MaxNV>
inline typename JointMotionSubspaceBase<D, S, O, NV, MaxNV>::DenseBase operator*(
    const Eigen::MatrixBase<M6>& Y, const JointMotionSubspaceBase<D, S, O, NV, MaxNV>& s) {
  return s.derived().matrixTimes_impl(Y.derived());
}

/// A dense motion subspace: a 6 x Dim matrix (Dim = -1 for a run-time column count, at most MaxDim). The
/// composite joint stores its subspace in this form, the mimic joint the subspace of the joint it wraps.
template <int _Dim, typename _Scalar, int _Options = 0, int _MaxDim = _Dim>
struct JointMotionSubspaceTpl
    : JointMotionSubspaceBase<JointMotionSubspaceTpl<_Dim, _Scalar, _Options, _MaxDim>, _Scalar, _Options, _Dim,
                              _MaxDim> {
  typedef JointMotionSubspaceBase<JointMotionSubspaceTpl, _Scalar, _Options, _Dim, _MaxDim> Base;
  typedef typename Base::DenseBase DenseBase;

  JointMotionSubspaceTpl() : m_S(6, _Dim == Eigen::Dynamic ? 0 : _Dim) { m_S.setZero(); }
  template <typename M6x>
  explicit JointMotionSubspaceTpl(const Eigen::MatrixBase<M6x>& S) : m_S(S) {}
  explicit JointMotionSubspaceTpl(Eigen::Index nv) : m_S(DenseBase::Zero(6, nv)) {}

  const DenseBase& matrix() const { return m_S; }
  DenseBase& matrix() { return m_S; }
  const DenseBase& matrix_impl() const { return m_S; }
  Eigen::Index cols_impl() const { return m_S.cols(); }
  bool operator==(const JointMotionSubspaceTpl& o) const {
    return m_S.cols() == o.m_S.cols() && m_S == o.m_S;
  }
  bool operator!=(const JointMotionSubspaceTpl& o) const { return !(*this == o); }

  DenseBase m_S;
};

}  // namespace velkor
