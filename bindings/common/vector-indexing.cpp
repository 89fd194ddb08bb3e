/*
 * Turns Python indexes and slices into vector positions. Both entry points read integers through
 * integerOf but treat the ends differently: an index outside the vector raises IndexError, while a
 * slice bound is clamped. A failure sets the Python error, then leaves as the Boost.Python
 * exception.
 */
#include "bindings/common/vector-indexing.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace {
[[noreturn]] void raise(PyObject* type, const char* message) {
  PyErr_SetString(type, message);
  bp::throw_error_already_set();
  throw 0;  // not reached
}

/// An integer given by any object with __index__ (Python and NumPy integers); out-of-range values saturate.
long integerOf(PyObject* object) {
  if (!PyIndex_Check(object)) raise(PyExc_TypeError, "Invalid index type");
  const Py_ssize_t value = PyNumber_AsSsize_t(object, nullptr);
  // -1 is also a legitimate value, so only a pending error marks a failure.
  if (value == -1 && PyErr_Occurred()) bp::throw_error_already_set();
  return static_cast<long>(value);
}

// With size 5, a bound of -2 becomes 3, -9 becomes 0 and 8 becomes 5.
long clampBound(PyObject* bound, long size, long absent) {
  if (bound == Py_None) return absent;
  long value = integerOf(bound);
  if (value < 0) value += size;
  if (value < 0) return 0;
  return value > size ? size : value;
}
}  // namespace

std::size_t convertIndex(std::size_t size, PyObject* index) {
  long value = integerOf(index);
  if (value < 0) value += static_cast<long>(size);
  // With size 5, -5 gives 0, but -6 is still -1 after the shift and is refused.
  if (value < 0 || value >= static_cast<long>(size)) raise(PyExc_IndexError, "Index out of range");
  return static_cast<std::size_t>(value);
}

std::pair<std::size_t, std::size_t> getSliceBounds(std::size_t size, PySliceObject* slice) {
  if (slice->step != Py_None) raise(PyExc_IndexError, "slice step size not supported.");
  const long n = static_cast<long>(size);
  return {static_cast<std::size_t>(clampBound(slice->start, n, 0)), static_cast<std::size_t>(clampBound(slice->stop, n, n))};
}

}  // namespace python
}  // namespace velkor
