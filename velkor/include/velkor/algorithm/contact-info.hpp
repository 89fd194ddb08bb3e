#pragma once
// Rigid constraints between two joints of a model (contacts and loop closures): the constraint model that
// says which frames are held together and how, its workspace, the Baumgarte corrector gains and the settings
// of the proximal solvers that enforce the constraints.

#include <Eigen/Core>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "velkor/fwd.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {

/// Kind of a rigid constraint: a point held in place (3 rows) or a whole frame (6 rows).
enum ContactType { CONTACT_3D = 0, CONTACT_6D = 1, CONTACT_UNDEFINED = 2 };

/// Number of constraint rows of a kind: 3, 6, or 0 for anything else.
inline int contactTypeSize(const ContactType type) {
  return type == CONTACT_3D ? 3 : (type == CONTACT_6D ? 6 : 0);
}

/// Settings and results of the proximal (augmented Lagrangian) iterations of the constrained solvers.
template <typename _Scalar>
struct ProximalSettingsTpl {
  typedef _Scalar Scalar;

  ProximalSettingsTpl() : absolute_accuracy(Scalar(1e-12)), relative_accuracy(Scalar(1e-12)), mu(Scalar(0)), max_iter(1) {}
  ProximalSettingsTpl(const Scalar& accuracy, const Scalar& mu, int max_iter)
      : absolute_accuracy(accuracy), relative_accuracy(accuracy), mu(mu), max_iter(max_iter) {
    check();
  }
  ProximalSettingsTpl(const Scalar& absolute_accuracy, const Scalar& relative_accuracy, const Scalar& mu, int max_iter)
      : absolute_accuracy(absolute_accuracy), relative_accuracy(relative_accuracy), mu(mu), max_iter(max_iter) {
    check();
  }

  Scalar absolute_accuracy;            ///< stop when the change of the multipliers falls below this (infinity norm)
  Scalar relative_accuracy;            ///< ... or below this times the multipliers' own norm
  Scalar mu;                           ///< proximal damping added to every constraint row (0: none)
  int max_iter;                        ///< at most this many iterations (at least 1)
  Scalar absolute_residual = Scalar(-1);  ///< result: last absolute change
  Scalar relative_residual = Scalar(-1);  ///< result: last relative change
  int iter = 0;                           ///< result: iterations done

 private:
  void check() const {
    if (!(absolute_accuracy >= Scalar(0)) || !(relative_accuracy >= Scalar(0)))
      throw std::invalid_argument("The accuracies should be non-negative.");
    if (!(mu >= Scalar(0))) throw std::invalid_argument("mu should be non-negative.");
    if (max_iter < 1) throw std::invalid_argument("max_iter should be at least 1.");
  }
};

/// Gains of the Baumgarte stabilisation of a constraint: the desired constraint acceleration gets
/// -Kp * position error - Kd * velocity error. Each gain holds at most six entries, stored inline.
template <typename _Scalar>
struct BaumgarteCorrectorParametersTpl {
  typedef _Scalar Scalar;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, 0, 6, 1> Vector6Max;

  explicit BaumgarteCorrectorParametersTpl(int size = 6) : Kp(checkedSize(size)), Kd(checkedSize(size)) {
    Kp.setZero();
    Kd.setZero();
  }

  template <typename NewScalar>
  BaumgarteCorrectorParametersTpl<NewScalar> cast() const {
    BaumgarteCorrectorParametersTpl<NewScalar> res(int(Kp.size()));
    res.Kp = Kp.template cast<NewScalar>();
    res.Kd.resize(Kd.size());
    res.Kd = Kd.template cast<NewScalar>();
    return res;
  }

  /// Exact comparison: sizes, then every entry (a NaN never equals anything).
  bool operator==(const BaumgarteCorrectorParametersTpl& o) const {
    return Kp.size() == o.Kp.size() && Kd.size() == o.Kd.size() && (Kp.array() == o.Kp.array()).all() &&
           (Kd.array() == o.Kd.array()).all();
  }
  bool operator!=(const BaumgarteCorrectorParametersTpl& o) const { return !(*this == o); }

  Vector6Max Kp;  ///< proportional gains (at most 6)
  Vector6Max Kd;  ///< derivative gains (at most 6)

 private:
  static Eigen::Index checkedSize(int size) {
    if (size < 0 || size > 6)
      throw std::invalid_argument("The size of the corrector gains should be between 0 and 6, got " +
                                  std::to_string(size) + ".");
    return size;
  }
};

template <typename Scalar, int Options>
struct RigidConstraintDataTpl;

