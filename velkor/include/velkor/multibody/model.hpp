#pragma once
// The kinematic model: a tree of joints, the bodies they carry, the frames hung on them, and the joint
// parameters (limits, friction, damping, armature, rotor data), all indexed by joint or by coordinate.

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/StdVector>

#include "velkor/multibody/frame.hpp"
#include "velkor/multibody/fwd.hpp"
#include "velkor/multibody/joint/joint-generic.hpp"
#include "velkor/spatial/inertia.hpp"
#include "velkor/spatial/motion.hpp"
#include "velkor/spatial/se3.hpp"

namespace velkor {

/// A number a caller attaches to a model to remember that it found the model's tables consistent
/// (ModelTpl::inconsistentTable) and when, by a count of its own; 0 means never. Copies carry it along with
/// the tables it vouches for; a move leaves 0 behind, with the tables gone. The library never reads it.
struct TablesCheckStamp {
  std::uint64_t value = 0;
  TablesCheckStamp() = default;
  TablesCheckStamp(const TablesCheckStamp&) = default;
  TablesCheckStamp& operator=(const TablesCheckStamp&) = default;
  TablesCheckStamp(TablesCheckStamp&& other) noexcept : value(other.value) { other.value = 0; }
  TablesCheckStamp& operator=(TablesCheckStamp&& other) noexcept {
    value = other.value;
    other.value = 0;
    return *this;
  }
};

/// The kinematic tree. Joint 0 is the universe ("universe"); every other joint i has a parent
/// parents[i] < i, so the joint order is a topological order of the tree. Joint i carries one body whose
/// inertia (expressed in the joint's frame) is inertias[i]. The configuration vector q (size nq) and the
/// tangent vector v (size nv) are the concatenations of the joints' segments, in joint order; a mimic joint
/// owns no segment and reads the one of the joint it mimics. Frames are addressed by their index in `frames`.
template <typename _Scalar, int _Options, template <typename, int> class JointCollectionTpl>
struct ModelTpl {
  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
  typedef _Scalar Scalar;
  enum { Options = _Options };

  typedef JointCollectionTpl<Scalar, Options> JointCollection;
  typedef SE3Tpl<Scalar, Options> SE3;
  typedef MotionTpl<Scalar, Options> Motion;
  typedef InertiaTpl<Scalar, Options> Inertia;
  typedef FrameTpl<Scalar, Options> Frame;
  typedef JointModelTpl<Scalar, Options, JointCollectionTpl> JointModel;
  typedef JointModelMimicTpl<Scalar, Options, JointCollectionTpl> JointModelMimic;
  typedef JointModelCompositeTpl<Scalar, Options, JointCollectionTpl> JointModelComposite;
  typedef JointModelVectorTpl<Scalar, Options, JointCollectionTpl> JointModelVector;
  typedef std::vector<Inertia, Eigen::aligned_allocator<Inertia>> InertiaVector;
  typedef std::vector<SE3, Eigen::aligned_allocator<SE3>> SE3Vector;
  typedef std::vector<Frame, Eigen::aligned_allocator<Frame>> FrameVector;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options> VectorXs;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef std::map<std::string, VectorXs> ConfigVectorMap;
  typedef velkor::Index Index;
  typedef velkor::IndexVector IndexVector;
  typedef velkor::JointIndex JointIndex;
  typedef velkor::FrameIndex FrameIndex;

  int nq;          ///< dimension of the configuration vector
  int nv;          ///< dimension of the tangent (velocity) vector
  int nvExtended;  ///< number of columns of the extended Jacobian (nv plus the columns of the mimic joints)
  int njoints;     ///< number of joints, the universe included
  int nbodies;     ///< number of bodies, the universe included (one per joint)
  int nframes;     ///< number of frames

