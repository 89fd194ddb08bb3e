// Configuration-space operations of whole models, over the sample models and one chain per joint kind:
// round trips of integrate and difference, Jacobians against central finite differences, transports against
// Jacobian products, interpolation along the one-parameter curve, distances, sampling, neutral and
// normalisation, and the refusal of wrong sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "tests/cpp/velkor/algorithm-test-models.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/algorithm/kinematics.hpp"

namespace velkor {
namespace algorithm_joint_configuration_tests {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// The models are built once, on the first call, and then shared by the tests through a const
// reference. Tests copy what they need to change, so one test cannot disturb the next.
const std::vector<testing::TestModel>& models() {
  static const std::vector<testing::TestModel> all = testing::testModels();
  return all;
}

VectorXd unit(int n, int k) { return VectorXd::Unit(n, k); }

/// The number of leading coordinates of a group's block that are free (not part of a rotation).
template <typename G>
int freeCoordinates(const G& g) {
  // The kind is recognised by its name, and rfind with position 0 is a prefix test, so a vector
  // space of whatever dimension matches. Unrecognised names count as pure rotations: a new group
  // with free coordinates needs its own branch here, or the bound checks will pass over it.
  const std::string name = g.name();
  if (name.rfind("R^", 0) == 0) return g.nq();
  if (name == "SE(2)") return 2;
  if (name == "SE(3)") return 3;
  return 0;
}

/// Calls f(group, idx_q) for every configuration group of the model.
template <typename F>
void forEachGroup(const Model& model, F&& f) {
  // The loop starts at 1 because joint 0 is the universe and has no configuration.
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i)
    internal::forEachJointGroup(model.joints[i], [&](const auto& g, int iq, int) { f(g, iq); });
}

/// Central finite differences of a map from the tangent space (a perturbation d) to a tangent vector.
MatrixXd numericalJacobian(int nout, int nin, const std::function<VectorXd(const VectorXd&)>& f) {
  const double h = 1e-6;
  MatrixXd J(nout, nin);
  // Column k comes from f at +h and -h along tangent axis k. Any constant part of f cancels, so f
  // need not vanish at zero, but both values must be tangent vectors in the same space.
  for (int k = 0; k < nin; ++k) J.col(k) = (f(h * unit(nin, k)) - f(-h * unit(nin, k))) / (2 * h);
  return J;
}

TEST(JointConfiguration, IntegrateMatchesTheExponentialOfEachJoint) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    const VectorXd q = testing::randomConfiguration(model);
    const VectorXd v = VectorXd::Random(model.nv);
    // The qualified call is the test helper, which serves as the reference; the unqualified one
    // below is the library function under test.
    const VectorXd expected = testing::integrate(model, q, v);
    const VectorXd res = integrate(model, q, v);
    ASSERT_EQ(res.size(), model.nq) << tm.name;
    // Quaternions are compared as rotations (q and -q are the same configuration).
    EXPECT_TRUE(isSameConfiguration(model, res, expected, 1e-10)) << tm.name;
    EXPECT_TRUE(isNormalized(model, res, 1e-10)) << tm.name;
    // The output form may write over q itself.
    VectorXd inplace = q;
    // With input and output in the same vector, an implementation that writes part of a joint's
    // block before reading the rest would corrupt the result. The comparison can be coefficient by
    // coefficient, since the same computation also gives the same quaternion sign.
    integrate(model, inplace, v, inplace);
    EXPECT_TRUE(inplace.isApprox(res, 1e-14)) << tm.name;
  }
}

TEST(JointConfiguration, IntegrateMovesEachJointAlongItsConstantTwist) {
  // For the kinds whose motion subspace is constant in the joint frame, integrating v moves the joint by
  // exp(S v): the joint's placement at q (+) v is its placement at q times exp6 of its velocity S v.
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    // njoints counts the universe, so 4 selects the chains with three joints, whose middle joint,
    // index 2, is the one examined. The named kinds fall outside the constant-subspace property
    // and are skipped.
    if (model.njoints != 4 || tm.name == "SphericalZYX" || tm.name == "Universal" || tm.name == "Composite") continue;
    const JointModel& joint = model.joints[2];
    const VectorXd q = testing::randomConfiguration(model);
    VectorXd v = VectorXd::Zero(model.nv);
    v.segment(joint.idx_v(), joint.nv()).setRandom();
    Data data(model), moved(model);
    forwardKinematics(model, data, q, v);  // the parent is at rest: data.v[2] is the joint's own S v
    forwardKinematics(model, moved, integrate(model, q, v));
    // The twist is expressed in the joint's own frame, so its exponential multiplies on the right.
    // On the left it would be taken about the parent's axes and would fail for joints that are not
    // at the identity.
    EXPECT_TRUE(moved.liMi[2].isApprox(data.liMi[2] * exp6(data.v[2]), 1e-12)) << tm.name;
  }
}

