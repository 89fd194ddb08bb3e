/*
 * Builds a chain of joints that behaves as one, keeps its index tables consecutive, and computes
 * its placement, motion subspace, velocity and bias. Changing the chain or its indexes runs the
 * renumbering, and the tables it fills tell the kinematic step which columns of S belong to which
 * child. The two calc overloads share calcImpl, which checks that data and model agree and then
 * visits the children from last to first, each step building on what the one behind it left in the
 * data. Data must therefore come from createData on a composite with the same children, and be
 * created again after a child is added.
 */
#pragma once
// Construction, renumbering, data creation and kinematics of the composite joint.

#include <cmath>
#include <stdexcept>
#include <string>

namespace velkor {

template <typename Sc, int O, template <typename, int> class JC>
JointModelCompositeTpl<Sc, O, JC>::JointModelCompositeTpl(std::size_t size) {
  joints.reserve(size);
  jointPlacements.reserve(size);
  for (IndexVector* t : {&m_idx_q, &m_nqs, &m_idx_v, &m_nvs, &m_idx_vExtended, &m_nvExtendeds}) t->reserve(size);
}

// The tables start at 0 while the child keeps the indexes it came with; the two agree once
// updateJointIndexes has run, through setIndexes or addJoint.
template <typename Sc, int O, template <typename, int> class JC>
JointModelCompositeTpl<Sc, O, JC>::JointModelCompositeTpl(const JointModel& jmodel, const SE3& placement)
    : joints(1, jmodel),
      jointPlacements(1, placement),
      m_nq(jmodel.nq()),
      m_nv(jmodel.nv()),
      m_nvExtended(jmodel.nvExtended()),
      m_idx_q(1, 0),
      m_nqs(1, jmodel.nq()),
      m_idx_v(1, 0),
      m_nvs(1, jmodel.nv()),
      m_idx_vExtended(1, 0),
      m_nvExtendeds(1, jmodel.nvExtended()),
      njoints(1) {}

template <typename Sc, int O, template <typename, int> class JC>
JointModelCompositeTpl<Sc, O, JC>& JointModelCompositeTpl<Sc, O, JC>::addJoint(const JointModel& jmodel,
                                                                             const SE3& placement) {
  // Copies first: jmodel may be one of our own children, or this composite itself.
  const JointModel child(jmodel);
  // Taken before the try block, so if this copy throws, nothing has been modified yet.
  JointModelCompositeTpl backup(*this);
  try {
    joints.push_back(child);
    jointPlacements.push_back(placement);
    m_nq += child.nq();
    m_nv += child.nv();
    m_nvExtended += child.nvExtended();
    updateJointIndexes();
    // Counted only after renumbering succeeds; updateJointIndexes sizes its loop from
    // joints.size(), so it already covers the new child.
    ++njoints;
  } catch (...) {
    *this = std::move(backup);
    throw;
  }
  return *this;
}

// Running offsets give each child the slot right after the previous one. With the composite at q =
// 7, v = 6 and children of nq/nv 4/3 and 1/1, m_idx_q becomes {7, 11} and m_idx_v {6, 9}. The
// totals m_nq, m_nv and m_nvExtended are not recomputed here, so whoever changes the list of
// children must update them, as addJoint does.
template <typename Sc, int O, template <typename, int> class JC>
void JointModelCompositeTpl<Sc, O, JC>::updateJointIndexes() {
  const std::size_t n = joints.size();
  for (IndexVector* t : {&m_idx_q, &m_nqs, &m_idx_v, &m_nvs, &m_idx_vExtended, &m_nvExtendeds}) t->resize(n, 0);
  int q = this->i_q, v = this->i_v, e = this->i_vExtended;
  for (std::size_t i = 0; i < n; ++i) {
    m_idx_q[i] = q;
    m_idx_v[i] = v;
    m_idx_vExtended[i] = e;
    setJointModelIndexes(joints[i], JointIndex(i), q, v, e);
    m_nqs[i] = joints[i].nq();
    m_nvs[i] = joints[i].nv();
    m_nvExtendeds[i] = joints[i].nvExtended();
    q += m_nqs[i];
    v += m_nvs[i];
    e += m_nvExtendeds[i];
  }
}

// Flags are concatenated in chain order, the same order in which the children's segments follow
// each other in q.
template <typename Sc, int O, template <typename, int> class JC>
std::vector<bool> JointModelCompositeTpl<Sc, O, JC>::hasConfigurationLimit() const {
  std::vector<bool> res;
  for (const JointModel& j : joints) {
    const std::vector<bool> c = j.hasConfigurationLimit();
    res.insert(res.end(), c.begin(), c.end());
  }
  return res;
}
template <typename Sc, int O, template <typename, int> class JC>
std::vector<bool> JointModelCompositeTpl<Sc, O, JC>::hasConfigurationLimitInTangent() const {
  std::vector<bool> res;
  for (const JointModel& j : joints) {
    const std::vector<bool> c = j.hasConfigurationLimitInTangent();
    res.insert(res.end(), c.begin(), c.end());
  }
  return res;
}

// Data entry k belongs to child k; the kinematic step pairs them by position, so the order must
// match that of joints.
template <typename Sc, int O, template <typename, int> class JC>
typename JointModelCompositeTpl<Sc, O, JC>::JointDataDerived JointModelCompositeTpl<Sc, O, JC>::createData() const {
  typename JointDataDerived::JointDataVector data;
  data.reserve(joints.size());
  for (const JointModel& j : joints) data.push_back(j.createData());
  return JointDataDerived(data, m_nq, m_nv);
}

namespace internal {

inline void compositeCheck(bool ok, const char* what) {
  if (!ok)
    throw std::invalid_argument(std::string("The following check on the input argument has failed: ") + what);
}

/// Writes the child's subspace, or its inverse action by iMlast[i + 1] (the child's columns expressed in the
/// last child's output frame), into the child's block of the composite's subspace.
template <typename JD, typename SE3, typename Block>
inline void compositeSubspaceColumns(const JD& jd, const SE3* iMl, Block out) {
  // A child without tangent columns has nothing to write.
  if (out.cols() == 0) return;
  if (iMl)
    out = jd.S.se3ActionInverse(*iMl);
  else
    out = jd.S.matrix();
}
// A nested composite holds its subspace as a matrix sized at run time, so the action is applied to
// the whole set of columns at once.
template <typename Sc, int O, template <typename, int> class JC, typename SE3, typename Block>
inline void compositeSubspaceColumns(const JointDataCompositeTpl<Sc, O, JC>& jd, const SE3* iMl, Block out) {
  if (iMl)
    se3ActInvOnMotionSet(jd.S.matrix(), *iMl, out);
  else
    out = jd.S.matrix();
}
template <typename Sc, int O, template <typename, int> class JC, typename SE3, typename Block>
inline void compositeSubspaceColumns(const JointDataMimicTpl<Sc, O, JC>& jd, const SE3* iMl, Block out) {
  if (out.cols() == 0) return;
  if (iMl)
    se3ActInvOnMotionSet(jd.S.matrix(), *iMl, out);
  else
    out = jd.S.matrix();
}

/// The child's velocity and bias seen from the last child's frame: the compact motions of the simple kinds act
/// in their own structure, a mimic answers for the joint it wraps.
template <typename JD, typename SE3>
inline MotionTpl<typename JD::Scalar, JD::Options> velocityActInv(const JD& jd, const SE3& M) {
  return jd.v.se3ActionInverse(M);
}
template <typename S, int O, template <typename, int> class JC, typename SE3>
inline MotionTpl<S, O> velocityActInv(const JointDataMimicTpl<S, O, JC>& jd, const SE3& M) {
  return M.actInv(velocityOf(jd));
}
template <typename JD, typename SE3>
inline MotionTpl<typename JD::Scalar, JD::Options> biasActInv(const JD& jd, const SE3& M) {
  return jd.c.se3ActionInverse(M);
}
template <typename S, int O, template <typename, int> class JC, typename SE3>
inline MotionTpl<S, O> biasActInv(const JointDataMimicTpl<S, O, JC>& jd, const SE3& M) {
  return M.actInv(biasOf(jd));
}

/// One child of the composite step: the child's own calc, then its placement, columns of S and share of the
/// velocity and bias, accumulated from the last child backwards.
template <bool FirstOrder, typename Model, typename Data, typename CV, typename TV>
struct CompositeStepVisitor : boost::static_visitor<void> {
  typedef typename Model::SE3 SE3;
  typedef typename Data::Motion Motion;
  CompositeStepVisitor(const Model& m, Data& d, std::size_t i_, const Eigen::MatrixBase<CV>& q_,
                       const Eigen::MatrixBase<TV>* v_)
      : model(m), data(d), i(i_), q(q_), v(v_) {}

