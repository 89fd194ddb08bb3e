// Graphs derived from graphs (merged, with locked joints, with prefixed names) and the geometry model of a
// model built from a graph.

#include <ostrel/mesh/mesh-loader.hpp>
#include <ostrel/shape/geometric-shapes.hpp>

#include "joint-conversion.hpp"
#include "velkor/parsers/graph/build-model.hpp"
#include "velkor/parsers/frame-name-index.hpp"
#include "velkor/parsers/graph/graph-error.hpp"

namespace velkor {
namespace graph {

namespace {
/// A graph with the vertices of `g` and the given edges, added in order (so every graph check applies).
ModelGraph rebuilt(const std::vector<ModelGraphVertex>& vertices, const std::vector<EdgeParameters>& edges) {
  // Vertices go in before edges because addJoint throws on an end vertex it does not know, and
  // each geometry follows its own vertex for the same reason. The indices of vertices and edges in
  // the result are those of the two vectors.
  ModelGraph out;
  for (const ModelGraphVertex& v : vertices) {
    out.addFrame(v.name, v.frame);
    for (const Geometry& geom : v.geometries) out.addGeometry(v.name, geom);
  }
  for (const EdgeParameters& e : edges) out.addJoint(e);
  return out;
}

// Renames the reference a mimic joint holds to its primary, which has to follow the renaming of
// the edges. Composites are not descended into: checkJointKind lets no mimic stand inside one.
struct PrefixMimic : boost::static_visitor<void> {
  const std::string& prefix;
  explicit PrefixMimic(const std::string& p) : prefix(p) {}
  template <typename J>
  void operator()(J&) const {}
  void operator()(JointMimic& m) const { m.primary_name = prefix + m.primary_name; }
};
}  // namespace

ModelGraph merge(const ModelGraph& g1, const ModelGraph& g2, const std::string& g1_body, const std::string& g2_body,
                 const SE3& pose_g2_body_in_g1, const JointVariant& merging_joint,
                 const std::string& merging_joint_name) {
  // Both look-ups are made only for their throw on an unknown body, before anything is copied.
  g1.vertex(g1_body);
  g2.vertex(g2_body);
  ModelGraph out(g1);
  // Throws when the graphs share a vertex or joint name; prefixNames on one of them beforehand
  // keeps the names apart.
  out.appendGraph(g2);
  // The joint's far side coincides with g2_body, so where the joint gives the identity, g2_body
  // sits exactly at pose_g2_body_in_g1. No cycle can arise, since nothing joins the two graphs
  // before this edge.
  out.addJoint(merging_joint_name, merging_joint, g1_body, pose_g2_body_in_g1, g2_body, SE3::Identity());
  return out;
}

ModelGraph lockJoints(const ModelGraph& g, const std::vector<std::string>& joints_to_lock,
                      const std::vector<Eigen::VectorXd>& reference_configurations) {
  VELKOR_GRAPH_CHECK(joints_to_lock.size() == reference_configurations.size(),
                     "Graph - lockJoints: " + std::to_string(joints_to_lock.size()) + " joints but " +
                         std::to_string(reference_configurations.size()) + " reference configurations.");
  std::vector<EdgeParameters> edges = g.edges();
  for (std::size_t k = 0; k < joints_to_lock.size(); ++k) {
    // An unknown name gives the number of edges, which the next check turns into an error.
    const std::size_t e = g.edgeIndex(joints_to_lock[k]);
    VELKOR_GRAPH_CHECK(e < edges.size(), "Graph - lockJoints: joint \"" + joints_to_lock[k] + "\" does not exist.");
    // The joint is read from the untouched `g`, not from `edges`. A name listed twice is thus
    // evaluated both times as the original joint, and its last configuration wins; read from
    // `edges`, it would already be fixed the second time.
    const SE3 M = internal::jointPlacement(g.edges()[e].joint, reference_configurations[k], joints_to_lock[k]);
    edges[e].joint = JointFixed(M);
    // Limits and q_ref were sized for the joint that moved. Left in place, they would make
    // checkEdge throw inside rebuilt, as their sizes would no longer be those of a fixed joint.
    edges[e].jlimit = JointLimits();
    edges[e].q_ref = boost::none;
  }
  return rebuilt(g.vertices(), edges);
}

ModelGraph prefixNames(const ModelGraph& g, const std::string& prefix) {
  // Edges find their vertices, and mimics their primary, by name, so all of these take the same
  // prefix: with "left/", a joint from "base" to "arm" becomes "left/..." and runs from
  // "left/base" to "left/arm".
  std::vector<ModelGraphVertex> vertices = g.vertices();
  for (ModelGraphVertex& v : vertices) {
    v.name = prefix + v.name;
    for (Geometry& geom : v.geometries) geom.name = prefix + geom.name;
  }
  std::vector<EdgeParameters> edges = g.edges();
  for (EdgeParameters& e : edges) {
    e.name = prefix + e.name;
    e.source_vertex = prefix + e.source_vertex;
    e.target_vertex = prefix + e.target_vertex;
    boost::apply_visitor(PrefixMimic(prefix), e.joint);
  }
  return rebuilt(vertices, edges);
}

namespace {
// Turns a geometry description into a collision shape. Besides the returned shape it writes
// `mesh_path`, but only for a mesh; for the other shapes the caller's string stays as it was. The
// scale goes to the mesh loader alone and does not change the dimensions of the other shapes.
struct MakeShape : boost::static_visitor<GeometryObject::CollisionGeometryPtr> {
  const Geometry& geom;
  std::shared_ptr<ostrel::MeshLoader> loader;
  std::string& mesh_path;
  MakeShape(const Geometry& g, std::shared_ptr<ostrel::MeshLoader> l, std::string& p)
      : geom(g), loader(l), mesh_path(p) {}
  GeometryObject::CollisionGeometryPtr operator()(const Mesh& m) const {
    mesh_path = m.path;
    return loader->load(m.path, geom.scale);
  }
  GeometryObject::CollisionGeometryPtr operator()(const Box& b) const {
    return std::make_shared<ostrel::Box>(b.size.x(), b.size.y(), b.size.z());
  }
  GeometryObject::CollisionGeometryPtr operator()(const Cylinder& c) const {
    return std::make_shared<ostrel::Cylinder>(c.size[0], c.size[1]);
  }
  GeometryObject::CollisionGeometryPtr operator()(const Capsule& c) const {
    return std::make_shared<ostrel::Capsule>(c.size[0], c.size[1]);
  }
  GeometryObject::CollisionGeometryPtr operator()(const Sphere& s) const {
    return std::make_shared<ostrel::Sphere>(s.radius);
  }
};
}  // namespace

GeometryModel buildGeometryModel(const ModelGraph& g, const Model& model, GeometryType type,
                                 std::shared_ptr<ostrel::MeshLoader> mesh_loader) {
  // One loader made here serves all meshes of the call.
  if (!mesh_loader) mesh_loader = std::make_shared<ostrel::MeshLoader>();
  // Any type other than VISUAL selects the collision geometries.
  const GeomType wanted = type == velkor::VISUAL ? graph::VISUAL : graph::COLLISION;
  GeometryModel out;
  GeometryObjectVector objects;
  const FrameNameIndex frames;
  for (const ModelGraphVertex& v : g.vertices()) {
    if (v.geometries.empty()) continue;
    FrameIndex f = 0;
    // The vertex named like frame 0 keeps f = 0 and skips the search, which looks at frames of
    // type BODY.
    if (v.name != model.frames[0].name) {
      const std::size_t matches = frames.count(model.frames, v.name, BODY, f);
      VELKOR_GRAPH_CHECK(matches > 0,
                         "Graph - buildGeometryModel: body \"" + v.name + "\" is not a body of the model.");
      // The model's own look-up raises its message for several bodies of one name.
      if (matches > 1) f = model.getFrameId(v.name, BODY);
    }
    const Frame& frame = model.frames[f];
    for (const Geometry& geom : v.geometries) {
      // The type is tested after the body look-up, so a body whose geometries are all of the other
      // type must still exist in the model.
      if (geom.type != wanted && geom.type != graph::BOTH) continue;
      std::string mesh_path;
      const GeometryObject::CollisionGeometryPtr shape =
          boost::apply_visitor(MakeShape(geom, mesh_loader, mesh_path), geom.geometry);
      // The object hangs on the frame's parent joint, so its placement is chained through the
      // frame: without rotations, a frame at x = 0.1 and a geometry at x = 0.2 give x = 0.3 from
      // the joint.
      objects.push_back(GeometryObject(geom.name, frame.parentJoint, f, frame.placement * geom.placement, shape,
                                       mesh_path, geom.scale, false, geom.color));
    }
  }
  out.addGeometryObjects(objects);
  return out;
}

}  // namespace graph
}  // namespace velkor
