#pragma once
// A collision or visual geometry hung on a joint of the model: the shared collision-library geometry, its
// placement in the parent joint's frame, and how its mesh is drawn (path, scale, colour, texture, material).

#include <Eigen/Core>
#include <boost/variant.hpp>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ostrel/collision-geometry.hpp"
#include "ostrel/shape/capsule.hpp"
#include "velkor/multibody/frame.hpp"
#include "velkor/spatial/se3.hpp"

namespace velkor {

/// Index of a geometry object in its geometry model.
typedef std::uint64_t GeomIndex;
/// Index of a collision pair in its geometry model.
typedef std::uint64_t PairIndex;

/// The two kinds of geometry models a robot carries.
enum GeometryType { VISUAL = 0, COLLISION = 1 };

/// No material: the mesh is drawn with its own colours. Any two are equal.
struct GeometryNoMaterial {
  bool operator==(const GeometryNoMaterial&) const { return true; }
  bool operator!=(const GeometryNoMaterial&) const { return false; }
};

/// A Phong material: emission (ambient) and specular RGBA colours and a shininess (meant in [0, 1], not
/// checked). Exact comparison: a NaN makes a material unequal to itself.
struct GeometryPhongMaterial {
  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
  Eigen::Vector4d meshEmissionColor;  ///< RGBA emission colour
  Eigen::Vector4d meshSpecularColor;  ///< RGBA specular colour
  double meshShininess;               ///< shininess of the specular lighting

  GeometryPhongMaterial()
      : meshEmissionColor(0, 0, 0, 1), meshSpecularColor(0, 0, 0, 1), meshShininess(0) {}
  GeometryPhongMaterial(const Eigen::Vector4d& emission, const Eigen::Vector4d& specular, double shininess)
      : meshEmissionColor(emission), meshSpecularColor(specular), meshShininess(shininess) {}

  bool operator==(const GeometryPhongMaterial& other) const {
    for (int k = 0; k < 4; ++k)
      if (!(meshEmissionColor[k] == other.meshEmissionColor[k])) return false;
    for (int k = 0; k < 4; ++k)
      if (!(meshSpecularColor[k] == other.meshSpecularColor[k])) return false;
    return meshShininess == other.meshShininess;
  }
  bool operator!=(const GeometryPhongMaterial& other) const { return !(*this == other); }
};

/// The material of a mesh: index 0 no material, index 1 a Phong material.
typedef boost::variant<GeometryNoMaterial, GeometryPhongMaterial> GeometryMaterial;

/// The largest index: the parent frame of an object made without one.
constexpr std::uint64_t kNoIndex = std::numeric_limits<std::uint64_t>::max();

/// One geometry attached to a joint. Placement is in the parent joint's frame. The geometry is shared with
/// every copy (only `clone` duplicates it) and may be empty.
struct GeometryObject : ModelItem {
  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
  typedef std::shared_ptr<ostrel::CollisionGeometry> CollisionGeometryPtr;

  CollisionGeometryPtr geometry;    ///< the collision-library geometry, shared; may be empty
  std::string meshPath;             ///< path to the mesh file
  Eigen::Vector3d meshScale;        ///< scale applied to the mesh
  bool overrideMaterial;            ///< whether meshMaterial is applied to the mesh
  Eigen::Vector4d meshColor;        ///< RGBA colour of the mesh
  GeometryMaterial meshMaterial;    ///< material, applied only when overrideMaterial is true
  std::string meshTexturePath;      ///< path to the mesh texture file
  bool disableCollision;            ///< no collision or distance check with this geometry when true

  GeometryObject(const std::string& name, JointIndex parent_joint, FrameIndex parent_frame, const SE3& placement,
                 const CollisionGeometryPtr& collision_geometry, const std::string& mesh_path = "",
                 const Eigen::Vector3d& mesh_scale = Eigen::Vector3d::Ones(), bool override_material = false,
                 const Eigen::Vector4d& mesh_color = Eigen::Vector4d(0, 0, 0, 1),
                 const std::string& mesh_texture_path = "",
                 const GeometryMaterial& mesh_material = GeometryNoMaterial())
      : ModelItem(name, parent_joint, parent_frame, placement),
        geometry(collision_geometry),
        meshPath(mesh_path),
        meshScale(mesh_scale),
        overrideMaterial(override_material),
        meshColor(mesh_color),
        meshMaterial(mesh_material),
        meshTexturePath(mesh_texture_path),
        disableCollision(false) {}

  /// Without a parent frame: parentFrame is the largest index.
  GeometryObject(const std::string& name, JointIndex parent_joint, const SE3& placement,
                 const CollisionGeometryPtr& collision_geometry, const std::string& mesh_path = "",
                 const Eigen::Vector3d& mesh_scale = Eigen::Vector3d::Ones(), bool override_material = false,
                 const Eigen::Vector4d& mesh_color = Eigen::Vector4d(0, 0, 0, 1),
                 const std::string& mesh_texture_path = "",
                 const GeometryMaterial& mesh_material = GeometryNoMaterial())
      : GeometryObject(name, parent_joint, kNoIndex, placement, collision_geometry, mesh_path, mesh_scale,
                       override_material, mesh_color, mesh_texture_path, mesh_material) {}

