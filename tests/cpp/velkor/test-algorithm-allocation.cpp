// The algorithms run without touching the heap once Data exists: malloc, calloc and realloc of this program
// are counted around a second call of each (the first may size scratch storage), on the sample models.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "allocation-counter.hpp"
#include "velkor/algorithm/aba-derivatives.hpp"
#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/center-of-mass.hpp"
#include "velkor/algorithm/centroidal-derivatives.hpp"
#include "velkor/algorithm/centroidal.hpp"
#include "velkor/algorithm/cholesky.hpp"
#include "velkor/algorithm/compute-all-terms.hpp"
#include "velkor/algorithm/compute-minverse.hpp"
#include "velkor/algorithm/constrained-dynamics.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/energy.hpp"
#include "velkor/algorithm/frames-derivatives.hpp"
#include "velkor/algorithm/frames.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/algorithm/kinematics-derivatives.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/algorithm/rnea-derivatives.hpp"
#include "velkor/algorithm/rnea.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace algorithm_allocation_tests {

using namespace velkor;

// Builds all inputs and outputs first, lists the algorithms as closures over them, then runs each
// closure twice and compares the allocation count before and after the second run. A new algorithm
// is covered by adding an entry to the list.
TEST(AlgorithmAllocation, SecondCallsAllocateNothing) {
  std::vector<std::pair<std::string, Model>> models(2);
  models[0].first = "manipulator";
  buildModels::manipulator(models[0].second);
  models[1].first = "humanoid";
  buildModels::humanoid(models[1].second);
  for (auto& entry : models) {
    const Model& model = entry.second;
    Data data(model);
    // Eigen's Random draws from std::rand, so a fixed seed keeps the random vectors the same from
    // run to run.
    std::srand(3);
    const Eigen::VectorXd q = randomConfiguration(model, -Eigen::VectorXd::Ones(model.nq),
                                                  Eigen::VectorXd::Ones(model.nq));
    const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), a = Eigen::VectorXd::Random(model.nv);
    // Outputs are sized here and not inside the closures, where creating them would be counted as
    // an allocation of the algorithm. A configuration such as qout has nq entries, a tangent
    // vector such as dq has nv.
    Eigen::VectorXd y = Eigen::VectorXd::Random(model.nv), qout(model.nq), dq(model.nv);
    Data::Matrix6x D1(6, model.nv), D2(6, model.nv), D3(6, model.nv), D4(6, model.nv);
    Eigen::MatrixXd G(model.nv, model.nv);
    // The last joint held in place and, damped, a point of it tied to the first moving joint.
    const JointIndex last = JointIndex(model.njoints - 1);
    RigidConstraintModelVector contact_models = {
        RigidConstraintModel(CONTACT_6D, model, last, SE3::Random(), LOCAL),
        RigidConstraintModel(CONTACT_3D, model, last, SE3::Random(), 1, SE3::Random(), LOCAL_WORLD_ALIGNED)};
    // Constraint data are created in the order of their models, because constraintDynamics gets
    // the two vectors side by side and entry k of one belongs to entry k of the other. Together
    // they make 6 + 3 = 9 constraint rows.
    RigidConstraintDataVector contact_datas = {contact_models[0].createData(), contact_models[1].createData()};
    ProximalSettings prox(1e-12, 1e-12, 1e-6, 3);
    const FrameIndex f = FrameIndex(model.nframes - 1);
    // The closures capture by reference, so all of them work on the same data and each starts from
    // what the entries before it left there. The order of the list therefore matters for entries
    // that take no state of their own. Heap use by std::function itself falls in the building of
    // the list, before any counting.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"forwardKinematics", [&] { forwardKinematics(model, data, q, v, a); }},
        {"framesForwardKinematics", [&] { framesForwardKinematics(model, data, q); }},
        {"computeJointJacobians", [&] { computeJointJacobians(model, data, q); }},
        {"computeJointJacobiansTimeVariation", [&] { computeJointJacobiansTimeVariation(model, data, q, v); }},
        {"centerOfMass", [&] { centerOfMass(model, data, q, v, a); }},
        {"jacobianCenterOfMass", [&] { jacobianCenterOfMass(model, data, q); }},
        {"rnea", [&] { rnea(model, data, q, v, a); }},
        {"nonLinearEffects", [&] { nonLinearEffects(model, data, q, v); }},
        {"computeGeneralizedGravity", [&] { computeGeneralizedGravity(model, data, q); }},
        {"crba LOCAL", [&] { crba(model, data, q, Convention::LOCAL); }},
        {"crba WORLD", [&] { crba(model, data, q, Convention::WORLD); }},
        {"cholesky", [&] {
           // decompose takes no matrix, it factorises the inertia matrix the crba entries above
           // have left in data. solve works in place, so the second run solves for the result of
           // the first; the values do not matter here, only the allocations.
           cholesky::decompose(model, data);
           cholesky::solve(model, data, y);
         }},
        {"aba LOCAL", [&] { aba(model, data, q, v, a, Convention::LOCAL); }},
        {"aba WORLD", [&] { aba(model, data, q, v, a, Convention::WORLD); }},
        {"computeMinverse", [&] { computeMinverse(model, data, q); }},
        {"ccrba", [&] { ccrba(model, data, q, v); }},
        {"dccrba", [&] { dccrba(model, data, q, v); }},
        {"computeAllTerms", [&] { computeAllTerms(model, data, q, v); }},
        {"computeMechanicalEnergy", [&] { computeMechanicalEnergy(model, data, q, v); }},
        {"computeRNEADerivatives", [&] { computeRNEADerivatives(model, data, q, v, a, data.dtau_dq, data.dtau_dv, data.M); }},
        {"computeGeneralizedGravityDerivatives", [&] { computeGeneralizedGravityDerivatives(model, data, q, G); }},
        {"computeABADerivatives", [&] { computeABADerivatives(model, data, q, v, a); }},
        {"computeABADerivatives after aba", [&] { computeABADerivatives(model, data); }},
        {"kinematics and frame derivatives", [&] {
           // The two getters below take neither q, v nor a; they read what this call stores in
           // data, so it must come first.
           computeForwardKinematicsDerivatives(model, data, q, v, a);
           getJointAccelerationDerivatives(model, data, JointIndex(model.njoints - 1), LOCAL, D1, D2, D3, D4);
           getFrameAccelerationDerivatives(model, data, f, LOCAL_WORLD_ALIGNED, D1, D2, D3, D4);
         }},
        {"computeCentroidalDynamicsDerivatives", [&] { computeCentroidalDynamicsDerivatives(model, data, q, v, a, D1, D2, D3, D4); }},
        {"constraintDynamics", [&] { constraintDynamics(model, data, q, v, a, contact_models, contact_datas, prox); }},
        {"integrate and difference", [&] {
           // integrate fills qout, which difference then reads as its end point.
           integrate(model, q, v, qout);
           difference(model, q, qout, dq);
         }},
    };
    for (const auto& call : calls) {
      call.second();  // the first call may size scratch storage
      // The counter covers the whole program, so nothing else may run between the two readings.
      // The failure message is put together only after the difference has been taken and does not
      // disturb it.
      const long before = g_allocations.load();
      call.second();
      EXPECT_EQ(g_allocations.load() - before, 0) << call.first << " on the " << entry.first;
    }
  }
}

}  // namespace algorithm_allocation_tests
