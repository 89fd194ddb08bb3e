// Converters of optional vectors and of lists of strings, shared by many bindings.
#include <boost/python.hpp>
#include <string>
#include <vector>

#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/utils/optional.hpp"

namespace velkor {
namespace python {

namespace bp = boost::python;

void exposeOptionalConverters() {
  // The registry is keyed by C++ type, so a vector that owns its data, a writable Ref and a
  // read-only Ref each need an entry.
  registerOptionalConverter<Eigen::VectorXd>();
  registerOptionalConverter<Eigen::Ref<Eigen::VectorXd>>();
  registerOptionalConverter<Eigen::Ref<const Eigen::VectorXd>>();
}

namespace {
// First stage of the conversion: a null result means "not this type" and lets Boost.Python go on
// to another converter or overload. Tuples are refused; an empty list passes, as the loop has
// nothing to reject.
void* isListConvertibleToStringVector(PyObject* obj) {
  if (!PyList_Check(obj)) return nullptr;
  const Py_ssize_t n = PyList_Size(obj);
  if (n < 0) bp::throw_error_already_set();
  for (Py_ssize_t i = 0; i < n; ++i) {
    // PyList_GetItem returns a borrowed reference, so there is nothing to release.
    PyObject* item = PyList_GetItem(obj, i);
    // Only asks whether a string converter exists for the item and builds no string: ["a", 1] is
    // refused at index 1.
    if (!bp::converter::rvalue_from_python_stage1(item, bp::converter::registered<std::string>::converters).convertible)
      return nullptr;
  }
  return obj;
}

// Second stage, run on a list the first stage accepted: the vector is built in place, in memory
// that Boost.Python supplies.
void constructStringVectorFromList(PyObject* obj, bp::converter::rvalue_from_python_stage1_data* memory) {
  typedef std::vector<std::string> Vector;
  void* storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<Vector>*>(memory)->storage.bytes;
  Vector* result = new (storage) Vector();
  try {
    // The caller owns obj; borrowed makes the handle take its own reference, which it then gives
    // back.
    const bp::list items(bp::handle<>(bp::borrowed(obj)));
    const bp::ssize_t n = bp::len(items);
    result->reserve(static_cast<std::size_t>(n));
    for (bp::ssize_t i = 0; i < n; ++i) result->push_back(bp::extract<std::string>(items[i])());
  } catch (...) {
    // Boost.Python destroys the vector only once convertible points at the storage, so a failure
    // before that must destroy it here.
    result->~Vector();
    throw;
  }
  // Marks the vector as complete and passes its destruction to Boost.Python.
  memory->convertible = storage;
}
}  // namespace

void exposeStringListConverter() {
  // Appended at the tail of the chain, so converters registered earlier for this vector type are
  // tried first.
  bp::converter::registry::push_back(&isListConvertibleToStringVector, &constructStringVectorFromList,
                                     bp::type_id<std::vector<std::string>>());
}

}  // namespace python
}  // namespace velkor