TEST(JointConfiguration, DifferenceInvertsIntegrate) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    const VectorXd q0 = testing::randomConfiguration(model);
    const VectorXd q1 = testing::randomConfiguration(model);
    const VectorXd d = difference(model, q0, q1);
    ASSERT_EQ(d.size(), model.nv) << tm.name;
    // Both configurations are random, so the difference may be large. The check therefore goes
    // back through integrate and compares configurations, not tangent vectors.
    EXPECT_TRUE(isSameConfiguration(model, integrate(model, q0, d), q1, 1e-9)) << tm.name;
    EXPECT_TRUE(difference(model, q1, q1).isZero(1e-12)) << tm.name;
    // A small step is recovered exactly by the difference.
    const VectorXd v = 0.1 * VectorXd::Random(model.nv);
    // Random entries lie in [-1, 1], so a rotation vector here is at most 0.1·√3 ≈ 0.17 rad long.
    // That is far below the half turn, where the logarithm would return a different vector from
    // the one integrated.
    EXPECT_TRUE(difference(model, q0, integrate(model, q0, v)).isApprox(v, 1e-9)) << tm.name;
  }
}

TEST(JointConfiguration, IntegrateJacobiansMatchFiniteDifferences) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    const int nv = model.nv;
    const VectorXd q = testing::randomConfiguration(model);
    const VectorXd v = VectorXd::Random(nv);
    const VectorXd qv = integrate(model, q, v);
    // The matrices start uninitialised and are compared whole, so the default mode must also write
    // the zeros outside the joint blocks.
    MatrixXd J0(nv, nv), J1(nv, nv);
    dIntegrate(model, q, v, J0, ARG0);
    dIntegrate(model, q, v, J1, ARG1);
    // The perturbation is applied to q before the fixed step v, and the outcome is measured from
    // qv. The columns are thus tangent vectors at the arrival configuration, not at q.
    const MatrixXd N0 = numericalJacobian(nv, nv, [&](const VectorXd& d) {
      return difference(model, qv, integrate(model, integrate(model, q, d), v));
    });
    // Here d is added to v as a plain vector before integrating, so this is the derivative of the
    // exponential with respect to its own argument.
    const MatrixXd N1 = numericalJacobian(nv, nv, [&](const VectorXd& d) {
      return difference(model, qv, integrate(model, q, VectorXd(v + d)));
    });
    EXPECT_TRUE(J0.isApprox(N0, 1e-6)) << tm.name << "\n" << J0 << "\n\n" << N0;
    EXPECT_TRUE(J1.isApprox(N1, 1e-6)) << tm.name << "\n" << J1 << "\n\n" << N1;
  }
}

TEST(JointConfiguration, DifferenceJacobiansMatchFiniteDifferences) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    const int nv = model.nv;
    const VectorXd q0 = testing::randomConfiguration(model);
    // Close enough that no rotation difference reaches the half turn, where the logarithm is not smooth.
    const VectorXd q1 = integrate(model, q0, VectorXd(0.8 * VectorXd::Random(nv)));
    MatrixXd J0(nv, nv), J1(nv, nv);
    dDifference(model, q0, q1, J0, ARG0);
    dDifference(model, q0, q1, J1, ARG1);
    // Unlike the integrate test, this map is not zero at d = 0: it equals the difference from q0
    // to q1, which the two-sided quotient cancels. No rebasing is needed because both values are
    // already tangent vectors.
    const MatrixXd N0 = numericalJacobian(nv, nv, [&](const VectorXd& d) {
      return difference(model, integrate(model, q0, d), q1);
    });
    const MatrixXd N1 = numericalJacobian(nv, nv, [&](const VectorXd& d) {
      return difference(model, q0, integrate(model, q1, d));
    });
    EXPECT_TRUE(J0.isApprox(N0, 1e-6)) << tm.name << "\n" << J0 << "\n\n" << N0;
    EXPECT_TRUE(J1.isApprox(N1, 1e-6)) << tm.name << "\n" << J1 << "\n\n" << N1;
    // At q0 = q1 the Jacobians are -I and I.
    dDifference(model, q0, q0, J0, ARG0);
    dDifference(model, q0, q0, J1, ARG1);
    EXPECT_TRUE(J0.isApprox(-MatrixXd::Identity(nv, nv), 1e-12)) << tm.name;
    EXPECT_TRUE(J1.isApprox(MatrixXd::Identity(nv, nv), 1e-12)) << tm.name;
  }
}

