#pragma once
// Composite joint: a chain of joints of any kind, each fixed by a placement to the output of the previous
// one, that acts as one joint whose configuration and tangent spaces are the concatenation of its children's.

#include <cstddef>
#include <vector>

#include "velkor/multibody/joint/joint-generic.hpp"

namespace velkor {

/// A chain of child joints (`joints`) with the placement of each child's input frame in the previous child's
/// output frame (`jointPlacements`; the first in the composite's input frame). The per-child tables hold each
/// child's start index and size in q, v and the extended tangent vector; `updateJointIndexes` keeps them (and
/// the children's own indexes) consecutive from the composite's indexes.
template <typename _Scalar, int _Options, template <typename, int> class JointCollectionTpl>
struct JointModelCompositeTpl : JointModelBase<JointModelCompositeTpl<_Scalar, _Options, JointCollectionTpl>> {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointModelBase<JointModelCompositeTpl> Base;
  typedef JointModelTpl<Scalar, Options, JointCollectionTpl> JointModel;
  typedef JointDataCompositeTpl<Scalar, Options, JointCollectionTpl> JointDataDerived;
  typedef SE3Tpl<Scalar, Options> SE3;
  typedef JointModelVectorTpl<Scalar, Options, JointCollectionTpl> JointModelVector;
  typedef std::vector<SE3, Eigen::aligned_allocator<SE3>> PlacementVector;
  typedef std::vector<int> IndexVector;

  JointModelVector joints;
  PlacementVector jointPlacements;
  int m_nq = 0;
  int m_nv = 0;
  int m_nvExtended = 0;
  IndexVector m_idx_q, m_nqs, m_idx_v, m_nvs, m_idx_vExtended, m_nvExtendeds;
  int njoints = 0;

  /// No child; indexes unset.
  JointModelCompositeTpl() = default;
  /// No child, with room reserved for `size` of them.
  explicit JointModelCompositeTpl(std::size_t size);
  /// One child, a copy of `jmodel` with its own indexes, placed at `placement`.
  explicit JointModelCompositeTpl(const JointModel& jmodel, const SE3& placement = SE3::Identity());
  template <typename JM>
  explicit JointModelCompositeTpl(const JointModelBase<JM>& jmodel, const SE3& placement = SE3::Identity())
      : JointModelCompositeTpl(JointModel(jmodel.derived()), placement) {}

  /// Appends a copy of `jmodel` at `placement` and renumbers every child. All or nothing: when renumbering
  /// refuses a mimic child, the composite is left as it was.
  JointModelCompositeTpl& addJoint(const JointModel& jmodel, const SE3& placement = SE3::Identity());
  template <typename JM>
  JointModelCompositeTpl& addJoint(const JointModelBase<JM>& jmodel, const SE3& placement = SE3::Identity()) {
    return addJoint(JointModel(jmodel.derived()), placement);
  }

  int nq_impl() const { return m_nq; }
  int nv_impl() const { return m_nv; }
  int nvExtended_impl() const { return m_nvExtended; }

  void setIndexes(JointIndex id, int q, int v) { setIndexes(id, q, v, v); }
  void setIndexes(JointIndex id, int q, int v, int vExtended) {
    Base::setIndexes(id, q, v, vExtended);
    updateJointIndexes();
  }
  /// Gives child k the id k and consecutive start indexes from the composite's own, and refills the tables.
  void updateJointIndexes();

