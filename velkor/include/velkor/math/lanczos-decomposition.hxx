/*
 * Builds an orthonormal basis and a tridiagonal projection of a square matrix, one basis vector
 * per step. The constructor validates and sizes the storage, then calls compute, which can be
 * called again for another matrix of the same size. Each step multiplies the matrix by the current
 * vector, removes the components along the known ones and normalises what is left into the next.
 * The residual method measures how well the stored factors reproduce a given matrix, and shares a
 * work vector with compute.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velkor {

template <typename BasisDerived, typename VectorDerived>
void orthogonalizeAgainstBasis(const Eigen::MatrixBase<BasisDerived>& basis,
                               const Eigen::MatrixBase<VectorDerived>& vec_) {
  // The const reference lets callers pass temporary expressions such as a block; the cast makes
  // them writable, so the argument is modified despite its signature.
  VectorDerived& vec = const_cast<VectorDerived&>(vec_.derived());
  VELKOR_CHECK_ARGUMENT_SIZE(basis.rows(), vec.size(), "basis.rows() is different from vec.size()");
  for (Eigen::Index k = 0; k < basis.cols(); ++k) {
    const auto column = basis.col(k);
    // The columns must have unit length, as the projection is not divided by their squared norm.
    // Each dot product uses the vector already reduced by the earlier columns.
    vec -= column.dot(vec) * column;
  }
}

namespace internal {
/// The construction checks, made before any storage is sized (a negative size never reaches an allocation).
template <typename Matrix>
const Matrix& checkLanczosArguments(const Matrix& mat, const Eigen::Index decomposition_size) {
  if (mat.rows() != mat.cols()) throw std::invalid_argument("The input matrix is not square.");
  if (decomposition_size < 1) throw std::invalid_argument("The size of the decomposition should be greater than one.");
  if (decomposition_size > mat.rows())
    throw std::invalid_argument("The size of the decomposition should not be larger than the number of rows.");
  return mat;
}
}  // namespace internal

// m_Qs is the first member initialised, so the argument checks nested in its initialiser run
// before the other members are built.
template <typename _Matrix>
LanczosDecompositionTpl<_Matrix>::LanczosDecompositionTpl(const PlainMatrix& mat, const Eigen::Index decomposition_size)
    : m_Qs(PlainMatrix::Zero(internal::checkLanczosArguments(mat, decomposition_size).rows(), decomposition_size)),
      m_Ts(decomposition_size),
      m_A_times_q(Vector::Zero(mat.rows())),
      m_rank(-1) {
  compute(mat);
}

template <typename _Matrix>
bool LanczosDecompositionTpl<_Matrix>::operator==(const LanczosDecompositionTpl& other) const {
  if (this == &other) return true;
  // Different sizes throw rather than compare unequal. The values are then compared exactly,
  // without a tolerance.
  VELKOR_CHECK_ARGUMENT_SIZE(other.m_Qs.rows(), m_Qs.rows(), "other.Qs().rows() is different from Qs().rows()");
  VELKOR_CHECK_ARGUMENT_SIZE(other.m_Qs.cols(), m_Qs.cols(), "other.Qs().cols() is different from Qs().cols()");
  return m_Qs == other.m_Qs && m_Ts == other.m_Ts && m_rank == other.m_rank;
}

template <typename _Matrix>
void LanczosDecompositionTpl<_Matrix>::compute(const PlainMatrix& A) {
  if (A.rows() != A.cols()) throw std::invalid_argument("The input matrix is not square.");
  if (A.rows() != m_Qs.rows()) throw std::invalid_argument("The input matrix is of correct size.");

  const Eigen::Index n = A.rows();
  const Eigen::Index m = m_Qs.cols();
  // Breakdown threshold: 100 times the machine epsilon, bound included.
  const Scalar breakdown = Scalar(100) * std::numeric_limits<Scalar>::epsilon();

  // The start vector has equal entries and unit norm: for n = 4 each entry is 0.5.
  m_Qs.col(0).fill(Scalar(1) / std::sqrt(Scalar(n)));
  // After an early break the coefficients of the steps not reached stay zero instead of keeping
  // those of a previous run.
  m_Ts.setZero();
  typename TridiagonalMatrix::CoeffVectorType& d = m_Ts.diagonal();
  typename TridiagonalMatrix::CoeffVectorType& s = m_Ts.subDiagonal();

  Eigen::Index k = 0;
  // For A = diag(1, 3) and m = 2, step 0 gives d[0] = 2, s[0] = 1 and q1 = (-0.707, 0.707); step 1
  // gives d[1] = 2, and the rank is 2.
  for (; k < m; ++k) {
    const auto q = m_Qs.col(k);
    m_A_times_q.noalias() = A * q;
    d[k] = q.dot(m_A_times_q);
    // continue still increments k, so a full run leaves the loop with k = m.
    if (k == m - 1) continue;  // the last step only completes the diagonal
    m_A_times_q -= d[k] * q;
    if (k >= 1) {
      m_A_times_q -= s[k - 1] * m_Qs.col(k - 1);
      // Covers q0 to q(k-1) only; the component along the current q was removed with d[k]. In
      // exact arithmetic this changes nothing, but it limits the loss of orthogonality through
      // rounding.
      orthogonalizeAgainstBasis(m_Qs.leftCols(k), m_A_times_q);
    }
    s[k] = m_A_times_q.norm();
    // Tested before the division below, which would otherwise divide by zero or amplify rounding
    // noise. The identity matrix stops at k = 0, and the rank becomes 1.
    if (s[k] <= breakdown) break;
    m_Qs.col(k + 1) = m_A_times_q / s[k];
  }
  m_rank = (std::max)(Eigen::Index(1), k);
}

template <typename _Matrix>
typename LanczosDecompositionTpl<_Matrix>::PlainMatrix LanczosDecompositionTpl<_Matrix>::computeDecompositionResidual(
    const PlainMatrix& A) const {
  VELKOR_CHECK_ARGUMENT_SIZE(A.rows(), m_Qs.rows(), "A.rows() is different from Qs().rows()");
  VELKOR_CHECK_ARGUMENT_SIZE(A.cols(), m_Qs.rows(), "A.cols() is different from Qs().rows()");
  const Eigen::Index m = m_Qs.cols();
  PlainMatrix residual = A * m_Qs;
  PlainMatrix QsTs(m_Qs.rows(), m);
  m_Ts.applyOnTheLeft(m_Qs, QsTs);
  residual -= QsTs;

  // The Lanczos remainder of the last column.
  const auto q_last = m_Qs.col(m - 1);
  // Writes the mutable work vector, so concurrent calls on one object would interfere even though
  // the method is const.
  m_A_times_q.noalias() = A * q_last;
  m_A_times_q -= m_Ts.diagonal()[m - 1] * q_last;
  // With m = 1 there is no previous vector and no subdiagonal entry to read.
  if (m >= 2) m_A_times_q -= m_Ts.subDiagonal()[m - 2] * m_Qs.col(m - 2);
  residual.col(m - 1) -= m_A_times_q;
  return residual;
}

// Keeps including files from instantiating the double version themselves; the program needs one
// explicit instantiation definition to link against.
extern template struct LanczosDecompositionTpl<Eigen::MatrixXd>;

}  // namespace velkor
