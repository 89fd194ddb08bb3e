#pragma once
// Whether the tables of a model agree with one another: what every algorithm takes for granted when it walks
// the tree (parents before children, the segments of q and v where the joints say, supports, subtrees and
// children that follow the parents, frames on existing joints). A model that addJoint, a reader or a load
// built always agrees; a table edited in place may not, and an algorithm would then read or write outside
// its arrays.

#include <cstddef>

namespace velkor {

namespace internal {

/// Whether the children of a composite follow one another from the composite's own indexes, as its
/// per-child tables say, and add up to its sizes (composites inside it likewise). Other kinds have no inner
/// tables.
template <typename S, int O, template <typename, int> class JC>
bool compositeTablesAgree(const JointModelTpl<S, O, JC>& jmodel) {
  const JointModelCompositeTpl<S, O, JC>* composite = boost::get<JointModelCompositeTpl<S, O, JC>>(&jmodel.toVariant());
  if (!composite) return true;
  const std::size_t k = composite->joints.size();
  if (composite->jointPlacements.size() != k || composite->m_idx_q.size() != k || composite->m_nqs.size() != k ||
      composite->m_idx_v.size() != k || composite->m_nvs.size() != k || composite->m_idx_vExtended.size() != k ||
      composite->m_nvExtendeds.size() != k)
    return false;
  int q = composite->idx_q(), v = composite->idx_v(), e = composite->idx_vExtended();
  for (std::size_t c = 0; c < k; ++c) {
    const JointModelTpl<S, O, JC>& child = composite->joints[c];
    // A mimic child keeps the segments of the joint it mimics; it takes no coordinate of its own.
    const bool own = !asMimic(child);
    if (composite->m_idx_q[c] != q || composite->m_idx_v[c] != v || composite->m_idx_vExtended[c] != e ||
        composite->m_nqs[c] != child.nq() || composite->m_nvs[c] != child.nv() ||
        composite->m_nvExtendeds[c] != child.nvExtended() || child.idx_vExtended() != e ||
        (own && (child.idx_q() != q || child.idx_v() != v)) || !compositeTablesAgree(child))
      return false;
    q += child.nq();
    v += child.nv();
    e += child.nvExtended();
  }
  return q - composite->idx_q() == composite->nq() && v - composite->idx_v() == composite->nv() &&
         e - composite->idx_vExtended() == composite->nvExtended();
}

/// Whether `list` is `prefix` followed by `last`.
template <typename IndexVector>
bool extends(const IndexVector& list, const IndexVector& prefix, typename IndexVector::value_type last) {
  if (list.size() != prefix.size() + 1 || list.back() != last) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k)
    if (list[k] != prefix[k]) return false;
  return true;
}

}  // namespace internal

