// The model graph: its joints, limits, vertices and edges, and the builders that fill it.

#include "velkor/parsers/graph/model-graph.hpp"

#include <sstream>

#include "joint-conversion.hpp"
#include "velkor/parsers/graph/graph-error.hpp"

namespace velkor {
namespace graph {

// Never returns: the text is thrown as std::invalid_argument, location first and message last.
void throwGraphError(const char* file, const char* function, int line, const std::string& message) {
  std::ostringstream ss;
  ss << "From file: " << file << "\nin function: " << function << "\nat line: " << line << "\nmessage: " << message
     << "\n";
  throw std::invalid_argument(ss.str());
}

namespace {
// Gives nv when `tangent` is set and nq otherwise. The sizes are constants of each joint type,
// except for a composite, which carries its own in its fields.
struct SizeVisitor : boost::static_visitor<int> {
  bool tangent;
  explicit SizeVisitor(bool t) : tangent(t) {}
  template <typename J>
  int operator()(const J&) const { return tangent ? J::nv : J::nq; }
  int operator()(const JointComposite& j) const { return tangent ? j.nv : j.nq; }
};
}  // namespace

int jointNq(const JointVariant& joint) { return boost::apply_visitor(SizeVisitor(false), joint); }
int jointNv(const JointVariant& joint) { return boost::apply_visitor(SizeVisitor(true), joint); }

// Goes through addJoint so that the sizes are counted in one place.
JointComposite::JointComposite(const JointVariant& joint, const SE3& pose) { addJoint(joint, pose); }

// Lengths are not compared here; checkJointKind refuses a mismatch once the joint is put on an
// edge.
JointComposite::JointComposite(const std::vector<JointVariant>& joints_, const std::vector<SE3>& placements)
    : joints(joints_), jointsPlacements(placements) {
  for (const JointVariant& j : joints) {
    nq += jointNq(j);
    nv += jointNv(j);
  }
}

// The pose is the placement just before this joint, after those already held. Joints, placements
// and both sizes must change together, or checkJointKind rejects the composite.
void JointComposite::addJoint(const JointVariant& joint, const SE3& pose) {
  joints.push_back(joint);
  jointsPlacements.push_back(pose);
  nq += jointNq(joint);
  nv += jointNv(joint);
}

namespace {
/// `v` followed by `tail`, or by `n` times `fallback` when `tail` is empty.
void appendOrDefault(Eigen::VectorXd& v, const Eigen::VectorXd& tail, int n, double fallback, const char* what) {
  // Empty means "not given" and is accepted for any n; every other size has to be exactly n.
  if (tail.size() != 0 && tail.size() != n)
    VELKOR_GRAPH_THROW("velkor/parsers/graph/model-graph", std::string("JointLimits::append - ") + what +
                                                               " has " + std::to_string(tail.size()) +
                                                               " entries, expected " + std::to_string(n));
  const Eigen::Index start = v.size();
  // conservativeResize keeps the entries already there, so only the last n remain to be set: a
  // vector of 3 with n = 2 and an empty tail ends with 5 entries, the last two equal to the
  // fallback. With n = 0 nothing changes.
  v.conservativeResize(start + n);
  if (tail.size() == n)
    v.tail(n) = tail;
  else
    v.tail(n).setConstant(fallback);
}
}  // namespace

// Adds the limits of one more joint behind those held, nq and nv being the sizes of that joint.
// Vectors it leaves empty are filled with defaults, so the result lines up with the joints'
// coordinates.
void JointLimits::append(const JointLimits& jlimit, int nq, int nv) {
  if (nq < 0 || nv < 0) VELKOR_GRAPH_THROW("velkor/parsers/graph/model-graph", "JointLimits::append - negative size");
  // Missing configuration bounds become the largest finite doubles, not infinities. The pair is
  // symmetric, so negating and exchanging it in a reversed joint gives the same range again.
  const double inf = std::numeric_limits<double>::infinity(), big = std::numeric_limits<double>::max();
  // Filled as a copy: when a later vector has a wrong size and throws, this object has not been
  // half extended.
  JointLimits out(*this);
  appendOrDefault(out.maxEffort, jlimit.maxEffort, nv, inf, "maxEffort");
  appendOrDefault(out.maxVel, jlimit.maxVel, nv, inf, "maxVel");
  appendOrDefault(out.maxConfig, jlimit.maxConfig, nq, big, "maxConfig");
  appendOrDefault(out.minConfig, jlimit.minConfig, nq, -big, "minConfig");
  // The scalar frictionLoss stands in for a missing friction vector: 0.5 on a joint with nv = 2
  // appends (0.5, 0.5). The scalar held by this object is not changed.
  appendOrDefault(out.friction, jlimit.friction, nv, jlimit.frictionLoss, "friction");
  appendOrDefault(out.damping, jlimit.damping, nv, 0., "damping");
  appendOrDefault(out.armature, jlimit.armature, nv, 0., "armature");
  *this = out;
}

EdgeParameters::EdgeParameters(const std::string& name_, const std::string& source, const SE3& source_to_joint_,
                               const std::string& target, const SE3& joint_to_target_, const JointVariant& joint_,
                               const boost::optional<Eigen::VectorXd>& q_ref_)
    : name(name_),
      source_vertex(source),
      source_to_joint(source_to_joint_),
      target_vertex(target),
      joint_to_target(joint_to_target_),
      joint(joint_),
      q_ref(q_ref_) {}

// An unknown name gives vertices_.size(), never a valid index, so callers must compare before
// using it. edgeIndex follows the same convention.
std::size_t ModelGraph::vertexIndex(const std::string& name) const {
  const auto it = vertex_by_name_.find(name);
  return it == vertex_by_name_.end() ? vertices_.size() : it->second;
}

std::size_t ModelGraph::edgeIndex(const std::string& name) const {
  const auto it = edge_by_name_.find(name);
  return it == edge_by_name_.end() ? edges_.size() : it->second;
}

// The reference points into the vertex vector and is lost once another vertex is added.
const ModelGraphVertex& ModelGraph::vertex(const std::string& name) const {
  const std::size_t i = vertexIndex(name);
  VELKOR_GRAPH_CHECK(i < vertices_.size(), "Graph - vertex \"" + name + "\" does not exist.");
  return vertices_[i];
}

void ModelGraph::addFrame(const std::string& vertex_name, const FrameVariant& frame) {
  VELKOR_GRAPH_CHECK(!vertex_name.empty(), "Graph - a vertex needs a name.");
  VELKOR_GRAPH_CHECK(vertex_by_name_.count(vertex_name) == 0,
                     "Graph - vertex \"" + vertex_name + "\" already exists.");
  ModelGraphVertex v;
  v.name = vertex_name;
  v.frame = frame;
  // vertices_, part_parent_ and part_rank_ share one index, which is also what the name map
  // stores, so all of them grow together. A new vertex is its own parent: a part of one, joined to
  // nothing.
  vertices_.push_back(v);
  vertex_by_name_[vertex_name] = vertices_.size() - 1;
  part_parent_.push_back(vertices_.size() - 1);
  part_rank_.push_back(0);
}

void ModelGraph::addBody(const std::string& vertex_name, const Inertia& inertia) {
  addFrame(vertex_name, BodyFrame(inertia));
}

void ModelGraph::addGeometry(const std::string& body_name, const Geometry& geometry) {
  const std::size_t i = vertexIndex(body_name);
  VELKOR_GRAPH_CHECK(i < vertices_.size(), "Graph - vertex \"" + body_name + "\" does not exist.");
  // Alternative 0 of the frame variant is a body; sensor and operational frames carry no geometry.
  VELKOR_GRAPH_CHECK(vertices_[i].frame.which() == 0,
                     "Graph - geometry \"" + geometry.name + "\" needs a body, \"" + body_name + "\" is not one.");
  vertices_[i].geometries.push_back(geometry);
}

// Finds the representative of the connected part that holds v by climbing to the vertex that is
// its own parent. addJoint hangs the tree of lower rank under the other, which keeps the climb
// within log2 of the number of vertices: at most 9 steps for 1000. Two vertices are connected
// exactly when their representatives are equal.
std::size_t ModelGraph::part(std::size_t v) const {
  while (part_parent_[v] != v) v = part_parent_[v];
  return v;
}

namespace internal {
/// Throws unless the joint can stand on an edge: a composite holds moving joints with one placement each and
/// sizes that are the sums of its joints', a mimic copies a one-dimensional joint named by its primary.
void checkJointKind(const JointVariant& joint, const std::string& name, bool inside_composite, int depth) {
  // Joints are walked recursively when a model is built: the nesting stays shallow.
  VELKOR_GRAPH_CHECK(depth <= 64, "Graph - joint \"" + name + "\" nests composite joints more than 64 deep.");
  if (const JointComposite* c = boost::get<JointComposite>(&joint)) {
    VELKOR_GRAPH_CHECK(!c->joints.empty(), "Graph - composite joint \"" + name + "\" holds no joint.");
    VELKOR_GRAPH_CHECK(c->joints.size() == c->jointsPlacements.size(),
                       "Graph - composite joint \"" + name + "\" has " + std::to_string(c->joints.size()) +
                           " joints but " + std::to_string(c->jointsPlacements.size()) + " placements.");
    // nq and nv are stored fields of the composite and are used later as they stand, so they are
    // recounted here.
    int nq = 0, nv = 0;
    for (const JointVariant& j : c->joints) {
      // The child is checked before its sizes are added, so a nested composite's own sums are
      // already verified. The name passed down is the edge's, as children have none.
      internal::checkJointKind(j, name, true, depth + 1);
      nq += jointNq(j);
      nv += jointNv(j);
    }
    VELKOR_GRAPH_CHECK(nq == c->nq && nv == c->nv,
                       "Graph - composite joint \"" + name + "\" has nq/nv that are not the sums of its joints'.");
  } else if (inside_composite) {
    // 12 is the position of the mimic joint in JointVariant. This number and those below depend on
    // the order of its alternatives and have to change with it.
    VELKOR_GRAPH_CHECK(!isFixed(joint) && joint.which() != 12,
                       "Graph - composite joint \"" + name + "\" may hold neither fixed nor mimic joints.");
  } else if (const JointMimic* m = boost::get<JointMimic>(&joint)) {
    const int k = m->secondary_joint.which();
    VELKOR_GRAPH_CHECK(k == 1 || k == 3 || k == 9,
                       "Graph - mimic joint \"" + name + "\" must be revolute, prismatic or helical.");
    // Only an empty name is refused; that the primary exists is not tested, so a mimic can be
    // added before the joint it follows.
    VELKOR_GRAPH_CHECK(!m->primary_name.empty(), "Graph - mimic joint \"" + name + "\" names no primary joint.");
  }
}
}  // namespace

// Tests everything about a new edge without changing the graph. The order matters: the ends must
// exist before their parts and frames are looked up, and the joint must be well formed before its
// sizes are used for q_ref and the limits.
void ModelGraph::checkEdge(const EdgeParameters& p) const {
  VELKOR_GRAPH_CHECK(!p.name.empty(), "Graph - a joint needs a name.");
  VELKOR_GRAPH_CHECK(edge_by_name_.count(p.name) == 0, "Graph - joint \"" + p.name + "\" already exists.");
  const std::size_t s = vertexIndex(p.source_vertex), t = vertexIndex(p.target_vertex);
  VELKOR_GRAPH_CHECK(s < vertices_.size(),
                     "Graph - joint \"" + p.name + "\": source vertex \"" + p.source_vertex + "\" does not exist.");
  VELKOR_GRAPH_CHECK(t < vertices_.size(),
                     "Graph - joint \"" + p.name + "\": target vertex \"" + p.target_vertex + "\" does not exist.");
  VELKOR_GRAPH_CHECK(s != t, "Graph - joint \"" + p.name + "\" joins vertex \"" + p.source_vertex + "\" to itself.");
  // Ends already in one part are connected by some path, so the edge is refused in any case. The
  // loop only finds a clearer message when that path is a single joint between the same two
  // vertices, in either direction.
  if (part(s) == part(t)) {
    for (const EdgeParameters& e : edges_)
      VELKOR_GRAPH_CHECK(!((e.source_vertex == p.source_vertex && e.target_vertex == p.target_vertex) ||
                           (e.source_vertex == p.target_vertex && e.target_vertex == p.source_vertex)),
                         "Graph - joint \"" + p.name + "\": vertices \"" + p.source_vertex + "\" and \"" +
                             p.target_vertex + "\" are already joined by joint \"" + e.name + "\".");
    VELKOR_GRAPH_THROW("velkor/parsers/graph/model-graph", "Graph - joint \"" + p.name +
                                                               "\" would close a cycle through \"" +
                                                               p.source_vertex + "\" and \"" + p.target_vertex + "\".");
  }
  internal::checkJointKind(p.joint, p.name, false);
  const int nq = jointNq(p.joint), nv = jointNv(p.joint);
  // Anything but a body has to be rigidly attached, so one such end is enough to require a fixed
  // joint.
  const bool body_s = vertices_[s].frame.which() == 0, body_t = vertices_[t].frame.which() == 0;
  VELKOR_GRAPH_CHECK((body_s && body_t) || isFixed(p.joint),
                     "Graph - joint \"" + p.name + "\" must be fixed: it ends at a sensor or operational frame.");
  VELKOR_GRAPH_CHECK(!p.q_ref || p.q_ref->size() == nq,
                     "Graph - joint \"" + p.name + "\": q_ref has " + std::to_string(p.q_ref ? p.q_ref->size() : 0) +
                         " entries, expected " + std::to_string(nq) + ".");
  // A scratch value: the defaults filled in by append are thrown away, and the edge keeps its
  // limits as given, empty vectors included.
  JointLimits check;
  check.append(p.jlimit, nq, nv);  // throws on limits of the wrong size
}

void ModelGraph::addJoint(const EdgeParameters& params) {
  // All throwing checks come first, so a refused edge leaves the graph as it was.
  checkEdge(params);
  edges_.push_back(params);
  edge_by_name_[params.name] = edges_.size() - 1;
  // The two representatives differ, since checkEdge has refused ends of the same part.
  std::size_t a = part(vertexIndex(params.source_vertex)), b = part(vertexIndex(params.target_vertex));
  // The root of lower rank goes under the other, so the tree grows deeper only when the ranks are
  // equal, and only then does the rank rise. Joining two single vertices gives a root of rank 1; a
  // third one joined to it leaves the rank at 1.
  if (part_rank_[a] < part_rank_[b]) std::swap(a, b);
  part_parent_[b] = a;
  if (part_rank_[a] == part_rank_[b]) ++part_rank_[a];
}

void ModelGraph::addJoint(const std::string& joint_name, const JointVariant& joint, const std::string& source_body,
                          const SE3& source_to_joint, const std::string& target_body, const SE3& joint_to_target) {
  // The edge gets default limits and no reference configuration.
  addJoint(EdgeParameters(joint_name, source_body, source_to_joint, target_body, joint_to_target, joint,
                          boost::none));
}

void ModelGraph::appendGraph(const ModelGraph& g) {
  // All names are compared before anything is copied. Appending a graph that has vertices to
  // itself therefore throws at its first vertex.
  for (const ModelGraphVertex& v : g.vertices_)
    VELKOR_GRAPH_CHECK(vertex_by_name_.count(v.name) == 0,
                       "Graph - appendGraph: vertex \"" + v.name + "\" is in both graphs.");
  for (const EdgeParameters& e : g.edges_)
    VELKOR_GRAPH_CHECK(edge_by_name_.count(e.name) == 0,
                       "Graph - appendGraph: joint \"" + e.name + "\" is in both graphs.");
  // Built aside and assigned at the end, so an exception on the way leaves this graph whole.
  ModelGraph out(*this);
  const std::size_t offset = vertices_.size();
  for (std::size_t k = 0; k < g.vertices_.size(); ++k) {
    out.vertices_.push_back(g.vertices_[k]);
    out.vertex_by_name_[g.vertices_[k].name] = out.vertices_.size() - 1;
    // Parents are indices within `g` and move with its vertices: appended to a graph of 3, a root
    // at 0 in `g` becomes a root at 3 that points to 3. Ranks stay valid because whole trees are
    // copied.
    out.part_parent_.push_back(g.part_parent_[k] + offset);
    out.part_rank_.push_back(g.part_rank_[k]);
  }
  // The edges skip checkEdge and the joining of parts: `g` checked them when they were added, and
  // its copied parent links already reflect them. They name their vertices, so no index has to be
  // shifted.
  for (const EdgeParameters& e : g.edges_) {
    out.edges_.push_back(e);
    out.edge_by_name_[e.name] = out.edges_.size() - 1;
  }
  *this = out;
}

// The builder works on this very graph, which has to outlive it.
GeometryBuilder ModelGraph::geometryBuilder() { return GeometryBuilder(*this); }
EdgeBuilder ModelGraph::edgeBuilder() { return EdgeBuilder(*this); }

// The geometry reaches the graph only here, so the body must exist by now. The builder keeps its
// values, and a second call adds the geometry again.
void GeometryBuilder::build() {
  VELKOR_GRAPH_CHECK(!geom.name.empty(), "Graph - geometry should have a name.");
  model_graph->addGeometry(body_name, geom);
}

}  // namespace graph
}  // namespace velkor
