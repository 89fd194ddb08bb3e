#pragma once
// The NumPy C API as every translation unit of the bridge and the modules sees it. The API table lives
// once, in the vexil library (symbol VEXIL_ARRAY_API); every other unit refers to it.

#include <Python.h>

#include <boost/python.hpp>

#include "vexil/config.hpp"

#define PY_ARRAY_UNIQUE_SYMBOL VEXIL_ARRAY_API
#ifndef VEXIL_DEFINES_ARRAY_API
#define NO_IMPORT_ARRAY
#endif
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

namespace vexil {

/// NumPy's runtime C-API feature version, read once when the bridge is enabled. Below 18 the element size
/// of a type descriptor sits where NumPy 1.x keeps it, from 18 on where NumPy 2.x keeps it.
VEXIL_DLLAPI extern int VEXIL_ARRAY_APIPyArray_RUNTIME_VERSION;

/// Imports the NumPy C API (once) and registers the bridge's dense-matrix conversions. Calling it again
/// changes nothing.
VEXIL_DLLAPI void enableVexil();

VEXIL_DLLAPI bool call_PyArray_Check(PyObject* obj);
/// The minimal scalar type of an array, as a new reference to its descriptor.
VEXIL_DLLAPI PyArray_Descr* call_PyArray_MinScalarType(PyArrayObject* array);
/// The descriptor of a type number, as a new reference.
VEXIL_DLLAPI PyArray_Descr* call_PyArray_DescrFromType(int type_num);
/// A new C-ordered array that owns its data (new reference, or null with the Python error set).
VEXIL_DLLAPI PyArrayObject* call_PyArray_SimpleNew(int nd, npy_intp* shape, int type_num);
/// A new array over foreign memory, which it neither owns nor keeps alive (see setArrayOwner).
VEXIL_DLLAPI PyArrayObject* call_PyArray_New(PyTypeObject* type, int nd, npy_intp* shape, int type_num,
                                             npy_intp* strides, void* data, int flags);
VEXIL_DLLAPI PyArrayObject* call_PyArray_New(PyTypeObject* type, int nd, npy_intp* shape, int type_num,
                                             void* data, int flags);
VEXIL_DLLAPI PyTypeObject* getPyArrayType();
/// Same, typed for Boost.Python's expected-type hooks.
VEXIL_DLLAPI const PyTypeObject* getPyArrayTypeConst();

/// The type number of an array's minimal scalar type (the element type for arrays of one or more dimensions).
VEXIL_DLLAPI int arrayTypeNumber(PyArrayObject* array);
/// The element size in bytes, read from the array's descriptor at the position of the runtime version.
VEXIL_DLLAPI int arrayElementSize(PyArrayObject* array);
/// The element size of the descriptor of a type number.
VEXIL_DLLAPI int elementSizeOfType(int type_num);

/// Whether two type numbers mean the same element type on this platform (np.longlong and np.int64, say).
VEXIL_DLLAPI bool sameElementType(int type_num, int other);
/// Whether the bridge can read and write the array's memory directly: native byte order and byte strides
/// that are whole multiples of the element size (a field of a record array is not).
VEXIL_DLLAPI bool isWellBehaved(PyArrayObject* array);
/// A new C-ordered, native-order array holding the values of `array` with the same element type (new reference).
VEXIL_DLLAPI PyArrayObject* wellBehavedCopy(PyArrayObject* array);
/// Copies the values of `source` into `dest` (same shape), converting byte order and element type.
VEXIL_DLLAPI void copyArrayInto(PyArrayObject* dest, PyArrayObject* source);

/// Makes `owner` the base of a view so that the memory the view shows outlives it. Steals nothing:
/// the owner's reference count is raised. Throws error_already_set when NumPy refuses.
VEXIL_DLLAPI void setArrayOwner(PyArrayObject* view, PyObject* owner);

/// How arrays are handed to Python, and the process-wide shared-memory switch.
struct VEXIL_DLLAPI NumpyType {
  /// Wraps a new array reference (stolen) as a Python object; with `copy` the result is a fresh copy.
  static boost::python::object make(PyArrayObject* array, bool copy = false);
  /// Whether references to native matrices are handed to Python as views (true) or copies (false).
  static bool sharedMemory();
  static void sharedMemory(bool value);
};

}  // namespace vexil
