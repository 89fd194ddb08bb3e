// Joint kinematics against first principles, one table over every kind: the placement against the composition
// of the rotations and translations the kind describes, the velocity against finite differences of the
// placement along the kind's configuration update, the bias against the second difference; created data,
// composite and mimic joints, and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "velkor/multibody/joint/joints.hpp"

namespace joint_kinematics_tests {

using namespace velkor;
using Eigen::AngleAxisd;
using Eigen::Matrix3d;
using Eigen::Quaterniond;
using Eigen::Vector3d;
using Eigen::VectorXd;

// --- configuration space of each kind ------------------------------------------------------------------

template <typename JM>
struct Kind {
  // Callers pass decltype(j) of a visitor argument, which is a const reference. Without decay the
  // is_same tests below would compare a reference type with a plain class and be false for every
  // kind.
  typedef typename std::decay<JM>::type T;
  static constexpr bool freeFlyer = std::is_same<T, JointModelFreeFlyer>::value;
  static constexpr bool spherical = std::is_same<T, JointModelSpherical>::value;
  static constexpr bool planar = std::is_same<T, JointModelPlanar>::value;
  // Taken from the library's trait rather than a type name, so one flag covers the aligned and
  // unaligned unbounded kinds, whose coordinates are a cosine and sine pair.
  static constexpr bool anglePair = is_unbounded_revolute<T>::value;
  static constexpr bool composite = std::is_same<T, JointModelComposite>::value;
  static constexpr bool mimic = std::is_same<T, JointModelMimic>::value;
};

// The factor 2.0 comes first, so the product is formed in double and cannot overflow an int. The
// result lies in [-1, 1].
double uniform() { return 2.0 * std::rand() / RAND_MAX - 1.0; }
Quaterniond randomQuaternion() { return Quaterniond(Eigen::Vector4d(uniform(), uniform(), uniform(), uniform()).normalized()); }

// Configurations hold quaternions as x, y, z, w with the scalar last. The four-scalar Quaterniond
// constructor takes w first, which is why readQuaternion starts from at + 3.
void storeQuaternion(const Quaterniond& q, VectorXd& res, int at) {
  res[at] = q.x();
  res[at + 1] = q.y();
  res[at + 2] = q.z();
  res[at + 3] = q.w();
}
Quaterniond readQuaternion(const VectorXd& q, int at) { return Quaterniond(q[at + 3], q[at], q[at + 1], q[at + 2]); }

// The configuration reached from q by moving along the tangent vector v for a unit time: M(q) exp(S v) for
// the Lie-group kinds, q + v for the vector-space kinds.
VectorXd integrate(const JointModel& jmodel, const VectorXd& q, const VectorXd& v) {
  // Starting from a copy of q keeps the coefficients outside the joint's segment, so the result
  // can be passed to calc like q itself.
  VectorXd res = q;
  boost::apply_visitor(
      [&](const auto& j) {
        typedef Kind<decltype(j)> K;
        const int iq = j.idx_q(), iv = j.idx_v();
        if constexpr (K::composite) {
          for (const JointModel& child : j.joints) {
            // The indexes of a child refer to the whole vector, so the child is integrated on the
            // full q and v and only its own segment is copied back. A nested composite is handled
            // by the recursion. This needs a composite that has already been placed.
            const VectorXd r = integrate(child, q, v);
            res.segment(child.idx_q(), child.nq()) = r.segment(child.idx_q(), child.nq());
          }
        } else if constexpr (K::mimic) {
        } else if constexpr (K::freeFlyer) {
          // The free flyer stores its translation at iq and its quaternion at iq + 3.
          const SE3 M(readQuaternion(q, iq + 3).toRotationMatrix(), q.segment<3>(iq));
          // The exponential multiplies on the right, so v is read as a velocity in the moving
          // frame, the same frame in which the tests take the logarithm of M0^-1 M.
          const SE3 M1 = M * exp6(Motion(Eigen::Matrix<double, 6, 1>(v.segment<6>(iv))));
          res.segment<3>(iq) = M1.translation();
          Quaterniond q1(M1.rotation());
          // q and -q are the same rotation, and the conversion from a matrix may return either.
          // Choosing the sign with a non-negative dot product keeps the new coordinates close to
          // the old ones for a small step.
          if (q1.dot(readQuaternion(q, iq + 3)) < 0) q1.coeffs() *= -1;
          storeQuaternion(q1, res, iq + 3);
        } else if constexpr (K::spherical) {
          Quaterniond q1(readQuaternion(q, iq).toRotationMatrix() * exp3(v.segment<3>(iv)));
          if (q1.dot(readQuaternion(q, iq)) < 0) q1.coeffs() *= -1;
          storeQuaternion(q1, res, iq);
        } else if constexpr (K::planar) {
          // The planar coordinates are x, y, cos and sin, so the angle is atan2 of entry 3 over
          // entry 2.
          const SE3 M(AngleAxisd(std::atan2(q[iq + 3], q[iq + 2]), Vector3d::UnitZ()).toRotationMatrix(),
                      Vector3d(q[iq], q[iq + 1], 0));
          // The tangent vector holds two in-plane linear rates and one rate about z. Going through
          // exp6 couples them: a step that turns also bends the path of the translation.
          const SE3 M1 = M * exp6(Motion(Vector3d(v[iv], v[iv + 1], 0), Vector3d(0, 0, v[iv + 2])));
          // For a rotation about z the first column is (cos, sin, 0), which gives the stored pair
          // without another atan2.
          res.segment<4>(iq) << M1.translation()[0], M1.translation()[1], M1.rotation()(0, 0), M1.rotation()(1, 0);
        } else if constexpr (K::anglePair) {
          // The pair is turned into an angle, advanced, and written back as a unit pair. Adding v
          // to the coefficients would leave the unit circle, and nq is 2 while nv is 1.
          const double theta = std::atan2(q[iq + 1], q[iq]) + v[iv];
          res.segment<2>(iq) << std::cos(theta), std::sin(theta);
        } else {
          // Reached only by kinds with equal nq and nv, where the tangent vector is simply added
          // to the coordinates.
          res.segment(iq, j.nq()) += v.segment(iv, j.nv());
        }
      },
      jmodel.toVariant());
  return res;
}

// A configuration of the whole vector with unit quaternions and angle pairs where the kind needs them.
VectorXd randomConfiguration(const JointModel& jmodel, int size) {
  // The whole vector is filled, including the entries around the joint's segment, so a read at a
  // wrong index picks up an unrelated value rather than a convenient zero.
  VectorXd q = VectorXd::Random(size) * 3.0;
  // The function calls itself for the children of a composite. A lambda cannot name itself through
  // auto, so it is held in a std::function that it captures by reference.
  std::function<void(const JointModel&)> fill = [&](const JointModel& jm) {
    boost::apply_visitor(
        [&](const auto& j) {
          typedef Kind<decltype(j)> K;
          const int iq = j.idx_q();
          if constexpr (K::composite) {
            for (const JointModel& child : j.joints) fill(child);
          } else if constexpr (K::freeFlyer) {
            storeQuaternion(randomQuaternion(), q, iq + 3);
          } else if constexpr (K::spherical) {
            storeQuaternion(randomQuaternion(), q, iq);
          } else if constexpr (K::planar) {
            // The angle lies in [-3, 3], inside the range of atan2, so the angle read back from
            // the pair is t itself and not t shifted by a full turn.
            const double t = 3 * uniform();
            q.segment<2>(iq + 2) << std::cos(t), std::sin(t);
          } else if constexpr (K::anglePair) {
            const double t = 3 * uniform();
            q.segment<2>(iq) << std::cos(t), std::sin(t);
          }
        },
        jm.toVariant());
  };
  fill(jmodel);
  return q;
}

// Fresh data is created for each call, so the placement depends on q alone and nothing is carried
// over between the steps of a finite difference.
SE3 placementAt(const JointModel& jmodel, const VectorXd& q) {
  JointData data = jmodel.createData();
  jmodel.calc(data, q);
  return jointDataPlacement(data);
}

// --- the table ------------------------------------------------------------------------------------------

SE3 rotation(const Matrix3d& R) { return SE3(R, Vector3d::Zero()); }
SE3 translation(const Vector3d& p) { return SE3(Matrix3d::Identity(), p); }
Matrix3d rot(double angle, const Vector3d& axis) { return AngleAxisd(angle, axis).toRotationMatrix(); }

struct JointCase {
  std::string name;
  JointModel model;
  // It receives only the nq coefficients of the joint, so q[0] is the joint's first coordinate
  // wherever the joint has been placed.
  std::function<SE3(const VectorXd&)> expected;  // from the joint's own configuration segment
};

const Vector3d kAxis = Vector3d(0.3, -0.5, 0.8).normalized();
// This axis is oblique to the coordinate axes and not orthogonal to kAxis, so the universal joint
// is tested without the simplifications of a right angle.
const Vector3d kAxis2 = Vector3d(-0.6, 0.1, 0.4).normalized();
const double kPitch = 0.3;

SE3 kP1() { return SE3(rot(0.4, Vector3d(1, 2, 3).normalized()), Vector3d(0.1, -0.2, 0.3)); }
SE3 kP2() { return SE3(rot(-1.1, Vector3d(-2, 1, 0.5).normalized()), Vector3d(-0.3, 0.5, 0.2)); }

// The placement given with each child stands before that child's own motion. The coordinates are
// q[0] for RX, q[1] for PY and q[2] to q[5] for the quaternion, so nq is 6 and nv is 5.
JointModelComposite makeComposite() {
  JointModelComposite c(JointModelRX(), kP1());
  c.addJoint(JointModelPY(), kP2());
  c.addJoint(JointModelSpherical(), kP1());
  return c;
}
// The flattened coordinates are q[0] for RZ, q[1] for the inner PX, q[2] for the inner revolute
// joint and q[3] for HY. HY is added without a placement, so nothing stands before it in the
// expected product.
JointModelComposite makeNestedComposite() {
  JointModelComposite inner(JointModelPX(), kP2());
  inner.addJoint(JointModelRevoluteUnaligned(kAxis), kP1());
  JointModelComposite c(JointModelRZ(), kP1());
  c.addJoint(inner, kP2());
  c.addJoint(JointModelHY(kPitch));
  return c;
}

// The order is part of the contract. The size and name test pairs this list with its own table by
// position and expects which() to equal the position for the first 22 entries, with the composites
// last. Other tests pick out cases by name, such as "FreeFlyer", "Universal" or "RX", so renaming
// an entry changes what they check.
std::vector<JointCase> jointCases() {
  const Vector3d X = Vector3d::UnitX(), Y = Vector3d::UnitY(), Z = Vector3d::UnitZ();
  // The cosine is stored first and the sine second, hence atan2(q[1], q[0]).
  auto pairAngle = [](const VectorXd& q) { return std::atan2(q[1], q[0]); };
  return {
      {"RX", JointModelRX(), [=](const VectorXd& q) { return rotation(rot(q[0], X)); }},
      {"RY", JointModelRY(), [=](const VectorXd& q) { return rotation(rot(q[0], Y)); }},
      {"RZ", JointModelRZ(), [=](const VectorXd& q) { return rotation(rot(q[0], Z)); }},
      {"FreeFlyer", JointModelFreeFlyer(),
       [](const VectorXd& q) { return SE3(readQuaternion(q, 3).toRotationMatrix(), Vector3d(q.head<3>())); }},
      {"Planar", JointModelPlanar(),
       [=](const VectorXd& q) { return SE3(rot(std::atan2(q[3], q[2]), Z), Vector3d(q[0], q[1], 0)); }},
      {"RevoluteUnaligned", JointModelRevoluteUnaligned(kAxis),
       [](const VectorXd& q) { return rotation(rot(q[0], kAxis)); }},
      {"Spherical", JointModelSpherical(),
       [](const VectorXd& q) { return rotation(readQuaternion(q, 0).toRotationMatrix()); }},
      {"SphericalZYX", JointModelSphericalZYX(),
       [=](const VectorXd& q) { return rotation(rot(q[0], Z) * rot(q[1], Y) * rot(q[2], X)); }},
      {"PX", JointModelPX(), [=](const VectorXd& q) { return translation(q[0] * X); }},
      {"PY", JointModelPY(), [=](const VectorXd& q) { return translation(q[0] * Y); }},
      {"PZ", JointModelPZ(), [=](const VectorXd& q) { return translation(q[0] * Z); }},
      {"PrismaticUnaligned", JointModelPrismaticUnaligned(kAxis),
       [](const VectorXd& q) { return translation(q[0] * kAxis); }},
      {"Translation", JointModelTranslation(), [](const VectorXd& q) { return translation(q.head<3>()); }},
      {"RUBX", JointModelRUBX(), [=](const VectorXd& q) { return rotation(rot(pairAngle(q), X)); }},
      {"RUBY", JointModelRUBY(), [=](const VectorXd& q) { return rotation(rot(pairAngle(q), Y)); }},
      {"RUBZ", JointModelRUBZ(), [=](const VectorXd& q) { return rotation(rot(pairAngle(q), Z)); }},
      {"RevoluteUnboundedUnaligned", JointModelRevoluteUnboundedUnaligned(kAxis),
       [=](const VectorXd& q) { return rotation(rot(pairAngle(q), kAxis)); }},
      {"HX", JointModelHX(kPitch), [=](const VectorXd& q) { return SE3(rot(q[0], X), kPitch * q[0] * X); }},
      {"HY", JointModelHY(kPitch), [=](const VectorXd& q) { return SE3(rot(q[0], Y), kPitch * q[0] * Y); }},
      {"HZ", JointModelHZ(kPitch), [=](const VectorXd& q) { return SE3(rot(q[0], Z), kPitch * q[0] * Z); }},
      {"HelicalUnaligned", JointModelHelicalUnaligned(kAxis, -0.4),
       [](const VectorXd& q) { return SE3(rot(q[0], kAxis), -0.4 * q[0] * kAxis); }},
      {"Universal", JointModelUniversal(kAxis, kAxis2),
       [](const VectorXd& q) { return rotation(rot(q[0], kAxis) * rot(q[1], kAxis2)); }},
      {"Composite", makeComposite(),
       [=](const VectorXd& q) {
         // Read from left to right, each fixed placement is followed by the motion of its child:
         // kP1 with RX, kP2 with PY, kP1 again with the spherical joint.
         return kP1() * rotation(rot(q[0], X)) * kP2() * translation(q[1] * Y) * kP1() *
                rotation(readQuaternion(q, 2).toRotationMatrix());
       }},
      {"NestedComposite", makeNestedComposite(),
       [=](const VectorXd& q) {
         // kP2 appears twice for two different reasons: once as the placement of the inner
         // composite in the outer one, and once as the placement of PX inside the inner one.
         return kP1() * rotation(rot(q[0], Z)) * kP2() * kP2() * translation(q[1] * X) * kP1() *
                rotation(rot(q[2], kAxis)) * SE3(rot(q[3], Y), kPitch * q[3] * Y);
       }},
  };
}

// Places the joint at idx_q 2, idx_v 1 so that reads of a wrong segment show.
JointModel placed(JointModel jmodel) {
  // The argument is a copy, so the case in the table remains unplaced, as the tests on fresh
  // joints need.
  jmodel.setIndexes(1, 2, 1, 1);
  return jmodel;
}
// One coefficient is left over behind the joint's segment. For RX at idx_q 2 this gives 2 + 1 + 1
// = 4 entries, of which only q[2] belongs to the joint.
int qSize(const JointModel& j) { return j.idx_q() + j.nq() + 1; }
int vSize(const JointModel& j) { return j.idx_v() + j.nv() + 1; }

// Compared as dense matrices: one compiled body for every pair of expression types.
void expectNearDense(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double tol, const std::string& what) {
  ASSERT_EQ(a.rows(), b.rows()) << what;
  ASSERT_EQ(a.cols(), b.cols()) << what;
  const double err = (a - b).lpNorm<Eigen::Infinity>();
  // The comparison is inclusive, so a tolerance of 0.0 demands exactly equal values; several
  // callers rely on this for coefficients that are merely copied or computed twice.
  EXPECT_LE(err, tol) << what << "\nactual:\n" << a << "\nexpected:\n" << b;
}

template <typename A, typename B>
void expectNear(const A& a, const B& b, double tol, const std::string& what) {
  expectNearDense(a, b, tol, what);
}

// --- tests ----------------------------------------------------------------------------------------------

TEST(JointKinematics, PlacementIsTheCompositionTheKindDescribes) {
  std::srand(11);
  for (const JointCase& c : jointCases()) {
    const JointModel j = placed(c.model);
    for (int trial = 0; trial < 5; ++trial) {
      const VectorXd q = randomConfiguration(j, qSize(j));
      const SE3 M = placementAt(j, q);
      // The expected placement is built from rotation matrices and translations alone, without
      // calling calc of the joint under test.
      const SE3 expected = c.expected(q.segment(j.idx_q(), j.nq()));
      expectNear(M.rotation(), expected.rotation(), 1e-12, c.name + " rotation");
      expectNear(M.translation(), expected.translation(), 1e-12, c.name + " translation");
    }
  }
}

TEST(JointKinematics, VelocityIsTheDerivativeOfThePlacement) {
  std::srand(12);
  // The central difference has an error of order dt^2, about 1e-10, and rounding divided by dt
  // adds about 1e-11. Both stay well below the tolerance of 1e-7.
  const double dt = 1e-5;
  for (const JointCase& c : jointCases()) {
    const JointModel j = placed(c.model);
    for (int trial = 0; trial < 5; ++trial) {
      const VectorXd q = randomConfiguration(j, qSize(j));
      const VectorXd v = VectorXd::Random(vSize(j));
      JointData data = j.createData();
      j.calc(data, q, v);
      const Motion V = jointDataVelocity(data);
      // Two independent outputs of one calc are tied together: the subspace applied to the joint's
      // own part of v must give the stored velocity.
      expectNear(jointDataMotionSubspace(data) * v.segment(j.idx_v(), j.nv()), V.toVector(), 1e-12,
                 c.name + " S v");
      // Zero tolerance, because the data must hold the joint's own segment of v and q unchanged. A
      // wrong start index would show here at once.
      expectNear(jointDataJointV(data), v.segment(j.idx_v(), j.nv()), 0.0, c.name + " joint_v");
      expectNear(jointDataJointQ(data), q.segment(j.idx_q(), j.nq()), 0.0, c.name + " joint_q");
      // the placement computed by the first-order step is that of the zero-order one
      expectNear(jointDataPlacement(data).toHomogeneousMatrix(), placementAt(j, q).toHomogeneousMatrix(), 0.0,
                 c.name + " M");

      const SE3 M0 = jointDataPlacement(data);
      // actInv gives M0^-1 M, the displacement seen from the joint frame at q, and log6 turns it
      // into a motion. The difference quotient is therefore a velocity in the moving frame,
      // directly comparable with V.
      const Motion xp = log6(M0.actInv(placementAt(j, integrate(j, q, dt * v))));
      const Motion xm = log6(M0.actInv(placementAt(j, integrate(j, q, -dt * v))));
      // With xp = dt V + dt^2/2 A and xm = -dt V + dt^2/2 A, the subtraction cancels the
      // second-order term and leaves 2 dt V.
      expectNear((xp - xm).toVector() / (2 * dt), V.toVector(), 1e-7, c.name + " velocity");
    }
  }
}

TEST(JointKinematics, BiasIsTheSecondDerivativeOfThePlacement) {
  std::srand(13);
  // A larger step than in the velocity test, because the quotient divides by dt^2. Rounding of
  // about 1e-16 grows to 1e-10 here, whereas a step of 1e-5 would raise it to about 1e-6.
  const double dt = 1e-3;
  for (const JointCase& c : jointCases()) {
    const JointModel j = placed(c.model);
    for (int trial = 0; trial < 5; ++trial) {
      const VectorXd q = randomConfiguration(j, qSize(j));
      const VectorXd v = VectorXd::Random(vSize(j));
      JointData data = j.createData();
      j.calc(data, q, v);
      const SE3 M0 = jointDataPlacement(data);
      // log(M0^-1 M(t)) = t V + t^2/2 A + O(t^3), where A is the derivative of the body velocity
      const Motion xp = log6(M0.actInv(placementAt(j, integrate(j, q, dt * v))));
      const Motion xm = log6(M0.actInv(placementAt(j, integrate(j, q, -dt * v))));
      // Adding the two steps cancels the terms in V and leaves dt^2 A. Since v is held constant
      // along the path, A contains no joint acceleration and is the bias alone.
      expectNear((xp + xm).toVector() / (dt * dt), jointDataBiasAcceleration(data).toVector(), 1e-5,
                 c.name + " bias");
    }
  }
}

TEST(JointKinematics, CreatedDataHoldsTheNeutralConfigurationAndZeros) {
  for (const JointCase& c : jointCases()) {
    const JointModel j = placed(c.model);
    const JointData data = j.createData();
    // The neutral configuration is read from the data rather than written out here. It is not
    // always zero: a zero quaternion or angle pair would not describe the identity.
    const VectorXd q0 = jointDataJointQ(data);
    ASSERT_EQ(q0.size(), j.nq()) << c.name;
    EXPECT_EQ(jointDataJointV(data), VectorXd::Zero(j.nv())) << c.name;
    EXPECT_TRUE(jointDataPlacement(data).isIdentity(0.0)) << c.name;
    EXPECT_TRUE(jointDataVelocity(data).isZero(0.0)) << c.name;
    EXPECT_TRUE(jointDataBiasAcceleration(data).isZero(0.0)) << c.name;
    // Both composite cases contain this word in their names. They are exempt from some checks
    // below, because the fixed placements of their children remain when the joints are at neutral.
    const bool composite = c.name.find("Composite") != std::string::npos;
    // the stored neutral configuration is a configuration of the identity placement
    VectorXd q = VectorXd::Zero(qSize(j));
    // q0 covers only the joint's own coefficients, so it is put at idx_q of a full-length vector
    // before calc can read it.
    q.segment(j.idx_q(), j.nq()) = q0;
    if (!composite) {
      EXPECT_TRUE(placementAt(j, q).isIdentity(1e-15)) << c.name;
    }
    const bool freeFlyer = c.name == "FreeFlyer";
    EXPECT_EQ(jointDataU(data), Eigen::MatrixXd::Zero(6, j.nv())) << c.name;
    EXPECT_EQ(jointDataDinv(data), Eigen::MatrixXd::Zero(j.nv(), j.nv())) << c.name;
    EXPECT_EQ(jointDataStU(data), Eigen::MatrixXd::Zero(j.nv(), j.nv())) << c.name;
    // The free flyer is the exception: its UDinv holds the 6 x 6 identity from creation, while for
    // the other kinds it starts at zero.
    const Eigen::MatrixXd UDinv0 = freeFlyer ? Eigen::MatrixXd(Eigen::MatrixXd::Identity(6, 6))
                                              : Eigen::MatrixXd(Eigen::MatrixXd::Zero(6, j.nv()));
    EXPECT_EQ(jointDataUDinv(data), UDinv0) << c.name;
    // a subspace that does not depend on q is the kind's own from creation (axis and pitch included)
    const Eigen::MatrixXd S0 = jointDataMotionSubspace(data);
    ASSERT_EQ(S0.cols(), j.nv()) << c.name;
    // The subspaces of SphericalZYX and Universal depend on q, so creation leaves them at zero
    // until the first calc. For the remaining simple kinds calc must reproduce the created
    // subspace exactly.
    if (c.name != "SphericalZYX" && c.name != "Universal" && !composite) {
      JointData calculated = j.createData();
      j.calc(calculated, q);
      EXPECT_EQ(S0, jointDataMotionSubspace(calculated)) << c.name;
    } else if (!composite) {
      EXPECT_EQ(S0, Eigen::MatrixXd::Zero(6, j.nv())) << c.name;
    }
  }
}

TEST(JointKinematics, SizesNamesAndLimitsOfEveryKind) {
  struct Expected {
    const char* model;
    const char* data;
    int nq, nv;
  };
  // Rows correspond to jointCases() by position, so a kind added there needs a row here at the
  // same place. The last two rows are the plain composite, with nq = 1 + 1 + 4 = 6 and nv = 1 + 1
  // + 3 = 5, and the nested one with four single-coordinate joints.
  const Expected expected[] = {
      {"JointModelRX", "JointDataRX", 1, 1},
      {"JointModelRY", "JointDataRY", 1, 1},
      {"JointModelRZ", "JointDataRZ", 1, 1},
      {"JointModelFreeFlyer", "JointDataFreeFlyer", 7, 6},
      {"JointModelPlanar", "JointDataPlanar", 4, 3},
      {"JointModelRevoluteUnaligned", "JointDataRevoluteUnaligned", 1, 1},
      {"JointModelSpherical", "JointDataSpherical", 4, 3},
      {"JointModelSphericalZYX", "JointDataSphericalZYX", 3, 3},
      {"JointModelPX", "JointDataPX", 1, 1},
      {"JointModelPY", "JointDataPY", 1, 1},
      {"JointModelPZ", "JointDataPZ", 1, 1},
      {"JointModelPrismaticUnaligned", "JointDataPrismaticUnaligned", 1, 1},
      {"JointModelTranslation", "JointDataTranslation", 3, 3},
      {"JointModelRUBX", "JointDataRUBX", 2, 1},
      {"JointModelRUBY", "JointDataRUBY", 2, 1},
      {"JointModelRUBZ", "JointDataRUBZ", 2, 1},
      {"JointModelRevoluteUnboundedUnaligned", "JointDataRevoluteUnboundedUnalignedTpl", 2, 1},
      {"JointModelHX", "JointDataHX", 1, 1},
      {"JointModelHY", "JointDataHY", 1, 1},
      {"JointModelHZ", "JointDataHZ", 1, 1},
      {"JointModelHelicalUnaligned", "JointDataHelicalUnaligned", 1, 1},
      {"JointModelUniversal", "JointDataUniversal", 2, 2},
      {"JointModelComposite", "JointDataComposite", 6, 5},
      {"JointModelComposite", "JointDataComposite", 4, 4},
  };
  const std::vector<JointCase> cases = jointCases();
  // Fatal, because the loop below indexes both tables with the same k and would read past the
  // shorter one.
  ASSERT_EQ(cases.size(), sizeof(expected) / sizeof(expected[0]));
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const JointModel& j = cases[k].model;
    // The position in the list doubles as the index of the type in the variant. Rows 22 and 23 are
    // both composites, so both report 22.
    EXPECT_EQ(j.which(), k < 22 ? int(k) : 22) << cases[k].name;
    EXPECT_EQ(j.shortname(), expected[k].model);
    EXPECT_EQ(j.createData().shortname(), expected[k].data);
    EXPECT_EQ(j.nq(), expected[k].nq) << cases[k].name;
    EXPECT_EQ(j.nv(), expected[k].nv) << cases[k].name;
    // No mimic is in this table, so the extended size equals nv throughout. For a mimic the two
    // differ: nv is 0 and nvExtended is 1.
    EXPECT_EQ(j.nvExtended(), expected[k].nv) << cases[k].name;
    EXPECT_EQ(j.hasConfigurationLimit().size(), std::size_t(j.nq())) << cases[k].name;
    EXPECT_EQ(j.hasConfigurationLimitInTangent().size(), std::size_t(j.nv())) << cases[k].name;
    // a fresh joint is not placed
    EXPECT_EQ(j.idx_q(), -1) << cases[k].name;
    EXPECT_EQ(j.id(), internal::kUnsetJointIndex) << cases[k].name;
  }
}