TEST(JointConfiguration, TransportIsTheProductWithTheIntegrateJacobian) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    const int nv = model.nv;
    const VectorXd q = testing::randomConfiguration(model);
    const VectorXd v = VectorXd::Random(nv);
    // Five columns, independent of nv, show that the transport accepts any number of tangent
    // vectors and not just a square matrix.
    const MatrixXd Jin = MatrixXd::Random(nv, 5);
    for (const ArgumentPosition arg : {ARG0, ARG1}) {
      MatrixXd J(nv, nv), Jout(nv, 5);
      dIntegrate(model, q, v, J, arg);
      dIntegrateTransport(model, q, v, Jin, Jout, arg);
      EXPECT_TRUE(Jout.isApprox(J * Jin, 1e-12)) << tm.name << " arg " << arg;
      MatrixXd inplace = Jin;
      // The overload without Jout writes the product over its own input, so each block's product
      // has to be complete before its rows are replaced.
      dIntegrateTransport(model, q, v, inplace, arg);
      EXPECT_TRUE(inplace.isApprox(Jout, 1e-14)) << tm.name << " arg " << arg;
    }
  }
}

TEST(JointConfiguration, AssignmentModesAddAndSubtractTheDiagonalBlocks) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    const int nv = model.nv;
    const VectorXd q = testing::randomConfiguration(model);
    const VectorXd v = VectorXd::Random(nv);
    for (const ArgumentPosition arg : {ARG0, ARG1}) {
      MatrixXd J(nv, nv);
      dIntegrate(model, q, v, J, arg);
      // A background of ones tells the modes apart. Where J holds 0.3, ASSIGN must leave 0.3, ADD
      // 1.3 and SUBTRACT 0.7; outside the joint blocks ASSIGN must replace the one by zero.
      const MatrixXd ones = MatrixXd::Ones(nv, nv);
      MatrixXd assigned = ones, added = ones, subtracted = ones;
      dIntegrate(model, q, v, assigned, arg, ASSIGN);
      dIntegrate(model, q, v, added, arg, ADD);
      dIntegrate(model, q, v, subtracted, arg, SUBTRACT);
      EXPECT_TRUE(assigned.isApprox(J, 1e-15)) << tm.name;
      // Entries outside the joint blocks are zero in J, so ADD and SUBTRACT keep the ones there.
      EXPECT_TRUE(added.isApprox(ones + J, 1e-14)) << tm.name;
      EXPECT_TRUE(subtracted.isApprox(ones - J, 1e-14)) << tm.name;
    }
  }
}

TEST(JointConfiguration, InterpolationFollowsTheDifference) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    const VectorXd q0 = testing::randomConfiguration(model);
    const VectorXd q1 = integrate(model, q0, VectorXd(VectorXd::Random(model.nv)));
    EXPECT_TRUE(isSameConfiguration(model, interpolate(model, q0, q1, 0.0), q0, 1e-12)) << tm.name;
    // The tolerance is looser than at u = 0 because q1 is reached only through a logarithm
    // followed by an exponential, and both add rounding.
    EXPECT_TRUE(isSameConfiguration(model, interpolate(model, q0, q1, 1.0), q1, 1e-9)) << tm.name;
    const VectorXd d = difference(model, q0, q1);
    // Values outside [0, 1] extrapolate along the same curve. The random step turns a joint by at
    // most √3 ≈ 1.73 rad, so even u = 1.5 stays near 2.6 rad, below the half turn, and difference
    // can still return u·d unwrapped.
    for (const double u : {0.25, 0.5, 1.5, -0.5}) {
      const VectorXd qu = interpolate(model, q0, q1, u);
      EXPECT_TRUE(difference(model, q0, qu).isApprox(u * d, 1e-9)) << tm.name << " u " << u;
    }
  }
}