  InertiaVector inertias;       ///< (njoints) inertia of the body carried by joint i, in joint i's frame
  SE3Vector jointPlacements;    ///< (njoints) placement of joint i in its parent joint's frame
  JointModelVector joints;      ///< (njoints) joint models; entry 0 stands for the universe
  std::vector<int> idx_qs;      ///< (njoints) first index of joint i in q
  std::vector<int> nqs;         ///< (njoints) size of joint i's segment of q
  std::vector<int> idx_vs;      ///< (njoints) first index of joint i in v
  std::vector<int> nvs;         ///< (njoints) size of joint i's segment of v
  std::vector<int> idx_vExtendeds;  ///< (njoints) first column of joint i in the extended Jacobian
  std::vector<int> nvExtendeds;     ///< (njoints) number of extended Jacobian columns of joint i
  std::vector<JointIndex> parents;  ///< (njoints) parent of joint i (the universe is its own parent)
  std::vector<IndexVector> children;  ///< (njoints) the joints whose parent is joint i, in index order
  std::vector<JointIndex> mimicking_joints;  ///< (number of mimic joints) the mimic joints, in index order
  std::vector<JointIndex> mimicked_joints;   ///< (number of mimic joints) the joint each of them mimics
  std::vector<std::string> names;            ///< (njoints) joint names; names[0] is "universe"
  ConfigVectorMap referenceConfigurations;   ///< named configurations, each of size nq
  VectorXs armature;            ///< (nv) armature (reflected rotor inertia added to the mass matrix diagonal)
  VectorXs rotorInertia;        ///< (nv) rotor inertia
  VectorXs rotorGearRatio;      ///< (nv) rotor gear ratio
  VectorXs friction;            ///< (nv) dry friction of each tangent coordinate
  VectorXs damping;             ///< (nv) viscous damping of each tangent coordinate
  VectorXs effortLimit;         ///< (nv) maximal effort of each tangent coordinate
  VectorXs velocityLimit;       ///< (nv) maximal velocity of each tangent coordinate
  VectorXs lowerPositionLimit;  ///< (nq) lower bound of each configuration coordinate
  VectorXs upperPositionLimit;  ///< (nq) upper bound of each configuration coordinate
  FrameVector frames;           ///< (nframes) the frames; frame 0 is the universe
  std::vector<IndexVector> supports;  ///< (njoints) joints from the universe to joint i, both included
  std::vector<IndexVector> mimic_joint_supports;  ///< (njoints) 0, then the mimic joints on the path to joint i
  std::vector<IndexVector> subtrees;  ///< (njoints) joint i and every joint below it, in index order
  Motion gravity;               ///< gravity field in the world frame (linear part; angular part zero)
  std::string name;             ///< name of the model
  /// set by a caller that checked the tables (the Python module, before its algorithm calls); not compared,
  /// not archived
  mutable TablesCheckStamp tablesChecked;

  /// Gravity on the Earth: (0, 0, -9.81).
  static const Vector3 gravity981;

  /// The model holding only the universe: joint 0 "universe", frame 0 "universe" (FIXED_JOINT), Earth gravity.
  ModelTpl();

  // Member-wise copies, moves and destruction, defined out of line so that the double instance is compiled once
  // in the library instead of in every unit that copies or destroys a model.
  ModelTpl(const ModelTpl& other);
  ModelTpl(ModelTpl&& other) noexcept;
  ModelTpl& operator=(const ModelTpl& other);
  ModelTpl& operator=(ModelTpl&& other) noexcept;
  ~ModelTpl();

  // --- building -------------------------------------------------------------------------------------------

  /// Adds a joint under `parent` at `joint_placement` (in the parent's frame) with default parameters:
  /// infinite effort and velocity limits, the widest position limits, no friction or damping.
  JointIndex addJoint(JointIndex parent, const JointModel& joint_model, const SE3& joint_placement,
                      const std::string& joint_name);
  /// As above with the limits; effort and velocity have the joint's nv entries, the bounds its nq.
  JointIndex addJoint(JointIndex parent, const JointModel& joint_model, const SE3& joint_placement,
                      const std::string& joint_name, const VectorXs& max_effort, const VectorXs& max_velocity,
                      const VectorXs& min_config, const VectorXs& max_config);
  /// As above with friction and damping (nv entries each).
  JointIndex addJoint(JointIndex parent, const JointModel& joint_model, const SE3& joint_placement,
                      const std::string& joint_name, const VectorXs& max_effort, const VectorXs& max_velocity,
                      const VectorXs& min_config, const VectorXs& max_config, const VectorXs& friction,
                      const VectorXs& damping);
  /// The per-degree-of-freedom values of the joints added by addJointDeferred, held until the tree is
  /// complete. Growing each of the model's vectors by one joint at a time copies them n times (n^2 / 2
  /// values on a chain) and leaves a trail of freed blocks between the supports lists; held here, each
  /// vector is written once, and the supports lists are then written one after the other.
  struct DeferredJoints {
    int joints = 0;          ///< number of joints held
    int njoints = 0, nq = 0, nv = 0;  ///< the model's sizes before the first of them
    std::vector<Scalar> effort, velocity, lower, upper, friction, damping;
    std::vector<Scalar> armature;  ///< a builder may set the held armature of the joint it just added
  };
  /// As addJoint with friction and damping, but the new joint is not yet listed in the subtrees of its
  /// ancestors (its own subtree is made), its supports hold only itself, and its segments of the
  /// per-degree-of-freedom vectors (limits, friction, damping, armature, rotor terms, reference
  /// configurations) wait in `deferred`: for a builder that adds a whole tree and then calls completeTree
  /// once. Listing each joint in every ancestor's subtree as it comes scattered one entry over each of those
  /// lists, which on a long chain made most of the time of a read. Until completeTree runs, the model does
  /// not pass check() and those vectors are short; a joint added one by one meanwhile is refused by the next
  /// deferred add or by completeTree.
  JointIndex addJointDeferred(JointIndex parent, const JointModel& joint_model, const SE3& joint_placement,
                              const std::string& joint_name, const VectorXs& max_effort,
                              const VectorXs& max_velocity, const VectorXs& min_config, const VectorXs& max_config,
                              const VectorXs& friction, const VectorXs& damping, DeferredJoints& deferred);
  /// Writes the held segments of `deferred` into the model's vectors, each at its final size, and the supports
  /// of the joints it held (each its parent's, then itself), empties it, and fills the subtrees.
  void completeTree(DeferredJoints& deferred);
  /// Lists every joint's subtree anew from the parents (the joint, then every joint it supports, in index
  /// order), each list written once at its final size.
  void fillSubtrees();
  /// Adds the JOINT frame of `joint_id`, child of frame `frame_id`; a negative `frame_id` takes the frame of
  /// the parent joint. Returns the new frame's index.
  FrameIndex addJointFrame(JointIndex joint_id, int frame_id = 0);
  /// Adds a body of inertia `Y` placed at `body_placement` in the joint's frame to the body of the joint.
  void appendBodyToJoint(JointIndex joint_id, const Inertia& Y, const SE3& body_placement = SE3::Identity());
  /// Adds a BODY frame on `parentJoint`; a negative `previous_frame` takes the JOINT frame of that joint.
  FrameIndex addBodyFrame(const std::string& body_name, JointIndex parentJoint,
                          const SE3& body_placement = SE3::Identity(), int previous_frame = -1);
  /// Appends `frame`; when `append_inertia` holds, its inertia is added to the body of its parent joint.
  FrameIndex addFrame(const Frame& frame, bool append_inertia = true);