TEST(JointKinematics, SpecialValues) {
  // RX at a quarter turn
  JointModelRX rx;
  rx.setIndexes(1, 0, 0);
  JointDataRX drx = rx.createData();
  rx.calc(drx, Eigen::VectorXd::Constant(1, M_PI / 2));
  EXPECT_EQ(drx.M.sin(), 1.0);
  // The cosine of the double nearest to pi/2 is about 6e-17 rather than 0, which is why this
  // comparison has a tolerance while the sine is compared exactly.
  expectNear(drx.M.rotation(), (Matrix3d() << 1, 0, 0, 0, 0, -1, 0, 1, 0).finished(), 1e-16, "RX");
  // quaternions and angle pairs are used as stored
  JointModelFreeFlyer ff;
  ff.setIndexes(1, 0, 0);
  JointDataFreeFlyer dff = ff.createData();
  ff.calc(dff, (VectorXd(7) << 1, 2, 3, 2, 0, 0, 0).finished());
  // The stored quaternion is x = 2 with the rest zero, of norm 2. The matrix formula gives 1 for
  // the first diagonal entry and 1 - 2 * 2 * 2 = -7 for the other two; a normalised quaternion
  // would have given -1.
  EXPECT_EQ(dff.M.rotation(), Vector3d(1, -7, -7).asDiagonal().toDenseMatrix());
  JointModelRUBX rub;
  rub.setIndexes(1, 0, 0);
  JointDataRUBX drub = rub.createData();
  rub.calc(drub, (VectorXd(2) << 0, 2).finished());
  EXPECT_EQ(drub.M.cos(), 0.0);
  // The pair (0, 2) passes through unchanged; normalising it would give a sine of 1.
  EXPECT_EQ(drub.M.sin(), 2.0);
  JointModelPlanar planar;
  planar.setIndexes(1, 0, 0);
  JointDataPlanar dplanar = planar.createData();
  planar.calc(dplanar, (VectorXd(4) << 0, 0, 2, 0).finished());
  // With cos = 2 and sin = 0 the in-plane block is twice the identity and the z entry stays 1.
  EXPECT_EQ(dplanar.M.rotation(), Vector3d(2, 2, 1).asDiagonal().toDenseMatrix());
  // Universal about x then y at zero angles with unit rates
  JointModelUniversal uni(Vector3d::UnitX(), Vector3d::UnitY());
  uni.setIndexes(1, 0, 0);
  JointDataUniversal duni = uni.createData();
  uni.calc(duni, VectorXd::Zero(2), VectorXd::Ones(2));
  // At zero angles the two axes keep their directions, so unit rates simply add: x + y = (1, 1,
  // 0).
  EXPECT_EQ(duni.v.angular(), Vector3d(1, 1, 0));
  // The first axis is seen from a frame that turns about y, so its rate of change is -(y x x) = z.
  EXPECT_EQ(duni.c.angular(), Vector3d(0, 0, 1));
  // SphericalZYX at zero with rates (1, 2, 3)
  JointModelSphericalZYX zyx;
  zyx.setIndexes(1, 0, 0);
  JointDataSphericalZYX dzyx = zyx.createData();
  zyx.calc(dzyx, VectorXd::Zero(3), Vector3d(1, 2, 3));
  // The rates are ordered z, y, x, so (1, 2, 3) gives the angular velocity 3 x + 2 y + 1 z.
  EXPECT_EQ(dzyx.v.angular(), Vector3d(3, 2, 1));
  // The turn about y at rate 2 changes the z contribution by -2y x z = (-2, 0, 0). The turn about
  // x at rate 3 changes 2y + z by -3x x (2y + z) = (0, 3, -6). Their sum is the expected bias.
  EXPECT_EQ(dzyx.c.angular(), Vector3d(-2, 3, -6));
  // HX of pitch 0.5
  JointModelHX hx(0.5);
  hx.setIndexes(1, 0, 0);
  JointDataHX dhx = hx.createData();
  hx.calc(dhx, VectorXd::Constant(1, 2.0), VectorXd::Constant(1, 3.0));
  // The displacement is pitch times angle, 0.5 * 2 = 1, and the linear speed further down is pitch
  // times rate, 0.5 * 3 = 1.5.
  EXPECT_EQ(dhx.M.displacement(), 1.0);
  EXPECT_EQ(dhx.S.h(), 0.5);
  EXPECT_EQ(dhx.v.m_v, 1.5);
}

