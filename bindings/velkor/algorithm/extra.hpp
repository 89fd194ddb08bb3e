#pragma once
// Registration of the algorithms of velkor_extra, called by the module body after every other algorithm.

namespace velkor {
namespace python {

/// reachableWorkspace, reachableWorkspaceHull, reachableWorkspaceWithCollisions and their hull form.
void exposeReachableWorkspace();

}  // namespace python
}  // namespace velkor
