#pragma once
// Boolean vectors handed to Python.

#include <Python.h>

#include "vexil/types.hpp"

namespace velkor {
namespace python {

/// A 1-D bool array of the vector's length (new reference): a writeable view of the vector's storage when
/// the shared-memory switch is on (the caller keeps the vector's owner alive), else a copy.
PyObject* boolVectorToNumpy(vexil::VectorXb& vector);

}  // namespace python
}  // namespace velkor
