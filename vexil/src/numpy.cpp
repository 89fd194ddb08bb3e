// The NumPy C API table of the process lives here; every other unit refers to it.
#define VEXIL_DEFINES_ARRAY_API
#include "vexil/numpy.hpp"

#include <sstream>

#include "vexil/exception.hpp"

namespace vexil {

int VEXIL_ARRAY_APIPyArray_RUNTIME_VERSION = 0;

namespace {
bool g_sharedMemory = true;

int importNumpy() {
  if (VEXIL_ARRAY_API != nullptr) return 0;
  if (_import_array() < 0) return -1;
  VEXIL_ARRAY_APIPyArray_RUNTIME_VERSION = static_cast<int>(PyArray_GetNDArrayCFeatureVersion());
  return 0;
}

int descrElementSize(PyArray_Descr* descr) {
  // NumPy 2.x (runtime version 18 on) moved the element size within the descriptor. The bridge is built
  // against NumPy 1.x headers, whose ABI a 2.x runtime refuses at import, so the 1.x position is the live one.
  return static_cast<int>(descr->elsize);
}
}  // namespace

void registerDenseConverters();   // register-dense.cpp
void registerSparseConverters();  // scipy-sparse.cpp

void enableVexil() {
  static bool enabled = false;
  if (enabled) return;
  if (importNumpy() < 0) boost::python::throw_error_already_set();
  registerDenseConverters();
  registerSparseConverters();
  enabled = true;
}

bool call_PyArray_Check(PyObject* obj) { return obj != nullptr && PyArray_Check(obj); }

PyArray_Descr* call_PyArray_MinScalarType(PyArrayObject* array) { return PyArray_MinScalarType(array); }

PyArray_Descr* call_PyArray_DescrFromType(int type_num) { return PyArray_DescrFromType(type_num); }

PyArrayObject* call_PyArray_SimpleNew(int nd, npy_intp* shape, int type_num) {
  return reinterpret_cast<PyArrayObject*>(PyArray_SimpleNew(nd, shape, type_num));
}

PyArrayObject* call_PyArray_New(PyTypeObject* type, int nd, npy_intp* shape, int type_num, npy_intp* strides,
                                void* data, int flags) {
  return reinterpret_cast<PyArrayObject*>(PyArray_New(type, nd, shape, type_num, strides, data, 0, flags, nullptr));
}

PyArrayObject* call_PyArray_New(PyTypeObject* type, int nd, npy_intp* shape, int type_num, void* data, int flags) {
  return reinterpret_cast<PyArrayObject*>(PyArray_New(type, nd, shape, type_num, nullptr, data, 0, flags, nullptr));
}

PyTypeObject* getPyArrayType() { return &PyArray_Type; }
const PyTypeObject* getPyArrayTypeConst() { return &PyArray_Type; }

int arrayTypeNumber(PyArrayObject* array) {
  PyArray_Descr* descr = PyArray_MinScalarType(array);
  if (!descr) boost::python::throw_error_already_set();
  const int type_num = descr->type_num;
  Py_DECREF(descr);
  return type_num;
}

int arrayElementSize(PyArrayObject* array) { return descrElementSize(PyArray_DESCR(array)); }

int elementSizeOfType(int type_num) {
  PyArray_Descr* descr = PyArray_DescrFromType(type_num);
  if (!descr) boost::python::throw_error_already_set();
  const int size = descrElementSize(descr);
  Py_DECREF(descr);
  return size;
}

bool sameElementType(int type_num, int other) { return PyArray_EquivTypenums(type_num, other) != 0; }

bool isWellBehaved(PyArrayObject* array) {
  if (!PyArray_ISNOTSWAPPED(array)) return false;
  const int elsize = arrayElementSize(array);
  if (elsize <= 0) return false;
  for (int k = 0; k < PyArray_NDIM(array); ++k)
    if (PyArray_STRIDES(array)[k] % elsize != 0) return false;
  return true;
}

PyArrayObject* wellBehavedCopy(PyArrayObject* array) {
  PyArray_Descr* native = PyArray_DescrNewByteorder(PyArray_DESCR(array), NPY_NATIVE);
  if (!native) boost::python::throw_error_already_set();
  PyObject* copy = PyArray_CastToType(array, native, 0);  // steals `native`
  if (!copy) boost::python::throw_error_already_set();
  return reinterpret_cast<PyArrayObject*>(copy);
}

void copyArrayInto(PyArrayObject* dest, PyArrayObject* source) {
  if (PyArray_CopyInto(dest, source) < 0) boost::python::throw_error_already_set();
}

void setArrayOwner(PyArrayObject* view, PyObject* owner) {
  Py_INCREF(owner);
  if (PyArray_SetBaseObject(view, owner) < 0) boost::python::throw_error_already_set();  // steals owner
}

boost::python::object NumpyType::make(PyArrayObject* array, bool copy) {
  boost::python::handle<> owned(reinterpret_cast<PyObject*>(array));
  if (!copy) return boost::python::object(owned);
  PyObject* duplicate = PyArray_NewCopy(array, NPY_KEEPORDER);
  if (!duplicate) boost::python::throw_error_already_set();
  return boost::python::object(boost::python::handle<>(duplicate));
}

bool NumpyType::sharedMemory() { return g_sharedMemory; }
void NumpyType::sharedMemory(bool value) { g_sharedMemory = value; }

ExceptionIndex::ExceptionIndex(long index, long lower, long upper) {
  std::ostringstream ss;
  ss << "Index " << index << " out of range " << lower << ".." << upper << ".";
  message = ss.str();
}

}  // namespace vexil
