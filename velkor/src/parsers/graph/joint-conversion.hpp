#pragma once
// What building a model does to one graph joint: the joint model it becomes, the joint that walks the same
// edge backwards, and the limits of that reversed joint. Internal to the graph library.

#include "velkor/multibody/model.hpp"
#include "velkor/parsers/graph/model-graph.hpp"

namespace velkor {
namespace graph {
namespace internal {

/// Throws unless the joint can stand on an edge (see model-graph.cpp).
void checkJointKind(const JointVariant& joint, const std::string& name, bool inside_composite, int depth = 0);

/// The joint model of a graph joint that moves (neither fixed nor mimic; composites recursively).
JointModel toJointModel(const JointVariant& joint, const std::string& name);

/// The joint J' with J(q)^-1 = J'(q') * leftover, q' the configuration the converter gives for q.
JointVariant reverseJoint(const JointVariant& joint, SE3& leftover);

/// Limits of the reversed joint, from the full limits (every vector filled) of `joint`.
JointLimits reverseLimits(const JointVariant& joint, const JointLimits& limits);

/// The placement a graph joint gives at configuration q (fixed: its offset).
SE3 jointPlacement(const JointVariant& joint, const Eigen::VectorXd& q, const std::string& name);

}  // namespace internal
}  // namespace graph
}  // namespace velkor
