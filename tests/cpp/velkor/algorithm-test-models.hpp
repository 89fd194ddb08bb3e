/*
 * Builds the models that the kinematic tests run on and makes valid configurations for them.
 * testModels seeds the C generator, fills in the sample models and puts each joint kind of its
 * table into a chain. randomConfiguration and integrate walk a model's joints from index 1 and
 * pass each to a visitor, which picks the formula from the Kind flags and writes to that joint's
 * segment of the vector; composites recurse into their children. Quaternions lie in these vectors
 * as x, y, z, w.
 */
#pragma once
// Test models for the kinematic algorithms: the sample models and one small chain per joint kind, with
// random configurations and the configuration reached by moving along a tangent vector (for finite
// differences).

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "velkor/multibody/data.hpp"
#include "velkor/multibody/joint/joints.hpp"
#include "velkor/multibody/model.hpp"
#include "velkor/multibody/sample-models.hpp"
#include "velkor/spatial/explog.hpp"

namespace velkor {
namespace testing {

struct TestModel {
  std::string name;
  Model model;
};

inline SE3 randomPlacement() { return SE3::Random(); }

// The spherical child makes the sizes differ: 1 + 1 + 4 = 6 configuration values against 1 + 1 + 3
// = 5 velocities, so code that mixes up the two kinds of index shows up.
inline JointModelComposite compositeJoint() {
  JointModelComposite c(JointModelRX(), randomPlacement());
  c.addJoint(JointModelPY(), randomPlacement());
  c.addJoint(JointModelSpherical(), randomPlacement());
  return c;
}

/// A revolute joint, then `kind`, then a revolute joint, each at a random placement with a random body and
/// a BODY frame at a random placement.
inline Model chainAround(const JointModel& kind) {
  Model model;
  // The kind under test sits in the middle, so it has a moving joint both above and below it.
  const JointModel joints[] = {JointModelRX(), kind, JointModelRevoluteUnaligned(Eigen::Vector3d(1, -2, 0.5).normalized())};
  JointIndex parent = 0;
  int k = 0;
  for (const JointModel& j : joints) {
    const std::string name = "joint" + std::to_string(++k);
    // parent becomes the new joint here, before the frames and the body are added, so they attach
    // to this joint, and the next joint hangs from it.
    parent = model.addJoint(parent, j, randomPlacement(), name);
    model.addJointFrame(parent, -1);
    model.appendBodyToJoint(parent, Inertia::Random(), randomPlacement());
    model.addBodyFrame(name + "_body", parent, randomPlacement());
  }
  return model;
}

/// The sample models (with and without mimic joints) and one chain per joint kind.
inline std::vector<TestModel> testModels() {
  // Makes each call return the same models. It also resets the generator for the caller, so
  // configurations drawn after this call repeat from run to run.
  std::srand(11);
  std::vector<TestModel> res(5);
  res[0].name = "manipulator";
  buildModels::manipulator(res[0].model);
  res[1].name = "manipulator with a mimic joint";
  buildModels::manipulator(res[1].model, true);
  res[2].name = "humanoid";
  buildModels::humanoid(res[2].model);
  res[3].name = "humanoidRandom";
  buildModels::humanoidRandom(res[3].model);
  res[4].name = "humanoidRandom with a mimic joint";
  buildModels::humanoidRandom(res[4].model, true, true);
  const Eigen::Vector3d axis = Eigen::Vector3d(0.3, -0.5, 0.8).normalized();
  const Eigen::Vector3d axis2 = Eigen::Vector3d(-0.6, 0.1, 0.4).normalized();
  const std::vector<std::pair<std::string, JointModel>> kinds = {
      {"RX", JointModelRX()}, {"RY", JointModelRY()}, {"RZ", JointModelRZ()},
      {"FreeFlyer", JointModelFreeFlyer()}, {"Planar", JointModelPlanar()},
      {"RevoluteUnaligned", JointModelRevoluteUnaligned(axis)}, {"Spherical", JointModelSpherical()},
      {"SphericalZYX", JointModelSphericalZYX()}, {"PX", JointModelPX()}, {"PY", JointModelPY()},
      {"PZ", JointModelPZ()}, {"PrismaticUnaligned", JointModelPrismaticUnaligned(axis)},
      {"Translation", JointModelTranslation()}, {"RUBX", JointModelRUBX()}, {"RUBY", JointModelRUBY()},
      {"RUBZ", JointModelRUBZ()}, {"RevoluteUnboundedUnaligned", JointModelRevoluteUnboundedUnaligned(axis)},
      {"HX", JointModelHX(0.3)}, {"HY", JointModelHY(-0.2)}, {"HZ", JointModelHZ(0.5)},
      {"HelicalUnaligned", JointModelHelicalUnaligned(axis, -0.4)}, {"Universal", JointModelUniversal(axis, axis2)},
      {"Composite", compositeJoint()}};
  // Placements and bodies are drawn in table order: a kind inserted in the middle changes the
  // random numbers of the chains after it.
  for (const auto& kind : kinds) res.push_back({kind.first, chainAround(kind.second)});
  return res;
}

namespace detail {
// Sorts a joint type at compile time by how its segment of q is stored. A type with no flag set is
// treated as a plain vector space, so a new kind with constrained values needs a flag and a branch
// in both visitors.
template <typename J>
struct Kind {
  // The visitors pass decltype(j), a const reference; without decay no is_same below would match.
  typedef typename std::decay<J>::type T;
  static constexpr bool freeFlyer = std::is_same<T, JointModelFreeFlyer>::value;
  static constexpr bool spherical = std::is_same<T, JointModelSpherical>::value;
  static constexpr bool planar = std::is_same<T, JointModelPlanar>::value;
  static constexpr bool anglePair = is_unbounded_revolute<T>::value;
  static constexpr bool composite = std::is_same<T, JointModelComposite>::value;
  static constexpr bool mimic = std::is_same<T, JointModelMimic>::value;
};

// Eigen's constructor takes w first while the segment keeps it last, hence at + 3 as the first
// argument.
inline Eigen::Quaterniond readQuaternion(const Eigen::VectorXd& q, int at) {
  return Eigen::Quaterniond(q[at + 3], q[at], q[at + 1], q[at + 2]);
}
inline void storeQuaternion(const Eigen::Quaterniond& r, Eigen::VectorXd& q, int at) {
  q.segment<4>(at) << r.x(), r.y(), r.z(), r.w();
}

// One joint's segment of q moved along v for a unit time: M(q) exp(S v) for the Lie-group kinds, q + v for
// the vector-space kinds.
inline void integrateJoint(const JointModel& jmodel, const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                           Eigen::VectorXd& res) {
  boost::apply_visitor(
      [&](const auto& j) {
        typedef Kind<decltype(j)> K;
        const int iq = j.idx_q(), iv = j.idx_v();
        // The branches must be if constexpr: members such as joints exist only on some types, and
        // each instantiation compiles just its own branch.
        if constexpr (K::composite) {
          // The children get the full vectors, so their indices must count from the start of q and
          // v, not from the composite's segment.
          for (const JointModel& child : j.joints) integrateJoint(child, q, v, res);
        } else if constexpr (K::mimic) {
        } else if constexpr (K::freeFlyer) {
          // The translation takes the first three entries and the quaternion the next four. The
          // quaternion must have unit length, as toRotationMatrix does not normalise.
          const SE3 M(readQuaternion(q, iq + 3).toRotationMatrix(), q.segment<3>(iq));
          const SE3 M1 = M * exp6(Motion(Eigen::Matrix<double, 6, 1>(v.segment<6>(iv))));
          res.segment<3>(iq) = M1.translation();
          storeQuaternion(Eigen::Quaterniond(M1.rotation()), res, iq + 3);
        } else if constexpr (K::spherical) {
          // Going through a matrix can flip the quaternion's sign: (0, 0, 0, -1) with v = 0 comes
          // back as (0, 0, 0, 1). Compare rotations, not coefficients.
          storeQuaternion(Eigen::Quaterniond(readQuaternion(q, iq).toRotationMatrix() * exp3(v.segment<3>(iv))),
                          res, iq);
        } else if constexpr (K::planar) {
          // The segment is x, y, cos, sin. The motion is lifted to 3D so that exp6 couples the
          // turn with the translation; adding v to x and y would miss that.
          const SE3 M(Eigen::AngleAxisd(std::atan2(q[iq + 3], q[iq + 2]), Eigen::Vector3d::UnitZ()).toRotationMatrix(),
                      Eigen::Vector3d(q[iq], q[iq + 1], 0));
          const SE3 M1 =
              M * exp6(Motion(Eigen::Vector3d(v[iv], v[iv + 1], 0), Eigen::Vector3d(0, 0, v[iv + 2])));
          // The first column of a rotation about z is (cos, sin, 0), which gives the pair
          // directly.
          res.segment<4>(iq) << M1.translation()[0], M1.translation()[1], M1.rotation()(0, 0), M1.rotation()(1, 0);
        } else if constexpr (K::anglePair) {
          // For example (0, 1) is pi/2; with v = pi/2 the angle is pi and the pair becomes (-1,
          // 0). Any length error in the input pair disappears, as only its angle is used.
          const double theta = std::atan2(q[iq + 1], q[iq]) + v[iv];
          res.segment<2>(iq) << std::cos(theta), std::sin(theta);
        } else {
          // Needs nq == nv, which holds for the kinds that reach this branch.
          res.segment(iq, j.nq()) = q.segment(iq, j.nq()) + v.segment(iv, j.nv());
        }
      },
      jmodel.toVariant());
}

// Overwrites only the entries that carry a constraint; the others, such as a free flyer's
// translation, keep what the caller put there. q must therefore be filled beforehand.
inline void fillRandomJoint(const JointModel& jmodel, Eigen::VectorXd& q) {
  auto quaternion = [] { return Eigen::Quaterniond(Eigen::Vector4d::Random().normalized()); };
  boost::apply_visitor(
      [&](const auto& j) {
        typedef Kind<decltype(j)> K;
        const int iq = j.idx_q();
        if constexpr (K::composite) {
          for (const JointModel& child : j.joints) fillRandomJoint(child, q);
        } else if constexpr (K::freeFlyer) {
          storeQuaternion(quaternion(), q, iq + 3);
        } else if constexpr (K::spherical) {
          storeQuaternion(quaternion(), q, iq);
        } else if constexpr (K::planar) {
          // Eigen draws from [-1, 1], so the angle stays within 3 radians, short of the wrap at
          // pi.
          const double t = 3 * Eigen::internal::random<double>();
          q.segment<2>(iq + 2) << std::cos(t), std::sin(t);
        } else if constexpr (K::anglePair) {
          const double t = 3 * Eigen::internal::random<double>();
          q.segment<2>(iq) << std::cos(t), std::sin(t);
        }
      },
      jmodel.toVariant());
}
}  // namespace detail

/// q moved along the tangent vector v for a unit time.
inline Eigen::VectorXd integrate(const Model& model, const Eigen::VectorXd& q, const Eigen::VectorXd& v) {
  // Starting from q keeps the entries that no joint writes, since the mimic branch stores nothing.
  Eigen::VectorXd res = q;
  // Index 0 is the fixed root, the parent given to the first joint of a chain, and has no segment
  // to move.
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) detail::integrateJoint(model.joints[i], q, v, res);
  return res;
}

/// A valid configuration: unit quaternions and angle pairs where the kinds need them.
inline Eigen::VectorXd randomConfiguration(const Model& model) {
  // Gives unconstrained entries values in [-1.5, 1.5]; the loop then replaces the quaternions and
  // angle pairs, so it has to come second.
  Eigen::VectorXd q = Eigen::VectorXd::Random(model.nq) * 1.5;
  for (JointIndex i = 1; i < static_cast<JointIndex>(model.njoints); ++i) detail::fillRandomJoint(model.joints[i], q);
  return q;
}

}  // namespace testing
}  // namespace velkor
