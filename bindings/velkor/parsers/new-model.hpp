#pragma once
// A model that a reader built, handed to Python without a copy: a chain of thousands of joints holds millions
// of support and subtree entries, whose copy by the by-value conversion took a sixth of the read.

#include <boost/python.hpp>
#include <utility>

#include "velkor/multibody/model.hpp"

namespace velkor {
namespace python {

/// The call policy of a reader that returns `newModel(...)`: the new Python object owns the model.
typedef boost::python::return_value_policy<boost::python::manage_new_object> NewModelPolicy;

inline Model* newModel(Model&& model) { return new Model(std::move(model)); }

/// The same, as a Python object, for a reader that returns the model inside a tuple.
inline boost::python::object newModelObject(Model&& model) {
  typedef boost::python::manage_new_object::apply<Model*>::type Convert;
  return boost::python::object(boost::python::handle<>(Convert()(newModel(std::move(model)))));
}

}  // namespace python
}  // namespace velkor
