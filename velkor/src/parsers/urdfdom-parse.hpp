#pragma once
// urdfdom's parse with its console_bridge errors raised as one std::invalid_argument naming `source`, and the
// walk of its tree that both URDF readers share.

#include <string>
#include <utility>
#include <vector>

#include <urdf_model/model.h>

namespace velkor {
namespace urdf {
namespace details {

/// The robot of the URDF text `xml`. Refuses, naming `source` and the element: text nested too deeply for
/// the XML library, anything urdfdom reports, and a tree that is no tree (a joint whose parent is its child,
/// a link moved by two joints, links that a loop of joints keeps from the root). The robot releases its links
/// one by one, without the recursion through the links' children that a long chain would overflow.
::urdf::ModelInterfaceSharedPtr parseWithErrors(const std::string& xml, const std::string& source);

/// Calls `descend(joint, child link)` for each joint below `start`, depth first, the children of a link in
/// urdfdom's order; the walk goes below a joint only when `descend` returns true. An explicit stack, so that
/// a chain of any length needs no deep recursion.
template <typename Descend>
void walkJoints(const ::urdf::ModelInterface& robot, const ::urdf::Link& start, Descend&& descend) {
  std::vector<std::pair<const ::urdf::Link*, std::size_t>> stack(1, std::make_pair(&start, std::size_t(0)));
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.second == top.first->child_joints.size()) {
      stack.pop_back();
      continue;
    }
    const ::urdf::Joint& joint = *top.first->child_joints[top.second++];
    const ::urdf::LinkConstSharedPtr child = robot.getLink(joint.child_link_name);
    if (descend(joint, *child)) stack.emplace_back(child.get(), 0);
  }
}

}  // namespace details
}  // namespace urdf
}  // namespace velkor
