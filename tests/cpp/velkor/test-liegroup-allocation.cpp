// The configuration-space operations of whole models run without touching the heap once their outputs exist:
// malloc, calloc and realloc of this program are counted around the calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/multibody/sample-models.hpp"

#include "allocation-counter.hpp"

namespace liegroup_allocation_tests {

using namespace velkor;

TEST(ConfigurationAllocation, OperationsWithOutputsAllocateNothing) {
  for (const bool mimic : {false, true}) {
    Model model;
    buildModels::humanoidRandom(model, true, mimic);
    // A composite joint as well, on top of the humanoid's free flyer, spherical-free limbs and revolutes.
    JointModelComposite composite{JointModelRX()};
    composite.addJoint(JointModelSpherical(), SE3::Random());
    composite.addJoint(JointModelPlanar(), SE3::Random());
    model.addJoint(0, composite, SE3::Random(), "composite");
    model.addJoint(0, JointModelRUBZ(), SE3::Random(), "unbounded");
    const Eigen::VectorXd lower = -Eigen::VectorXd::Ones(model.nq), upper = Eigen::VectorXd::Ones(model.nq);
    const Eigen::VectorXd q0 = randomConfiguration(model, lower, upper), q1 = randomConfiguration(model, lower, upper);
    const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv);
    Eigen::VectorXd qout(model.nq), dout(model.nv), qn = q0;
    Eigen::MatrixXd J(model.nv, model.nv), Jin = Eigen::MatrixXd::Random(model.nv, 4), Jout(model.nv, 4);

    const long before = g_allocations.load();
    integrate(model, q0, v, qout);
    difference(model, q0, q1, dout);
    interpolate(model, q0, q1, 0.3, qout);
    dIntegrate(model, q0, v, J, ARG0);
    dIntegrate(model, q0, v, J, ARG1, ADD);
    dIntegrateTransport(model, q0, v, Jin, Jout, ARG0);
    dIntegrateTransport(model, q0, v, Jout, ARG1);
    dDifference(model, q0, q1, J, ARG0);
    dDifference(model, q0, q1, J, ARG1);
    randomConfiguration(model, lower, upper, qout);
    neutral(model, qout);
    normalize(model, qn);
    volatile double d = distance(model, q0, q1);
    volatile bool same = isSameConfiguration(model, q0, q1, 1e-6);
    volatile bool normalized = isNormalized(model, q0);
    (void)d;
    (void)same;
    (void)normalized;
    EXPECT_EQ(g_allocations.load() - before, 0) << "mimic " << mimic;
  }
}

}  // namespace liegroup_allocation_tests