TEST(JointComposite, RevoluteXThenYIsTheUniversalJoint) {
  std::srand(21);
  // addJoint returns the composite, so calls can be chained. The result is copied into the generic
  // joint within this statement, before the temporary ends.
  JointModel composite = JointModelComposite(JointModelRX()).addJoint(JointModelRY());
  JointModel universal = JointModelUniversal(Vector3d::UnitX(), Vector3d::UnitY());
  composite.setIndexes(1, 0, 0);
  universal.setIndexes(1, 0, 0);
  JointData dc = composite.createData(), du = universal.createData();
  for (int trial = 0; trial < 5; ++trial) {
    const VectorXd q = VectorXd::Random(2) * 3, v = VectorXd::Random(2);
    composite.calc(dc, q, v);
    universal.calc(du, q, v);
    expectNear(jointDataPlacement(dc).toHomogeneousMatrix(), jointDataPlacement(du).toHomogeneousMatrix(), 1e-14, "M");
    expectNear(jointDataMotionSubspace(dc), jointDataMotionSubspace(du), 1e-14, "S");
    expectNear(jointDataVelocity(dc).toVector(), jointDataVelocity(du).toVector(), 1e-14, "v");
    expectNear(jointDataBiasAcceleration(dc).toVector(), jointDataBiasAcceleration(du).toVector(), 1e-14, "c");
  }
}

