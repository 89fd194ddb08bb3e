#pragma once
// A multibody model before it is built: bodies and frames are the vertices of a graph, joints its edges.
// Edges can be added in any order; a model is then built from any body taken as root (build-model.hpp).

#include <map>
#include <unordered_map>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "velkor/parsers/graph/frames.hpp"
#include "velkor/parsers/graph/geometries.hpp"
#include "velkor/parsers/graph/joint-limits.hpp"
#include "velkor/parsers/graph/joints.hpp"

namespace velkor {
namespace graph {

/// One joint between a source body (the parent when the edge is walked forward) and a target body.
/// The placement of the target in the source is source_to_joint * (joint motion) * joint_to_target.
struct EdgeParameters {
  std::string name;
  std::string source_vertex;
  SE3 source_to_joint = SE3::Identity();
  std::string target_vertex;
  SE3 joint_to_target = SE3::Identity();
  JointVariant joint;
  boost::optional<Eigen::VectorXd> q_ref;  ///< (nq) reference configuration of the joint
  JointLimits jlimit;

  EdgeParameters() = default;
  EdgeParameters(const std::string& name_, const std::string& source, const SE3& source_to_joint_,
                 const std::string& target, const SE3& joint_to_target_, const JointVariant& joint_,
                 const boost::optional<Eigen::VectorXd>& q_ref_);
};

/// A vertex: a named frame (body, sensor or operational frame) and, for a body, its geometries.
struct ModelGraphVertex {
  std::string name;
  FrameVariant frame;
  std::vector<Geometry> geometries;
};

class EdgeBuilder;
class GeometryBuilder;

/// The graph. Names of vertices are unique, names of joints are unique, two vertices share at most one
/// edge and the edges form no cycle: every connected part is a tree, so that a model can be built from any
/// of its bodies. Every edit is checked first and refused as a whole (std::invalid_argument naming what is
/// wrong), leaving the graph as it was.
class ModelGraph {
 public:
  /// Adds a vertex carrying `frame`.
  void addFrame(const std::string& vertex_name, const FrameVariant& frame);
  /// Adds a body vertex.
  void addBody(const std::string& vertex_name, const Inertia& inertia);
  /// Attaches a copy of `geometry` to the body `body_name`.
  void addGeometry(const std::string& body_name, const Geometry& geometry);
  /// Adds the joint `joint_name` between two existing vertices; it can be walked from either end.
  void addJoint(const std::string& joint_name, const JointVariant& joint, const std::string& source_body,
                const SE3& source_to_joint, const std::string& target_body, const SE3& joint_to_target);
  void addJoint(const EdgeParameters& params);
  /// Copies the vertices and edges of `g` into this graph (no edge joins the two parts). Refused when a
  /// vertex or joint name is in both; appending a graph to itself is refused for the same reason.
  void appendGraph(const ModelGraph& g);

  GeometryBuilder geometryBuilder();
  EdgeBuilder edgeBuilder();

  const std::vector<ModelGraphVertex>& vertices() const { return vertices_; }
  const std::vector<EdgeParameters>& edges() const { return edges_; }
  /// Index of the vertex named `name`, or the number of vertices.
  std::size_t vertexIndex(const std::string& name) const;
  /// Index of the edge named `name`, or the number of edges.
  std::size_t edgeIndex(const std::string& name) const;
  /// The vertex named `name`; throws std::invalid_argument naming it when there is none.
  const ModelGraphVertex& vertex(const std::string& name) const;

 private:
  /// Throws unless `params` can be added as a new edge.
  void checkEdge(const EdgeParameters& params) const;
  /// The representative of the connected part holding vertex `v` (a forest of union by rank).
  std::size_t part(std::size_t v) const;

