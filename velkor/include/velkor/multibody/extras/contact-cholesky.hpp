#pragma once
// Storage of the Cholesky factorisation of the contact KKT matrix, as the workspace `Data` holds it. The
// constraint algorithms fill and resize it; a workspace built for a model without constraints holds it empty.

#include <Eigen/Core>

namespace velkor {

/// Factorisation U D U^T of the contact KKT matrix [[-Delassus, J], [J^T, M]] (constraint rows first, then
/// the nv joint rows). Empty (no row) until a constraint algorithm factorises a system.
template <typename _Scalar, int _Options = 0>
struct ContactCholeskyDecompositionTpl {
  typedef _Scalar Scalar;
  enum { Options = _Options };
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, 1, Options> VectorXs;
  typedef Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic, Options> MatrixXs;

  VectorXs D;     ///< (constraint rows + nv) diagonal of the factorisation
  VectorXs Dinv;  ///< (constraint rows + nv) its inverse, entry by entry
  MatrixXs U;     ///< (constraint rows + nv) x (constraint rows + nv) unit upper-triangular factor

  bool operator==(const ContactCholeskyDecompositionTpl& o) const {
    return D.size() == o.D.size() && Dinv.size() == o.Dinv.size() && U.rows() == o.U.rows() &&
           U.cols() == o.U.cols() && D == o.D && Dinv == o.Dinv && U == o.U;
  }
  bool operator!=(const ContactCholeskyDecompositionTpl& o) const { return !(*this == o); }
};

typedef ContactCholeskyDecompositionTpl<double> ContactCholeskyDecomposition;

}  // namespace velkor
