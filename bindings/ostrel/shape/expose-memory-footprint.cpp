// computeMemoryFootprint: the size of a primitive shape object, or the storage a BVH model counts.
#include <boost/python.hpp>
#include <cstdint>

#include "bindings/ostrel/fwd.hpp"
#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/shape/geometric-shapes.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_memory_footprint {
/// The size of the shape's own object; nothing it might own elsewhere is added.
template <typename T>
std::uint64_t footprint(const T&) {
  return sizeof(T);
}

/// What the model counts for its own storage (never negative).
template <typename BV>
std::uint64_t modelFootprint(const BVHModel<BV>& model) {
  return static_cast<std::uint64_t>(model.memUsage(false));
}
}  // namespace expose_memory_footprint

void exposeMemoryFootprint() {
  using namespace expose_memory_footprint;
  bp::def("computeMemoryFootprint", &footprint<Sphere>, "");
  bp::def("computeMemoryFootprint", &footprint<Ellipsoid>, "");
  bp::def("computeMemoryFootprint", &footprint<Cone>, "");
  bp::def("computeMemoryFootprint", &footprint<Capsule>, "");
  bp::def("computeMemoryFootprint", &footprint<Cylinder>, "");
  bp::def("computeMemoryFootprint", &footprint<Box>, "");
  bp::def("computeMemoryFootprint", &footprint<Plane>, "");
  bp::def("computeMemoryFootprint", &footprint<Halfspace>, "");
  bp::def("computeMemoryFootprint", &footprint<TriangleP>, "");
  bp::def("computeMemoryFootprint", &modelFootprint<OBB>, "");
  bp::def("computeMemoryFootprint", &modelFootprint<RSS>, "");
  bp::def("computeMemoryFootprint", &modelFootprint<OBBRSS>, "");
}

}  // namespace python
}  // namespace ostrel
