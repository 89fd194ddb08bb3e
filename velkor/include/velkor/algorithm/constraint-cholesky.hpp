#pragma once
// Factorisation of the KKT matrix of a tree under rigid constraints, K = [[-diag(mu), J], [J^T, M]], as
// K = U D U^T with U unit upper triangular (a reverse, bottom-up factorisation: the joint rows first, from the
// last upwards, exploiting the tree sparsity of M, then the constraint rows). Rows: the constraint rows of the
// constraint models one after another, then the nv joint rows. `Data` holds one as `contact_chol`, which the
// constrained-dynamics algorithms factorise; this header declares the class only, so that `Data` can hold it
// (the definitions are in contact-cholesky.hpp).

#include <Eigen/Core>
#include <vector>

#include "velkor/multibody/fwd.hpp"

namespace velkor {

template <typename Scalar, int Options, template <typename, int> class JointCollectionTpl>
struct DataTpl;
template <typename Scalar, int Options>
struct RigidConstraintModelTpl;
template <typename Scalar, int Options>
struct RigidConstraintDataTpl;
template <typename ContactCholesky>
struct DelassusCholeskyExpressionTpl;

template <typename _Scalar, int _Options = 0>
struct ContactCholeskyDecompositionTpl {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options> VectorXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> MatrixXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options | Eigen::RowMajor> RowMatrixXs;
  typedef std::vector<Eigen::Index> IndexVector;
  typedef RigidConstraintModelTpl<Scalar, Options> ConstraintModel;
  typedef RigidConstraintDataTpl<Scalar, Options> ConstraintData;
  typedef DelassusCholeskyExpressionTpl<ContactCholeskyDecompositionTpl> DelassusCholeskyExpression;

  ContactCholeskyDecompositionTpl() = default;

  /// A decomposition of M alone (no constraint row).
  template <template <typename, int> class JC>
  explicit ContactCholeskyDecompositionTpl(const ModelTpl<Scalar, Options, JC>& model);

  template <template <typename, int> class JC, class Allocator>
  ContactCholeskyDecompositionTpl(const ModelTpl<Scalar, Options, JC>& model,
                                  const std::vector<ConstraintModel, Allocator>& contact_models);

  /// Sizes every member for this model and these constraint models; compute then allocates nothing.
  template <template <typename, int> class JC, class Allocator>
  void allocate(const ModelTpl<Scalar, Options, JC>& model, const std::vector<ConstraintModel, Allocator>& contact_models);

  /// Whether the decomposition is sized and laid out for this model and these constraint models, so that
  /// compute can run on it without a new allocate.
  template <template <typename, int> class JC, class Allocator>
  bool isAllocatedFor(const ModelTpl<Scalar, Options, JC>& model,
                      const std::vector<ConstraintModel, Allocator>& contact_models) const;

  /// Factorises K from data.M (upper triangle, e.g. from crba), data.J and data.oMi (computeJointJacobians),
  /// with damping mus[r] on constraint row r. Writes the placements of the constraint datas.
  template <template <typename, int> class JC, class A1, class A2, typename VectorLike>
  void compute(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
               const std::vector<ConstraintModel, A1>& contact_models, std::vector<ConstraintData, A2>& contact_datas,
               const Eigen::MatrixBase<VectorLike>& mus);
  /// The same with one damping on every constraint row.
  template <template <typename, int> class JC, class A1, class A2>
  void compute(const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
               const std::vector<ConstraintModel, A1>& contact_models, std::vector<ConstraintData, A2>& contact_datas,
               const Scalar mu = Scalar(0));

  /// Refactorises the constraint rows with new dampings; the joint rows are kept.
  template <typename VectorLike>
  void updateDamping(const Eigen::MatrixBase<VectorLike>& mus);
  void updateDamping(const Scalar& mu);

  Eigen::Index size() const { return D.size(); }
  Eigen::Index constraintDim() const { return size() - jointDim; }
  Eigen::Index numContacts() const { return contactCount; }

  /// U D U^T (K after compute).
  MatrixXs matrix() const;
  /// K^{-1}.
  MatrixXs inverse() const;
  /// Overwrites the columns of `mat` (size() rows) by K^{-1} mat.
  template <typename MatrixLike>
  void solveInPlace(const Eigen::MatrixBase<MatrixLike>& mat) const;
  template <typename MatrixLike>
  typename MatrixLike::PlainObject solve(const Eigen::MatrixBase<MatrixLike>& mat) const;

  /// -U1 D1 U1^T = J M^{-1} J^T + diag(mu), the damped Delassus matrix (constraintDim() square).
  MatrixXs getInverseOperationalSpaceInertiaMatrix() const;
  /// Its inverse.
  MatrixXs getOperationalSpaceInertiaMatrix() const;
  template <typename MatrixLike>
  void getOperationalSpaceInertiaMatrix(const Eigen::MatrixBase<MatrixLike>& res) const;
  /// M^{-1} from the joint block of the factors.
  MatrixXs getInverseMassMatrix() const;
  /// The decomposition of M alone, from the joint block of these factors.
  template <template <typename, int> class JC>
  ContactCholeskyDecompositionTpl getMassMatrixChoeslkyDecomposition(const ModelTpl<Scalar, Options, JC>& model) const;
  /// An operator applying the damped Delassus matrix from these factors; it refers to this decomposition.
  DelassusCholeskyExpression getDelassusCholeskyExpression() const;

  /// y := -U1 D1 U1^T x, the damped Delassus matrix applied to the columns of x without forming it.
  template <typename MatIn, typename MatOut>
  void applyDelassus(const Eigen::MatrixBase<MatIn>& x, const Eigen::MatrixBase<MatOut>& y) const;
  /// x := (-U1 D1 U1^T)^{-1} x in place.
  template <typename Mat>
  void applyDelassusInverseInPlace(const Eigen::MatrixBase<Mat>& x) const;

  bool operator==(const ContactCholeskyDecompositionTpl& other) const;
  bool operator!=(const ContactCholeskyDecompositionTpl& other) const { return !(*this == other); }

  VectorXs D;               ///< (size) diagonal factor: negative on constraint rows, positive on joint rows
  VectorXs Dinv;            ///< (size) 1 / D
  RowMatrixXs U;            ///< (size x size) unit upper-triangular factor (strict upper triangle used)
  IndexVector parentRow;    ///< (size) joint rows: row of the parent degree of freedom, -1 at a root
  IndexVector subtreeRows;  ///< (size) joint rows: rows of the subtree starting there, itself included
  IndexVector auxRowIndex;  ///< (size) constraint rows: index of the constraint model; joint rows: dof
  VectorXs workVector;      ///< (size) scratch of one row of U times D
  Eigen::Index jointDim = 0;      ///< nv of the model at allocation
  Eigen::Index contactCount = 0;  ///< number of constraint models at allocation
  std::vector<std::vector<Eigen::Index>> rowIndexLists;  ///< unused storage kept for layout compatibility
  MatrixXs workMatrix1, workMatrix2;  ///< scratch of the solves
  RowMatrixXs workMatrix3;            ///< (m x m) scratch of the Delassus products
  MatrixXs workMatrix4;               ///< scratch
};

typedef ContactCholeskyDecompositionTpl<double, 0> ContactCholeskyDecomposition;

}  // namespace velkor
