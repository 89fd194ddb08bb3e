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

/// `member` of the value wrapped by `self`: a reference that keeps `self` alive when `self` owns its value,
/// else (an element proxy of a vector class) a copy.
template <typename T, typename M>
bp::object referTo(bp::back_reference<T&> self, M& member) {
  if (!ownsWrappedValue<T>(self.source().ptr())) return bp::object(M(member));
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

template <typename T, typename M, M T::*member>
bp::object getArray(bp::back_reference<T&> self) {
  return ownedMemberToNumpy<M>(self, self.get().*member, true);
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
