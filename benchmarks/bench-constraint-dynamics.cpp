// Constrained dynamics on the sample humanoid held by two 6-D foot contacts: constraintDynamics (crba,
// nonlinear effects, contact Cholesky, one undamped solve), impulseDynamics over the same
// constraint models, forwardDynamics with the constraint Jacobian (after computeAllTerms), and the analytic
// derivatives of constraintDynamics (and of impulseDynamics) for the feet and for other kinds of constraints.
#include <benchmark/benchmark.h>

#include "velkor/algorithm/compute-all-terms.hpp"
#include "velkor/algorithm/constrained-dynamics-derivatives.hpp"
#include "velkor/algorithm/constraint-jacobian.hpp"
#include "velkor/algorithm/contact-dynamics.hpp"
#include "velkor/algorithm/impulse-dynamics-derivatives.hpp"
#include "velkor/algorithm/impulse-dynamics.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace {

using namespace velkor;

struct Standing {
  Model model;
  Eigen::VectorXd q, v, tau;
  RigidConstraintModelVector cms;
  RigidConstraintDataVector cds;
  Standing() {
    buildModels::humanoid(model);
    std::srand(3);
    q = Eigen::VectorXd::Random(model.nq);
    q.segment<4>(3).normalize();
    v = Eigen::VectorXd::Random(model.nv);
    tau = Eigen::VectorXd::Random(model.nv);
    for (const char* foot : {"rleg_wrist2_joint", "lleg_wrist2_joint"})
      cms.emplace_back(CONTACT_6D, model, model.getJointId(foot), LOCAL);
    for (const auto& cm : cms) cds.push_back(cm.createData());
  }
};

void BM_ConstraintDynamics(benchmark::State& bs) {
  Standing s;
  Data data(s.model);
  ProximalSettings settings;
  initConstraintDynamics(s.model, data, s.cms);
  for (auto _ : bs) benchmark::DoNotOptimize(constraintDynamics(s.model, data, s.q, s.v, s.tau, s.cms, s.cds, settings).data());
}
BENCHMARK(BM_ConstraintDynamics);

void BM_ImpulseDynamics(benchmark::State& bs) {
  Standing s;
  Data data(s.model);
  const ProximalSettings settings;
  initConstraintDynamics(s.model, data, s.cms);
  for (auto _ : bs) benchmark::DoNotOptimize(impulseDynamics(s.model, data, s.q, s.v, s.cms, s.cds, 0., settings).data());
}
BENCHMARK(BM_ImpulseDynamics);

void BM_ForwardDynamicsWithJacobian(benchmark::State& bs) {
  Standing s;
  Data data(s.model);
  computeJointJacobians(s.model, data, s.q);
  Eigen::MatrixXd J = Eigen::MatrixXd::Zero(12, s.model.nv);
  getConstraintsJacobian(s.model, data, s.cms, s.cds, J);
  const Eigen::VectorXd gamma = Eigen::VectorXd::Zero(12);
  computeAllTerms(s.model, data, s.q, s.v);
  for (auto _ : bs) benchmark::DoNotOptimize(forwardDynamics(s.model, data, s.tau, J, gamma).data());
}
BENCHMARK(BM_ForwardDynamicsWithJacobian);

void BM_ConstraintDynamicsDerivatives(benchmark::State& bs) {
  Standing s;
  Data data(s.model);
  ProximalSettings settings;
  constraintDynamics(s.model, data, s.q, s.v, s.tau, s.cms, s.cds, settings);
  for (auto _ : bs) {
    computeConstraintDynamicsDerivatives(s.model, data, s.cms, s.cds, settings);
    benchmark::DoNotOptimize(data.ddq_dq.data());
  }
}
BENCHMARK(BM_ConstraintDynamicsDerivatives);

// The derivatives with the other kinds of constraints: a foot frame in world-aligned axes with Baumgarte
// gains and a hand held by the other hand (a point between two moving bodies, local axes).
RigidConstraintModelVector otherKinds(const Model& model) {
  RigidConstraintModelVector cms;
  cms.emplace_back(CONTACT_6D, model, model.getJointId("rleg_wrist2_joint"), LOCAL_WORLD_ALIGNED);
  cms.back().corrector.Kp.setConstant(10);
  cms.back().corrector.Kd.setConstant(2);
  cms.emplace_back(CONTACT_3D, model, model.getJointId("rarm_wrist2_joint"), SE3::Identity(),
                   model.getJointId("larm_wrist2_joint"), SE3::Identity(), LOCAL);
  return cms;
}

void BM_ConstraintDynamicsDerivativesOtherKinds(benchmark::State& bs) {
  Standing s;
  const RigidConstraintModelVector cms = otherKinds(s.model);
  RigidConstraintDataVector cds;
  for (const auto& cm : cms) cds.push_back(cm.createData());
  Data data(s.model);
  ProximalSettings settings;
  constraintDynamics(s.model, data, s.q, s.v, s.tau, cms, cds, settings);
  for (auto _ : bs) {
    computeConstraintDynamicsDerivatives(s.model, data, cms, cds, settings);
    benchmark::DoNotOptimize(data.ddq_dq.data());
  }
}
BENCHMARK(BM_ConstraintDynamicsDerivativesOtherKinds);

void BM_ImpulseDynamicsDerivativesOtherKinds(benchmark::State& bs) {
  Standing s;
  const RigidConstraintModelVector cms = otherKinds(s.model);
  RigidConstraintDataVector cds;
  for (const auto& cm : cms) cds.push_back(cm.createData());
  Data data(s.model);
  const ProximalSettings settings;
  impulseDynamics(s.model, data, s.q, s.v, cms, cds, 0.5, settings);
  const Eigen::Index nv = s.model.nv;
  // The output layouts the library compiles (and the bindings call).
  Data::RowMatrixXs dv_dq(nv, nv), dv_dv(nv, nv);
  Data::MatrixXs di_dq(9, nv), di_dv(9, nv);
  for (auto _ : bs) {
    computeImpulseDynamicsDerivatives(s.model, data, cms, cds, 0.5, settings, dv_dq, dv_dv, di_dq, di_dv);
    benchmark::DoNotOptimize(dv_dq.data());
  }
}
BENCHMARK(BM_ImpulseDynamicsDerivativesOtherKinds);

}  // namespace

BENCHMARK_MAIN();
