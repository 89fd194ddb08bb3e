#pragma once
// Keyword arguments whose default is a ReferenceFrame member.

#include <boost/python.hpp>

#include "velkor/fwd.hpp"

namespace velkor {
namespace python {

/// Stores the enum member of `value` as the default of keyword `kw` and returns the keyword.
/// Needs the ReferenceFrame enum to be registered.
inline boost::python::arg setReferenceFrameDefault(boost::python::arg kw, ReferenceFrame value) {
  kw = value;
  return kw;
}

}  // namespace python
}  // namespace velkor
