/*
 * Builds new models by walking the joints of existing ones in index order and re-adding each to an
 * output model, so a joint's parent and the joint it mimics are placed before the joint itself.
 * The public functions first check the tables of their input, because the loops index them without
 * further tests. Joints pass through one shared copy helper, while index maps translate old joint
 * and frame numbers into new ones. Bodies come first, then frames, then the named configurations,
 * which are rebuilt to fit the new layout of q.
 */
#pragma once
// Composition, reduction and mimic transformation of models.

#include <stdexcept>
#include <string>

namespace velkor {
namespace internal {

/// Appends to `out` a copy of joint `i` of `src` (kind, limits, friction, damping, armature, rotor data and
/// body) under `parent` at `placement`. A mimic joint is rebuilt against joint `mimicked_in_out` of `out`.
template <typename S, int O, template <typename, int> class JC>
JointIndex copyJointInto(ModelTpl<S, O, JC>& out, const ModelTpl<S, O, JC>& src, JointIndex i, JointIndex parent,
                         const SE3Tpl<S, O>& placement, JointIndex mimicked_in_out) {
  typedef ModelTpl<S, O, JC> Model;
  typedef typename Model::JointModel JointModel;
  const JointModel& jm = src.joints[i];
  const typename Model::JointModelMimic* mimic = asMimic(jm);
  // The mimic wraps the same inner joint but is bound to the mimicked joint as it stands in `out`,
  // since its segment there may start elsewhere than in `src`. The mimicked joint must therefore
  // already be in `out`.
  const JointModel copy = mimic ? JointModel(typename Model::JointModelMimic(mimic->jmodel, out.joints[mimicked_in_out],
                                                                              mimic->scaling(), mimic->offset()))
                                : jm;
  // A mimic joint owns no coordinates, so its sizes are zero and the segments taken below are
  // empty.
  const int q = src.idx_qs[i], v = src.idx_vs[i], nq = src.nqs[i], nv = src.nvs[i];
  const JointIndex j =
      out.addJoint(parent, copy, placement, src.names[i], src.effortLimit.segment(v, nv),
                   src.velocityLimit.segment(v, nv), src.lowerPositionLimit.segment(q, nq),
                   src.upperPositionLimit.segment(q, nq), src.friction.segment(v, nv), src.damping.segment(v, nv));
  // addJoint takes no armature or rotor data. The new joint's coordinates are the last nv entries,
  // so `tail` reaches them only until another joint is added.
  out.armature.tail(nv) = src.armature.segment(v, nv);
  out.rotorInertia.tail(nv) = src.rotorInertia.segment(v, nv);
  out.rotorGearRatio.tail(nv) = src.rotorGearRatio.segment(v, nv);
  // This assigns rather than adds, so bodies to be merged into joint `j` must be appended after
  // this call, as the reduction loop does.
  out.inertias[j] = src.inertias[i];
  return j;
}

/// Refuses a model whose tables do not hold together, before any of them is indexed.
template <typename S, int O, template <typename, int> class JC>
void requireConsistent(const ModelTpl<S, O, JC>& model, const char* which) {
  if (!model.check())
    throw std::invalid_argument(std::string("The ") + which + " is inconsistent: its tables do not match its joints");
}

/// The index of the joint a mimic joint follows, or 0 for any other joint.
template <typename S, int O, template <typename, int> class JC>
JointIndex mimickedIndex(const JointModelTpl<S, O, JC>& jmodel) {
  // The id is the mimicked joint's index in the model that `jmodel` comes from, so callers map it
  // before using it in another model. A consistent model has no joint mimicking the universe,
  // which leaves 0 free to mean "none".
  const JointModelMimicTpl<S, O, JC>* mimic = asMimic(jmodel);
  return mimic ? mimic->jmodel.id() : 0;
}

}  // namespace internal

template <typename S, int O, template <typename, int> class JC>
ModelTpl<S, O, JC> appendModel(const ModelTpl<S, O, JC>& modelA, const ModelTpl<S, O, JC>& modelB,
                               FrameIndex frame_in_modelA, const SE3Tpl<S, O>& aMb) {
  typedef ModelTpl<S, O, JC> Model;
  typedef typename Model::Frame Frame;
  typedef SE3Tpl<S, O> SE3;
  internal::requireConsistent(modelA, "model A");
  internal::requireConsistent(modelB, "model B");
  if (frame_in_modelA >= modelA.frames.size())
    throw std::out_of_range(internal::indexRangeMessage("frame index", frame_in_modelA, modelA.frames.size()));
  // Both models have a universe at index 0, so the name searches start at 1 for joints and for
  // frames.
  for (std::size_t i = 1; i < modelB.names.size(); ++i)
    if (modelA.existJointName(modelB.names[i]))
      throw std::invalid_argument("The joint name \"" + modelB.names[i] + "\" of the appended model already exists");
  for (std::size_t f = 1; f < modelB.frames.size(); ++f)
    if (modelA.existFrame(modelB.frames[f].name, modelB.frames[f].type))
      throw std::invalid_argument("The frame name \"" + modelB.frames[f].name +
                                  "\" of the appended model already exists with the same type");

  Model out(modelA);
  const Frame& anchor = modelA.frames[frame_in_modelA];
  const JointIndex pj = anchor.parentJoint;
  const SE3 pMb = anchor.placement * aMb;  // B's universe in the frame of joint pj

  // Entry 0 keeps the value `pj`: B's universe is represented by the joint that carries the
  // attachment frame.
  std::vector<JointIndex> jmap(modelB.njoints, pj);
  for (JointIndex i = 1; i < static_cast<JointIndex>(modelB.njoints); ++i) {
    const JointIndex p = modelB.parents[i];
    // Only joints directly under B's universe need the shift by `pMb`; deeper ones are placed
    // relative to a parent that has already moved.
    const SE3 placement = p == 0 ? SE3(pMb * modelB.jointPlacements[i]) : modelB.jointPlacements[i];
    // Suppose A has 4 joints counting the universe and the frame sits on joint 2. B's joint 1, a
    // child of its universe, becomes joint 4 under joint 2, and B's joint 2, a child of joint 1,
    // becomes joint 5 under joint 4. For a joint that is not a mimic the last argument is jmap[0]
    // and goes unused.
    jmap[i] = internal::copyJointInto(out, modelB, i, jmap[p], placement, jmap[internal::mimickedIndex(modelB.joints[i])]);
  }
  out.appendBodyToJoint(pj, modelB.inertias[0], pMb);

  // Entry 0 keeps `frame_in_modelA`, so frames that hung on B's universe frame now hang on the
  // attachment frame.
  std::vector<FrameIndex> fmap(modelB.frames.size(), frame_in_modelA);
  for (FrameIndex f = 1; f < modelB.frames.size(); ++f) {
    const Frame& src = modelB.frames[f];
    Frame frame(src);
    frame.parentJoint = jmap[src.parentJoint];
    frame.parentFrame = src.parentFrame < f ? fmap[src.parentFrame] : frame_in_modelA;
    if (src.parentJoint == 0) frame.placement = pMb * src.placement;
    // The joints' bodies were copied whole above, so adding the frame's inertia here would count
    // it twice.
    fmap[f] = out.addFrame(frame, false);
  }

  // B's coordinates follow A's: a configuration known to both models is the two joined.
  out.referenceConfigurations.clear();
  for (const auto& entry : modelA.referenceConfigurations) {
    const auto other = modelB.referenceConfigurations.find(entry.first);
    if (other == modelB.referenceConfigurations.end() || entry.second.size() != modelA.nq ||
        other->second.size() != modelB.nq)
      continue;
    typename Model::VectorXs q(out.nq);
    // Plain concatenation is right because B's joints were added after A's: with A's nq at 7 and
    // B's at 2, B's values take entries 7 and 8.
    q << entry.second, other->second;
    out.referenceConfigurations.insert(std::make_pair(entry.first, q));
  }
  return out;
}

namespace internal {

/// Where each joint of a model lands in its reduced model: `host[i]`, the kept joint that carries joint i,
/// and `hostM[i]`, joint i's frame in the frame of that host (the identity for a kept joint).
template <typename S, int O>
struct ReducedJointMap {
  std::vector<JointIndex> host;
  std::vector<SE3Tpl<S, O>, Eigen::aligned_allocator<SE3Tpl<S, O>>> hostM;
};

template <typename S, int O, template <typename, int> class JC, typename ConfigVectorType>
ModelTpl<S, O, JC> buildReducedModel(const ModelTpl<S, O, JC>& model,
                                     const std::vector<JointIndex>& list_of_joints_to_lock,
                                     const Eigen::MatrixBase<ConfigVectorType>& reference_configuration,
                                     ReducedJointMap<S, O>& map) {
  typedef ModelTpl<S, O, JC> Model;
  typedef typename Model::Frame Frame;
  typedef SE3Tpl<S, O> SE3;
  internal::requireConsistent(model, "input model");
  VELKOR_CHECK_ARGUMENT_SIZE(reference_configuration.size(), model.nq,
                             "The configuration vector is not of right size");
  const std::size_t n = static_cast<std::size_t>(model.njoints);
  // Flags per joint make the order of the list irrelevant and absorb duplicates.
  std::vector<bool> locked(n, false);
  for (const JointIndex j : list_of_joints_to_lock) {
    if (j == 0 || j >= n)
      throw std::out_of_range(internal::indexRangeMessage("joint index to lock", j, n) +
                              " or designates the universe");
    locked[j] = true;
  }
  // A kept mimic needs a kept joint to read its coordinate from. The opposite case is allowed: a
  // mimic may be locked while the joint it follows stays free.
  for (std::size_t i = 1; i < n; ++i)
    if (!locked[i] && internal::asMimic(model.joints[i]) && locked[internal::mimickedIndex(model.joints[i])])
      throw std::invalid_argument("The mimic joint \"" + model.names[i] +
                                  "\" is kept while the joint it mimics is locked");

  // Evaluated once here, so an expression passed as argument is not computed again for each locked
  // joint.
  const typename Model::VectorXs q = reference_configuration;
  Model out;
  out.name = model.name;
  out.gravity = model.gravity;
  // Set before the loop, since locked joints whose ancestors are all locked add their bodies to
  // the universe's inertia.
  out.inertias[0] = model.inertias[0];
  out.jointPlacements[0] = model.jointPlacements[0];

  // host[i]: the joint of the reduced model that carries joint i; hostM[i]: joint i's frame in the host's.
  std::vector<JointIndex>& host = map.host;
  auto& hostM = map.hostM;
  // Discards whatever the caller's map held and maps the universe to itself with the identity,
  // which the first joints rely on as their parent entry.
  host.assign(n, 0);
  hostM.assign(n, SE3::Identity());
  for (std::size_t i = 1; i < n; ++i) {
    const JointIndex p = model.parents[i];
    // Placement of joint i in its host before its own motion; the parent's entry is ready because
    // parents come first. In a chain 1, 2, 3 with joint 2 locked, `host` is {0, 1, 1, 2}. If joint
    // 2 sits at 0.3 along z and slides 0.1 along it, hostM[2] is 0.4, and joint 3, at 0.5 from
    // joint 2, lands at 0.9 under joint 1.
    SE3 M = hostM[p] * model.jointPlacements[i];
    if (locked[i]) {
      typename Model::JointModel::JointDataDerived jdata = model.joints[i].createData();
      // The full q is passed because the joint picks its own segment. A locked mimic reads the
      // coordinate of the joint it mimics: with scaling 2, offset 0.1 and a value of 0.5 it is
      // fixed at 1.1.
      model.joints[i].calc(jdata, q);
      M = M * jointDataPlacement(jdata);
      host[i] = host[p];
      hostM[i] = M;
      out.appendBodyToJoint(host[i], model.inertias[i], M);
    } else {
      host[i] = internal::copyJointInto(out, model, i, host[p], M, host[internal::mimickedIndex(model.joints[i])]);
      hostM[i] = SE3::Identity();
    }
  }

  if (!model.frames.empty()) {
    // The fresh model already holds a universe frame; it goes because the input's own frame 0 is
    // copied by the loop. An input without frames keeps the default one.
    out.frames.clear();
    std::vector<FrameIndex> fmap(model.frames.size(), 0);
    for (FrameIndex f = 0; f < model.frames.size(); ++f) {
      const Frame& src = model.frames[f];
      Frame frame(src);
      frame.parentJoint = host[src.parentJoint];
      frame.placement = hostM[src.parentJoint] * src.placement;
      frame.parentFrame = src.parentFrame < f ? fmap[src.parentFrame] : 0;
      // Only the locked joint's own frame changes kind; a JOINT frame under another name on the
      // same joint stays as it is.
      if (src.type == JOINT && locked[src.parentJoint] && src.name == model.names[src.parentJoint])
        frame.type = FIXED_JOINT;
      fmap[f] = out.addFrame(frame, false);
    }
  }

  for (const auto& entry : model.referenceConfigurations) {
    if (entry.second.size() != model.nq) continue;
    typename Model::VectorXs reduced(out.nq);
    for (std::size_t i = 1; i < n; ++i)
      if (!locked[i])
        reduced.segment(out.idx_qs[host[i]], model.nqs[i]) = entry.second.segment(model.idx_qs[i], model.nqs[i]);
    out.referenceConfigurations.insert(std::make_pair(entry.first, reduced));
  }
  return out;
}

}  // namespace internal

template <typename S, int O, template <typename, int> class JC, typename ConfigVectorType>
ModelTpl<S, O, JC> buildReducedModel(const ModelTpl<S, O, JC>& model,
                                     const std::vector<JointIndex>& list_of_joints_to_lock,
                                     const Eigen::MatrixBase<ConfigVectorType>& reference_configuration) {
  // Callers of this overload do not need the joint map, so it is dropped on return.
  internal::ReducedJointMap<S, O> map;
  return internal::buildReducedModel(model, list_of_joints_to_lock, reference_configuration, map);
}

template <typename S, int O, template <typename, int> class JC>
JointIndex findCommonAncestor(const ModelTpl<S, O, JC>& model, JointIndex joint1_id, JointIndex joint2_id,
                              std::size_t& index_ancestor_in_support1, std::size_t& index_ancestor_in_support2) {
  internal::requireConsistent(model, "input model");
  const std::size_t n = model.supports.size();
  if (joint1_id >= n) throw std::out_of_range(internal::indexRangeMessage("joint1_id", joint1_id, n));
  if (joint2_id >= n) throw std::out_of_range(internal::indexRangeMessage("joint2_id", joint2_id, n));
  const IndexVector& s1 = model.supports[joint1_id];
  const IndexVector& s2 = model.supports[joint2_id];
  // Both supports start at the universe and agree up to the common ancestor.
  std::size_t k = 0;
  while (k + 1 < s1.size() && k + 1 < s2.size() && s1[k + 1] == s2[k + 1]) ++k;
  // Both positions are equal since the shared part starts at the universe in each list. Supports
  // {0, 1, 2, 4} and {0, 1, 3} give position 1 and joint 1. When one joint supports the other, or
  // both are the same, the result is that joint.
  index_ancestor_in_support1 = k;
  index_ancestor_in_support2 = k;
  return s1.empty() ? 0 : s1[k];
}

template <typename S, int O, template <typename, int> class JC>
void transformJointIntoMimic(const ModelTpl<S, O, JC>& input_model, const JointIndex& index_mimicked,
                             const JointIndex& index_mimicking, const S& scaling, const S& offset,
                             ModelTpl<S, O, JC>& output_model) {
  typedef ModelTpl<S, O, JC> Model;
  typedef typename Model::JointModel JointModel;
  internal::requireConsistent(input_model, "input model");
  const std::size_t n = static_cast<std::size_t>(input_model.njoints);
  if (index_mimicked == 0 || index_mimicked >= n)
    throw std::out_of_range(internal::indexRangeMessage("index_mimicked", index_mimicked, n));
  if (index_mimicking == 0 || index_mimicking >= n)
    throw std::out_of_range(internal::indexRangeMessage("index_mimicking", index_mimicking, n));
  if (!(index_mimicked < index_mimicking))
    throw std::invalid_argument("The mimicked joint must come before the mimicking joint in the model");

  // Built apart and assigned at the end, so `output_model` may be the same object as `input_model`
  // and is left untouched if a step throws before that.
  Model out;
  out.name = input_model.name;
  out.gravity = input_model.gravity;
  out.inertias[0] = input_model.inertias[0];
  out.jointPlacements[0] = input_model.jointPlacements[0];
  for (JointIndex i = 1; i < n; ++i) {
    const JointIndex p = input_model.parents[i];
    if (i == index_mimicking) {
      // Reads the mimicked joint from `out`, which is why it must come earlier in the order.
      const JointModel mimic(typename Model::JointModelMimic(input_model.joints[i], out.joints[index_mimicked],
                                                             scaling, offset));
      // The overload without limits is enough: the mimic has no coordinates of its own, so the old
      // joint's limits, friction, damping and rotor data are not carried over.
      const JointIndex j = out.addJoint(p, mimic, input_model.jointPlacements[i], input_model.names[i]);
      out.inertias[j] = input_model.inertias[i];
    } else {
      internal::copyJointInto(out, input_model, i, p, input_model.jointPlacements[i],
                              internal::mimickedIndex(input_model.joints[i]));
    }
  }
  // Joints keep their indices here, so the frames can be copied as they are, without a map. The
  // count must follow by hand, or check() would report "frames".
  out.frames = input_model.frames;
  out.nframes = input_model.nframes;
  // The mimicking joint's coordinates are gone from the reference configurations.
  for (const auto& entry : input_model.referenceConfigurations) {
    if (entry.second.size() != input_model.nq) continue;
    typename Model::VectorXs reduced(out.nq);
    // Sizes come from `out`, where the mimicking joint has none, while start indexes come from
    // each model. If joint 2 of three one-coordinate joints mimics joint 1, (0.1, 0.2, 0.3)
    // becomes (0.1, 0.3).
    for (std::size_t i = 1; i < n; ++i)
      reduced.segment(out.idx_qs[i], out.nqs[i]) = entry.second.segment(input_model.idx_qs[i], out.nqs[i]);
    out.referenceConfigurations.insert(std::make_pair(entry.first, reduced));
  }
  output_model = out;
}

}  // namespace velkor