TEST(JointConfiguration, DistancesAreNormsOfTheDifference) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    const VectorXd q0 = testing::randomConfiguration(model);
    const VectorXd q1 = testing::randomConfiguration(model);
    const VectorXd d2 = squaredDistance(model, q0, q1);
    // There is one entry per joint without the universe, so joint i is stored at i - 1.
    ASSERT_EQ(d2.size(), model.njoints - 1) << tm.name;
    EXPECT_NEAR(d2.sum(), difference(model, q0, q1).squaredNorm(), 1e-10) << tm.name;
    EXPECT_NEAR(distance(model, q0, q1), std::sqrt(d2.sum()), 1e-12) << tm.name;
    // Swapping the arguments negates the difference, which leaves its norm unchanged up to
    // rounding.
    EXPECT_NEAR(distance(model, q0, q1), distance(model, q1, q0), 1e-9) << tm.name;
    for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
      const JointModel& j = model.joints[i];
      // A joint without velocity coordinates contributes an empty segment, so its entry must be
      // exactly zero and not merely small. Joints with nq different from nv are covered by the sum
      // above alone.
      if (j.nv() == 0) {
        EXPECT_EQ(d2[i - 1], 0.0) << tm.name;
      } else if (j.nq() == j.nv()) {
        // A vector-space joint: the plain Euclidean distance of its segments.
        EXPECT_NEAR(d2[i - 1], (q1 - q0).segment(j.idx_q(), j.nq()).squaredNorm(), 1e-12) << tm.name;
      }
    }
    EXPECT_NEAR(distance(model, q0, q0), 0.0, 1e-15) << tm.name;
  }
}

TEST(JointConfiguration, NeutralIsTheIdentityOfEveryJoint) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    const VectorXd q0 = neutral(model);
    ASSERT_EQ(q0.size(), model.nq) << tm.name;
    EXPECT_TRUE(isNormalized(model, q0)) << tm.name;
    // At the neutral configuration every simple joint is at rest: its placement is the joint placement alone.
    Data data(model);
    forwardKinematics(model, data, q0);
    for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) {
      const std::string kind = model.joints[i].shortname();
      // These kinds are excluded because their placement at neutral need not reduce to the fixed
      // joint placement.
      if (kind == "JointModelComposite" || kind == "JointModelMimic") continue;
      EXPECT_TRUE(data.liMi[i].isApprox(model.jointPlacements[i], 1e-14)) << tm.name << " joint " << i;
    }
    // Integrating from it is the exponential of each joint.
    const VectorXd v = VectorXd::Random(model.nv);
    EXPECT_TRUE(isSameConfiguration(model, integrate(model, q0, v), testing::integrate(model, q0, v), 1e-10))
        << tm.name;
  }
}

TEST(JointConfiguration, NormalizeRepairsScaledRotationsOnly) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    const VectorXd q = testing::randomConfiguration(model);
    VectorXd scaled = q;
    int scaled_blocks = 0;
    forEachGroup(model, [&](const auto& g, int iq) {
      const int nfree = freeCoordinates(g);
      if (nfree == g.nq()) return;
      // The free coordinates come first, so the rotation part starts at iq + nfree: on an SE(3)
      // block at 0, that is coordinate 3. Scaling by a positive factor changes the norm but not
      // the direction, so normalising can recover the original values.
      scaled.segment(iq + nfree, g.nq() - nfree) *= 1.7;
      ++scaled_blocks;
    });
    // Models made only of vector spaces have nothing to scale and must still count as normalised,
    // hence the comparison with the block count.
    EXPECT_EQ(isNormalized(model, scaled), scaled_blocks == 0) << tm.name;
    VectorXd repaired = scaled;
    normalize(model, repaired);
    EXPECT_TRUE(isNormalized(model, repaired)) << tm.name;
    // Comparing the whole vector also shows that normalize left the free coordinates as they were.
    EXPECT_TRUE(repaired.isApprox(q, 1e-12)) << tm.name;
  }
}

