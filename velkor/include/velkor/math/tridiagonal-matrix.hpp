#pragma once
// A symmetric tridiagonal matrix T of size n stored by its diagonal d (n) and sub-diagonal s (n - 1):
// T(i, i) = d[i], T(i + 1, i) = T(i, i + 1) = s[i]. Products with dense matrices never form T.

#include <Eigen/Core>

#include "velkor/macros.hpp"

namespace velkor {

template <typename Scalar, int Options = 0>
struct TridiagonalSymmetricMatrixTpl;

/// T·M, evaluated into a dense matrix (n rows, M's columns).
template <typename TridiagonalMatrix, typename RhsMatrixType>
struct TridiagonalSymmetricMatrixApplyOnTheRightReturnType;

/// M·T, evaluated into a dense matrix (M's rows, n columns).
template <typename LhsMatrixType, typename TridiagonalMatrix>
struct TridiagonalSymmetricMatrixApplyOnTheLeftReturnType;

}  // namespace velkor

namespace Eigen {
namespace internal {
template <typename TridiagonalMatrix, typename RhsMatrixType>
struct traits<velkor::TridiagonalSymmetricMatrixApplyOnTheRightReturnType<TridiagonalMatrix, RhsMatrixType>> {
  typedef typename TridiagonalMatrix::PlainMatrix ReturnType;
};
template <typename LhsMatrixType, typename TridiagonalMatrix>
struct traits<velkor::TridiagonalSymmetricMatrixApplyOnTheLeftReturnType<LhsMatrixType, TridiagonalMatrix>> {
  typedef typename TridiagonalMatrix::PlainMatrix ReturnType;
};
}  // namespace internal
}  // namespace Eigen

namespace velkor {

template <typename _Scalar, int _Options>
struct TridiagonalSymmetricMatrixTpl {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options> CoeffVectorType;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> PlainMatrix;

  /// A matrix of `size` (at least 1) with every coefficient zero.
  explicit TridiagonalSymmetricMatrixTpl(const Eigen::Index size);

  bool operator==(const TridiagonalSymmetricMatrixTpl& other) const;
  bool operator!=(const TridiagonalSymmetricMatrixTpl& other) const { return !(*this == other); }

  CoeffVectorType& diagonal() { return m_diagonal; }
  const CoeffVectorType& diagonal() const { return m_diagonal; }
  CoeffVectorType& subDiagonal() { return m_sub_diagonal; }
  const CoeffVectorType& subDiagonal() const { return m_sub_diagonal; }

  void setIdentity();
  void setZero();
  /// diag(diagonal_coefficients): the sub-diagonal becomes zero. Throws on a size other than n.
  template <typename VectorCoeffType>
  void setDiagonal(const Eigen::MatrixBase<VectorCoeffType>& diagonal_coefficients);
  /// Every coefficient uniform in [-1, 1], drawn from the C library's rand (diagonal first).
  void setRandom();

  bool isIdentity(const Scalar& prec = Scalar(1e-12)) const;
  bool isZero(const Scalar& prec = Scalar(1e-12)) const;
  bool isDiagonal(const Scalar& prec = Scalar(1e-12)) const;

  Eigen::Index rows() const { return m_size; }
  Eigen::Index cols() const { return m_size; }

  /// The dense n×n form.
  PlainMatrix matrix() const;

  /// T·mat; mat must have n rows.
  template <typename MatrixDerived>
  TridiagonalSymmetricMatrixApplyOnTheRightReturnType<TridiagonalSymmetricMatrixTpl, MatrixDerived> operator*(
      const Eigen::MatrixBase<MatrixDerived>& mat) const {
    VELKOR_CHECK_ARGUMENT_SIZE(mat.rows(), cols(), "mat.rows() is different from cols()");
    return TridiagonalSymmetricMatrixApplyOnTheRightReturnType<TridiagonalSymmetricMatrixTpl, MatrixDerived>(
        *this, mat.derived());
  }

  /// mat·T; mat must have n columns.
  template <typename MatrixDerived>
  friend TridiagonalSymmetricMatrixApplyOnTheLeftReturnType<MatrixDerived, TridiagonalSymmetricMatrixTpl> operator*(
      const Eigen::MatrixBase<MatrixDerived>& mat, const TridiagonalSymmetricMatrixTpl& tridiagonal) {
    VELKOR_CHECK_ARGUMENT_SIZE(mat.cols(), tridiagonal.rows(), "mat.cols() is different from rows()");
    return TridiagonalSymmetricMatrixApplyOnTheLeftReturnType<MatrixDerived, TridiagonalSymmetricMatrixTpl>(
        mat.derived(), tridiagonal);
  }

  /// result = T·mat, column by column from the two coefficient vectors.
  template <typename MatrixDerived, typename ResultDerived>
  void applyOnTheRight(const Eigen::MatrixBase<MatrixDerived>& mat, const Eigen::MatrixBase<ResultDerived>& result) const;

  /// result = mat·T: a scaled copy of mat's columns and two passes of scaled column additions.
  template <typename MatrixDerived, typename ResultDerived>
  void applyOnTheLeft(const Eigen::MatrixBase<MatrixDerived>& mat, const Eigen::MatrixBase<ResultDerived>& result) const;

 protected:
  Eigen::Index m_size;            ///< number of rows and columns
  CoeffVectorType m_diagonal;     ///< d (n)
  CoeffVectorType m_sub_diagonal; ///< s (n - 1)
};

typedef TridiagonalSymmetricMatrixTpl<double> TridiagonalSymmetricMatrixXd;

template <typename TridiagonalMatrix, typename RhsMatrixType>
struct TridiagonalSymmetricMatrixApplyOnTheRightReturnType
    : public Eigen::ReturnByValue<TridiagonalSymmetricMatrixApplyOnTheRightReturnType<TridiagonalMatrix, RhsMatrixType>> {
  TridiagonalSymmetricMatrixApplyOnTheRightReturnType(const TridiagonalMatrix& lhs, const RhsMatrixType& rhs)
      : m_lhs(lhs), m_rhs(rhs) {}

  template <typename ResultType>
  void evalTo(ResultType& result) const {
    m_lhs.applyOnTheRight(m_rhs, result);
  }
  Eigen::Index rows() const { return m_lhs.rows(); }
  Eigen::Index cols() const { return m_rhs.cols(); }

 protected:
  const TridiagonalMatrix& m_lhs;
  const RhsMatrixType& m_rhs;
};

template <typename LhsMatrixType, typename TridiagonalMatrix>
struct TridiagonalSymmetricMatrixApplyOnTheLeftReturnType
    : public Eigen::ReturnByValue<TridiagonalSymmetricMatrixApplyOnTheLeftReturnType<LhsMatrixType, TridiagonalMatrix>> {
  TridiagonalSymmetricMatrixApplyOnTheLeftReturnType(const LhsMatrixType& lhs, const TridiagonalMatrix& rhs)
      : m_lhs(lhs), m_rhs(rhs) {}

  template <typename ResultType>
  void evalTo(ResultType& result) const {
    m_rhs.applyOnTheLeft(m_lhs, result);
  }
  Eigen::Index rows() const { return m_lhs.rows(); }
  Eigen::Index cols() const { return m_rhs.cols(); }

 protected:
  const LhsMatrixType& m_lhs;
  const TridiagonalMatrix& m_rhs;
};

}  // namespace velkor

#include "velkor/math/tridiagonal-matrix.hxx"
