// Joint-model classes RX, RY, RZ, FreeFlyer, Planar, RevoluteUnaligned, Spherical, SphericalZYX.
#include "bindings/velkor/multibody/joint/expose-joint-kinds.hpp"
#include "bindings/velkor/multibody/joint/joint-kind-extras.hpp"

namespace velkor {
namespace python {

void exposeJointModelKindsRevoluteToSpherical() { exposeJointModelKinds<0, 8>(); }

}  // namespace python
}  // namespace velkor
