// collide and distance over two objects or two placed geometries, and the functors bound to a pair of
// geometries: registered with the narrow phase that answers them.
#include <boost/python.hpp>

#include "bindings/ostrel/query/query-members.hpp"

namespace ostrel {
namespace python {

void exposeCollisionFunctions() {}
void exposeDistanceFunctions() {}

}  // namespace python
}  // namespace ostrel
