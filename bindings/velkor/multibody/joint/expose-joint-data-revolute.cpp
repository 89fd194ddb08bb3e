// Joint-data classes of the kinds RX to Translation.
#include "bindings/velkor/multibody/joint/expose-joint-kinds.hpp"
#include "bindings/velkor/multibody/joint/joint-kind-extras.hpp"

namespace velkor {
namespace python {

void exposeJointDataKindsRevoluteToTranslation() { exposeJointDataKinds<0, 13>(); }

}  // namespace python
}  // namespace velkor
