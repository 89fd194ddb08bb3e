// SRDF reader over Boost.PropertyTree: elements are children keyed by tag, attributes the children of
// "<xmlattr>".
#include "velkor/parsers/srdf.hpp"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "reader-checks.hpp"
#include "srdf-document.hpp"
#include "large-stack.hpp"
#include "xml-depth.hpp"
#include "velkor/algorithm/joint-configuration.hpp"

namespace velkor {
namespace srdf {

namespace pt = boost::property_tree;

namespace details {

// Reads the stream to its end into a string, since the text is needed twice: for the check that
// must pass before the recursive parser runs, and for the parse itself.
pt::ptree readRobot(std::istream& stream, const std::string& source) {
  std::ostringstream text;
  text << stream.rdbuf();
  parsers::checkXmlWellFormed(text.str(), "SRDF", source);
  pt::ptree robot;
  // On a stack of its own: the XML library recurses once per nested element, up to the depth limit.
  parsers::runWithStack(std::size_t(64) << 20, [&] {
    try {
      pt::ptree tree;
      std::istringstream document(text.str());
      pt::read_xml(document, tree);
      // Copies the subtree out, so the full tree is released inside this lambda, on the large
      // stack.
      robot = tree.get_child("robot");
      // The readers look four levels below <robot> at most: what lies deeper is released here, on this
      // stack, so that the caller's stack never holds the release of a deep tree.
      std::vector<std::pair<pt::ptree*, int>> open(1, std::make_pair(&robot, 0));
      // Walks the tree with an explicit list instead of recursion. The deepest lookup goes
      // group_state 1, joint 2, attribute node 3, value 4, so emptying nodes at depth 6 loses
      // nothing that is read. The stored pointers stay valid because a node is cleared only when
      // its children were not queued.
      while (!open.empty()) {
        const std::pair<pt::ptree*, int> node = open.back();
        open.pop_back();
        if (node.second == 6) node.first->clear();
        else
          for (auto& child : *node.first) open.emplace_back(&child.second, node.second + 1);
      }
    } catch (const pt::ptree_error& e) {
      throw std::runtime_error("SRDF " + source + ": " + e.what());
    }
  }, "SRDF " + source);
  return robot;
}

std::string attribute(const pt::ptree& element, const std::string& name, const std::string& source,
                      const std::string& where) {
  // The name becomes part of a dotted path, so it must not contain a dot itself. An attribute that
  // is present but empty is returned as such; only an absent one raises.
  const boost::optional<std::string> value = element.get_optional<std::string>("<xmlattr>." + name);
  if (!value) throw std::runtime_error("SRDF " + source + ": " + where + " has no attribute '" + name + "'");
  return *value;
}

}  // namespace details

namespace {

using details::attribute;
using details::readRobot;

/// Every whitespace-separated token of `text` as a number; anything else raises.
bool readNumbers(const std::string& text, std::vector<double>& values) {
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    std::istringstream number(token);
    double v;
    // The number must use up the whole token: '0.5 -2e1' gives 0.5 and -20, while '3rad' leaves
    // characters behind and returns false. Values found before a bad token stay in the vector.
    if (!(number >> v) || !(number >> std::ws).eof()) return false;
    values.push_back(v);
  }
  return true;
}

std::string formatValues(const std::vector<double>& values) {
  std::ostringstream out;
  for (std::size_t k = 0; k < values.size(); ++k) out << (k ? " " : "") << values[k];
  return out.str();
}

/// Writes the joint's values into q and normalises its unit parts.
void writeJointReferenceConfiguration(const Model::JointModel& joint, const std::string& group,
                                      const std::string& jname, const std::vector<double>& v,
                                      Eigen::VectorXd& q, const std::string& source) {
  const std::string kind = joint.shortname();
  // The entry of a mimic joint is accepted only without numbers, and q is left untouched.
  if (kind == "JointModelMimic") {
    if (!v.empty()) throw std::invalid_argument("SRDF " + source + ": group_state '" + group + "', joint '" +
                                                jname + "' is a mimic joint and takes no value");
    return;
  }
  // A kind starting with JointModelRUB takes one angle but fills two entries of q, cosine then
  // sine: 0 gives (1, 0). JointModelRevoluteUnboundedUnaligned does not match this prefix, so it
  // takes its nq values directly and is normalised further down.
  const bool angle = kind.compare(0, 13, "JointModelRUB") == 0;
  const std::size_t count = angle ? 1 : static_cast<std::size_t>(joint.nq());
  if (v.size() != count) {
    std::ostringstream msg;
    msg << "SRDF " << source << ": group_state '" << group << "', joint '" << jname << "' expects " << count
        << " value(s), got " << v.size() << " (" << formatValues(v) << ")";
    throw std::invalid_argument(msg.str());
  }
  for (double x : v)
    if (!std::isfinite(x))
      throw std::invalid_argument("SRDF " + source + ": group_state '" + group + "', joint '" + jname +
                                  "' holds a value that is not finite");
  const int i = joint.idx_q();
  if (angle) {
    q[i] = std::cos(v[0]);
    q[i + 1] = std::sin(v[0]);
    return;
  }
  for (std::size_t k = 0; k < count; ++k) q[i + static_cast<int>(k)] = v[k];
  // A configuration must lie on the joint's manifold: unit quaternions, unit (cos, sin) pairs.
  int unit_start = -1, unit_size = 0;
  if (kind == "JointModelFreeFlyer") unit_start = 3, unit_size = 4;
  else if (kind == "JointModelSpherical") unit_start = 0, unit_size = 4;
  else if (kind == "JointModelPlanar" || kind == "JointModelRevoluteUnboundedUnaligned")
    unit_start = kind == "JointModelPlanar" ? 2 : 0, unit_size = 2;
  // The segment is a view into q, so assigning to it writes the result back in place. For a planar
  // joint the values 1 2 3 4 keep 1 2 and turn 3 4, of length 5, into 0.6 0.8.
  if (unit_start >= 0) {
    auto part = q.segment(i + unit_start, unit_size);
    part = parsers::unitDirection(part, "SRDF " + source, "group_state '" + group + "', joint '" + jname + "'",
                                  "its rotation part");
  }
}

}  // namespace

void openSrdfFile(std::ifstream& stream, const std::string& filename) {
  // The directory is cut off first, so a dot in a folder name is not taken for the extension:
  // 'a.srdf/robot' is refused, 'a/robot.v2.srdf' passes. The comparison is case-sensitive.
  const std::size_t slash = filename.find_last_of('/');
  const std::string base = slash == std::string::npos ? filename : filename.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string::npos || base.substr(dot + 1) != "srdf")
    throw std::invalid_argument(filename + " does not have the right extension.");
  stream.open(filename);
  if (!stream.is_open()) throw std::invalid_argument(filename + " does not seem to be a valid file.");
}

