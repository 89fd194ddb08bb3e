#pragma once
// The units that exposeContactInfo calls, in its order.

namespace velkor {
namespace python {

void exposeConstraintClasses();     // ContactType, ProximalSettings, RigidConstraintModel, Baumgarte..., Data
void exposeConstraintVectors();     // StdVec_Matrix6 members, StdVec_RigidConstraintModel/Data
void exposeContactCholesky();       // ContactCholeskyDecomposition, DelassusCholeskyExpression
void exposeDelassusOperators();     // DelassusOperatorDense, DelassusOperatorSparse
void exposeConstraintDynamicsEntryPoints();  // initConstraintDynamics, constraintDynamics

}  // namespace python
}  // namespace velkor
