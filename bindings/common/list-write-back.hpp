#pragma once
// Python lists given where a native vector is taken by reference. The call runs on a temporary vector
// built from the list; afterwards element i of the temporary is written back into item i of the list
// (wrapped objects are assigned in place, NumPy arrays overwritten in place, plain values replaced).
// The write-back is checked in full before anything is written: a list shorter than the vector after
// the call, or an item that cannot take its element, raises ValueError or TypeError and leaves the list
// as it was.
//
// A converter's destructor cannot raise, so the checked write-back runs in the call policy
// `WriteBackLists` (postcall, where an error can still replace the result). Without that policy the
// write-back runs in the converter's destructor; an error there is reported as a Python exception set
// on return (Python then raises SystemError from it), never as a crash.

#include <boost/python.hpp>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "vexil/types.hpp"
#include "vexil/vexil.hpp"

namespace velkor {
namespace python {

namespace internal {

/// A write-back waiting for its call to end.
struct PendingWriteBack {
  PyObject* list = nullptr;
  bool done = false;
  std::function<void()> run;  // checked write-back; throws on failure
};

void registerWriteBack(PendingWriteBack* entry);
void unregisterWriteBack(PendingWriteBack* entry);
/// Runs the newest pending write-back of `list`, if any (throws as the write-back does).
void runPendingWriteBack(PyObject* list);

[[noreturn]] void throwListTooShort(std::size_t list_size, std::size_t vector_size);
[[noreturn]] void throwItemNotWritable(std::size_t index);

/// How an element goes back into a list item: checked first, then written.
template <typename T, typename Enable = void>
struct ElementWriteBack {
  // Wrapped objects: assigned in place, so the item keeps its identity.
  static bool check(PyObject* item, const T&) {
    return boost::python::converter::get_lvalue_from_python(item, boost::python::converter::registered<T>::converters) != 0;
  }
  static void write(PyObject* list, std::size_t i, const T& element) {
    PyObject* item = PyList_GET_ITEM(list, i);
    *static_cast<T*>(
        boost::python::converter::get_lvalue_from_python(item, boost::python::converter::registered<T>::converters)) =
        element;
  }
};

template <typename T>
struct PlainValueWriteBack {
  // Numbers and strings cannot change in place: the item is replaced by the new value.
  static bool check(PyObject*, const T&) { return true; }
  static void write(PyObject* list, std::size_t i, const T& element) {
    boost::python::object value(element);
    PyList_SetItem(list, static_cast<Py_ssize_t>(i), boost::python::incref(value.ptr()));
  }
};

template <typename T>
struct ElementWriteBack<T, typename std::enable_if<std::is_arithmetic<T>::value>::type> : PlainValueWriteBack<T> {};
template <>
struct ElementWriteBack<std::string> : PlainValueWriteBack<std::string> {};

/// Dense dynamic elements: the item must be a writeable NumPy array of the element's dtype and shape,
/// which is overwritten in place.
template <typename Scalar, int R, int C, int O, int MR, int MC>
struct ElementWriteBack<Eigen::Matrix<Scalar, R, C, O, MR, MC>> {
  typedef Eigen::Matrix<Scalar, R, C, O, MR, MC> T;
  static bool check(PyObject* item, const T& element) {
    if (!vexil::call_PyArray_Check(item)) return false;
    PyArrayObject* array = reinterpret_cast<PyArrayObject*>(item);
    if (!PyArray_ISWRITEABLE(array)) return false;
    if (!vexil::sameElementType(vexil::arrayTypeNumber(array), vexil::NumpyScalar<Scalar>::type)) return false;
    const int nd = PyArray_NDIM(array);
    const npy_intp* dims = PyArray_DIMS(array);
    if (nd == 1) return (element.rows() == 1 || element.cols() == 1) && dims[0] == element.size() &&
                        !(element.rows() == 1 && element.cols() == 1);
    if (nd == 2) return dims[0] == element.rows() && dims[1] == element.cols();
    return false;
  }
  static void write(PyObject* list, std::size_t i, const T& element) {
    vexil::copyMatrixToNumpy<T>(element, reinterpret_cast<PyArrayObject*>(PyList_GET_ITEM(list, i)));
  }
};

/// Checks the whole write-back of `vector` into `list`, then performs it.
template <typename Vector>
void writeBackIntoList(PyObject* list, const Vector& vector) {
  typedef typename Vector::value_type T;
  const std::size_t n = vector.size();
  const std::size_t list_size = static_cast<std::size_t>(PyList_GET_SIZE(list));
  if (n > list_size) throwListTooShort(list_size, n);
  for (std::size_t i = 0; i < n; ++i)
    if (!ElementWriteBack<T>::check(PyList_GET_ITEM(list, i), vector[i])) throwItemNotWritable(i);
  for (std::size_t i = 0; i < n; ++i) ElementWriteBack<T>::write(list, i, vector[i]);
}

/// Whether `obj` is a list (or list subclass) whose every item converts by value to T.
template <typename T>
bool isListOfConvertible(PyObject* obj) {
  if (!PyList_Check(obj)) return false;
  const Py_ssize_t n = PyList_GET_SIZE(obj);
  // The first stage of a by-value conversion only: nothing is built, so nothing is left to destroy.
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!boost::python::converter::rvalue_from_python_stage1(
             PyList_GET_ITEM(obj, i), boost::python::converter::registered<T>::converters)
             .convertible)
      return false;
  return true;
}

/// Builds the vector of a list accepted by isListOfConvertible.
template <typename Vector>
void fillFromList(Vector& vector, PyObject* list) {
  typedef typename Vector::value_type T;
  const Py_ssize_t n = PyList_GET_SIZE(list);
  vector.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) vector.push_back(boost::python::extract<T>(PyList_GET_ITEM(list, i))());
}

/// The temporary vector of a list argument and its pending write-back.
template <typename Vector>
struct ListTemporary {
  explicit ListTemporary(PyObject* source) {
    typedef typename Vector::value_type T;
    if (!isListOfConvertible<T>(source)) return;
    if (boost::python::converter::get_lvalue_from_python(source,
                                                         boost::python::converter::registered<Vector>::converters))
      return;  // an instance of the vector class: used in place
    temporary.reset(new Vector);
    fillFromList(*temporary, source);
    list = source;
    pending.list = source;
    Vector* vec = temporary.get();
    pending.run = [source, vec]() { writeBackIntoList(source, *vec); };
    registerWriteBack(&pending);
  }