TEST(JointConfiguration, RandomConfigurationsStayWithinTheBounds) {
  // A fixed seed makes draws taken from std::rand repeat from run to run.
  std::srand(3);
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    // The interval is not centred on zero, so a sampler that ignored the upper bound or sampled
    // symmetrically would leave it.
    const VectorXd lower = VectorXd::Constant(model.nq, -0.5), upper = VectorXd::Constant(model.nq, 0.25);
    for (int trial = 0; trial < 20; ++trial) {
      const VectorXd q = randomConfiguration(model, lower, upper);
      ASSERT_TRUE(isNormalized(model, q, 1e-12)) << tm.name;
      forEachGroup(model, [&](const auto& g, int iq) {
        // Coordinates inside a rotation are skipped: they are tied together by the unit norm, so
        // they cannot be held to separate bounds.
        for (int k = 0; k < freeCoordinates(g); ++k) {
          EXPECT_GE(q[iq + k], -0.5) << tm.name;
          EXPECT_LE(q[iq + k], 0.25) << tm.name;
        }
      });
    }
    // The model's own limits (+-max by default) give finite configurations.
    const VectorXd q = randomConfiguration(model);
    // With limits of ±max, the width upper - lower overflows to infinity in double. A sampler that
    // scales by that width directly would produce infinite or NaN coordinates, which this check
    // catches.
    EXPECT_TRUE(q.allFinite()) << tm.name;
    EXPECT_TRUE(isNormalized(model, q, 1e-12)) << tm.name;
  }
}

TEST(JointConfiguration, RandomConfigurationRefusesUnboundedFreeCoordinates) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    // One coordinate at a time loses its bound while the others keep [-1, 1], so a refusal can be
    // traced to coordinate k.
    for (int k = 0; k < model.nq; ++k) {
      VectorXd lower = VectorXd::Constant(model.nq, -1), upper = VectorXd::Constant(model.nq, 1);
      upper[k] = std::numeric_limits<double>::infinity();
      // A coordinate that no group samples freely (inside a rotation) may be unbounded.
      bool free = false;
      forEachGroup(model, [&](const auto& g, int iq) {
        if (k >= iq && k < iq + freeCoordinates(g)) free = true;
      });
      if (free) {
        EXPECT_THROW(randomConfiguration(model, lower, upper), std::invalid_argument) << tm.name << " " << k;
        // The upper bound is restored next, so the NaN alone must cause the refusal. NaN makes
        // ordered comparisons false, so a test such as lower > upper would let it through.
        lower[k] = std::nan("");
        upper[k] = 1;
        EXPECT_THROW(randomConfiguration(model, lower, upper), std::invalid_argument) << tm.name << " " << k;
      } else {
        EXPECT_NO_THROW(randomConfiguration(model, lower, upper)) << tm.name << " " << k;
      }
    }
  }
}

TEST(JointConfiguration, IsSameConfigurationComparesWithinThePrecision) {
  for (const auto& tm : models()) {
    const Model& model = tm.model;
    const VectorXd q = testing::randomConfiguration(model);
    // A precision of zero must still accept identical vectors, so the comparison has to include
    // equality.
    EXPECT_TRUE(isSameConfiguration(model, q, q, 0.0)) << tm.name;
    // The step of 1e-6 on each tangent coordinate lies between the two precisions below, a factor
    // of ten from either, so one must accept it and the other reject it.
    const VectorXd moved = integrate(model, q, VectorXd(VectorXd::Constant(model.nv, 1e-6)));
    EXPECT_TRUE(isSameConfiguration(model, q, moved, 1e-5)) << tm.name;
    EXPECT_FALSE(isSameConfiguration(model, q, moved, 1e-7)) << tm.name;
  }
}

