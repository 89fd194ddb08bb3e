// Building a model from a model graph by a depth-first walk from the root body.

#include "velkor/parsers/graph/build-model.hpp"

#include <algorithm>

#include "joint-conversion.hpp"
#include "velkor/parsers/graph/graph-error.hpp"

namespace velkor {
namespace graph {

namespace {

/// Where the walk stands at a vertex: the joint carrying it, its placement in that joint's frame, the last
/// joint frame on the way (the parent frame of the next joint frame) and the vertex's own frame.
struct WalkState {
  JointIndex joint;
  SE3 placement;
  FrameIndex joint_frame;
  FrameIndex frame;
};

// Builds one model from one graph and is meant for a single call of build: the visited marks, the
// output and the deferred joint data all accumulate. build places the root body, visit walks the
// edges, and addEdge turns each edge taken into frames, a body and, unless it is fixed, a joint.
class ModelBuilder {
 public:
  // Each edge is listed at both of its ends, so the walk can cross it against its direction too.
  ModelBuilder(const ModelGraph& g) : g_(g), adjacent_(g.vertices().size()), visited_(g.vertices().size(), false) {
    const std::vector<EdgeParameters>& edges = g.edges();
    for (std::size_t e = 0; e < edges.size(); ++e) {
      adjacent_[g.vertexIndex(edges[e].source_vertex)].push_back(e);
      adjacent_[g.vertexIndex(edges[e].target_vertex)].push_back(e);
    }
  }

  BuildModelWithBuildInfoReturn build(const std::string& root_body, const SE3& root_position,
                                      const JointVariant& root_joint, const std::string& root_joint_name) {
    const std::size_t root = g_.vertexIndex(root_body);
    VELKOR_GRAPH_CHECK(root < g_.vertices().size(), "Graph - root body \"" + root_body + "\" does not exist.");
    const ModelGraphVertex& v = g_.vertices()[root];
    const BodyFrame* body = boost::get<BodyFrame>(&v.frame);
    VELKOR_GRAPH_CHECK(body != nullptr, "Graph - root \"" + root_body + "\" is not a body.");
    // 12 is the position of the mimic type in JointVariant and must follow any change in the order
    // of its types. A mimic joint needs a primary built before it, and the root comes first.
    VELKOR_GRAPH_CHECK(root_joint.which() != 12, "Graph - the root joint cannot be a mimic joint.");
    internal::checkJointKind(root_joint, root_joint_name, false);
    Model& model = out_.model;
    WalkState state{0, SE3::Identity(), 0, 0};
    // A fixed root adds no joint: the body is attached to joint 0 and the walk starts there with
    // the root's placement. Otherwise root_position goes into the new joint, and the body sits at
    // the identity in its frame.
    if (const JointFixed* fixed = boost::get<JointFixed>(&root_joint)) {
      out_.build_info.root_flag = true;
      state.placement = root_position * fixed->joint_offset;
      model.appendBodyToJoint(0, body->inertia, state.placement);
      // A root body named as the universe is the universe itself.
      if (root_body != model.frames[0].name)
        state.frame = model.addBodyFrame(root_body, 0, state.placement, 0);
    } else {
      // The root joint enters the same model as the graph's joints, where mimic joints look up
      // their primary by name, so the names must differ.
      VELKOR_GRAPH_CHECK(g_.edgeIndex(root_joint_name) == g_.edges().size(),
                         "Graph - root joint name \"" + root_joint_name + "\" is the name of a joint of the graph.");
      const JointIndex j = model.addJoint(0, internal::toJointModel(root_joint, root_joint_name), root_position,
                                          root_joint_name);
      const FrameIndex jf = model.addJointFrame(j, 0);
      model.appendBodyToJoint(j, body->inertia, SE3::Identity());
      state = WalkState{j, SE3::Identity(), jf, model.addBodyFrame(root_body, j, SE3::Identity(), static_cast<int>(jf))};
    }
    visit(root, state);
    // Must follow the walk, which has only queued the joints' subtree and per-degree-of-freedom
    // data in deferred_.
    model.completeTree(deferred_);
    std::string unreachable;
    for (std::size_t k = 0; k < visited_.size(); ++k)
      if (!visited_[k]) unreachable += (unreachable.empty() ? "\"" : ", \"") + g_.vertices()[k].name + "\"";
    VELKOR_GRAPH_CHECK(unreachable.empty(),
                       "Graph - vertices " + unreachable + " are not connected to root body \"" + root_body + "\".");
    return out_;
  }

