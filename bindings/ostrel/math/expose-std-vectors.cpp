// StdVec_Vec3s and StdVec_Triangle: lists of points and of triangles with the vector indexing suite.
//
// A point is read as a view (bindings/common/array-element-access.hpp), a triangle as a proxy (see
// plain-vector.hpp).
#include <boost/python.hpp>
#include <vector>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/common/array-element-access.hpp"
#include "bindings/ostrel/math/plain-vector.hpp"
#include "ostrel/math/triangle.hpp"
#include "ostrel/math/types.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

void exposeStdVectors() {
  exposePlainVector<std::vector<Vec3s>, true>("StdVec_Vec3s",
                                              velkor::python::ArrayElementAccessVisitor<std::vector<Vec3s>, true>());
  exposePlainVector<std::vector<Triangle>, false>("StdVec_Triangle");
}

}  // namespace python
}  // namespace ostrel
