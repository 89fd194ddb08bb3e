#pragma once
// Registration of the broad phase over geometry models (called last by exposeGeometryCollision).

namespace velkor {
namespace python {

void exposeBroadPhaseManagers();
void exposeBroadPhaseVectors();
void exposeBroadPhaseAabbTrees();
void exposeBroadPhaseSweeps();
void exposeBroadPhaseNaiveInterval();

}  // namespace python
}  // namespace velkor
