// Joint-model classes RevoluteUnboundedUnaligned, HX, HY, HZ, HelicalUnaligned, Universal, Composite, Mimic.
#include "bindings/velkor/multibody/joint/expose-joint-kinds.hpp"
#include "bindings/velkor/multibody/joint/joint-kind-extras.hpp"

namespace velkor {
namespace python {

void exposeJointModelKindsHelicalToMimic() { exposeJointModelKinds<16, 24>(); }

}  // namespace python
}  // namespace velkor
