#pragma once
// Members shared by the collision-geometry classes: registration of a class once per process, `clone`,
// `id`, 3-vector fields read as views, and the checked fields of the shapes.

#include <boost/python.hpp>
#include <cstdint>
#include <memory>

#include "bindings/ostrel/shape/geometry-views.hpp"
#include "bindings/common/registered-class.hpp"

namespace ostrel {
namespace python {

using velkor::python::linkRegisteredClass;

/// `clone`: the object's own virtual copy, owned by the new Python instance alone, of the Python class of
/// its dynamic type.
template <typename T>
struct CloneVisitor : boost::python::def_visitor<CloneVisitor<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.def("clone", &clone, "", boost::python::return_value_policy<boost::python::manage_new_object>());
  }
  static T* clone(const T& self) { return self.clone(); }
};

/// `id`: the address of the native object.
template <typename T>
struct IdentityVisitor : boost::python::def_visitor<IdentityVisitor<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.def("id", &id, boost::python::arg("self"),
           "Returns the unique identity of an object.\n"
           "For object held in C++, it corresponds to its memory address.");
  }
  static std::int64_t id(const T& self) { return reinterpret_cast<std::int64_t>(&self); }
};

/// Getter of the 3-vector field `member` of T: a view tied to the instance.
template <typename T, Vec3s T::*member>
boost::python::object getField(boost::python::back_reference<T&> self) {
  return fieldToNumpy(self, self.get().*member);
}

/// Read-write property over a 3-vector field: read as a view, assigned by copy.
template <typename T, Vec3s T::*member, class PyClass>
void addVec3Property(PyClass& cl, const char* name, const char* doc = "") {
  cl.add_property(name, &getField<T, member>, boost::python::make_setter(member), doc);
}

/// Assigns a field of a shape whose value its constructors check: the shape with the new value must pass its
/// `checkValues` (std::invalid_argument naming the member otherwise, the shape keeping its value).
template <typename T, typename V, V T::*member>
void setChecked(T& self, const V& value) {
  T changed(self);
  changed.*member = value;
  changed.checkValues();
  self.*member = value;
}

/// Read-write property over a 3-vector field of a shape: read as a view, assigned by copy once checked.
template <typename T, Vec3s T::*member, class PyClass>
void addCheckedVec3Property(PyClass& cl, const char* name) {
  cl.add_property(name, &getField<T, member>, &setChecked<T, Vec3s, member>, "");
}

/// Read-write property over a scalar field of a shape: read by value, assigned once checked.
template <typename T, Scalar T::*member, class PyClass>
void addCheckedProperty(PyClass& cl, const char* name) {
  cl.add_property(name, boost::python::make_getter(member), &setChecked<T, Scalar, member>, "");
}

}  // namespace python
}  // namespace ostrel
