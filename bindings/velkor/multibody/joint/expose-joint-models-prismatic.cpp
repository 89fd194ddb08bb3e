// Joint-model classes PX, PY, PZ, PrismaticUnaligned, Translation, RUBX, RUBY, RUBZ.
#include "bindings/velkor/multibody/joint/expose-joint-kinds.hpp"
#include "bindings/velkor/multibody/joint/joint-kind-extras.hpp"

namespace velkor {
namespace python {

void exposeJointModelKindsPrismaticToUnbounded() { exposeJointModelKinds<8, 16>(); }

}  // namespace python
}  // namespace velkor