/// A rigid constraint between frame 1 (on joint1) and frame 2 (on joint2, 0 = the world), expressed in
/// `reference_frame` (LOCAL or LOCAL_WORLD_ALIGNED of frame 1). A frame constraint (6 rows) holds the relative
/// spatial motion of the frames; a point constraint (3 rows) holds the points themselves, so that its
/// acceleration rows are the relative classical acceleration of the two points, in either axes. The column
/// sparsity is computed once, from the kinematic tree, by the constructors; the setters of the Python class
/// recompute nothing.
template <typename _Scalar, int _Options = 0>
struct RigidConstraintModelTpl {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef SE3Tpl<Scalar, Options> SE3;
  typedef MotionTpl<Scalar, Options> Motion;
  typedef Eigen::Matrix<bool, Eigen::Dynamic, 1, Options> VectorXb;
  typedef std::vector<Eigen::Index> IndexVector;
  typedef std::vector<JointIndex> JointIndexVector;
  typedef BaumgarteCorrectorParametersTpl<Scalar> BaumgarteCorrectorParameters;
  typedef RigidConstraintDataTpl<Scalar, Options> ConstraintData;

  RigidConstraintModelTpl() = default;

  template <template <typename, int> class JC>
  RigidConstraintModelTpl(ContactType type, const ModelTpl<Scalar, Options, JC>& model, JointIndex joint1_id,
                          const SE3& joint1_placement, JointIndex joint2_id, const SE3& joint2_placement,
                          ReferenceFrame reference_frame = LOCAL)
      : colwise_union_sparsity(VectorXb::Constant(model.nv, false)),
        type(type),
        joint1_id(joint1_id),
        joint2_id(joint2_id),
        joint1_placement(joint1_placement),
        joint2_placement(joint2_placement),
        reference_frame(reference_frame),
        desired_contact_placement(SE3::Identity()),
        desired_contact_velocity(Motion::Zero()),
        desired_contact_acceleration(Motion::Zero()),
        corrector(contactTypeSize(type)),
        colwise_joint1_sparsity(model.nv),
        colwise_joint2_sparsity(model.nv) {
    computeSparsity(model);
  }

  template <template <typename, int> class JC>
  RigidConstraintModelTpl(ContactType type, const ModelTpl<Scalar, Options, JC>& model, JointIndex joint1_id,
                          const SE3& joint1_placement, ReferenceFrame reference_frame = LOCAL)
      : RigidConstraintModelTpl(type, model, joint1_id, joint1_placement, 0, SE3::Identity(), reference_frame) {}

  template <template <typename, int> class JC>
  RigidConstraintModelTpl(ContactType type, const ModelTpl<Scalar, Options, JC>& model, JointIndex joint1_id,
                          ReferenceFrame reference_frame = LOCAL)
      : RigidConstraintModelTpl(type, model, joint1_id, SE3::Identity(), 0, SE3::Identity(), reference_frame) {}

  /// Number of constraint rows of the current type: 3, 6 or 0.
  int size() const { return contactTypeSize(type); }

  ConstraintData createData() const;

  template <typename NewScalar>
  RigidConstraintModelTpl<NewScalar, _Options> cast() const;

  /// Exact comparison of every member but the desired placement, velocity and acceleration.
  bool operator==(const RigidConstraintModelTpl& o) const;
  bool operator!=(const RigidConstraintModelTpl& o) const { return !(*this == o); }

  /// Throws unless the constraint fits `model`: joint indexes in range, patterns of nv entries, a kind and a
  /// frame that the algorithms handle, and gains no shorter than the constraint. Every algorithm that takes
  /// constraint models runs it first.
  template <template <typename, int> class JC>
  void checkAgainst(const ModelTpl<Scalar, Options, JC>& model) const;

  /// Places both constraint frames in the world from data.oMi (oMc1, oMc2 and c1Mc2 of `cdata`).
  template <template <typename, int> class JC>
  void updatePlacements(const ModelTpl<Scalar, Options, JC>& model, const DataTpl<Scalar, Options, JC>& data,
                        ConstraintData& cdata) const;

  /// Writes the constraint Jacobian (size() rows, nv columns) into `block` from data.J (world frame) and the
  /// placements of `cdata`; the velocity of frame 2 relative to frame 1, expressed in the reference frame.
  /// Columns outside both sparsity patterns are left untouched.
  template <template <typename, int> class JC, typename BlockType>
  void jacobian(const ModelTpl<Scalar, Options, JC>& model, const DataTpl<Scalar, Options, JC>& data,
                const ConstraintData& cdata, const Eigen::MatrixBase<BlockType>& block) const;

