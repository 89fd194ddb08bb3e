// buildGeomFromUrdf and buildGeomFromUrdfString: a new geometry model, or the caller's one extended.
#include <boost/python.hpp>
#include <fstream>

#include "bindings/velkor/multibody/geometry.hpp"
#include "bindings/velkor/parsers/new-model.hpp"
#include "bindings/velkor/parsers/parsers.hpp"
#include "bindings/velkor/utils/path.hpp"
#include "velkor/parsers/urdf-geometry.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_urdf_geometry {

// Accepts three shapes: None gives no folders, a list is converted entry by entry, and anything
// else counts as one path. So "meshes" gives one folder and ["a", "b"] gives two. A tuple is not a
// list for PyList_Check and goes to pathToString as a single value.
std::vector<std::string> packageDirs(const bp::object& dirs) {
  if (dirs.is_none()) return {};
  if (PyList_Check(dirs.ptr())) return pathListToStrings(dirs);
  return {pathToString(dirs)};
}

// None becomes a null pointer, which is passed on to the URDF reader as the sign that the caller
// gave no loader.
std::shared_ptr<ostrel::MeshLoader> meshLoader(const bp::object& loader) {
  if (loader.is_none()) return nullptr;
  return bp::extract<std::shared_ptr<ostrel::MeshLoader>>(loader)();  // TypeError when it is no loader
}

/// Reads into `target` through `read(target, package dirs, mesh loader)`, choosing the target and the
/// meaning of the arguments as the older argument order requires.
template <typename Read>
bp::object buildGeom(const bp::object& geometry_model, const bp::object& package_dirs, const bp::object& mesh_loader,
                     Read&& read) {
  // The new model becomes a Python object only after the read has succeeded; if the read throws,
  // the local model is destroyed and the caller gets just the exception.
  if (geometry_model.is_none()) {
    GeometryModel geom_model;
    read(geom_model, packageDirs(package_dirs), meshLoader(mesh_loader));
    return ownedObject(std::move(geom_model));
  }
  // Extracting a reference gives access to the C++ model inside the caller's object, not to a
  // copy, so the read below extends that very model.
  bp::extract<GeometryModel&> given(geometry_model);
  if (given.check()) {
    detachGeometryModelViews(given());  // the objects read are added to the model
    read(given(), packageDirs(package_dirs), meshLoader(mesh_loader));
    // Returns the same Python object that came in, so in Python the result "is" the geometry_model
    // argument.
    return geometry_model;
  }
  // Older argument order: the package folders in the place of geometry_model, the loader after them.
  if (PyErr_WarnEx(PyExc_UserWarning, "You passed package dir(s) via argument geometry_model and provided package_dirs.",
                   1) < 0)
    bp::throw_error_already_set();
  // With the folders in the place of geometry_model, both remaining arguments are candidates for
  // the loader, so at most one of them may be set.
  if (!package_dirs.is_none() && !mesh_loader.is_none())
    throw std::invalid_argument(
        "package_dirs and mesh_loader cannot be both provided since you passed the package dirs via argument "
        "geometry_model.");
  // A positional call (model, urdf, type, dirs, loader) puts the loader into package_dirs and
  // leaves mesh_loader None, so package_dirs is used. With mesh_loader=loader given by keyword,
  // package_dirs is None and mesh_loader is used. With neither, the loader is None and meshLoader
  // returns null.
  const bp::object loader = mesh_loader.is_none() ? package_dirs : mesh_loader;
  GeometryModel geom_model;
  std::vector<std::string> dirs;
  // Only the conversion of the folders is guarded. An argument that is neither a model nor a path
  // is thus reported under the name geometry_model, while errors from the loader or the read keep
  // their own text.
  try {
    dirs = packageDirs(geometry_model);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(std::string("Argument geometry_model should be a GeometryModel (") + e.what() + ")");
  }
  read(geom_model, dirs, meshLoader(loader));
  return ownedObject(std::move(geom_model));
}

bp::object fromFile(const Model& model, const bp::object& urdf_filename, GeometryType geom_type,
                    const bp::object& geometry_model, const bp::object& package_dirs, const bp::object& mesh_loader) {
  const std::string path = pathToString(urdf_filename);
  // Tests only that the file can be opened, not what it contains. It runs before buildGeom, so a
  // wrong path fails before the caller's model is touched or the argument order warning is issued.
  if (!std::ifstream(path)) throw std::invalid_argument(path + " does not seem to be a valid file.");
  // Capturing by reference is enough because buildGeom calls the reader before it returns and does
  // not store it.
  return buildGeom(geometry_model, package_dirs, mesh_loader,
                   [&](GeometryModel& target, const std::vector<std::string>& dirs,
                       const std::shared_ptr<ostrel::MeshLoader>& loader) {
                     urdf::buildGeom(model, path, geom_type, target, dirs, loader);
                   });
}

bp::object fromString(const Model& model, const std::string& urdf_string, GeometryType geom_type,
                      const bp::object& geometry_model, const bp::object& package_dirs, const bp::object& mesh_loader) {
  return buildGeom(geometry_model, package_dirs, mesh_loader,
                   [&](GeometryModel& target, const std::vector<std::string>& dirs,
                       const std::shared_ptr<ostrel::MeshLoader>& loader) {
                     urdf::buildGeomFromXML(model, urdf_string, geom_type, target, dirs, loader);
                   });
}

// Builds the help text shared by both functions; only the name and the description of the source
// argument differ.
std::string docstring(const char* source, const char* description) {
  return std::string(
             "Parse the URDF file given as input looking for the geometry of the given input model and\nand store "
             "either the collision geometries (GeometryType.COLLISION) or the visual geometries "
             "(GeometryType.VISUAL) in a GeometryModel object.\nParameters:\n\tmodel: model of the robot\n\n") +
         source + ": " + description +
         "\n\tgeom_type: type of geometry to extract from the URDF file (either the VISUAL for display or the "
         "COLLISION for collision detection).\n\tgeometry_model: if provided, this geometry model will be used to "
         "store the parsed information instead of creating a new one\n\tpackage_dirs: either a single path or a "
         "vector of paths pointing to folders containing the model of the robot\n\tmesh_loader: an dorn-quib mesh "
         "loader (to load only once the related geometries).\n\nRetuns:\n\ta new GeometryModel if "
         "`geometry_model` is None else `geometry_model` (that has been updated).\n";
}

}  // namespace expose_urdf_geometry

void exposeUrdfGeometry() {
  using namespace expose_urdf_geometry;
  // bp::object() is None, so leaving out geometry_model selects the branch of buildGeom that
  // creates a model. The docstring temporary lives until the end of the whole bp::def statement,
  // so its c_str() stays valid during the registration.
  bp::def("buildGeomFromUrdf", &fromFile,
          (bp::arg("model"), bp::arg("urdf_filename"), bp::arg("geom_type"), bp::arg("geometry_model") = bp::object(),
           bp::arg("package_dirs") = bp::object(), bp::arg("mesh_loader") = bp::object()),
          docstring("urdf_filename", "path to the URDF file containing the model of the robot").c_str());
  bp::def("buildGeomFromUrdfString", &fromString,
          (bp::arg("model"), bp::arg("urdf_string"), bp::arg("geom_type"), bp::arg("geometry_model") = bp::object(),
           bp::arg("package_dirs") = bp::object(), bp::arg("mesh_loader") = bp::object()),
          docstring("urdf_string", "a string containing the URDF model of the robot").c_str());
}

}  // namespace python
}  // namespace velkor
