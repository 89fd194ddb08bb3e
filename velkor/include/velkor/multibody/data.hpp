#pragma once
// The workspace of a model: every quantity the algorithms compute or use as scratch space, preallocated for
// one model so that an algorithm call allocates nothing. The model stays constant; the data changes.

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/StdVector>
#include <unsupported/Eigen/CXX11/Tensor>

#include "velkor/algorithm/constraint-cholesky.hpp"
#include "velkor/multibody/fwd.hpp"
#include "velkor/multibody/joint/joint-generic.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/spatial/force.hpp"
#include "velkor/spatial/inertia.hpp"
#include "velkor/spatial/motion.hpp"
#include "velkor/spatial/se3.hpp"

namespace velkor {

/// Workspace of a `ModelTpl`. Sizes below use n = njoints (the universe included), nv, nvE = nvExtended (nv
/// plus one column per mimic coordinate), nf = nframes and nc = number of constraint rows (0 until a
/// constraint algorithm sizes the contact members). "Row" means a column of the extended Jacobian (0 to
/// nvE-1); joint i owns rows idx_vExtendeds[i] to idx_vExtendeds[i] + nvExtendeds[i] - 1. Local quantities
/// are expressed in the frame of their joint, world ones at the origin of the world frame with its axes.
/// The members are declared in the order that every member-wise operation (copy, destruction) follows.
template <typename _Scalar, int _Options, template <typename, int> class JointCollectionTpl>
struct DataTpl {
  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
  typedef _Scalar Scalar;
  enum { Options = _Options };

  typedef ModelTpl<Scalar, Options, JointCollectionTpl> Model;
  typedef JointDataTpl<Scalar, Options, JointCollectionTpl> JointData;
  typedef JointDataVectorTpl<Scalar, Options, JointCollectionTpl> JointDataVector;
  typedef MotionTpl<Scalar, Options> Motion;
  typedef ForceTpl<Scalar, Options> Force;
  typedef SE3Tpl<Scalar, Options> SE3;
  typedef InertiaTpl<Scalar, Options> Inertia;
  typedef ContactCholeskyDecompositionTpl<Scalar, Options> ContactCholeskyDecomposition;

  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options> VectorXs;
  typedef Eigen::Matrix<Scalar, 1, Eigen::Dynamic, Options | Eigen::RowMajor> RowVectorXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> MatrixXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options | Eigen::RowMajor> RowMatrixXs;
  typedef Eigen::Matrix<Scalar, 6, Eigen::Dynamic, Options> Matrix6x;
  typedef Eigen::Matrix<Scalar, 3, Eigen::Dynamic, Options> Matrix3x;
  typedef Eigen::Matrix<Scalar, 6, 6, Options> Matrix6;
  typedef Eigen::Matrix<Scalar, 6, 10, Options> BodyRegressorType;
  typedef Eigen::Matrix<Scalar, 3, 1, Options> Vector3;
  typedef Eigen::Tensor<Scalar, 3, Options, long long> Tensor3x;
  typedef Eigen::LLT<MatrixXs> Cholesky;

  typedef std::vector<Motion, Eigen::aligned_allocator<Motion>> MotionVector;
  typedef std::vector<Force, Eigen::aligned_allocator<Force>> ForceVector;
  typedef std::vector<SE3, Eigen::aligned_allocator<SE3>> SE3Vector;
  typedef std::vector<Inertia, Eigen::aligned_allocator<Inertia>> InertiaVector;
  typedef std::vector<Matrix6, Eigen::aligned_allocator<Matrix6>> Matrix6Vector;
  typedef std::vector<Matrix6x, Eigen::aligned_allocator<Matrix6x>> Matrix6xVector;
  typedef std::vector<MatrixXs, Eigen::aligned_allocator<MatrixXs>> MatrixXsVector;
  typedef std::vector<VectorXs, Eigen::aligned_allocator<VectorXs>> VectorXsVector;
  typedef std::vector<Vector3, Eigen::aligned_allocator<Vector3>> Vector3Vector;
  typedef std::vector<int, Eigen::aligned_allocator<int>> AlignedIntVector;
  typedef std::vector<Index, Eigen::aligned_allocator<Index>> AlignedIndexVector;
  typedef std::vector<std::set<Index>, Eigen::aligned_allocator<std::set<Index>>> IndexSetVector;
  typedef std::vector<std::vector<Index>, Eigen::aligned_allocator<std::vector<Index>>> IndexVectorVector;

