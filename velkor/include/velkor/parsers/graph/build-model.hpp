#pragma once
// Models and geometry models built from a model graph, and the graphs derived from graphs: merged, with
// locked joints, with prefixed names.

#include <memory>
#include <string>
#include <vector>

#include "velkor/multibody/geometry-model.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/parsers/graph/model-graph.hpp"

namespace ostrel {
class MeshLoader;
}

namespace velkor {
namespace graph {

struct BuildModelWithBuildInfoReturn {
  Model model;
  ModelGraphBuildInfo build_info;
};

/// The model of the part of `g` that holds `root_body`, walked depth first from that body (edges in the
/// order they were added). The root body hangs on the universe through `root_joint` named `root_joint_name`
/// at `root_position`; a fixed root joint adds no joint. An edge walked from its target to its source gives
/// the inverse joint: placements swapped and inverted, the kind reversed so that its configuration is the
/// one the configuration converter gives, limits transformed alike. Every vertex must be reachable.
Model buildModel(const ModelGraph& g, const std::string& root_body, const SE3& root_position,
                 const JointVariant& root_joint = JointVariant(), const std::string& root_joint_name = "root_joint");
BuildModelWithBuildInfoReturn buildModelWithBuildInfo(const ModelGraph& g, const std::string& root_body,
                                                      const SE3& root_position,
                                                      const JointVariant& root_joint = JointVariant(),
                                                      const std::string& root_joint_name = "root_joint");

/// A graph holding both graphs, `g2_body` joined to `g1_body` by `merging_joint` (named `merging_joint_name`)
/// whose source placement is `pose_g2_body_in_g1`.
ModelGraph merge(const ModelGraph& g1, const ModelGraph& g2, const std::string& g1_body, const std::string& g2_body,
                 const SE3& pose_g2_body_in_g1, const JointVariant& merging_joint = JointVariant(),
                 const std::string& merging_joint_name = "merging_joint");

/// The graph with each joint of `joints_to_lock` replaced by a fixed joint holding the joint's motion at the
/// matching configuration of `reference_configurations` (one per joint, of the joint's nq).
ModelGraph lockJoints(const ModelGraph& g, const std::vector<std::string>& joints_to_lock,
                      const std::vector<Eigen::VectorXd>& reference_configurations);

/// The graph with `prefix` put in front of every vertex, joint and geometry name (and mimic primary name).
ModelGraph prefixNames(const ModelGraph& g, const std::string& prefix);

/// The geometry model of `model` (built from `g`) with the geometries of kind `type` (BOTH goes to either),
/// meshes loaded through `mesh_loader` (a default loader when empty).
GeometryModel buildGeometryModel(const ModelGraph& g, const Model& model, GeometryType type,
                                 std::shared_ptr<ostrel::MeshLoader> mesh_loader = nullptr);

}  // namespace graph
}  // namespace velkor
