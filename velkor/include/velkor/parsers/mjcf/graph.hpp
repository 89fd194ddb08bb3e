#pragma once
// The state of one MJCF read: the document with its includes expanded, the compiler settings, the default
// classes and the body tree as MuJoCo 2.2 compiles it (local placements, generated names, joint references);
// it reports the tree to a model-building visitor.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/optional.hpp>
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

/// A <joint> or <freejoint> of a body, in the body frame.
struct MjcfJoint {
  std::string name;   ///< given, or "joint<i>" with i the joint's MuJoCo index
  std::string type;   ///< hinge, slide, ball or free
  Eigen::Vector3d pos = Eigen::Vector3d::Zero();
  Eigen::Vector3d axis = Eigen::Vector3d::UnitZ();  ///< unit
  double ref = 0;     ///< radians for a hinge, length for a slide
  Attributes attributes;
  std::string location;  ///< "<file>(<line>)" of the element
};

/// A <geom> of a body (or of the world), in the body frame.
struct MjcfGeom {
  std::string name;   ///< given, or empty
  std::string kind;   ///< sphere, capsule, cylinder, box, ellipsoid, plane, mesh, hfield
  /// MuJoCo's sizes, fromto's half-length included; those of a primitive fitted to a mesh as fitted
  Eigen::Vector3d size = Eigen::Vector3d::Zero();
  SE3 placement = SE3::Identity();  ///< of a primitive fitted to a mesh, the fitted primitive's
  int group = 0;                    ///< the group, which `inertiagrouprange` selects from
  bool collides = true;             ///< contype or conaffinity not zero
  Attributes attributes;
  std::string location;  ///< "<file>(<line>)" of the element
  std::string where;     ///< the location and "body '<body>' geom '<name>'" (or "#<k>"), for messages
};

/// A <body>, in document order (depth first, as MuJoCo numbers them: the world is 0, bodies[i] is i + 1).
struct MjcfBody {
  std::string name;             ///< given, or "body<i>" with i the body's MuJoCo index
  int parent = -1;              ///< index in bodies, -1 for the world
  SE3 placement = SE3::Identity();       ///< in the parent body's frame, at the file's pose
  SE3 worldPlacement = SE3::Identity();  ///< in the world, at the file's pose
  boost::optional<Inertia> inertial;     ///< the <inertial> element, in the body frame
  std::vector<MjcfJoint> joints;
  std::vector<MjcfGeom> geoms;
  std::vector<int> children;
  std::string location;  ///< "<file>(<line>)" of the element
};

struct MjcfGraph {
  typedef urdf::details::UrdfVisitorBase Visitor;

  Visitor& visitor;
  std::string filename;
  Tree worldbody;                 ///< the <worldbody> element, includes expanded
  Tree equality;                  ///< the <equality> element (may be empty)
  std::string modelName;
  bool angleInDegrees = true;     ///< <compiler angle>: MJCF's default unit is the degree
  std::string eulerSequence = "xyz";  ///< <compiler eulerseq>: per letter, lower case a moving axis, upper a fixed one
  bool globalCoordinates = false; ///< <compiler coordinate="global">
  std::string inertiaFromGeom = "auto";  ///< <compiler inertiafromgeom>: true, false or auto
  int inertiaGroupRange[2] = {0, 5};     ///< <compiler inertiagrouprange>
  double boundMass = 0, boundInertia = 0, setTotalMass = -1;
  bool balanceInertia = false;
  bool fitAabb = false;           ///< <compiler fitaabb>: primitives fitted to a mesh's bounding box
  std::string meshdir;            ///< <compiler meshdir>
  /// <compiler discardvisual>: the geoms that collide with nothing (contype and conaffinity 0) are dropped
  /// when the file is read, with their mass, as MuJoCo drops them.
  bool discardVisual = false;
  /// <compiler strippath>: the folders of asset file names are dropped, so that a mesh is read in meshdir.
  bool stripPath = false;
  /// <option gravity>, zero when <option><flag gravity="disable"> turns it off; unset when the file says
  /// nothing, so that a model extended in place keeps its own.
  boost::optional<Eigen::Vector3d> gravity;
  /// <asset><mesh>: file, scale (its own or its class's) and the reference frame of its vertices (refpos,
  /// refquat) by mesh name (the file's stem when the mesh has no name). MuJoCo 2.2 writes the vertices in the
  /// reference frame first and scales them there.
  struct MeshAsset {
    std::string file;
    Eigen::Vector3d scale = Eigen::Vector3d::Ones();
    SE3 reference = SE3::Identity();
    std::string where;  ///< "<file>(<line>): <asset><mesh name='...'>", for messages
  };
  std::map<std::string, MeshAsset> meshAssets;
  /// <asset><hfield>: the names of the height fields, which only static bodies' geoms may use.
  std::set<std::string> hfieldAssets;
  /// <asset><hfield>, by name (the file's stem when it has none): its elevation file, or the nrow × ncol nodes
  /// of a field of zero heights, and its size (the x and y radii, the elevation of a height of 1 and the depth
  /// of the base below 0), as written (mjcf-hfield.hpp).
  struct HeightFieldAsset {
    std::string file;  ///< empty for nrow × ncol
    int nrow = 0, ncol = 0;
    Eigen::Matrix<double, 4, 1, Eigen::DontAlign> size = Eigen::Matrix<double, 4, 1, Eigen::DontAlign>::Zero();
    std::string where;  ///< "<file>(<line>): <asset><hfield name='<name>'>", for messages
  };
  std::map<std::string, HeightFieldAsset> heightFieldAssets;
  /// Per class, per element tag: the attributes the class gives. The top class, which every top-level
  /// <default> fills in turn and every element without a class uses, is held under the empty name.
  std::map<std::string, std::map<std::string, Attributes>> classes;
  /// The name of the top class: the `class` of the last top-level <default> ("main" when it has none); unset
  /// in a document without <default>, where no element may name it.
  boost::optional<std::string> topClassName;