  // --- per joint: kinematics and forces ---------------------------------------------------------------------
  JointDataVector joints;    ///< (n) joint data of joint i, of the kind of model.joints[i]
  MotionVector a;            ///< (n) spatial acceleration of body i, local frame
  MotionVector oa;           ///< (n) spatial acceleration of body i, world frame
  MotionVector oa_drift;     ///< (n) drift (bias) part of oa, world frame
  MotionVector oa_augmented; ///< (n) acceleration of body i in the augmented (Lagrangian) system, world frame
  MotionVector a_gf;         ///< (n) spatial acceleration of body i with the gravity field, local frame
  MotionVector oa_gf;        ///< (n) the same, world frame
  MotionVector v;            ///< (n) spatial velocity of body i, local frame
  MotionVector ov;           ///< (n) spatial velocity of body i, world frame
  ForceVector f;             ///< (n) spatial force transmitted by joint i to body i, local frame
  ForceVector of;            ///< (n) the same, world frame
  ForceVector of_augmented;  ///< (n) the same in the augmented (Lagrangian) system, world frame
  ForceVector h;             ///< (n) spatial momentum of body i, local frame
  ForceVector oh;            ///< (n) spatial momentum of body i, world frame
  SE3Vector oMi;             ///< (n) placement of joint i in the world frame
  SE3Vector liMi;            ///< (n) placement of joint i in the frame of its parent joint
  VectorXs tau;              ///< (nv) joint torques, the output of inverse dynamics
  VectorXs nle;              ///< (nv) nonlinear effects: Coriolis, centrifugal and gravity torques
  VectorXs g;                ///< (nv) generalized gravity torques
  SE3Vector oMf;             ///< (nf) placement of frame f in the world frame
  InertiaVector Ycrb;        ///< (n) composite rigid-body inertia of the subtree of joint i, local frame
  Matrix6Vector dYcrb;       ///< (n) time derivative of Ycrb, local frame
  MatrixXs M;                ///< (nv x nv) joint-space inertia matrix (upper triangle filled by CRBA)
  RowMatrixXs Minv;          ///< (nv x nv) inverse of M
  MatrixXs C;                ///< (nv x nv) Coriolis matrix: the Coriolis torques are C v

  // --- per column: derivatives and articulated-body scratch ---------------------------------------------------
  Matrix6x dHdq;             ///< (6 x nv) derivative of the momenta with respect to q, world frame
  Matrix6x dFdq;             ///< (6 x nv) derivative of the forces with respect to q, world frame
  Matrix6x dFdv;             ///< (6 x nv) derivative of the forces with respect to v, world frame
  Matrix6x dFda;             ///< (6 x nv) derivative of the forces with respect to a, world frame
  Matrix6x SDinv;            ///< (6 x nv) S D^-1 of each joint, articulated-body scratch
  Matrix6x UDinv;            ///< (6 x nv) U D^-1 of each joint, articulated-body scratch
  Matrix6x IS;               ///< (6 x nv) inertia times motion subspace of each joint, world frame
  Matrix6Vector vxI;         ///< (n) left variation of the inertia of body i (v x* I), world frame
  Matrix6Vector Ivx;         ///< (n) right variation of the inertia of body i (I v x), world frame
  Matrix6Vector B;           ///< (n) combined variation of the inertia (Christoffel-consistent), world frame
  InertiaVector oinertias;   ///< (n) inertia of body i alone, world frame
  InertiaVector oYcrb;       ///< (n) composite rigid-body inertia of the subtree of joint i, world frame
  Matrix6Vector doYcrb;      ///< (n) time derivative of oYcrb, world frame
  Matrix6 work6x6_0;         ///< (6 x 6) scratch
  Matrix6 work6x6_1;         ///< (6 x 6) scratch
  Matrix6 work6x6_2;         ///< (6 x 6) scratch
  Matrix6 work6x6_3;         ///< (6 x 6) scratch
  VectorXs ddq;              ///< (nv) joint accelerations, the output of forward dynamics
  Matrix6Vector Yaba;        ///< (n) articulated-body inertia of the subtree of joint i, local frame
  Matrix6Vector oYaba;       ///< (n) the same, world frame
  Matrix6Vector oYaba_contact;  ///< (n) the same with the contact inertias added, world frame
  Matrix6Vector oL;          ///< (n) acceleration propagator of joint i, world frame
  Matrix6Vector oK;          ///< (n) inverse articulated inertia of joint i, world frame
  VectorXs u;                ///< (nv) articulated-body bias torques

