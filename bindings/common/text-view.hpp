#pragma once
// The characters of a pickled state's str where Python keeps them, for a load that reads them in place: the
// conversion to std::string copied a mesh's archive of hundreds of megabytes before the load read it.

#include <Python.h>

#include <boost/python/errors.hpp>
#include <string_view>

namespace velkor {
namespace python {

/// The text of `object`, a str (its UTF-8 form, which the str keeps) or bytes, as the std::string
/// conversion of Boost.Python takes them; false, with nothing set, for anything else. A str that has no
/// UTF-8 form raises its encoding error.
inline bool textView(PyObject* object, std::string_view& text) {
  Py_ssize_t size = 0;
  if (PyUnicode_Check(object)) {
    const char* characters = PyUnicode_AsUTF8AndSize(object, &size);
    if (characters == nullptr) boost::python::throw_error_already_set();
    text = std::string_view(characters, static_cast<std::size_t>(size));
    return true;
  }
  if (PyBytes_Check(object)) {
    char* characters = nullptr;
    if (PyBytes_AsStringAndSize(object, &characters, &size) != 0) boost::python::throw_error_already_set();
    text = std::string_view(characters, static_cast<std::size_t>(size));
    return true;
  }
  return false;
}

}  // namespace python
}  // namespace velkor
