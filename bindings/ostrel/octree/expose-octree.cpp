// OcTree, makeOctree and StdVec_Vec6, the vector of the octree's boxes.
#include <boost/python.hpp>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/shape/shape-members.hpp"
#include "bindings/common/std-vector.hpp"
#include "ostrel/octree/octree.hpp"
#include "vexil/eigen-register.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_octree {

std::shared_ptr<OcTree> makeTree(Scalar resolution) { return std::make_shared<OcTree>(resolution); }

bp::object tobytes(const OcTree& self) {
  const std::vector<std::uint8_t> bytes = self.tobytes();
  PyObject* result = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<Py_ssize_t>(bytes.size()));
  if (result == nullptr) bp::throw_error_already_set();
  return bp::object(bp::handle<>(result));
}

std::shared_ptr<OcTree> makeOctreeFromArray(const Matrixx3s& points, Scalar resolution) {
  return makeOctree(points, resolution);
}

}  // namespace expose_octree

void exposeOcTree() {
  using namespace expose_octree;
  bp::class_<OcTree, bp::bases<CollisionGeometry>, std::shared_ptr<OcTree>>("OcTree", "", bp::no_init)
      .def("__init__", bp::make_constructor(&makeTree), "")
      .def(CloneVisitor<OcTree>())
      .def("getTreeDepth", &OcTree::getTreeDepth, "")
      .def("size", &OcTree::size, "")
      .def("getResolution", &OcTree::getResolution, "")
      .def("getOccupancyThres", &OcTree::getOccupancyThres, "")
      .def("getFreeThres", &OcTree::getFreeThres, "")
      .def("getDefaultOccupancy", &OcTree::getDefaultOccupancy, "")
      .def("setCellDefaultOccupancy", &OcTree::setCellDefaultOccupancy, "")
      .def("setOccupancyThres", &OcTree::setOccupancyThres, "")
      .def("setFreeThres", &OcTree::setFreeThres, "")
      .def("getRootBV", &OcTree::getRootBV, "")
      .def("toBoxes", &OcTree::toBoxes, "")
      .def("tobytes", &tobytes, "");
  bp::def("makeOctree", &makeOctreeFromArray, "");

  vexil::registerMatrixConverters<Vector6s>();
  // makeOctree's point cloud: N rows of three numbers.
  if (!vexil::hasToPython<Matrixx3s>()) vexil::registerMatrixConverters<Matrixx3s>();
  // The boxes cross by value: an element read by index, by iteration or through tolist is a new array.
  velkor::python::exposeStdVector<std::vector<Vector6s>, true>("StdVec_Vec6", "");
}

}  // namespace python
}  // namespace ostrel