  // --- centroidal quantities ----------------------------------------------------------------------------------
  Matrix6x Ag;               ///< (6 x nv) centroidal momentum matrix, frame at the centre of mass, world axes
  Matrix6x dAg;              ///< (6 x nv) time derivative of Ag
  Force hg;                  ///< centroidal momentum, frame at the centre of mass, world axes
  Force dhg;                 ///< time derivative of hg
  Inertia Ig;                ///< centroidal composite rigid-body inertia, frame at the centre of mass
  Matrix6xVector Fcrb;       ///< (n, each 6 x nv) spatial force sets of CRBA, local frame of joint i

  // --- sparsity of M, by joint and by row ---------------------------------------------------------------------
  std::vector<int> lastChild;   ///< (n) last joint of the subtree of joint i (subtrees are contiguous)
  std::vector<int> nvSubtree;   ///< (n) number of velocity coordinates in the subtree of joint i
  std::vector<int> start_idx_v_fromRow;  ///< (nvE) first velocity index of the joint owning the row
  std::vector<int> end_idx_v_fromRow;    ///< (nvE) last velocity index of the joint owning the row
  std::vector<int> idx_vExtended_to_idx_v_fromRow;  ///< (nvE) velocity index that the row acts on
  std::vector<std::size_t> mimic_subtree_joint;  ///< (number of mimic joints) first moving joint below each
  MatrixXs U;                ///< (nv x nv) unit upper-triangular factor of M = U D U^T
  VectorXs D;                ///< (nv) diagonal of that factorisation
  VectorXs Dinv;             ///< (nv) its inverse, entry by entry
  VectorXs workVector;       ///< (nv) scratch
  std::vector<int> parents_fromRow;            ///< (nvE) previous row on the row's support, -1 at a root
  std::vector<int> mimic_parents_fromRow;      ///< (nvE) closest previous row of a mimic joint, -1 if none
  std::vector<int> non_mimic_parents_fromRow;  ///< (nvE) closest previous row of a non-mimic joint, -1 if none
  std::vector<std::vector<int>> supports_fromRow;  ///< (nvE) the rows of the row's support, ascending, itself last
  std::vector<int> nvSubtree_fromRow;          ///< (nvE) number of velocity coordinates from the row to the end
                                               ///< of its subtree

  // --- Jacobians and their derivatives ------------------------------------------------------------------------
  Matrix6x J;                ///< (6 x nvE) joint Jacobians, column by row, world frame
  Matrix6x dJ;               ///< (6 x nvE) time derivative of J
  Matrix6x ddJ;              ///< (6 x nvE) second time derivative of J
  Matrix6x psid;             ///< (6 x nvE) time derivative of the motion subspaces, world frame
  Matrix6x psidd;            ///< (6 x nvE) second time derivative of the motion subspaces, world frame
  Matrix6x dVdq;             ///< (6 x nvE) derivative of the spatial velocities with respect to q
  Matrix6x dAdq;             ///< (6 x nvE) derivative of the spatial accelerations with respect to q
  Matrix6x dAdv;             ///< (6 x nvE) derivative of the spatial accelerations with respect to v
  RowMatrixXs dtau_dq;       ///< (nv x nv) partial derivative of tau with respect to q
  RowMatrixXs dtau_dv;       ///< (nv x nv) partial derivative of tau with respect to v
  RowMatrixXs ddq_dq;        ///< (nv x nv) partial derivative of ddq with respect to q
  RowMatrixXs ddq_dv;        ///< (nv x nv) partial derivative of ddq with respect to v
  RowMatrixXs ddq_dtau;      ///< (nv x nv) partial derivative of ddq with respect to tau

  // --- contact derivatives (nc rows: sized by the constraint algorithms) --------------------------------------
  MatrixXs dvc_dq;           ///< (nc x nv) derivative of the constraint velocity with respect to q
  MatrixXs dac_dq;           ///< (nc x nv) derivative of the constraint acceleration with respect to q
  MatrixXs dac_dv;           ///< (nc x nv) the same with respect to v
  MatrixXs dac_da;           ///< (nc x nv) the same with respect to a
  MatrixXs osim;             ///< (nc x nc) operational-space inertia matrix of the constraints
  MatrixXs dlambda_dq;       ///< (nc x nv) derivative of the constraint forces with respect to q
  MatrixXs dlambda_dv;       ///< (nc x nv) the same with respect to v
  MatrixXs dlambda_dtau;     ///< (nc x nv) the same with respect to tau
  MatrixXs dlambda_dx_prox;  ///< (nc x nc) derivative of the proximal iterate with respect to its previous one
  MatrixXs drhs_prox;        ///< (nc x nv) derivative of the proximal right-hand side