void loadReferenceConfigurations(Model& model, std::istream& stream, bool verbose, const std::string& source) {
  parsers::namingFile("SRDF " + source, source, [&] {
    const pt::ptree robot = readRobot(stream, source);
    // The copy starts with the configurations already in the model, so names absent from this
    // document survive and an error midway leaves the model unchanged.
    Model::ConfigVectorMap configurations = model.referenceConfigurations;
    std::vector<std::string> lines;
    for (const auto& child : robot) {
      if (child.first != "group_state") continue;
      const std::string name = attribute(child.second, "name", source, "group_state");
      Eigen::VectorXd q(model.nq);
      // Joints the group_state does not list keep their neutral value, so q is complete even for a
      // partial group.
      neutral(model, q);
      for (const auto& entry : child.second) {
        if (entry.first != "joint") continue;
        const std::string jname = attribute(entry.second, "name", source, "group_state '" + name + "' joint");
        const JointIndex id = model.getJointId(jname);
        // An id equal to njoints means the name is unknown. Testing it before the value is read
        // lets such an entry omit its value, and keeps model.joints from being indexed past its
        // end.
        if (id == static_cast<JointIndex>(model.njoints)) {
          if (verbose) lines.push_back("The Joint " + jname + " was not found in model");
          continue;
        }
        const std::string text = attribute(entry.second, "value", source, "group_state '" + name + "' joint '" +
                                                                            jname + "'");
        std::vector<double> v;
        if (!readNumbers(text, v))
          throw std::invalid_argument("SRDF " + source + ": group_state '" + name + "', joint '" + jname +
                                      "': value '" + text + "' is not a list of numbers");
        writeJointReferenceConfiguration(model.joints[id], name, jname, v, q, source);
        if (verbose) lines.push_back("(" + jname + " , " + formatValues(v) + ")");
      }
      // Also reported for a name loaded from an earlier document, because the copy holds those
      // too.
      if (configurations.count(name) && verbose)
        lines.push_back("The reference configuration " + name + " has been defined multiple times. " +
                        "Only the last instance of " + name + " is being used.");
      configurations[name] = q;
    }
    model.referenceConfigurations.swap(configurations);
    for (const std::string& line : lines) std::cout << line << std::endl;
  });
}

