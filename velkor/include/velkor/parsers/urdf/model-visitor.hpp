#pragma once
// The model-building visitor: every description-file reader (URDF, SDF, MJCF) walks its tree and reports
// the root, each joint with its child body and each fixed joint to a visitor; the visitor turns the reports
// into edits of a Model (joints and limits, joint frames, bodies and their frames) and answers the readers'
// look-ups by name.

#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

#include <boost/optional.hpp>
#include <Eigen/Core>

#include "velkor/multibody/joint/joints.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/parsers/frame-name-index.hpp"

namespace velkor {
namespace urdf {
namespace details {

/// What a reader knows of a joint that copies the motion of another one: q = multiplier * q_mimicked + offset.
template <typename Scalar>
struct MimicJointDescriptionTpl {
  std::string mimicked_name;  ///< name of the mimicked joint (already in the model)
  Scalar multiplier = Scalar(1);
  Scalar offset = Scalar(0);
  Eigen::Matrix<Scalar, 3, 1> axis = Eigen::Matrix<Scalar, 3, 1>::UnitX();  ///< in the joint's own frame
  int joint_type = 0;         ///< family of the mimicking joint: 0 revolute, 1 continuous, 2 prismatic
};
typedef MimicJointDescriptionTpl<double> MimicJointDescription;

/// The interface that the readers drive. Slot order matters to nobody but the readers; a visitor is always
/// destroyed as its complete type (no virtual destructor).
template <typename _Scalar, int _Options>
struct UrdfVisitorBaseTpl {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  /// The joint kinds a reader reports; the numbers are fixed.
  enum JointType : std::uint32_t { REVOLUTE = 0, CONTINUOUS = 1, PRISMATIC = 2, FLOATING = 3, PLANAR = 4,
                                   SPHERICAL = 5, MIMIC = 6 };
  typedef SE3Tpl<Scalar, Options> SE3;
  typedef InertiaTpl<Scalar, Options> Inertia;
  typedef FrameTpl<Scalar, Options> Frame;
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> Vector;
  typedef Eigen::Ref<const Vector> VectorConstRef;
  typedef MimicJointDescriptionTpl<Scalar> MimicInfo;

  virtual void setName(const std::string& name) = 0;
  virtual void addRootJoint(const Inertia& Y, const std::string& body_name) = 0;
  virtual void addJointAndBody(JointType type, const Vector3& axis, const FrameIndex& parent_frame,
                               const SE3& placement, const std::string& joint_name, const Inertia& Y,
                               const SE3& frame_placement, const std::string& body_name,
                               const VectorConstRef& max_effort, const VectorConstRef& max_velocity,
                               const VectorConstRef& min_config, const VectorConstRef& max_config,
                               const VectorConstRef& friction, const VectorConstRef& damping,
                               const boost::optional<MimicInfo>& mimic_info = boost::none) = 0;
  virtual void addJointAndBody(JointType type, const Vector3& axis, const FrameIndex& parent_frame,
                               const SE3& placement, const std::string& joint_name, const Inertia& Y,
                               const std::string& body_name, const VectorConstRef& max_effort,
                               const VectorConstRef& max_velocity, const VectorConstRef& min_config,
                               const VectorConstRef& max_config, const VectorConstRef& friction,
                               const VectorConstRef& damping,
                               const boost::optional<MimicInfo>& mimic_info = boost::none) = 0;
  virtual void addFixedJointAndBody(const FrameIndex& parent_frame, const SE3& joint_placement,
                                    const std::string& joint_name, const Inertia& Y,
                                    const std::string& body_name) = 0;
  virtual FrameIndex appendBodyToJoint(const FrameIndex fid, const Inertia& Y, const SE3& placement,
                                       const std::string& body_name) = 0;
  virtual FrameIndex getBodyId(const std::string& frame_name) const = 0;
  virtual JointIndex getJointId(const std::string& joint_name) const = 0;
  virtual const std::string& getJointName(const JointIndex jointId) const = 0;
  virtual Frame getBodyFrame(const std::string& frame_name) const = 0;
  virtual JointIndex getParentId(const std::string& frame_name) const = 0;
  virtual bool existFrame(const std::string& frame_name, const FrameType type) const = 0;

  std::ostream* log = nullptr;  ///< where a reader may write diagnostics; null: nowhere
};

/// The visitor that fills a Model: the root body is fixed to the universe.
template <typename _Scalar, int _Options, template <typename, int> class JointCollectionTpl>
struct UrdfVisitor : UrdfVisitorBaseTpl<_Scalar, _Options> {
  typedef UrdfVisitorBaseTpl<_Scalar, _Options> Base;
  typedef typename Base::Scalar Scalar;
  typedef typename Base::JointType JointType;
  typedef typename Base::SE3 SE3;
  typedef typename Base::Inertia Inertia;
  typedef typename Base::Frame Frame;
  typedef typename Base::Vector3 Vector3;
  typedef typename Base::Vector Vector;
  typedef typename Base::VectorConstRef VectorConstRef;
  typedef typename Base::MimicInfo MimicInfo;
  typedef ModelTpl<Scalar, Base::Options, JointCollectionTpl> Model;
  typedef JointModelTpl<Scalar, Base::Options, JointCollectionTpl> JointModel;

