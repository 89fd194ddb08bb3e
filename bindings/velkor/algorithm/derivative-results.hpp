#pragma once
// The tuples of Data members that the dynamics derivatives return: each item views the member (shared-memory
// switch on) and keeps the Python Data alive, or is a copy (switch off).
#include <boost/python.hpp>

#include "bindings/velkor/multibody/expose-data.hpp"

namespace velkor {
namespace python {

template <typename M1, typename M2, typename M3>
boost::python::tuple dataMembersTuple(boost::python::back_reference<Data&> data, M1& m1, M2& m2, M3& m3) {
  namespace bp = boost::python;
  PyObject* owner = data.source().ptr();
  const bp::object a(bp::handle<>(dataMemberToNumpy(data.get(), m1, owner)));
  const bp::object b(bp::handle<>(dataMemberToNumpy(data.get(), m2, owner)));
  const bp::object c(bp::handle<>(dataMemberToNumpy(data.get(), m3, owner)));
  return bp::make_tuple(a, b, c);
}

}  // namespace python
}  // namespace velkor
