// Version numbers, version functions and the flags of what this build contains.
#include <boost/python.hpp>

#include "bindings/velkor/fwd.hpp"
#include "velkor/version.hpp"

namespace velkor {
namespace python {

namespace bp = boost::python;

void exposeVersion() {
  // A default-constructed scope is the one being filled, here the module while initModule runs.
  // The attributes are ordinary values set once at import.
  bp::scope().attr("VELKOR_MAJOR_VERSION") = VELKOR_MAJOR_VERSION;
  bp::scope().attr("VELKOR_MINOR_VERSION") = VELKOR_MINOR_VERSION;
  bp::scope().attr("VELKOR_PATCH_VERSION") = VELKOR_PATCH_VERSION;

  // The default is converted to a Python string when def runs, so a call without arguments joins
  // the numbers with a dot.
  bp::def("printVersion", &printVersion, (bp::arg("delimiter") = std::string(".")),
          "Returns the current version of Velkor as a string.\n"
          "The user may specify the delimiter between the different semantic numbers.");
  bp::def("checkVersionAtLeast", &checkVersionAtLeast, (bp::arg("major"), bp::arg("minor"), bp::arg("patch")),
          "Checks if the current version of Velkor is at least the version provided by the input arguments.");
}

void exposeDependencyFlags() {
  // These flags are literals, not derived from build macros, so a change of dependencies reaches
  // Python only by editing them.
  bp::scope().attr("WITH_DORN_QUIB") = true;
  bp::scope().attr("WITH_URDFDOM") = true;
  bp::scope().attr("WITH_CPPAD") = false;
  bp::scope().attr("WITH_OPENMP") = false;
  bp::scope().attr("WITH_SDFORMAT") = true;
}

}  // namespace python
}  // namespace velkor