  std::vector<MjcfBody> bodies;
  std::vector<int> rootBodies;    ///< the bodies of <worldbody>
  std::vector<MjcfGeom> worldGeoms;

  MjcfGraph(Visitor& visitor, const std::string& filename) : visitor(visitor), filename(filename) {}

  /// Reads the file, expands <include>, takes the compiler settings and the default classes, and reads the
  /// body tree (placements made local, names generated).
  void parseGraphFromXML(const std::string& filename);
  /// Reports the body tree to the visitor, with the inertias MuJoCo gives the bodies and the joint
  /// equalities as mimic joints.
  void parseRootTree();
  /// Appends one constraint model per <connect> (3-D) and <weld> (6-D) of <equality>.
  void parseContactInformation(const Model& model, RigidConstraintModelVector& constraint_models);
  /// Writes what the file says beyond the tree into the model built from it: the gravity of <option> and the
  /// joints' armature, added to the model's own on each joint's degrees of freedom.
  void parseModelParameters(Model& model) const;

  /// Adds the geoms of the tree to `geom_model`, on the BODY frames of the visitor's model: every geom for
  /// VISUAL, those that collide (contype or conaffinity non-zero) for COLLISION. Named after the geom, or
  /// "<body>_<k>". Meshes are looked for in meshdir (relative to the file) and never outside it.
  void parseGeomTree(GeometryType type, GeometryModel& geom_model, std::shared_ptr<ostrel::MeshLoader> loader);

  /// The attributes of `element` (tag `tag`) after its class: `class` attribute, else `childclass` (a class
  /// name given in the file, or empty for the top class).
  Attributes attributesOf(const std::string& tag, const Tree& element, const std::string& childclass) const;
  /// The key in `classes` of the class a file names `name` in the element `where` (by its attribute
  /// `attribute`, class or childclass); refused when none.
  std::string classKey(const std::string& name, const std::string& where, const char* attribute = "class") const;
  [[noreturn]] void fail(const std::string& what) const;

  /// The body's inertia in its frame, as MuJoCo computes it (the <inertial>, or the sum of its geoms').
  Inertia bodyInertia(const MjcfBody& body, ostrel::MeshLoader& loader) const;
  /// The folder of the meshes: meshdir, relative to the main file's folder unless absolute.
  std::string meshFolder() const;
  std::string meshPath(const MeshAsset& asset) const;
  /// Refuses a zero factor of the scale of `asset`, which the geom `where` uses: MuJoCo refuses a mesh of no
  /// volume where a geom's mass, a fit or a shape needs one, and loads a flattened mesh that nothing reads.
  void checkMeshScale(const MeshAsset& asset, const std::string& where) const;
  /// The mesh of `asset` for the geom `where` and `gMm`, the placement of its vertices in the geom frame,
  /// where MuJoCo puts them (written in the reference frame, then scaled): the scaled file's vertices placed
  /// where that is a placement, else the vertices moved there and `gMm` the identity. An STL file whose
  /// coordinates exceed 2^30 in magnitude is refused, as MuJoCo 2.2 refuses it; so is a mesh whose vertices
  /// lie in one plane (MuJoCo finds no hull). An OBJ file of vertices and no faces is read as their convex
  /// hull, as MuJoCo reads it.
  std::shared_ptr<ostrel::BVHModelBase> loadMesh(ostrel::MeshLoader& loader, const MeshAsset& asset,
                                                 const std::string& where, SE3& gMm) const;

  /// The placement of every body in the world at the file's pose, filled by parseRootTree.
  std::map<std::string, SE3, std::less<std::string>, Eigen::aligned_allocator<std::pair<const std::string, SE3>>>
      worldPlacements_;
};

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
