#pragma once
// Functions that make new models out of existing ones: attaching one model under a frame of another, locking
// joints at a configuration, finding the nearest common ancestor of two joints, and turning a joint into a
// mimic of another.

#include <vector>

#include "velkor/multibody/model.hpp"

namespace velkor {

/// Model A with model B attached under frame `frame_in_modelA` of A, B's universe placed at `aMb` in that
/// frame. B's joints follow A's (same order), B's frames follow A's, and B's universe frame is not copied;
/// B's universe inertia joins the body of the joint that carries the frame. Gravity and name are A's.
/// Reference configurations present under the same name in both models are joined; the others are dropped.
/// Throws std::out_of_range for a frame index past A's frames and std::invalid_argument when a joint name
/// or a frame (name and kind) of B already exists in A.
template <typename S, int O, template <typename, int> class JC>
ModelTpl<S, O, JC> appendModel(const ModelTpl<S, O, JC>& modelA, const ModelTpl<S, O, JC>& modelB,
                               FrameIndex frame_in_modelA, const SE3Tpl<S, O>& aMb);

/// The model with the joints of `list_of_joints_to_lock` fixed at their value in `reference_configuration`
/// (size nq): each locked joint's body and frames join the nearest kept ancestor, its JOINT frame becomes a
/// FIXED_JOINT frame. The order of the list does not matter; duplicates are ignored. Throws
/// std::invalid_argument for a wrong configuration size or when a kept mimic joint mimics a locked joint, and
/// std::out_of_range for an index that is not a joint other than the universe.
template <typename S, int O, template <typename, int> class JC, typename ConfigVectorType>
ModelTpl<S, O, JC> buildReducedModel(const ModelTpl<S, O, JC>& model,
                                     const std::vector<JointIndex>& list_of_joints_to_lock,
                                     const Eigen::MatrixBase<ConfigVectorType>& reference_configuration);

/// The deepest joint on the paths of both joints to the universe; `index_ancestor_in_support1` and
/// `index_ancestor_in_support2` receive its position in supports[joint1_id] and supports[joint2_id].
template <typename S, int O, template <typename, int> class JC>
JointIndex findCommonAncestor(const ModelTpl<S, O, JC>& model, JointIndex joint1_id, JointIndex joint2_id,
                              std::size_t& index_ancestor_in_support1, std::size_t& index_ancestor_in_support2);

/// `output_model` becomes a copy of `input_model` whose joint `index_mimicking` mimics joint `index_mimicked`
/// (q = scaling q_mimicked + offset), keeping its kind; the mimicking joint's coordinates leave q and v.
/// The mimicked joint must come first and both must have the same sizes; the mimicking kind must allow it.
template <typename S, int O, template <typename, int> class JC>
void transformJointIntoMimic(const ModelTpl<S, O, JC>& input_model, const JointIndex& index_mimicked,
                             const JointIndex& index_mimicking, const S& scaling, const S& offset,
                             ModelTpl<S, O, JC>& output_model);

}  // namespace velkor

#include "velkor/multibody/model-composition.hxx"

namespace velkor {
extern template Model appendModel(const Model&, const Model&, FrameIndex, const SE3&);
extern template Model buildReducedModel(const Model&, const std::vector<JointIndex>&,
                                        const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template JointIndex findCommonAncestor(const Model&, JointIndex, JointIndex, std::size_t&, std::size_t&);
extern template void transformJointIntoMimic(const Model&, const JointIndex&, const JointIndex&, const double&,
                                             const double&, Model&);
}  // namespace velkor
