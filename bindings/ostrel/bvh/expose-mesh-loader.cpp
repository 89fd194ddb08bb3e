// MeshLoader and CachedMeshLoader: mesh files into BVH models.
#include <boost/python.hpp>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/shape/shape-members.hpp"
#include "ostrel/mesh/mesh-loader.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_mesh_loader {

// The loader's own reading, not an override of a derived loader.
std::shared_ptr<BVHModelBase> loadMeshScaled(MeshLoader& self, const std::string& filename, const Vec3s& scale) {
  // The qualified name switches off virtual dispatch. CachedMeshLoader registers no load of its
  // own and inherits this one, so a call on it from Python runs MeshLoader::load too.
  return self.MeshLoader::load(filename, scale);
}
// The form without a scale: it passes (1, 1, 1), which keeps the file's dimensions.
std::shared_ptr<BVHModelBase> loadMeshUnitScale(MeshLoader& self, const std::string& filename) {
  return self.MeshLoader::load(filename, Vec3s::Ones());
}

}  // namespace expose_mesh_loader

void exposeMeshLoader() {
  using namespace expose_mesh_loader;
  // Skips only this class when the process already has it, since CachedMeshLoader is checked on
  // its own below. MeshLoader must come first in either case, as the base of the other class.
  if (!linkRegisteredClass<MeshLoader>()) {
    bp::class_<MeshLoader, std::shared_ptr<MeshLoader>>("MeshLoader", "", bp::no_init)
        .def(bp::init<const NODE_TYPE&>((bp::arg("self"), bp::arg("node_type")), ""))
        .def(bp::init<>(bp::arg("self"), ""))
        .def("load", &loadMeshScaled, (bp::arg("self"), bp::arg("filename"), bp::arg("scale")), "")
        .def("load", &loadMeshUnitScale, (bp::arg("self"), bp::arg("filename")), "")
        .def("loadOctree", &MeshLoader::loadOctree, "");
  }
  // Returning is fine here because nothing is left to register after this class.
  if (linkRegisteredClass<CachedMeshLoader>()) return;
  bp::class_<CachedMeshLoader, bp::bases<MeshLoader>, std::shared_ptr<CachedMeshLoader>>("CachedMeshLoader", "",
                                                                                         bp::no_init)
      .def(bp::init<const NODE_TYPE&>((bp::arg("self"), bp::arg("node_type")), ""))
      .def(bp::init<>(bp::arg("self"), ""));
}

}  // namespace python
}  // namespace ostrel