  ~ListTemporary() {
    if (!temporary) return;
    unregisterWriteBack(&pending);
    if (pending.done) return;
    // The call failed or was never made, or no policy ran the write-back: do it now. An error here
    // cannot propagate as an exception; when no other error is pending it is left set for Python.
    PyObject *type, *value, *trace;
    PyErr_Fetch(&type, &value, &trace);
    const bool had_error = type != nullptr;
    try {
      writeBackIntoList(list, *temporary);
    } catch (const boost::python::error_already_set&) {
      if (std::uncaught_exceptions() > 0) PyErr_Clear();
    } catch (const std::invalid_argument& e) {
      if (!had_error && std::uncaught_exceptions() == 0) PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const std::exception& e) {
      if (!had_error && std::uncaught_exceptions() == 0) PyErr_SetString(PyExc_TypeError, e.what());
    }
    if (had_error)
      PyErr_Restore(type, value, trace);
  }

  ListTemporary(const ListTemporary&) = delete;
  ListTemporary& operator=(const ListTemporary&) = delete;

  Vector* pointer() const { return temporary.get(); }

  std::unique_ptr<Vector> temporary;
  PyObject* list = nullptr;
  PendingWriteBack pending;
};

}  // namespace internal

/// Call policy that runs, after the call, the checked write-back of every list argument given in place
/// of a vector, so that its errors reach Python as ordinary exceptions.
template <class Base = boost::python::default_call_policies>
struct WriteBackLists : Base {
  template <class ArgumentPackage>
  static PyObject* postcall(const ArgumentPackage& args, PyObject* result) {
    result = Base::postcall(args, result);
    if (!result) return nullptr;
    const Py_ssize_t n = PyTuple_GET_SIZE(args);
    try {
      for (Py_ssize_t k = 0; k < n; ++k) {
        PyObject* arg = PyTuple_GET_ITEM(args, k);
        if (PyList_Check(arg)) internal::runPendingWriteBack(arg);
      }
    } catch (...) {
      Py_DECREF(result);
      throw;
    }
    return result;
  }
};

}  // namespace python
}  // namespace velkor

namespace boost {
namespace python {
namespace converter {

/// A native vector taken by reference: an instance of its class in place, or a list through a temporary
/// that is written back after the call.
template <typename Type, class Allocator>
struct reference_arg_from_python<std::vector<Type, Allocator>&>
    : private velkor::python::internal::ListTemporary<std::vector<Type, Allocator>>, arg_lvalue_from_python_base {
  typedef std::vector<Type, Allocator> vector_type;
  typedef vector_type& result_type;
  typedef velkor::python::internal::ListTemporary<vector_type> temporary_base;

  explicit reference_arg_from_python(PyObject* source)
      : temporary_base(source),
        arg_lvalue_from_python_base(temporary_base::pointer()
                                        ? static_cast<void*>(temporary_base::pointer())
                                        : get_lvalue_from_python(source, registered<vector_type>::converters)) {}

  result_type operator()() const { return *static_cast<vector_type*>(result()); }
};

}  // namespace converter
}  // namespace python
}  // namespace boost
