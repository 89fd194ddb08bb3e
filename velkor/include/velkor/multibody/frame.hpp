#pragma once
// Frames of the kinematic model: named placements attached to a joint, of one kind, carrying an inertia.

#include <string>

#include "velkor/multibody/fwd.hpp"
#include "velkor/spatial/inertia.hpp"
#include "velkor/spatial/se3.hpp"

namespace velkor {

/// Kind of a frame, as bit flags so that look-ups can select several kinds at once (31 selects all).
enum FrameType : int {
  OP_FRAME = 0x1,     ///< operational frame, set by the user
  JOINT = 0x2,        ///< the frame of a moving joint
  FIXED_JOINT = 0x4,  ///< the frame of a joint that was locked (or of the universe)
  BODY = 0x8,         ///< the frame of a body
  SENSOR = 0x10       ///< the frame of a sensor
};

/// The part shared by every item hung on a kinematic tree (frames and geometry objects): a name, the parent
/// joint, the parent frame and the placement in the parent joint's local frame.
template <typename Scalar, int Options = 0>
struct ModelItemTpl {
  typedef SE3Tpl<Scalar, Options> SE3;

  std::string name;         ///< name of the item
  JointIndex parentJoint;   ///< index of the parent joint in the model
  FrameIndex parentFrame;   ///< index of the parent frame in the model's frame vector
  SE3 placement;            ///< placement in the parent joint's local frame

  ModelItemTpl() : parentJoint(0), parentFrame(0) {}
  ModelItemTpl(const std::string& name_, JointIndex parentJoint_, FrameIndex parentFrame_, const SE3& placement_)
      : name(name_), parentJoint(parentJoint_), parentFrame(parentFrame_), placement(placement_) {}
};
typedef ModelItemTpl<double> ModelItem;

/// A frame of the model. `parent` and `previousFrame` are older names of `parentJoint` and `parentFrame`: they
/// always refer to this frame's own fields (copies rebind them).
template <typename _Scalar, int _Options>
struct FrameTpl : ModelItemTpl<_Scalar, _Options> {
  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef ModelItemTpl<Scalar, Options> Base;
  typedef SE3Tpl<Scalar, Options> SE3;
  typedef InertiaTpl<Scalar, Options> Inertia;

  JointIndex& parent;          ///< alias of parentJoint
  FrameIndex& previousFrame;   ///< alias of parentFrame
  FrameType type;              ///< kind of the frame (0, no kind, for a default frame)
  Inertia inertia;             ///< spatial inertia attached to the frame, in the frame

  /// Empty name, both parents 0, no kind, zero inertia, identity placement.
  FrameTpl() : Base(), parent(this->parentJoint), previousFrame(this->parentFrame), type(FrameType(0)),
               inertia(Inertia::Zero()) {
    this->placement.setIdentity();
  }
  FrameTpl(const std::string& name, JointIndex parentJoint, FrameIndex parentFrame, const SE3& placement,
           FrameType type, const Inertia& inertia = Inertia::Zero())
      : Base(name, parentJoint, parentFrame, placement), parent(this->parentJoint),
        previousFrame(this->parentFrame), type(type), inertia(inertia) {}
  /// Parent frame 0.
  FrameTpl(const std::string& name, JointIndex parentJoint, const SE3& placement, FrameType type,
           const Inertia& inertia = Inertia::Zero())
      : FrameTpl(name, parentJoint, 0, placement, type, inertia) {}
  FrameTpl(const FrameTpl& other)
      : FrameTpl(other.name, other.parentJoint, other.parentFrame, other.placement, other.type, other.inertia) {}
  /// Copies the six values; the aliases stay bound to this frame.
  FrameTpl& operator=(const FrameTpl& other) {
    this->name = other.name;
    this->parentJoint = other.parentJoint;
    this->parentFrame = other.parentFrame;
    this->placement = other.placement;
    type = other.type;
    inertia = other.inertia;
    return *this;
  }

  /// Exact equality of name, both parents, placement, kind and inertia (no tolerance).
  bool operator==(const FrameTpl& other) const {
    return this->name == other.name && this->parentJoint == other.parentJoint &&
           this->parentFrame == other.parentFrame && this->placement == other.placement && type == other.type &&
           inertia == other.inertia;
  }
  bool operator!=(const FrameTpl& other) const { return !(*this == other); }

  /// The same frame over another scalar.
  template <typename NewScalar>
  FrameTpl<NewScalar, Options> cast() const {
    return FrameTpl<NewScalar, Options>(this->name, this->parentJoint, this->parentFrame,
                                        this->placement.template cast<NewScalar>(), type,
                                        inertia.template cast<NewScalar>());
  }
};

extern template struct ModelItemTpl<double, 0>;
extern template struct FrameTpl<double, 0>;

}  // namespace velkor