  // The checks run before this child's data and columns are written, but the children after it in
  // the chain are already done, so a throw leaves data partly updated.
  template <typename JM>
  void operator()(const JM& jmodel) const {
    auto& jd = jointDataAs<typename JM::JointDataDerived>(data.joints[i]);
    const int nvi = model.m_nvs[i];
    // Start indexes are absolute in v, while S has columns for this composite alone, hence the
    // subtraction. With m_idx_v = {6, 9}, the second child starts at column 3.
    const Eigen::Index col = model.m_idx_v[i] - model.m_idx_v[0];
    compositeCheck(jmodel.nv() == nvi, "model.m_nvs[i] == model.joints[i].nv()");
    compositeCheck(col >= 0 && col + nvi <= data.S.matrix().cols(), "the child's columns lie inside data.S");
    // The child receives the full vectors, not the composite's segment, because its own indexes
    // are absolute too.
    if constexpr (FirstOrder)
      jmodel.calc(jd, q, *v);
    else
      jmodel.calc(jd, q);

    data.pjMi[i] = model.jointPlacements[i] * placementOf(jd);
    const bool last = (i + 1 == model.joints.size());
    if (last) {
      data.iMlast[i] = data.pjMi[i];
      // The null placement means no transform: the last child's output frame is already the frame
      // in which S is expressed.
      compositeSubspaceColumns(jd, static_cast<const SE3*>(nullptr), data.S.matrix().middleCols(col, nvi));
      if constexpr (FirstOrder) {
        // Assigned rather than added, which discards what an earlier call left; the other children
        // then accumulate on top.
        data.v = velocityOf(jd);
        data.c = biasOf(jd);
      }
    } else {
      const SE3& iMl = data.iMlast[i + 1];
      // Needs entry i + 1 from the previous step, hence the backward order. For pure translations
      // along x of 1, 2 and 3, the entries are filled as 3, then 5, then 6.
      data.iMlast[i] = data.pjMi[i] * iMl;
      compositeSubspaceColumns(jd, &iMl, data.S.matrix().middleCols(col, nvi));
      if constexpr (FirstOrder) {
        // the velocity of the last frame gains the child's, seen from the last frame; the motion of the
        // frames between adds the cross term to the bias
        const Motion v_tmp = velocityActInv(jd, iMl);
        data.v += v_tmp;
        // data.v already contains v_tmp here, which is harmless since the cross product of a
        // motion with itself is zero; only the motion of the later children contributes.
        data.c -= data.v.cross(v_tmp);
        data.c += biasActInv(jd, iMl);
      }
    }
  }

