#pragma once
// The members that class creation gives every wrapped value class: `cast` (the value converted to the
// double-precision type) and the cast constructor `__init__(clone)` from another exposed class.

#include <boost/python.hpp>
#include <boost/python/raw_function.hpp>
#include <sstream>
#include <string>

#include "vexil/eigen-register.hpp"

namespace velkor {
namespace python {

/// A value of type `To` made from `from` (the cast of the scalar type; a plain copy between equal types).
template <typename To, typename From>
struct CastValue {
  static To* make(const From& from) { return new To(from.template cast<typename To::Scalar>()); }
};
template <typename T>
struct CastValue<T, T> {
  static T* make(const T& from) { return new T(from); }
};

template <typename T>
struct CastVisitor : boost::python::def_visitor<CastVisitor<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.def("cast", &cast, "Returns a cast of *this.");
  }
  static T cast(T& self) { return T(self); }
};

/// Defines `cast` on the class being created.
template <typename T>
CastVisitor<T> defCast() {
  return CastVisitor<T>();
}

/// The dotted name "<module>.<name>" of the Python class registered for T.
template <typename T>
std::string registeredClassName() {
  namespace bp = boost::python;
  const bp::converter::registration* reg = bp::converter::registry::query(bp::type_id<T>());
  bp::object cls(bp::handle<>(bp::borrowed(reinterpret_cast<PyObject*>(reg->get_class_object()))));
  return bp::extract<std::string>(bp::str(cls.attr("__module__")))() + "." +
         bp::extract<std::string>(bp::str(cls.attr("__name__")))();
}

template <typename Source, typename Target>
struct CastConstructorVisitor : boost::python::def_visitor<CastConstructorVisitor<Source, Target>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    namespace bp = boost::python;
    if (!vexil::hasToPython<Source>() || !vexil::hasToPython<Target>()) return;
    const bp::converter::registration* src = bp::converter::registry::query(bp::type_id<Source>());
    const bp::converter::registration* dst = bp::converter::registry::query(bp::type_id<Target>());
    if (!src->get_class_object() || !dst->get_class_object()) return;
    std::ostringstream doc;
    doc << "Copy constructor from " << registeredClassName<Source>() << " -> " << registeredClassName<Target>();
    cl.def("__init__",
           bp::make_constructor(&CastValue<Target, Source>::make, boost::python::default_call_policies(), bp::arg("clone")),
           doc.str().c_str());
  }
};

/// Adds the cast constructor from Source to the class of Target being defined.
template <typename Source, typename Target>
CastConstructorVisitor<Source, Target> defCastConstructor() {
  return CastConstructorVisitor<Source, Target>();
}

}  // namespace python
}  // namespace velkor
