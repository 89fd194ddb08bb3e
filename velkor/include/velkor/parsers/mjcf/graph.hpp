#pragma once
// The state of one MJCF read: the document with its includes expanded, the compiler settings and the
// default classes; it reports the body tree to a model-building visitor.

#include <map>
#include <string>

#include <memory>

#include <boost/property_tree/ptree.hpp>

#include "ostrel/mesh/mesh-loader.hpp"
#include "velkor/multibody/geometry-model.hpp"

#include "velkor/algorithm/contact-info.hpp"
#include "velkor/parsers/urdf/model-visitor.hpp"

namespace velkor {
namespace mjcf {
namespace details {

typedef boost::property_tree::ptree Tree;

/// Attributes by name (the values of a default class, or of an element after its class was applied).
typedef std::map<std::string, std::string> Attributes;

struct MjcfGraph {
  typedef urdf::details::UrdfVisitorBase Visitor;

  Visitor& visitor;
  std::string filename;
  Tree worldbody;                 ///< the <worldbody> element, includes expanded
  Tree equality;                  ///< the <equality> element (may be empty)
  std::string modelName;
  bool angleInDegrees = true;     ///< <compiler angle>: MJCF's default unit is the degree
  std::string eulerSequence = "xyz";  ///< <compiler eulerseq>: lower case for moving axes, upper for fixed
  std::string meshdir;            ///< <compiler meshdir>
  /// <asset><mesh>: file and scale by mesh name (the file's stem when the mesh has no name).
  std::map<std::string, std::pair<std::string, Eigen::Vector3d>> meshAssets;
  /// Per class, per element tag: the attributes the class gives ("main" is the top class).
  std::map<std::string, std::map<std::string, Attributes>> classes;

  MjcfGraph(Visitor& visitor, const std::string& filename) : visitor(visitor), filename(filename) {}

  /// Reads the file, expands <include>, and takes the compiler settings and the default classes.
  void parseGraphFromXML(const std::string& filename);
  /// Reports the body tree to the visitor.
  void parseRootTree();
  /// Appends one constraint model per <connect> (3-D) and <weld> (6-D) of <equality>.
  void parseContactInformation(const Model& model, RigidConstraintModelVector& constraint_models);

  /// Adds the geoms of the tree to `geom_model`, on the BODY frames of the visitor's model: every geom for
  /// VISUAL, those that collide (contype or conaffinity non-zero) for COLLISION. Named after the geom, or
  /// "<body>_<k>". Meshes are looked for in meshdir (relative to the file) and never outside it.
  void parseGeomTree(GeometryType type, GeometryModel& geom_model, std::shared_ptr<ostrel::MeshLoader> loader);

  /// The attributes of `element` (tag `tag`) after its class: `class` attribute, else `childclass`.
  Attributes attributesOf(const std::string& tag, const Tree& element, const std::string& childclass) const;
  [[noreturn]] void fail(const std::string& what) const;

  /// The placement of every body in the world at the neutral configuration, filled by parseRootTree.
  std::map<std::string, SE3, std::less<std::string>, Eigen::aligned_allocator<std::pair<const std::string, SE3>>>
      worldPlacements_;
};

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
