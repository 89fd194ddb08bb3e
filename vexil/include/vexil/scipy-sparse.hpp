#pragma once
// Sparse matrices between Eigen and SciPy: Eigen::SparseMatrix<double, ColMajor, int> goes to Python as a new
// scipy.sparse.csc_matrix (its own copies of the arrays) and comes from any SciPy sparse matrix or array
// (converted to compressed columns). A matrix read from Python is checked in full before it is used: shape,
// the lengths, order and range of its index arrays; a malformed one raises ValueError, never reads out of
// bounds. SciPy is imported on the first conversion only.

#include <boost/python.hpp>

#include <Eigen/SparseCore>

#include "vexil/config.hpp"

namespace vexil {

typedef Eigen::SparseMatrix<double, Eigen::ColMajor, int> SparseMatrixXd;

/// The SciPy sparse module and the class of the matrices handed to Python, imported once on first use.
class VEXIL_DLLAPI ScipyType {
 public:
  static ScipyType& getInstance();
  /// scipy.sparse (raises ImportError when SciPy is missing).
  boost::python::object sparseModule();
  /// scipy.sparse.csc_matrix, the type of the matrices converted to Python.
  boost::python::object cscType();
  /// Whether `obj` is a SciPy sparse matrix or array; false without importing SciPy when it is not loaded.
  bool isSparse(PyObject* obj);

 private:
  ScipyType() = default;
  boost::python::object* module = nullptr;  // never freed: it may outlive the interpreter
};

/// Builds the Eigen matrix of a SciPy sparse matrix, checking it first (ValueError or TypeError).
VEXIL_DLLAPI SparseMatrixXd sparseFromScipy(PyObject* obj);
/// A new scipy.sparse.csc_matrix holding a copy of `mat`.
VEXIL_DLLAPI boost::python::object sparseToScipy(const SparseMatrixXd& mat);

/// Registers both conversions of SparseMatrixXd (nothing when another module registered them first).
VEXIL_DLLAPI void registerSparseConverters();

}  // namespace vexil
