#pragma once
// Mimic joint: a joint that moves as an affine copy of another (the mimicked joint): the kind it wraps is
// evaluated at scaling * q + offset and scaling * v of the mimicked joint's segments. It has no configuration
// or tangent coordinates of its own.

#include "velkor/multibody/joint/joint-generic.hpp"

namespace velkor {

/// A motion subspace scaled by a factor: `m_scaling` times the stored `m_constraint` (at most MaxDim columns,
/// fixed capacity). `m_scaled` caches the product and is refreshed at every read of the dense matrix.
template <typename _Scalar, int _Options = 0, int MaxDim = 6>
struct ScaledJointMotionSubspaceTpl
    : JointMotionSubspaceBase<ScaledJointMotionSubspaceTpl<_Scalar, _Options, MaxDim>, _Scalar, _Options,
                              Eigen::Dynamic, MaxDim> {
  typedef JointMotionSubspaceBase<ScaledJointMotionSubspaceTpl, _Scalar, _Options, Eigen::Dynamic, MaxDim> Base;
  typedef _Scalar Scalar;
  typedef typename Base::DenseBase DenseBase;
  typedef JointMotionSubspaceTpl<Eigen::Dynamic, Scalar, _Options, MaxDim> Constraint;

  ScaledJointMotionSubspaceTpl() : m_scaling(1), m_scaled(6, 0) {}
  template <typename M6x>
  ScaledJointMotionSubspaceTpl(const Eigen::MatrixBase<M6x>& constraint, const Scalar& scaling)
      : m_constraint(constraint), m_scaling(scaling), m_scaled(6, 0) {}

  const Constraint& constraint() const { return m_constraint; }
  Constraint& constraint() { return m_constraint; }
  const Scalar& scaling() const { return m_scaling; }
  Scalar& scaling() { return m_scaling; }

  DenseBase matrix_impl() const {
    m_scaled = m_scaling * m_constraint.matrix();
    return m_scaled;
  }
  Eigen::Index cols_impl() const { return m_constraint.matrix().cols(); }
  bool operator==(const ScaledJointMotionSubspaceTpl& o) const {
    return m_scaling == o.m_scaling && m_constraint == o.m_constraint;
  }
  bool operator!=(const ScaledJointMotionSubspaceTpl& o) const { return !(*this == o); }

  Constraint m_constraint;
  Scalar m_scaling;
  mutable DenseBase m_scaled;
};

/// A mimic joint: `jmodel` is a copy of the mimicking joint (a mimicable kind, its id the mimicked joint's,
/// its idx_q and idx_v 0), evaluated at `m_scaling` q + `m_offset`; the mimic's own idx_q and idx_v are those
/// of the mimicked joint, whose `mimickingNq` configuration and `mimickingNvExtended` tangent coordinates it
/// reads. Its nq and nv are 0; its extended tangent size is `mimickingNvExtended`.
template <typename _Scalar, int _Options, template <typename, int> class JointCollectionTpl>
struct JointModelMimicTpl : JointModelBase<JointModelMimicTpl<_Scalar, _Options, JointCollectionTpl>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointModelBase<JointModelMimicTpl> Base;
  typedef JointModelTpl<Scalar, Options, JointCollectionTpl> JointModel;
  typedef JointDataMimicTpl<Scalar, Options, JointCollectionTpl> JointDataDerived;

  JointModel jmodel;
  Scalar m_scaling = Scalar(1);
  Scalar m_offset = Scalar(0);
  int mimickingNq = 1;
  int mimickingNvExtended = 1;

  /// Wraps a fresh revolute joint about x with scaling 1 and offset 0.
  JointModelMimicTpl() = default;
  /// Mimics `jmodel_` itself: the mimicking and the mimicked joint are the same.
  JointModelMimicTpl(const JointModel& joint, const Scalar& scaling, const Scalar& offset)
      : JointModelMimicTpl(joint, joint, scaling, offset) {}
  /// The kind and parameters of `mimicking`, the indexes of `mimicked`; their sizes must agree.
  JointModelMimicTpl(const JointModel& mimicking, const JointModel& mimicked, const Scalar& scaling,
                     const Scalar& offset);

  const Scalar& scaling() const { return m_scaling; }
  const Scalar& offset() const { return m_offset; }

  int nq_impl() const { return 0; }
  int nv_impl() const { return 0; }
  int nvExtended_impl() const { return mimickingNvExtended; }

  void setIndexes(JointIndex id, int q, int v) { setIndexes(id, q, v, v); }
  /// Takes the new id and extended index only; the mimicked joint must come first.
  void setIndexes(JointIndex id, int /*q*/, int /*v*/, int vExtended);

  JointDataDerived createData() const;
  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q) const;
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>& v) const;

  static std::string classname() { return "JointModelMimic"; }
  std::string shortname() const { return classname(); }
  /// The wrapped joint, the scaling and the offset.
  bool hasSameParameters(const JointModelMimicTpl& o) const {
    return jmodel == o.jmodel && m_scaling == o.m_scaling && m_offset == o.m_offset &&
           mimickingNq == o.mimickingNq && mimickingNvExtended == o.mimickingNvExtended;
  }
  std::vector<bool> hasConfigurationLimit() const { return {}; }
  std::vector<bool> hasConfigurationLimitInTangent() const { return {}; }
};

/// Workspace of a mimic joint: the data `jdata` of the wrapped kind, the mimicked joint's segments `joint_q`,
/// `joint_v` and their images `m_q_transform`, `m_v_transform`, and the subspace of the wrapped kind (taken
/// when the data is created) scaled by the mimic's scaling.
template <typename _Scalar, int _Options, template <typename, int> class JointCollectionTpl>
struct JointDataMimicTpl {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataTpl<Scalar, Options, JointCollectionTpl> JointData;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options> VectorXs;
  typedef ScaledJointMotionSubspaceTpl<Scalar, Options, 6> Constraint_t;

  JointData jdata;
  VectorXs joint_q;
  VectorXs m_q_transform;
  VectorXs joint_v;
  VectorXs m_v_transform;
  Constraint_t S;

  /// Wraps the data of a fresh revolute joint about x; empty segments, a subspace without column, scaling 0.
  JointDataMimicTpl();
  /// Wraps a copy of `jdata_` (refused unless of a mimicable kind) with the given scaling and sizes.
  JointDataMimicTpl(const JointData& jdata_, const Scalar& scaling, int nq, int nv);

  static std::string classname() { return "JointDataMimic"; }
  std::string shortname() const { return classname(); }

  bool operator==(const JointDataMimicTpl& o) const {
    return jdata == o.jdata && sameVector(joint_q, o.joint_q) && sameVector(m_q_transform, o.m_q_transform) &&
           sameVector(joint_v, o.joint_v) && sameVector(m_v_transform, o.m_v_transform) && S == o.S;
  }
  bool operator!=(const JointDataMimicTpl& o) const { return !(*this == o); }

 private:
  static bool sameVector(const VectorXs& a, const VectorXs& b) { return a.size() == b.size() && a == b; }
};

}  // namespace velkor
