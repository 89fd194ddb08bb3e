#pragma once
// The model-building visitor as the readers use it, with two checks of what it puts into the model:
// - every placement and inertia is finite, the inertia's spatial matrix about its joint included. A file's
//   numbers may each be finite and still overflow once composed (a product of inertia of 1e308 under a
//   rotation, a lever of 1e308, whose square the inertia about the joint holds, offsets that add up along a
//   chain); such a file is refused, naming the file and the link or joint, instead of leaving inf or NaN in
//   the model or in what the algorithms compute from it;
// - every placement is a rigid transform, and the axis of every revolute, continuous and prismatic joint
//   (mimic joints included) is made a unit vector without overflow or underflow, whatever its scale; a zero
//   axis is refused naming the joint;
// - the model's tables stay of a size that can be held: a joint's supports list every joint above it, so a
//   chain of n joints holds n (n + 1) / 2 entries (and as many in the subtrees). A short file describing a
//   chain of a few hundred thousand links would take hours and hundreds of gigabytes; it is refused.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "reader-checks.hpp"
#include "velkor/parsers/urdf/model-visitor.hpp"

namespace velkor {
namespace parsers {

/// The most entries the supports of the joints a reader adds may hold in all: a chain of about 8,000 joints
/// (512 MB with the subtrees), a tree of 10,000 joints 3,000 deep.
constexpr std::size_t kMaxSupportEntries = std::size_t(1) << 25;

template <typename Visitor>
struct CheckedVisitor : Visitor {
  typedef typename Visitor::SE3 SE3;
  typedef typename Visitor::Inertia Inertia;
  typedef typename Visitor::Vector3 Vector3;
  typedef typename Visitor::VectorConstRef VectorConstRef;
  typedef typename Visitor::MimicInfo MimicInfo;
  typedef typename Visitor::JointType JointType;

  std::string source;  ///< "<format> <file>", the start of every refusal

  /// A reader's visitor: the joints' subtrees and per-degree-of-freedom vectors are written once, by
  /// completeTree, when the tree is read.
  template <typename... Args>
  explicit CheckedVisitor(const std::string& source, Args&&... args)
      : Visitor(std::forward<Args>(args)...), source(source) {
    this->defer_joints = true;
  }

  /// The subtrees and vectors of the joints added, once the whole tree is read: before it, the model fails
  /// its check.
  void completeTree() { this->model.completeTree(this->deferred); }

  void addRootJoint(const Inertia& Y, const std::string& body_name) override {
    Visitor::addRootJoint(Y, body_name);
    checkBody(this->model.frames.size() - 1, body_name);
  }

  void addJointAndBody(JointType type, const Vector3& axis, const FrameIndex& parent_frame, const SE3& placement,
                       const std::string& joint_name, const Inertia& Y, const SE3& frame_placement,
                       const std::string& body_name, const VectorConstRef& max_effort,
                       const VectorConstRef& max_velocity, const VectorConstRef& min_config,
                       const VectorConstRef& max_config, const VectorConstRef& friction,
                       const VectorConstRef& damping, const boost::optional<MimicInfo>& mimic_info) override {
    const std::size_t supports_size = supportsSize(this->model.frames.at(parent_frame).parentJoint) + 1;
    support_entries_ += supports_size;
    if (support_entries_ > kMaxSupportEntries)
      throw std::invalid_argument(source + ": joint '" + joint_name + "': the kinematic tree is too deep to be " +
                                  "held: the supports of its joints would hold more than " +
                                  std::to_string(kMaxSupportEntries) + " entries");
    const std::string element = "joint '" + joint_name + "'";
    const bool along_axis = type == Visitor::REVOLUTE || type == Visitor::CONTINUOUS || type == Visitor::PRISMATIC;
    const Vector3 unit = along_axis ? Vector3(unitDirection(axis, source, element, "its axis")) : axis;
    boost::optional<MimicInfo> mimic = mimic_info;
    if (type == Visitor::MIMIC && mimic) mimic->axis = unitDirection(mimic->axis, source, element, "its axis");
    // The body goes through appendBodyToJoint, checked below.
    Visitor::addJointAndBody(type, unit, parent_frame, placement, joint_name, Y, frame_placement, body_name,
                             max_effort, max_velocity, min_config, max_config, friction, damping, mimic);
    const JointIndex joint = this->model.frames.back().parentJoint;
    supports_sizes_.resize(std::max(supports_sizes_.size(), std::size_t(joint) + 1), 0);
    supports_sizes_[joint] = supports_size;
    checkRigid(this->model.jointPlacements[joint], element, "its placement in the frame of its parent joint");
  }
  using Visitor::addJointAndBody;

  void addFixedJointAndBody(const FrameIndex& parent_frame, const SE3& joint_placement, const std::string& joint_name,
                            const Inertia& Y, const std::string& body_name) override {
    Visitor::addFixedJointAndBody(parent_frame, joint_placement, joint_name, Y, body_name);
    checkBody(this->model.frames.size() - 1, body_name);
  }

  FrameIndex appendBodyToJoint(const FrameIndex fid, const Inertia& Y, const SE3& placement,
                               const std::string& body_name) override {
    const FrameIndex body = Visitor::appendBodyToJoint(fid, Y, placement, body_name);
    checkBody(body, body_name);
    return body;
  }

 private:
  /// The inertia and its spatial matrix about the joint: a lever of 1e308 is finite, its square is not.
  static bool finite(const Inertia& Y) {
    return std::isfinite(Y.mass()) && Y.lever().allFinite() && Y.inertia().data().allFinite() &&
           Y.matrix().allFinite();
  }

  /// The body frame just added and the inertia of the joint that now carries the body.
  void checkBody(FrameIndex body, const std::string& body_name) const {
    const auto& frame = this->model.frames[body];
    const std::string element = "link '" + body_name + "'";
    checkRigid(frame.placement, element, "its placement in the frame of its joint");
    refuseUnless(finite(this->model.inertias[frame.parentJoint]), element,
                 "its inertia in the frame of joint '" + this->model.names[frame.parentJoint] + "'");
  }

  void checkRigid(const SE3& M, const std::string& element, const std::string& what) const {
    refuseUnless(finitePlacement(M), element, what);
    if (!rigidPlacement(M)) throw std::invalid_argument(notRigid(source, element, what));
  }

  void refuseUnless(bool ok, const std::string& element, const std::string& what) const {
    if (!ok) throw std::invalid_argument(notFinite(source, element, what));
  }

  /// The size the supports of `joint` have once the tree is complete: the model lists only those of the
  /// joints it did not hold.
  std::size_t supportsSize(JointIndex joint) const {
    return joint < supports_sizes_.size() && supports_sizes_[joint] > 0 ? supports_sizes_[joint]
                                                                        : this->model.supports.at(joint).size();
  }

  std::size_t support_entries_ = 0;
  std::vector<std::size_t> supports_sizes_;  ///< (joints added here) each one's supports size; 0 for the others
};

}  // namespace parsers
}  // namespace velkor
