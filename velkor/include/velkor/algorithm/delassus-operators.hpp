#pragma once
// Delassus operators: the matrix G = J M^{-1} J^T + diag(mu) that contact solvers work on, seen through a
// contact Cholesky decomposition (never formed), as a dense matrix, or as a sparse one. All three apply G and
// its inverse and estimate its extreme eigenvalues by power iteration.

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <stdexcept>
#include <string>

#include "velkor/math/power-iteration.hpp"

namespace velkor {

namespace internal {
/// Throws the argument-size error of the Delassus operators.
void throwDelassusSize(Eigen::Index expected, Eigen::Index got, const char* hint);
inline void checkDelassusSize(Eigen::Index expected, Eigen::Index got, const char* hint) {
  if (expected != got) throwDelassusSize(expected, got, hint);
}
/// Throws unless every damping is finite and non-negative.
void checkDampings(const Eigen::Ref<const Eigen::VectorXd>& mus, Eigen::Index size);
/// A solve with an operator whose damped matrix is not positive definite, or a damping that makes it so.
[[noreturn]] inline void throwNotPositiveDefinite() {
  throw std::invalid_argument("The damped Delassus matrix is not positive definite.");
}
}  // namespace internal

/// What the operators share: sizes, products and solves from the derived class's size(), multiplyInto and
/// applyInverseInPlace, the damping update with its rollback (from setDamping and factorise, for the
/// operators that hold their damping), and the eigenvalue estimation.
template <typename Derived, typename Scalar>
struct DelassusOperatorBase {
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  explicit DelassusOperatorBase(Eigen::Index size) : power_iteration(size, 10, Scalar(1e-8)) {}

  Eigen::Index rows() const { return derived().size(); }
  Eigen::Index cols() const { return derived().size(); }

  template <typename MatIn>
  typename MatIn::PlainObject operator*(const Eigen::MatrixBase<MatIn>& x) const {
    typename MatIn::PlainObject res(x.rows(), x.cols());
    derived().multiplyInto(x, res);
    return res;
  }
  template <typename Mat>
  typename Mat::PlainObject solve(const Eigen::MatrixBase<Mat>& mat) const {
    typename Mat::PlainObject res(mat);
    derived().applyInverseInPlace(res);
    return res;
  }

  /// Replaces the damping by mu on every row (mus entry by entry) and refactorises; a damping that does not
  /// factorise is refused (ValueError) and leaves the operator as it was.
  void updateDamping(const Scalar& mu) { updateDamping(VectorXs::Constant(derived().size(), mu)); }
  template <typename VectorLike>
  void updateDamping(const Eigen::MatrixBase<VectorLike>& mus) {
    Derived& self = static_cast<Derived&>(*this);
    internal::checkDelassusSize(self.size(), mus.size(), "mus.size() is different from size()");
    internal::checkDampings(mus, self.size());
    const VectorXs previous = self.damping;
    self.setDamping(mus);
    self.factorise();
    if (!self.factorised()) {
      self.setDamping(previous);
      self.factorise();
      internal::throwNotPositiveDefinite();
    }
  }

  Scalar computeLargestEigenValue(bool reset = true, int max_it = 10, Scalar rel_tol = Scalar(1e-8)) const {
    prepare(reset, max_it, rel_tol);
    power_iteration.run(derived());
    return power_iteration.largest_eigen_value;
  }
  Scalar computeLowestEigenValue(bool reset = true, bool compute_largest = true, int max_it = 10,
                                 Scalar rel_tol = Scalar(1e-8)) const {
    prepare(reset, max_it, rel_tol);
    power_iteration.lowest(derived(), compute_largest);
    return power_iteration.lowest_eigen_value;
  }

  mutable PowerIterationAlgoTpl<VectorXs> power_iteration;  ///< warm-started estimator

