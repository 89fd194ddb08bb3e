// Forward dynamics: a pendulum falling under gravity against its analytic acceleration, and over every kind and
// sample model the inverse of inverse dynamics, with and without armature and external forces. Bodies without
// mass or armature are refused by every entry point that inverts articulated inertias; with armature only they
// move as the joint-space inertia says.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cpp/velkor/dynamics-test-models.hpp"
#include "velkor/algorithm/aba-derivatives.hpp"
#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/cholesky.hpp"
#include "velkor/algorithm/compute-minverse.hpp"
#include "velkor/algorithm/crba.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace algorithm_aba_tests {

using namespace velkor;
using velkor::dynamics_testing::dynamicsTestModels;
using velkor::dynamics_testing::randomConfiguration;
// Force holds fixed-size Eigen data that may need stricter alignment than the default allocator
// promises, hence Eigen's own.
typedef std::vector<Force, Eigen::aligned_allocator<Force>> ForceVector;

TEST(AbaPendulum, FallsUnderGravity) {
  // A revolute joint about y carrying a body of mass m at distance l along x: J ddq = tau + m g l cos q.
  const double m = 2.0, l = 0.7, g = 9.81, Iyy = 0.05;
  Model model;
  model.gravity = Motion(Eigen::Vector3d(0, 0, -g), Eigen::Vector3d::Zero());
  const JointIndex j = model.addJoint(0, JointModelRY(), SE3::Identity(), "pendulum");
  // The inertia is given about the centre of mass, and only its y entry affects a rotation about
  // y.
  model.appendBodyToJoint(j, Inertia(m, Eigen::Vector3d(l, 0, 0), Eigen::Matrix3d(Eigen::Vector3d(0.1, Iyy, 0.1).asDiagonal())));
  Data data(model);
  // Parallel-axis theorem: 0.05 + 2 * 0.7^2 = 1.03 about the hinge.
  const double J = Iyy + m * l * l;
  // The speeds vary although the formula has no v: the centrifugal force of a single hinge passes
  // through its axis and must leave the acceleration alone.
  const struct { double q, v, tau; } cases[] = {{0.0, 0.0, 0.0}, {0.3, 1.0, 0.0}, {-1.2, -2.0, 1.5}, {2.5, 0.0, -3.0}};
  for (const auto& c : cases) {
    const Eigen::VectorXd q = Eigen::VectorXd::Constant(1, c.q), v = Eigen::VectorXd::Constant(1, c.v),
                          tau = Eigen::VectorXd::Constant(1, c.tau);
    // A positive turn about y lowers the x axis, so gravity pulls with +m g l cos q. At q = 0
    // without torque this is 2 * 9.81 * 0.7 / 1.03, about 13.33.
    EXPECT_NEAR(aba(model, data, q, v, tau)[0], (c.tau + m * g * l * std::cos(c.q)) / J, 1e-12)
        << "q=" << c.q << " v=" << c.v << " tau=" << c.tau;
  }
}

TEST(AbaIdentities, InverseOfRneaOverEveryKindAndSampleModel) {
  // Eigen's Random draws from std::rand, so a fixed seed makes its draws repeatable.
  std::srand(5);
  for (const bool withArmature : {false, true}) {
    for (auto& named : dynamicsTestModels()) {
      Model& model = named.model;
      // Armature adds to the diagonal of the joint-space inertia, so rnea and aba must both count
      // it or the round trip below breaks.
      if (withArmature) model.armature = Eigen::VectorXd::LinSpaced(model.nv, 0.05, 0.5);
      Data data(model);
      const std::string name = named.name + (withArmature ? " (armature)" : "");
      const Eigen::VectorXd q = randomConfiguration(model);
      const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), a = Eigen::VectorXd::Random(model.nv);
      // The bound grows with the number of degrees of freedom, as rounding adds up along longer
      // chains.
      const double tol = 1e-8 * (1.0 + model.nv);

      // rnea gives the torques that produce the chosen a; aba must then return that a. The
      // workspace is shared, so aba also has to cope with what rnea left in it.
      const Eigen::VectorXd tau = rnea(model, data, q, v, a);
      EXPECT_LE((aba(model, data, q, v, tau) - a).norm(), tol * (1.0 + a.norm())) << name << ": aba(rnea(a)) != a";

      // One force per joint including the universe, so that the index is the joint's.
      ForceVector fext(model.njoints);
      for (auto& f : fext) f = Force(Eigen::Matrix<double, 6, 1>::Random());
      const Eigen::VectorXd tauExt = rnea(model, data, q, v, a, fext);
      EXPECT_LE((aba(model, data, q, v, tauExt, fext) - a).norm(), tol * (1.0 + a.norm()))
          << name << ": with external forces";

      // ddq = M^-1 (tau - nle) against the joint-space inertia.
      data.M.setZero();
      // A dense copy, mirrored from the upper triangle, so the later calls on the same workspace
      // cannot change it.
      const Eigen::MatrixXd M = Eigen::MatrixXd(crba(model, data, q)).selfadjointView<Eigen::Upper>();
      const Eigen::VectorXd torque = Eigen::VectorXd::Random(model.nv);
      // From M * ddq + nle = tau. This route shares no recursion over articulated inertias with
      // aba, so it does not merely confirm that rnea and aba agree.
      const Eigen::VectorXd expected = M.llt().solve(torque - nonLinearEffects(model, data, q, v));
      EXPECT_LE((aba(model, data, q, v, torque) - expected).norm(), tol * (1.0 + expected.norm())) << name << ": M^-1";
    }
  }
}

