// Registration of the geometry layer, in its fixed order.
#include "bindings/ostrel/fwd.hpp"

namespace ostrel {
namespace python {

void exposeCollisionGeometries() {
  exposeGeometryEnums();
  exposeAABB();  // with translate and rotate
  exposeCollisionGeometry();
  exposeShapes();
  // The BVH model and height-field classes take their places here when they are built.
  exposeMemoryFootprint();
}

}  // namespace python
}  // namespace ostrel
