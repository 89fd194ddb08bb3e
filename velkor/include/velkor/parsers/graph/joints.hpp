#pragma once
// The joints of a model graph: small values that say which kind of joint an edge carries and hold the few
// parameters of that kind. They carry no index and no algorithm; building a model turns them into joint models.

#include <string>
#include <vector>

#include <boost/variant.hpp>
#include <Eigen/Core>

#include "velkor/spatial/se3.hpp"

namespace velkor {
namespace graph {

/// A rigid connection; `joint_offset` is the fixed motion between the two sides of the joint.
struct JointFixed {
  SE3 joint_offset = SE3::Identity();
  JointFixed() = default;
  explicit JointFixed(const SE3& pose) : joint_offset(pose) {}
  static constexpr int nq = 0, nv = 0;
};

/// A rotation about `axis` (used as stored).
struct JointRevolute {
  Eigen::Vector3d axis = Eigen::Vector3d::UnitX();
  JointRevolute() = default;
  explicit JointRevolute(const Eigen::Vector3d& a) : axis(a) {}
  static constexpr int nq = 1, nv = 1;
};

/// A rotation about `axis` without bounds, configured by (cos, sin).
struct JointRevoluteUnbounded {
  Eigen::Vector3d axis = Eigen::Vector3d::UnitX();
  JointRevoluteUnbounded() = default;
  explicit JointRevoluteUnbounded(const Eigen::Vector3d& a) : axis(a) {}
  static constexpr int nq = 2, nv = 1;
};

/// A translation along `axis`.
struct JointPrismatic {
  Eigen::Vector3d axis = Eigen::Vector3d::UnitX();
  JointPrismatic() = default;
  explicit JointPrismatic(const Eigen::Vector3d& a) : axis(a) {}
  static constexpr int nq = 1, nv = 1;
};

struct JointFreeFlyer {
  static constexpr int nq = 7, nv = 6;
};
struct JointSpherical {
  static constexpr int nq = 4, nv = 3;
};
struct JointSphericalZYX {
  static constexpr int nq = 3, nv = 3;
};
struct JointTranslation {
  static constexpr int nq = 3, nv = 3;
};
struct JointPlanar {
  static constexpr int nq = 4, nv = 3;
};

/// A screw motion about `axis`: rotation q and translation pitch q.
struct JointHelical {
  Eigen::Vector3d axis = Eigen::Vector3d::UnitX();
  double pitch = 0.;
  JointHelical() = default;
  JointHelical(const Eigen::Vector3d& a, double p) : axis(a), pitch(p) {}
  static constexpr int nq = 1, nv = 1;
};

/// A rotation about `axis1`, then about `axis2` carried by the first.
struct JointUniversal {
  Eigen::Vector3d axis1 = Eigen::Vector3d::UnitX();
  Eigen::Vector3d axis2 = Eigen::Vector3d::UnitY();
  JointUniversal() = default;
  JointUniversal(const Eigen::Vector3d& a1, const Eigen::Vector3d& a2) : axis1(a1), axis2(a2) {}
  static constexpr int nq = 2, nv = 2;
};

struct JointComposite;
struct JointMimic;

/// One of the thirteen graph joint kinds; the two that contain other joints are held on the heap.
typedef boost::variant<JointFixed, JointRevolute, JointRevoluteUnbounded, JointPrismatic, JointFreeFlyer,
                       JointSpherical, JointSphericalZYX, JointTranslation, JointPlanar, JointHelical,
                       JointUniversal, boost::recursive_wrapper<JointComposite>, boost::recursive_wrapper<JointMimic>>
    JointVariant;

/// Joints applied one after the other, each after its placement; nq and nv are the sums of the joints'.
struct JointComposite {
  std::vector<JointVariant> joints;
  std::vector<SE3> jointsPlacements;
  int nq = 0;
  int nv = 0;

  JointComposite() = default;
  JointComposite(const JointVariant& joint, const SE3& pose);
  JointComposite(const std::vector<JointVariant>& joints_, const std::vector<SE3>& placements);
  void addJoint(const JointVariant& joint, const SE3& pose = SE3::Identity());
};

/// A joint of kind `secondary_joint` whose configuration is scaling * q(primary) + offset.
struct JointMimic {
  std::string primary_name;
  JointVariant secondary_joint;
  double scaling = 1.;
  double offset = 0.;
  static constexpr int nq = 0, nv = 0;

  JointMimic() = default;
  JointMimic(const JointVariant& secondary, const std::string& primary, double s, double o)
      : primary_name(primary), secondary_joint(secondary), scaling(s), offset(o) {}
};

// Equality member by member (a composite compares its joints, placements and sizes; a mimic its name,
// secondary joint, scaling and offset).
inline bool operator==(const JointFixed& a, const JointFixed& b) { return a.joint_offset == b.joint_offset; }
inline bool operator==(const JointRevolute& a, const JointRevolute& b) { return a.axis == b.axis; }
inline bool operator==(const JointRevoluteUnbounded& a, const JointRevoluteUnbounded& b) { return a.axis == b.axis; }
inline bool operator==(const JointPrismatic& a, const JointPrismatic& b) { return a.axis == b.axis; }
inline bool operator==(const JointFreeFlyer&, const JointFreeFlyer&) { return true; }
inline bool operator==(const JointSpherical&, const JointSpherical&) { return true; }
inline bool operator==(const JointSphericalZYX&, const JointSphericalZYX&) { return true; }
inline bool operator==(const JointTranslation&, const JointTranslation&) { return true; }
inline bool operator==(const JointPlanar&, const JointPlanar&) { return true; }
inline bool operator==(const JointHelical& a, const JointHelical& b) { return a.axis == b.axis && a.pitch == b.pitch; }
inline bool operator==(const JointUniversal& a, const JointUniversal& b) {
  return a.axis1 == b.axis1 && a.axis2 == b.axis2;
}
inline bool operator==(const JointComposite& a, const JointComposite& b) {
  return a.joints == b.joints && a.jointsPlacements == b.jointsPlacements && a.nq == b.nq && a.nv == b.nv;
}
inline bool operator==(const JointMimic& a, const JointMimic& b) {
  return a.primary_name == b.primary_name && a.secondary_joint == b.secondary_joint && a.scaling == b.scaling &&
         a.offset == b.offset;
}

/// Configuration and tangent sizes of a graph joint (a composite's stored totals, a mimic's zeros).
int jointNq(const JointVariant& joint);
int jointNv(const JointVariant& joint);

/// Whether the joint is a JointFixed.
inline bool isFixed(const JointVariant& joint) { return joint.which() == 0; }

}  // namespace graph
}  // namespace velkor
