#pragma once
// Registration functions of the graph scope and the member access shared by its classes.

#include <boost/python.hpp>
#include <boost/variant.hpp>

#include "bindings/velkor/utils/owned-member-views.hpp"

namespace velkor {
namespace python {

void exposeGraphScope();
void exposeGraphFrames();
void exposeGraphJoints();
void exposeGraphJointLimits();
void exposeGraphEdges();
void exposeGraphGeometryPrimitives();
void exposeGraphGeometry();
void exposeGeometryBuilder();
void exposeModelGraph();
void exposeModelGraphFunctions();
void exposeBuildGeometryModel();
void exposeConfigurationConverter();

namespace graph_members {
namespace bp = boost::python;

/// Whether the value wrapped by `self` stays where it is while `self` lives: held by value, or a reference
/// made by referTo below (into a value that stays where it is). An element proxy of a vector class is not.
template <typename T>
bool stableValue(PyObject* self) {
  namespace bo = boost::python::objects;
  if (ownsWrappedValue<T>(self)) return true;
  if (!PyObject_TypeCheck(self, bo::class_type().get())) return false;
  bo::instance<>* instance = reinterpret_cast<bo::instance<>*>(self);
  for (bp::instance_holder* holder = instance->objects; holder; holder = holder->next())
    if (dynamic_cast<bo::pointer_holder<T*, T>*>(holder)) return true;
  return false;
}

/// `member` of the value wrapped by `self`: a reference that keeps `self` alive when the value stays where
/// it is, else (an element proxy of a vector class) a copy.
template <typename T, typename M>
bp::object referTo(bp::back_reference<T&> self, M& member) {
  if (!stableValue<T>(self.source().ptr())) return bp::object(M(member));
  PyObject* raw = typename bp::reference_existing_object::apply<M*>::type()(&member);
  if (!raw) bp::throw_error_already_set();
  bp::object result{bp::handle<>(raw)};
  if (!bp::objects::make_nurse_and_patient(result.ptr(), self.source().ptr())) bp::throw_error_already_set();
  return result;
}

template <typename T, typename M, M T::*member>
bp::object getReference(bp::back_reference<T&> self) {
  return referTo(self, self.get().*member);
}

/// An Eigen member as a NumPy array: a writeable view keeping `self` alive when the shared-memory switch is
/// on, the value stays where it is and the member has a fixed size; else a copy. A member of dynamic size is
/// always copied: assigning it another length reallocates it under any view.
template <typename T, typename M, M T::*member>
bp::object getArray(bp::back_reference<T&> self) {
  const M& value = self.get().*member;
  if (M::SizeAtCompileTime == Eigen::Dynamic || !vexil::NumpyType::sharedMemory() ||
      !stableValue<T>(self.source().ptr()))
    return vexil::NumpyType::make(vexil::newArrayFromMatrix<M>(value));
  PyArrayObject* array = vexil::newArrayView<M>(self.get().*member, true);
  bp::object wrapped = vexil::NumpyType::make(array);
  vexil::setArrayOwner(array, self.source().ptr());
  return wrapped;
}

template <typename T, typename M, M T::*member>
void setMember(T& t, const M& value) {
  t.*member = value;
}

template <typename T, typename M, M T::*member>
M getValue(const T& t) {
  return t.*member;
}

/// Each alternative of a variant to Python as a new object of its class holding a copy.
template <typename Variant>
struct VariantToPython {
  struct Visitor : boost::static_visitor<PyObject*> {
    template <typename T>
    PyObject* operator()(const T& value) const {
      return bp::incref(bp::object(value).ptr());
    }
  };
  static PyObject* convert(const Variant& v) { return boost::apply_visitor(Visitor(), v); }
};

}  // namespace graph_members

}  // namespace python
}  // namespace velkor

/// A read/write property referring to a member (SE3, Inertia, ...) of the wrapped value.
#define VELKOR_GRAPH_REFERENCE(T, field, doc)                                                           \
  add_property(#field, &::velkor::python::graph_members::getReference<T, decltype(T::field), &T::field>, \
               &::velkor::python::graph_members::setMember<T, decltype(T::field), &T::field>, doc)
/// A read/write property giving an Eigen member as a NumPy array (a view when the switch allows it).
#define VELKOR_GRAPH_ARRAY(T, field, doc)                                                            \
  add_property(#field, &::velkor::python::graph_members::getArray<T, decltype(T::field), &T::field>, \
               &::velkor::python::graph_members::setMember<T, decltype(T::field), &T::field>, doc)
/// A read/write property copied in and out.
#define VELKOR_GRAPH_VALUE(T, field, doc)                                                            \
  add_property(#field, &::velkor::python::graph_members::getValue<T, decltype(T::field), &T::field>, \
               &::velkor::python::graph_members::setMember<T, decltype(T::field), &T::field>, doc)
