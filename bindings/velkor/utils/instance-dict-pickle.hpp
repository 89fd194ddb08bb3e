#pragma once
// Pickling of value classes that are rebuilt from `__getinitargs__`: attributes set on an instance from Python
// travel as the state, a 1-tuple holding the instance dictionary. Python 3.11 gives every object a
// `__getstate__`, so without a state of the class's own Boost.Python refuses to pickle an instance that
// carries attributes ("Incomplete pickle support").

#include <boost/python.hpp>

namespace velkor {
namespace python {

struct InstanceDictPickleSuite : boost::python::pickle_suite {
  static boost::python::tuple getstate(boost::python::object self) {
    return boost::python::make_tuple(self.attr("__dict__"));
  }
  static void setstate(boost::python::object self, boost::python::tuple state) {
    namespace bp = boost::python;
    if (bp::len(state) == 0) return;
    bp::extract<bp::dict> attributes(state[0]);
    if (!attributes.check()) {
      PyErr_SetString(PyExc_TypeError, "the state of a pickled instance holds its attribute dictionary");
      bp::throw_error_already_set();
    }
    self.attr("__dict__").attr("update")(attributes());
  }
  static bool getstate_manages_dict() { return true; }
};

}  // namespace python
}  // namespace velkor
