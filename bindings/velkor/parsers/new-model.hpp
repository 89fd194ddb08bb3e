#pragma once
// A model or geometry model that a reader built, handed to Python without a copy: a chain of thousands of
// joints holds millions of support and subtree entries, and n geometries a pair table of n^2 entries, whose
// copy by the by-value conversion took a sixth of the read.

#include <boost/python.hpp>
#include <type_traits>
#include <utility>

#include "velkor/multibody/model.hpp"

namespace velkor {
namespace python {

/// The call policy of a reader that returns `newModel(...)`: the new Python object owns the model.
typedef boost::python::return_value_policy<boost::python::manage_new_object> NewModelPolicy;

inline Model* newModel(Model&& model) { return new Model(std::move(model)); }

/// A model or geometry model that a reader built, moved into a new Python object that owns it: for a reader
/// that returns it inside a tuple, or returns a geometry model (whose pair table holds n^2 entries).
template <typename Value>
boost::python::object ownedObject(Value&& value) {
  typedef typename std::decay<Value>::type Owned;
  typedef typename boost::python::manage_new_object::apply<Owned*>::type Convert;
  return boost::python::object(boost::python::handle<>(Convert()(new Owned(std::move(value)))));
}

}  // namespace python
}  // namespace velkor