TEST(JointComposite, IndexTablesFollowTheAssignedIndexes) {
  JointModelComposite c{JointModelRX()};
  c.addJoint(JointModelFreeFlyer()).addJoint(JointModelRUBZ());
  c.setIndexes(5, 10, 8);
  // Each start index is the previous one plus the size of the previous child: 10, 10 + 1 = 11, 11
  // + 7 = 18. The velocity table does the same from 8 with sizes 1 and 6, giving 8, 9 and 15.
  EXPECT_EQ(c.m_idx_q, (std::vector<int>{10, 11, 18}));
  EXPECT_EQ(c.m_nqs, (std::vector<int>{1, 7, 2}));
  EXPECT_EQ(c.m_idx_v, (std::vector<int>{8, 9, 15}));
  EXPECT_EQ(c.m_nvs, (std::vector<int>{1, 6, 1}));
  // setIndexes was called with three arguments, and the extended velocity indexes then follow the
  // ordinary ones.
  EXPECT_EQ(c.m_idx_vExtended, (std::vector<int>{8, 9, 15}));
  EXPECT_EQ(c.m_nvExtendeds, (std::vector<int>{1, 6, 1}));
  EXPECT_EQ(c.nq(), 10);
  EXPECT_EQ(c.nv(), 8);
  EXPECT_EQ(c.njoints, 3);
  // Children are numbered from 0 inside their composite, independently of the composite's own
  // index 5.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(c.joints[k].id(), JointIndex(k));
  // a nested composite renumbers its own children from its start indexes
  JointModelComposite outer{JointModelPX()};
  outer.addJoint(c);
  outer.setIndexes(2, 3, 4);
  const JointModelComposite& inner = boost::get<JointModelComposite>(outer.joints[1].toVariant());
  // PX occupies coordinate 3 of the outer joint, so the inner composite starts at 4 and its
  // children move to 4, 5 and 12.
  EXPECT_EQ(inner.idx_q(), 4);
  EXPECT_EQ(inner.m_idx_q, (std::vector<int>{4, 5, 12}));
  EXPECT_EQ(inner.joints[2].id(), JointIndex(2));
  EXPECT_EQ(outer.nq(), 11);
  // built from one joint, the child keeps that joint's indexes until the composite is given its own
  JointModelComposite fresh{JointModelRX()};
  EXPECT_EQ(fresh.m_idx_q, std::vector<int>{0});
  EXPECT_EQ(fresh.joints[0].id(), internal::kUnsetJointIndex);
  JointModelComposite grown;
  grown.addJoint(JointModelRX());
  EXPECT_EQ(grown.m_idx_q, std::vector<int>{-1});
  // The two were built in different ways and hold different provisional indexes, 0 and -1, so they
  // compare unequal until setIndexes gives both the same ones.
  EXPECT_NE(fresh, grown);
  fresh.setIndexes(1, 0, 0);
  grown.setIndexes(1, 0, 0);
  EXPECT_EQ(fresh, grown);
}