  std::vector<ModelGraphVertex> vertices_;
  std::vector<EdgeParameters> edges_;
  std::map<std::string, std::size_t> vertex_by_name_;
  std::map<std::string, std::size_t> edge_by_name_;
  std::vector<std::size_t> part_parent_;  ///< (vertices) union-find parent of each vertex
  std::vector<std::size_t> part_rank_;    ///< (vertices) union-find rank of each vertex
};

/// Describes one edge step by step, then adds it to the graph it was made for.
class EdgeBuilder {
 public:
  explicit EdgeBuilder(ModelGraph& g) : graph_(&g) {}

  EdgeBuilder& withName(const std::string& name) { param.name = name; return *this; }
  EdgeBuilder& withTargetVertex(const std::string& target_name) { param.target_vertex = target_name; return *this; }
  EdgeBuilder& withSourceVertex(const std::string& source_name) { param.source_vertex = source_name; return *this; }
  EdgeBuilder& withTargetPose(const SE3& target_pose) { param.joint_to_target = target_pose; return *this; }
  EdgeBuilder& withSourcePose(const SE3& source_pose) { param.source_to_joint = source_pose; return *this; }
  EdgeBuilder& withJointType(const JointVariant& jtype) { param.joint = jtype; return *this; }
  EdgeBuilder& withQref(const Eigen::VectorXd& qref) { param.q_ref = qref; return *this; }
  EdgeBuilder& withMinConfig(const Eigen::VectorXd& v) { param.jlimit.minConfig = v; return *this; }
  EdgeBuilder& withMaxConfig(const Eigen::VectorXd& v) { param.jlimit.maxConfig = v; return *this; }
  EdgeBuilder& withMaxVel(const Eigen::VectorXd& v) { param.jlimit.maxVel = v; return *this; }
  EdgeBuilder& withMaxEffort(const Eigen::VectorXd& v) { param.jlimit.maxEffort = v; return *this; }
  EdgeBuilder& withDamping(const Eigen::VectorXd& v) { param.jlimit.damping = v; return *this; }
  EdgeBuilder& withFriction(const Eigen::VectorXd& v) { param.jlimit.friction = v; return *this; }
  EdgeBuilder& withArmature(const Eigen::VectorXd& v) { param.jlimit.armature = v; return *this; }
  EdgeBuilder& withFrictionLoss(double v) { param.jlimit.frictionLoss = v; return *this; }
  /// Adds the edge to the graph (the graph's checks apply); the builder keeps its values.
  void build() { graph_->addJoint(param); }

  EdgeParameters param;

 private:
  ModelGraph* graph_;
};

/// Describes one geometry step by step, then attaches it to a body of the graph it was made for.
class GeometryBuilder {
 public:
  explicit GeometryBuilder(ModelGraph& g) : model_graph(&g) {}

  GeometryBuilder& withName(const std::string& name) { geom.name = name; return *this; }
  GeometryBuilder& withBody(const std::string& name) { body_name = name; return *this; }
  GeometryBuilder& withPlacement(const SE3& placement) { geom.placement = placement; return *this; }
  GeometryBuilder& withScale(const Eigen::Vector3d& scale) { geom.scale = scale; return *this; }
  GeometryBuilder& withColor(const Eigen::Vector4d& color) { geom.color = color; return *this; }
  GeometryBuilder& withGeomType(GeomType type) { geom.type = type; return *this; }
  GeometryBuilder& withGeom(const GeometryPrimitive& primitive) { geom.geometry = primitive; return *this; }
  /// Attaches a copy of the geometry to the body; refused while the geometry has no name.
  void build();

  Geometry geom;
  std::string body_name;

 private:
  ModelGraph* model_graph;
};

/// How one build walked the graph: for each joint that comes from an edge, whether the edge was walked from
/// its source to its target; and whether the root joint was fixed (so that joint 1 is a joint of the graph).
struct ModelGraphBuildInfo {
  std::unordered_map<std::string, bool> joint_orientations;
  bool root_flag = false;
};

}  // namespace graph
}  // namespace velkor