 private:
  const Derived& derived() const { return static_cast<const Derived&>(*this); }
  void prepare(bool reset, int max_it, Scalar rel_tol) const {
    const Eigen::Index n = derived().rows();
    // The operator may have changed size since the estimator was built (a decomposition reallocated).
    if (power_iteration.principal_eigen_vector.size() != n) {
      power_iteration = PowerIterationAlgoTpl<VectorXs>(n, max_it, rel_tol);
    } else if (reset) {
      power_iteration.reset();
    }
    power_iteration.max_it = max_it;
    power_iteration.rel_tol = rel_tol;
  }
};

/// G seen through the factors of a contact Cholesky decomposition: G = -U1 D1 U1^T. Refers to the
/// decomposition, which must outlive it.
template <typename ContactCholesky>
struct DelassusCholeskyExpressionTpl
    : DelassusOperatorBase<DelassusCholeskyExpressionTpl<ContactCholesky>, typename ContactCholesky::Scalar> {
  typedef typename ContactCholesky::Scalar Scalar;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic> MatrixXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  typedef DelassusOperatorBase<DelassusCholeskyExpressionTpl, Scalar> Base;

  explicit DelassusCholeskyExpressionTpl(const ContactCholesky& decomposition)
      : Base(decomposition.constraintDim()), decomposition(&decomposition) {}

  const ContactCholesky& cholesky() const { return *decomposition; }
  Eigen::Index size() const { return decomposition->constraintDim(); }

  template <typename MatIn, typename MatOut>
  void multiplyInto(const Eigen::MatrixBase<MatIn>& x, const Eigen::MatrixBase<MatOut>& res) const {
    internal::checkDelassusSize(size(), x.rows(), "x.rows() is different from self.constraintDim()");
    internal::checkDelassusSize(size(), res.rows(), "res.rows() is different from self.constraintDim()");
    internal::checkDelassusSize(x.cols(), res.cols(), "res.cols() is different from x.cols()");
    decomposition->applyDelassus(x, res);
  }
  template <typename Mat>
  void applyInverseInPlace(const Eigen::MatrixBase<Mat>& x) const {
    internal::checkDelassusSize(size(), x.rows(), "x.rows() is different from self.constraintDim()");
    decomposition->applyDelassusInverseInPlace(x);
  }
  void updateDamping(const Scalar& mu) { const_cast<ContactCholesky*>(decomposition)->updateDamping(mu); }
  template <typename VectorLike>
  void updateDamping(const Eigen::MatrixBase<VectorLike>& mus) {
    const_cast<ContactCholesky*>(decomposition)->updateDamping(mus);
  }
  MatrixXs matrix() const { return decomposition->getInverseOperationalSpaceInertiaMatrix(); }
  MatrixXs inverse() const { return decomposition->getOperationalSpaceInertiaMatrix(); }

 private:
  const ContactCholesky* decomposition;
};

/// G held as a dense matrix, with the LLT of G + diag(damping) kept up to date.
template <typename _Scalar, int _Options = 0>
struct DelassusOperatorDenseTpl : DelassusOperatorBase<DelassusOperatorDenseTpl<_Scalar, _Options>, _Scalar> {
  typedef _Scalar Scalar;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, _Options> MatrixXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, _Options> VectorXs;
  typedef DelassusOperatorBase<DelassusOperatorDenseTpl, Scalar> Base;

  template <typename MatrixDerived>
  explicit DelassusOperatorDenseTpl(const Eigen::MatrixBase<MatrixDerived>& mat)
      : Base(checkedSquare(mat)), delassus_matrix(mat), mat_tmp(mat.rows(), mat.cols()), llt(mat.rows()),
        damping(VectorXs::Zero(mat.rows())) {
    // A G that is only semi-definite is accepted: a damping added later makes it definite. Until then a
    // solve raises.
    factorise();
  }

  Eigen::Index size() const { return delassus_matrix.rows(); }


  template <typename MatIn, typename MatOut>
  void multiplyInto(const Eigen::MatrixBase<MatIn>& x, const Eigen::MatrixBase<MatOut>& res_) const {
    internal::checkDelassusSize(size(), x.rows(), "x.rows() is different from size()");
    MatOut& res = const_cast<MatOut&>(res_.derived());
    res.noalias() = delassus_matrix * x;
    res.noalias() += damping.asDiagonal() * x.derived();
  }
  template <typename Mat>
  void applyInverseInPlace(const Eigen::MatrixBase<Mat>& x) const {
    internal::checkDelassusSize(size(), x.rows(), "x.rows() is different from size()");
    if (!factorised()) internal::throwNotPositiveDefinite();
    llt.solveInPlace(const_cast<Mat&>(x.derived()));
  }
  /// G + diag(damping).
  MatrixXs matrix() const {
    MatrixXs res = delassus_matrix;
    res.diagonal() += damping;
    return res;
  }
  MatrixXs inverse() const {
    if (!factorised()) internal::throwNotPositiveDefinite();
    return llt.solve(MatrixXs::Identity(size(), size()));
  }

  bool operator==(const DelassusOperatorDenseTpl& o) const {
    return delassus_matrix.rows() == o.delassus_matrix.rows() && delassus_matrix == o.delassus_matrix &&
           damping == o.damping;
  }
  bool operator!=(const DelassusOperatorDenseTpl& o) const { return !(*this == o); }

