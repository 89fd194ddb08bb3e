/*
 * Turns Python path arguments into C++ strings; the list form passes each item through the single
 * form, so one bad item fails the whole call.
 */
#include "bindings/velkor/utils/path.hpp"

#include <stdexcept>

namespace velkor {
namespace python {

namespace bp = boost::python;

namespace {
std::string textOf(const bp::object& obj) { return bp::extract<std::string>(obj.attr("__str__")())(); }
}  // namespace

std::string pathToString(const bp::object& obj) {
  bp::object path_class = bp::import("pathlib").attr("Path");
  bp::object value = obj;
  // A Path is replaced by its str here, so the check below serves both accepted kinds.
  if (PyObject_IsInstance(value.ptr(), path_class.ptr()) == 1) value = value.attr("__str__")();
  if (PyUnicode_Check(value.ptr())) return bp::extract<std::string>(value)();
  throw std::invalid_argument(textOf(value) + " is neither a Path nor a str.");
}

std::vector<std::string> pathListToStrings(const bp::object& obj) {
  // A tuple is refused as well: only list and its subclasses pass.
  if (!PyList_Check(obj.ptr())) throw std::invalid_argument(textOf(obj) + " is not a list.");
  const bp::list items(obj);
  const bp::ssize_t n = bp::len(items);
  std::vector<std::string> result;
  result.reserve(static_cast<std::size_t>(n));
  for (bp::ssize_t i = 0; i < n; ++i) result.push_back(pathToString(items[i]));
  return result;
}

}  // namespace python
}  // namespace velkor