 private:
  /// Depth first, each vertex's edges in the order they were added; an explicit stack, so that long chains
  /// need no deep recursion.
  void visit(std::size_t root, const WalkState& root_state) {
    struct Pending {
      std::size_t vertex;
      WalkState state;
      std::size_t next_edge;
    };
    std::vector<Pending> stack(1, Pending{root, root_state, 0});
    visited_[root] = true;
    while (!stack.empty()) {
      // This reference is valid only until the push below, which may reallocate the stack. The
      // edge counter is therefore advanced, and the new state computed, before it.
      Pending& top = stack.back();
      if (top.next_edge == adjacent_[top.vertex].size()) {
        stack.pop_back();
        continue;
      }
      const EdgeParameters& edge = g_.edges()[adjacent_[top.vertex][top.next_edge++]];
      const bool forward = g_.vertexIndex(edge.source_vertex) == top.vertex;
      const std::size_t next = g_.vertexIndex(forward ? edge.target_vertex : edge.source_vertex);
      // Skips the edge the walk arrived by, which is listed at this vertex as well, and an edge
      // that would close a loop: the model keeps only a tree.
      if (visited_[next]) continue;
      // Marked before the push, so a vertex is placed on the stack at most once.
      visited_[next] = true;
      const WalkState state = addEdge(edge, forward, g_.vertices()[next], top.state);
      stack.push_back(Pending{next, state, 0});
    }
  }