TEST(AbaArguments, WrongSizesInOrder) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq), v = Eigen::VectorXd::Zero(model.nv);
  const Eigen::VectorXd shortq = Eigen::VectorXd::Zero(model.nq - 1), longv = Eigen::VectorXd::Zero(model.nv + 1);
  // Each row is wrong from one argument onwards, so the reported hint shows the order of the
  // checks: configuration, velocity, torque. The rows hold references to the vectors above, which
  // must outlive the table.
  const struct { const char* name; const Eigen::VectorXd &q, &v, &tau; long expected, got; const char* hint; } cases[] = {
      {"all wrong", shortq, longv, longv, model.nq, model.nq - 1, "The joint configuration vector is not of right size"},
      {"v and tau wrong", q, longv, longv, model.nv, model.nv + 1, "The joint velocity vector is not of right size"},
      {"tau wrong", q, v, longv, model.nv, model.nv + 1, "The joint torque vector is not of right size"},
  };
  for (const auto& c : cases) {
    std::ostringstream expected;
    expected << "wrong argument size: expected " << c.expected << ", got " << c.got << "\nhint: " << c.hint << "\n";
    try {
      aba(model, data, c.q, c.v, c.tau);
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), expected.str()) << c.name;
    }
  }
}

const Convention kConventions[] = {Convention::LOCAL, Convention::WORLD};
const char* conventionName(Convention c) { return c == Convention::LOCAL ? "LOCAL" : "WORLD"; }

