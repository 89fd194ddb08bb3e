// SDF reader over SDFormat 12's element tree. Poses and axes are resolved by SDFormat's own frame graphs, so
// that "relative_to" and "expressed_in" mean what SDFormat says for every version it converts.
#include "velkor/parsers/sdf.hpp"

#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <algorithm>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "checked-visitor.hpp"
#include "console-errors.hpp"
#include "reader-checks.hpp"
#include "sdf-includes.hpp"
#include "xml-depth.hpp"
#include "velkor/parsers/all-or-nothing.hpp"
#include "velkor/parsers/sdf/graph.hpp"

namespace velkor {
namespace sdf {
namespace details {

namespace {

typedef urdf::details::UrdfVisitorBase VisitorBase;
typedef VisitorBase::Vector Vector;

[[noreturn]] void fail(const SdfGraph& graph, const std::string& what) {
  throw std::invalid_argument("SDF " + graph.source + ": " + what);
}

double finite(const SdfGraph& graph, double value, const std::string& element) {
  if (!std::isfinite(value)) fail(graph, element + " is not a finite number");
  return value;
}

/// The text of child `name` of `element` read as a double, `fallback` when absent.
double childValue(const SdfGraph& graph, const ::sdf::ElementPtr& element, const char* name, double fallback,
                  const std::string& where) {
  if (!element->HasElement(name)) return fallback;
  return finite(graph, element->GetElement(name)->Get<double>(), where + " <" + name + ">");
}

SE3 toSE3(const SdfGraph& graph, const ignition::math::Pose3d& pose, const std::string& where) {
  const double values[7] = {pose.Pos().X(), pose.Pos().Y(), pose.Pos().Z(), pose.Rot().W(),
                            pose.Rot().X(), pose.Rot().Y(), pose.Rot().Z()};
  for (double v : values) finite(graph, v, where + " <pose>");
  return SE3(parsers::quaternionRotation(values[3], values[4], values[5], values[6], "SDF " + graph.source, where),
             Eigen::Vector3d(values[0], values[1], values[2]));
}

/// The element's own <pose> and the frame it is relative to ("" when not given).
SE3 localPose(const SdfGraph& graph, const ::sdf::ElementPtr& element, std::string& relative_to,
              const std::string& where) {
  relative_to.clear();
  if (!element->HasElement("pose")) return SE3::Identity();
  const ::sdf::ElementPtr pose = element->GetElement("pose");
  const ::sdf::ParamPtr attribute = pose->GetAttribute("relative_to");
  if (attribute) relative_to = attribute->GetAsString();
  return toSE3(graph, pose->Get<ignition::math::Pose3d>(), where);
}

std::string childText(const ::sdf::ElementPtr& element, const char* name) {
  return element->HasElement(name) ? element->GetElement(name)->Get<std::string>() : std::string();
}

std::string messages(const ::sdf::Errors& errors) {
  std::string text;
  for (const ::sdf::Error& error : errors) text += "\n" + error.Message();
  return text;
}

/// The errors of SDFormat that refuse a document: all but its notes of deprecated forms, which it converts,
/// and its judgement of inertias, which this reader reads its own way (moments breaking the triangle
/// inequality stay as written: real robot files have them; negative ones it refuses itself), its report of a
/// root holding several models, of which it reads the first, as this reader does, and its measure of an axis.
::sdf::Errors refusals(const ::sdf::Errors& errors) {
  ::sdf::Errors out;
  for (const ::sdf::Error& error : errors) {
    const ::sdf::ErrorCode code = error.Code();
    const std::string& message = error.Message();
    const bool several_models = message.find("Root object can only contain one model") != std::string::npos;
    // SDFormat's measure of an axis vanishes for one of tiny numbers: the reader takes the axis at any scale,
    // refusing one that is zero itself.
    const bool axis_norm = message.find("The norm of the xyz vector cannot be zero") != std::string::npos;
    if (code != ::sdf::ErrorCode::LINK_INERTIA_INVALID && code != ::sdf::ErrorCode::ELEMENT_DEPRECATED &&
        code != ::sdf::ErrorCode::ATTRIBUTE_DEPRECATED && code != ::sdf::ErrorCode::VERSION_DEPRECATED &&
        !several_models && !axis_norm)
      out.push_back(error);
  }
  return out;
}

/// SDFormat's model of the document, built once; what it reports beyond refusals() is kept, to be told when
/// a pose or an axis cannot be resolved.
const ::sdf::Model& frameModel(SdfGraph& graph) {
  if (!graph.frames) {
    auto frames = std::make_shared<::sdf::Root>();
    graph.frameErrors = frames->Load(graph.document);
    graph.frames = frames;
  }
  if (!graph.frames->Model()) fail(graph, "SDFormat could not build the model's frames" + messages(graph.frameErrors));
  return *graph.frames->Model();
}

[[noreturn]] void failResolving(const SdfGraph& graph, const std::string& what, const ::sdf::Errors& errors) {
  fail(graph, what + messages(errors) + messages(graph.frameErrors));
}

/// Placement of the link or joint `name` in the model frame.
SE3 placementInModel(SdfGraph& graph, const std::string& name) {
  const auto cached = graph.framePlacements.find(name);
  if (cached != graph.framePlacements.end()) return cached->second;
  const ::sdf::Model& model = frameModel(graph);
  ignition::math::Pose3d pose;
  ::sdf::Errors errors;
  std::string where;
  if (const ::sdf::Link* link = graph.linkElements.count(name) ? model.LinkByName(name) : nullptr) {
    where = "link '" + name + "'";
    errors = link->SemanticPose().Resolve(pose, "__model__");
  } else if (const ::sdf::Joint* joint = graph.jointElements.count(name) ? model.JointByName(name) : nullptr) {
    where = "joint '" + name + "'";
    errors = joint->SemanticPose().Resolve(pose, "__model__");
  } else {
    fail(graph, "no link or joint named '" + name + "' to place" + messages(graph.frameErrors));
  }
  if (!errors.empty()) failResolving(graph, where + ": its pose cannot be resolved in the model frame", errors);
  const SE3 placement = toSE3(graph, pose, where);
  graph.framePlacements.emplace(name, placement);
  return placement;
}

/// The joint's axis in the joint frame, a unit vector of the direction written, of any scale (SDFormat's own
/// normalisation overflows or vanishes). "expressed_in" names any frame of the model (SDF 1.7 and later); the
/// older use_parent_model_frame reaches here as "__model__", SDFormat's conversion of older files.
Eigen::Vector3d axisInJoint(SdfGraph& graph, const std::string& joint_name, const ::sdf::ElementPtr& xyz,
                            const std::string& where) {
  const ignition::math::Vector3d a = xyz->Get<ignition::math::Vector3d>();
  const Eigen::Vector3d written(finite(graph, a.X(), where + " <axis>"), finite(graph, a.Y(), where + " <axis>"),
                                finite(graph, a.Z(), where + " <axis>"));
  const Eigen::Vector3d unit = parsers::unitDirection(written, "SDF " + graph.source, where, "its axis");
  const ::sdf::ParamPtr expressed = xyz->GetAttribute("expressed_in");
  if (!expressed || expressed->GetAsString().empty() || expressed->GetAsString() == joint_name) return unit;
  const ::sdf::Joint* joint = frameModel(graph).JointByName(joint_name);
  if (!joint) failResolving(graph, where + ": SDFormat holds no such joint", {});
  // The joint frame in the frame the axis is expressed in.
  ignition::math::Pose3d pose;
  const ::sdf::Errors errors = joint->SemanticPose().Resolve(pose, expressed->GetAsString());
  if (!errors.empty())
    failResolving(graph, where + ": its axis expressed in '" + expressed->GetAsString() + "' cannot be resolved",
                  errors);
  return toSE3(graph, pose, where).rotation().transpose() * unit;
}

/// The link's inertia in the link frame. Without <inertial>, SDFormat's default: mass 1 and unit moments at
/// the link origin.
Inertia inertiaOf(const SdfGraph& graph, const std::string& link_name) {
  const ::sdf::ElementPtr link = graph.linkElements.at(link_name);
  if (!link->HasElement("inertial")) return Inertia(1.0, Eigen::Vector3d::Zero(), Eigen::Matrix3d::Identity());
  const ::sdf::ElementPtr inertial = link->GetElement("inertial");
  const std::string where = "link '" + link_name + "' <inertial>";
  std::string relative_to;
  const SE3 com = localPose(graph, inertial, relative_to, where);
  if (!relative_to.empty() && relative_to != link_name)
    fail(graph, where + ": a pose relative to another frame than its link is not supported");
  const double mass = childValue(graph, inertial, "mass", 1.0, where);
  if (mass < 0) fail(graph, where + ": the mass is negative");
  Eigen::Matrix3d I = Eigen::Matrix3d::Identity();
  if (inertial->HasElement("inertia")) {
    const ::sdf::ElementPtr in = inertial->GetElement("inertia");
    const double ixx = childValue(graph, in, "ixx", 1, where), iyy = childValue(graph, in, "iyy", 1, where),
                 izz = childValue(graph, in, "izz", 1, where), ixy = childValue(graph, in, "ixy", 0, where),
                 ixz = childValue(graph, in, "ixz", 0, where), iyz = childValue(graph, in, "iyz", 0, where);
    // Moments that break the triangle inequality stay as written: real robot files have them.
    if (ixx < 0 || iyy < 0 || izz < 0) fail(graph, where + ": a moment of inertia (ixx, iyy, izz) is negative");
    I << ixx, ixy, ixz, ixy, iyy, iyz, ixz, iyz, izz;
  }
  return Inertia(mass, com.translation(), Eigen::Matrix3d(com.rotation() * I * com.rotation().transpose()));
}

bool isTreeParent(const SdfGraph& graph, const std::string& joint, const std::string& child) {
  const std::vector<std::string>& parents = graph.parentJointsOfLink.at(child);
  if (parents.size() < 2) return true;
  for (std::size_t k = 0; k < graph.multiParentLinks.size(); ++k)
    if (graph.multiParentLinks[k] == child) return parents[graph.chosenParentIndices[k]] == joint;
  return true;
}

void addJoint(SdfGraph& graph, const std::string& joint_name) {
  VisitorBase& visitor = graph.visitor;
  const ::sdf::ElementPtr joint = graph.jointElements.at(joint_name);
  const std::string where = "joint '" + joint_name + "'";
  const std::string parent = childText(joint, "parent"), child = childText(joint, "child");
  const std::string type = joint->Get<std::string>("type");
  const SE3 jMc = placementInModel(graph, joint_name).actInv(placementInModel(graph, child));
  const SE3 pMj = placementInModel(graph, parent).actInv(placementInModel(graph, joint_name));
  const FrameIndex parent_frame = visitor.getBodyId(parent);
  const Inertia Y = inertiaOf(graph, child);
  // Every joint's axis is checked (a zero one refused), the fixed joint's too, as SDFormat checks it.
  Eigen::Vector3d axis = Eigen::Vector3d::UnitZ();
  const ::sdf::ElementPtr ax = joint->HasElement("axis") ? joint->GetElement("axis") : nullptr;
  if (ax && ax->HasElement("xyz")) axis = axisInJoint(graph, joint_name, ax->GetElement("xyz"), where);
  if (type == "fixed") {
    // The fixed-joint frame and the body frame share one placement: carry the link's own placement.
    const SE3 pMc = pMj * jMc;
    visitor.addFixedJointAndBody(parent_frame, pMc, joint_name, Y, child);
    return;
  }
  VisitorBase::JointType code;
  int nq = 1, nv = 1;
  if (type == "revolute") code = VisitorBase::REVOLUTE;
  else if (type == "continuous") code = VisitorBase::CONTINUOUS, nq = 2;
  else if (type == "prismatic") code = VisitorBase::PRISMATIC;
  else if (type == "ball") code = VisitorBase::SPHERICAL, nq = 4, nv = 3;
  else fail(graph, where + ": joint type '" + type + "' is not supported");

  const double inf = std::numeric_limits<double>::infinity(), wide = std::numeric_limits<double>::max();
  double lower = -wide, upper = wide, effort = inf, velocity = inf, damping = 0, friction = 0;
  if (ax) {
    if (ax->HasElement("limit") && nq == 1 && code != VisitorBase::CONTINUOUS) {
      const ::sdf::ElementPtr limit = ax->GetElement("limit");
      lower = childValue(graph, limit, "lower", -wide, where + " <limit>");
      upper = childValue(graph, limit, "upper", wide, where + " <limit>");
      effort = childValue(graph, limit, "effort", -1, where + " <limit>");
      velocity = childValue(graph, limit, "velocity", -1, where + " <limit>");
      // A negative effort or velocity means "unlimited" in SDF.
      if (effort < 0) effort = inf;
      if (velocity < 0) velocity = inf;
    }
    if (ax->HasElement("dynamics")) {
      const ::sdf::ElementPtr dynamics = ax->GetElement("dynamics");
      damping = childValue(graph, dynamics, "damping", 0, where + " <dynamics>");
      friction = childValue(graph, dynamics, "friction", 0, where + " <dynamics>");
    }
  }
  visitor.addJointAndBody(code, axis, parent_frame, pMj, joint_name, Y, jMc, child, Vector::Constant(nv, effort),
                          Vector::Constant(nv, velocity), Vector::Constant(nq, lower), Vector::Constant(nq, upper),
                          Vector::Constant(nv, friction), Vector::Constant(nv, damping));
}

/// Reports the tree below `root` depth first, each link's joints in document order; an explicit stack, so that
/// a chain of any length needs no deep recursion.
void visit(SdfGraph& graph, const std::string& root, std::set<std::string>& visited) {
  std::vector<std::pair<const std::vector<std::string>*, std::size_t>> stack;
  stack.emplace_back(&graph.childJointsOfLink.at(root), 0);
  while (!stack.empty()) {
    auto& top = stack.back();
    if (top.second == top.first->size()) {
      stack.pop_back();
      continue;
    }
    const std::string& joint = (*top.first)[top.second++];
    const std::string child = childText(graph.jointElements.at(joint), "child");
    if (!isTreeParent(graph, joint, child)) {
      graph.closingJoints.push_back(joint);
      continue;
    }
    if (!visited.insert(child).second) fail(graph, "joint '" + joint + "' closes a cycle at link '" + child + "'");
    addJoint(graph, joint);
    stack.emplace_back(&graph.childJointsOfLink.at(child), 0);
  }
}

}  // namespace

ConsoleCapture::ConsoleCapture()
    : previous_(::sdf::Console::Instance()->GetMsgStream().GetStream()),
      urdfdom_(std::make_shared<parsers::ConsoleErrors>()) {
  ::sdf::Console::Instance()->GetMsgStream().SetStream(&text_);
}

ConsoleCapture::~ConsoleCapture() { ::sdf::Console::Instance()->GetMsgStream().SetStream(previous_); }

std::string ConsoleCapture::text() const {
  const std::string& urdfdom = static_cast<const parsers::ConsoleErrors*>(urdfdom_.get())->errors();
  const std::string raw = text_.str() + (urdfdom.empty() ? "" : "\n" + urdfdom);
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\x1b' && i + 1 < raw.size() && raw[i + 1] == '[') {
      i = raw.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    out += raw[i];
  }
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

void SdfGraph::parseGraphFromFile(const std::string& filename) {
  source = filename;
  const std::string refused = "The file " + filename + " does not contain a valid SDF model";
  std::ifstream file(filename);
  if (!file) throw std::invalid_argument(refused + "\n" + filename + " cannot be opened");
  std::ostringstream text;
  text << file.rdbuf();
  parsers::checkXmlDepth(text.str(), "SDF", filename);
  parsers::checkSdfIncludes(filename, text.str(), refused);
  ::sdf::SDFPtr document(new ::sdf::SDF());
  ::sdf::init(document);
  ::sdf::Errors errors;
  if (!::sdf::readFile(filename, document, errors)) {
    std::string message = refused + messages(errors);
    if (errors.empty() && !console.text().empty()) message += "\n" + console.text();
    throw std::invalid_argument(message);
  }
  parseGraph(document);
  // SDFormat reads on past some of its errors (an <include> whose file it cannot find is left out), and
  // finds others only in the model it builds (a frame attached to itself, two links of one name): any of
  // them refuses the file, as SDFormat refuses it.
  frameModel(*this);
  errors = refusals(errors);
  for (const ::sdf::Error& error : refusals(frameErrors)) errors.push_back(error);
  if (!errors.empty()) throw std::invalid_argument(refused + messages(errors));
}

void SdfGraph::parseGraph(const ::sdf::SDFPtr& document) {
  this->document = document;
  const ::sdf::ElementPtr root = document->Root();
  if (!root || !root->HasElement("model")) fail(*this, "The sdf model does not contain model element");
  const ::sdf::ElementPtr model = root->GetElement("model");
  modelName = model->Get<std::string>("name");
  visitor.setName(modelName);
  for (::sdf::ElementPtr link = model->HasElement("link") ? model->GetElement("link") : nullptr; link;
       link = link->GetNextElement("link")) {
    const std::string name = link->Get<std::string>("name");
    if (!linkElements.emplace(name, link).second) fail(*this, "link '" + name + "' is defined twice");
    childJointsOfLink.emplace(name, std::vector<std::string>());
    parentJointsOfLink.emplace(name, std::vector<std::string>());
  }
  for (::sdf::ElementPtr joint = model->HasElement("joint") ? model->GetElement("joint") : nullptr; joint;
       joint = joint->GetNextElement("joint")) {
    const std::string name = joint->Get<std::string>("name");
    const std::string parent = childText(joint, "parent"), child = childText(joint, "child");
    if (!childJointsOfLink.count(parent)) fail(*this, "Parent of " + name + " doesn't exist");
    if (!parentJointsOfLink.count(child)) fail(*this, "the child link '" + child + "' of joint '" + name +
                                                          "' does not exist");
    if (parent == child) fail(*this, "joint '" + name + "' has link '" + child + "' for both parent and child");
    if (!jointElements.emplace(name, joint).second) fail(*this, "joint '" + name + "' is defined twice");
    childJointsOfLink[parent].push_back(name);
    parentJointsOfLink[child].push_back(name);
  }
  for (const auto& entry : parentJointsOfLink) {
    const std::vector<std::string>& parents = entry.second;
    if (parents.size() < 2) continue;
    multiParentLinks.push_back(entry.first);
    if (visitor.log) *visitor.log << entry.first << " has " << parents.size() << " parents\n";
    std::size_t chosen = 0;
    for (std::size_t k = 0; k < parents.size(); ++k)
      if (std::find(parentGuidance.begin(), parentGuidance.end(), parents[k]) != parentGuidance.end()) {
        chosen = k;
        break;
      }
    chosenParentIndices.push_back(chosen);
  }
}

std::string findRootLink(const SdfGraph& graph) {
  std::vector<std::string> roots;
  for (const auto& entry : graph.parentJointsOfLink)
    if (entry.second.empty()) roots.push_back(entry.first);
  if (roots.empty()) fail(graph, "every link is moved by a joint: the links form a cycle and no root exists");
  if (roots.size() > 1) fail(graph, "links '" + roots[0] + "' and '" + roots[1] + "' are both roots: the tree is "
                                    "not connected");
  return roots[0];
}

void parseRootTree(SdfGraph& graph, const std::string& root_link_name) {
  if (!graph.linkElements.count(root_link_name)) fail(graph, "no link named '" + root_link_name + "'");
  graph.visitor.addRootJoint(inertiaOf(graph, root_link_name), root_link_name);
  std::set<std::string> visited{root_link_name};
  visit(graph, root_link_name, visited);
  for (const auto& entry : graph.linkElements)
    if (!visited.count(entry.first))
      fail(graph, "link '" + entry.first + "' is not connected to the root link '" + root_link_name + "'");
}

void parseContactInformation(const SdfGraph& graph, const urdf::details::UrdfVisitorBase& visitor,
                             const Model& model, RigidConstraintModelVector& constraint_models) {
  SdfGraph& g = const_cast<SdfGraph&>(graph);  // only the placement cache is filled
  for (const std::string& joint_name : graph.closingJoints) {
    const ::sdf::ElementPtr joint = graph.jointElements.at(joint_name);
    const std::string parent = childText(joint, "parent"), child = childText(joint, "child");
    const SE3 oMj = placementInModel(g, joint_name);
    const Frame& parent_body = model.frames[visitor.getBodyId(parent)];
    const Frame& child_body = model.frames[visitor.getBodyId(child)];
    const SE3 placement1 = parent_body.placement * placementInModel(g, parent).actInv(oMj);
    const SE3 placement2 = child_body.placement * placementInModel(g, child).actInv(oMj);
    const ContactType type = joint->Get<std::string>("type") == "fixed" ? CONTACT_6D : CONTACT_3D;
    constraint_models.push_back(RigidConstraintModel(type, model, parent_body.parentJoint, placement1,
                                                     child_body.parentJoint, placement2, LOCAL));
    constraint_models.back().name = joint_name;
  }
}

}  // namespace details

namespace {
template <typename Visitor>
Model& build(Visitor& visitor, const std::string& filename, Model& work, RigidConstraintModelVector& constraints,
             std::string& root_link_name, const std::vector<std::string>& parent_guidance, bool verbose) {
  details::SdfGraph graph(visitor);
  graph.parentGuidance = parent_guidance;
  if (verbose) visitor.log = &std::cout;
  graph.parseGraphFromFile(filename);
  std::string root = root_link_name.empty() ? details::findRootLink(graph) : root_link_name;
  details::parseRootTree(graph, root);
  visitor.completeTree();
  details::parseContactInformation(graph, visitor, work, constraints);
  root_link_name = root;
  return work;
}
typedef parsers::CheckedVisitor<urdf::details::UrdfVisitor<double, 0, JointCollectionDefaultTpl>> Visitor;
typedef parsers::CheckedVisitor<urdf::details::UrdfVisitorWithRootJoint<double, 0, JointCollectionDefaultTpl>>
    RootVisitor;
}  // namespace

Model& buildModel(const std::string& filename, Model& model, RigidConstraintModelVector& constraint_models,
                  std::string& root_link_name, const std::vector<std::string>& parent_guidance, bool verbose) {
  RigidConstraintModelVector constraints = constraint_models;
  std::string root = root_link_name;
  buildAllOrNothing(model, [&](Model& work) {
    Visitor visitor("SDF " + filename, work);
    parsers::namingFile(visitor.source, filename,
                        [&] { build(visitor, filename, work, constraints, root, parent_guidance, verbose); });
  });
  constraint_models.swap(constraints);
  root_link_name = root;
  return model;
}

Model& buildModel(const std::string& filename, const Model::JointModel& root_joint,
                  const std::string& root_joint_name, Model& model, RigidConstraintModelVector& constraint_models,
                  std::string& root_link_name, const std::vector<std::string>& parent_guidance, bool verbose) {
  if (root_joint_name.empty())
    throw std::invalid_argument("rootJoint was given without a name. Please fill the argument rootJointName");
  RigidConstraintModelVector constraints = constraint_models;
  std::string root = root_link_name;
  buildAllOrNothing(model, [&](Model& work) {
    RootVisitor visitor("SDF " + filename, work, root_joint, root_joint_name);
    parsers::namingFile(visitor.source, filename,
                        [&] { build(visitor, filename, work, constraints, root, parent_guidance, verbose); });
  });
  constraint_models.swap(constraints);
  root_link_name = root;
  return model;
}

}  // namespace sdf
}  // namespace velkor
