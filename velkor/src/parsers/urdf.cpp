// URDF reader over urdfdom. urdfdom reports its parse errors through console_bridge and returns a null model;
// the reader collects those messages while it parses and raises them with the file's name.
#include "velkor/parsers/urdf.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <urdf_parser/urdf_parser.h>

#include "checked-visitor.hpp"
#include "console-errors.hpp"
#include "large-stack.hpp"
#include "reader-checks.hpp"
#include "urdfdom-parse.hpp"
#include "xml-depth.hpp"
#include "velkor/parsers/all-or-nothing.hpp"

namespace velkor {
namespace urdf {
namespace details {

namespace {

typedef UrdfVisitorBase::Vector Vector;
typedef UrdfVisitorBase::Vector3 Vector3;


}  // namespace

::urdf::ModelInterfaceSharedPtr parseWithErrors(const std::string& xml, const std::string& source) {
  parsers::checkXmlDepth(xml, "URDF", source);
  parsers::ConsoleErrors collector;
  ::urdf::ModelInterfaceSharedPtr parsed;
  // urdfdom releases a robot it fails to build recursively, a frame per link of the longest chain (a few
  // dozen bytes each): room for one frame per element of the text, beyond the usual 8 MB.
  const std::size_t elements = static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '<'));
  parsers::runWithStack((std::size_t(8) << 20) + 256 * elements, [&] { parsed = ::urdf::parseURDF(xml); },
                        "URDF " + source);
  // Each link owns its children: releasing the root would release a chain link by link, recursively.
  const ::urdf::ModelInterfaceSharedPtr robot(parsed.get(), [parsed](::urdf::ModelInterface*) mutable {
    if (parsed)
      for (auto& link : parsed->links_) link.second->child_links.clear();
    parsed.reset();
  });
  const auto fail = [&](const std::string& what) { throw std::invalid_argument("URDF " + source + ": " + what); };
  // urdfdom goes on after some of its errors (an inertial it cannot read is left empty, its mass zero): any
  // error it reports refuses the document, lest a robot be read without what it could not read.
  if (!parsed || !parsed->getRoot() || !collector.errors().empty())
    fail(collector.errors().empty() ? std::string("not a valid URDF document") : collector.errors());
  // urdfdom takes a joint from a link to itself, and a link that several joints move, as a tree.
  std::map<std::string, std::string> parent_joint;
  for (const auto& entry : parsed->joints_) {
    const ::urdf::Joint& joint = *entry.second;
    if (joint.parent_link_name == joint.child_link_name)
      fail("joint '" + joint.name + "' has link '" + joint.child_link_name + "' for both parent and child");
    const auto known = parent_joint.emplace(joint.child_link_name, joint.name);
    if (!known.second)
      fail("link '" + joint.child_link_name + "' is the child of both joint '" + known.first->second +
           "' and joint '" + joint.name + "': the joints form a loop, which a tree cannot hold");
  }
  std::set<std::string> reached{parsed->getRoot()->name};
  walkJoints(*parsed, *parsed->getRoot(), [&](const ::urdf::Joint&, const ::urdf::Link& child) {
    reached.insert(child.name);
    return true;
  });
  for (const auto& entry : parsed->links_)
    if (!reached.count(entry.first))
      fail("link '" + entry.first + "' is not reached from the root link '" + parsed->getRoot()->name +
           "': the joints above it form a loop");
  return robot;
}

namespace {

/// The reader of one document: `source` names it in every message.
class Reader {
 public:
  Reader(const std::string& source, UrdfVisitorBase& visitor, bool mimic)
      : source_(source), visitor_(visitor), mimic_(mimic) {}

  void read(const std::string& xml) {
    robot_ = parseWithErrors(xml, source_);
    const ::urdf::LinkConstSharedPtr root = robot_->getRoot();
    if (!root) fail("no root link");
    visitor_.setName(robot_->getName());
    visitor_.addRootJoint(inertiaOf(*root), root->name);
    walk(*root);
    // Mimic joints whose mimicked joint lay further in the tree, until no more can be placed.
    while (!pending_.empty()) {
      std::vector<::urdf::JointConstSharedPtr> waiting;
      waiting.swap(pending_);
      bool progress = false;
      for (const auto& joint : waiting) {
        if (mimickedKnown(*joint)) {
          addSubtree(*joint);
          progress = true;
        } else {
          pending_.push_back(joint);
        }
      }
      if (!progress) {
        // The visitor raises its own message for the first one (the mimicked joint is absent or fixed).
        addSubtree(*pending_.front());
        pending_.erase(pending_.begin());
      }
    }
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::invalid_argument("URDF " + source_ + ": " + what);
  }
  void checkFinite(double value, const std::string& element, const char* field) const {
    if (!std::isfinite(value)) fail(element + ": " + field + " is not a finite number");
  }
  void checkPose(const ::urdf::Pose& pose, const std::string& element) const {
    const double values[7] = {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                              pose.rotation.y, pose.rotation.z, pose.rotation.w};
    for (double v : values) checkFinite(v, element, "origin");
  }
  SE3 placementOf(const ::urdf::Pose& pose, const std::string& element) const {
    checkPose(pose, element);
    return SE3(parsers::quaternionRotation(pose.rotation.w, pose.rotation.x, pose.rotation.y, pose.rotation.z,
                                           "URDF " + source_, element),
               Eigen::Vector3d(pose.position.x, pose.position.y, pose.position.z));
  }

