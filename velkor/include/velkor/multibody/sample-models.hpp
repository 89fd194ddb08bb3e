#pragma once
// Small hard-coded models for examples and tests: a six-joint manipulator, a simple humanoid made of four such
// limbs on a chest, and a humanoid with six-joint limbs at random placements.

#include "velkor/multibody/model.hpp"

namespace velkor {
namespace buildModels {

/// Appends a six-joint arm to `model`: joints shoulder1 (RZ), shoulder2 (RY), shoulder3 (RX), elbow (RY),
/// wrist1 (RY), wrist2 (RX), each with a JOINT frame "<name>_joint" and a BODY frame "<name>_body", plus the
/// BODY frames "upperarm_body", "lowerarm_body" and "effector_body". Every name takes `prefix` in front. With
/// `mimic`, wrist2 mimics wrist1 (scaling 2.5, offset 0.75) and owns no coordinate. The arm hangs on
/// `parent_joint` at `placement`.
template <typename S, int O, template <typename, int> class JC>
void manipulator(ModelTpl<S, O, JC>& model, JointIndex parent_joint, const SE3Tpl<S, O>& placement,
                 const std::string& prefix, bool mimic = false);

/// Fills `model` (default-constructed) with the manipulator: 6 joints (5 with `mimic`), nq = nv = 6 (5).
template <typename S, int O, template <typename, int> class JC>
void manipulator(ModelTpl<S, O, JC>& model, bool mimic = false);

/// Fills `model` with a humanoid: a free-flyer "root_joint" (when `using_free_flyer`), two legs and two arms
/// (manipulators prefixed "rleg_", "lleg_", "rarm_", "larm_"), a chest (chest1 RZ, chest2 RY) and a head
/// (head1 RY, head2 RZ) with their "<name>_body" frames. nq = 35, nv = 34 (28 and 28 without free flyer).
template <typename S, int O, template <typename, int> class JC>
void humanoid(ModelTpl<S, O, JC>& model, bool using_free_flyer = true);

/// Fills `model` with a humanoid whose joints sit at random placements and carry random bodies: a free-flyer
/// "root_joint" (when `using_free_flyer`), limbs "lleg", "rleg", "larm", "rarm" of six revolute joints each
/// ("<limb>1_joint" to "<limb>6_joint", bodies "<limb>k_body"), chest1-2 and head1-2. With `mimic`,
/// "rarm6_joint" mimics "rarm5_joint" (scaling 2.5, offset 0.75). nq = 35, nv = 34 with the free flyer.
template <typename S, int O, template <typename, int> class JC>
void humanoidRandom(ModelTpl<S, O, JC>& model, bool using_free_flyer = true, bool mimic = false);

}  // namespace buildModels
}  // namespace velkor

#include "velkor/multibody/sample-models.hxx"

namespace velkor {
namespace buildModels {
extern template void manipulator(Model&, JointIndex, const SE3&, const std::string&, bool);
extern template void manipulator(Model&, bool);
extern template void humanoid(Model&, bool);
extern template void humanoidRandom(Model&, bool, bool);
}  // namespace buildModels
}  // namespace velkor