TEST(AbaConventions, InverseOfRneaAndAgreementOverEveryKindAndSampleModel) {
  std::srand(17);
  for (auto& named : dynamicsTestModels()) {
    Model& model = named.model;
    // The spread starts at 0, so with more than one degree of freedom a coordinate without
    // armature is mixed with others that have it.
    model.armature = Eigen::VectorXd::LinSpaced(model.nv, 0.0, 0.3);
    // One workspace is reused across the calls, while the other two see a single convention each
    // and can be compared afterwards.
    Data data(model), local(model), world(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), a = Eigen::VectorXd::Random(model.nv);
    const double tol = 1e-8 * (1.0 + model.nv) * (1.0 + a.norm());
    ForceVector fext(model.njoints + 2);  // longer than needed: the extra entries are not read
    for (auto& f : fext) f = Force(Eigen::Matrix<double, 6, 1>::Random());
    const Eigen::VectorXd tau = rnea(model, data, q, v, a);
    // rnea receives just the first njoints forces, the ones aba is expected to use from the longer
    // vector.
    const Eigen::VectorXd tauExt = rnea(model, data, q, v, a, ForceVector(fext.begin(), fext.begin() + model.njoints));
    for (const Convention c : kConventions) {
      const std::string name = named.name + " " + conventionName(c);
      EXPECT_LE((aba(model, data, q, v, tau, c) - a).norm(), tol) << name;
      EXPECT_LE((aba(model, data, q, v, tauExt, fext, c) - a).norm(), tol) << name << " with external forces";
      // Zero external forces change nothing, also in the forces left in data.
      const ForceVector zero(model.njoints, Force::Zero());
      // Run again without forces, because the workspace still holds the results of the call with
      // random ones.
      const Eigen::VectorXd ddq = aba(model, data, q, v, tau, c);
      // The local convention leaves joint forces in f, in each joint's frame; the world convention
      // leaves them in of. This is a copy, since the next call overwrites them.
      const Data::ForceVector forces = c == Convention::LOCAL ? data.f : data.of;
      EXPECT_LE((aba(model, data, q, v, tau, zero, c) - ddq).norm(), 1e-12 * (1.0 + ddq.norm())) << name;
      for (int i = 0; i < model.njoints; ++i) {
        const Force& f = c == Convention::LOCAL ? data.f[i] : data.of[i];
        // isApprox is relative and too strict when both forces are close to zero, so a small
        // absolute difference passes as well.
        EXPECT_TRUE(f.isApprox(forces[i], 1e-12) || (f - forces[i]).toVector().norm() < 1e-12) << name << " joint " << i;
      }
    }
    // Both conventions on fresh workspaces: the same motion and the same joint forces, frame for frame.
    const Eigen::VectorXd torque = Eigen::VectorXd::Random(model.nv);
    const Eigen::VectorXd ddqLocal = abaLocalConvention(model, local, q, v, torque);
    const Eigen::VectorXd ddqWorld = abaWorldConvention(model, world, q, v, torque);
    EXPECT_LE((ddqLocal - ddqWorld).norm(), 1e-9 * (1.0 + ddqLocal.norm())) << named.name;
    // Index 0 is left out: the universe's force is checked separately below.
    for (int i = 1; i < model.njoints; ++i) {
      // Scaled by the forces and accelerations at hand, as both can be large for random states.
      const double scale = 1.0 + world.of[i].toVector().norm() + world.oa[i].toVector().norm();
      // Acting with oMi takes a quantity from the joint's frame to the world, so both workspaces
      // are compared there.
      EXPECT_LE((world.oMi[i].act(local.f[i]) - world.of[i]).toVector().norm(), 1e-9 * scale) << named.name << " " << i;
      EXPECT_LE((world.oMi[i].act(local.a[i]) - world.oa[i]).toVector().norm(), 1e-9 * scale) << named.name << " " << i;
      // These are the bodies' own inertias in the world frame, without the articulated
      // contributions of their children.
      EXPECT_TRUE(world.oinertias[i].isApprox(world.oMi[i].act(model.inertias[i]), 1e-12)) << named.name << " " << i;
    }
    // The root's children hand their forces to the universe: f[0] is their sum, whatever it held before.
    Force sum = Force::Zero();
    // The forces of the root's children are moved by liMi into the universe's frame before they
    // are added, since forces in different frames cannot be summed.
    for (int i = 1; i < model.njoints; ++i)
      if (model.parents[i] == 0) sum += local.liMi[i].act(local.f[i]);
    EXPECT_LE((local.f[0] - sum).toVector().norm(), 1e-9 * (1.0 + sum.toVector().norm())) << named.name;
  }
}

TEST(AbaConventions, BodyAccelerationsFollowTheCurrentConfiguration) {
  // The body accelerations without gravity come out of this call's configuration, whatever the world
  // placements in data hold (the local convention neither reads nor writes them).
  Model model;
  buildModels::humanoidRandom(model);
  Data data(model), fresh(model);
  std::srand(23);
  const Eigen::VectorXd q1 = randomConfiguration(model), q2 = randomConfiguration(model);
  const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), tau = Eigen::VectorXd::Random(model.nv);
  // Leaves the state of q1 in the workspace, so anything not recomputed for q2 shows up below.
  aba(model, data, q1, v, tau);
  // Random placements make any use of oMi obvious, where those left from an earlier configuration
  // might be nearly right.
  for (auto& M : data.oMi) M = SE3::Random();
  const Data::SE3Vector stale = data.oMi;
  aba(model, data, q2, v, tau);
  // The reference is computed independently: aba gives ddq as an argument, then forwardKinematics
  // overwrites fresh.a with the accelerations of that motion, gravity excluded.
  forwardKinematics(model, fresh, q2, v, aba(model, fresh, q2, v, tau));
  for (int i = 1; i < model.njoints; ++i) {
    EXPECT_LE((data.a[i] - fresh.a[i]).toVector().norm(), 1e-9 * (1.0 + fresh.a[i].toVector().norm())) << i;
    // Exact equality, because the placements must not have been touched at all.
    EXPECT_TRUE(data.oMi[i] == stale[i]) << i;
  }
}