  Model& model;                 ///< the model being filled (not owned; it outlives the visitor)
  std::string root_joint_name;  ///< empty here; the root-joint visitor's joint name
  /// whether the joints added are left out of their ancestors' subtrees and their per-degree-of-freedom
  /// values held in `deferred`, for a reader that calls Model::completeTree once the whole tree is read
  bool defer_joints = false;
  typename Model::DeferredJoints deferred;

  explicit UrdfVisitor(Model& model) : model(model) {}
  UrdfVisitor(Model& model, const std::string& root_joint_name) : model(model), root_joint_name(root_joint_name) {}

  void setName(const std::string& name) override;
  void addRootJoint(const Inertia& Y, const std::string& body_name) override;
  void addJointAndBody(JointType type, const Vector3& axis, const FrameIndex& parent_frame, const SE3& placement,
                       const std::string& joint_name, const Inertia& Y, const SE3& frame_placement,
                       const std::string& body_name, const VectorConstRef& max_effort,
                       const VectorConstRef& max_velocity, const VectorConstRef& min_config,
                       const VectorConstRef& max_config, const VectorConstRef& friction,
                       const VectorConstRef& damping,
                       const boost::optional<MimicInfo>& mimic_info = boost::none) override;
  void addJointAndBody(JointType type, const Vector3& axis, const FrameIndex& parent_frame, const SE3& placement,
                       const std::string& joint_name, const Inertia& Y, const std::string& body_name,
                       const VectorConstRef& max_effort, const VectorConstRef& max_velocity,
                       const VectorConstRef& min_config, const VectorConstRef& max_config,
                       const VectorConstRef& friction, const VectorConstRef& damping,
                       const boost::optional<MimicInfo>& mimic_info = boost::none) override;
  void addFixedJointAndBody(const FrameIndex& parent_frame, const SE3& joint_placement,
                            const std::string& joint_name, const Inertia& Y, const std::string& body_name) override;
  FrameIndex appendBodyToJoint(const FrameIndex fid, const Inertia& Y, const SE3& placement,
                               const std::string& body_name) override;
  FrameIndex getBodyId(const std::string& frame_name) const override;
  JointIndex getJointId(const std::string& joint_name) const override;
  const std::string& getJointName(const JointIndex jointId) const override;
  Frame getBodyFrame(const std::string& frame_name) const override;
  JointIndex getParentId(const std::string& frame_name) const override;
  bool existFrame(const std::string& frame_name, const FrameType type) const override;

  /// Adds a joint of the family (revolute, continuous or prismatic) whose kind the axis picks.
  template <typename Family>
  JointIndex addAxisJoint(const Vector3& axis, const Frame& parent_frame, const SE3& placement,
                          const std::string& joint_name, const VectorConstRef& max_effort,
                          const VectorConstRef& max_velocity, const VectorConstRef& min_config,
                          const VectorConstRef& max_config, const VectorConstRef& friction,
                          const VectorConstRef& damping);
  /// Adds a joint of the family mimicking the joint `mimic_info.mimicked_name` already in the model.
  template <typename Family>
  JointIndex addMimicJoint(const Frame& parent_frame, const SE3& placement, const std::string& joint_name,
                           const VectorConstRef& max_effort, const VectorConstRef& max_velocity,
                           const VectorConstRef& min_config, const VectorConstRef& max_config,
                           const VectorConstRef& friction, const VectorConstRef& damping,
                           const MimicInfo& mimic_info);

 private:
  JointIndex addJointToModel(JointIndex parent, const JointModel& joint, const SE3& placement,
                             const std::string& joint_name, const VectorConstRef& max_effort,
                             const VectorConstRef& max_velocity, const VectorConstRef& min_config,
                             const VectorConstRef& max_config, const VectorConstRef& friction,
                             const VectorConstRef& damping);

  FrameNameIndex frame_index_;  ///< the model's frames by name, for the readers' look-ups
};

/// The visitor that carries the root body on a given joint (for example a free flyer) under the universe.
template <typename _Scalar, int _Options, template <typename, int> class JointCollectionTpl>
struct UrdfVisitorWithRootJoint : UrdfVisitor<_Scalar, _Options, JointCollectionTpl> {
  typedef UrdfVisitor<_Scalar, _Options, JointCollectionTpl> Base;
  typedef typename Base::Model Model;
  typedef typename Base::JointModel JointModel;
  typedef typename Base::Inertia Inertia;

  JointModel root_joint;  ///< a copy of the caller's joint

  UrdfVisitorWithRootJoint(Model& model, const JointModel& root_joint, const std::string& root_joint_name)
      : Base(model, root_joint_name), root_joint(root_joint) {}

  void addRootJoint(const Inertia& Y, const std::string& body_name) override;
};

typedef UrdfVisitorBaseTpl<double, 0> UrdfVisitorBase;

}  // namespace details
}  // namespace urdf
}  // namespace velkor

#include "velkor/parsers/urdf/model-visitor.hxx"

namespace velkor {
namespace urdf {
namespace details {
extern template struct UrdfVisitor<double, 0, JointCollectionDefaultTpl>;
extern template struct UrdfVisitorWithRootJoint<double, 0, JointCollectionDefaultTpl>;
}  // namespace details
}  // namespace urdf
}  // namespace velkor