TEST(JointConfiguration, WrongSizesAndPositionsAreRefused) {
  Model model;
  buildModels::humanoidRandom(model, true, true);
  const int nq = model.nq, nv = model.nv;
  // badq is one coordinate too long and badv one too short, so the checks have to demand equality
  // and not just a minimum or maximum size.
  const VectorXd q = neutral(model), v = VectorXd::Zero(nv), badq = VectorXd::Zero(nq + 1), badv = VectorXd::Zero(nv - 1);
  MatrixXd J(nv, nv), Jbad(nv, nv + 1), Jin(nv, 3), Jout(nv, 3), Jout2(nv, 2);
  // normalize writes to its argument, so it needs this non-const copy of badq.
  VectorXd qbad = badq;
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"integrate q", [&] { integrate(model, badq, v); }},
      {"integrate v", [&] { integrate(model, q, badv); }},
      {"interpolate", [&] { interpolate(model, q, badq, 0.5); }},
      {"difference", [&] { difference(model, badq, q); }},
      {"squaredDistance", [&] { squaredDistance(model, q, badq); }},
      {"distance", [&] { distance(model, badq, q); }},
      {"dIntegrate J", [&] { dIntegrate(model, q, v, Jbad, ARG0); }},
      {"dIntegrate v", [&] { dIntegrate(model, q, badv, J, ARG1); }},
      {"dIntegrateTransport Jout", [&] { dIntegrateTransport(model, q, v, Jin, Jout2, ARG0); }},
      {"dIntegrateTransport Jin", [&] { dIntegrateTransport(model, q, v, MatrixXd(nv + 1, 3), Jout, ARG0); }},
      {"dDifference", [&] { dDifference(model, q, badq, J, ARG0); }},
      {"randomConfiguration", [&] { randomConfiguration(model, badq, q); }},
      {"normalize", [&] { normalize(model, qbad); }},
      {"isSameConfiguration", [&] { isSameConfiguration(model, q, badq, 1e-6); }},
      {"isNormalized", [&] { isNormalized(model, badq); }},
  };
  for (const auto& call : calls) {
    // A try block is used in place of EXPECT_THROW because the message is checked too. A call that
    // returns is recorded as a failure and the loop goes on, so one run reports each offending
    // entry by its label.
    try {
      call.second();
      ADD_FAILURE() << call.first << " did not throw";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).rfind("wrong argument size: expected ", 0), 0u) << call.first << ": " << e.what();
    }
  }
  // From here the sizes are right, so the refusal must come from the argument position or, in the
  // last call, from the assignment mode.
  EXPECT_THROW(dIntegrate(model, q, v, J, ARG2), std::invalid_argument);
  EXPECT_THROW(dDifference(model, q, q, J, ARG3), std::invalid_argument);
  EXPECT_THROW(dIntegrateTransport(model, q, v, Jin, Jout, ARG4), std::invalid_argument);
  EXPECT_THROW(dIntegrate(model, q, v, J, ARG0, static_cast<AssignmentOperatorType>(3)), std::invalid_argument);
  // A refused call leaves its output alone.
  MatrixXd untouched = MatrixXd::Constant(nv, nv, 7);
  EXPECT_THROW(dIntegrate(model, q, badv, untouched, ARG0), std::invalid_argument);
  // The exact comparison with 7 requires the size check to come before the first write, since even
  // a partly filled matrix would fail.
  EXPECT_TRUE((untouched.array() == 7).all());
}

TEST(JointConfiguration, ModelWithoutJointsHasAnEmptyConfiguration) {
  // A default model holds just the universe, so loops that start at joint 1 do nothing and nq and
  // nv are zero.
  const Model model;
  const VectorXd empty(0);
  EXPECT_EQ(neutral(model).size(), 0);
  EXPECT_EQ(integrate(model, empty, empty).size(), 0);
  EXPECT_EQ(distance(model, empty, empty), 0.0);
  // The size is njoints - 1 = 1 - 1 = 0, the same rule as for larger models.
  EXPECT_EQ(squaredDistance(model, empty, empty).size(), 0);
  // A 0 by 0 matrix matches nv = 0, so it must pass the size check instead of being refused as
  // empty.
  MatrixXd J(0, 0);
  EXPECT_NO_THROW(dIntegrate(model, empty, empty, J, ARG0));
  EXPECT_NO_THROW(dDifference(model, empty, empty, J, ARG1));
  EXPECT_TRUE(isNormalized(model, empty));
}

}  // namespace algorithm_joint_configuration_tests
}  // namespace velkor