TEST(JointComposite, CopiesAreIndependentAndMovesEmptyTheSource) {
  JointModelComposite c = makeComposite();
  JointModel copy = c;
  // Editing a child through the copy must not reach c, so copying has to duplicate the list of
  // children.
  boost::get<JointModelComposite>(copy.toVariant()).joints[0] = JointModelRY();
  EXPECT_EQ(c.joints[0].shortname(), "JointModelRX");
  JointData data = c.createData();
  JointData moved(std::move(data));
  EXPECT_EQ(boost::get<JointDataComposite>(moved.toVariant()).joints.size(), 3u);
  // The moved-from object is read on purpose: the source must be left as an empty composite, with
  // no child data and no coordinates.
  EXPECT_EQ(boost::get<JointDataComposite>(data.toVariant()).joints.size(), 0u);
  EXPECT_EQ(boost::get<JointDataComposite>(data.toVariant()).joint_q.size(), 0);
  // a composite of one mimic has no coordinates of its own and refuses any further child
  JointModelComposite ofMimic{JointModelMimic(JointModelRX(), 2.0, 0.5)};
  EXPECT_EQ(ofMimic.nq(), 0);
  EXPECT_EQ(ofMimic.nv(), 0);
  EXPECT_EQ(ofMimic.nvExtended(), 1);
  // The refusal must come before any table is touched. The next three checks would show a child
  // count, joint list or size table that had already grown.
  EXPECT_THROW(ofMimic.addJoint(JointModelRX()), std::invalid_argument);
  EXPECT_EQ(ofMimic.njoints, 1);
  EXPECT_EQ(ofMimic.joints.size(), 1u);
  EXPECT_EQ(ofMimic.m_nqs.size(), 1u);
  // a composite without children is the identity
  JointModelComposite empty;
  empty.setIndexes(1, 0, 0);
  JointDataComposite de = empty.createData();
  // M is filled with a random placement first, so the identity found below must have been written
  // by calc and not left over from creation.
  de.M = SE3::Random();
  const VectorXd zero1 = VectorXd::Zero(1);
  empty.calc(de, zero1, zero1);
  EXPECT_TRUE(de.M.isIdentity(0.0));
  EXPECT_TRUE(de.v.isZero(0.0));
}