TEST(AbaConventions, CompositeMatchesTheChainOfItsJoints) {
  // A composite of RX, PY and Spherical against the same three joints in a chain with massless links.
  std::srand(29);
  const SE3 P0 = SE3::Random(), p1 = SE3::Random(), p2 = SE3::Random(), p3 = SE3::Random();
  const Inertia body = dynamics_testing::randomBody(), tip = dynamics_testing::randomBody();
  // p1, p2 and p3 are the placements of the inner joints, each relative to the one before it.
  JointModelComposite composite(JointModelRX(), p1);
  composite.addJoint(JointModelPY(), p2);
  composite.addJoint(JointModelSpherical(), p3);
  Model withComposite, chain;
  JointIndex j = withComposite.addJoint(0, composite, P0, "composite");
  withComposite.appendBodyToJoint(j, body);
  withComposite.appendBodyToJoint(withComposite.addJoint(j, JointModelRZ(), SE3::Random(), "tip"), tip);
  // Read back because the placement was drawn inside the call; the chain needs the same one. The
  // composite counts as a single joint, so the tip has index 2.
  const SE3 tipPlacement = withComposite.jointPlacements[2];
  // The composite's own placement P0 and its first inner placement p1 merge into one for the first
  // joint of the chain.
  JointIndex c1 = chain.addJoint(0, JointModelRX(), P0 * p1, "rx");
  JointIndex c2 = chain.addJoint(c1, JointModelPY(), p2, "py");
  JointIndex c3 = chain.addJoint(c2, JointModelSpherical(), p3, "spherical");
  // The body goes on the last of the three joints. The first two carry no mass of their own, yet
  // stay solvable because the inertia further out reaches them through the recursion.
  chain.appendBodyToJoint(c3, body);
  chain.appendBodyToJoint(chain.addJoint(c3, JointModelRZ(), tipPlacement, "tip"), tip);
  // Both models order coordinates alike: 1 + 1 + 4 + 1 = 7 for the configuration and 1 + 1 + 3 + 1
  // = 6 for the velocity. That lets one q, v and tau serve both.
  ASSERT_EQ(chain.nq, withComposite.nq);
  ASSERT_EQ(chain.nv, withComposite.nv);
  Data dc(withComposite), dj(chain);
  const Eigen::VectorXd q = randomConfiguration(chain);
  const Eigen::VectorXd v = Eigen::VectorXd::Random(chain.nv), tau = Eigen::VectorXd::Random(chain.nv);
  for (const Convention c : kConventions) {
    const Eigen::VectorXd expected = aba(chain, dj, q, v, tau, c);
    EXPECT_LE((aba(withComposite, dc, q, v, tau, c) - expected).norm(), 1e-9 * (1.0 + expected.norm()))
        << conventionName(c);
  }
}

