#pragma once
// Native vectors and matrices handed to Python as views of their storage (shared-memory switch on) or as
// copies (switch off). Given an `owner`, a view keeps that Python object alive (the array's base); without
// one, the caller keeps the storage alive (a call policy such as return_internal_reference).

#include <Python.h>

#include <Eigen/Core>

#include "vexil/types.hpp"

namespace velkor {
namespace python {

/// A 1-D bool array of the vector's length (new reference).
PyObject* boolVectorToNumpy(vexil::VectorXb& vector, PyObject* owner = nullptr);

/// A float64 array of the matrix (new reference): 1-D when exactly one dimension is 1, else 2-D
/// (Fortran-ordered when it is a view).
PyObject* matrixXdToNumpy(Eigen::MatrixXd& matrix, PyObject* owner = nullptr);

/// A 1-D float64 array of the vector (new reference).
PyObject* refVectorToNumpy(Eigen::Ref<Eigen::VectorXd> vector, PyObject* owner = nullptr);

}  // namespace python
}  // namespace velkor
