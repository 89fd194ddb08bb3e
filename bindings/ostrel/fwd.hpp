/*
 * Declares the functions that register the library's areas with Python; they take and return
 * nothing and act on the current Boost.Python scope and the converter registry. Some run others:
 * exposeCollisionMath calls the converter, transform, triangle and vector functions, and
 * exposeBVHModels calls exposeBVHModelBase, so a caller of the outer function must not call the
 * inner ones again.
 */
#pragma once
// Registration functions of the collision module, called by the module body in its fixed order.

namespace ostrel {
namespace python {

void exposeCollisionVersion();
void exposeCollisionMath();
void enableMatrix3Converters();
void enableVector3Converters();
void exposeTransform();
void exposeTriangle();
void exposeStdVectors();

void exposeCollisionGeometries();
void exposeGeometryEnums();
void exposeAABB();
void exposeCollisionGeometry();
void exposeShapes();
void exposeConvexClasses();
void exposeMemoryFootprint();
void exposeBVHModelBase();
void exposeBVHModels();
void exposeHeightFields();
void exposeCollisionObject();
void exposeMeshLoader();
void exposeCollisionQueries();
void exposeContactPatches();
void exposeDistanceQueries();
void exposeGJKEnums();
void exposeGJK();
void exposeOcTree();
void exposeBroadPhase();
void exposeCollisionCallBackBase();
void exposeDistanceCallBackBase();
void exposeReadyMadeCallbacks();
void exposeBroadPhaseCollisionManager();
void exposeBroadPhaseManagers();
void exposeSpatialHashingCollisionManager();

}  // namespace python
}  // namespace ostrel