TEST(AbaArguments, WorldMessagesAndExternalForces) {
  Model model;
  buildModels::humanoid(model);
  Data data(model);
  const Eigen::VectorXd q = Eigen::VectorXd::Zero(model.nq), v = Eigen::VectorXd::Zero(model.nv);
  const Eigen::VectorXd shortq = Eigen::VectorXd::Zero(model.nq - 1), longv = Eigen::VectorXd::Zero(model.nv + 1);
  const ForceVector fext(model.njoints, Force::Zero()), shortFext(model.njoints - 1, Force::Zero());
  // Copied before any call, to show at the end that the refused calls wrote nothing here.
  const Data::MotionVector before = data.oa_gf;
  const struct {
    const char* name;
    const Eigen::VectorXd &q, &v, &tau;
    const char* message;
  } cases[] = {
      {"all wrong", shortq, longv, longv, "The joint configuration vector is not of right size"},
      {"v and tau wrong", q, longv, longv, "The joint velocity vector is not of right size"},
      {"tau wrong", q, v, longv, "The joint torque vector is not of right size"},
  };
  for (const auto& c : cases) {
    // Each row is tried on the overloads with and without external forces.
    for (const bool withForces : {false, true}) {
      try {
        if (withForces)
          aba(model, data, c.q, c.v, c.tau, fext, Convention::WORLD);
        else
          aba(model, data, c.q, c.v, c.tau, Convention::WORLD);
        ADD_FAILURE() << c.name << ": no exception";
      } catch (const std::invalid_argument& e) {
        // In the world convention the message is the bare hint, without the "wrong argument size"
        // line that the default call puts before it.
        EXPECT_EQ(std::string(e.what()), c.message) << c.name;
      }
    }
  }
  // Too few external forces: refused in both conventions before anything is written.
  for (const Convention c : kConventions) {
    EXPECT_THROW(aba(model, data, q, v, v, shortFext, c), std::invalid_argument) << conventionName(c);
  }
  std::ostringstream framed;
  framed << "wrong argument size: expected " << model.njoints << ", got " << model.njoints - 1;
  try {
    aba(model, data, q, v, v, shortFext);
  } catch (const std::invalid_argument& e) {
    // rfind from position 0 tests for a prefix, so the rest of the message stays free. That a
    // short vector is refused at all is required by the loop above.
    EXPECT_EQ(std::string(e.what()).rfind(framed.str(), 0), 0u) << e.what();
  }
  for (int i = 0; i < model.njoints; ++i) EXPECT_TRUE(data.oa_gf[i] == before[i]) << i;
}

TEST(AbaMimic, ReducedDynamicsInBothConventions) {
  // With mimic joints the accelerations are those of the reduced system: inverse dynamics of the result gives
  // the torques back, in both conventions and with external forces.
  std::srand(41);
  for (const bool humanoid : {false, true}) {
    Model model;
    if (humanoid)
      buildModels::humanoidRandom(model, true, true);
    else
      buildModels::manipulator(model, true);
    // Guards the test itself: without mimic joints it would exercise the ordinary passes and prove
    // nothing about the reduced system.
    ASSERT_FALSE(model.mimicking_joints.empty());
    // rnea works in its own workspace, so the forces aba left in data survive for the comparison.
    Data data(model), check(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), tau = Eigen::VectorXd::Random(model.nv);
    ForceVector fext(model.njoints);
    for (auto& f : fext) f = Force(Eigen::Matrix<double, 6, 1>::Random());
    // Empty until the first convention has run; the second is then compared with that result.
    Eigen::VectorXd first;
    for (const Convention c : kConventions) {
      const Eigen::VectorXd ddq = aba(model, data, q, v, tau, c);
      EXPECT_LE((rnea(model, check, q, v, ddq) - tau).norm(), 1e-8 * (1.0 + tau.norm())) << conventionName(c);
      if (first.size() == 0) first = ddq;
      // Far tighter than the round trip, as the two conventions are expected to agree nearly to
      // rounding here.
      EXPECT_LE((ddq - first).norm(), 1e-12 * (1.0 + ddq.norm()));
      const Eigen::VectorXd ddqExt = aba(model, data, q, v, tau, fext, c);
      // This must be the last call on check: it fills check.f with the forces of the motion just
      // found, which the loop below compares with data.f. With mimic joints that holds in both
      // conventions.
      EXPECT_LE((rnea(model, check, q, v, ddqExt, fext) - tau).norm(), 1e-8 * (1.0 + tau.norm())) << conventionName(c);
      // The body forces left in data are those of the motion found.
      for (int i = 0; i < model.njoints; ++i)
        EXPECT_LE((data.f[i] - check.f[i]).toVector().norm(), 1e-9 * (1.0 + check.f[i].toVector().norm())) << i;
    }
  }
}

