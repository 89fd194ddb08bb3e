// Joint-data classes of the kinds RUBX to Universal, then the composite and mimic data.
#include "bindings/velkor/multibody/joint/expose-joint-kinds.hpp"
#include "bindings/velkor/multibody/joint/joint-kind-extras.hpp"

namespace velkor {
namespace python {

void exposeJointDataKindsUnboundedToMimic() { exposeJointDataKinds<13, 24>(); }

}  // namespace python
}  // namespace velkor
