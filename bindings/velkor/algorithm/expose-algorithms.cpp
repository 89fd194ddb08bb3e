// The algorithm functions of the module, registered in one fixed order: where two units register overloads
// of one name, the later one is tried first. Units that are not built yet are commented out at their place.
#include "bindings/velkor/algorithm/algorithms.hpp"

namespace velkor {
namespace python {

void exposeAlgorithms() {
  exposeConfigurationOperations();
  exposeAba();
  exposeCrba();
  exposeCentroidal();
  exposeRnea();
  exposeCenterOfMass();
  exposeFrameAlgorithms();
  exposeEnergy();
  exposeKinematics();
  exposeConstraintJacobians();
  exposeContactInfo();
  exposeConstraintDynamicsDerivatives();
  exposeContactDynamics();
  exposeContactInverseDynamics();
  exposeDelassus();
  exposeAllTerms();
  exposeJointJacobians();
  exposeGeometryPlacements();
  exposeGeometryCollision();
  exposeKinematicRegressors();
  exposeRegressors();
  exposeCholesky();
  exposeModelComposition();
  exposeImpulseDynamics();
  exposeRneaDerivatives();
  exposeAbaDerivatives();
  exposeKinematicsDerivatives();
  exposeFrameDerivatives();
  exposeCentroidalDerivatives();
  exposeImpulseDynamicsDerivatives();
  exposeFrictionCones();
  exposeContactSolvers();
}

}  // namespace python
}  // namespace velkor