  std::string name;                       ///< free name of the constraint
  VectorXb colwise_union_sparsity;        ///< (nv) columns moving either frame
  IndexVector colwise_span_indexes;       ///< columns of the union pattern, ascending
  ContactType type = CONTACT_UNDEFINED;   ///< point (3 rows) or frame (6 rows) constraint
  JointIndex joint1_id = 0;               ///< joint carrying frame 1
  JointIndex joint2_id = 0;               ///< joint carrying frame 2 (0: the world)
  SE3 joint1_placement = SE3::Identity(); ///< frame 1 in the frame of joint1
  SE3 joint2_placement = SE3::Identity(); ///< frame 2 in the frame of joint2
  ReferenceFrame reference_frame = LOCAL; ///< frame of the constraint rows
  SE3 desired_contact_placement = SE3::Identity();
  Motion desired_contact_velocity = Motion::Zero();
  Motion desired_contact_acceleration = Motion::Zero();
  BaumgarteCorrectorParameters corrector{0};
  VectorXb colwise_joint1_sparsity;       ///< (nv) columns moving frame 1
  VectorXb colwise_joint2_sparsity;       ///< (nv) columns moving frame 2
  JointIndexVector joint1_chain_ids;      ///< joints moving only frame 1 (all of them for a point), root first
  JointIndexVector joint2_chain_ids;      ///< the same for frame 2
  IndexVector colwise_exclusive_indexes;  ///< columns of exactly one pattern, ascending
  int nv = 0;                             ///< the model's nv at construction
  std::size_t joint1_depth = 0;           ///< size of the model's supports of joint1
  std::size_t joint2_depth = 0;           ///< size of the model's supports of joint2

 private:
  template <template <typename, int> class JC>
  void computeSparsity(const ModelTpl<Scalar, Options, JC>& model);
};

/// Workspace of one rigid constraint: placements, velocities, accelerations and errors of its frames, the
/// force it applies, and work matrices sized from the constraint model.
template <typename _Scalar, int _Options = 0>
struct RigidConstraintDataTpl {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef SE3Tpl<Scalar, Options> SE3;
  typedef MotionTpl<Scalar, Options> Motion;
  typedef ForceTpl<Scalar, Options> Force;
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  typedef std::vector<Matrix6, Eigen::aligned_allocator<Matrix6>> Matrix6Vector;
  typedef Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Options> Matrix6x;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> MatrixX;

  explicit RigidConstraintDataTpl(const RigidConstraintModelTpl<Scalar, Options>& contact_model);

  bool operator==(const RigidConstraintDataTpl& o) const;
  bool operator!=(const RigidConstraintDataTpl& o) const { return !(*this == o); }

  Force contact_force = Force::Zero();        ///< force of the constraint on frame 1, in the reference frame
  SE3 oMc1 = SE3::Identity();                 ///< frame 1 in the world
  SE3 oMc2 = SE3::Identity();                 ///< frame 2 in the world
  SE3 c1Mc2 = SE3::Identity();                ///< frame 2 in frame 1
  Motion contact_placement_error = Motion::Zero();
  Motion contact1_velocity = Motion::Zero();
  Motion contact2_velocity = Motion::Zero();
  Motion contact_velocity_error = Motion::Zero();
  Motion contact_acceleration = Motion::Zero();
  Motion contact_acceleration_desired = Motion::Zero();
  Motion contact_acceleration_error = Motion::Zero();
  Motion contact1_acceleration_drift = Motion::Zero();
  Motion contact2_acceleration_drift = Motion::Zero();
  Motion contact_acceleration_deviation = Motion::Zero();
  Matrix6Vector extended_motion_propagators_joint1;  ///< (joint1_depth)
  Matrix6Vector lambdas_joint1;                      ///< (joint1_depth)
  Matrix6Vector extended_motion_propagators_joint2;  ///< (joint2_depth)
  Matrix6x spatial_workspace_1, spatial_workspace_2, spatial_workspace_3, spatial_workspace_4;
  Matrix6x spatial_workspace_5, spatial_workspace_6, spatial_workspace_7, spatial_workspace_8;
  MatrixX constraint_workspace_1, constraint_workspace_2, constraint_workspace_3, constraint_workspace_4;
};

typedef ProximalSettingsTpl<double> ProximalSettings;
typedef BaumgarteCorrectorParametersTpl<double> BaumgarteCorrectorParameters;
typedef RigidConstraintModelTpl<double, 0> RigidConstraintModel;
typedef RigidConstraintDataTpl<double, 0> RigidConstraintData;
typedef std::vector<RigidConstraintModel, Eigen::aligned_allocator<RigidConstraintModel>> RigidConstraintModelVector;
typedef std::vector<RigidConstraintData, Eigen::aligned_allocator<RigidConstraintData>> RigidConstraintDataVector;

/// Runs checkAgainst on every constraint model and tests that the datas match them one to one.
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator, class DataAllocator>
void checkConstraints(const ModelTpl<Scalar, Options, JC>& model,
                      const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& cmodels,
                      const std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& cdatas);

}  // namespace velkor

#include "velkor/algorithm/contact-info.hxx"