TEST(JointComposite, AddingItselfAppendsACopy) {
  JointModelComposite c{JointModelRX()};
  c.addJoint(JointModelFreeFlyer());
  // The argument is the object being modified, so the child has to be copied before the composite
  // changes. Its contents go from 1 + 7 = 8 coordinates to 8 + 8 = 16.
  c.addJoint(c);
  EXPECT_EQ(c.njoints, 3);
  EXPECT_EQ(c.nq(), 16);
  EXPECT_EQ(c.nv(), 14);
  // The argument refers to an element of the very list that grows, and growing a vector can move
  // its elements. The free flyer must still arrive intact, adding 7 to give 23.
  c.addJoint(c.joints[1]);
  EXPECT_EQ(c.nq(), 23);
}

TEST(JointMimic, FollowsTheMimickedJointScaledAndOffset) {
  std::srand(31);
  const double scaling = -1.7, offset = 0.4;
  for (const JointCase& c : jointCases()) {
    // The trait decides at compile time which kinds a mimic may follow; the others are skipped
    // here, and refusals are tested separately.
    if (!boost::apply_visitor([](const auto& j) { return is_mimicable<std::decay_t<decltype(j)>>::value; },
                              c.model.toVariant()))
      continue;
    const JointModel mimicked = placed(c.model);
    JointModel mimic = JointModelMimic(mimicked, scaling, offset);
    // The mimic gets index 4, above the mimicked joint's 1. The zeros passed for q and v do not
    // redirect it: idx_q below still reports that of the mimicked joint.
    mimic.setIndexes(4, 0, 0, 7);
    EXPECT_EQ(mimic.nq(), 0);
    EXPECT_EQ(mimic.nv(), 0);
    EXPECT_EQ(mimic.nvExtended(), 1);
    EXPECT_EQ(mimic.idx_q(), mimicked.idx_q());
    JointData data = mimic.createData();
    EXPECT_EQ(jointDataMotionSubspace(data), scaling * jointDataMotionSubspace(mimicked.createData())) << c.name;
    for (int trial = 0; trial < 3; ++trial) {
      const VectorXd q = randomConfiguration(mimicked, qSize(mimicked));
      const VectorXd v = VectorXd::Random(vSize(mimicked));
      mimic.calc(data, q, v);
      // the same kind, evaluated directly at the mapped configuration and scaled velocity
      VectorXd qm = q, vm = scaling * v;
      const int iq = mimicked.idx_q();
      // Two coordinates mean a cosine and sine pair. Scaling and offset act on the angle, not on
      // the coefficients, so the pair is converted, mapped and rebuilt.
      if (mimicked.nq() == 2) {
        const double theta = std::atan2(q[iq + 1], q[iq]) * scaling + offset;
        qm.segment<2>(iq) << std::cos(theta), std::sin(theta);
      } else {
        qm[iq] = q[iq] * scaling + offset;
      }
      JointData reference = mimicked.createData();
      mimicked.calc(reference, qm, vm);
      expectNear(jointDataPlacement(data).toHomogeneousMatrix(), jointDataPlacement(reference).toHomogeneousMatrix(),
                 1e-14, c.name + " M");
      expectNear(jointDataVelocity(data).toVector(), jointDataVelocity(reference).toVector(), 1e-14, c.name + " v");
      // The scaling sits in the subspace, because the subspace of a mimic multiplies the unscaled
      // velocity of the mimicked joint. The reference instead received the already scaled velocity
      // with its own subspace, so both velocities agree.
      expectNear(jointDataMotionSubspace(data), scaling * jointDataMotionSubspace(reference), 1e-14, c.name + " S");
      // joint_q keeps the coordinates of the mimicked joint as they stand in q, before scaling and
      // offset.
      expectNear(jointDataJointQ(data), q.segment(iq, mimicked.nq()), 0.0, c.name + " joint_q");
      // The column count follows nvExtended, which is 1, and not nv, which is 0.
      EXPECT_EQ(jointDataU(data).cols(), 1);
    }
  }
}

TEST(JointMimic, SpecialValuesAndRefusals) {
  JointModelRX rx;
  rx.setIndexes(3, 5, 5);
  JointModelMimic mimic(rx, 2.0, 0.5);
  EXPECT_EQ(mimic.jmodel.id(), JointIndex(3));
  // The joint held inside the mimic keeps its id but starts at coordinate 0, because it is
  // evaluated on the small mapped vector. The position in the full q, 5, is kept by the mimic
  // itself.
  EXPECT_EQ(mimic.jmodel.idx_q(), 0);
  EXPECT_EQ(mimic.idx_q(), 5);
  EXPECT_EQ(mimic.id(), internal::kUnsetJointIndex);
  JointDataMimic data = mimic.createData();
  // Index 5 is read, so six coefficients are the minimum.
  const VectorXd q = VectorXd::Constant(6, 1.0), v = VectorXd::Constant(6, 3.0);
  mimic.calc(data, q, v);
  // The mapped coordinate is 2 * 1 + 0.5 = 2.5. The offset does not enter the velocity, which is 2
  // * 3 = 6.
  EXPECT_EQ(data.m_q_transform[0], 2.5);
  EXPECT_EQ(data.m_v_transform[0], 6.0);
  EXPECT_DOUBLE_EQ(boost::get<JointDataRX>(data.jdata).M.sin(), std::sin(2.5));  // within an ulp or two

  JointModelRUBZ rubz;
  rubz.setIndexes(1, 0, 0);
  JointModelMimic mrub(rubz, -1.0, 0.0);
  JointDataMimic drub = mrub.createData();
  mrub.calc(drub, (VectorXd(2) << 0, 1).finished());
  EXPECT_NEAR(drub.m_q_transform[0], 0.0, 1e-16);
  // The pair (0, 1) is the angle pi/2, and the scaling of -1 turns it into -pi/2, with a cosine of
  // about 0 and a sine of -1.
  EXPECT_EQ(drub.m_q_transform[1], -1.0);

  // index order: the mimic must come after the joint it mimics
  const std::string order = "Mimic joint index is lower than its directing joint. Should never happen";
  // The mimicked joint has index 3, so both an equal and a lower index are refused.
  for (JointIndex id : {JointIndex(3), JointIndex(2)}) {
    try {
      mimic.setIndexes(id, 0, 0);
      ADD_FAILURE() << id;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), order);
    }
  }
  // The refused calls must not have stored their index.
  EXPECT_EQ(mimic.id(), internal::kUnsetJointIndex);
  mimic.setIndexes(4, 9, 9);
  EXPECT_EQ(mimic.id(), JointIndex(4));
  EXPECT_EQ(mimic.idx_vExtended(), 9);
  // The position in q remains 5 although 9 was passed; only the extended velocity index takes the
  // new value.
  EXPECT_EQ(mimic.idx_q(), 5);

  // kinds that cannot be mimicked
  const JointModel refused[] = {JointModelFreeFlyer(), JointModelPlanar(), JointModelSpherical(),
                                JointModelSphericalZYX(), JointModelTranslation(), JointModelUniversal(),
                                JointModelComposite(JointModelRX()), JointModelMimic(rx, 1.0, 0.0)};
  for (const JointModel& j : refused) {
    try {
      JointModelMimic m(j, 1.0, 0.0);
      ADD_FAILURE() << j.shortname();
    } catch (const std::invalid_argument& e) {
      const std::string what = e.what();
      // rfind with position 0 can match only at the start, so this tests a prefix. The line number
      // in the message is only required to be present, so code can move without breaking the test.
      EXPECT_EQ(what.rfind("From file: multibody/joint/joint-basic-visitors\nin function: ", 0), 0u) << what;
      EXPECT_NE(what.find("\nat line: "), std::string::npos);
      const std::string tail = "message: Type not supported in new variant\n";
      EXPECT_EQ(what.substr(what.size() - tail.size()), tail) << j.shortname();
    }
  }
  // the two-joint construction compares the sizes of the mimicking and the mimicked joint
  try {
    // The first argument is the mimicking joint with one coordinate and the second the mimicked
    // joint with two, hence "expected 2, got 1".
    JointModelMimic m(JointModel(JointModelRX()), JointModel(JointModelRUBX()), 1.0, 0.0);
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(),
                 "wrong argument size: expected 2, got 1\nhint: Mimicking and mimicked configuration spaces have "
                 "different sizes\n");
  }
  // a composite cannot take a mimic whose mimicked joint comes later, and stays as it was
  JointModelComposite c{JointModelPX()};
  const JointModelComposite before = c;
  // The RX inside the mimic was never placed, and the unset index is the largest value of its
  // type, so no child index can come after it.
  EXPECT_THROW(c.addJoint(JointModelMimic(JointModelRX(), 2.0, 0.5)), std::invalid_argument);
  EXPECT_EQ(c, before);
  EXPECT_EQ(c.njoints, 1);
}

