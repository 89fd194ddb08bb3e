/*
 * Builds a kinematic tree joint by joint, then looks things up in it, checks it, compares it and
 * prints it. Each new joint takes the next free index and one entry in every per-joint table, so
 * njoints, nq, nv and nvExtended must move in step with those tables. Joint 0 is the universe, and
 * a joint can be attached to a joint already present, which keeps parents at lower indexes than
 * their children. addJoint leaves the subtrees complete after each call, while
 * addJointDeferringSubtrees leaves the ancestors' lists stale until fillSubtrees runs. Joint, body
 * and user frames all end in addFrame, which needs the parent joint and parent frame to exist
 * first.
 */
#pragma once
// Building, look-ups, checks, comparison, cast and text form of the kinematic model.

#include <algorithm>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "velkor/macros.hpp"

namespace velkor {

namespace internal {

/// The mimic joint a generic joint holds, or null.
template <typename S, int O, template <typename, int> class JC>
inline const JointModelMimicTpl<S, O, JC>* asMimic(const JointModelTpl<S, O, JC>& jmodel) {
  // The pointer form of boost::get returns null on a type mismatch instead of throwing. The result
  // points into `jmodel`, so it is valid no longer than that joint is, nor after another kind of
  // joint is assigned to it.
  return boost::get<JointModelMimicTpl<S, O, JC>>(&jmodel.toVariant());
}

// The upper bound is excluded: for "joint index", 5 and 3 the text is "joint index 5 is out of
// range [0, 3)".
inline std::string indexRangeMessage(const char* what, std::uint64_t index, std::uint64_t size) {
  std::ostringstream ss;
  ss << what << " " << index << " is out of range [0, " << size << ")";
  return ss.str();
}

/// Appends `tail` to `v`.
template <typename V, typename D>
inline void appendSegment(V& v, const Eigen::MatrixBase<D>& tail) {
  // The old size is read before the resize, which keeps the first n values and leaves the new ones
  // unset until the next statement fills them. `tail` must not refer to the storage of `v`, since
  // the resize may move it. An empty tail leaves `v` as it was.
  const Eigen::Index n = v.size();
  v.conservativeResize(n + tail.size());
  v.tail(tail.size()) = tail;
}

/// Whether a three-index tensor has the extents d0 x d1 x d2.
template <typename Tensor>
inline bool hasExtents(const Tensor& t, long long d0, long long d1, long long d2) {
  return t.dimension(0) == d0 && t.dimension(1) == d1 && t.dimension(2) == d2;
}

/// The four second derivatives of tau of a workspace: each is empty (0 x 0 x 0), as a workspace is built,
/// or nv x nv x nv, as a computation fills it and as archives of other writers hold it; anything else
/// is inconsistent.
template <typename DataType>
inline bool secondDerivativesFit(const DataType& data, long long nv) {
  // Each tensor is judged by itself, so one may still be empty while another is already filled.
  const auto fits = [nv](const auto& t) { return hasExtents(t, 0, 0, 0) || hasExtents(t, nv, nv, nv); };
  return fits(data.d2tau_dqdq) && fits(data.d2tau_dvdv) && fits(data.d2tau_dqdv) && fits(data.d2tau_dadq);
}

}  // namespace internal

template <typename S, int O, template <typename, int> class JC>
const typename ModelTpl<S, O, JC>::Vector3 ModelTpl<S, O, JC>::gravity981(S(0), S(0), S(-9.81));

template <typename S, int O, template <typename, int> class JC>
ModelTpl<S, O, JC>::ModelTpl(const ModelTpl&) = default;
template <typename S, int O, template <typename, int> class JC>
ModelTpl<S, O, JC>::ModelTpl(ModelTpl&&) noexcept = default;
template <typename S, int O, template <typename, int> class JC>
ModelTpl<S, O, JC>& ModelTpl<S, O, JC>::operator=(const ModelTpl&) = default;
template <typename S, int O, template <typename, int> class JC>
ModelTpl<S, O, JC>& ModelTpl<S, O, JC>::operator=(ModelTpl&&) noexcept = default;
template <typename S, int O, template <typename, int> class JC>
ModelTpl<S, O, JC>::~ModelTpl() = default;

// Starts with the universe alone: joint 0, its own parent, with no coordinates. Every per-joint
// table gets one entry for it, so that a joint index can be used directly in all of them. Its
// support and subtree lists hold just 0, which lets later joints copy or extend them without a
// special case for the root.
template <typename S, int O, template <typename, int> class JC>
ModelTpl<S, O, JC>::ModelTpl()
    : nq(0),
      nv(0),
      nvExtended(0),
      njoints(1),
      nbodies(1),
      nframes(0),
      inertias(1, Inertia::Zero()),
      jointPlacements(1, SE3::Identity()),
      joints(1),
      idx_qs(1, 0),
      nqs(1, 0),
      idx_vs(1, 0),
      nvs(1, 0),
      idx_vExtendeds(1, 0),
      nvExtendeds(1, 0),
      parents(1, 0),
      children(1),
      names(1, "universe"),
      supports(1, IndexVector(1, 0)),
      mimic_joint_supports(1, IndexVector(1, 0)),
      subtrees(1, IndexVector(1, 0)),
      gravity(Motion::Zero()) {
  // Sets the linear half of the spatial acceleration; the angular half stays zero from the
  // initializer.
  gravity.linear() = gravity981;
  // The first frame names itself as parent, which addFrame accepts while `frames` is empty. The
  // call also brings nframes from 0 to 1, so frame 0 is present in every model built here and can
  // serve as the fallback parent.
  addFrame(Frame("universe", 0, 0, SE3::Identity(), FIXED_JOINT), false);
}

// Accepts 0, the universe, up to njoints - 1. It compares with the counter and not with the table
// sizes, which is why callers that index a table also run checkJointTables or test that table's
// size.
template <typename S, int O, template <typename, int> class JC>
void ModelTpl<S, O, JC>::checkJointIndex(JointIndex i, const char* what) const {
  if (i >= static_cast<JointIndex>(njoints))
    throw std::out_of_range(internal::indexRangeMessage(what, i, static_cast<std::uint64_t>(njoints)));
}

// Guards the code that indexes several tables by joint: all of them must have exactly njoints
// entries. A counter below 1 gives n = 0 and is refused as well. With `reads_supports` every
// ancestor of the joint is also checked, at a cost that grows with its depth.
template <typename S, int O, template <typename, int> class JC>
void ModelTpl<S, O, JC>::checkJointTables(JointIndex joint, bool reads_supports) const {
  const std::size_t n = njoints < 1 ? 0 : static_cast<std::size_t>(njoints);
  const bool sized = n >= 1 && inertias.size() == n && jointPlacements.size() == n && joints.size() == n &&
                     idx_qs.size() == n && nqs.size() == n && idx_vs.size() == n && nvs.size() == n &&
                     idx_vExtendeds.size() == n && nvExtendeds.size() == n && parents.size() == n &&
                     children.size() == n && names.size() == n && supports.size() == n &&
                     mimic_joint_supports.size() == n && subtrees.size() == n;
  bool inRange = sized;
  // An index past the tables is left to the caller's own index check.
  if (sized && joint < n) {
    // A support list runs from the universe to the joint itself, so it can't be empty and must end
    // in `joint`. The parent is checked because callers use it as an index, as addJointFrame does
    // to read its name.
    inRange = parents[joint] < n && !supports[joint].empty() && supports[joint].back() == joint;
    if (reads_supports)
      for (const Index a : supports[joint]) inRange = inRange && a < n;
  }
  if (!inRange)
    throw std::invalid_argument("The joint tables of the model do not match its number of joints (njoints = " +
                                std::to_string(njoints) + ")");
}

// The bound is the real length of `frames`, not the counter nframes.
template <typename S, int O, template <typename, int> class JC>
void ModelTpl<S, O, JC>::checkFrameIndex(FrameIndex f, const char* what) const {
  if (f >= static_cast<FrameIndex>(frames.size()))
    throw std::out_of_range(internal::indexRangeMessage(what, f, frames.size()));
}

// Without limits from the caller, effort and velocity are unbounded (infinity), while the
// configuration bounds are the largest finite values of the scalar. The bounds have nq entries and
// the other two nv, which may differ. The call is passed on through the longer overloads, so there
// is one place where a joint is added.
template <typename S, int O, template <typename, int> class JC>
JointIndex ModelTpl<S, O, JC>::addJoint(JointIndex parent, const JointModel& joint_model,
                                        const SE3& joint_placement, const std::string& joint_name) {
  const VectorXs max_effort = VectorXs::Constant(joint_model.nv(), std::numeric_limits<Scalar>::infinity());
  const VectorXs max_velocity = max_effort;
  const VectorXs min_config = VectorXs::Constant(joint_model.nq(), -std::numeric_limits<Scalar>::max());
  const VectorXs max_config = VectorXs::Constant(joint_model.nq(), std::numeric_limits<Scalar>::max());
  return addJoint(parent, joint_model, joint_placement, joint_name, max_effort, max_velocity, min_config, max_config);
}

// Friction and damping default to zero, one entry per velocity coordinate.
template <typename S, int O, template <typename, int> class JC>
JointIndex ModelTpl<S, O, JC>::addJoint(JointIndex parent, const JointModel& joint_model,
                                        const SE3& joint_placement, const std::string& joint_name,
                                        const VectorXs& max_effort, const VectorXs& max_velocity,
                                        const VectorXs& min_config, const VectorXs& max_config) {
  const VectorXs zero = VectorXs::Zero(joint_model.nv());
  return addJoint(parent, joint_model, joint_placement, joint_name, max_effort, max_velocity, min_config,
                  max_config, zero, zero);
}

// Adds the joint and keeps the subtree lists of all its ancestors up to date. On the chain 0-1-2,
// a joint added to 2 gets index 3, and since supports[2] is {0, 1, 2}, the subtrees of 0, 1 and 2
// each gain a 3.
template <typename S, int O, template <typename, int> class JC>
JointIndex ModelTpl<S, O, JC>::addJoint(JointIndex parent, const JointModel& joint_model,
                                        const SE3& joint_placement, const std::string& joint_name,
                                        const VectorXs& max_effort, const VectorXs& max_velocity,
                                        const VectorXs& min_config, const VectorXs& max_config,
                                        const VectorXs& joint_friction, const VectorXs& joint_damping) {
  // Done before anything is added: the ancestors are used as indexes into `subtrees` below, and a
  // bad one found after the joint was appended would leave the model half updated.
  checkJointTables(parent, true);
  const JointIndex id = addJointDeferringSubtrees(parent, joint_model, joint_placement, joint_name, max_effort,
                                                  max_velocity, min_config, max_config, joint_friction,
                                                  joint_damping);
  // The parent's supports are used, not those of the new joint, whose own subtree list already
  // contains it. The new index is the highest so far, so appending keeps sorted lists sorted.
  for (const Index ancestor : supports[parent]) subtrees[ancestor].push_back(id);
  return id;
}

// Appends a joint to every table except the subtree lists of its ancestors, so fillSubtrees must
// follow before those lists are used. This spares a walk up the tree for each joint when many are
// added. All arguments are checked before the first table grows, so a refused joint leaves the
// model as it was.
template <typename S, int O, template <typename, int> class JC>
JointIndex ModelTpl<S, O, JC>::addJointDeferringSubtrees(JointIndex parent, const JointModel& joint_model,
                                                         const SE3& joint_placement, const std::string& joint_name,
                                                         const VectorXs& max_effort, const VectorXs& max_velocity,
                                                         const VectorXs& min_config, const VectorXs& max_config,
                                                         const VectorXs& joint_friction,
                                                         const VectorXs& joint_damping) {
  // The parent's supports are copied, not used as indexes: checking each of them is left to addJoint.
  checkJointTables(parent, false);
  checkJointIndex(parent, "parent joint index");
  // The sizes are read once and used for the checks, the tables, the appended segments and the
  // totals alike, so these can't drift apart.
  const int jnq = joint_model.nq(), jnv = joint_model.nv(), jnvE = joint_model.nvExtended();
  // Quantities in the tangent space have nv entries and configuration bounds have nq. The two
  // differ for a joint whose orientation is a quaternion: a free-floating one has nq = 7 and nv =
  // 6.
  VELKOR_CHECK_ARGUMENT_SIZE(max_effort.size(), jnv, "The joint maximum effort vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(max_velocity.size(), jnv, "The joint maximum velocity vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(min_config.size(), jnq, "The joint lower configuration bound is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(max_config.size(), jnq, "The joint upper configuration bound is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(joint_friction.size(), jnv, "The joint friction vector is not of right size");
  VELKOR_CHECK_ARGUMENT_SIZE(joint_damping.size(), jnv, "The joint damping vector is not of right size");

  // The count before the joint is added is its index: the first joint added to a new model gets 1,
  // after the universe at 0.
  const JointIndex id = static_cast<JointIndex>(njoints);
  // Place a copy first: a mimic joint refuses an index that does not come after its mimicked joint, and the
  // model must then stay as it was.
  JointModel jmodel(joint_model);
  // The current totals are where the new segments start. If the model already has nq = 7 and nv =
  // 6, the joint is offered 7 and 6 as its first configuration and velocity index.
  jmodel.setIndexes(id, nq, nv, nvExtended);
  // The pointer refers to the local `jmodel`, not to an element of `joints`, so it stays valid
  // while the tables below grow.
  const JointModelMimic* mimic = internal::asMimic(jmodel);
  if (mimic) {
    // The mimicked joint must already be in the model and can't be the universe: for a new joint
    // 4, the accepted values are 1, 2 and 3. The test comes first because the next one uses this
    // index to read the tables.
    const JointIndex mimicked = mimic->jmodel.id();
    if (mimicked == 0 || mimicked >= id)
      throw std::invalid_argument(internal::indexRangeMessage("mimicked joint index", mimicked, id));
    // A mimic joint uses the coordinates of the joint it follows, so its segment must start where
    // that joint's does and the wrapped joint must have the same sizes. Otherwise it would read
    // another joint's coordinates.
    if (mimic->idx_q() != idx_qs[mimicked] || mimic->idx_v() != idx_vs[mimicked] ||
        mimic->jmodel.nq() != nqs[mimicked] || mimic->jmodel.nv() != nvs[mimicked])
      throw std::invalid_argument("The mimic joint does not match the segments of the joint it mimics");
  }

  // From here on the model changes. Every per-joint table must get exactly one entry before
  // njoints is raised, or checkJointTables refuses the next addition.
  joints.push_back(jmodel);
  jointPlacements.push_back(joint_placement);
  inertias.push_back(Inertia::Zero());
  names.push_back(joint_name);
  parents.push_back(parent);
  children.push_back(IndexVector());
  children[parent].push_back(id);
  // Sized once: a copy followed by push_back would copy the parent's supports twice, which on a long chain
  // is most of the work of adding a joint.
  IndexVector support;
  support.reserve(supports[parent].size() + 1);
  support.assign(supports[parent].begin(), supports[parent].end());
  support.push_back(id);
  supports.push_back(std::move(support));
  // A plain joint inherits its parent's list unchanged and a mimic joint adds itself at the end.
  // With mimic joint 2 on joint 1, and joint 3 on joint 2, joints 2 and 3 both have {0, 2}.
  mimic_joint_supports.push_back(mimic_joint_supports[parent]);
  if (mimic) {
    mimic_joint_supports.back().push_back(id);
    // These two lists run in parallel: the joint at position i of the first follows the joint at
    // position i of the second.
    mimicking_joints.push_back(id);
    mimicked_joints.push_back(mimic->jmodel.id());
  }
  // The joint's own list starts with itself. Its descendants are added later, by addJoint or by
  // fillSubtrees.
  subtrees.push_back(IndexVector(1, id));

  // Read back from the placed joint rather than taken from nq and nv, because a mimic joint starts
  // at the segment of the joint it follows and not at the end of the vectors.
  idx_qs.push_back(jmodel.idx_q());
  nqs.push_back(jnq);
  idx_vs.push_back(jmodel.idx_v());
  nvs.push_back(jnv);
  idx_vExtendeds.push_back(jmodel.idx_vExtended());
  nvExtendeds.push_back(jnvE);

  // Each vector grows at its end by the joint's segment, which keeps the limits in the same layout
  // as the configuration and velocity vectors. The order matches the totals that were used as
  // start indexes above.
  internal::appendSegment(effortLimit, max_effort);
  internal::appendSegment(velocityLimit, max_velocity);
  internal::appendSegment(lowerPositionLimit, min_config);
  internal::appendSegment(upperPositionLimit, max_config);
  internal::appendSegment(friction, joint_friction);
  internal::appendSegment(damping, joint_damping);
  // Rotor data isn't an argument of this call: armature and rotor inertia start at zero and the
  // gear ratio at one.
  internal::appendSegment(armature, VectorXs::Zero(jnv));
  internal::appendSegment(rotorInertia, VectorXs::Zero(jnv));
  internal::appendSegment(rotorGearRatio, VectorXs::Ones(jnv));
  // Reference configurations keep the size nq: the new segment holds zeros.
  for (auto& entry : referenceConfigurations) internal::appendSegment(entry.second, VectorXs::Zero(jnq));

  // The totals are raised last, since until now they had to give the index and the starts of the
  // new joint.
  nq += jnq;
  nv += jnv;
  nvExtended += jnvE;
  ++njoints;
  ++nbodies;
  return id;
}

// Rebuilds all subtree lists in one pass from `children`, in ascending order. The new lists are
// built aside and swapped in at the end, so a tree that is refused here keeps its old lists.
template <typename S, int O, template <typename, int> class JC>
void ModelTpl<S, O, JC>::fillSubtrees() {
  checkJointTables(0, false);
  const std::size_t n = static_cast<std::size_t>(njoints);
  for (std::size_t a = 0; a < n; ++a) {
    // The backward passes below rely on parents having lower indexes than their children. Joint 0
    // is exempt because it is its own parent. Each listed child must also lie inside the tables
    // and name this joint as its parent.
    bool follow = a == 0 || parents[a] < a;
    for (const Index c : children[a]) follow = follow && c > a && c < n && parents[c] == a;
    if (!follow) throw std::invalid_argument("The parents and children of joint " + std::to_string(a) + " disagree");
  }
  // Going from the last joint down, a joint's size is final before it is added to its parent's.
  // With parents {0, 0, 1, 1} the sizes become {4, 3, 1, 1}. The loop stops before joint 0, which
  // would otherwise add its size to itself.
  std::vector<std::size_t> sizes(n, 1);
  for (std::size_t i = n - 1; i > 0; --i) sizes[parents[i]] += sizes[i];
  // Children before parents: a subtree is its joint, then its children's subtrees. Readers number the joints
  // depth first, so that each child's subtree follows the previous one; other numberings merge.
  // Each list is allocated at its final size in index order, the order in which they are released, so
  // that a released list joins the free space of the one before it and the allocator returns the memory
  // once rather than once per list.
  std::vector<IndexVector> filled(n);
  // The exact capacity set here means that the insertions below don't reallocate.
  for (std::size_t a = 0; a < n; ++a) filled[a].reserve(sizes[a]);
  // The decrement sits in the condition so that the unsigned index visits n - 1 down to 0 and then
  // stops without wrapping into the body.
  for (std::size_t a = n; a-- > 0;) {
    IndexVector& subtree = filled[a];
    subtree.push_back(a);
    for (const Index c : children[a]) {
      // Marks where the child's part begins, so it must be taken before the insertion.
      const auto middle = static_cast<std::ptrdiff_t>(subtree.size());
      subtree.insert(subtree.end(), filled[c].begin(), filled[c].end());
      // Both parts are sorted and `c` is the smallest of its own, so comparing it with the last
      // earlier entry is enough. If 1 and 2 are children of 0 and 3 is a child of 1, the list is
      // {0, 1, 3} when 2 is appended; as 3 > 2, the parts {1, 3} and {2} merge into {0, 1, 2, 3}.
      // The first entry is the joint itself, lower than all others, and stays out of the merge.
      if (subtree[middle - 1] > c) std::inplace_merge(subtree.begin() + 1, subtree.begin() + middle, subtree.end());
    }
  }
  subtrees.swap(filled);
}

// Adds the frame that represents a joint, under the joint's own name and with no offset from it. A
// negative `frame_id` asks for the parent frame to be looked up; any other value is taken as a
// frame index and checked.
template <typename S, int O, template <typename, int> class JC>
FrameIndex ModelTpl<S, O, JC>::addJointFrame(JointIndex joint_id, int frame_id) {
  checkJointTables(joint_id, false);
  checkJointIndex(joint_id, "joint index");
  FrameIndex previous;
  if (frame_id < 0) {
    // The frame of the parent joint, whether moving or locked.
    const JointIndex p = parents[joint_id];
    // The filter accepts both kinds, since the universe frame is a FIXED_JOINT and would be missed
    // by JOINT alone. A name that isn't found gives frames.size(), which is turned into frame 0,
    // while an ambiguous name throws.
    previous = getFrameId(names[p], FrameType(JOINT | FIXED_JOINT));
    if (previous >= frames.size()) previous = 0;
  } else {
    previous = static_cast<FrameIndex>(frame_id);
    checkFrameIndex(previous, "frame index");
  }
  return addFrame(Frame(names[joint_id], joint_id, previous, SE3::Identity(), JOINT), false);
}

// Expresses the body's inertia in the joint frame through its placement, then adds it to what the
// joint already carries, so several bodies on one joint sum up. No frame is created and nbodies
// doesn't change; addBodyFrame adds the frame.
template <typename S, int O, template <typename, int> class JC>
void ModelTpl<S, O, JC>::appendBodyToJoint(JointIndex joint_id, const Inertia& Y, const SE3& body_placement) {
  checkJointIndex(joint_id, "joint index");
  // The first check looked at njoints, so the table that is written gets its own.
  if (joint_id >= inertias.size()) throw std::out_of_range(internal::indexRangeMessage("joint index", joint_id, inertias.size()));
  inertias[joint_id] += Y.se3Action(body_placement);
}

// Adds a named BODY frame without touching the inertia of the joint. The default parent frame is
// that of `parentJoint` itself, whereas addJointFrame looks for the frame of the joint above.
template <typename S, int O, template <typename, int> class JC>
FrameIndex ModelTpl<S, O, JC>::addBodyFrame(const std::string& body_name, JointIndex parentJoint,
                                            const SE3& body_placement, int previous_frame) {
  checkJointTables(parentJoint, false);
  checkJointIndex(parentJoint, "parent joint index");
  FrameIndex previous;
  if (previous_frame < 0) {
    previous = getFrameId(names[parentJoint], FrameType(JOINT | FIXED_JOINT));
    if (previous >= frames.size()) previous = 0;
  } else {
    previous = static_cast<FrameIndex>(previous_frame);
    checkFrameIndex(previous, "previous frame index");
  }
  return addFrame(Frame(body_name, parentJoint, previous, body_placement, BODY), false);
}

// Every frame enters the model here. All checks come before the push, so a refused frame changes
// nothing. A name that is already in use is accepted; getFrameId then throws if its type filter
// matches both frames.
template <typename S, int O, template <typename, int> class JC>
FrameIndex ModelTpl<S, O, JC>::addFrame(const Frame& frame, bool append_inertia) {
  checkJointIndex(frame.parentJoint, "parent joint index of the frame");
  if (append_inertia && frame.parentJoint >= inertias.size())
    throw std::out_of_range(internal::indexRangeMessage("parent joint index of the frame", frame.parentJoint,
                                                        inertias.size()));
  // The universe frame is its own parent, so the first frame may name index 0.
  if (!(frames.empty() && frame.parentFrame == 0)) checkFrameIndex(frame.parentFrame, "parent frame index");
  // The size before the push is the index of the new frame.
  const FrameIndex f = frames.size();
  // `frame` may be one of `frames`' own elements, which the push may move: read the stored copy after it.
  frames.push_back(frame);
  const Frame& added = frames.back();
  // The placement carries the inertia from the frame into its parent joint, where it adds to the
  // bodies already there.
  if (append_inertia) inertias[added.parentJoint] += added.inertia.se3Action(added.placement);
  nframes = static_cast<int>(frames.size());
  return f;
}

// --- look-ups ---------------------------------------------------------------------------------------------

template <typename S, int O, template <typename, int> class JC>
FrameIndex ModelTpl<S, O, JC>::getFrameId(const std::string& frame_name, const FrameType& type) const {
  // The type is a set of bits and one shared bit is enough: JOINT | FIXED_JOINT matches a frame of
  // either kind.
  auto matches = [&](const Frame& f) { return (static_cast<int>(f.type) & static_cast<int>(type)) != 0 &&
                                              f.name == frame_name; };
  FrameIndex k = 0;
  while (k < frames.size() && !matches(frames[k])) ++k;
  if (k < frames.size()) {
    // The search goes on after the first match so that an ambiguous name is reported rather than
    // settled by the order in which frames were added.
    for (FrameIndex j = k + 1; j < frames.size(); ++j) {
      if (matches(frames[j])) {
        std::ostringstream ss;
        ss << "Several frames match the filter - please specify the FrameType (name=\"" << frame_name
           << "\", type=\"" << static_cast<int>(type) << "\")";
        throw std::invalid_argument(ss.str());
      }
    }
  }
  // With no match this is frames.size(), not an error. Callers must compare before using it as an
  // index.
  return k;
}

// Stops at the first match, so unlike getFrameId it doesn't throw when several frames fit.
template <typename S, int O, template <typename, int> class JC>
bool ModelTpl<S, O, JC>::existFrame(const std::string& frame_name, const FrameType& type) const {
  for (const Frame& f : frames)
    if ((static_cast<int>(f.type) & static_cast<int>(type)) != 0 && f.name == frame_name) return true;
  return false;
}

// Follows getFrameId: frames.size() for an unknown body, an exception when two BODY frames share
// the name.
template <typename S, int O, template <typename, int> class JC>
FrameIndex ModelTpl<S, O, JC>::getBodyId(const std::string& body_name) const {
  return getFrameId(body_name, BODY);
}

template <typename S, int O, template <typename, int> class JC>
bool ModelTpl<S, O, JC>::existBodyName(const std::string& body_name) const {
  return existFrame(body_name, BODY);
}

// Returns the first joint with this name, or names.size() if there is none, so the result must be
// compared before it is used as an index. Two joints with one name are not reported here.
template <typename S, int O, template <typename, int> class JC>
JointIndex ModelTpl<S, O, JC>::getJointId(const std::string& joint_name) const {
  JointIndex k = 0;
  while (k < names.size() && names[k] != joint_name) ++k;
  if (k >= static_cast<JointIndex>(std::numeric_limits<int>::max()))
    throw std::invalid_argument("Id superior to int range. Should never happen.");
  return k;
}

template <typename S, int O, template <typename, int> class JC>
bool ModelTpl<S, O, JC>::existJointName(const std::string& joint_name) const {
  for (const std::string& n : names)
    if (n == joint_name) return true;
  return false;
}

// --- checks (the model's own tables: model-tables.hxx) -------------------------------------------------

template <typename S, int O, template <typename, int> class JC>
template <typename DataType>
bool ModelTpl<S, O, JC>::check(const DataType& data) const {
  // A signed type lets table sizes, indexes and the -1 markers of the row tables be compared
  // without a conversion to unsigned, where -1 would become a huge value.
  typedef long long Long;
  const Long n = njoints, nvE = nvExtended, nf = nframes;
  // A model whose own tables disagree has no workspace.
  if (!check()) return false;
  // 1-3: one entry per joint.
  if (static_cast<int>(data.joints.size()) != njoints) return false;
  if (Long(data.a.size()) != n || Long(data.a_gf.size()) != n || Long(data.v.size()) != n ||
      Long(data.f.size()) != n || Long(data.oMi.size()) != n || Long(data.liMi.size()) != n ||
      Long(data.Ycrb.size()) != n || Long(data.Yaba.size()) != n || Long(data.Fcrb.size()) != n)
    return false;
  // Each of these matrices must have a column for every velocity coordinate of the whole model,
  // not just for those of its joint.
  for (const auto& F : data.Fcrb)
    if (F.cols() != nv) return false;
  if (Long(data.iMf.size()) != n || Long(data.com.size()) != n || Long(data.vcom.size()) != n ||
      Long(data.acom.size()) != n || Long(data.mass.size()) != n)
    return false;
  // 4-5: tangent-sized members.
  if (data.tau.size() != nv || data.nle.size() != nv || data.ddq.size() != nv || data.u.size() != nv ||
      data.M.rows() != nv || data.M.cols() != nv || data.Ag.cols() != nv || data.U.cols() != nv ||
      data.U.rows() != nv || data.D.size() != nv || data.workVector.size() < nv)
    return false;
  // `J` is the one matrix here sized by nvExtended, the same count as the row tables below, while
  // the others use nv.
  if (data.J.cols() != nvE || data.Jcom.cols() != nv || data.torque_residual.size() != nv ||
      data.dq_after.size() != nv || !internal::hasExtents(data.kinematic_hessians, 6, nv, nv) ||
      !internal::secondDerivativesFit(data, nv))
    return false;
  // 6-7: frames and the row tables.
  if (Long(data.oMf.size()) != nf) return false;
  if (Long(data.lastChild.size()) != n || Long(data.nvSubtree.size()) != n ||
      Long(data.parents_fromRow.size()) != nvE || Long(data.mimic_parents_fromRow.size()) != nvE ||
      Long(data.non_mimic_parents_fromRow.size()) != nvE || Long(data.idx_vExtended_to_idx_v_fromRow.size()) != nvE ||
      Long(data.nvSubtree_fromRow.size()) != nvE || Long(data.start_idx_v_fromRow.size()) != nvE ||
      Long(data.end_idx_v_fromRow.size()) != nvE)
    return false;
  // The rules below index the model's tables by joint: a model whose tables do not cover its joints fails.
  if (Long(joints.size()) < n || Long(nqs.size()) < n || Long(idx_qs.size()) < n || Long(nvs.size()) < n ||
      Long(idx_vs.size()) < n || Long(nvExtendeds.size()) < n || Long(idx_vExtendeds.size()) < n ||
      Long(parents.size()) < n || Long(subtrees.size()) < n)
    return false;
  // The parents are used below as indexes into `joints`, so they are bounded first.
  for (Long i = 0; i < n; ++i)
    if (Long(parents[i]) >= n) return false;
  // 8: the model's tables against its joint models.
  for (Long i = 1; i < n; ++i) {
    // The per-joint tables repeat what each joint reports about itself. Joint 0 is left out of
    // this comparison.
    const JointModel& jm = joints[i];
    if (nqs[i] != jm.nq() || idx_qs[i] != jm.idx_q() || nvs[i] != jm.nv() || idx_vs[i] != jm.idx_v() ||
        nvExtendeds[i] != jm.nvExtended() || idx_vExtendeds[i] != jm.idx_vExtended())
      return false;
  }
  // 9: subtrees laid out contiguously, and the row tables.
  for (Long j = 1; j < n; ++j) {
    // The subtree of j must be exactly the joints j to `last`. With parents {0, 0, 1, 1, 0}, joint
    // 1 has last = 3: joints 2 and 3 have a parent of at least 1, and joint 4 has parent 0,
    // outside 1 to 3. A numbering that places a foreign joint inside a subtree fails, whatever
    // `last` says.
    const Long last = data.lastChild[j];
    if (last < 0 || last >= n) return false;  // a negative entry designates no joint
    Long s = nvs[j];
    for (Long k = j + 1; k <= last; ++k) {
      if (Long(parents[k]) < j) return false;
      s += nvs[k];
    }
    if (s != data.nvSubtree[j]) return false;
    // No joint after `last` may hang from the range, or `last` would have been too small.
    for (Long k = last + 1; k < n; ++k) {
      const Long p = Long(parents[k]);
      if (j <= p && p <= last) return false;
    }
    // The row tables are checked at the first extended row of each joint, which must exist before
    // it is used as an index.
    const Long r = idx_vExtendeds[j];
    if (r < 0 || r >= nvE) return false;
    if (data.nvSubtree_fromRow[r] != s) return false;
    if (r != 0) {
      const JointModel& P = joints[parents[j]];
      // The last extended row of the parent: one that starts at row 0 and has 6 rows gives 5. The
      // first row of the child must point there, both in the general table and in the one that
      // fits the parent's kind, mimic or not.
      const Long e = Long(P.idx_vExtended()) + P.nvExtended() - 1;
      if (data.parents_fromRow[r] != e) return false;
      if (internal::asMimic(P)) {
        if (data.mimic_parents_fromRow[r] != e) return false;
      } else if (data.non_mimic_parents_fromRow[r] != e) {
        return false;
      }
    } else if (data.parents_fromRow[0] != -1 || data.mimic_parents_fromRow[0] != -1 ||
               data.non_mimic_parents_fromRow[0] != -1) {
      return false;
    }
  }
  // 10: the first moving joint below each mimic joint.
  if (data.mimic_subtree_joint.size() < mimicking_joints.size()) return false;
  // For each mimic joint, finds the first joint below it with velocity coordinates of its own.
  // With the subtree {2, 3, 4}, nvs[3] = 0 and nvs[4] = 1, the answer is 4. Position 0 is skipped
  // because it is the mimic joint itself, and 0 is expected when nothing below it moves.
  for (std::size_t i = 0; i < mimicking_joints.size(); ++i) {
    if (Long(mimicking_joints[i]) >= n) return false;
    const IndexVector& S_ = subtrees[mimicking_joints[i]];
    Index first = 0;
    for (std::size_t k = 1; k < S_.size(); ++k) {
      if (Long(S_[k]) >= n) return false;
      if (nvs[S_[k]] != 0) {
        first = S_[k];
        break;
      }
    }
    if (Index(data.mimic_subtree_joint[i]) != first) return false;
  }
  return true;
}

// Joins the flags of the joints in index order, from joint 1 on, so a flag's position depends on
// how many flags the joints before it return.
template <typename S, int O, template <typename, int> class JC>
std::vector<bool> ModelTpl<S, O, JC>::hasConfigurationLimit() const {
  std::vector<bool> flags;
  for (std::size_t i = 1; i < joints.size(); ++i) {
    const std::vector<bool> own = joints[i].hasConfigurationLimit();
    flags.insert(flags.end(), own.begin(), own.end());
  }
  return flags;
}

// Built in the same way, from the flags that each joint gives for its tangent space.
template <typename S, int O, template <typename, int> class JC>
std::vector<bool> ModelTpl<S, O, JC>::hasConfigurationLimitInTangent() const {
  std::vector<bool> flags;
  for (std::size_t i = 1; i < joints.size(); ++i) {
    const std::vector<bool> own = joints[i].hasConfigurationLimitInTangent();
    flags.insert(flags.end(), own.begin(), own.end());
  }
  return flags;
}

// --- comparison and cast ----------------------------------------------------------------------------------

namespace internal {
// The sizes are compared first because Eigen's elementwise comparison needs equal ones. Two empty
// vectors are equal, and a NaN makes a vector differ even from itself.
template <typename V>
inline bool sameDense(const V& a, const V& b) {
  return a.size() == b.size() && (a.array() == b.array()).all();
}

}  // namespace internal

// Compares exact values, with no tolerance, and starts with the counters so that different models
// mostly part early. The two support tables aren't compared; adding a joint derives them from its
// parent and from whether it is a mimic, which are compared.
template <typename S, int O, template <typename, int> class JC>
bool ModelTpl<S, O, JC>::operator==(const ModelTpl& other) const {
  if (nq != other.nq || nv != other.nv || nvExtended != other.nvExtended || njoints != other.njoints ||
      nbodies != other.nbodies || nframes != other.nframes)
    return false;
  if (parents != other.parents || mimicking_joints != other.mimicking_joints ||
      mimicked_joints != other.mimicked_joints || children != other.children || subtrees != other.subtrees ||
      names != other.names)
    return false;
  if (!(gravity.toVector().array() == other.gravity.toVector().array()).all() || name != other.name) return false;
  if (idx_qs != other.idx_qs || nqs != other.nqs || idx_vs != other.idx_vs || nvs != other.nvs ||
      idx_vExtendeds != other.idx_vExtendeds || nvExtendeds != other.nvExtendeds)
    return false;
  if (referenceConfigurations.size() != other.referenceConfigurations.size()) return false;
  for (auto a = referenceConfigurations.begin(), b = other.referenceConfigurations.begin();
       a != referenceConfigurations.end(); ++a, ++b)
    if (!internal::sameDense(a->second, b->second)) return false;
  if (!internal::sameDense(armature, other.armature) || !internal::sameDense(friction, other.friction) ||
      !internal::sameDense(damping, other.damping) || !internal::sameDense(rotorInertia, other.rotorInertia) ||
      !internal::sameDense(rotorGearRatio, other.rotorGearRatio) ||
      !internal::sameDense(effortLimit, other.effortLimit) ||
      !internal::sameDense(velocityLimit, other.velocityLimit) ||
      !internal::sameDense(lowerPositionLimit, other.lowerPositionLimit) ||
      !internal::sameDense(upperPositionLimit, other.upperPositionLimit))
    return false;
  // An inconsistent model (tables shorter than njoints) is equal to nothing.
  const std::size_t n = static_cast<std::size_t>(njoints);
  if (inertias.size() < n || other.inertias.size() < n || jointPlacements.size() < n ||
      other.jointPlacements.size() < n)
    return false;
  for (std::size_t i = 1; i < n; ++i)
    if (!(inertias[i] == other.inertias[i]) || !(jointPlacements[i] == other.jointPlacements[i])) return false;
  if (joints.size() != other.joints.size()) return false;
  // The joints' own equality: indexes, kind and every parameter (a helical pitch, a mimic's scaling).
  for (std::size_t i = 0; i < joints.size(); ++i)
    if (!(joints[i] == other.joints[i])) return false;
  return frames == other.frames;
}

// Returns a copy whose mimic joints are built anew, and throws if one of them doesn't come after
// the joint it follows.
template <typename S, int O, template <typename, int> class JC>
template <typename NewScalar>
ModelTpl<NewScalar, O, JC> ModelTpl<S, O, JC>::cast() const {
  static_assert(std::is_same<NewScalar, S>::value, "the model is only instantiated for its own scalar");
  ModelTpl res(*this);
  // Mimic joints are rebuilt so that their order and size rules are checked again.
  for (std::size_t i = 0; i < res.joints.size(); ++i) {
    // Read from this model and not from the copy, so that the pointer stays valid when the copy's
    // joint is replaced at the end of the loop.
    const JointModelMimic* mimic = internal::asMimic(joints[i]);
    if (!mimic) continue;
    JointModel R(mimic->jmodel);
    JointModelMimic rebuilt(R, R, mimic->scaling(), mimic->offset());
    // The same order rule as when a joint is added: the mimicked joint comes first.
    if (!(rebuilt.jmodel.id() < mimic->id()))
      throw std::invalid_argument("Mimic joint index is lower than its directing joint. Should never happen");
    // The new object must take over the place of the old one in the model, so its index and its
    // extended start are copied by hand.
    rebuilt.i_id = mimic->id();
    rebuilt.i_vExtended = mimic->idx_vExtended();
    // The wrapped joint keeps the indexes of the mimicked joint, as the mimic's constructor gave them.
    rebuilt.jmodel.setIndexes(mimic->jmodel.id(), 0, 0, mimic->jmodel.idx_vExtended());
    // The starts in q and v are kept by the mimic itself; the wrapped joint was given 0 for both
    // just above.
    rebuilt.i_q = mimic->idx_q();
    rebuilt.i_v = mimic->idx_v();
    res.joints[i] = JointModel(rebuilt);
  }
  return res;
}

// Prints a summary, then one line per joint including the universe, such as "  Joint 0 universe:
// parent=0". The loop also stops at the end of `names` and `parents`, so a model with short tables
// prints fewer lines instead of reading past them.
template <typename S, int O, template <typename, int> class JC>
std::ostream& operator<<(std::ostream& os, const ModelTpl<S, O, JC>& model) {
  os << "Nb joints = " << model.njoints << " (nq=" << model.nq << ",nv=" << model.nv << ")" << std::endl;
  for (std::size_t i = 0; i < static_cast<std::size_t>(model.njoints) && i < model.names.size() &&
                         i < model.parents.size();
       ++i)
    os << "  Joint " << i << " " << model.names[i] << ": parent=" << model.parents[i] << std::endl;
  return os;
}

}  // namespace velkor

#include "velkor/multibody/model-tables.hxx"