template <typename S, int O, template <typename, int> class JC>
const char* ModelTpl<S, O, JC>::inconsistentTable() const {
  if (njoints < 1) return "njoints";
  const std::size_t n = static_cast<std::size_t>(njoints);
  const struct {
    std::size_t size;
    const char* name;
  } perJoint[] = {{joints.size(), "joints"},
                  {parents.size(), "parents"},
                  {supports.size(), "supports"},
                  {subtrees.size(), "subtrees"},
                  {children.size(), "children"},
                  {mimic_joint_supports.size(), "mimic_joint_supports"},
                  {idx_qs.size(), "idx_qs"},
                  {nqs.size(), "nqs"},
                  {idx_vs.size(), "idx_vs"},
                  {nvs.size(), "nvs"},
                  {idx_vExtendeds.size(), "idx_vExtendeds"},
                  {nvExtendeds.size(), "nvExtendeds"},
                  {inertias.size(), "inertias"},
                  {jointPlacements.size(), "jointPlacements"},
                  {names.size(), "names"}};
  for (const auto& table : perJoint)
    if (table.size != n) return table.name;
  if (nbodies != njoints) return "nbodies";
  if (nframes != static_cast<int>(frames.size())) return "frames";
  const struct {
    Eigen::Index size, expected;
    const char* name;
  } perCoordinate[] = {{armature.size(), nv, "armature"},
                       {rotorInertia.size(), nv, "rotorInertia"},
                       {rotorGearRatio.size(), nv, "rotorGearRatio"},
                       {friction.size(), nv, "friction"},
                       {damping.size(), nv, "damping"},
                       {effortLimit.size(), nv, "effortLimit"},
                       {velocityLimit.size(), nv, "velocityLimit"},
                       {lowerPositionLimit.size(), nq, "lowerPositionLimit"},
                       {upperPositionLimit.size(), nq, "upperPositionLimit"}};
  for (const auto& vector : perCoordinate)
    if (vector.size != vector.expected) return vector.name;
  for (const auto& entry : referenceConfigurations)
    if (entry.second.size() != nq) return "referenceConfigurations";
  if (parents[0] != 0) return "parents";
  if (supports[0].size() != 1 || supports[0][0] != 0) return "supports";
  if (mimic_joint_supports[0].size() != 1 || mimic_joint_supports[0][0] != 0) return "mimic_joint_supports";

  // The joints in order: each placed at its index, its segments after those of the joints before it (a mimic
  // joint reads the segments of the earlier joint it mimics), the per-joint tables saying the same.
  int q = 0, v = 0, e = 0;
  std::size_t mimics = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const JointModel& jm = joints[i];
    const JointModelMimic* mimic = internal::asMimic(jm);
    if (jm.id() != i || jm.idx_vExtended() != e || !internal::compositeTablesAgree(jm)) return "joints";
    if (mimic) {
      const JointIndex m = mimic->jmodel.id();
      if (m == 0 || m >= i || jm.idx_q() != joints[m].idx_q() || jm.idx_v() != joints[m].idx_v() ||
          mimic->jmodel.nq() != joints[m].nq() || mimic->jmodel.nv() != joints[m].nv())
        return "joints";
    } else if (jm.idx_q() != q || jm.idx_v() != v) {
      return "joints";
    }
    if (nqs[i] != jm.nq()) return "nqs";
    if (idx_qs[i] != jm.idx_q()) return "idx_qs";
    if (nvs[i] != jm.nv()) return "nvs";
    if (idx_vs[i] != jm.idx_v()) return "idx_vs";
    if (nvExtendeds[i] != jm.nvExtended()) return "nvExtendeds";
    if (idx_vExtendeds[i] != jm.idx_vExtended()) return "idx_vExtendeds";
    q += jm.nq();
    v += jm.nv();
    e += jm.nvExtended();
    const JointIndex p = parents[i];
    if (p >= i) return "parents";
    if (!internal::extends(supports[i], supports[p], i)) return "supports";
    if (mimic) {
      if (!internal::extends(mimic_joint_supports[i], mimic_joint_supports[p], i)) return "mimic_joint_supports";
      if (mimics >= mimicking_joints.size() || mimicking_joints[mimics] != i) return "mimicking_joints";
      if (mimics >= mimicked_joints.size() || mimicked_joints[mimics] != mimic->jmodel.id()) return "mimicked_joints";
      ++mimics;
    } else if (mimic_joint_supports[i] != mimic_joint_supports[p]) {
      return "mimic_joint_supports";
    }
  }
  if (q != nq || v != nv || e != nvExtended) return "joints";
  if (mimics != mimicking_joints.size()) return "mimicking_joints";
  if (mimics != mimicked_joints.size()) return "mimicked_joints";

  // children[p] lists the joints whose parent is p, subtrees[a] joint a then every joint it supports, both in
  // index order. Each entry is checked where it stands (the supports being known good by now, a supports k
  // when a stands in k's support at a's own depth) and the counts then say that none is missing: no scratch
  // storage, as Model::check(data) runs before algorithms that allocate nothing.
  std::size_t listed_children = 0, listed_descendants = 0, descendants = 0;
  for (std::size_t a = 0; a < n; ++a) {
    const IndexVector& kids = children[a];
    for (std::size_t c = 0; c < kids.size(); ++c) {
      const Index k = kids[c];
      if (k <= a || k >= n || parents[k] != a || (c > 0 && k <= kids[c - 1])) return "children";
    }
    listed_children += kids.size();
    const IndexVector& subtree = subtrees[a];
    const std::size_t depth = supports[a].size() - 1;
    if (subtree.empty() || subtree[0] != a) return "subtrees";
    for (std::size_t s = 1; s < subtree.size(); ++s) {
      const Index k = subtree[s];
      if (k <= subtree[s - 1] || k >= n || supports[k].size() <= depth + 1 || supports[k][depth] != a)
        return "subtrees";
    }
    listed_descendants += subtree.size() - 1;
    descendants += depth;  // each joint that supports a lists it
  }
  if (listed_children != n - 1) return "children";
  if (listed_descendants != descendants) return "subtrees";
  for (const Frame& f : frames)
    if (f.parentJoint >= n || f.parentFrame >= frames.size()) return "frames";
  return nullptr;
}

}  // namespace velkor
