// buildGeomFromSdf: nine forms, a new geometry model or the caller's one extended.
#include <boost/python.hpp>

#include "bindings/common/keep-value.hpp"
#include "bindings/velkor/multibody/geometry.hpp"
#include "bindings/velkor/parsers/new-model.hpp"
#include "bindings/velkor/parsers/parsers.hpp"
#include "bindings/velkor/utils/path.hpp"
#include "velkor/parsers/sdf.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_sdf_geometry {
typedef std::shared_ptr<ostrel::MeshLoader> LoaderPtr;
typedef std::vector<std::string> Strings;

Strings packageDir(const bp::object& dir) {
  if (PyList_Check(dir.ptr())) return pathListToStrings(dir);
  return {pathToString(dir)};
}

GeometryModel& fill(const Model& model, const std::string& path, GeometryType type, GeometryModel& geom_model,
                    const Strings& dirs, const LoaderPtr& loader) {
  detachGeometryModelViews(geom_model);  // the objects read are added to the model
  return sdf::buildGeom(model, path, type, geom_model, dirs, loader);
}

// The root link is the file's link that no joint moves; a given one is not needed: every link is read.
bp::object g1(const Model& m, const bp::object& f, GeometryType t) {
  GeometryModel g;
  fill(m, pathToString(f), t, g, {""}, nullptr);
  return ownedObject(std::move(g));
}
bp::object g2(const Model& m, const bp::object& f, GeometryType t, const std::string&, const bp::object& d) {
  const Strings dirs = packageDir(d);
  GeometryModel g;
  fill(m, pathToString(f), t, g, dirs, nullptr);
  return ownedObject(std::move(g));
}
bp::object g3(const Model& m, const bp::object& f, GeometryType t, const std::string&) {
  GeometryModel g;
  fill(m, pathToString(f), t, g, {""}, nullptr);
  return ownedObject(std::move(g));
}
GeometryModel& g4(const Model& m, const bp::object& f, GeometryType t, GeometryModel& g, const std::string&) {
  return fill(m, pathToString(f), t, g, {}, nullptr);
}
GeometryModel& g5(const Model& m, const bp::object& f, GeometryType t, GeometryModel& g, const std::string&,
                  const bp::object& d) {
  const Strings dirs = packageDir(d);
  return fill(m, pathToString(f), t, g, dirs, nullptr);
}
bp::object g6(const Model& m, const bp::object& f, GeometryType t, const std::string&, const bp::object& d,
                 const LoaderPtr& l) {
  const Strings dirs = packageDir(d);
  GeometryModel g;
  fill(m, pathToString(f), t, g, dirs, l);
  return ownedObject(std::move(g));
}
GeometryModel& g7(const Model& m, const bp::object& f, GeometryType t, GeometryModel& g, const std::string&,
                  const bp::object& d, const LoaderPtr& l) {
  const Strings dirs = packageDir(d);
  return fill(m, pathToString(f), t, g, dirs, l);
}
bp::object g8(const Model& m, const bp::object& f, GeometryType t, const std::string&, const LoaderPtr& l) {
  GeometryModel g;
  fill(m, pathToString(f), t, g, {}, l);
  return ownedObject(std::move(g));
}
GeometryModel& g9(const Model& m, const bp::object& f, GeometryType t, GeometryModel& g, const std::string&,
                  const LoaderPtr& l) {
  return fill(m, pathToString(f), t, g, {}, l);
}

const std::string R =
    "Parse the SDF file given as input looking for the geometry of the given input model and\nreturn a "
    "GeometryModel containing either the collision geometries (GeometryType.COLLISION) or the visual geometries "
    "(GeometryType.VISUAL).\nParameters:\n";
const std::string S =
    "Parse the SDF file given as input looking for the geometry of the given input model and\nand store either "
    "the collision geometries (GeometryType.COLLISION) or the visual geometries (GeometryType.VISUAL) in the "
    "geom_model given as input.\nParameters:\n";
const std::string C =
    "\tmodel: model of the robot\n\tsdf_filename: path to the SDF file containing the model of the robot\n\t"
    "geom_type: type of geometry to extract from the SDF file (either the VISUAL for display or the COLLISION "
    "for collision detection).\n";
const std::string G = "\tgeom_model: reference where to store the parsed information\n";
const std::string P =
    "\tpackage_dir: path or vector of path pointing to the folder containing the meshes of the robot\n";
const std::string P1 = "\tpackage_dir: path pointing to the folder containing the meshes of the robot\n";
const std::string M = "\tmesh_loader: an dorn-quib mesh loader (to load only once the related geometries).";
const std::string N = "Note:\nThis function does not take any hint concerning the location of the meshes of the robot.";
}  // namespace expose_sdf_geometry

void exposeSdfGeometry() {
  using namespace expose_sdf_geometry;
  typedef ReturnArgumentReference<GeometryModel, 4> SameModel;
  const bp::arg m("model"), f("sdf_filename"), t("geom_type"), g("geom_model"), r("root_link_name"),
      d("package_dir"), l("mesh_loader");
  bp::def("buildGeomFromSdf", &g1, (m, f, t), (R + C).c_str());
  bp::def("buildGeomFromSdf", &g2, (m, f, t, r, d), (R + C + P).c_str());
  bp::def("buildGeomFromSdf", &g3, (m, f, t, r), (R + C + N).c_str());
  bp::def("buildGeomFromSdf", &g4, (m, f, t, g, r), (S + C + G + N).c_str(), SameModel());
  bp::def("buildGeomFromSdf", &g5, (m, f, t, g, r, d), (S + C + G + P).c_str(), SameModel());
  bp::def("buildGeomFromSdf", &g6, (m, f, t, r, d, l), (R + C + P1 + M).c_str());
  bp::def("buildGeomFromSdf", &g7, (m, f, t, g, r, d, l), (S + C + G + P + M).c_str(), SameModel());
  bp::def("buildGeomFromSdf", &g8, (m, f, t, r, l), (R + C + M + "\n" + N).c_str());
  bp::def("buildGeomFromSdf", &g9, (m, f, t, g, r, l), (S + C + G + M + "\n" + N).c_str(), SameModel());
}

}  // namespace python
}  // namespace velkor
