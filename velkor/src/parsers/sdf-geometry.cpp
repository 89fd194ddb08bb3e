// SDF geometry reader: the visual or collision elements of every link on the link's body frame.
#include <cmath>
#include <stdexcept>

#include "ostrel/shape/box.hpp"
#include "ostrel/shape/capsule.hpp"
#include "ostrel/shape/cylinder.hpp"
#include "ostrel/shape/ellipsoid.hpp"
#include "ostrel/shape/halfspace.hpp"
#include "ostrel/shape/sphere.hpp"
#include "reader-checks.hpp"
#include "velkor/parsers/all-or-nothing.hpp"
#include "velkor/parsers/mesh-path.hpp"
#include "velkor/parsers/sdf.hpp"
#include "velkor/parsers/sdf/graph.hpp"

namespace velkor {
namespace sdf {

namespace {

// The references are borrowed, so the graph, visitor, object list and folders must outlive the
// reader; buildGeom builds it inside the lambda that holds or captures them all. add() only
// appends to `objects`, and `loader` may be null.
struct GeometryReader {
  details::SdfGraph& graph;
  const urdf::details::UrdfVisitorBase& visitor;
  GeometryObjectVector& objects;
  const std::vector<std::string>& package_dirs;
  std::shared_ptr<ostrel::MeshLoader> loader;

  // The message holds graph.source, which is the file name, so namingFile passes the exception on
  // as it is instead of putting the source in front a second time.
  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("SDF " + graph.source + ": " + what);
  }
  /// The size <name> of the shape `element` (tag `shape`): positive and finite.
  double size(const ::sdf::ElementPtr& element, const char* shape, const char* name, const std::string& where) const {
    // HasElement has to come first: SDFormat's GetElement adds a missing child to the document
    // with its default value, so an absent radius would otherwise be read as if it had been
    // written.
    if (!element->HasElement(name)) fail(where + ": missing <" + name + ">");
    return parsers::checkSize(element->GetElement(name)->Get<double>(), "SDF " + graph.source, where,
                              std::string("<") + shape + "><" + name + ">");
  }
  /// The three sizes <name> of the shape `element`, each positive and finite.
  Eigen::Vector3d sizes(const ::sdf::ElementPtr& element, const char* shape, const char* name,
                        const std::string& where) const {
    // Unlike size(), a missing element is not refused here: it counts as 1 along each axis.
    const Eigen::Vector3d v = vector(element, name, where, Eigen::Vector3d::Ones());
    // The loop names the axis at fault: a box of size "1 0 2" is refused at k = 1, as "<box><size>
    // y".
    for (int k = 0; k < 3; ++k)
      parsers::checkSize(v[k], "SDF " + graph.source, where,
                         std::string("<") + shape + "><" + name + "> " + "xyz"[k]);
    return v;
  }
  // Gives `fallback` back unchecked when the element is absent. A written value is only checked to
  // be finite; its sign, or a zero, is for the caller to judge, through checkSize, unitDirection
  // or checkScale.
  Eigen::Vector3d vector(const ::sdf::ElementPtr& element, const char* name, const std::string& where,
                         const Eigen::Vector3d& fallback) const {
    if (!element->HasElement(name)) return fallback;
    const ignition::math::Vector3d v = element->GetElement(name)->Get<ignition::math::Vector3d>();
    const Eigen::Vector3d out(v.X(), v.Y(), v.Z());
    if (!out.allFinite()) fail(where + " <" + name + "> is not finite");
    return out;
  }