TEST(JointVariant, EqualityTakesEveryParameterIntoAccount) {
  JointModelRX rx;
  rx.setIndexes(1, 0, 0);
  JointModelPX px;
  px.setIndexes(1, 0, 0);
  const std::pair<JointModel, JointModel> unequal[] = {
      {JointModelHX(0.1), JointModelHX(0.2)},
      {JointModelHelicalUnaligned(kAxis, 0.1), JointModelHelicalUnaligned(kAxis, 0.2)},
      {JointModelRevoluteUnaligned(kAxis), JointModelRevoluteUnaligned(kAxis2)},
      {JointModelUniversal(kAxis, kAxis2), JointModelUniversal(kAxis2, kAxis)},
      {JointModelMimic(rx, 2.0, 0.5), JointModelMimic(rx, 2.0, 0.6)},
      {JointModelMimic(rx, 2.0, 0.5), JointModelMimic(rx, 3.0, 0.5)},
      {JointModelMimic(rx, 2.0, 0.5), JointModelMimic(px, 2.0, 0.5)},
      {JointModelComposite(JointModelHX(0.1)), JointModelComposite(JointModelHX(0.2))},
      {JointModelRX(), JointModelRY()},
      {JointModelRX(), rx},
  };
  // Both operators are checked on each pair, and a joint is also compared with its own copy, so an
  // equality that always answers false fails too. In the last pair the kind is the same and only
  // the assigned indexes differ.
  for (const auto& p : unequal) {
    EXPECT_FALSE(p.first == p.second) << p.first.shortname();
    EXPECT_TRUE(p.first != p.second) << p.first.shortname();
    EXPECT_TRUE(p.first == JointModel(p.first)) << p.first.shortname();
  }
  // a default generic joint is an unplaced revolute joint about x
  const JointModel j;
  EXPECT_EQ(j.shortname(), "JointModelRX");
  EXPECT_EQ(j.id(), internal::kUnsetJointIndex);
  EXPECT_EQ(j.idx_q(), -1);
  EXPECT_EQ(j.idx_vExtended(), -1);
  JointModel k = JointModelRY();
  k.setIndexes(1, 2, 3);
  EXPECT_EQ(k.idx_vExtended(), 3);
}

TEST(JointVariant, ConstructorsOfTheParameterisedKinds) {
  // the component forms normalise a non-zero axis; the vector forms store it as given
  EXPECT_EQ(JointModelRevoluteUnaligned(3.0, 0.0, 4.0).axis, Vector3d(0.6, 0, 0.8));
  // The vector (3, 0, 4) has length 5; the component form above divides by it and stores (0.6, 0,
  // 0.8), while this form keeps the length.
  EXPECT_EQ(JointModelRevoluteUnaligned(Vector3d(3, 0, 4)).axis, Vector3d(3, 0, 4));
  EXPECT_EQ(JointModelRevoluteUnboundedUnaligned(0.0, 2.0, 0.0).axis, Vector3d(0, 1, 0));
  // A zero axis is kept as zero, so no division by a zero length takes place.
  EXPECT_EQ(JointModelPrismaticUnaligned(0.0, 0.0, 0.0).axis, Vector3d::Zero());
  const JointModelHelicalUnaligned h(0.0, 0.0, 2.0, 0.5), hv(Vector3d(0, 0, 2), 0.5);
  EXPECT_EQ(h.axis, Vector3d(0, 0, 1));
  EXPECT_EQ(h.m_pitch, 0.5);
  EXPECT_EQ(hv.axis, Vector3d(0, 0, 2));
  // The universal joint is the exception among the component forms: its axes are stored with the
  // length given.
  EXPECT_EQ(JointModelUniversal(0.0, 0.0, 2.0, 0.0, 1.0, 0.0).axis1, Vector3d(0, 0, 2));
  EXPECT_EQ(JointModelRevoluteUnaligned().axis, Vector3d::UnitX());
  EXPECT_EQ(JointModelHX().m_pitch, 0.0);
  EXPECT_EQ(JointModelHX(0.25).m_pitch, 0.25);
  EXPECT_EQ(JointModelPZ::getMotionAxis(), Vector3d::UnitZ());
  EXPECT_EQ(JointModelRUBY::getMotionAxis(), Vector3d::UnitY());
  EXPECT_EQ(JointModelHX::getMotionAxis(), Vector3d::UnitX());
}

TEST(JointVariant, NamedOperationsAgreeWithTheMembers) {
  std::srand(51);
  JointModelUniversal uni(kAxis, kAxis2);
  uni.setIndexes(1, 0, 0);
  JointDataUniversal typed = uni.createData();
  JointData generic = JointModel(uni).createData();
  const VectorXd q = VectorXd::Random(2), v = VectorXd::Random(2);
  universalCalcFirstOrder(uni, typed, q, v);
  JointModel(uni).calc(generic, q, v);
  // The named function on the concrete types and calc through the variant must leave equal data,
  // whichever of the two comparisons is used.
  EXPECT_TRUE(isEqualJointDataBase(JointData(typed), generic));
  EXPECT_TRUE(isEqualJointDataVariant(JointData(typed), generic));
  const JointData before = generic;
  // Only the configuration is recalculated, at zero angles. That is enough to make the data differ
  // from the saved copy, which shows that the comparison can also answer false.
  universalCalcConfiguration(uni, boost::get<JointDataUniversal>(generic.toVariant()), VectorXd::Zero(2));
  EXPECT_FALSE(isEqualJointDataBase(before, generic));

  EXPECT_EQ(jointModelNq(JointModel(JointModelFreeFlyer())), 7);
  EXPECT_EQ(jointModelNv(JointModel(JointModelFreeFlyer())), 6);
  EXPECT_EQ(jointModelNvExtended(JointModel(JointModelMimic(JointModelRX(), 1.0, 0.0))), 1);
  EXPECT_THROW(throwBadGet(), boost::bad_get);
  // Both joints are unplaced and so hold the same indexes, which is all this comparison looks at.
  // The variant comparison below also sees the kind.
  EXPECT_TRUE(isEqualJointModelIndexes(JointModel(JointModelRX()), JointModel(JointModelPZ())));
  EXPECT_FALSE(isEqualJointModelVariant(JointModel(JointModelRX()), JointModel(JointModelPZ())));
  JointModelComposite c = makeComposite();
  c.setIndexes(1, 0, 0);
  JointDataComposite dc = createCompositeJointData(c);
  compositeCalcConfiguration(c, dc, randomConfiguration(c, 6));
  // The first entry of iMlast runs from the first child's placement to the end of the chain, so it
  // equals the placement of the whole composite.
  EXPECT_EQ(dc.M, dc.iMlast[0]);
}