  /// The link's inertia in the link frame (zero when the link has no <inertial>).
  Inertia inertiaOf(const ::urdf::Link& link) const {
    if (!link.inertial) return Inertia::Zero();
    const ::urdf::Inertial& in = *link.inertial;
    const std::string element = "link '" + link.name + "' <inertial>";
    const double values[7] = {in.mass, in.ixx, in.ixy, in.ixz, in.iyy, in.iyz, in.izz};
    for (double v : values) checkFinite(v, element, "mass or inertia");
    if (in.mass < 0) fail(element + ": the mass is negative");
    // Moments that break the triangle inequality stay as written: real robot files have them.
    if (in.ixx < 0 || in.iyy < 0 || in.izz < 0) fail(element + ": a moment of inertia (ixx, iyy, izz) is negative");
    const SE3 com = placementOf(in.origin, element);
    Eigen::Matrix3d I;
    I << in.ixx, in.ixy, in.ixz, in.ixy, in.iyy, in.iyz, in.ixz, in.iyz, in.izz;
    return Inertia(in.mass, com.translation(), Eigen::Matrix3d(com.rotation() * I * com.rotation().transpose()));
  }

  bool mimickedKnown(const ::urdf::Joint& joint) const {
    return visitor_.existFrame(joint.mimic->joint_name, JOINT);
  }

  /// Reports the joints below `link` with their child links, depth first; a mimic joint whose mimicked joint
  /// is not reported yet waits, with its subtree, in `pending_`.
  void walk(const ::urdf::Link& link) {
    walkJoints(*robot_, link, [this](const ::urdf::Joint& joint, const ::urdf::Link& child) {
      if (mimic_ && joint.mimic && !mimickedKnown(joint)) {
        pending_.push_back(robot_->joints_.at(joint.name));
        return false;
      }
      addJoint(joint, child);
      return true;
    });
  }

  void addSubtree(const ::urdf::Joint& joint) {
    const ::urdf::Link& child = *robot_->getLink(joint.child_link_name);
    addJoint(joint, child);
    walk(child);
  }

  /// Reports `joint` with its child link.
  void addJoint(const ::urdf::Joint& joint, const ::urdf::Link& child_link) {
    const std::string element = "joint '" + joint.name + "'";
    const FrameIndex parent_frame = visitor_.getBodyId(joint.parent_link_name);
    const SE3 placement = placementOf(joint.parent_to_joint_origin_transform, element);
    const Inertia Y = inertiaOf(child_link);
    const Vector3 axis(joint.axis.x, joint.axis.y, joint.axis.z);
    for (int k = 0; k < 3; ++k) checkFinite(axis[k], element, "axis");

    const double inf = std::numeric_limits<double>::infinity();
    const double wide = std::numeric_limits<double>::max();
    double effort = inf, velocity = inf, lower = -wide, upper = wide, friction = 0, damping = 0;
    if (joint.limits) {
      effort = joint.limits->effort;
      velocity = joint.limits->velocity;
      checkFinite(effort, element, "limit effort");
      checkFinite(velocity, element, "limit velocity");
      checkFinite(joint.limits->lower, element, "limit lower");
      checkFinite(joint.limits->upper, element, "limit upper");
      if (joint.type == ::urdf::Joint::REVOLUTE || joint.type == ::urdf::Joint::PRISMATIC) {
        lower = joint.limits->lower;
        upper = joint.limits->upper;
      }
    }
    if (joint.dynamics) {
      friction = joint.dynamics->friction;
      damping = joint.dynamics->damping;
      checkFinite(friction, element, "dynamics friction");
      checkFinite(damping, element, "dynamics damping");
    }

    typedef UrdfVisitorBase::JointType Type;
    Type type;
    int nq = 1, nv = 1;
    switch (joint.type) {
      case ::urdf::Joint::REVOLUTE: type = UrdfVisitorBase::REVOLUTE; break;
      case ::urdf::Joint::CONTINUOUS: type = UrdfVisitorBase::CONTINUOUS; nq = 2; break;
      case ::urdf::Joint::PRISMATIC: type = UrdfVisitorBase::PRISMATIC; break;
      case ::urdf::Joint::FLOATING: type = UrdfVisitorBase::FLOATING; nq = 7; nv = 6; break;
      case ::urdf::Joint::PLANAR: type = UrdfVisitorBase::PLANAR; nq = 4; nv = 3; break;
      case ::urdf::Joint::FIXED:
        visitor_.addFixedJointAndBody(parent_frame, placement, joint.name, Y, child_link.name);
        return;
      default: fail(element + ": unknown joint type");
    }
    boost::optional<UrdfVisitorBase::MimicInfo> mimic_info;
    if (mimic_ && joint.mimic &&
        (type == UrdfVisitorBase::REVOLUTE || type == UrdfVisitorBase::CONTINUOUS ||
         type == UrdfVisitorBase::PRISMATIC)) {
      checkFinite(joint.mimic->multiplier, element, "mimic multiplier");
      checkFinite(joint.mimic->offset, element, "mimic offset");
      UrdfVisitorBase::MimicInfo info;
      info.mimicked_name = joint.mimic->joint_name;
      info.multiplier = joint.mimic->multiplier;
      info.offset = joint.mimic->offset;
      info.axis = axis;
      info.joint_type = static_cast<int>(type);
      mimic_info = info;
      type = UrdfVisitorBase::MIMIC;
      // A mimic joint owns no coordinate: it reads those of the joint it mimics, and has no limits of its own.
      nq = nv = 0;
    }
    const Vector max_effort = Vector::Constant(nv, effort), max_velocity = Vector::Constant(nv, velocity);
    const Vector min_config = Vector::Constant(nq, lower), max_config = Vector::Constant(nq, upper);
    const Vector frictions = Vector::Constant(nv, friction), dampings = Vector::Constant(nv, damping);
    visitor_.addJointAndBody(type, axis, parent_frame, placement, joint.name, Y, child_link.name, max_effort,
                             max_velocity, min_config, max_config, frictions, dampings, mimic_info);
  }

