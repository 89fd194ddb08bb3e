#pragma once
// A call policy for the calls that build a GeometryData (or anything else that keeps the address of a
// geometry model): the data refers to the model's geometry objects, so the model must stay where it is. A
// model held by the Python object itself, or shared, is taken; so is a reference that a holder of such a
// model hands out (ReturnStableReference). Any other reference, and an element of a vector (whose storage
// may move), is refused with ValueError before the call.

#include <Python.h>

#include <boost/python.hpp>
#include <boost/python/converter/shared_ptr_deleter.hpp>
#include <memory>

#include "bindings/common/member-references.hpp"
#include "velkor/multibody/geometry-data.hpp"
#include "velkor/multibody/geometry-model.hpp"

namespace velkor {
namespace python {

/// Result converter of ReturnStableReference: a Python reference to the returned T& of that holder type.
struct MakeStableReference {
  template <class R>
  struct apply {
    typedef typename std::remove_cv<typename std::remove_reference<R>::type>::type T;
    struct type {
      bool convertible() const { return true; }
      PyObject* operator()(R value) const {
        typedef boost::python::objects::pointer_holder<StableReference<T>, T> Holder;
        StableReference<T> reference{const_cast<T*>(&value)};
        return boost::python::objects::make_ptr_instance<T, Holder>::execute(reference);
      }
      const PyTypeObject* get_pytype() const { return boost::python::converter::registered_pytype<T>::get_pytype(); }
    };
  };
};

/// return_internal_reference for an owner that keeps its referent in place for its whole life (a
/// manager's geometry model, which the manager only accepted as stable): the result keeps the owner
/// (argument `Owner`, 1 is the first) alive and passes the stability check.
template <std::size_t Owner = 1>
struct ReturnStableReference : boost::python::with_custodian_and_ward_postcall<0, Owner> {
  typedef MakeStableReference result_converter;
};

inline bool holdsStableGeometryModel(PyObject* obj) {
  namespace bo = boost::python::objects;
  if (ownsWrappedValue<GeometryModel>(obj)) return true;
  if (!PyObject_TypeCheck(obj, bo::class_type().get())) return false;
  bo::instance<>* instance = reinterpret_cast<bo::instance<>*>(obj);
  for (boost::python::instance_holder* holder = instance->objects; holder; holder = holder->next())
    if (dynamic_cast<bo::pointer_holder<std::shared_ptr<GeometryModel>, GeometryModel>*>(holder) ||
        dynamic_cast<bo::pointer_holder<StableReference<GeometryModel>, GeometryModel>*>(holder))
      return true;
  return false;
}

/// Checks argument `Index` (0 is the first) before the call, then runs BasePolicy.
template <std::size_t Index, class BasePolicy = boost::python::default_call_policies>
struct StableGeometryModel : BasePolicy {
  template <class ArgumentPackage>
  bool precall(const ArgumentPackage& args) const {
    if (!holdsStableGeometryModel(PyTuple_GET_ITEM(args, Index))) {
      PyErr_SetString(PyExc_ValueError,
                      "This call keeps the address of the GeometryModel, which must stay where it is: this one is "
                      "an element of a vector, or a reference into storage that may move. Use a copy of it "
                      "(model.copy()).");
      return false;
    }
    return BasePolicy::precall(args);
  }
};

/// After a call that builds a GeometryData (argument `Data`, 0 for the result, 1 for the first argument) for the
/// geometry model of argument `Model`: the data's functors index that model's geometry objects, and so does
/// every copy of them (a slice of the data's functors, a functor appended to another vector), so each keeps
/// the model's Python object alive.
template <std::size_t Data, std::size_t Model, class BasePolicy = boost::python::default_call_policies>
struct FunctorsKeepGeometryModel : BasePolicy {
  template <class ArgumentPackage>
  static PyObject* postcall(const ArgumentPackage& args, PyObject* result) {
    result = BasePolicy::postcall(args, result);
    if (!result) return nullptr;
    PyObject* data = Data == 0 ? result : PyTuple_GET_ITEM(static_cast<PyObject*>(args), Data - 1);
    PyObject* model = PyTuple_GET_ITEM(static_cast<PyObject*>(args), Model - 1);
    try {
      GeometryData& geometry_data = boost::python::extract<GeometryData&>(data);
      const std::shared_ptr<const void> owner(
          nullptr, boost::python::converter::shared_ptr_deleter(boost::python::handle<>(boost::python::borrowed(model))));
      for (auto& functor : geometry_data.collision_functors) functor.keepObjectsOwner(owner);
      for (auto& functor : geometry_data.distance_functors) functor.keepObjectsOwner(owner);
    } catch (...) {
      boost::python::handle_exception();
      Py_DECREF(result);
      return nullptr;
    }
    return result;
  }
};

}  // namespace python
}  // namespace velkor