TEST(JointVariant, TextForms) {
  std::ostringstream os;
  os << JointModel();
  // The unset joint index is printed as the largest 64-bit unsigned value, while the unset
  // coordinate indexes are signed and print as -1.
  EXPECT_EQ(os.str(),
            "JointModelRX\n  index: 18446744073709551615\n  index q: -1\n  index v: -1\n  index vExtended: -1\n"
            "  nq: 1\n  nv: 1\n  nvExtended: 1\n");
  std::ostringstream oc;
  // A composite without children prints its heading line alone, so the expected text contains the
  // heading twice in a row.
  oc << JointModelComposite() << JointModelComposite(JointModelRX()).addJoint(JointModelFreeFlyer());
  EXPECT_EQ(oc.str(),
            "JointModelComposite containing following models:\nJointModelComposite containing following models:\n"
            "  JointModelRX\n  JointModelFreeFlyer\n");
  std::ostringstream od;
  od << JointData(JointDataRX());
  EXPECT_EQ(od.str(), "JointDataRX\n");
  EXPECT_EQ(makeCompositeFromJoint(JointModel(JointModelRUBX()))->nq(), 2);
  EXPECT_EQ(makeMimicFromJoint(JointModel(JointModelRUBX()), 2.0, 0.0)->nvExtended(), 1);
}

TEST(JointVariant, BadInputRaisesAndWritesNothing) {
  for (const JointCase& c : jointCases()) {
    // a joint that is not placed in a model
    const JointModel fresh = c.model;
    JointData data = fresh.createData();
    const JointData untouched = data;
    // Long enough for each case in the table, so the refusal below comes from the missing indexes
    // and not from the vector size.
    const VectorXd q = VectorXd::Zero(64), v = VectorXd::Zero(64);
    EXPECT_THROW(fresh.calc(data, q), std::invalid_argument) << c.name;
    EXPECT_THROW(fresh.calc(data, q, v), std::invalid_argument) << c.name;
    EXPECT_TRUE(data == untouched) << c.name;

    // q or v one coefficient short
    const JointModel j = placed(c.model);
    JointData jd = j.createData();
    const JointData initial = jd;
    const VectorXd q0 = randomConfiguration(j, qSize(j));
    // One coefficient less than the joint needs. RX at idx_q 2 needs 2 + 1 = 3 entries and gets 2,
    // so its message reads "expected 3, got 2".
    const VectorXd shortQ = q0.head(j.idx_q() + j.nq() - 1);
    const VectorXd shortV = VectorXd::Zero(j.idx_v() + j.nv() - 1);
    try {
      j.calc(jd, shortQ);
      ADD_FAILURE() << c.name;
    } catch (const std::invalid_argument& e) {
      std::ostringstream expected;
      expected << "wrong argument size: expected " << j.idx_q() + j.nq() << ", got " << shortQ.size() << "\nhint: ";
      // Only the beginning is compared; the hint that follows is left open.
      EXPECT_EQ(std::string(e.what()).rfind(expected.str(), 0), 0u) << e.what();
    }
    // Here q is valid and only v is short. Both sizes must be checked before anything is written,
    // or the unchanged-data check below would find a new placement.
    EXPECT_THROW(j.calc(jd, q0, shortV), std::invalid_argument) << c.name;
    const VectorXd v0 = VectorXd::Zero(vSize(j));
    EXPECT_THROW(j.calc(jd, shortQ, v0), std::invalid_argument) << c.name;
    EXPECT_TRUE(jd == initial) << c.name;

    // data of another kind
    JointData other = (c.name == "RX") ? JointData(JointDataRY()) : JointData(JointDataRX());
    const JointData otherBefore = other;
    EXPECT_THROW(j.calc(other, q0), boost::bad_get) << c.name;
    EXPECT_THROW(j.calc(other, q0, v0), boost::bad_get) << c.name;
    EXPECT_TRUE(other == otherBefore) << c.name;
  }
  // composite data made for another composite
  JointModelComposite c1 = makeComposite(), c2{JointModelRX()};
  c1.setIndexes(1, 0, 0);
  JointDataComposite d2 = c2.createData();
  const VectorXd q10 = VectorXd::Zero(10), q20 = VectorXd::Zero(20), q3 = VectorXd::Zero(3);
  // c1 has three children and the data only one. The vector is long enough for c1, so the mismatch
  // of the data is what raises.
  EXPECT_THROW(c1.calc(d2, q10), std::invalid_argument);
  // a composite whose children were edited after its data was made
  JointModelComposite c3 = makeComposite();
  c3.setIndexes(1, 0, 0);
  JointDataComposite d3 = c3.createData();
  // Writing to joints directly bypasses addJoint, so neither the composite's tables nor the
  // existing data follow the extra child.
  c3.joints.push_back(JointModelRX());
  EXPECT_THROW(c3.calc(d3, q20), std::invalid_argument);
  c3.joints.pop_back();
  // The number of children matches again, but the data at this position was made for PY, so the
  // mismatch shows as a wrong data type instead.
  c3.joints[1] = JointModelFreeFlyer();
  EXPECT_THROW(c3.calc(d3, q20), boost::bad_get);
  c3.joints[1] = JointModelPZ();
  // Refreshing the indexes makes the model consistent again, yet the old data still holds a PY
  // entry, so it has to be created anew after such a change.
  c3.updateJointIndexes();
  EXPECT_THROW(c3.calc(d3, q20), boost::bad_get);
  // an unplaced mimic
  JointModelMimic m(JointModelRX(), 1.0, 0.0);
  JointDataMimic dm = m.createData();
  // The mimicked RX has no indexes, so there is no position in q to read from.
  EXPECT_THROW(m.calc(dm, q3), std::invalid_argument);
}

TEST(JointKinematics, UnalignedKindsFollowAnAxisChangedAfterCreateData) {
  using namespace velkor;
  const Eigen::Vector3d z = Eigen::Vector3d::UnitZ(), x = Eigen::Vector3d::UnitX();
  const Eigen::VectorXd v = Eigen::VectorXd::Ones(1);
  {
    JointModelRevoluteUnaligned jmodel(z);
    jmodel.setIndexes(1, 0, 0);
    JointDataRevoluteUnaligned jdata = jmodel.createData();
    // The data was created with the axis z in its subspace. Changing the public axis afterwards
    // means calc has to refresh S and v from the model rather than reuse the stored direction.
    jmodel.axis = x;
    jmodel.calc(jdata, Eigen::VectorXd::Constant(1, 0.3), v);
    // A revolute joint has its axis in the last three rows, the angular part.
    EXPECT_TRUE(jdata.S.matrix().isApprox((Eigen::Matrix<double, 6, 1>() << 0, 0, 0, 1, 0, 0).finished()));
    EXPECT_TRUE(Motion(jdata.v).angular().isApprox(x));
  }
  {
    JointModelPrismaticUnaligned jmodel(z);
    jmodel.setIndexes(1, 0, 0);
    JointDataPrismaticUnaligned jdata = jmodel.createData();
    jmodel.axis = x;
    jmodel.calc(jdata, Eigen::VectorXd::Constant(1, 0.3), v);
    // A prismatic joint has its axis in the first three rows, the linear part. With a unit rate
    // the velocity below equals the axis.
    EXPECT_TRUE(jdata.S.matrix().isApprox((Eigen::Matrix<double, 6, 1>() << 1, 0, 0, 0, 0, 0).finished()));
    EXPECT_TRUE(Motion(jdata.v).linear().isApprox(x));
  }
}

}  // namespace joint_kinematics_tests
