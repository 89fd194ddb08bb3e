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

// serialization/
void exposeSerializationBuffers();

// containers/
void exposeStdVecVectorXb(const std::string& class_name, const std::string& doc);
void exposeStdVecMatrixXs(const std::string& class_name, const std::string& doc);

// module/
void exposeEnums();
void exposeOptionalConverters();
void exposeStringListConverter();
void exposeVersion();
void exposeDependencyFlags();
void exposeConversions();

}  // namespace python
}  // namespace velkor
