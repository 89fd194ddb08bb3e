#pragma once
// URDF geometry reader: the <visual> or <collision> elements of every link, attached to the link's body
// frame in a model built from the same description.

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/mesh/mesh-loader.hpp"
#include "velkor/multibody/geometry-model.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/parsers/frame-name-index.hpp"

namespace velkor {
namespace urdf {

namespace details {
/// What the geometry reader asks of a model: the BODY frame of a link, and its index.
struct UrdfGeomVisitorBase {
  virtual Frame getBodyFrame(const std::string& link_name, FrameIndex& fid) const = 0;
};

struct UrdfGeomVisitor : UrdfGeomVisitorBase {
  const Model& model;
  explicit UrdfGeomVisitor(const Model& model) : model(model) {}
  /// Throws "No link <name> in model" when no BODY frame bears the name.
  Frame getBodyFrame(const std::string& link_name, FrameIndex& fid) const override;

 private:
  FrameNameIndex frame_index_;
};

/// Adds the geometries of `type` of the URDF read from `stream` to `geom_model`, one object per element,
/// named "<link>_<k>" (k counts the link's elements of that type). Boxes, cylinders and spheres become
/// shapes, meshes BVH models loaded through `mesh_loader` (a plain loader when empty) from the path that
/// resolveMeshPath finds against `folder` (the description's) and `package_dirs`. `source` names the
/// description in messages.
void parseTreeForGeom(const UrdfGeomVisitorBase& visitor, std::istream& stream, GeometryType type,
                      GeometryModel& geom_model, const std::vector<std::string>& package_dirs,
                      std::shared_ptr<ostrel::MeshLoader> mesh_loader, const std::string& source = "XML string",
                      const std::string& folder = "");
}  // namespace details

/// The geometries of the URDF file, added to `geom_model` all or nothing.
GeometryModel& buildGeom(const Model& model, const std::string& filename, GeometryType type,
                         GeometryModel& geom_model, const std::vector<std::string>& package_dirs = {},
                         std::shared_ptr<ostrel::MeshLoader> mesh_loader = nullptr);
/// The same for a URDF held in a string (relative mesh paths are looked for in the package folders).
GeometryModel& buildGeomFromXML(const Model& model, const std::string& xml, GeometryType type,
                                GeometryModel& geom_model, const std::vector<std::string>& package_dirs = {},
                                std::shared_ptr<ostrel::MeshLoader> mesh_loader = nullptr);

}  // namespace urdf
}  // namespace velkor
