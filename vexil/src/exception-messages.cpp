/*
 * Turns standard C++ exceptions that leave bound functions into Python errors: a translator,
 * registered once with Boost.Python, picks the Python type from the exception's dynamic type and
 * passes its message on as text.
 */
#include "vexil/exception-messages.hpp"

#include <boost/numeric/conversion/converter_policies.hpp>
#include <boost/python.hpp>
#include <cstring>
#include <new>
#include <stdexcept>

namespace bp = boost::python;

namespace vexil {

namespace {

void raise(PyObject* type, const char* what) {
  // An invalid byte such as 0xff becomes the text \xff; strict decoding would raise
  // UnicodeDecodeError in place of the error being reported.
  PyObject* message = PyUnicode_DecodeUTF8(what, static_cast<Py_ssize_t>(std::strlen(what)), "backslashreplace");
  if (message == nullptr) return;  // the decoding's own error (out of memory) stands
  PyErr_SetObject(type, message);
  Py_DECREF(message);
}

/// The mapping of Boost.Python's default translation, most derived types first.
void translate(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
    PyErr_NoMemory();
  else if (dynamic_cast<const boost::numeric::bad_numeric_cast*>(&e) != nullptr)
    raise(PyExc_OverflowError, e.what());
  else if (dynamic_cast<const std::out_of_range*>(&e) != nullptr)
    raise(PyExc_IndexError, e.what());
  else if (dynamic_cast<const std::invalid_argument*>(&e) != nullptr)
    raise(PyExc_ValueError, e.what());
  else
    raise(PyExc_RuntimeError, e.what());
}

}  // namespace

bool translateStandardExceptions() {
  static bool installed = false;
  if (installed) return true;
  try {
    bp::register_exception_translator<std::exception>(&translate);
  } catch (...) {
    bp::handle_exception();
    return false;
  }
  // Set only once registration has succeeded, so a failed call can be repeated.
  installed = true;
  return true;
}

}  // namespace vexil