TEST(AbaConventions, UniverseOnlyAndSingleBody) {
  // Only the universe: nothing to integrate, an empty result.
  Model empty;
  Data edata(empty);
  const Eigen::VectorXd none(0);
  for (const Convention c : kConventions) EXPECT_EQ(aba(empty, edata, none, none, none, c).size(), 0);
  // One RZ joint with its centre of mass on the axis, at rest: it does not move and holds its weight.
  Model model;
  model.gravity = Motion(Eigen::Vector3d(0, 0, -9.81), Eigen::Vector3d::Zero());
  const double m = 1.7;
  // The centre of mass is 0.4 up the z axis and gravity runs along that axis, so it has no moment
  // about the joint and the acceleration must vanish.
  model.appendBodyToJoint(model.addJoint(0, JointModelRZ(), SE3::Identity(), "rz"),
                          Inertia(m, Eigen::Vector3d(0, 0, 0.4), Eigen::Matrix3d::Identity() * 0.1));
  Data data(model);
  const Eigen::VectorXd zero = Eigen::VectorXd::Zero(1);
  EXPECT_NEAR(aba(model, data, zero, zero, zero, Convention::WORLD)[0], 0.0, 1e-14);
  // The joint pushes up with 9.81 * 1.7 = 16.677. The moment is zero because the force passes
  // through the origin.
  const Force weight(Eigen::Vector3d(0, 0, 9.81 * m), Eigen::Vector3d::Zero());
  EXPECT_LE((data.of[1] - weight).toVector().norm(), 1e-12);
  // The single root joint hands its force on to the universe, and in world coordinates it is
  // unchanged.
  EXPECT_LE((data.of[0] - weight).toVector().norm(), 1e-12);
}

// Chains whose bodies carry no mass, one per way the passes invert a joint's projected inertia: a rotation about
// a coordinate axis, another single coordinate, Gauss-Jordan for fixed sizes, a factorisation for composites.
// The leaves are reduced first, so the refused joint is the last one.
struct MasslessChain {
  const char* name;
  Model model;
  // The complete text of the expected exception, compared word for word.
  std::string refusal;
};
std::vector<MasslessChain> masslessChains() {
  const std::string prefix = "The articulated inertia of joint ";
  std::vector<MasslessChain> chains;
  // Strings the joints one under another. The universe is joint 0, so the last joint's index
  // equals the list's size: three joints give "joint 3" in the message.
  auto chain = [&](const char* name, std::vector<JointModel> joints, const std::string& tail) {
    MasslessChain c{name, Model(), prefix + std::to_string(joints.size()) + " is not positive definite: " + tail};
    JointIndex parent = 0;
    for (std::size_t k = 0; k < joints.size(); ++k) {
      parent = c.model.addJoint(parent, joints[k], SE3::Random(), std::string("j") + std::to_string(k));
      // The zero inertia is appended openly, so that each joint has a body and that body has no
      // mass.
      c.model.appendBodyToJoint(parent, Inertia::Zero());
    }
    chains.push_back(std::move(c));
  };
  // Its two inner coordinates are inverted together, as one joint.
  JointModelComposite composite(JointModelRX(), SE3::Random());
  composite.addJoint(JointModelPY(), SE3::Random());
  // The wording depends on the joint: with a single coordinate the message speaks of its pivot,
  // with several it names the coordinate that failed, here the first.
  chain("revolute", {JointModelRY(), JointModelRZ(), JointModelRX()}, "its pivot is 0.");
  chain("prismatic", {JointModelRY(), JointModelPX()}, "its pivot is 0.");
  chain("spherical", {JointModelRX(), JointModelSpherical()}, "the pivot of its coordinate 0 is 0.");
  chain("free flyer", {JointModelFreeFlyer()}, "the pivot of its coordinate 0 is 0.");
  chain("composite", {JointModelRZ(), composite}, "the pivot of its coordinate 0 is 0.");
  return chains;
}