void loadReferenceConfigurations(Model& model, const std::string& filename, bool verbose) {
  std::ifstream stream;
  openSrdfFile(stream, filename);
  loadReferenceConfigurations(model, stream, verbose, filename);
}

bool loadRotorParameters(Model& model, const std::string& filename, bool verbose) {
  return parsers::namingFile("SRDF " + filename, filename, [&] {
    std::ifstream stream;
    openSrdfFile(stream, filename);
    const pt::ptree robot = readRobot(stream, filename);
    // One rotor_params element is used even if the document holds several; Boost does not promise
    // which.
    const auto params = robot.find("rotor_params");
    if (params == robot.not_found()) throw std::invalid_argument("no rotor params found in the SRDF file");
    // The three copies are edited together and swapped in at the end, so the armature stays in
    // step with the inertia and ratio it was computed from.
    Eigen::VectorXd armature = model.armature, inertia = model.rotorInertia, ratio = model.rotorGearRatio;
    std::vector<std::string> lines;
    for (const auto& entry : params->second) {
      if (entry.first != "joint") continue;
      const std::string jname = attribute(entry.second, "name", filename, "rotor_params joint");
      double mass, gear;
      try {
        mass = entry.second.get<double>("<xmlattr>.mass");
        gear = entry.second.get<double>("<xmlattr>.gear_ratio");
      } catch (const pt::ptree_error& e) {
        throw std::runtime_error("SRDF " + filename + ": rotor_params joint '" + jname + "': " + e.what());
      }
      const std::string where = "SRDF " + filename + ": rotor_params joint '" + jname + "'";
      if (!std::isfinite(mass) || !std::isfinite(gear))
        throw std::invalid_argument(where + " holds a value that is not finite");
      // A negative gear ratio passes, as only its square enters the armature. These checks come
      // before the joint lookup, so bad numbers raise even for a joint the model lacks.
      if (mass < 0) throw std::invalid_argument(where + ": the rotor inertia (mass) is negative");
      if (verbose) {
        std::ostringstream line;
        line << "(" << jname << " , " << mass << " , " << gear << ")";
        lines.push_back(line.str());
      }
      const JointIndex id = model.getJointId(jname);
      if (id == static_cast<JointIndex>(model.njoints)) {
        if (verbose) lines.push_back("The Joint " + jname + " was not found in model");
        continue;
      }
      const Model::JointModel& joint = model.joints[id];
      if (joint.nv() != 1 || joint.shortname() == "JointModelMimic")
        throw std::invalid_argument("The following check on the input argument has failed: joint.nv() == 1");
      // Example: with armature 0.5 and no rotor yet, mass 0.01 and gear 10 give 1.5; loading mass
      // 0.02 with the same gear then adds 2 - 1 and gives 2.5. A joint listed twice in one
      // document is replaced the same way.
      const int k = joint.idx_v();
      // The reflected inertia of an earlier load is replaced, not added twice.
      armature[k] += mass * gear * gear - inertia[k] * ratio[k] * ratio[k];
      // Finite inputs can still overflow: a mass of 1 with a gear ratio of 1e200 gives infinity.
      if (!std::isfinite(armature[k]))
        throw std::invalid_argument(where + ": the armature it gives, rotor inertia times the gear ratio squared, "
                                    "is not finite");
      inertia[k] = mass;
      ratio[k] = gear;
    }
    model.armature.swap(armature);
    model.rotorInertia.swap(inertia);
    model.rotorGearRatio.swap(ratio);
    for (const std::string& line : lines) std::cout << line << std::endl;
    return true;
  });
}

}  // namespace srdf
}  // namespace velkor