 private:
  friend Base;
  template <typename MatrixDerived>
  static Eigen::Index checkedSquare(const Eigen::MatrixBase<MatrixDerived>& mat) {
    internal::checkDelassusSize(mat.cols(), mat.rows(), "mat.rows() is different from mat.cols()");
    return mat.rows();
  }
  void setDamping(const VectorXs& mus) { damping = mus; }
  void factorise() {
    mat_tmp = delassus_matrix;
    mat_tmp.diagonal() += damping;
    llt.compute(mat_tmp);
  }
  bool factorised() const { return llt.info() == Eigen::Success; }

  MatrixXs delassus_matrix;  ///< G without damping
  MatrixXs mat_tmp;          ///< G + diag(damping), the matrix factorised
  Eigen::LLT<MatrixXs> llt;
  VectorXs damping;
};

/// G held as a sparse matrix, factorised by a simplicial LLT with an AMD ordering analysed once.
template <typename _Scalar, int _Options = 0>
struct DelassusOperatorSparseTpl : DelassusOperatorBase<DelassusOperatorSparseTpl<_Scalar, _Options>, _Scalar> {
  typedef _Scalar Scalar;
  typedef Eigen::SparseMatrix<Scalar, Eigen::ColMajor, int> SparseMatrix;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic> MatrixXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1> VectorXs;
  typedef Eigen::SimplicialLLT<SparseMatrix, Eigen::Lower, Eigen::AMDOrdering<int>> Solver;
  typedef DelassusOperatorBase<DelassusOperatorSparseTpl, Scalar> Base;

  explicit DelassusOperatorSparseTpl(const SparseMatrix& mat)
      : Base(checkedSquare(mat)), delassus_matrix(mat), damped(mat), damping(VectorXs::Zero(mat.rows())) {
    // Every diagonal entry is stored, so that a damping update changes values only, never the pattern.
    SparseMatrix diag(mat.rows(), mat.cols());
    diag.setIdentity();
    damped = delassus_matrix + Scalar(0) * diag;
    damped.makeCompressed();
    llt.analyzePattern(damped);
    factorise();
  }
  DelassusOperatorSparseTpl(const DelassusOperatorSparseTpl&) = delete;
  DelassusOperatorSparseTpl& operator=(const DelassusOperatorSparseTpl&) = delete;

  Eigen::Index size() const { return delassus_matrix.rows(); }


  template <typename MatIn, typename MatOut>
  void multiplyInto(const Eigen::MatrixBase<MatIn>& x, const Eigen::MatrixBase<MatOut>& res_) const {
    internal::checkDelassusSize(size(), x.rows(), "x.rows() is different from size()");
    MatOut& res = const_cast<MatOut&>(res_.derived());
    res.noalias() = damped * x;
  }
  template <typename Mat>
  void applyInverseInPlace(const Eigen::MatrixBase<Mat>& x_) const {
    internal::checkDelassusSize(size(), x_.rows(), "x.rows() is different from size()");
    if (!factorised()) internal::throwNotPositiveDefinite();
    Mat& x = const_cast<Mat&>(x_.derived());
    x = llt.solve(x).eval();
  }
  /// G + diag(damping), sparse.
  const SparseMatrix& matrix() const { return damped; }
  /// Its inverse (dense columns solved, returned sparse).
  SparseMatrix inverse() const {
    if (!factorised()) internal::throwNotPositiveDefinite();
    MatrixXs inv = llt.solve(MatrixXs::Identity(size(), size()));
    return inv.sparseView();
  }

 private:
  friend Base;
  static Eigen::Index checkedSquare(const SparseMatrix& mat) {
    internal::checkDelassusSize(mat.cols(), mat.rows(), "mat.rows() is different from mat.cols()");
    return mat.rows();
  }
  void setDamping(const VectorXs& mus) {
    for (Eigen::Index k = 0; k < size(); ++k) damped.coeffRef(k, k) += mus[k] - damping[k];
    damping = mus;
  }
  void factorise() {
    llt.factorize(damped);
  }
  bool factorised() const { return llt.info() == Eigen::Success; }

  SparseMatrix delassus_matrix;  ///< G without damping
  SparseMatrix damped;           ///< G + diag(damping), every diagonal entry stored
  Solver llt;
  VectorXs damping;
};

typedef DelassusOperatorDenseTpl<double, 0> DelassusOperatorDense;
typedef DelassusOperatorSparseTpl<double, 0> DelassusOperatorSparse;

}  // namespace velkor
