#pragma once
// Optional arguments: None gives an empty optional, anything the value type accepts an engaged one.
// An optional reference keeps the reference's own conversion record (and so its view or temporary, and
// the write-back of a temporary) alive until the call ends.

#include <boost/optional.hpp>
#include <boost/python.hpp>
#include <memory>

#include "vexil/eigen-register.hpp"

namespace velkor {
namespace python {

namespace detail {
/// What the converter builds in its storage for boost::optional<T>; the optional comes first.
template <typename T>
struct OptionalRecord {
  boost::optional<T> value;
  std::unique_ptr<boost::python::converter::rvalue_from_python_data<const T&>> source;
  ~OptionalRecord() { value.reset(); }  // drop the reference before its source record is released
};
}  // namespace detail

template <typename T>
struct OptionalToPython {
  static PyObject* convert(const boost::optional<T>& value) {
    if (!value) return boost::python::incref(Py_None);
    return boost::python::incref(boost::python::object(*value).ptr());
  }
  static const PyTypeObject* get_pytype() {
    return boost::python::converter::registered<T>::converters.to_python_target_type();
  }
};

template <typename T>
struct OptionalFromPython {
  typedef detail::OptionalRecord<T> Record;

  static void* convertible(PyObject* obj) {
    if (obj == Py_None) return obj;
    return boost::python::converter::rvalue_from_python_stage1(obj, boost::python::converter::registered<T>::converters)
                   .convertible
               ? obj
               : nullptr;
  }

  static void construct(PyObject* obj, boost::python::converter::rvalue_from_python_stage1_data* memory) {
    namespace cv = boost::python::converter;
    void* storage = reinterpret_cast<cv::rvalue_from_python_storage<boost::optional<T>>*>(memory)->storage.bytes;
    Record* record = new (storage) Record();
    if (obj != Py_None) {
      try {
        record->source.reset(new cv::rvalue_from_python_data<const T&>(
            cv::rvalue_from_python_stage1(obj, cv::registered<T>::converters)));
        if (record->source->stage1.construct) record->source->stage1.construct(obj, &record->source->stage1);
        record->value.emplace(*static_cast<const T*>(record->source->stage1.convertible));
      } catch (...) {
        record->~Record();
        throw;
      }
    }
    memory->convertible = storage;
  }
};

/// Registers the to-Python conversion of boost::optional<T> unless one exists, then always appends its
/// from-Python conversion.
template <typename T>
void registerOptionalConverter() {
  if (!vexil::hasToPython<boost::optional<T>>())
    boost::python::to_python_converter<boost::optional<T>, OptionalToPython<T>, true>();
  boost::python::converter::registry::push_back(&OptionalFromPython<T>::convertible, &OptionalFromPython<T>::construct,
                                                boost::python::type_id<boost::optional<T>>());
}

}  // namespace python
}  // namespace velkor

namespace vexil {
namespace detail {
template <typename T>
struct StoredAs<boost::optional<T>> {
  typedef velkor::python::detail::OptionalRecord<T> type;
};
}  // namespace detail
}  // namespace vexil
VEXIL_STORAGE_SPECIALISATION(typename T, boost::optional<T>)