  ::urdf::ModelInterfaceSharedPtr robot_;
  std::string source_;
  UrdfVisitorBase& visitor_;
  bool mimic_;
  std::vector<::urdf::JointConstSharedPtr> pending_;
};

}  // namespace

void parseRootTree(const std::string& filename, UrdfVisitorBase& visitor, bool mimic) {
  std::ifstream file(filename);
  if (!file) throw std::invalid_argument(filename + " does not seem to be a valid file.");
  std::ostringstream text;
  text << file.rdbuf();
  Reader(filename, visitor, mimic).read(text.str());
}

void parseRootTreeFromXML(const std::string& xml, UrdfVisitorBase& visitor, bool mimic) {
  Reader("XML string", visitor, mimic).read(xml);
}

}  // namespace details

namespace {
typedef parsers::CheckedVisitor<details::UrdfVisitor<double, 0, JointCollectionDefaultTpl>> Visitor;
typedef parsers::CheckedVisitor<details::UrdfVisitorWithRootJoint<double, 0, JointCollectionDefaultTpl>> RootVisitor;

void checkRootJointName(const std::string& name, const char* argument) {
  if (name.empty())
    throw std::invalid_argument(std::string("rootJoint was given without a name. Please fill the argument ") +
                                argument);
}
}  // namespace

Model& buildModel(const std::string& filename, Model& model, bool mimic) {
  return buildAllOrNothing(model, [&](Model& work) {
    Visitor visitor("URDF " + filename, work);
    parsers::namingFile(visitor.source, filename, [&] {
      details::parseRootTree(filename, visitor, mimic);
      visitor.completeTree();
    });
  });
}

Model& buildModel(const std::string& filename, const Model::JointModel& root_joint,
                  const std::string& root_joint_name, Model& model, bool mimic) {
  checkRootJointName(root_joint_name, "root_joint_name");
  return buildAllOrNothing(model, [&](Model& work) {
    RootVisitor visitor("URDF " + filename, work, root_joint, root_joint_name);
    parsers::namingFile(visitor.source, filename, [&] {
      details::parseRootTree(filename, visitor, mimic);
      visitor.completeTree();
    });
  });
}

Model& buildModelFromXML(const std::string& xml, Model& model, bool mimic) {
  return buildAllOrNothing(model, [&](Model& work) {
    Visitor visitor("URDF XML string", work);
    parsers::namingFile(visitor.source, "XML string", [&] {
      details::parseRootTreeFromXML(xml, visitor, mimic);
      visitor.completeTree();
    });
  });
}

Model& buildModelFromXML(const std::string& xml, const Model::JointModel& root_joint,
                         const std::string& root_joint_name, Model& model, bool mimic) {
  checkRootJointName(root_joint_name, "rootJointName");
  return buildAllOrNothing(model, [&](Model& work) {
    RootVisitor visitor("URDF XML string", work, root_joint, root_joint_name);
    parsers::namingFile(visitor.source, "XML string", [&] {
      details::parseRootTreeFromXML(xml, visitor, mimic);
      visitor.completeTree();
    });
  });
}

}  // namespace urdf
}  // namespace velkor
