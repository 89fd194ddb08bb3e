#pragma once
// A call policy for the calls that build a GeometryData: the data refers to the model's geometry objects, so
// the model must stay where it is. A model that is an element of a vector (whose storage may move) is
// refused with ValueError before the call; a model held by the Python object itself, or shared, is taken.

#include <Python.h>

#include <boost/python.hpp>
#include <memory>

#include "bindings/velkor/utils/owned-member-views.hpp"
#include "velkor/multibody/geometry-model.hpp"

namespace velkor {
namespace python {

inline bool holdsStableGeometryModel(PyObject* obj) {
  namespace bo = boost::python::objects;
  if (ownsWrappedValue<GeometryModel>(obj)) return true;
  if (!PyObject_TypeCheck(obj, bo::class_type().get())) return false;
  bo::instance<>* instance = reinterpret_cast<bo::instance<>*>(obj);
  for (boost::python::instance_holder* holder = instance->objects; holder; holder = holder->next())
    if (dynamic_cast<bo::pointer_holder<std::shared_ptr<GeometryModel>, GeometryModel>*>(holder)) return true;
  return false;
}

/// Checks argument `Index` (0 is the first) before the call, then runs BasePolicy.
template <std::size_t Index, class BasePolicy = boost::python::default_call_policies>
struct StableGeometryModel : BasePolicy {
  template <class ArgumentPackage>
  bool precall(const ArgumentPackage& args) const {
    if (!holdsStableGeometryModel(PyTuple_GET_ITEM(args, Index))) {
      PyErr_SetString(PyExc_ValueError,
                      "A GeometryData needs a GeometryModel that stays where it is: this one is an element of a "
                      "vector, whose storage may move. Use a copy of it (model.copy()).");
      return false;
    }
    return BasePolicy::precall(args);
  }
};

}  // namespace python
}  // namespace velkor