  // --- look-ups (a missing name gives the size of the searched vector) -------------------------------------

  FrameIndex getBodyId(const std::string& name) const;
  bool existBodyName(const std::string& name) const;
  JointIndex getJointId(const std::string& name) const;
  bool existJointName(const std::string& name) const;
  /// Index of the only frame named `name` whose kind shares a bit with `type`; throws when several do.
  FrameIndex getFrameId(const std::string& name, const FrameType& type = FrameType(31)) const;
  bool existFrame(const std::string& name, const FrameType& type = FrameType(31)) const;

  // --- checks, limits, comparison -----------------------------------------------------------------------

  /// Whether the model's own tables are consistent: sizes against njoints, nq, nv and nframes, the tables
  /// against the joint models, parents before children, supports, children and subtrees against parents,
  /// the mimic tables, and frame parents in range.
  bool check() const { return inconsistentTable() == nullptr; }
  /// The first table that fails check() (its member name: "parents", "supports", "joints", ...), or null.
  const char* inconsistentTable() const;
  /// Whether `data` is a workspace of this model (the sizes and tables a workspace must have for it), the
  /// model's own tables being consistent (check()).
  template <typename DataType>
  bool check(const DataType& data) const;

  /// One flag per configuration coordinate (joints 1 to njoints-1): whether it is bounded.
  std::vector<bool> hasConfigurationLimit() const;
  /// One flag per tangent coordinate: whether it is bounded.
  std::vector<bool> hasConfigurationLimitInTangent() const;

  /// Exact equality (no tolerance); supports, mimic supports, the universe's inertia and placement and the
  /// names of the reference configurations are not compared.
  bool operator==(const ModelTpl& other) const;
  bool operator!=(const ModelTpl& other) const { return !(*this == other); }

  /// A model over another scalar, each joint rebuilt through its own kind (mimic joints re-checked).
  template <typename NewScalar>
  ModelTpl<NewScalar, _Options, JointCollectionTpl> cast() const;

 private:
  void checkJointIndex(JointIndex i, const char* what) const;
  /// Throws std::invalid_argument unless every per-joint table has njoints entries and the entries of `joint`
  /// agree: its parent is a joint, its supports end with itself and, when the edit `reads_supports` (a new
  /// child's edit indexes the subtrees by them), hold only joints. Constant in the model's size but for the
  /// supports that the edit copies anyway: a check of every table on every edit made reading a long chain
  /// cubic in its length.
  void checkJointTables(JointIndex joint, bool reads_supports) const;
  void checkFrameIndex(FrameIndex f, const char* what) const;
  /// Checks a joint to add and adds it to every per-joint table, its supports listed in full or, when
  /// `full_supports` is false, as itself alone; the per-degree-of-freedom vectors and the ancestors'
  /// subtrees are left to the caller.
  JointIndex addJointTables(JointIndex parent, const JointModel& joint_model, const SE3& joint_placement,
                            const std::string& joint_name, const VectorXs& max_effort, const VectorXs& max_velocity,
                            const VectorXs& min_config, const VectorXs& max_config, const VectorXs& friction,
                            const VectorXs& damping, bool full_supports);
  /// Throws std::logic_error unless the per-degree-of-freedom vectors end where `deferred` starts.
  void checkDeferred(const DeferredJoints& deferred) const;
};

/// Text form: "Nb joints = n (nq=..,nv=..)" then one line per joint with its name and parent.
template <typename S, int O, template <typename, int> class JC>
std::ostream& operator<<(std::ostream& os, const ModelTpl<S, O, JC>& model);

}  // namespace velkor

#include "velkor/multibody/model.hxx"

namespace velkor {
extern template struct ModelTpl<double, 0, JointCollectionDefaultTpl>;
extern template std::ostream& operator<<(std::ostream&, const ModelTpl<double, 0, JointCollectionDefaultTpl>&);
}  // namespace velkor
