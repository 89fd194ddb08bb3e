// The enums shared by the algorithms. An enum that another module registered first is only linked.
#include <boost/python.hpp>

#include "bindings/velkor/fwd.hpp"
#include "bindings/common/registered-class.hpp"
#include "velkor/fwd.hpp"

namespace velkor {
namespace python {

namespace bp = boost::python;

void exposeEnums() {
  // Each enum is tested on its own, so some may be linked while others are created here. Where
  // export_values is called, the enumerators also become attributes of the module, so WORLD works
  // as well as ReferenceFrame.WORLD.
  if (!linkRegisteredClass<ReferenceFrame>()) {
    bp::enum_<ReferenceFrame>("ReferenceFrame")
        .value("WORLD", WORLD)
        .value("LOCAL", LOCAL)
        .value("LOCAL_WORLD_ALIGNED", LOCAL_WORLD_ALIGNED)
        .export_values();
  }
  if (!linkRegisteredClass<KinematicLevel>()) {
    bp::enum_<KinematicLevel>("KinematicLevel")
        .value("POSITION", POSITION)
        .value("VELOCITY", VELOCITY)
        .value("ACCELERATION", ACCELERATION)
        .export_values();
  }
  // The values are not exported: this enum also has WORLD and LOCAL, which would replace the
  // ReferenceFrame values of the same names in the module.
  if (!linkRegisteredClass<Convention>()) {
    bp::enum_<Convention>("Convention").value("WORLD", Convention::WORLD).value("LOCAL", Convention::LOCAL);
  }
  if (!linkRegisteredClass<ArgumentPosition>()) {
    bp::enum_<ArgumentPosition>("ArgumentPosition")
        .value("ARG0", ARG0)
        .value("ARG1", ARG1)
        .value("ARG2", ARG2)
        .value("ARG3", ARG3)
        .value("ARG4", ARG4)
        .export_values();
  }
}

}  // namespace python
}  // namespace velkor
