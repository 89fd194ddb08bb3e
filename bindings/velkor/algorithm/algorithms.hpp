#pragma once
// Registration functions of the algorithm units, called by exposeAlgorithms in its fixed order.

namespace velkor {
namespace python {

void exposeAlgorithms();

void exposeConfigurationOperations();
void exposeAba();
void exposeCrba();
void exposeCentroidal();
void exposeRnea();
void exposeCenterOfMass();
void exposeFrameAlgorithms();
void exposeEnergy();
void exposeKinematics();
void exposeConstraintJacobians();
void exposeContactInfo();
void exposeConstraintDynamicsDerivatives();
void exposeContactDynamics();
void exposeContactInverseDynamics();
void exposeDelassus();
void exposeAllTerms();
void exposeJointJacobians();
void exposeGeometryPlacements();
void exposeGeometryCollision();
void exposeKinematicRegressors();
void exposeRegressors();
void exposeCholesky();
void exposeModelComposition();
void exposeImpulseDynamics();
void exposeRneaDerivatives();
void exposeAbaDerivatives();
void exposeKinematicsDerivatives();
void exposeFrameDerivatives();
void exposeCentroidalDerivatives();
void exposeImpulseDynamicsDerivatives();
void exposeFrictionCones();
void exposeContactSolvers();

/// The fast paths of the calls made in loops; last, once every overload of their names is registered.
void exposeFastPaths();

}  // namespace python
}  // namespace velkor
