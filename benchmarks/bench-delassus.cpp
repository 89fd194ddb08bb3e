// The Delassus matrix of the sample humanoid held by two 6-D foot contacts: the tree recursion
// (computeDelassusMatrix) against the dense J M^-1 J^T (joint Jacobians, crba, Cholesky of M, two products),
// and the damped inverse by branches, by paths and from the dense matrix.
#include <benchmark/benchmark.h>

#include <Eigen/Cholesky>

#include "velkor/algorithm/constraint-jacobian.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/delassus.hpp"
#include "velkor/algorithm/jacobian.hpp"
#include "velkor/multibody/sample-models.hpp"

namespace {

using namespace velkor;

struct Standing {
  Model model;
  Eigen::VectorXd q;
  RigidConstraintModelVector cms;
  RigidConstraintDataVector cds;
  Standing() {
    buildModels::humanoid(model);
    std::srand(3);
    q = Eigen::VectorXd::Random(model.nq);
    q.segment<4>(3).normalize();
    for (const char* foot : {"rleg_wrist2_joint", "lleg_wrist2_joint"})
      cms.emplace_back(CONTACT_6D, model, model.getJointId(foot), LOCAL);
    for (const auto& cm : cms) cds.push_back(cm.createData());
  }
};

void BM_DelassusRecursive(benchmark::State& bs) {
  Standing s;
  Data data(s.model);
  Eigen::MatrixXd delassus(12, 12);
  for (auto _ : bs) {
    computeDelassusMatrix(s.model, data, s.q, s.cms, s.cds, delassus, 0.);
    benchmark::DoNotOptimize(delassus.data());
  }
}
BENCHMARK(BM_DelassusRecursive);

void BM_DelassusDense(benchmark::State& bs) {
  Standing s;
  Data data(s.model);
  Eigen::MatrixXd J = Eigen::MatrixXd::Zero(12, s.model.nv), delassus(12, 12);
  for (auto _ : bs) {
    computeJointJacobians(s.model, data, s.q);
    getConstraintsJacobian(s.model, data, s.cms, s.cds, J);
    crba(s.model, data, s.q);
    const Eigen::LLT<Eigen::MatrixXd, Eigen::Upper> llt(data.M);
    delassus.noalias() = J * llt.solve(J.transpose());
    benchmark::DoNotOptimize(delassus.data());
  }
}
BENCHMARK(BM_DelassusDense);

// The damped inverse (G + mu I)^-1 by the branch algorithm (use_branch_algorithm) and by the path algorithm.
void BM_DampedDelassusInverse(benchmark::State& bs, bool use_branch_algorithm) {
  Standing s;
  Data data(s.model);
  Eigen::MatrixXd inverse(12, 12);
  for (auto _ : bs) {
    computeDampedDelassusMatrixInverse(s.model, data, s.q, s.cms, s.cds, inverse, 1e-4, false, use_branch_algorithm);
    benchmark::DoNotOptimize(inverse.data());
  }
}
BENCHMARK_CAPTURE(BM_DampedDelassusInverse, branch, true);
BENCHMARK_CAPTURE(BM_DampedDelassusInverse, path, false);

// The same from the dense matrix: J M^-1 J^T as above, then the Cholesky inverse of G + mu I.
void BM_DampedDelassusInverseDense(benchmark::State& bs) {
  Standing s;
  Data data(s.model);
  Eigen::MatrixXd J = Eigen::MatrixXd::Zero(12, s.model.nv), G(12, 12), inverse(12, 12);
  const Eigen::MatrixXd I = Eigen::MatrixXd::Identity(12, 12);
  for (auto _ : bs) {
    computeJointJacobians(s.model, data, s.q);
    getConstraintsJacobian(s.model, data, s.cms, s.cds, J);
    crba(s.model, data, s.q);
    const Eigen::LLT<Eigen::MatrixXd, Eigen::Upper> llt(data.M);
    G.noalias() = J * llt.solve(J.transpose());
    G.diagonal().array() += 1e-4;
    inverse = G.llt().solve(I);
    benchmark::DoNotOptimize(inverse.data());
  }
}
BENCHMARK(BM_DampedDelassusInverseDense);

}  // namespace

BENCHMARK_MAIN();