  void add(const std::string& link, const ::sdf::ElementPtr& element, std::size_t k) {
    // The link's name goes in front because a visual's name need only be unique within its link:
    // "shell" on link "arm" becomes "arm_shell".
    const std::string name = link + "_" + element->Get<std::string>("name");
    const std::string where = "link '" + link + "' <" + element->GetName() + " name='" +
                              element->Get<std::string>("name") + "'>";
    FrameIndex fid = visitor.getBodyId(link);
    const Frame frame = visitor.getBodyFrame(link);
    SE3 pose = SE3::Identity();
    if (element->HasElement("pose")) {
      const ::sdf::ElementPtr p = element->GetElement("pose");
      // No attribute, an empty one and the link's own name all mean the link frame. Another frame
      // would have to be resolved through SDFormat's frame graph, which this reader does not use
      // for shapes, so it is refused rather than misplaced.
      const ::sdf::ParamPtr relative = p->GetAttribute("relative_to");
      if (relative && !relative->GetAsString().empty() && relative->GetAsString() != link)
        fail(where + ": a pose relative to another frame than its link is not supported");
      const ignition::math::Pose3d q = p->Get<ignition::math::Pose3d>();
      const Eigen::Vector3d pos(q.Pos().X(), q.Pos().Y(), q.Pos().Z());
      if (!pos.allFinite()) fail(where + " <pose> is not finite");
      // Only the position needed a check above: quaternionRotation itself refuses a quaternion
      // that is zero or not finite, and rescales the others.
      pose = SE3(parsers::quaternionRotation(q.Rot().W(), q.Rot().X(), q.Rot().Y(), q.Rot().Z(), "SDF " + graph.source,
                                             where + " <pose>"), pos);
    }
    if (!element->HasElement("geometry")) fail(where + ": no <geometry>");
    const ::sdf::ElementPtr geometry = element->GetElement("geometry");
    GeometryObject::CollisionGeometryPtr shape;
    std::string mesh_path;
    Eigen::Vector3d scale = Eigen::Vector3d::Ones();
    // The kinds are tried in this fixed order, not in document order, so a <geometry> holding both
    // a mesh and a box gives the box.
    if (geometry->HasElement("box")) {
      const Eigen::Vector3d side = sizes(geometry->GetElement("box"), "box", "size", where);
      shape = std::make_shared<ostrel::Box>(side[0], side[1], side[2]);
    } else if (geometry->HasElement("cylinder")) {
      const ::sdf::ElementPtr c = geometry->GetElement("cylinder");
      shape = std::make_shared<ostrel::Cylinder>(size(c, "cylinder", "radius", where),
                                                 size(c, "cylinder", "length", where));
    } else if (geometry->HasElement("capsule")) {
      const ::sdf::ElementPtr c = geometry->GetElement("capsule");
      shape = std::make_shared<ostrel::Capsule>(size(c, "capsule", "radius", where),
                                                size(c, "capsule", "length", where));
    } else if (geometry->HasElement("sphere")) {
      shape = std::make_shared<ostrel::Sphere>(size(geometry->GetElement("sphere"), "sphere", "radius", where));
    } else if (geometry->HasElement("ellipsoid")) {
      const Eigen::Vector3d radii = sizes(geometry->GetElement("ellipsoid"), "ellipsoid", "radii", where);
      shape = std::make_shared<ostrel::Ellipsoid>(radii);
    } else if (geometry->HasElement("plane")) {
      // The normal may have any nonzero length: "0 0 5" becomes (0, 0, 1), and an absent one is
      // +z. The offset 0 puts the boundary through the element's own origin, so the placement
      // alone positions it. The plane's <size> is not read.
      const Eigen::Vector3d n = parsers::unitDirection(
          vector(geometry->GetElement("plane"), "normal", where, Eigen::Vector3d::UnitZ()), "SDF " + graph.source,
          where, "<plane><normal>");
      shape = std::make_shared<ostrel::Halfspace>(n, 0.0);
    } else if (geometry->HasElement("mesh")) {
      const ::sdf::ElementPtr mesh = geometry->GetElement("mesh");
      if (!mesh->HasElement("uri")) fail(where + ": <mesh> without <uri>");
      std::string uri = mesh->GetElement("uri")->Get<std::string>();
      if (uri.compare(0, 8, "model://") == 0) uri = "package://" + uri.substr(8);
      // The scale is stored with the object as well as given to the loader; shapes other than
      // meshes keep (1, 1, 1) and an empty mesh path.
      scale = vector(mesh, "scale", where, Eigen::Vector3d::Ones());
      parsers::checkScale(scale, "SDF " + graph.source, where);
      mesh_path = resolveMeshPath(uri, folderOf(graph.source), package_dirs, graph.source);
      // Without a loader from the caller, a new one is made for each mesh.
      shape = (loader ? loader : std::make_shared<ostrel::MeshLoader>())->load(mesh_path, scale);
    } else {
      fail(where + ": the geometry kind is not supported");
    }
    (void)k;
    // The element's pose is given in the link frame and the body frame's placement in its joint,
    // so the product places the shape in the joint frame: without rotations, 0.1 and 0.2 along x
    // give 0.3. The check is made on the product because two finite placements can still overflow
    // when combined.
    const SE3 placement = parsers::checkPlacement(SE3(frame.placement * pose), "SDF " + graph.source, where);
    objects.push_back(GeometryObject(name, frame.parentJoint, fid, placement, shape, mesh_path, scale));
  }
};

}  // namespace

GeometryModel& buildGeom(const Model& model, const std::string& filename, GeometryType type,
                         GeometryModel& geom_model, const std::vector<std::string>& package_dirs,
                         std::shared_ptr<ostrel::MeshLoader> mesh_loader) {
  // The written return type matters: a deduced one would drop the reference and return a copy,
  // while the caller is owed its own `geom_model`.
  return parsers::namingFile("SDF " + filename, filename, [&]() -> GeometryModel& {
    // The graph names the model it reads; a copy takes that name so that the caller's model is only read.
    Model named(model);
    urdf::details::UrdfVisitor<double, 0, JointCollectionDefaultTpl> visitor(named);
    details::SdfGraph graph(visitor);
    // This fills graph.linkElements and graph.source, which the reader below relies on. It runs
    // before buildAllOrNothing, so a file refused here never reaches `geom_model`.
    graph.parseGraphFromFile(filename);
    const char* tag = type == VISUAL ? "visual" : "collision";
    return buildAllOrNothing(geom_model, [&](GeometryModel& work) {
      GeometryObjectVector objects;
      GeometryReader reader{graph, visitor, objects, package_dirs, mesh_loader};
      for (const auto& link : graph.linkElements) {
        std::size_t k = 0;
        // HasElement guards the first GetElement, which would otherwise add an empty element to a
        // link that has none.
        for (::sdf::ElementPtr e = link.second->HasElement(tag) ? link.second->GetElement(tag) : nullptr; e;
             e = e->GetNextElement(tag))
          reader.add(link.first, e, k++);
      }
      // The objects are handed over together, once the last link has been read, so a refusal on
      // the way adds none of them.
      work.addGeometryObjects(objects);
    });
  });
}

}  // namespace sdf
}  // namespace velkor
