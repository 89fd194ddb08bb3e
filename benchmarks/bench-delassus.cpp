// The Delassus matrix of the sample humanoid held by two 6-D foot contacts: the tree recursion
// (computeDelassusMatrix) against the dense J M^-1 J^T (joint Jacobians, crba, Cholesky of M, two products),
// and the damped inverse by branches, by paths and from the dense matrix.
// Then many point contacts (8 to 64, spread in turn over the four limb ends) on a quadruped (a free base and
// four legs of three hinges, nv 18) and on the humanoid (nv 34): computeDelassusMatrix against J M^-1 J^T from
// the library's own calls (computeMinverse, then the stacked constraint Jacobian), undamped and damped.
#include <benchmark/benchmark.h>

#include <Eigen/Cholesky>

#include "velkor/algorithm/compute-minverse.hpp"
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

// ------------------------------------------------------------------------------------------------------------
// Many point contacts

/// A free base and four legs of three hinges (abduction about x, then two about y), each leg's lower link
/// ending in a foot; nv 18.
void quadruped(Model& model) {
  const JointIndex base = model.addJoint(0, JointModel(JointModelFreeFlyer()), SE3::Identity(), "base_joint");
  model.appendBodyToJoint(base, Inertia::FromBox(12., 0.6, 0.3, 0.15), SE3::Identity());
  const Eigen::Vector3d hips[4] = {{0.3, -0.15, 0}, {0.3, 0.15, 0}, {-0.3, -0.15, 0}, {-0.3, 0.15, 0}};
  const SE3 down(Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0, -0.3));
  for (int leg = 0; leg < 4; ++leg) {
    const std::string name = "leg" + std::to_string(leg);
    JointIndex j = model.addJoint(base, JointModel(JointModelRX()), SE3(Eigen::Matrix3d::Identity(), hips[leg]),
                                  name + "_abduction");
    model.appendBodyToJoint(j, Inertia::FromSphere(0.6, 0.05), SE3::Identity());
    j = model.addJoint(j, JointModel(JointModelRY()), SE3::Identity(), name + "_hip");
    model.appendBodyToJoint(j, Inertia::FromCylinder(1.0, 0.03, 0.3), SE3(Eigen::Matrix3d::Identity(),
                                                                           Eigen::Vector3d(0, 0, -0.15)));
    j = model.addJoint(j, JointModel(JointModelRY()), down, name + "_knee");
    model.appendBodyToJoint(j, Inertia::FromCylinder(0.3, 0.02, 0.3), SE3(Eigen::Matrix3d::Identity(),
                                                                           Eigen::Vector3d(0, 0, -0.15)));
  }
}

/// `count` point contacts (LOCAL) at scattered points about the four limb ends of the quadruped (robot 0) or
/// of the humanoid (robot 1), the limbs taken in turn.
struct ManyContacts {
  Model model;
  Eigen::VectorXd q;
  RigidConstraintModelVector cms;
  RigidConstraintDataVector cds;
  ManyContacts(int robot, int count) {
    std::srand(7);
    std::vector<std::string> ends;
    if (robot == 0) {
      quadruped(model);
      for (int leg = 0; leg < 4; ++leg) ends.push_back("leg" + std::to_string(leg) + "_knee");
    } else {
      buildModels::humanoid(model);
      ends = {"rleg_wrist2_joint", "lleg_wrist2_joint", "rarm_wrist2_joint", "larm_wrist2_joint"};
    }
    q = Eigen::VectorXd::Random(model.nq);
    q.segment<4>(3).normalize();
    for (int k = 0; k < count; ++k) {
      const SE3 at(Eigen::Quaterniond::UnitRandom().toRotationMatrix(), 0.05 * Eigen::Vector3d::Random());
      cms.emplace_back(CONTACT_3D, model, model.getJointId(ends[std::size_t(k) % ends.size()]), at, LOCAL);
    }
    for (const auto& cm : cms) cds.push_back(cm.createData());
  }
};

void BM_DelassusManyContacts(benchmark::State& bs) {
  ManyContacts s(int(bs.range(0)), int(bs.range(1)));
  const double mu = bs.range(2) ? 1e-3 : 0.;
  Data data(s.model);
  const Eigen::Index n = constraintTotalSize(s.cms);
  Eigen::MatrixXd delassus(n, n);
  for (auto _ : bs) {
    computeDelassusMatrix(s.model, data, s.q, s.cms, s.cds, delassus, mu);
    benchmark::DoNotOptimize(delassus.data());
  }
}

/// J M^-1 J^T: computeMinverse (which also leaves the placements and world subspaces the Jacobian reads), the
/// stacked constraint Jacobian, then J M^-1 and its product with J^T; damped, G (I + mu G)^-1 from it by a
/// Cholesky solve (I + mu G being positive definite).
void BM_DelassusManyContactsDense(benchmark::State& bs) {
  ManyContacts s(int(bs.range(0)), int(bs.range(1)));
  const double mu = bs.range(2) ? 1e-3 : 0.;
  Data data(s.model);
  const Eigen::Index n = constraintTotalSize(s.cms);
  Eigen::MatrixXd J = Eigen::MatrixXd::Zero(n, s.model.nv), JMinv(n, s.model.nv), G(n, n), K(n, n);
  for (auto _ : bs) {
    computeMinverse(s.model, data, s.q);
    getConstraintsJacobian(s.model, data, s.cms, s.cds, J);
    JMinv.noalias() = J * data.Minv.selfadjointView<Eigen::Upper>();
    G.noalias() = JMinv * J.transpose();
    if (mu > 0) {
      K = mu * G;
      K.diagonal().array() += 1.;
      G = K.llt().solve(G);
    }
    benchmark::DoNotOptimize(G.data());
  }
}

void manyContactsArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"humanoid", "contacts", "damped"});
  for (int robot : {0, 1})
    for (int damped : {0, 1})
      for (int count : {8, 16, 32, 64}) b->Args({robot, count, damped});
}
BENCHMARK(BM_DelassusManyContacts)->Apply(manyContactsArguments);
BENCHMARK(BM_DelassusManyContactsDense)->Apply(manyContactsArguments);

}  // namespace

BENCHMARK_MAIN();
