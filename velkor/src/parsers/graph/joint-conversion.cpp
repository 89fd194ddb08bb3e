// Graph joints turned into joint models, reversed, and evaluated at a configuration.

#include "joint-conversion.hpp"

#include "velkor/algorithm/kinematics.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/parsers/graph/graph-error.hpp"

namespace velkor {
namespace graph {
namespace internal {

namespace {
typedef JointCollectionDefaultTpl<double, 0> JC;
const char* kFile = "velkor/parsers/graph/model-graph";

// Picks the specialised model for a coordinate axis. The comparison is exact: (-1, 0, 0), or an
// axis off by one rounding error, gets the unaligned model, which needs the axis itself.
template <typename X, typename Y, typename Z, typename U>
JointModel byAxis(const Eigen::Vector3d& axis, const U& unaligned) {
  if (axis == Eigen::Vector3d::UnitX()) return JointModel(X());
  if (axis == Eigen::Vector3d::UnitY()) return JointModel(Y());
  if (axis == Eigen::Vector3d::UnitZ()) return JointModel(Z());
  return JointModel(unaligned);
}

// `name` serves the error messages only. Fixed and mimic joints throw, so a caller has to sort
// them out before asking for a model.
struct ToModel : boost::static_visitor<JointModel> {
  const std::string& name;
  explicit ToModel(const std::string& n) : name(n) {}
  JointModel operator()(const JointFixed&) const {
    VELKOR_GRAPH_THROW(kFile, "Graph - joint \"" + name + "\" is fixed and has no joint model.");
  }
  JointModel operator()(const JointMimic&) const {
    VELKOR_GRAPH_THROW(kFile, "Graph - mimic joint \"" + name + "\" cannot stand here.");
  }
  JointModel operator()(const JointRevolute& j) const {
    return byAxis<JC::JointModelRX, JC::JointModelRY, JC::JointModelRZ>(
        j.axis, JC::JointModelRevoluteUnaligned(j.axis.x(), j.axis.y(), j.axis.z()));
  }
  JointModel operator()(const JointRevoluteUnbounded& j) const {
    return byAxis<JC::JointModelRUBX, JC::JointModelRUBY, JC::JointModelRUBZ>(
        j.axis, JC::JointModelRevoluteUnboundedUnaligned(j.axis.x(), j.axis.y(), j.axis.z()));
  }
  JointModel operator()(const JointPrismatic& j) const {
    return byAxis<JC::JointModelPX, JC::JointModelPY, JC::JointModelPZ>(
        j.axis, JC::JointModelPrismaticUnaligned(j.axis.x(), j.axis.y(), j.axis.z()));
  }
  JointModel operator()(const JointHelical& j) const {
    // byAxis cannot be used here: it default-constructs the aligned models, and these need the
    // pitch.
    if (j.axis == Eigen::Vector3d::UnitX()) return JointModel(JC::JointModelHX(j.pitch));
    if (j.axis == Eigen::Vector3d::UnitY()) return JointModel(JC::JointModelHY(j.pitch));
    if (j.axis == Eigen::Vector3d::UnitZ()) return JointModel(JC::JointModelHZ(j.pitch));
    return JointModel(JC::JointModelHelicalUnaligned(j.axis, j.pitch));
  }
  JointModel operator()(const JointFreeFlyer&) const { return JointModel(JC::JointModelFreeFlyer()); }
  JointModel operator()(const JointSpherical&) const { return JointModel(JC::JointModelSpherical()); }
  JointModel operator()(const JointSphericalZYX&) const { return JointModel(JC::JointModelSphericalZYX()); }
  JointModel operator()(const JointTranslation&) const { return JointModel(JC::JointModelTranslation()); }
  JointModel operator()(const JointPlanar&) const { return JointModel(JC::JointModelPlanar()); }
  JointModel operator()(const JointUniversal& j) const { return JointModel(JC::JointModelUniversal(j.axis1, j.axis2)); }
  JointModel operator()(const JointComposite& j) const {
    JC::JointModelComposite c;
    // The visitor applies itself to each child, so nested composites are converted too. Placements
    // are read by the joint's index, which relies on the equal lengths checkJointKind enforces.
    for (std::size_t k = 0; k < j.joints.size(); ++k) c.addJoint(boost::apply_visitor(*this, j.joints[k]), j.jointsPlacements[k]);
    return JointModel(c);
  }
};

// Each overload sets `leftover`, so its value on entry does not matter.
struct Reverse : boost::static_visitor<JointVariant> {
  SE3& leftover;
  explicit Reverse(SE3& l) : leftover(l) {}
  template <typename J>
  JointVariant operator()(const J& j) const {
    // These kinds can express their own inverse: a revolute turn of 0.3 is undone by the same
    // joint at -0.3. Only the configuration changes and nothing is left over.
    leftover = SE3::Identity();
    return j;
  }
  JointVariant operator()(const JointFixed& j) const {
    leftover = SE3::Identity();
    return JointFixed(j.joint_offset.inverse());
  }
  JointVariant operator()(const JointUniversal& j) const {
    leftover = SE3::Identity();
    // The inverse of R(a1, q1) R(a2, q2) is R(a2, -q2) R(a1, -q1), which equals R(-a2, q2) R(-a1,
    // q1). Negating the axes keeps the signs of the angles, so only their order changes;
    // ReverseLimits relies on this.
    return JointUniversal(-j.axis2, -j.axis1);
  }
  JointVariant operator()(const JointMimic& j) const {
    leftover = SE3::Identity();
    JointMimic out(j);
    SE3 ignored;
    // The leftover can be dropped: checkJointKind allows only revolute, prismatic and helical
    // joints here, and theirs is the identity.
    out.secondary_joint = reverseJoint(j.secondary_joint, ignored);
    return out;
  }
  // (P1 J1 ... Pn Jn)^-1 = Jn^-1 Pn^-1 ... J1^-1 P1^-1, with each Jk^-1 = Jk' Lk.
  JointVariant operator()(const JointComposite& j) const {
    JointComposite out;
    SE3 before = SE3::Identity();
    // For two joints, J2' goes in with the identity, then J1' with L2 P2^-1, and L1 P1^-1 remains
    // as the leftover. A composite stores a placement before each joint but none after the last,
    // hence the remainder.
    for (std::size_t k = j.joints.size(); k-- > 0;) {
      SE3 l;
      const JointVariant rev = reverseJoint(j.joints[k], l);
      out.addJoint(rev, before);
      // Li is not the identity when the child is itself a composite, so it has to be carried into
      // the next placement.
      before = l * j.jointsPlacements[k].inverse();
    }
    leftover = before;
    return out;
  }
};

/// Limits of a joint: segment k of each vector, for the given sizes.
JointLimits segment(const JointLimits& l, int q0, int nq, int v0, int nv) {
  // Configuration bounds are cut by q0 and nq, everything else by v0 and nv, as the two sizes can
  // differ. All vectors must be filled, since an empty one has no segment to cut. The scalar
  // frictionLoss is copied whole.
  JointLimits s;
  s.maxEffort = l.maxEffort.segment(v0, nv);
  s.maxVel = l.maxVel.segment(v0, nv);
  s.friction = l.friction.segment(v0, nv);
  s.damping = l.damping.segment(v0, nv);
  s.armature = l.armature.segment(v0, nv);
  s.maxConfig = l.maxConfig.segment(q0, nq);
  s.minConfig = l.minConfig.segment(q0, nq);
  s.frictionLoss = l.frictionLoss;
  return s;
}

// Has to follow the same conventions as Reverse: where that one negates, swaps or reorders
// coordinates, the limits must do likewise.
struct ReverseLimits : boost::static_visitor<JointLimits> {
  const JointLimits& l;
  explicit ReverseLimits(const JointLimits& l_) : l(l_) {}
  // Negating a coordinate also exchanges its bounds: [-1, 2] becomes [-2, 1]. Both are read from
  // `l`, so the first assignment cannot spoil the second. Effort, velocity and the other vectors
  // stay as they are.
  JointLimits negated() const {
    JointLimits r(l);
    r.minConfig = -l.maxConfig;
    r.maxConfig = -l.minConfig;
    return r;
  }
  template <typename J>
  JointLimits operator()(const J&) const { return l; }
  JointLimits operator()(const JointRevolute&) const { return negated(); }
  JointLimits operator()(const JointPrismatic&) const { return negated(); }
  JointLimits operator()(const JointHelical&) const { return negated(); }
  JointLimits operator()(const JointTranslation&) const { return negated(); }
  JointLimits operator()(const JointRevoluteUnbounded&) const {
    // The configuration is (cos, sin) of the angle. Reversing the angle leaves the cosine alone
    // and flips the sine, so only entry 1 is negated and exchanged: [-0.2, 0.5] becomes [-0.5,
    // 0.2].
    JointLimits r(l);
    r.minConfig[1] = -l.maxConfig[1];
    r.maxConfig[1] = -l.minConfig[1];
    return r;
  }
  JointLimits operator()(const JointUniversal&) const {
    // The reversed joint has negated and exchanged axes, so the entries trade places without a
    // change of sign.
    JointLimits r(l);
    for (Eigen::VectorXd* v : {&r.maxEffort, &r.maxVel, &r.friction, &r.damping, &r.armature, &r.maxConfig, &r.minConfig})
      std::swap((*v)[0], (*v)[1]);
    return r;
  }
  JointLimits operator()(const JointComposite& j) const {
    // Running offsets of each child in the full vectors: children with nq 1, 2, 1 give q0 = 0, 1,
    // 3, 4. The last entry is the total and is not read.
    std::vector<int> q0(1, 0), v0(1, 0);
    for (const JointVariant& s : j.joints) {
      q0.push_back(q0.back() + jointNq(s));
      v0.push_back(v0.back() + jointNv(s));
    }
    JointLimits r;
    r.frictionLoss = l.frictionLoss;
    // Goes from last to first, the order in which Reverse adds the children, so each block of
    // limits lands on its own reversed joint. Reversal keeps a child's nq and nv, which is why the
    // sizes of `s` still fit.
    for (std::size_t k = j.joints.size(); k-- > 0;) {
      const JointVariant& s = j.joints[k];
      const JointLimits sub = segment(l, q0[k], jointNq(s), v0[k], jointNv(s));
      r.append(boost::apply_visitor(ReverseLimits(sub), s), jointNq(s), jointNv(s));
    }
    return r;
  }
};
}  // namespace

JointModel toJointModel(const JointVariant& joint, const std::string& name) {
  return boost::apply_visitor(ToModel(name), joint);
}

JointVariant reverseJoint(const JointVariant& joint, SE3& leftover) {
  return boost::apply_visitor(Reverse(leftover), joint);
}

JointLimits reverseLimits(const JointVariant& joint, const JointLimits& limits) {
  return boost::apply_visitor(ReverseLimits(limits), joint);
}

SE3 jointPlacement(const JointVariant& joint, const Eigen::VectorXd& q, const std::string& name) {
  VELKOR_GRAPH_CHECK(q.size() == jointNq(joint), "Graph - joint \"" + name + "\": reference configuration has " +
                                                     std::to_string(q.size()) + " entries, expected " +
                                                     std::to_string(jointNq(joint)) + ".");
  // Answered before a model is built, because ToModel throws for fixed joints.
  if (const JointFixed* f = boost::get<JointFixed>(&joint)) return f->joint_offset;
  VELKOR_GRAPH_CHECK(joint.which() != 12, "Graph - mimic joint \"" + name + "\" cannot be locked on its own.");
  Model model;
  // With the joint alone in the model, on joint 0 with an identity placement, its world placement
  // oMi[1] is just the joint's own transform at q.
  model.addJoint(0, toJointModel(joint, name), SE3::Identity(), name);
  Data data(model);
  forwardKinematics(model, data, q);
  return data.oMi[1];
}

}  // namespace internal
}  // namespace graph
}  // namespace velkor