  // --- centre of mass and energies ----------------------------------------------------------------------------
  SE3Vector iMf;             ///< (n) placement of body i in the frame of an algorithm's end effector
  Vector3Vector com;         ///< (n) centre of mass of the subtree of joint i (entry 0: the whole model),
                             ///< world frame (local frame of joint i for the subtree algorithms)
  Vector3Vector vcom;        ///< (n) velocity of com, same frame
  Vector3Vector acom;        ///< (n) acceleration of com, same frame
  std::vector<Scalar> mass;  ///< (n) mass of the subtree of joint i (entry 0: total mass)
  Matrix3x Jcom;             ///< (3 x nv) Jacobian of the centre of mass, world frame
  Scalar kinetic_energy;     ///< kinetic energy [J]
  Scalar potential_energy;   ///< potential energy [J] in the gravity field
  Scalar mechanical_energy;  ///< kinetic plus potential energy [J]

  // --- constrained dynamics ------------------------------------------------------------------------------------
  MatrixXs JMinvJt;          ///< (nc x nc) J M^-1 J^T of the constraint Jacobian J
  Cholesky JMinvJt_cholesky; ///< (nc x nc) Cholesky factorisation of JMinvJt, scratch
  VectorXs lambda_c;         ///< (nc) constraint force multipliers
  VectorXs lambda_c_prox;    ///< (nc) proximal constraint force multipliers
  VectorXs diff_lambda_c;    ///< (nc) change of lambda_c_prox between two proximal iterations
  MatrixXs sDUiJt;           ///< (nv x nc) D^-1/2 U^-1 J^T
  VectorXs torque_residual;  ///< (nv) tau minus the nonlinear effects
  VectorXs dq_after;         ///< (nv) generalized velocity after an impact
  VectorXs impulse_c;        ///< (nc) constraint impulse multipliers

  // --- regressors -----------------------------------------------------------------------------------------------
  Matrix3x staticRegressor;  ///< (3 x 4(n-1)) centre of mass as linear in (mass, mass times lever) of each body
  BodyRegressorType bodyRegressor;  ///< (6 x 10) spatial force of one body as linear in its inertial parameters
  MatrixXs jointTorqueRegressor;    ///< (nv x 10(n-1)) tau as linear in the inertial parameters of the bodies
  RowVectorXs kineticEnergyRegressor;    ///< (10(n-1)) kinetic energy as linear in the inertial parameters
  RowVectorXs potentialEnergyRegressor;  ///< (10(n-1)) potential energy as linear in the inertial parameters

