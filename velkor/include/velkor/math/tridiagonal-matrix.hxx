/*
 * Defines the members of the tridiagonal matrix, which all work on two vectors, the diagonal and
 * the sub-diagonal. The constructor fixes their lengths at n and n - 1, and the setters here
 * refill them without changing those lengths. The predicates build on one another, the identity
 * and zero tests first requiring a negligible sub-diagonal. The two product kernels read the
 * vectors directly and write into a destination that the caller has already sized, while the dense
 * form is built only on request.
 */
#pragma once

#include <cmath>
#include <cstdlib>

namespace velkor {

template <typename Scalar, int Options>
TridiagonalSymmetricMatrixTpl<Scalar, Options>::TridiagonalSymmetricMatrixTpl(const Eigen::Index size)
    : m_size(size) {
  // Sizes below 1 would give a sub-diagonal of negative length.
  VELKOR_CHECK_INPUT_ARGUMENT(size >= 1);
  m_diagonal.setZero(size);
  // Size 1 is valid and leaves this vector empty, so loops over the sub-diagonal do nothing.
  m_sub_diagonal.setZero(size - 1);
}

template <typename Scalar, int Options>
bool TridiagonalSymmetricMatrixTpl<Scalar, Options>::operator==(const TridiagonalSymmetricMatrixTpl& other) const {
  if (this == &other) return true;
  // Matrices of different sizes are an argument error here, not simply unequal. The comparison
  // below is exact, without a tolerance.
  VELKOR_CHECK_ARGUMENT_SIZE(other.rows(), rows(), "other.rows() is different from rows()");
  return m_diagonal == other.m_diagonal && m_sub_diagonal == other.m_sub_diagonal;
}

template <typename Scalar, int Options>
void TridiagonalSymmetricMatrixTpl<Scalar, Options>::setIdentity() {
  m_diagonal.setOnes();
  m_sub_diagonal.setZero();
}

template <typename Scalar, int Options>
void TridiagonalSymmetricMatrixTpl<Scalar, Options>::setZero() {
  m_diagonal.setZero();
  m_sub_diagonal.setZero();
}

template <typename Scalar, int Options>
template <typename VectorCoeffType>
void TridiagonalSymmetricMatrixTpl<Scalar, Options>::setDiagonal(
    const Eigen::MatrixBase<VectorCoeffType>& diagonal_coefficients) {
  VELKOR_CHECK_ARGUMENT_SIZE(diagonal_coefficients.size(), cols(),
                             "diagonal_coefficients.size() is different from cols()");
  m_diagonal = diagonal_coefficients;
  m_sub_diagonal.setZero();
}

template <typename Scalar, int Options>
void TridiagonalSymmetricMatrixTpl<Scalar, Options>::setRandom() {
  // Divided by RAND_MAX, so that every coefficient lies in [-1, 1] whatever the generator's range.
  for (Eigen::Index i = 0; i < m_diagonal.size(); ++i)
    m_diagonal[i] = Scalar(2) * Scalar(std::rand()) / Scalar(RAND_MAX) - Scalar(1);
  for (Eigen::Index i = 0; i < m_sub_diagonal.size(); ++i)
    m_sub_diagonal[i] = Scalar(2) * Scalar(std::rand()) / Scalar(RAND_MAX) - Scalar(1);
}

template <typename Scalar, int Options>
bool TridiagonalSymmetricMatrixTpl<Scalar, Options>::isIdentity(const Scalar& prec) const {
  if (!isDiagonal(prec)) return false;
  for (Eigen::Index i = 0; i < m_diagonal.size(); ++i) {
    const Scalar d = m_diagonal[i];
    // The tolerance is relative to the smaller of |d| and 1: with prec = 0.1, d = 1.05 passes
    // (0.05 <= 0.1) but d = 0.9 fails (0.1 > 0.09). The negated <= also rejects NaN, which d >
    // bound would let through.
    if (!(std::abs(d - Scalar(1)) <= (std::min)(std::abs(d), Scalar(1)) * prec)) return false;
  }
  return true;
}

template <typename Scalar, int Options>
bool TridiagonalSymmetricMatrixTpl<Scalar, Options>::isZero(const Scalar& prec) const {
  if (!isDiagonal(prec)) return false;
  // Unlike the identity test, this bound is absolute, since a relative one has no meaning around
  // zero.
  for (Eigen::Index i = 0; i < m_diagonal.size(); ++i)
    if (!(std::abs(m_diagonal[i]) <= prec)) return false;
  return true;
}

template <typename Scalar, int Options>
bool TridiagonalSymmetricMatrixTpl<Scalar, Options>::isDiagonal(const Scalar& prec) const {
  for (Eigen::Index i = 0; i < m_sub_diagonal.size(); ++i)
    if (!(std::abs(m_sub_diagonal[i]) <= prec)) return false;
  return true;
}

template <typename Scalar, int Options>
typename TridiagonalSymmetricMatrixTpl<Scalar, Options>::PlainMatrix TridiagonalSymmetricMatrixTpl<Scalar, Options>::matrix()
    const {
  PlainMatrix res = PlainMatrix::Zero(m_size, m_size);
  res.diagonal() = m_diagonal;
  // The one stored vector fills both off-diagonals, which makes the result symmetric.
  res.template diagonal<1>() = m_sub_diagonal;
  res.template diagonal<-1>() = m_sub_diagonal;
  return res;
}

template <typename Scalar, int Options>
template <typename MatrixDerived, typename ResultDerived>
void TridiagonalSymmetricMatrixTpl<Scalar, Options>::applyOnTheRight(
    const Eigen::MatrixBase<MatrixDerived>& mat, const Eigen::MatrixBase<ResultDerived>& result_) const {
  // The destination arrives as a const reference so that temporary expressions such as blocks can
  // be passed, following the Eigen idiom; the cast makes it writable.
  ResultDerived& result = const_cast<ResultDerived&>(result_.derived());
  VELKOR_CHECK_ARGUMENT_SIZE(mat.rows(), cols(), "mat.rows() is different from cols()");
  VELKOR_CHECK_ARGUMENT_SIZE(result.rows(), rows(), "result.rows() is different from rows()");
  VELKOR_CHECK_ARGUMENT_SIZE(result.cols(), mat.cols(), "result.cols() is different from mat.cols()");
  const Eigen::Index n = m_size;
  // Rows are written while neighbouring rows of mat are still to be read, so result must not share
  // storage with mat. With d = (1, 2, 3), s = (4, 5) and a column of ones, the rows become 1 + 4 =
  // 5, 4 + 2 + 5 = 11 and 5 + 3 = 8.
  result.row(0) = m_diagonal[0] * mat.row(0);
  if (n > 1) result.row(0) += m_sub_diagonal[0] * mat.row(1);
  for (Eigen::Index i = 1; i < n - 1; ++i)
    result.row(i) = m_sub_diagonal[i - 1] * mat.row(i - 1) + m_diagonal[i] * mat.row(i) + m_sub_diagonal[i] * mat.row(i + 1);
  // For n = 1 the first row is also the last; without the guard this would read s[-1] and
  // overwrite the finished row.
  if (n > 1) result.row(n - 1) = m_sub_diagonal[n - 2] * mat.row(n - 2) + m_diagonal[n - 1] * mat.row(n - 1);
}

template <typename Scalar, int Options>
template <typename MatrixDerived, typename ResultDerived>
void TridiagonalSymmetricMatrixTpl<Scalar, Options>::applyOnTheLeft(
    const Eigen::MatrixBase<MatrixDerived>& mat, const Eigen::MatrixBase<ResultDerived>& result_) const {
  ResultDerived& result = const_cast<ResultDerived&>(result_.derived());
  VELKOR_CHECK_ARGUMENT_SIZE(mat.cols(), rows(), "mat.cols() is different from rows()");
  VELKOR_CHECK_ARGUMENT_SIZE(result.rows(), mat.rows(), "result.rows() is different from rows()");
  VELKOR_CHECK_ARGUMENT_SIZE(result.cols(), cols(), "result.cols() is different from cols()");
  const Eigen::Index n = m_size;
  // This assignment must come first because the passes below add to it. They still read mat, so
  // result must not overlap it. With d = (1, 2, 3), s = (4, 5) and the row (1, 2, 3), scaling
  // gives (1, 4, 9), the first pass (1, 8, 19) and the second (9, 23, 19).
  result = mat * m_diagonal.asDiagonal();
  for (Eigen::Index j = 0; j < n - 1; ++j) result.col(j + 1) += m_sub_diagonal[j] * mat.col(j);
  for (Eigen::Index j = 0; j < n - 1; ++j) result.col(j) += m_sub_diagonal[j] * mat.col(j + 1);
}

extern template struct TridiagonalSymmetricMatrixTpl<double, 0>;
// Instantiating the class does not instantiate its member templates, so those used with common
// dense types are declared separately.
extern template void TridiagonalSymmetricMatrixTpl<double, 0>::setDiagonal<Eigen::VectorXd>(
    const Eigen::MatrixBase<Eigen::VectorXd>&);
extern template void TridiagonalSymmetricMatrixTpl<double, 0>::applyOnTheRight<Eigen::MatrixXd, Eigen::MatrixXd>(
    const Eigen::MatrixBase<Eigen::MatrixXd>&, const Eigen::MatrixBase<Eigen::MatrixXd>&) const;
extern template void TridiagonalSymmetricMatrixTpl<double, 0>::applyOnTheLeft<Eigen::MatrixXd, Eigen::MatrixXd>(
    const Eigen::MatrixBase<Eigen::MatrixXd>&, const Eigen::MatrixBase<Eigen::MatrixXd>&) const;

}  // namespace velkor