  const Model& model;
  Data& data;
  std::size_t i;
  const Eigen::MatrixBase<CV>& q;
  // Null in the configuration-only case; it is dereferenced only under FirstOrder.
  const Eigen::MatrixBase<TV>* v;
};

}  // namespace internal

// Without FirstOrder, joint_v, v and c keep their values from an earlier call. The size checks
// come before any write to data, so a failure there leaves it untouched.
template <typename Sc, int O, template <typename, int> class JC>
template <bool FirstOrder, typename CV, typename TV>
void JointModelCompositeTpl<Sc, O, JC>::calcImpl(JointDataDerived& data, const Eigen::MatrixBase<CV>& q,
                                                const Eigen::MatrixBase<TV>* v) const {
  this->checkConfiguration(q);
  if constexpr (FirstOrder) this->checkTangent(*v);
  // The data must be the one this composite created (its children may have been edited since).
  const std::size_t n = joints.size();
  internal::compositeCheck(data.joints.size() == n && data.iMlast.size() == n && data.pjMi.size() == n,
                           "data.joints.size() == model.joints.size()");
  internal::compositeCheck(jointPlacements.size() == n && m_nvs.size() == n && m_idx_v.size() == n,
                           "model.jointPlacements.size() == model.joints.size()");
  internal::compositeCheck(data.S.matrix().cols() == m_nv, "data.S.matrix().cols() == model.nv()");

  if (data.joint_q.size() != m_nq) data.joint_q.resize(m_nq);
  data.joint_q = q.segment(this->i_q, m_nq);
  if constexpr (FirstOrder) {
    if (data.joint_v.size() != m_nv) data.joint_v.resize(m_nv);
    data.joint_v = v->segment(this->i_v, m_nv);
  }
  // An empty chain has no iMlast[0] to read at the end, so it acts as a fixed identity transform
  // with no motion.
  if (n == 0) {
    data.M.setIdentity();
    if constexpr (FirstOrder) {
      data.v.setZero();
      data.c.setZero();
    }
    return;
  }
  // The test decrements after comparing, so the unsigned counter visits n - 1 down to 0 and stops
  // without wrapping into the body.
  for (std::size_t k = n; k-- > 0;) {
    boost::apply_visitor(
        internal::CompositeStepVisitor<FirstOrder, JointModelCompositeTpl, JointDataDerived, CV, TV>(*this, data, k,
                                                                                                    q, v),
        joints[k].toVariant());
  }
  // This entry includes jointPlacements[0], so M goes from the composite's input frame to the last
  // child's output frame.
  data.M = data.iMlast[0];
}

template <typename Sc, int O, template <typename, int> class JC>
template <typename CV>
void JointModelCompositeTpl<Sc, O, JC>::calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q) const {
  // CV also fills the velocity type, since a null pointer gives nothing to deduce it from.
  calcImpl<false, CV, CV>(data, q, nullptr);
}
template <typename Sc, int O, template <typename, int> class JC>
template <typename CV, typename TV>
void JointModelCompositeTpl<Sc, O, JC>::calc(JointDataDerived& data, const Eigen::MatrixBase<CV>& q,
                                            const Eigen::MatrixBase<TV>& v) const {
  calcImpl<true, CV, TV>(data, q, &v);
}

}  // namespace velkor
