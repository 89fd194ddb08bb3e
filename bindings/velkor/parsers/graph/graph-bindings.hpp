#pragma once
// Registration functions of the graph scope and the member access shared by its classes.

#include <boost/python.hpp>
#include <boost/variant.hpp>

#include "bindings/common/member-references.hpp"
#include "bindings/common/member-views.hpp"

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
#define VELKOR_GRAPH_REFERENCE(T, field, doc)                         \
  add_property(#field, &::velkor::python::referenceGetter<&T::field>, \
               &::velkor::python::graph_members::setMember<T, decltype(T::field), &T::field>, doc)
/// A read/write property giving an Eigen member as a NumPy array (see member-views.hpp).
#define VELKOR_GRAPH_ARRAY(T, field, doc)                                                   \
  add_property(#field, &::velkor::python::getMemberArray<T, decltype(T::field), &T::field>, \
               &::velkor::python::setMemberArray<T, decltype(T::field), &T::field>, doc)
/// A read/write property copied in and out.
#define VELKOR_GRAPH_VALUE(T, field, doc)                                                            \
  add_property(#field, &::velkor::python::graph_members::getValue<T, decltype(T::field), &T::field>, \
               &::velkor::python::graph_members::setMember<T, decltype(T::field), &T::field>, doc)
