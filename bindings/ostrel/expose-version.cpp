// Version numbers, version checks and the flags of what this build of the collision library contains.
#include <boost/python.hpp>

#include "bindings/ostrel/fwd.hpp"
#include "ostrel/version.hpp"

namespace ostrel {
namespace python {

namespace bp = boost::python;

// A default-constructed scope is the current one, so these attributes and functions land in the
// module only if this runs while no class scope is open.
void exposeCollisionVersion() {
  bp::scope().attr("__version__") = OSTREL_VERSION_STRING;
  bp::scope().attr("__raw_version__") = OSTREL_VERSION_STRING;
  bp::scope().attr("OSTREL_MAJOR_VERSION") = OSTREL_MAJOR_VERSION;
  bp::scope().attr("OSTREL_MINOR_VERSION") = OSTREL_MINOR_VERSION;
  bp::scope().attr("OSTREL_PATCH_VERSION") = OSTREL_PATCH_VERSION;
  // This flag and the next are macros fixed when the bindings are compiled; they describe the
  // build, not what is installed at run time.
  bp::scope().attr("WITH_QHULL") = OSTREL_HAS_QHULL;
  bp::scope().attr("WITH_OCTOMAP") = OSTREL_HAS_OCTOMAP;

  // No argument has a default: callers give major, minor and patch, by position or by name.
  bp::def("checkVersionAtLeast", &checkCollisionVersionAtLeast, (bp::arg("major"), bp::arg("minor"), bp::arg("patch")),
          "Checks if the current version of ostrel is at least the version provided by the input arguments.");
  bp::def("checkVersionAtMost", &checkCollisionVersionAtMost, (bp::arg("major"), bp::arg("minor"), bp::arg("patch")),
          "Checks if the current version of ostrel is at most the version provided by the input arguments.");
}

}  // namespace python
}  // namespace ostrel
