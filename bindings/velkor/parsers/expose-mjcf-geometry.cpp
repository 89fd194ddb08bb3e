// buildGeomFromMJCF: the geoms of an MJCF file as a geometry model of a model built from it.
#include <boost/python.hpp>

#include "bindings/velkor/parsers/new-model.hpp"
#include "bindings/velkor/parsers/parsers.hpp"
#include "bindings/velkor/utils/path.hpp"
#include "velkor/parsers/mjcf.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_mjcf_geometry {
bp::object parseMjcfGeometry(const Model& model, const bp::object& filename, GeometryType type) {
  return ownedObject(mjcf::buildGeom(model, pathToString(filename), type));
}
// The loader is taken as an instance (None does not convert: the overload does not match), then shared.
bp::object parseMjcfGeometryWithLoader(const Model& model, const bp::object& filename, GeometryType type,
                                          bp::back_reference<ostrel::MeshLoader&> mesh_loader) {
  bp::extract<std::shared_ptr<ostrel::MeshLoader>> shared(mesh_loader.source());
  return ownedObject(mjcf::buildGeom(model, pathToString(filename), type, shared()));
}

const char* const kDoc =
    "Parse the Mjcf file given as input looking for the geometry of the given input model and\nreturn a "
    "GeometryModel containing either the collision geometries (GeometryType.COLLISION) or the visual geometries "
    "(GeometryType.VISUAL).\nParameters:\n\tmodel: model of the robot\n\tfilename: path to the mjcf file "
    "containing the model of the robot\n\tgeom_type: type of geometry to extract from the mjcf file (either the "
    "VISUAL for display or the COLLISION for collision detection).\n";
}  // namespace expose_mjcf_geometry

void exposeMjcfGeometry() {
  using namespace expose_mjcf_geometry;
  bp::def("buildGeomFromMJCF", &parseMjcfGeometry, (bp::arg("model"), bp::arg("mjcf_filename"), bp::arg("geom_type")),
          kDoc);
  bp::def("buildGeomFromMJCF", &parseMjcfGeometryWithLoader,
          (bp::arg("model"), bp::arg("mjcf_filename"), bp::arg("geom_type"), bp::arg("mesh_loader")),
          (std::string(kDoc) + "\tmesh_loader: an dorn-quib mesh loader (to load only once the related "
                               "geometries).\n").c_str());
}

}  // namespace python
}  // namespace velkor
