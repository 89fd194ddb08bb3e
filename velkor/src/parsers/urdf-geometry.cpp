// URDF geometry reader over urdfdom.
#include "velkor/parsers/urdf-geometry.hpp"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <console_bridge/console.h>
#include <urdf_parser/urdf_parser.h>

#include "ostrel/shape/box.hpp"
#include "ostrel/shape/cylinder.hpp"
#include "ostrel/shape/sphere.hpp"
#include "velkor/parsers/all-or-nothing.hpp"
#include "velkor/parsers/mesh-path.hpp"
#include "reader-checks.hpp"
#include "urdfdom-parse.hpp"

namespace velkor {
namespace urdf {
namespace details {

// Turns the visual or collision elements of a URDF text into GeometryObjects attached to the
// joints of an existing Model. Both entry points pass a stream to parseTreeForGeom, which has it
// parsed by urdfdom, then reads the root link and the links below it depth first. Each element is
// placed through the body frame that bears its link's name, so the model must already hold a BODY
// frame for every link that carries geometry. The objects gather in a local vector and reach the
// geometry model only once the whole tree has been read.
Frame UrdfGeomVisitor::getBodyFrame(const std::string& link_name, FrameIndex& fid) const {
  // With a single match, the index used below is the one this call leaves in fid; with several,
  // getFrameId replaces it.
  const std::size_t matches = frame_index_.count(model.frames, link_name, BODY, fid);
  if (matches == 0) throw std::invalid_argument("No link " + link_name + " in model");
  // The model's own look-up raises its message for several bodies of one name.
  if (matches > 1) fid = model.getFrameId(link_name, BODY);
  if (model.frames[fid].type != BODY)
    throw std::invalid_argument("The following check on the input argument has failed: model.frames[fid].type == BODY");
  return model.frames[fid];
}

namespace {

// State shared by the elements of one document. It is filled by brace initialization, so the order
// of the fields must match the list in parseTreeForGeom, and its references bind it to the
// lifetime of that call's arguments and locals.
struct GeometryReader {
  const UrdfGeomVisitorBase& visitor;
  GeometryType type;
  GeometryObjectVector& objects;
  const std::vector<std::string>& package_dirs;
  std::shared_ptr<ostrel::MeshLoader> loader;
  std::string source, folder;

  [[noreturn]] void fail(const std::string& what) const { throw std::invalid_argument("URDF " + source + ": " + what); }

  double finite(double v, const std::string& where) const {
    if (!std::isfinite(v)) fail(where + " is not a finite number");
    return v;
  }

  SE3 placementOf(const ::urdf::Pose& pose, const std::string& where) const {
    // The rotation is stored w first, so indices 3 to 6 match the argument order of
    // quaternionRotation below.
    const double values[7] = {pose.position.x, pose.position.y, pose.position.z, pose.rotation.w,
                              pose.rotation.x, pose.rotation.y, pose.rotation.z};
    for (double v : values) finite(v, where + " origin");
    return SE3(parsers::quaternionRotation(values[3], values[4], values[5], values[6], "URDF " + source, where),
               Eigen::Vector3d(values[0], values[1], values[2]));
  }

  void add(const ::urdf::Link& link, const ::urdf::GeometrySharedPtr& geometry, const ::urdf::Pose& origin,
           const ::urdf::MaterialSharedPtr& material, std::size_t k) {
    // k counts within one array of one link, from zero: the two visuals of link 'arm' become arm_0
    // and arm_1.
    const std::string name = link.name + "_" + std::to_string(k);
    const std::string where = "link '" + link.name + "' geometry " + std::to_string(k);
    if (!geometry) fail(where + ": no geometry");
    FrameIndex fid = 0;
    const Frame frame = visitor.getBodyFrame(link.name, fid);
    const std::string prefix = "URDF " + source;
    // The origin is given in the link's frame, while the object needs its pose relative to the
    // parent joint. Without rotations, a link frame 0.5 along x from its joint and an origin at x
    // = 0.2 give x = 0.7. The product is checked too, since finite factors can still overflow.
    const SE3 placement = parsers::checkPlacement(SE3(frame.placement * placementOf(origin, where)), prefix, where);
    const auto size = [&](double value, const char* what) { return parsers::checkSize(value, prefix, where, what); };
    GeometryObject::CollisionGeometryPtr shape;
    std::string mesh_path;
    Eigen::Vector3d scale = Eigen::Vector3d::Ones();
    switch (geometry->type) {
      case ::urdf::Geometry::BOX: {
        const auto& box = static_cast<const ::urdf::Box&>(*geometry);
        shape = std::make_shared<ostrel::Box>(size(box.dim.x, "box size x"), size(box.dim.y, "box size y"),
                                              size(box.dim.z, "box size z"));
        break;
      }
      case ::urdf::Geometry::CYLINDER: {
        const auto& cylinder = static_cast<const ::urdf::Cylinder&>(*geometry);
        shape = std::make_shared<ostrel::Cylinder>(size(cylinder.radius, "cylinder radius"),
                                                   size(cylinder.length, "cylinder length"));
        break;
      }
      case ::urdf::Geometry::SPHERE:
        shape = std::make_shared<ostrel::Sphere>(size(static_cast<const ::urdf::Sphere&>(*geometry).radius,
                                                      "sphere radius"));
        break;
      case ::urdf::Geometry::MESH: {
        const auto& mesh = static_cast<const ::urdf::Mesh&>(*geometry);
        scale << mesh.scale.x, mesh.scale.y, mesh.scale.z;
        parsers::checkScale(scale, prefix, where);
        mesh_path = resolveMeshPath(mesh.filename, folder, package_dirs, source);
        // Without a caller's loader each mesh gets a temporary one, so nothing a loader holds is
        // shared between meshes.
        shape = (loader ? loader : std::make_shared<ostrel::MeshLoader>())->load(mesh_path, scale);
        break;
      }
      default:
        // fail does not return, so an unhandled type cannot reach push_back with a null shape.
        fail(where + ": unknown geometry type");
    }
    // Opaque black unless a material is given; collision elements pass none and keep it.
    Eigen::Vector4d color(0, 0, 0, 1);
    if (material) color << material->color.r, material->color.g, material->color.b, material->color.a;
    objects.push_back(GeometryObject(name, frame.parentJoint, fid, placement, shape, mesh_path, scale, false, color));
  }

