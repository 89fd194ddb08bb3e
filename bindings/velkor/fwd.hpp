#pragma once

#include <string>
// Registration functions of the dynamics module, one per area, called by the module body in its fixed order.

namespace velkor {
namespace python {

// math/
void exposeEigenTypes();
void exposeRpy();
void exposeLinalg();
void exposeTridiagonalSymmetricMatrix();
void exposeLanczosDecomposition();

// spatial/: rigid transforms, exponential maps, skew operators, log-Cholesky parameters
void exposeSE3();
void exposeExpLog();
void exposeSkew();
void exposeLogCholeskyParameters();
void exposeStdVecInertia();

// spatial/: motions, forces, symmetric matrices, inertias and pseudo-inertias
void exposeSymmetric3();
void exposeForce();
void exposeMotion();
void exposeInertia();
void exposePseudoInertiaClass();

// lie-groups/: the class LieGroup and the submodule "liegroups" of its factories
void exposeLieGroups();

// multibody/joint/: joint-model and joint-data classes of every kind, the generic classes, their vectors
void exposeJoints();

// multibody/: FrameType, Frame and StdVec_Frame; the standard containers then Model; the sample models
void exposeFrame();
void exposeModel();
// Data with its members, then the vector classes of its members (exposeDataContainers among them).
void exposeData();
void exposeSampleModels();
// GeometryObject, CollisionObject, the materials, GeometryType, StdVec_GeometryObject, CollisionPair,
// GeometryModel, GeometryData.
void exposeGeometry();

// parsers/: the description-file readers and the parsers' log level
void exposeParsers();

// algorithm/: every algorithm unit, declared in bindings/velkor/algorithm/algorithms.hpp

// serialization/
void exposeSerializationBuffers();

// containers/
void exposeStdVecVectorXb(const std::string& class_name, const std::string& doc);
void exposeStdVecMatrixXs(const std::string& class_name, const std::string& doc);
// The standard containers of models (index, index-vector, string, boolean and scalar vectors with their
// binary buffers; the map of named vectors) and of data (integer and integer-vector vectors).
void exposeStdContainers();
void exposeStdMapStringVectorXd();
void exposeDataContainers();

// module/
void exposeEnums();
void exposeOptionalConverters();
void exposeStringListConverter();
void exposeVersion();
void exposeDependencyFlags();
void exposeConversions();

}  // namespace python
}  // namespace velkor