  JointDataDerived createData() const;
  template <typename CV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q) const;
  template <typename CV, typename TV>
  void calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>& v) const;

  static std::string classname() { return "JointModelComposite"; }
  std::string shortname() const { return classname(); }
  /// Sizes, tables, children (kinds, indexes and parameters) and placements.
  bool hasSameParameters(const JointModelCompositeTpl& o) const {
    return m_nq == o.m_nq && m_nv == o.m_nv && m_nvExtended == o.m_nvExtended && m_idx_q == o.m_idx_q &&
           m_idx_v == o.m_idx_v && m_idx_vExtended == o.m_idx_vExtended && m_nqs == o.m_nqs && m_nvs == o.m_nvs &&
           m_nvExtendeds == o.m_nvExtendeds && joints == o.joints && jointPlacements == o.jointPlacements &&
           njoints == o.njoints;
  }
  std::vector<bool> hasConfigurationLimit() const;
  std::vector<bool> hasConfigurationLimitInTangent() const;

 private:
  template <bool FirstOrder, typename CV, typename TV>
  void calcImpl(JointDataDerived& data, const Eigen::MatrixBase<CV>& q, const Eigen::MatrixBase<TV>* v) const;
};

/// Workspace of a composite joint: one joint data per child, the placements pjMi (child i's output frame in
/// the frame of jointPlacements[i]) and iMlast (the last child's output frame in that frame), and the
/// composite's placement M, subspace S, velocity v and bias c, all expressed in the last child's output frame.
template <typename _Scalar, int _Options, template <typename, int> class JointCollectionTpl>
struct JointDataCompositeTpl {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef JointDataTpl<Scalar, Options, JointCollectionTpl> JointData;
  typedef JointDataVectorTpl<Scalar, Options, JointCollectionTpl> JointDataVector;
  typedef SE3Tpl<Scalar, Options> SE3;
  typedef MotionTpl<Scalar, Options> Motion;
  typedef std::vector<SE3, Eigen::aligned_allocator<SE3>> PlacementVector;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options> VectorXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> MatrixXs;
  typedef Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Options> Matrix6x;
  typedef JointMotionSubspaceTpl<Eigen::Dynamic, Scalar, Options, Eigen::Dynamic> Constraint_t;

  JointDataVector joints;
  PlacementVector iMlast;
  PlacementVector pjMi;
  VectorXs joint_q;
  VectorXs joint_v;
  Constraint_t S;
  SE3 M;
  Motion v;
  Motion c;
  Matrix6x U;
  MatrixXs Dinv;
  Matrix6x UDinv;
  MatrixXs StU;

  /// No child, every size zero.
  JointDataCompositeTpl() : JointDataCompositeTpl(JointDataVector(), 0, 0) {}
  /// The children's data (copied) and the composite's sizes; placements identity, everything else zero.
  JointDataCompositeTpl(const JointDataVector& joint_data, int nq, int nv)
      : joints(joint_data),
        iMlast(joint_data.size(), SE3::Identity()),
        pjMi(joint_data.size(), SE3::Identity()),
        joint_q(VectorXs::Zero(nq)),
        joint_v(VectorXs::Zero(nv)),
        S(nv),
        U(Matrix6x::Zero(6, nv)),
        Dinv(MatrixXs::Zero(nv, nv)),
        UDinv(Matrix6x::Zero(6, nv)),
        StU(MatrixXs::Zero(nv, nv)) {}

  static std::string classname() { return "JointDataComposite"; }
  std::string shortname() const { return classname(); }

  bool operator==(const JointDataCompositeTpl& o) const {
    return joints == o.joints && iMlast == o.iMlast && pjMi == o.pjMi && sameSize(joint_q, o.joint_q) &&
           sameSize(joint_v, o.joint_v) && joint_q == o.joint_q && joint_v == o.joint_v && S == o.S && M == o.M &&
           v == o.v && c == o.c && sameSize(U, o.U) && U == o.U && sameSize(Dinv, o.Dinv) && Dinv == o.Dinv &&
           sameSize(UDinv, o.UDinv) && UDinv == o.UDinv && sameSize(StU, o.StU) && StU == o.StU;
  }
  bool operator!=(const JointDataCompositeTpl& o) const { return !(*this == o); }

 private:
  template <typename A, typename B>
  static bool sameSize(const A& a, const B& b) {
    return a.rows() == b.rows() && a.cols() == b.cols();
  }
};

}  // namespace velkor