  // --- scratch of the Delassus and second-order algorithms -------------------------------------------------------
  Matrix6xVector workMatrix6xList;  ///< scratch, sized by the algorithm using it
  MatrixXsVector workMatrixList_0;  ///< scratch, sized by the algorithm using it
  VectorXsVector workVectorList_0;  ///< scratch, sized by the algorithm using it
  VectorXsVector workVectorList_1;  ///< scratch, sized by the algorithm using it
  AlignedIntVector workIntList_0;   ///< scratch, sized by the algorithm using it
  MotionVector workMotionList;      ///< scratch, sized by the algorithm using it
  MatrixXsVector workMatrixList_1;  ///< scratch, sized by the algorithm using it
  AlignedIntVector workIntList_1;   ///< scratch, sized by the algorithm using it
  Cholesky workCholesky_1;          ///< scratch factorisation, sized by the algorithm using it
  Tensor3x kinematic_hessians;      ///< (6 x nv x nv) kinematic Hessians: entry (:, j, k) is the derivative of
                                    ///< the Jacobian column k with respect to coordinate j, world frame
  ContactCholeskyDecomposition contact_chol;  ///< factorisation of the contact KKT matrix (empty without constraints)
  VectorXs primal_dual_contact_solution;      ///< (nv + nc) solution of the contact KKT system
  VectorXs primal_rhs_contact;                ///< (nv + nc) primal right-hand side of the contact KKT system
  // The second derivatives of tau: empty (extents 0 x 0 x 0) until a computation fills them, then
  // nv x nv x nv; a model's check accepts either form.
  Tensor3x d2tau_dqdq;       ///< (empty or nv x nv x nv) second derivative of tau with respect to q, q
  Tensor3x d2tau_dvdv;       ///< (empty or nv x nv x nv) second derivative of tau with respect to v, v
  Tensor3x d2tau_dqdv;       ///< (empty or nv x nv x nv) second derivative of tau with respect to q, v
  Tensor3x d2tau_dadq;       ///< (empty or nv x nv x nv) second derivative of tau with respect to a, q
  // Branches of the constraints' tree for the damped Delassus inverse, filled per call from the constraint
  // list (empty until then). "Head" is the lowest joint of a branch: where a constraint is attached or where
  // the paths of several constraints meet; the universe is always one.
  Matrix6Vector branch_motion_map;       ///< (n) motion of joint i in the coordinates of its branch head
  Matrix6Vector branch_exit_map;         ///< (n, by head) motion map of the branch's top joint times its oL
  Matrix6Vector branch_inverse_inertia;  ///< (n, by head) inverse inertia of the branch and all above it,
                                         ///< in the head's coordinates
  AlignedIndexVector branch_head;        ///< (n) head of the branch holding joint i, 0 off every path
  AlignedIndexVector branch_parent;      ///< (n, by head) head of the next branch towards the root, 0 if none
  AlignedIntVector workIntList_2;        ///< scratch
  AlignedIntVector dependent_constraint_rows;  ///< (n) constraint rows whose path passes through joint i
  IndexSetVector dependent_constraints;  ///< (n) constraints whose path passes through joint i
  AlignedIndexVector workIndexList_2;    ///< scratch: indexes
  AlignedIndexVector branch_heads;       ///< the branch heads, each after the head of its parent branch
  IndexVectorVector attached_constraints;  ///< (n) constraints whose joint1_id is joint i

  /// Set by a load into a workspace of no model (an archive, an unpickling): its tables that follow from a
  /// model (data-tables.hxx) and its joint data have not been compared with any model's. The first check
  /// against a model (dataFitsModel) compares them, refuses the workspace if they differ and clears the flag
  /// if they agree. Not archived; copies keep it.
  mutable bool unchecked_tables = false;
  /// The count of in-place edits made from Python (the bindings' vector classes count them) when these
  /// tables last passed that comparison: an edit since (d.nvSubtree[2] = 3) has them compared again before
  /// the next call. Not archived; copies keep it.
  mutable std::uint64_t tables_checked_at_edit = 0;

  /// An empty workspace (no joint, every dynamic member empty, every fixed-size member zero); a model's
  /// check refuses it. Unpickling and archive loads start from it.
  DataTpl();
  /// A workspace for `model`: every member sized from it (the four second derivatives of tau left empty),
  /// each allocated once at its final size, and the sparsity tables of M (lastChild, nvSubtree, the
  /// *_fromRow tables, mimic_subtree_joint) filled in. Its storage grows as nv squared and n x nv, never faster.
  explicit DataTpl(const Model& model);

  // Member-wise copies, moves and destruction, defined out of line so that the double instance is compiled once
  // in the library instead of in every unit that copies or destroys a workspace (none of them is on a hot path).
  DataTpl(const DataTpl& other);
  DataTpl(DataTpl&& other);
  DataTpl& operator=(const DataTpl& other);
  DataTpl& operator=(DataTpl&& other);
  ~DataTpl();

  /// Exact equality, member by member (no tolerance; NaN is unequal to itself). Members of different
  /// sizes are unequal. B, ddq_dtau, contact_chol, primal_rhs_contact and the two energy regressors are not
  /// compared, nor is any scratch or branch member.
  bool operator==(const DataTpl& other) const;
  bool operator!=(const DataTpl& other) const { return !(*this == other); }
};

/// Equality of two joint data: their dense forms (q, v, S, M, v, c, U, Dinv, UDinv), then their kinds, then
/// the members of that kind. Dense forms of different sizes are unequal.
template <typename S, int O, template <typename, int> class JC>
bool isEqualJointData(const JointDataTpl<S, O, JC>& a, const JointDataTpl<S, O, JC>& b);

typedef DataTpl<double, 0, JointCollectionDefaultTpl> Data;

}  // namespace velkor

#include "velkor/multibody/data.hxx"

namespace velkor {
extern template struct DataTpl<double, 0, JointCollectionDefaultTpl>;
extern template bool isEqualJointData(const JointData&, const JointData&);
extern template bool ModelTpl<double, 0, JointCollectionDefaultTpl>::check(const Data&) const;
}  // namespace velkor
