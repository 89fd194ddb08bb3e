// The geometry classes, registered in order: each step relies on the classes of the steps before it.
#include <boost/python.hpp>

#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/multibody/geometry.hpp"
#include "bindings/common/std-vector.hpp"

namespace velkor {
namespace python {

void exposeGeometry() {
  exposeGeometryObject();
  exposeStdVector<GeometryObjectVector>("StdVec_GeometryObject", "");
  exposeCollisionPair();
  exposeGeometryModel();
  exposeGeometryData();
}

}  // namespace python
}  // namespace velkor
