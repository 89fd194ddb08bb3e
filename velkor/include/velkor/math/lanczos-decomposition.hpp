#pragma once
// Lanczos decomposition with re-orthogonalisation: A (n×n) ≈ Qs·Ts·Qsᵀ with Qs an n×m orthonormal basis
// and Ts an m×m symmetric tridiagonal matrix, so that A·Qs = Qs·Ts up to the remainder in the last column.

#include <Eigen/Core>

#include "velkor/macros.hpp"
#include "velkor/math/tridiagonal-matrix.hpp"

namespace velkor {

/// vec ← vec − Σ (c·vec) c over the columns c of `basis`, in index order (modified Gram-Schmidt); vec is
/// not normalised. Throws when basis has a row count other than vec's size.
template <typename BasisDerived, typename VectorDerived>
void orthogonalizeAgainstBasis(const Eigen::MatrixBase<BasisDerived>& basis,
                               const Eigen::MatrixBase<VectorDerived>& vec_);

template <typename _Matrix>
struct LanczosDecompositionTpl {
  typedef typename Eigen::internal::remove_all<_Matrix>::type PlainMatrix;
  typedef typename PlainMatrix::Scalar Scalar;
  enum { Options = PlainMatrix::Options };
  typedef typename PlainMatrix::ColXpr::PlainObject Vector;
  typedef TridiagonalSymmetricMatrixTpl<Scalar, Options> TridiagonalMatrix;

  /// Decomposes the square matrix `mat` with a basis of `decomposition_size` vectors (1 to mat.rows()).
  LanczosDecompositionTpl(const PlainMatrix& mat, const Eigen::Index decomposition_size);

  bool operator==(const LanczosDecompositionTpl& other) const;
  bool operator!=(const LanczosDecompositionTpl& other) const { return !(*this == other); }

  /// Recomputes the decomposition of `mat` (square, of the size given at construction) in place.
  void compute(const PlainMatrix& mat);

  /// A·Qs − Qs·Ts, whose last column omits the Lanczos remainder (so it is zero up to rounding).
  PlainMatrix computeDecompositionResidual(const PlainMatrix& A) const;

  const TridiagonalMatrix& Ts() const { return m_Ts; }
  TridiagonalMatrix& Ts() { return m_Ts; }
  const PlainMatrix& Qs() const { return m_Qs; }
  PlainMatrix& Qs() { return m_Qs; }
  /// m after a full run; after a breakdown at step k, max(1, k).
  Eigen::Index rank() const { return m_rank; }

 protected:
  PlainMatrix m_Qs;            ///< orthonormal basis q0 … q(m−1) (n×m)
  TridiagonalMatrix m_Ts;      ///< projection of A on the basis (m)
  mutable Vector m_A_times_q;  ///< work vector of compute and of the residual (n)
  Eigen::Index m_rank;         ///< −1 before the first computation
};

typedef LanczosDecompositionTpl<Eigen::MatrixXd> LanczosDecompositionXd;

}  // namespace velkor

#include "velkor/math/lanczos-decomposition.hxx"
