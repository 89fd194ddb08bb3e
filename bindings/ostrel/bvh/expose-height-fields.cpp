// HeightFieldOBBRSS and HeightFieldAABB: one registration template over the bounding-volume kind, and
// their nodes (handed out as copies: a load or a new height field may replace the node storage).
#include <boost/python.hpp>
#include <string>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/serialization/archive-methods.hpp"
#include "bindings/ostrel/shape/shape-members.hpp"
#include "ostrel/serialization/height-field.hpp"
#include "vexil/reinit.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_height_fields {

// The constructor with three arguments: it passes 0 as the fourth one, so (2, 1, heights) builds
// the same field as (2, 1, heights, 0). make_constructor installs the returned pointer as the
// holder of the new Python object.
template <typename BV>
std::shared_ptr<HeightField<BV>> makeHeightField(Scalar x_dim, Scalar y_dim, const MatrixXs& heights) {
  return std::make_shared<HeightField<BV>>(x_dim, y_dim, heights, 0.);
}

// The node is a snapshot: one fetched before updateHeights does not follow the change and has to
// be fetched again.
template <typename BV>
HFNode<BV> getBV(const HeightField<BV>& self, unsigned int index) {
  return self.getBV(index);
}

// This and the two grid getters return by value, so the array in Python has its own numbers: it
// stays valid after the field is gone, and writing to it does not alter the field.
template <typename BV>
MatrixXs getHeights(const HeightField<BV>& self) { return self.getHeights(); }
template <typename BV>
VecXs getXGrid(const HeightField<BV>& self) { return self.getXGrid(); }
template <typename BV>
VecXs getYGrid(const HeightField<BV>& self) { return self.getYGrid(); }

// Registers two classes for the bounding volume BV, the node and the height field that returns it.
template <typename BV>
void exposeHeightField(const std::string& bv_name) {
  typedef HeightField<BV> HF;
  typedef HFNode<BV> Node;
  // HFNode<BV> is a distinct C++ type for each BV and needs its own Python class, such as
  // HFNodeAABB; without it getBV would have no conversion for its result.
  const std::string node_name = "HFNode" + bv_name;
  // Nodes come from getBV only, and their members are read-only because a write would reach just
  // the copy.
  bp::class_<Node>(node_name.c_str(), "A node of a height field (a copy): the cells it covers and their top.",
                   bp::no_init)
      .def_readonly("first_child", &Node::first_child)
      .def_readonly("x_id", &Node::x_id)
      .def_readonly("x_size", &Node::x_size)
      .def_readonly("y_id", &Node::y_id)
      .def_readonly("y_size", &Node::y_size)
      .def_readonly("max_height", &Node::max_height)
      .def_readonly("contact_active_faces", &Node::contact_active_faces);

  const std::string name = "HeightField" + bv_name;
  vexil::keepOldValueOnReinit<HF>();  // collision and geometry objects keep its address
  // The constructors take 0, 1, 3 or 4 arguments, so the argument count alone selects one.
  bp::class_<HF, bp::bases<CollisionGeometry>, std::shared_ptr<HF>>(name.c_str(), "", bp::no_init)
      .def(bp::init<>(""))
      .def(bp::init<const HF&>(""))
      .def(bp::init<Scalar, Scalar, const MatrixXs&, Scalar>(""))
      .def("__init__", bp::make_constructor(&makeHeightField<BV>), "")
      .def("getXDim", &HF::getXDim, "")
      .def("getYDim", &HF::getYDim, "")
      .def("getMinHeight", &HF::getMinHeight, "")
      .def("getMaxHeight", &HF::getMaxHeight, "")
      .def("getNodeType", &HF::getNodeType, "")
      .def("updateHeights", &HF::updateHeights, "")
      .def(CloneVisitor<HF>())
      .def("getXGrid", &getXGrid<BV>, "")
      .def("getYGrid", &getYGrid<BV>, "")
      .def("getHeights", &getHeights<BV>, "")
      .def("getBV", &getBV<BV>, "")
      .def(Archivable<HF>())
      .def(IdentityVisitor<HF>());
}

}  // namespace expose_height_fields

// A further bounding volume needs a line here; its text becomes the suffix of both class names.
void exposeHeightFields() {
  using namespace expose_height_fields;
  exposeHeightField<OBBRSS>("OBBRSS");
  exposeHeightField<AABB>("AABB");
}

}  // namespace python
}  // namespace ostrel