TEST(AbaPivots, MasslessBodiesAreRefusedByEveryEntryPoint) {
  std::srand(41);
  // The range-based for keeps the returned vector alive for the whole loop, so the references into
  // it stay valid.
  for (MasslessChain& c : masslessChains()) {
    const Model& model = c.model;
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), tau = Eigen::VectorXd::Random(model.nv);
    const ForceVector fext(model.njoints, Force(Eigen::Matrix<double, 6, 1>::Random()));
    // Each entry wraps one overload in a function without arguments, so that all of them go
    // through the same check.
    const struct {
      const char* name;
      std::function<void()> call;
    } calls[] = {
        {"aba LOCAL", [&] { aba(model, data, q, v, tau, Convention::LOCAL); }},
        {"aba WORLD", [&] { aba(model, data, q, v, tau, Convention::WORLD); }},
        {"aba LOCAL fext", [&] { aba(model, data, q, v, tau, fext, Convention::LOCAL); }},
        {"aba WORLD fext", [&] { aba(model, data, q, v, tau, fext, Convention::WORLD); }},
        {"computeMinverse(q)", [&] { computeMinverse(model, data, q); }},
        {"computeMinverse from the joints' state", [&] { computeMinverse(model, data); }},
        {"computeABADerivatives", [&] { computeABADerivatives(model, data, q, v, tau); }},
        {"computeABADerivatives fext", [&] { computeABADerivatives(model, data, q, v, tau, fext); }},
        {"computeABADerivatives from the joints' state", [&] { computeABADerivatives(model, data); }},
    };
    // The order matters: the overloads without q work from the joint state that the earlier calls
    // left in data, so they follow the ones that set it.
    for (const auto& call : calls) {
      // A marker value: were ddq filled before the refusal, some entry would no longer be 3.
      data.ddq.setConstant(3.0);
      try {
        call.call();
        ADD_FAILURE() << c.name << ", " << call.name << ": no exception";
      } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), c.refusal) << c.name << ", " << call.name;
      }
      EXPECT_TRUE((data.ddq.array() == 3.0).all()) << c.name << ", " << call.name << ": ddq written";
    }
  }
}

TEST(AbaPivots, MasslessBodiesWithArmatureFollowTheJointSpaceInertia) {
  std::srand(43);
  for (MasslessChain& c : masslessChains()) {
    Model& model = c.model;
    // The smallest armature is 0.2, so each pivot is positive even though the bodies contribute
    // nothing.
    model.armature = Eigen::VectorXd::LinSpaced(model.nv, 0.2, 1.5);
    Data data(model);
    const Eigen::VectorXd q = randomConfiguration(model);
    const Eigen::VectorXd v = Eigen::VectorXd::Random(model.nv), tau = Eigen::VectorXd::Random(model.nv);
    data.M.setZero();
    // With massless bodies M is just the diagonal of armatures and there are no gravity or
    // velocity terms, so the expected acceleration is the torque divided by the armature: 0.6 on
    // the first coordinate gives 0.6 / 0.2 = 3.
    const Eigen::MatrixXd M = Eigen::MatrixXd(crba(model, data, q)).selfadjointView<Eigen::Upper>();
    const Eigen::MatrixXd Minv = M.inverse();
    // Works on the M that crba has just left in data, so it has to follow that call. It must
    // accept the matrix that aba accepts.
    EXPECT_NO_THROW(cholesky::decompose(model, data)) << c.name;
    const Eigen::VectorXd expected = M.llt().solve(tau - nonLinearEffects(model, data, q, v));
    for (const Convention conv : kConventions)
      EXPECT_LE((aba(model, data, q, v, tau, conv) - expected).norm(), 1e-12 * (1.0 + expected.norm()))
          << c.name << ", " << conventionName(conv);
    // The result is read from its upper triangle and mirrored, as was done for M.
    const Eigen::MatrixXd computed = Eigen::MatrixXd(computeMinverse(model, data, q)).selfadjointView<Eigen::Upper>();
    EXPECT_LE((computed - Minv).norm(), 1e-12 * (1.0 + Minv.norm())) << c.name << ": computeMinverse";
  }
}

TEST(AbaPivots, MimicPathRefusesASingularInertiaMatrix) {
  // A mimic joint couples its rows to the mimicked joint: the path through the joint-space inertia refuses M = 0.
  Model model;
  buildModels::manipulator(model, true);
  // Clears the bodies but keeps the joints and their mimic relations, so the mimic path is still
  // the one taken.
  for (auto& Y : model.inertias) Y = Inertia::Zero();
  Data data(model);
  // v also serves as the torque; its value does not matter, since the refusal comes from the
  // inertia.
  const Eigen::VectorXd q = randomConfiguration(model), v = Eigen::VectorXd::Zero(model.nv);
  for (const Convention conv : kConventions) {
    try {
      aba(model, data, q, v, v, conv);
      ADD_FAILURE() << conventionName(conv) << ": no exception";
    } catch (const std::invalid_argument& e) {
      // The message names a row of the matrix rather than a joint, because this path factors the
      // whole joint-space inertia instead of inverting joint by joint.
      EXPECT_EQ(std::string(e.what()),
                "The joint-space inertia matrix is not positive definite: the pivot of row 0 is 0.")
          << conventionName(conv);
    }
  }
}

}  // namespace algorithm_aba_tests
