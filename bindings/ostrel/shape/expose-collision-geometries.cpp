// Registration of the geometry layer, in its fixed order.
#include "bindings/ostrel/fwd.hpp"

namespace ostrel {
namespace python {

void exposeCollisionGeometries() {
  exposeGeometryEnums();
  exposeAABB();  // with translate and rotate
  exposeCollisionGeometry();
  exposeShapes();
  exposeBVHModels();  // BVHModelBase, BVHModelOBB, BVHModelOBBRSS
  exposeHeightFields();
  exposeMemoryFootprint();
}

}  // namespace python
}  // namespace ostrel