  // Adds what one edge leads to and returns the walk state at the target vertex. Placements in the
  // given state are relative to the joint that carries the source.
  WalkState addEdge(const EdgeParameters& edge, bool forward, const ModelGraphVertex& target,
                    const WalkState& state) {
    Model& model = out_.model;
    JointLimits limits;
    limits.append(edge.jlimit, jointNq(edge.joint), jointNv(edge.joint));
    JointVariant joint = edge.joint;
    SE3 source_to_joint = edge.source_to_joint, joint_to_target = edge.joint_to_target;
    // Crossing the edge backwards inverts source_to_joint * joint * joint_to_target, so the two
    // placements swap and are inverted; leftover is the part the reversed joint cannot express
    // itself. With offsets of 1 and 2 along x and no leftover, the joint is placed at -2 and the
    // target at -1 beyond it, -3 in all.
    if (!forward) {
      SE3 leftover;
      joint = internal::reverseJoint(edge.joint, leftover);
      // Takes the edge's own joint, since the local one has already been replaced by its reverse.
      limits = internal::reverseLimits(edge.joint, limits);
      source_to_joint = edge.joint_to_target.inverse();
      joint_to_target = leftover * edge.source_to_joint.inverse();
    }
    const BodyFrame* body = boost::get<BodyFrame>(&target.frame);

    // A fixed edge creates no joint, only a FIXED_JOINT frame. The target stays on the joint
    // carrying the source, so its placement is composed onto the current one and a body's inertia
    // goes to that joint.
    if (const JointFixed* fixed = boost::get<JointFixed>(&joint)) {
      const SE3 joint_placement = state.placement * source_to_joint * fixed->joint_offset;
      const FrameIndex ff = model.addFrame(Frame(edge.name, state.joint, state.joint_frame, joint_placement, FIXED_JOINT), false);
      const SE3 placement = joint_placement * joint_to_target;
      FrameIndex f;
      if (body) {
        model.appendBodyToJoint(state.joint, body->inertia, placement);
        f = model.addBodyFrame(target.name, state.joint, placement, static_cast<int>(ff));
      } else {
        const FrameType type = target.frame.which() == 1 ? boost::get<SensorFrame>(target.frame).f_type
                                                          : boost::get<OpFrame>(target.frame).f_type;
        f = model.addFrame(Frame(target.name, state.joint, ff, placement, type), false);
      }
      return WalkState{state.joint, placement, ff, f};
    }

    JointModel jmodel;
    if (const JointMimic* mimic = boost::get<JointMimic>(&joint)) {
      // The primary must already be in the model, so it has to come earlier in the walk. Joint 0
      // is refused as a primary.
      const JointIndex primary = model.getJointId(mimic->primary_name);
      VELKOR_GRAPH_CHECK(primary < model.joints.size() && primary > 0,
                         "Graph - mimic joint \"" + edge.name + "\": primary joint \"" + mimic->primary_name +
                             "\" is not built before it.");
      // A primary with no recorded direction counts as forward; this is the case for the root
      // joint, which addEdge never records.
      const auto it = out_.build_info.joint_orientations.find(mimic->primary_name);
      const bool primary_forward = it == out_.build_info.joint_orientations.end() || it->second;
      // The graph relates the joints as walked forward: q_s = scaling q_p + offset.
      const double sign_s = forward ? 1. : -1., sign_p = primary_forward ? 1. : -1.;
      // A joint walked backwards has the opposite sign of coordinate. For q_s = 2 q_p + 0.5 with
      // both reversed, the scaling stays 2 and the offset becomes -0.5; with only one reversed,
      // the scaling becomes -2.
      jmodel = JointModel(typename Model::JointModelMimic(internal::toJointModel(mimic->secondary_joint, edge.name),
                                                          model.joints[primary], mimic->scaling * sign_s * sign_p,
                                                          mimic->offset * sign_s));
    } else {
      jmodel = internal::toJointModel(joint, edge.name);
    }
    // The subtrees and the per-degree-of-freedom vectors are written once the whole tree is walked.
    const JointIndex j = model.addJointDeferred(state.joint, jmodel, state.placement * source_to_joint, edge.name,
                                                limits.maxEffort, limits.maxVel, limits.minConfig, limits.maxConfig,
                                                limits.friction, limits.damping, deferred_);
    // The limits hold nv entries each, as the add checked for the effort: the armature is the last nv held.
    const Eigen::Index jnv = model.nvs[j];
    // The add takes no armature, so it is written afterwards. This must happen before another
    // joint is added, or the tail of the vector would belong to that joint.
    std::copy(limits.armature.data(), limits.armature.data() + jnv, deferred_.armature.end() - jnv);
    // Read again when a later mimic joint names this one as its primary, and returned to the
    // caller with the model.
    out_.build_info.joint_orientations[edge.name] = forward;
    const FrameIndex jf = model.addJointFrame(j, static_cast<int>(state.joint_frame));
    model.appendBodyToJoint(j, body->inertia, joint_to_target);
    const FrameIndex bf = model.addBodyFrame(target.name, j, joint_to_target, static_cast<int>(jf));
    // Placements start afresh at the new joint, so the state holds joint_to_target alone and not
    // the product along the whole path.
    return WalkState{j, joint_to_target, jf, bf};
  }

  // Held by reference, so the graph must outlive the builder.
  const ModelGraph& g_;
  std::vector<std::vector<std::size_t>> adjacent_;
  std::vector<bool> visited_;
  BuildModelWithBuildInfoReturn out_;
  Model::DeferredJoints deferred_;
};

}  // namespace

BuildModelWithBuildInfoReturn buildModelWithBuildInfo(const ModelGraph& g, const std::string& root_body,
                                                      const SE3& root_position, const JointVariant& root_joint,
                                                      const std::string& root_joint_name) {
  return ModelBuilder(g).build(root_body, root_position, root_joint, root_joint_name);
}

// Same build, keeping the model and dropping the root flag and the joint directions.
Model buildModel(const ModelGraph& g, const std::string& root_body, const SE3& root_position,
                 const JointVariant& root_joint, const std::string& root_joint_name) {
  return buildModelWithBuildInfo(g, root_body, root_position, root_joint, root_joint_name).model;
}

}  // namespace graph
}  // namespace velkor