  void addLink(const ::urdf::Link& link) {
    // Any type other than VISUAL reads the collision elements.
    if (type == VISUAL) {
      for (std::size_t k = 0; k < link.visual_array.size(); ++k)
        add(link, link.visual_array[k]->geometry, link.visual_array[k]->origin, link.visual_array[k]->material, k);
    } else {
      for (std::size_t k = 0; k < link.collision_array.size(); ++k)
        add(link, link.collision_array[k]->geometry, link.collision_array[k]->origin, nullptr, k);
    }
  }
};

}  // namespace

void parseTreeForGeom(const UrdfGeomVisitorBase& visitor, std::istream& stream, GeometryType type,
                      GeometryModel& geom_model, const std::vector<std::string>& package_dirs,
                      std::shared_ptr<ostrel::MeshLoader> mesh_loader, const std::string& source,
                      const std::string& folder) {
  std::ostringstream text;
  text << stream.rdbuf();
  const ::urdf::ModelInterfaceSharedPtr robot = parseWithErrors(text.str(), source);
  GeometryObjectVector objects;
  GeometryReader reader{visitor, type, objects, package_dirs, mesh_loader, source, folder};
  // walkJoints reports only child links, so the root's own geometry has to be added here.
  reader.addLink(*robot->getRoot());
  walkJoints(*robot, *robot->getRoot(), [&](const ::urdf::Joint&, const ::urdf::Link& child) {
    reader.addLink(child);
    return true;
  });
  // Reached only if no element was refused: an exception during the walk discards the local vector
  // and leaves geom_model as it was.
  geom_model.addGeometryObjects(objects);
}

}  // namespace details

GeometryModel& buildGeom(const Model& model, const std::string& filename, GeometryType type,
                         GeometryModel& geom_model, const std::vector<std::string>& package_dirs,
                         std::shared_ptr<ostrel::MeshLoader> mesh_loader) {
  std::ifstream file(filename);
  if (!file) throw std::invalid_argument(filename + " does not seem to be a valid file.");
  return buildAllOrNothing(geom_model, [&](GeometryModel& work) {
    details::UrdfGeomVisitor visitor(model);
    parsers::namingFile("URDF " + filename, filename, [&] {
      // The file's folder goes along so that resolveMeshPath can use it for mesh names.
      details::parseTreeForGeom(visitor, file, type, work, package_dirs, mesh_loader, filename, folderOf(filename));
    });
  });
}

GeometryModel& buildGeomFromXML(const Model& model, const std::string& xml, GeometryType type,
                                GeometryModel& geom_model, const std::vector<std::string>& package_dirs,
                                std::shared_ptr<ostrel::MeshLoader> mesh_loader) {
  std::istringstream stream(xml);
  return buildAllOrNothing(geom_model, [&](GeometryModel& work) {
    details::UrdfGeomVisitor visitor(model);
    // Source and folder are left to their default arguments here, as the text comes from no file.
    parsers::namingFile("URDF XML string", "XML string",
                        [&] { details::parseTreeForGeom(visitor, stream, type, work, package_dirs, mesh_loader); });
  });
}

}  // namespace urdf
}  // namespace velkor
