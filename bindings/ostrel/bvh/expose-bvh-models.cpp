// BVHModelOBB and BVHModelOBBRSS: one registration template over the bounding-volume kind.
#include <boost/python.hpp>
#include <string>

#include "vexil/reinit.hpp"
#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/serialization/archive-methods.hpp"
#include "bindings/ostrel/shape/shape-members.hpp"
#include "ostrel/serialization/bvh-model.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_bvh_models {

// Registers one model class for the bounding volume BV; the vertex access and the building calls
// are inherited from BVHModelBase.
template <typename BV>
void exposeBVHModel(const std::string& bv_name) {
  typedef BVHModel<BV> Model;
  // The suffix completes the Python name: "OBB" gives BVHModelOBB.
  const std::string name = "BVHModel" + bv_name;
  vexil::keepOldValueOnReinit<Model>();  // collision objects and managers keep its address
  // The shared_ptr holder lets a Python model be passed where native code takes a shared pointer
  // to one of its bases.
  bp::class_<Model, bp::bases<BVHModelBase>, std::shared_ptr<Model>>(name.c_str(), "", bp::no_init)
      .def(bp::init<>(""))
      .def(bp::init<const Model&>(""))
      .def("getNumBVs", &Model::getNumBVs, "")
      .def("makeParentRelative", &Model::makeParentRelative, "")
      .def("memUsage", &Model::memUsage, "")
      .def(CloneVisitor<Model>())
      .def(Archivable<Model>())
      .def(IdentityVisitor<Model>());
}

}  // namespace expose_bvh_models

void exposeBVHModels() {
  using namespace expose_bvh_models;
  // The base goes first: registering a class whose base has no Python class yet raises an error.
  exposeBVHModelBase();
  exposeBVHModel<OBB>("OBB");
  exposeBVHModel<OBBRSS>("OBBRSS");
}

}  // namespace python
}  // namespace ostrel