  /// Older argument order (frame before joint, geometry before placement); the same object as the full form.
  GeometryObject(const std::string& name, FrameIndex parent_frame, JointIndex parent_joint,
                 const CollisionGeometryPtr& collision_geometry, const SE3& placement,
                 const std::string& mesh_path = "", const Eigen::Vector3d& mesh_scale = Eigen::Vector3d::Ones(),
                 bool override_material = false, const Eigen::Vector4d& mesh_color = Eigen::Vector4d(0, 0, 0, 1),
                 const std::string& mesh_texture_path = "",
                 const GeometryMaterial& mesh_material = GeometryNoMaterial())
      : GeometryObject(name, parent_joint, parent_frame, placement, collision_geometry, mesh_path, mesh_scale,
                       override_material, mesh_color, mesh_texture_path, mesh_material) {}

  /// Older argument order without a parent frame (geometry before placement).
  GeometryObject(const std::string& name, JointIndex parent_joint, const CollisionGeometryPtr& collision_geometry,
                 const SE3& placement, const std::string& mesh_path = "",
                 const Eigen::Vector3d& mesh_scale = Eigen::Vector3d::Ones(), bool override_material = false,
                 const Eigen::Vector4d& mesh_color = Eigen::Vector4d(0, 0, 0, 1),
                 const std::string& mesh_texture_path = "",
                 const GeometryMaterial& mesh_material = GeometryNoMaterial())
      : GeometryObject(name, parent_joint, kNoIndex, placement, collision_geometry, mesh_path, mesh_scale,
                       override_material, mesh_color, mesh_texture_path, mesh_material) {}

  GeometryObject(const GeometryObject&) = default;
  GeometryObject& operator=(const GeometryObject&) = default;

  /// A copy whose geometry is a new one (the geometry's own clone); an empty geometry stays empty.
  GeometryObject clone() const {
    GeometryObject result(*this);
    if (geometry) result.geometry = CollisionGeometryPtr(geometry->clone());
    return result;
  }

  /// A capsule of `radius` and full length `length` (not checked) on joint 0, frame 0, at the identity.
  static GeometryObject CreateCapsule(double radius, double length) {
    return GeometryObject("", 0, 0, SE3::Identity(), std::make_shared<ostrel::Capsule>(radius, length));
  }

  /// Exact comparison of every field in declaration order, the geometries last: the same geometry (or both
  /// empty) is equal, otherwise the collision library's equality decides.
  bool operator==(const GeometryObject& other) const {
    if (this == &other) return true;
    if (name != other.name || parentFrame != other.parentFrame || parentJoint != other.parentJoint) return false;
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r)
        if (!(placement.rotation()(r, c) == other.placement.rotation()(r, c))) return false;
    for (int k = 0; k < 3; ++k)
      if (!(placement.translation()[k] == other.placement.translation()[k])) return false;
    if (meshPath != other.meshPath) return false;
    for (int k = 0; k < 3; ++k)
      if (!(meshScale[k] == other.meshScale[k])) return false;
    if (overrideMaterial != other.overrideMaterial) return false;
    for (int k = 0; k < 4; ++k)
      if (!(meshColor[k] == other.meshColor[k])) return false;
    if (!(meshMaterial == other.meshMaterial)) return false;
    if (meshTexturePath != other.meshTexturePath || disableCollision != other.disableCollision) return false;
    if (geometry == other.geometry) return true;
    if (!geometry || !other.geometry) return false;
    return *geometry == *other.geometry;
  }
  bool operator!=(const GeometryObject& other) const { return !(*this == other); }

  /// The text the geometry-model printer writes for each object.
  friend std::ostream& operator<<(std::ostream& os, const GeometryObject& go) {
    os << "Name: \t \n" << go.name << "\n"
       << "Parent frame ID: \t \n" << go.parentFrame << "\n"
       << "Parent joint ID: \t \n" << go.parentJoint << "\n"
       << "Position in parent frame: \t \n"
       << "  R =\n" << go.placement.rotation() << std::endl
       << "  p = " << go.placement.translation() << std::endl
       << "\n"
       << "Absolute path to mesh file: \t \n" << go.meshPath << "\n"
       << "Scale for transformation of the mesh: \t \n" << go.meshScale << "\n"
       << "Disable collision: \t \n" << go.disableCollision << "\n"
       << std::endl;
    return os;
  }
};

typedef std::vector<GeometryObject, Eigen::aligned_allocator<GeometryObject>> GeometryObjectVector;

}  // namespace velkor
