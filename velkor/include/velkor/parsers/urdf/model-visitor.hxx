/*
 * Turns the links and joints of a URDF tree into entries of one shared `model`. The root link goes
 * in first through addRootJoint; after that, each call names a parent frame already in the model,
 * so parents must be added before their children. A moving joint passes from addJointAndBody
 * through an axis or mimic helper, or directly, to addJointToModel, then gets a joint frame and a
 * body by appendBodyToJoint. A fixed joint adds frames only. The look-ups by name read the same
 * model, and mimic joints rely on them to find the joint they follow.
 */
#pragma once
// Definitions of the model-building visitors (declared in model-visitor.hpp).

#include <algorithm>
#include <cmath>

namespace velkor {
namespace urdf {
namespace details {

namespace family {
// The four kinds of each axis family: aligned with x, y, z, or about any other axis.
struct Revolute {
  // jointFromAxis reads these four names from whichever family it is given, so a new family must
  // supply all of them. X, Y and Z are built without arguments, Unaligned from a vector.
  template <typename JC> struct Kinds {
    typedef typename JC::JointModelRX X;
    typedef typename JC::JointModelRY Y;
    typedef typename JC::JointModelRZ Z;
    typedef typename JC::JointModelRevoluteUnaligned Unaligned;
  };
};
// Differs from Revolute only in choosing the unbounded joint models, so the same axis test serves
// both.
struct Continuous {
  template <typename JC> struct Kinds {
    typedef typename JC::JointModelRUBX X;
    typedef typename JC::JointModelRUBY Y;
    typedef typename JC::JointModelRUBZ Z;
    typedef typename JC::JointModelRevoluteUnboundedUnaligned Unaligned;
  };
};
struct Prismatic {
  template <typename JC> struct Kinds {
    typedef typename JC::JointModelPX X;
    typedef typename JC::JointModelPY Y;
    typedef typename JC::JointModelPZ Z;
    typedef typename JC::JointModelPrismaticUnaligned Unaligned;
  };
};

/// The kind of the family for `axis`: aligned when the axis is within relative 1e-12 of a positive unit axis
/// (tested x, then y, then z), else unaligned about the normalised axis (the zero axis stays as it is).
template <typename Family, typename JC, typename JointModel, typename Vector3>
JointModel jointFromAxis(const Vector3& axis) {
  typedef typename Family::template Kinds<JC> K;
  typedef typename Vector3::Scalar Scalar;
  const Scalar n = axis.squaredNorm();
  // The distances below are squared, so the 1e-12 tolerance is squared too, which gives 1e-24 for
  // a unit axis. The comparison is with the unit axis itself: (0, 0, 1) gives distance 0 and picks
  // Z, while (0, 0, 2) gives 1 and (0, 0, -1) gives 4, so both fall through to the unaligned kind.
  const Scalar s = std::min(n, Scalar(1)) * Scalar(1e-24);
  if ((axis - Vector3::UnitX()).squaredNorm() <= s) return JointModel(typename K::X());
  if ((axis - Vector3::UnitY()).squaredNorm() <= s) return JointModel(typename K::Y());
  if ((axis - Vector3::UnitZ()).squaredNorm() <= s) return JointModel(typename K::Z());
  // (0, 0, 2) has n = 4 and is divided by 2, giving (0, 0, 1). The test on n keeps a zero axis
  // from being divided by zero. The explicit Vector3 gives both branches of the conditional one
  // type, since the quotient alone is an Eigen expression.
  const Vector3 unit = n > Scalar(0) ? Vector3(axis / std::sqrt(n)) : axis;
  return JointModel(typename K::Unaligned(unit));
}
}  // namespace family

template <typename S, int O, template <typename, int> class JC>
void UrdfVisitor<S, O, JC>::setName(const std::string& name) {
  model.name = name;
}

// Without a root joint, the root body is fixed to the universe: its frame takes the universe's
// parent joint and placement, and frame 0 as its parent frame.
template <typename S, int O, template <typename, int> class JC>
void UrdfVisitor<S, O, JC>::addRootJoint(const Inertia& Y, const std::string& body_name) {
  const Frame& universe = model.frames[0];
  // The new Frame is complete before addFrame runs, so the reference `universe` is no longer
  // needed once the frame table changes.
  model.addFrame(Frame(body_name, universe.parentJoint, 0, universe.placement, BODY, Y), true);
}

// Adds one moving joint, its joint frame and its body, in that order. `parent_frame` must be a
// valid index into model.frames. `axis` is read for revolute, continuous and prismatic joints
// only; a mimic joint takes its axis from `mimic_info`.
template <typename S, int O, template <typename, int> class JC>
void UrdfVisitor<S, O, JC>::addJointAndBody(JointType type, const Vector3& axis, const FrameIndex& parent_frame,
                                            const SE3& placement, const std::string& joint_name, const Inertia& Y,
                                            const SE3& frame_placement, const std::string& body_name,
                                            const VectorConstRef& max_effort, const VectorConstRef& max_velocity,
                                            const VectorConstRef& min_config, const VectorConstRef& max_config,
                                            const VectorConstRef& friction, const VectorConstRef& damping,
                                            const boost::optional<MimicInfo>& mimic_info) {
  // The cast turns a negative value into a large one, so one comparison refuses both ends of the
  // range. A value that matched no case below would leave joint_id at 0 and hang the body on joint
  // 0.
  if (static_cast<std::uint32_t>(type) > 6u) throw std::invalid_argument("The joint type is not correct.");
  // The mimic data are checked before the model is touched, so a refusal here leaves it unchanged.
  // The later dereferences of mimic_info in the MIMIC case depend on this check.
  if (type == Base::MIMIC) {
    if (!mimic_info) throw std::invalid_argument("Cannot create mimic joint. Missing info.");
    if (mimic_info->joint_type < 0 || mimic_info->joint_type > 2)
      throw std::invalid_argument("Cannot mimic this type. Only revolute, prismatic and helicoidal can be mimicked");
  }
  // A copy: the frame table grows below.
  const Frame frame = model.frames[parent_frame];
  JointIndex joint_id = 0;
  switch (type) {
    case Base::REVOLUTE:
      joint_id = addAxisJoint<family::Revolute>(axis, frame, placement, joint_name, max_effort, max_velocity,
                                                min_config, max_config, friction, damping);
      break;
    case Base::CONTINUOUS:
      joint_id = addAxisJoint<family::Continuous>(axis, frame, placement, joint_name, max_effort, max_velocity,
                                                  min_config, max_config, friction, damping);
      break;
    case Base::PRISMATIC:
      joint_id = addAxisJoint<family::Prismatic>(axis, frame, placement, joint_name, max_effort, max_velocity,
                                                 min_config, max_config, friction, damping);
      break;
    // These three kinds have no axis to classify, so they skip addAxisJoint and compose the
    // placement here in the same way as it does.
    case Base::FLOATING:
    case Base::PLANAR:
    case Base::SPHERICAL: {
      JointModel joint;
      if (type == Base::FLOATING) joint = typename JC<S, O>::JointModelFreeFlyer();
      else if (type == Base::PLANAR) joint = typename JC<S, O>::JointModelPlanar();
      else joint = typename JC<S, O>::JointModelSpherical();
      joint_id = addJointToModel(frame.parentJoint, joint, frame.placement * placement, joint_name, max_effort,
                                 max_velocity, min_config, max_config, friction, damping);
      break;
    }
    case Base::MIMIC:
      // The range check above leaves only 0, 1 and 2, so the last branch stands for exactly 2, a
      // prismatic joint.
      if (mimic_info->joint_type == 0)
        joint_id = addMimicJoint<family::Revolute>(frame, placement, joint_name, max_effort, max_velocity,
                                                   min_config, max_config, friction, damping, *mimic_info);
      else if (mimic_info->joint_type == 1)
        joint_id = addMimicJoint<family::Continuous>(frame, placement, joint_name, max_effort, max_velocity,
                                                     min_config, max_config, friction, damping, *mimic_info);
      else
        joint_id = addMimicJoint<family::Prismatic>(frame, placement, joint_name, max_effort, max_velocity,
                                                    min_config, max_config, friction, damping, *mimic_info);
      break;
  }
  // The joint must exist first, because its frame is made from joint_id. The body is then placed
  // relative to this joint frame, not to the parent frame.
  const FrameIndex joint_frame = model.addJointFrame(joint_id, static_cast<int>(parent_frame));
  this->appendBodyToJoint(joint_frame, Y, frame_placement, body_name);
}

template <typename S, int O, template <typename, int> class JC>
void UrdfVisitor<S, O, JC>::addJointAndBody(JointType type, const Vector3& axis, const FrameIndex& parent_frame,
                                            const SE3& placement, const std::string& joint_name, const Inertia& Y,
                                            const std::string& body_name, const VectorConstRef& max_effort,
                                            const VectorConstRef& max_velocity, const VectorConstRef& min_config,
                                            const VectorConstRef& max_config, const VectorConstRef& friction,
                                            const VectorConstRef& damping,
                                            const boost::optional<MimicInfo>& mimic_info) {
  // With an identity frame placement the body frame coincides with the joint frame.
  addJointAndBody(type, axis, parent_frame, placement, joint_name, Y, SE3::Identity(), body_name, max_effort,
                  max_velocity, min_config, max_config, friction, damping, mimic_info);
}

// Builds the joint kind that suits the axis and adds it under the joint that carries the parent
// frame. A frame is not itself a joint, so the placement has to be re-expressed relative to that
// joint: without rotations, a frame 0.1 along x from its joint and a new joint 0.2 further along x
// give 0.3.
template <typename S, int O, template <typename, int> class JC>
template <typename Family>
JointIndex UrdfVisitor<S, O, JC>::addAxisJoint(const Vector3& axis, const Frame& parent_frame, const SE3& placement,
                                               const std::string& joint_name, const VectorConstRef& max_effort,
                                               const VectorConstRef& max_velocity, const VectorConstRef& min_config,
                                               const VectorConstRef& max_config, const VectorConstRef& friction,
                                               const VectorConstRef& damping) {
  const JointModel joint = family::jointFromAxis<Family, JC<S, O>, JointModel>(axis);
  return addJointToModel(parent_frame.parentJoint, joint, parent_frame.placement * placement, joint_name,
                         max_effort, max_velocity, min_config, max_config, friction, damping);
}

// Builds a joint of the given family that follows another one, and adds it like any other joint.
// The followed joint must already be in the model, so the caller has to add it before the joints
// that mimic it.
template <typename S, int O, template <typename, int> class JC>
template <typename Family>
JointIndex UrdfVisitor<S, O, JC>::addMimicJoint(const Frame& parent_frame, const SE3& placement,
                                                const std::string& joint_name, const VectorConstRef& max_effort,
                                                const VectorConstRef& max_velocity, const VectorConstRef& min_config,
                                                const VectorConstRef& max_config, const VectorConstRef& friction,
                                                const VectorConstRef& damping, const MimicInfo& mimic_info) {
  // This search comes before getJointId, which would also throw on an unknown name, so that the
  // error speaks of the mimic relation.
  if (std::find(model.names.begin(), model.names.end(), mimic_info.mimicked_name) == model.names.end())
    throw std::invalid_argument("The parent joint of the mimic joint is not in the kinematic tree");
  const JointIndex mimicked_id = this->getJointId(mimic_info.mimicked_name);
  const JointModel mimicked = model.joints[mimicked_id];
  const JointModel mimicking = family::jointFromAxis<Family, JC<S, O>, JointModel>(mimic_info.axis);
  // In URDF a mimic joint's value is multiplier * other + offset: with multiplier 2 and offset
  // 0.5, a followed joint at 0.3 asks for 1.1.
  const typename Model::JointModelMimic mimic(mimicking, mimicked, mimic_info.multiplier, mimic_info.offset);
  return addJointToModel(parent_frame.parentJoint, JointModel(mimic), parent_frame.placement * placement,
                         joint_name, max_effort, max_velocity, min_config, max_config, friction, damping);
}

// The common end of the axis, mimic and axis-free paths, and the one place where they choose
// between immediate and deferred adding. `placement` must already be relative to the joint
// `parent`, not to a frame. The returned id is what the joint frame is built on.
template <typename S, int O, template <typename, int> class JC>
JointIndex UrdfVisitor<S, O, JC>::addJointToModel(JointIndex parent, const JointModel& joint, const SE3& placement,
                                                  const std::string& joint_name, const VectorConstRef& max_effort,
                                                  const VectorConstRef& max_velocity,
                                                  const VectorConstRef& min_config,
                                                  const VectorConstRef& max_config, const VectorConstRef& friction,
                                                  const VectorConstRef& damping) {
  // Both branches pass the same joint data; the deferred one also hands over `deferred`, the
  // visitor's own member, so successive calls share it.
  if (defer_joints)
    return model.addJointDeferred(parent, joint, placement, joint_name, Vector(max_effort), Vector(max_velocity),
                                  Vector(min_config), Vector(max_config), Vector(friction), Vector(damping),
                                  deferred);
  return model.addJoint(parent, joint, placement, joint_name, Vector(max_effort), Vector(max_velocity),
                        Vector(min_config), Vector(max_config), Vector(friction), Vector(damping));
}

// A fixed joint does not become a joint of the model. It becomes a FIXED_JOINT frame and a body
// frame at the same placement, both carried by the parent frame's joint, so children attached to
// this body still move with that joint.
template <typename S, int O, template <typename, int> class JC>
void UrdfVisitor<S, O, JC>::addFixedJointAndBody(const FrameIndex& parent_frame, const SE3& joint_placement,
                                                 const std::string& joint_name, const Inertia& Y,
                                                 const std::string& body_name) {
  const Frame frame = model.frames[parent_frame];
  const JointIndex parent_joint = frame.parentJoint;
  const SE3 placement = frame.placement * joint_placement;
  // The inertia goes in with this frame and not with the body frame, so it is given once. This
  // frame has to come first because the body frame names it as its parent.
  const FrameIndex fixed_frame =
      model.addFrame(Frame(joint_name, parent_joint, parent_frame, placement, FIXED_JOINT, Y), true);
  model.addBodyFrame(body_name, parent_joint, placement, static_cast<int>(fixed_frame));
}

// Attaches a body to the joint that carries frame `fid`, at `placement` relative to that frame,
// and returns the index of the new body frame.
template <typename S, int O, template <typename, int> class JC>
FrameIndex UrdfVisitor<S, O, JC>::appendBodyToJoint(const FrameIndex fid, const Inertia& Y, const SE3& placement,
                                                    const std::string& body_name) {
  const Frame frame = model.frames[fid];
  const SE3 body_placement = frame.placement * placement;
  // An exactly zero inertia (a massless link) adds nothing; a NaN is not zero and is appended.
  const bool zero = Y.mass() == S(0) && (Y.lever().array() == S(0)).all() &&
                    (Y.inertia().data().array() == S(0)).all();
  // A body with zero mass but a nonzero rotational inertia is still appended. The body frame below
  // is added in either case, so a massless link can be found by name and can have children.
  if (!zero) model.appendBodyToJoint(frame.parentJoint, Y, body_placement);
  return model.addBodyFrame(body_name, frame.parentJoint, body_placement, static_cast<int>(fid));
}

// Looks among BODY frames only, so a joint frame of the same name does not match. `found` is used
// only when there is exactly one match.
template <typename S, int O, template <typename, int> class JC>
FrameIndex UrdfVisitor<S, O, JC>::getBodyId(const std::string& frame_name) const {
  FrameIndex found = 0;
  const std::size_t matches = frame_index_.count(model.frames, frame_name, BODY, found);
  if (matches == 0) throw std::invalid_argument("Model does not have any body named " + frame_name);
  // The model's own look-up raises its message for several bodies of one name.
  return matches == 1 ? found : model.getFrameId(frame_name, BODY);
}

// The id is the position of the name in model.names; if a name occurs twice, the first position is
// returned.
template <typename S, int O, template <typename, int> class JC>
JointIndex UrdfVisitor<S, O, JC>::getJointId(const std::string& joint_name) const {
  const auto it = std::find(model.names.begin(), model.names.end(), joint_name);
  if (it == model.names.end()) throw std::invalid_argument("Model does not have any joint named " + joint_name);
  const JointIndex id = static_cast<JointIndex>(it - model.names.begin());
  // Keeps every returned id strictly below the largest int, so converting it to int cannot change
  // its value.
  if (id >= static_cast<JointIndex>(std::numeric_limits<int>::max()))
    throw std::invalid_argument("Id superior to int range. Should never happen.");
  return id;
}

// An index out of range throws instead of reading past the end. The result refers into
// model.names, so copy it before adding joints.
template <typename S, int O, template <typename, int> class JC>
const std::string& UrdfVisitor<S, O, JC>::getJointName(const JointIndex jointId) const {
  return model.names.at(jointId);
}

// Returns a copy, which stays usable when the frame table grows later.
template <typename S, int O, template <typename, int> class JC>
typename UrdfVisitor<S, O, JC>::Frame UrdfVisitor<S, O, JC>::getBodyFrame(const std::string& frame_name) const {
  return model.frames[getBodyId(frame_name)];
}

// The result is a joint id, not a frame id. For a body added behind a fixed joint it is the moving
// joint further up, or the universe's joint if there is none.
template <typename S, int O, template <typename, int> class JC>
JointIndex UrdfVisitor<S, O, JC>::getParentId(const std::string& frame_name) const {
  return model.frames[getBodyId(frame_name)].parentJoint;
}

// Unlike getBodyId, this does not throw when the name is absent, and several frames of one name
// simply count as present.
template <typename S, int O, template <typename, int> class JC>
bool UrdfVisitor<S, O, JC>::existFrame(const std::string& frame_name, const FrameType type) const {
  FrameIndex first = 0;
  return frame_index_.count(model.frames, frame_name, type, first) > 0;
}

// Here the root body hangs on a real joint instead of directly on frame 0, so the whole tree can
// move relative to the universe as root_joint allows.
template <typename S, int O, template <typename, int> class JC>
void UrdfVisitorWithRootJoint<S, O, JC>::addRootJoint(const Inertia& Y, const std::string& body_name) {
  Model& model = this->model;
  // Checked before anything is added, so a clash of names leaves the model as it was.
  if (std::find(model.names.begin(), model.names.end(), this->root_joint_name) != model.names.end())
    throw std::invalid_argument("root_joint already exists as a joint in the kinematic tree.");
  // Goes straight to model.addJoint, without limits and whatever defer_joints says. The joint, its
  // frame and then the body must follow in this order, as each step uses the index from the one
  // before.
  const JointIndex j = model.addJoint(model.frames[0].parentJoint, root_joint, SE3Tpl<S, O>::Identity(),
                                      this->root_joint_name);
  const FrameIndex f = model.addJointFrame(j, 0);
  this->appendBodyToJoint(f, Y, SE3Tpl<S, O>::Identity(), body_name);
}

}  // namespace details
}  // namespace urdf
}  // namespace velkor
