#pragma once
// The bare vector classes of the collision module (StdVec_...): a default constructor and the vector
// indexing suite. The storage of a vector moves when it grows, so nothing handed to Python points into
// it: an element is read as a proxy that looks its element up at each use (raising IndexError once the
// vector no longer reaches it, and keeping a copy once its element is removed through the suite), and
// iteration goes through these same reads.

#include <boost/python.hpp>
#include <type_traits>

#include "bindings/common/registered-class.hpp"
#include "bindings/common/iterate-by-index.hpp"
#include "bindings/common/empty-visitor.hpp"
#include "bindings/common/member-references.hpp"
#include "vexil/std-vector.hpp"

namespace ostrel {
namespace python {

/// Registers the vector class `name` of Vector in the current scope, unless the process has one already
/// (then that class is bound under its name). NoProxy makes elements read as copies. The query functions
/// refill these vectors (the results of a geometry data), so the members of an element are read as copies
/// (see bindings/common/member-views.hpp), unless `seen`: every native change of such a vector detaches the
/// views of its elements first (the contacts of a result, see expose-contact.cpp).
template <typename Vector, bool NoProxy = false, typename Visitor = velkor::python::EmptyPythonVisitor>
void exposePlainVector(const char* name, const Visitor& visitor = Visitor(), bool seen = false) {
  namespace bp = boost::python;
  typedef vexil::internal::contains_vector_derived_policies<Vector, NoProxy> Policies;
  if (velkor::python::linkRegisteredClass<Vector>()) return;
  bp::class_<Vector>(name, bp::init<>())
      .def(Policies())
      .def("__iter__", &velkor::python::internal::iterateByIndex)
      .def(visitor);
  if constexpr (!NoProxy && std::is_class<typename Vector::value_type>::value)
    velkor::python::registerElementProxy<bp::detail::container_element<Vector, typename Vector::size_type, Policies>>(
        seen);
}

}  // namespace python
}  // namespace ostrel
