// MJCF reader: document reading (includes, compiler, default classes) and the walk of the body tree.
#include "velkor/parsers/mjcf/graph.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <boost/property_tree/xml_parser.hpp>
#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>

#include "ostrel/bvh/bvh-model.hpp"

#include "ostrel/shape/box.hpp"
#include "ostrel/shape/capsule.hpp"
#include "ostrel/shape/cylinder.hpp"
#include "ostrel/shape/ellipsoid.hpp"
#include "ostrel/shape/halfspace.hpp"
#include "ostrel/shape/sphere.hpp"
#include "velkor/parsers/mesh-path.hpp"
#include "mjcf-hfield.hpp"
#include "mjcf-mesh.hpp"
#include "mjcf-numbers.hpp"
#include "mjcf-schema.hpp"
#include "reader-checks.hpp"
#include "xml-depth.hpp"

namespace velkor {
namespace mjcf {
namespace details {

namespace pt = boost::property_tree;
typedef urdf::details::UrdfVisitorBase VisitorBase;

namespace {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool isMarkup(const std::string& key) { return key == "<xmlattr>" || key == "<xmlcomment>"; }

/// Where an element of a read document stands, "<file>(<line>)": held as the element's text, which no MJCF
/// element has (MuJoCo reads none), at the cost of a string per element rather than a node.
const std::string& locationOf(const Tree& element) { return element.data(); }

/// "<location>: <what>": a refusal that names the file and the line of the element.
std::string at(const std::string& location, const std::string& what) {
  return location.empty() ? what : location + ": " + what;
}

const char* const kOrientations[] = {"quat", "axisangle", "euler", "xyaxes", "zaxis"};

/// MuJoCo refuses an element that gives its frame two orientations, even where a class gave one of them.
void checkOneOrientation(const MjcfGraph& graph, const std::map<std::string, std::string>& own,
                         const std::string& where) {
  int given = 0;
  for (const char* key : kOrientations) given += own.count(key) ? 1 : 0;
  if (given > 1) graph.fail(where + ": more than one orientation attribute (quat, axisangle, euler, xyaxes, zaxis)");
}

/// Sets `key` to `value` over what a default class gave, as MuJoCo reads an element into its defaults: a
/// size of fewer numbers replaces only the first ones. An orientation keeps the class's others, of which
/// the placement takes one as MuJoCo 2.2 takes it (placementOf).
void overlay(Attributes& out, const std::string& key, const std::string& value) {
  const auto previous = out.find(key);
  if (key == "size" && previous != out.end()) {
    std::istringstream mine(value), theirs(previous->second);
    std::vector<std::string> a, b;
    std::string token;
    while (mine >> token) a.push_back(token);
    while (theirs >> token) b.push_back(token);
    for (std::size_t i = a.size(); i < b.size(); ++i) a.push_back(b[i]);
    std::string merged;
    for (const std::string& t : a) merged += (merged.empty() ? "" : " ") + t;
    out[key] = merged;
    return;
  }
  out[key] = value;
}

/// The attribute `key` of `element`, null when not given: one look-up of a child and one of an attribute,
/// where a path query splits and walks its path anew on each of the several calls per body.
const std::string* attribute(const Tree& element, const char* key) {
  const auto attrs = element.find("<xmlattr>");
  if (attrs == element.not_found()) return nullptr;
  const auto found = attrs->second.find(key);
  return found == attrs->second.not_found() ? nullptr : &found->second.data();
}

Attributes ownAttributes(const Tree& element) {
  Attributes out;
  const auto attrs = element.find("<xmlattr>");
  if (attrs != element.not_found())
    for (const auto& a : attrs->second) out[a.first] = a.second.data();
  return out;
}

}  // namespace

void MjcfGraph::fail(const std::string& what) const {
  throw std::invalid_argument("MJCF " + filename + ": " + what);
}

namespace {

/// The most <include> elements one document may expand in all: files that each include the next several
/// times would otherwise be read a number of times exponential in their nesting.
const std::size_t kMaxIncludes = 1024;

/// Gives every element of `document` its location, `lines` holding the line of each in document order (each
/// element before its children, as the schema check met them).
void locate(Tree& document, const std::string& path, const std::vector<std::size_t>& lines) {
  std::size_t k = 0;
  std::vector<Tree*> open;
  for (auto child = document.rbegin(); child != document.rend(); ++child)
    if (!isMarkup(child->first)) open.push_back(&child->second);
  while (!open.empty()) {
    Tree* element = open.back();
    open.pop_back();
    element->data() = k < lines.size() ? path + "(" + std::to_string(lines[k]) + ")" : std::string();
    ++k;
    for (auto child = element->rbegin(); child != element->rend(); ++child)
      if (!isMarkup(child->first)) open.push_back(&child->second);
  }
}

/// Reads `path` and returns its <mujoco> element with every <include> replaced by the children of the
/// included file's first root element. An include's file is taken in `folder`, the folder of the main file,
/// at every level of nesting, as MuJoCo 2.2 takes it (a file of sub/ that includes another of sub/ names it
/// sub/b.xml), an absolute path too: MuJoCo joins it to that folder. `includes` counts the files that include
/// this one; `offset` is how deep its elements will sit, so that the nesting of the whole expanded document
/// is bounded before any file reaches the XML parser; `within` is the schema of the element holding the
/// <include> (null for the main file), against which the file is checked first; `included` holds the paths
/// read so far in the whole document, the main file's among them: MuJoCo 2.2 reads a file once and refuses a
/// second <include> of it (the path compared as joined, so that "./a.xml" is another file than "a.xml").
/// `from` is "<file>(<line>): <include file='...'>", the element that names the file (empty for the main
/// file), which every refusal of the file's own reading names. Each element is visited once and each included
/// tree copied once, in place of copies of every subtree at every level.
Tree readExpanded(const MjcfGraph& graph, const std::string& path, const std::string& folder, int includes,
                  std::size_t offset, const MjcfSchemaElement* within, std::set<std::string>& included,
                  const std::string& from) {
  const auto refuse = [&](const std::string& what) { graph.fail(from.empty() ? what : from + ": " + what); };
  if (includes > 16) refuse("includes nested deeper than 16 files (a cycle of includes?) at " + path);
  included.insert(path);
  if (includes > 0) {
    if (included.size() > kMaxIncludes + 1)
      refuse("more than " + std::to_string(kMaxIncludes) +
             " <include> elements expanded (files that include each other many times?) at " + path);
    // A device or a pipe named by an include would be read without end or wait for a writer.
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
      refuse(path + ": an included file must be a regular file");
  }
  std::ifstream file(path);
  if (!file) refuse(path + ": cannot open file");
  std::ostringstream text;
  text << file.rdbuf();
  std::vector<std::size_t> lines;
  checkMjcfSchema(text.str(), graph.filename, path, within, offset, lines);
  Tree document;
  try {
    std::istringstream stream(text.str());
    pt::read_xml(stream, document);
  } catch (const pt::xml_parser_error& e) {
    refuse(path + "(" + std::to_string(e.line()) + "): " + e.message());
  } catch (const pt::ptree_error& e) {
    refuse(path + ": " + e.what());
  }
  locate(document, path, lines);
  Tree root;
  if (!within) {
    const auto found = document.get_child_optional("mujoco");
    if (!found) graph.fail(path + " has no <mujoco> element");
    root.swap(*found);
  } else {
    // MuJoCo reads the children of the first root element, whatever its name, and refuses a file whose
    // first root holds none.
    auto first = document.begin();
    while (first != document.end() && isMarkup(first->first)) ++first;
    bool holds = false;
    if (first != document.end())
      for (const auto& c : first->second) holds = holds || !isMarkup(c.first);
    if (!holds) refuse(path + ": empty include file (its first root element holds no element)");
    root.swap(first->second);
  }
  // Elements still to expand, with their depth in the expanded document and their schema.
  struct Node {
    Tree* tree;
    std::size_t depth;
    const MjcfSchemaElement* schema;
  };
  std::vector<Node> open(1, Node{&root, offset + 1, within ? within : &mjcfRootSchema()});
  while (!open.empty()) {
    const Node node = open.back();
    open.pop_back();
    for (auto child = node.tree->begin(); child != node.tree->end();) {
      if (child->first != "include") {
        const MjcfSchemaElement* schema = mjcfChildSchema(*node.schema, child->first);
        if (schema) open.push_back(Node{&child->second, node.depth + 1, schema});
        ++child;
        continue;
      }
      const auto name = child->second.get_optional<std::string>("<xmlattr>.file");
      if (!name) graph.fail(at(locationOf(child->second), "<include>: required attribute missing: 'file'"));
      const std::string element = at(locationOf(child->second), "<include file='" + *name + "'>");
      for (const auto& c : child->second)
        if (!isMarkup(c.first))
          graph.fail(element + ": an <include> cannot have children (<" + c.first + "> given)");
      if (included.count(folder + *name))
        graph.fail(element + ": file '" + folder + *name + "' already included (a file is read once)");
      // The included elements take the place of the <include>, one level below this node.
      const Tree sub = readExpanded(graph, folder + *name, folder, includes + 1, node.depth - 1, node.schema,
                                    included, element);
      for (const auto& c : sub)
        if (!isMarkup(c.first)) node.tree->insert(child, c);
      child = node.tree->erase(child);
    }
  }
  return root;
}

/// MuJoCo looks up the class of every element that names one as it reads it, of elements this reader
/// does not read (sites, actuators, tendons) too: an unknown class refuses the document. <default> names
/// classes rather than using them; a body's childclass is looked up where its body is read.
void checkClasses(const MjcfGraph& graph, const std::string& tag, const Tree& element) {
  if (isMarkup(tag) || tag == "default") return;
  if (const std::string* name = attribute(element, "class")) graph.classKey(*name, at(locationOf(element), "<" + tag + ">"));
  for (const auto& child : element) checkClasses(graph, child.first, child.second);
}

/// Moves the children of `from` to the end of `to`: a copy of a body tree nested thousands deep costs as
/// much as reading it again.
void adopt(Tree& to, Tree& from) {
  for (auto& child : from) to.push_back(Tree::value_type(child.first, Tree()))->second.swap(child.second);
}

/// Reads the <default> element `node` into the class `key` (empty for the top class), over what the class
/// holds: the top class gathers every top-level <default> in turn, a nested class starts from its parent as
/// the parent's own elements left it (as MuJoCo 2.2 copies it, whatever the parent gains later).
void readDefaults(MjcfGraph& graph, const Tree& node, const std::string& key) {
  for (const auto& child : node) {
    if (isMarkup(child.first) || child.first == "default") continue;
    const Attributes own = ownAttributes(child.second);
    checkOneOrientation(graph, own, at(locationOf(child.second), "<default> <" + child.first + ">"));
    Attributes& mine = graph.classes[key][child.first];
    for (const auto& a : own) overlay(mine, a.first, a.second);
  }
  for (const auto& child : node) {
    if (child.first != "default") continue;
    const std::string where = at(locationOf(child.second), "<default>");
    const auto name = child.second.get_optional<std::string>("<xmlattr>.class");
    if (!name) graph.fail(where + ": a nested <default> has no class attribute");
    if (name->empty()) graph.fail(where + ": <default class=''>: empty class name");
    if (graph.classes.count(*name) || *name == *graph.topClassName)
      graph.fail(where + ": default class '" + *name + "' is defined twice");
    graph.classes[*name] = graph.classes[key];
    readDefaults(graph, child.second, *name);
  }
}

}  // namespace

std::string MjcfGraph::classKey(const std::string& name, const std::string& where, const char* attribute) const {
  // Without <default>, MuJoCo's top class is named by the empty name only.
  if (topClassName ? name == *topClassName : name.empty()) return std::string();
  if (!name.empty() && classes.count(name)) return name;
  fail(where + ": unknown default " + attribute + " '" + name + "'" +
       (topClassName ? std::string() : " (the file has no <default>)"));
}

Attributes MjcfGraph::attributesOf(const std::string& tag, const Tree& element,
                                   const std::string& childclass) const {
  const Attributes own = ownAttributes(element);
  const std::string where = at(locationOf(element), "<" + tag + ">");
  checkOneOrientation(*this, own, where);
  const auto given = own.find("class");
  const std::string key = given != own.end() ? classKey(given->second, where) : childclass;
  const auto found = classes.find(key);
  Attributes out;
  if (found != classes.end()) {
    const auto defaults = found->second.find(tag);
    if (defaults != found->second.end()) out = defaults->second;
  }
  for (const auto& a : own) overlay(out, a.first, a.second);
  return out;
}

namespace {

/// A copy of `mesh` whose vertices v are `move(v)`, its hierarchy rebuilt: the loader's mesh stays as it is.
template <typename Move>
std::shared_ptr<ostrel::BVHModelBase> movedMesh(const ostrel::BVHModelBase& mesh, const Move& move) {
  std::shared_ptr<ostrel::BVHModelBase> copy(static_cast<ostrel::BVHModelBase*>(mesh.clone()));
  std::vector<ostrel::Vec3s> points(copy->vertices->begin(), copy->vertices->begin() + copy->num_vertices);
  for (ostrel::Vec3s& p : points) p = move(p);
  copy->beginReplaceModel();
  copy->replaceSubModel(points);
  copy->endReplaceModel(false);
  return copy;
}

}  // namespace

/// The whitespace-separated numbers of `text` appended to `values`; false at the first token that is not a
/// finite number.
bool finiteNumbers(const std::string& text, std::vector<double>& values) {
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    std::istringstream number(token);
    double v;
    if (!(number >> v) || !(number >> std::ws).eof() || !std::isfinite(v)) return false;
    values.push_back(v);
  }
  return true;
}

/// The numbers of attribute `key`, exactly `count` of them (finite), or `fallback` when absent.
Eigen::VectorXd numbers(const MjcfGraph& graph, const Attributes& a, const std::string& key, int count,
                        const Eigen::VectorXd& fallback, const std::string& where) {
  const auto it = a.find(key);
  if (it == a.end()) return fallback;
  std::vector<double> values;
  if (!finiteNumbers(it->second, values))
    graph.fail(where + ": attribute " + key + "='" + it->second + "' is not a list of finite numbers");
  // In MuJoCo's words, with the counts.
  if (static_cast<int>(values.size()) != count)
    graph.fail(where + ": attribute '" + key + "' " +
               (static_cast<int>(values.size()) < count ? "does not have enough data" : "has too much data") + " (" +
               std::to_string(count) + (count == 1 ? " number" : " numbers") + " expected, " +
               std::to_string(values.size()) + " given)");
  return Eigen::Map<const Eigen::VectorXd>(values.data(), count);
}

/// The integer attribute `key`, or `fallback` when absent, read as MuJoCo 2.2 reads one: the integer that the
/// text starts with, whatever follows it ("1 2" and "1.5" are 1); a text that starts with none is refused.
int leadingInteger(const MjcfGraph& graph, const Attributes& a, const std::string& key, int fallback,
                   const std::string& where) {
  const auto it = a.find(key);
  if (it == a.end()) return fallback;
  const char* text = it->second.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    graph.fail(where + ": attribute '" + key + "'='" + it->second + "' is not an integer");
  return static_cast<int>(value);
}

namespace {

Eigen::VectorXd zeros(int n) { return Eigen::VectorXd::Zero(n); }

/// MuJoCo's mjuu_z2quat: the smallest rotation taking z to the direction `v` (about x for -z), `what` of
/// `where`; a zero `v` is refused.
Eigen::Matrix3d zToVector(const Eigen::Vector3d& v, const std::string& source, const std::string& where,
                          const std::string& what) {
  const Eigen::Vector3d u = parsers::unitDirection(v, source, where, what);
  Eigen::Vector3d axis = Eigen::Vector3d::UnitZ().cross(u);
  const double s = axis.norm();
  if (s < 1e-10) axis = Eigen::Vector3d::UnitX();
  else axis /= s;
  return Eigen::AngleAxisd(std::atan2(s, u.z()), axis).toRotationMatrix();
}

/// Placement from pos and one of quat, axisangle, euler, xyaxes, zaxis. Where an element and its class give
/// different ones, MuJoCo 2.2 takes the first of euler, zaxis, xyaxes, axisangle, quat, whichever gave it: a
/// geom's quat under a class's euler keeps the class's orientation.
SE3 placementOf(const MjcfGraph& graph, const Attributes& a, const std::string& where) {
  const Eigen::Vector3d pos = numbers(graph, a, "pos", 3, zeros(3), where);
  const double unit = graph.angleInDegrees ? M_PI / 180.0 : 1.0;
  std::string key;
  for (const char* k : {"euler", "zaxis", "xyaxes", "axisangle", "quat"})
    if (key.empty() && a.count(k)) key = k;
  const std::string source = "MJCF " + graph.filename;
  Eigen::Matrix3d R = Eigen::Matrix3d::Identity();
  if (key == "quat") {
    const Eigen::VectorXd q = numbers(graph, a, "quat", 4, zeros(4), where);
    R = parsers::quaternionRotation(q[0], q[1], q[2], q[3], source, where + " quat");
  } else if (key == "axisangle") {
    const Eigen::VectorXd v = numbers(graph, a, "axisangle", 4, zeros(4), where);
    const Eigen::Vector3d axis = parsers::unitDirection(Eigen::Vector3d(v.head<3>()), source, where, "axisangle's axis");
    R = Eigen::AngleAxisd(v[3] * unit, axis).toRotationMatrix();
  } else if (key == "euler") {
    const Eigen::Vector3d e = numbers(graph, a, "euler", 3, zeros(3), where) * unit;
    const std::string& seq = graph.eulerSequence;
    // MuJoCo checks the letters of the sequence only where a frame is given by Euler angles.
    if (seq.find_first_not_of("xyzXYZ") != std::string::npos)
      graph.fail(where + ": euler sequence can only contain x, y, z, X, Y, Z (<compiler eulerseq='" + seq + "'>)");
    for (int k = 0; k < 3; ++k) {
      const bool moving = std::islower(static_cast<unsigned char>(seq[k])) != 0;
      const int axis = std::tolower(static_cast<unsigned char>(seq[k])) - 'x';
      const Eigen::Matrix3d Rk = Eigen::AngleAxisd(e[k], Eigen::Vector3d::Unit(axis)).toRotationMatrix();
      // Each letter on its own: a moving axis (lower case) composes on the right, about the axes the
      // rotations so far turned; a fixed one (upper case) on the left, about the parent's axes.
      R = moving ? Eigen::Matrix3d(R * Rk) : Eigen::Matrix3d(Rk * R);
    }
  } else if (key == "xyaxes") {
    const Eigen::VectorXd v = numbers(graph, a, "xyaxes", 6, zeros(6), where);
    const Eigen::Vector3d x = parsers::unitDirection(Eigen::Vector3d(v.head<3>()), source, where, "xyaxes' x axis");
    Eigen::Vector3d y = parsers::unitDirection(Eigen::Vector3d(v.tail<3>()), source, where, "xyaxes' y axis");
    y -= x * x.dot(y);
    if (!(y.norm() > 1e-10)) graph.fail(where + ": xyaxes' y axis is parallel to its x axis");
    y.normalize();
    R.col(0) = x, R.col(1) = y, R.col(2) = x.cross(y);
  } else if (key == "zaxis") {
    R = zToVector(numbers(graph, a, "zaxis", 3, zeros(3), where), source, where, "zaxis");
  }
  return SE3(R, pos);
}


/// The <inertial> element of a body, in the body frame (`oMb` the body in the world, for global coordinates).
boost::optional<Inertia> inertialOf(const MjcfGraph& graph, const Tree& body, const std::string& name,
                                    const SE3& oMb) {
  const auto inertial = body.find("inertial");
  if (inertial == body.not_found()) return boost::none;
  const std::string where = at(locationOf(inertial->second), "body '" + name + "' <inertial>");
  const Attributes a = ownAttributes(inertial->second);
  if (!a.count("pos")) graph.fail(where + ": missing attribute pos");
  if (!a.count("mass")) graph.fail(where + ": missing attribute mass");
  const double mass = numbers(graph, a, "mass", 1, zeros(1), where)[0];
  if (mass < 0) graph.fail(where + ": negative mass " + a.at("mass"));
  checkOneOrientation(graph, a, where);
  // A full inertia gives its own axes: MuJoCo counts it as one of the orientations.
  if (a.count("fullinertia"))
    for (const char* key : kOrientations)
      if (a.count(key))
        graph.fail(where + ": fullinertia and " + key + " both given (multiple orientation specifiers)");
  SE3 com = placementOf(graph, a, where);
  if (graph.globalCoordinates) com = oMb.actInv(com);
  Eigen::Matrix3d I = Eigen::Matrix3d::Zero();
  // Given both, MuJoCo takes the full inertia.
  if (a.count("diaginertia") && !a.count("fullinertia")) {
    I.diagonal() = numbers(graph, a, "diaginertia", 3, zeros(3), where);
    if ((I.diagonal().array() < 0).any()) graph.fail(where + ": negative diaginertia " + a.at("diaginertia"));
  } else if (a.count("fullinertia")) {
    const Eigen::VectorXd f = numbers(graph, a, "fullinertia", 6, zeros(6), where);  // xx yy zz xy xz yz
    I << f[0], f[3], f[4], f[3], f[1], f[5], f[4], f[5], f[2];
    const double smallest = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(I).eigenvalues()[0];
    if (smallest < -1e-12 * I.norm())
      graph.fail(where + ": fullinertia " + a.at("fullinertia") + " is not positive semi-definite");
  } else {
    graph.fail(where + ": missing attribute diaginertia or fullinertia");
  }
  return Inertia(mass, com.translation(), Eigen::Matrix3d(com.rotation() * I * com.rotation().transpose()));
}

/// Names given in the document, so that generated ones avoid them.
void collectNames(const Tree& node, std::set<std::string>& bodies, std::set<std::string>& joints) {
  for (const auto& c : node) {
    if (c.first == "body") {
      if (const std::string* n = attribute(c.second, "name")) bodies.insert(*n);
      collectNames(c.second, bodies, joints);
    } else if (c.first == "joint" || c.first == "freejoint") {
      if (const std::string* n = attribute(c.second, "name")) joints.insert(*n);
    }
  }
}

std::string unique(std::string candidate, const std::set<std::string>& given, std::set<std::string>& used) {
  while (given.count(candidate) || used.count(candidate)) candidate += "_";
  used.insert(candidate);
  return candidate;
}

/// Reads the body tree of <worldbody> into graph.bodies.
struct TreeReader {
  MjcfGraph& graph;
  std::set<std::string> givenBodies, givenJoints, usedBodies, usedJoints, geomNames;
  int jointCount = 0;
  ostrel::MeshLoader loader;  ///< of the meshes that primitives are fitted to

  explicit TreeReader(MjcfGraph& graph) : graph(graph) {}

  /// A primitive geom that names a mesh is fitted to it, as MuJoCo 2.2.2 fits it.
  void fitToMesh(MjcfGeom& geom, const MjcfGraph::MeshAsset& asset) {
    const Attributes& a = geom.attributes;
    if (a.count("fromto")) graph.fail(geom.where + ": fromto cannot be used with a geom fitted to a mesh");
    graph.checkMeshScale(asset, geom.where);
    SE3 gMm;
    std::shared_ptr<ostrel::BVHModelBase> mesh = graph.loadMesh(loader, asset, geom.where, gMm);
    // Fitted in the geom frame, where MuJoCo finds the mesh's axes (the fit to the bounding box depends on them).
    if (!gMm.isIdentity(0)) mesh = movedMesh(*mesh, [&](const ostrel::Vec3s& v) { return gMm.act(v); });
    const double scale = numbers(graph, a, "fitscale", 1, Eigen::VectorXd::Ones(1), geom.where)[0];
    const FittedPrimitive fit =
        fitPrimitive(geom.kind, *mesh, graph.fitAabb, scale, "MJCF " + graph.filename + ": " + geom.where);
    geom.size.head(fit.count) = fit.size.head(fit.count);
    geom.placement = geom.placement * fit.placement;
  }

  /// The geom, or none where <compiler discardvisual> drops it: MuJoCo drops it before it compiles it, so
  /// that nothing past its attributes is checked, nor the mesh it names loaded.
  boost::optional<MjcfGeom> readGeom(const Tree& element, const std::string& childclass, const std::string& body,
                                     const SE3& oMb, std::size_t k) {
    MjcfGeom geom;
    geom.attributes = graph.attributesOf("geom", element, childclass);
    const Attributes& a = geom.attributes;
    geom.name = a.count("name") ? a.at("name") : "";
    geom.location = locationOf(element);
    geom.where = at(geom.location, "body '" + body + "' geom " + (geom.name.empty() ? "#" + std::to_string(k)
                                                                                    : "'" + geom.name + "'"));
    const std::string& where = geom.where;
    geom.group = leadingInteger(graph, a, "group", 0, where);
    geom.collides = leadingInteger(graph, a, "contype", 1, where) != 0 ||
                    leadingInteger(graph, a, "conaffinity", 1, where) != 0;
    if (graph.discardVisual && !geom.collides) return boost::none;
    if (!geom.name.empty() && !geomNames.insert(geom.name).second)
      graph.fail(where + ": another geom has the name '" + geom.name + "' (geom names must be unique)");
    geom.kind = a.count("type") ? a.at("type") : "sphere";
    static const std::set<std::string> kinds{"sphere", "capsule", "cylinder", "box", "ellipsoid", "plane",
                                             "mesh", "hfield"};
    if (!kinds.count(geom.kind)) graph.fail(where + ": geom type '" + geom.kind + "' is not supported");
    const bool primitive = geom.kind != "plane" && geom.kind != "mesh" && geom.kind != "hfield";
    if (a.count("shellinertia") && a.at("shellinertia") == "true" && geom.kind != "mesh")
      graph.fail(where + ": shellinertia is only available for meshes, not for a " + geom.kind + " geom");
    const MjcfGraph::MeshAsset* asset = nullptr;
    if (a.count("mesh")) {
      const auto found = graph.meshAssets.find(a.at("mesh"));
      if (found == graph.meshAssets.end()) graph.fail(where + ": mesh '" + a.at("mesh") + "' not found");
      if (geom.kind != "mesh" && !primitive)
        graph.fail(where + ": a " + geom.kind + " geom cannot be fitted to the mesh '" + a.at("mesh") + "'");
      asset = &found->second;
    } else if (geom.kind == "mesh") {
      graph.fail(where + ": a mesh geom needs a mesh attribute");
    }
    if (a.count("hfield")) {
      if (!graph.hfieldAssets.count(a.at("hfield"))) graph.fail(where + ": hfield '" + a.at("hfield") + "' not found");
      if (geom.kind != "hfield")
        graph.fail(where + ": a " + geom.kind + " geom names the hfield '" + a.at("hfield") +
                   "' (only hfield geoms take one)");
    } else if (geom.kind == "hfield") {
      graph.fail(where + ": an hfield geom needs an hfield attribute");
    }
    if (a.count("size")) {
      std::vector<double> values;
      if (!finiteNumbers(a.at("size"), values))
        graph.fail(where + ": size='" + a.at("size") + "' is not a list of finite numbers");
      if (values.empty() || values.size() > 3) graph.fail(where + ": size needs one to three numbers");
      for (std::size_t i = 0; i < values.size(); ++i) geom.size[static_cast<int>(i)] = values[i];
    }
    if (a.count("fromto")) {
      // MuJoCo tells a pos given from its default, zero, only: a pos of another value is refused.
      if (!numbers(graph, a, "pos", 3, zeros(3), where).isZero(0))
        graph.fail(where + ": both pos and fromto defined (pos='" + a.at("pos") + "')");
      // A segment: centred between its ends, z along it, half-length half its length.
      if (geom.kind != "capsule" && geom.kind != "cylinder" && geom.kind != "box" && geom.kind != "ellipsoid")
        graph.fail(where + ": fromto needs a capsule, cylinder, box or ellipsoid, not a " + geom.kind);
      const Eigen::VectorXd ft = numbers(graph, a, "fromto", 6, zeros(6), where);
      Eigen::Vector3d p1 = ft.head<3>(), p2 = ft.tail<3>();
      if (graph.globalCoordinates) p1 = oMb.actInv(p1), p2 = oMb.actInv(p2);
      // MuJoCo 2.2 turns z to point from the second end to the first, which sets how a box is turned about it.
      geom.placement = SE3(zToVector(p1 - p2, "MJCF " + graph.filename, where, "fromto's segment"), (p1 + p2) / 2);
      // MuJoCo 2.2: a box or ellipsoid along fromto has a square (round) section of its first size.
      if (geom.kind == "box" || geom.kind == "ellipsoid") geom.size[1] = geom.size[0], geom.size[2] = (p2 - p1).stableNorm() / 2;
      else geom.size[1] = (p2 - p1).stableNorm() / 2;
    } else {
      geom.placement = placementOf(graph, a, where);
      if (graph.globalCoordinates) geom.placement = oMb.actInv(geom.placement);
    }
    if (asset && primitive) fitToMesh(geom, *asset);
    // The sizes the shape uses, as MuJoCo 2.2 checks them; a plane's first two may be zero (no edge), its
    // third is the spacing of its grid. A mesh takes its size from the mesh.
    int first = 0, last = -1;
    if (geom.kind == "sphere") last = 0;
    else if (geom.kind == "capsule" || geom.kind == "cylinder") last = 1;
    else if (geom.kind == "box" || geom.kind == "ellipsoid") last = 2;
    else if (geom.kind == "plane") first = last = 2;
    for (int i = first; i <= last; ++i)
      parsers::checkSize(geom.size[i], "MJCF " + graph.filename, where, "size " + std::to_string(i + 1));
    return geom;
  }

  MjcfJoint readJoint(const std::string& tag, const Tree& element, const std::string& childclass,
                      const std::string& body, const SE3& oMb) {
    MjcfJoint joint;
    const int index = jointCount++;
    joint.attributes = tag == "freejoint" ? ownAttributes(element) : graph.attributesOf("joint", element, childclass);
    const Attributes& a = joint.attributes;
    joint.name = a.count("name") && !a.at("name").empty() ? a.at("name")
                                                          : unique("joint" + std::to_string(index), givenJoints, usedJoints);
    if (a.count("name")) usedJoints.insert(joint.name);
    joint.location = locationOf(element);
    const std::string where = at(joint.location, "body '" + body + "' joint '" + joint.name + "'");
    joint.type = tag == "freejoint" ? "free" : (a.count("type") ? a.at("type") : "hinge");
    if (joint.type != "hinge" && joint.type != "slide" && joint.type != "ball" && joint.type != "free")
      graph.fail(where + ": unknown joint type '" + joint.type + "'");
    if (joint.type == "free") return joint;  // at the body's origin, the pose its configuration
    // A limited joint's range must be increasing (a ball's must start at 0); without limits
    // (limited="false") it is not read. Limited without a range, a hinge or slide has MuJoCo's range of 0 0,
    // which it refuses; with `limited` left at auto, a range of 0 0 is no range, as MuJoCo tells them apart.
    if (joint.type != "ball" && !a.count("range") && a.count("limited") && a.at("limited") == "true")
      graph.fail(where + ": limited without a range (range[0] should be smaller than range[1], and the range is 0 0)");
    if (a.count("range") && !(a.count("limited") && a.at("limited") == "false")) {
      const Eigen::VectorXd r = numbers(graph, a, "range", 2, zeros(2), where);
      if (r.isZero(0) && !(a.count("limited") && a.at("limited") == "true")) joint.attributes.erase("range");
      else if (joint.type == "ball" && r[0] != 0)
        graph.fail(where + ": range[0] should be 0 in a ball joint (range='" + a.at("range") + "')");
      else if (joint.type != "ball" && !(r[0] < r[1]))
        graph.fail(where + ": range[0] should be smaller than range[1] (range='" + a.at("range") + "')");
    }
    joint.pos = numbers(graph, a, "pos", 3, zeros(3), where);
    joint.axis = numbers(graph, a, "axis", 3, Eigen::Vector3d::UnitZ(), where);
    if (graph.globalCoordinates) joint.pos = oMb.actInv(joint.pos), joint.axis = oMb.rotation().transpose() * joint.axis;
    joint.axis = parsers::unitDirection(joint.axis, "MJCF " + graph.filename, where, "its axis");
    if (joint.type == "hinge" || joint.type == "slide") {
      joint.ref = numbers(graph, a, "ref", 1, zeros(1), where)[0];
      if (joint.type == "hinge" && graph.angleInDegrees) joint.ref *= M_PI / 180.0;
    }
    return joint;
  }

  void readBody(const Tree& element, int parent, const SE3& oMparent, const std::string& inherited_class) {
    const int index = static_cast<int>(graph.bodies.size());
    graph.bodies.emplace_back();
    {
      MjcfBody& body = graph.bodies.back();
      body.parent = parent;
      const std::string* given = attribute(element, "name");
      if (given && *given == "world")
        graph.fail(at(locationOf(element), "a <body> may not be named 'world' (MuJoCo's name of the world body)"));
      body.location = locationOf(element);
      if (given && !given->empty() && usedBodies.count(*given))
        graph.fail(at(body.location, "body '" + *given + "' is defined twice"));
      body.name = given && !given->empty() ? *given
                                           : unique("body" + std::to_string(index + 1), givenBodies, usedBodies);
      usedBodies.insert(body.name);
      const Attributes own = ownAttributes(element);
      checkOneOrientation(graph, own, at(body.location, "body '" + body.name + "'"));
      const SE3 written = placementOf(graph, own, at(body.location, "body '" + body.name + "'"));
      body.placement = graph.globalCoordinates ? oMparent.actInv(written) : written;
      body.worldPlacement = oMparent * body.placement;
    }
    const std::string name = graph.bodies[index].name;
    const std::string where = at(graph.bodies[index].location, "body '" + name + "'");
    const SE3 oMb = graph.bodies[index].worldPlacement;
    const std::string* given_class = attribute(element, "childclass");
    const std::string childclass = given_class ? graph.classKey(*given_class, where, "childclass") : inherited_class;
    graph.bodies[index].inertial = inertialOf(graph, element, name, oMb);
    std::size_t geoms = 0;
    for (const auto& child : element) {
      const std::string& tag = child.first;
      if (tag == "joint" || tag == "freejoint") {
        graph.bodies[index].joints.push_back(readJoint(tag, child.second, childclass, name, oMb));
      } else if (tag == "geom") {
        if (auto geom = readGeom(child.second, childclass, name, oMb, geoms++))
          graph.bodies[index].geoms.push_back(std::move(*geom));
      } else if (tag == "body") {
        graph.bodies[index].children.push_back(static_cast<int>(graph.bodies.size()));
        readBody(child.second, index, oMb, childclass);
      } else if (tag == "composite") {
        graph.fail(at(locationOf(child.second), "body '" + name + "': <composite> is not supported (MuJoCo "
                   "generates its bodies, joints and equalities; write them out instead)"));
      } else if (!isMarkup(tag) && tag != "inertial" && tag != "site" && tag != "camera" && tag != "light") {
        graph.fail(at(locationOf(child.second), "body '" + name + "': element <" + tag + "> is not supported"));
      }
    }
    const std::vector<MjcfJoint>& joints = graph.bodies[index].joints;
    const std::size_t free = std::count_if(joints.begin(), joints.end(), [](const MjcfJoint& j) { return j.type == "free"; });
    if (free > 0 && joints.size() > 1) graph.fail(where + ": a free joint must be the only joint of its body");
    if (free > 0 && parent >= 0)
      graph.fail(where + ": free joint can only be used on top level (its joint '" + joints[0].name +
                 "' in a body of <worldbody>)");
    std::size_t dofs = 0;
    for (const MjcfJoint& joint : joints) dofs += joint.type == "free" ? 6 : joint.type == "ball" ? 3 : 1;
    if (dofs > 6) graph.fail(where + ": more than 6 dofs in one body (" + std::to_string(dofs) + ")");
    // MuJoCo allows no rotation after a ball joint in the same body, past slides too.
    const MjcfJoint* ball = nullptr;
    for (const MjcfJoint& joint : joints) {
      if (ball && (joint.type == "hinge" || joint.type == "ball"))
        graph.fail(where + ": ball followed by rotation (the " + joint.type + " joint '" + joint.name +
                   "' after the ball joint '" + ball->name + "')");
      if (joint.type == "ball") ball = &joint;
    }
    // MuJoCo moves a mocap body by its own pose, relative to the world: a top body that no joint moves.
    const std::string* mocap = attribute(element, "mocap");
    if (mocap && *mocap == "true" && (parent >= 0 || !graph.bodies[index].joints.empty()))
      graph.fail(where + ": a mocap body must be a fixed child of the world (a top body without joints)");
  }

  void readWorld(const Tree& worldbody) {
    collectNames(worldbody, givenBodies, givenJoints);
    std::size_t geoms = 0;
    for (const auto& child : worldbody) {
      const std::string& tag = child.first;
      if (tag == "body") {
        graph.rootBodies.push_back(static_cast<int>(graph.bodies.size()));
        readBody(child.second, -1, SE3::Identity(), std::string());
      } else if (tag == "geom") {
        if (auto geom = readGeom(child.second, std::string(), "world", SE3::Identity(), geoms++))
          graph.worldGeoms.push_back(std::move(*geom));
      } else if (tag == "composite" || tag == "joint" || tag == "freejoint" || tag == "inertial") {
        graph.fail(at(locationOf(child.second), "<worldbody>: element <" + tag + "> is not supported there"));
      } else if (!isMarkup(tag) && tag != "site" && tag != "camera" && tag != "light") {
        graph.fail(at(locationOf(child.second), "<worldbody>: element <" + tag + "> is not supported"));
      }
    }
  }
};

/// What MuJoCo 2.2 asks of planes and height fields: only a static body (the world, or a body that neither it
/// nor a body above it has a joint) may hold one.
void checkStaticGeoms(const MjcfGraph& graph) {
  std::vector<bool> moving(graph.bodies.size(), false);
  for (std::size_t i = 0; i < graph.bodies.size(); ++i) {  // parents come before their children
    const MjcfBody& body = graph.bodies[i];
    moving[i] = !body.joints.empty() || (body.parent >= 0 && moving[body.parent]);
    for (const MjcfGeom& geom : body.geoms)
      if (moving[i] && (geom.kind == "plane" || geom.kind == "hfield"))
        graph.fail(geom.where + " (" + geom.kind + "): plane and hfield only allowed in static bodies");
  }
}

}  // namespace

void MjcfGraph::parseGraphFromXML(const std::string& path) {
  std::set<std::string> included;
  Tree mujoco = readExpanded(*this, path, folderOf(path), 0, 0, nullptr, included, std::string());
  modelName = mujoco.get<std::string>("<xmlattr>.model", "");
  classes.clear();
  classes[std::string()];
  // The compiler settings and the default classes first, wherever they stand: MuJoCo reads them before the
  // assets and the bodies that use them.
  for (auto& child : mujoco) {
    const std::string location = locationOf(child.second);
    if (child.first == "compiler") {
      const Attributes a = ownAttributes(child.second);
      const std::string where = at(location, "<compiler>");
      for (const auto& entry : a) {
        const std::string setting = at(location, "<compiler " + entry.first + "='" + entry.second + "'>");
        if (entry.first == "angle") {
          if (entry.second != "degree" && entry.second != "radian") fail(setting + ": expected degree or radian");
          angleInDegrees = entry.second == "degree";
        } else if (entry.first == "eulerseq") {
          // Its letters are checked where Euler angles use it, as MuJoCo checks them.
          if (entry.second.size() != 3) fail(setting + ": expected three of x, y, z, X, Y, Z");
          eulerSequence = entry.second;
        } else if (entry.first == "meshdir") {
          meshdir = entry.second;
        } else if (entry.first == "coordinate") {
          if (entry.second != "local" && entry.second != "global") fail(setting + ": expected local or global");
          globalCoordinates = entry.second == "global";
        } else if (entry.first == "inertiafromgeom") {
          if (entry.second != "true" && entry.second != "false" && entry.second != "auto")
            fail(setting + ": expected true, false or auto");
          inertiaFromGeom = entry.second;
        } else if (entry.first == "inertiagrouprange") {
          const Eigen::VectorXd r = numbers(*this, a, "inertiagrouprange", 2, Eigen::VectorXd::Zero(2), where);
          inertiaGroupRange[0] = static_cast<int>(r[0]), inertiaGroupRange[1] = static_cast<int>(r[1]);
        } else if (entry.first == "boundmass") {
          boundMass = numbers(*this, a, "boundmass", 1, Eigen::VectorXd::Zero(1), where)[0];
        } else if (entry.first == "boundinertia") {
          boundInertia = numbers(*this, a, "boundinertia", 1, Eigen::VectorXd::Zero(1), where)[0];
        } else if (entry.first == "settotalmass") {
          setTotalMass = numbers(*this, a, "settotalmass", 1, Eigen::VectorXd::Zero(1), where)[0];
        } else if (entry.first == "balanceinertia") {
          balanceInertia = entry.second == "true";
        } else if (entry.first == "fitaabb") {
          fitAabb = entry.second == "true";
        } else if (entry.first == "discardvisual") {
          discardVisual = entry.second == "true";
        } else if (entry.first == "strippath") {
          stripPath = entry.second == "true";
        }
      }
    } else if (child.first == "default") {
      // Every top-level <default> is read into the top class, which takes the name it gives.
      topClassName = child.second.get<std::string>("<xmlattr>.class", "main");
      readDefaults(*this, child.second, std::string());
    }
  }
  for (auto& child : mujoco) {
    const std::string location = locationOf(child.second);
    if (child.first == "body" || child.first == "geom" || child.first == "joint" || child.first == "freejoint" ||
        child.first == "inertial" || child.first == "site") {
      // A fragment meant for an <include> inside <worldbody>, read as a whole model, would give an empty one.
      const auto name = child.second.get_optional<std::string>("<xmlattr>.name");
      fail(at(location, "<" + child.first + (name ? " name='" + *name + "'" : std::string()) +
                            "> lies outside <worldbody>, where it has no body to belong to"));
    }
    checkClasses(*this, child.first, child.second);
    if (child.first == "option") {
      const Attributes a = ownAttributes(child.second);
      if (a.count("gravity"))
        gravity = Eigen::Vector3d(numbers(*this, a, "gravity", 3, zeros(3), at(location, "<option>")));
      for (const auto& c : child.second) {
        if (c.first != "flag") continue;
        const Attributes flag = ownAttributes(c.second);
        if (!flag.count("gravity")) continue;
        if (flag.at("gravity") != "enable" && flag.at("gravity") != "disable")
          fail(at(locationOf(c.second),
                  "<option><flag gravity='" + flag.at("gravity") + "'>: expected enable or disable"));
        if (flag.at("gravity") == "disable") gravity = Eigen::Vector3d::Zero();
      }
    } else if (child.first == "worldbody") {
      adopt(worldbody, child.second);
    } else if (child.first == "equality") {
      adopt(equality, child.second);
    } else if (child.first == "asset") {
      for (const auto& c : child.second) {
        if (c.first == "hfield") {
          const std::string* name = attribute(c.second, "name");
          const std::string element = at(locationOf(c.second), "<asset><hfield" +
                                                                    (name ? " name='" + *name + "'" : std::string()) + ">");
          if (name && !hfieldAssets.insert(*name).second) fail(element + ": hfield '" + *name + "' is defined twice");
          // MuJoCo needs the size of every height field, of one read from a file too.
          if (!attribute(c.second, "size")) fail(element + ": required attribute missing: 'size'");
          numbers(*this, ownAttributes(c.second), "size", 4, zeros(4), element);
        }
        if (c.first == "hfield") readHeightFieldAsset(*this, ownAttributes(c.second), locationOf(c.second));
        if (c.first != "mesh") continue;
        // A mesh takes its scale from its class (the top class when it names none), never a body's childclass.
        const Attributes a = attributesOf("mesh", c.second, std::string());
        const std::string element = at(locationOf(c.second), "<asset><mesh>");
        if (!a.count("file")) fail(element + " without a file attribute");
        const std::string file = stripPath ? a.at("file").substr(a.at("file").find_last_of("/\\") + 1) : a.at("file");
        std::string name = a.count("name") ? a.at("name") : file.substr(file.find_last_of('/') + 1);
        if (!a.count("name")) name = name.substr(0, name.find_last_of('.'));
        const std::string where = at(locationOf(c.second), "<asset><mesh name='" + name + "'>");
        MeshAsset asset;
        asset.file = file;
        // A zero factor is refused where a geom uses the mesh (checkMeshScale), as MuJoCo refuses it.
        asset.scale = numbers(*this, a, "scale", 3, Eigen::Vector3d::Ones(), where);
        asset.where = where;
        asset.reference.translation() = numbers(*this, a, "refpos", 3, Eigen::Vector3d::Zero(), where);
        const Eigen::VectorXd q = numbers(*this, a, "refquat", 4, Eigen::Vector4d(1, 0, 0, 0), where);
        asset.reference.rotation() = parsers::quaternionRotation(q[0], q[1], q[2], q[3], "MJCF " + filename, where + " refquat");
        if (!meshAssets.emplace(name, asset).second) fail(where + ": mesh '" + name + "' is defined twice");
        // MuJoCo reads every mesh it is given, those no geom uses too: a file that is not there refuses the
        // document (where it lies is judged where a geom reads it).
        std::error_code error;
        const std::filesystem::path mesh_file = std::filesystem::path(file[0] == '/' ? std::string() : meshFolder()) / file;
        if (!std::filesystem::is_regular_file(mesh_file, error))
          fail(where + ": mesh file '" + mesh_file.string() + "' not found");
      }
    } else if (child.first == "deformable") {
      for (const auto& c : child.second)
        if (c.first == "flex" || c.first == "flexcomp")
          fail(at(locationOf(c.second), "<deformable><" + c.first + "> is not supported (deformable bodies)"));
    }
  }
  // Equalities share one name space, joint equalities included, as in MuJoCo.
  std::set<std::string> equalityNames;
  for (const auto& entry : equality) {
    const std::string* name = isMarkup(entry.first) ? nullptr : attribute(entry.second, "name");
    if (name && !name->empty() && !equalityNames.insert(*name).second)
      fail(at(locationOf(entry.second), "<equality><" + entry.first + " name='" + *name +
                                            "'>: another equality has the name '" + *name + "'"));
  }
  bodies.clear(), rootBodies.clear(), worldGeoms.clear();
  TreeReader reader(*this);
  reader.readWorld(worldbody);
  checkStaticGeoms(*this);
}

std::string MjcfGraph::meshFolder() const {
  const std::string folder = folderOf(filename);
  return (!meshdir.empty() && meshdir[0] == '/') ? meshdir : (folder.empty() ? "./" : folder) + meshdir;
}

std::string MjcfGraph::meshPath(const MeshAsset& asset) const {
  return resolveMeshPath(asset.file, meshFolder(), {}, filename);
}

namespace {
std::string flat(const std::string& path) {
  return "the vertices of mesh file '" + path + "' lie in one plane: they have no convex hull";
}
}  // namespace

void MjcfGraph::checkMeshScale(const MeshAsset& asset, const std::string& where) const {
  parsers::checkScale(asset.scale, "MJCF " + filename, where + ", mesh of " + asset.where);
}

std::shared_ptr<ostrel::BVHModelBase> MjcfGraph::loadMesh(ostrel::MeshLoader& loader, const MeshAsset& asset,
                                                          const std::string& where, SE3& gMm) const {
  std::string path;
  try {
    path = meshPath(asset);
  } catch (const std::invalid_argument& e) {
    fail(where + ": " + e.what());
  }
  // MuJoCo writes the vertices v in the reference frame, then scales them: S (R^T (v - p)). That is a
  // placement of the scaled file's vertices S v where the reference frame does not turn or the scale is
  // the same on every axis; otherwise the vertices themselves are moved.
  const Eigen::Vector3d& s = asset.scale;
  const Eigen::Matrix3d R = asset.reference.rotation();
  const bool placed = R.isIdentity(0) || (s[0] == s[1] && s[1] == s[2]);
  std::shared_ptr<ostrel::BVHModelBase> mesh;
  try {
    mesh = loader.load(path, placed ? s : Eigen::Vector3d::Ones());
  } catch (const std::exception& e) {
    // The import library reads no mesh of an OBJ file without faces; MuJoCo reads its vertices' hull.
    const std::vector<ostrel::Vec3s> points = objVerticesWithoutFaces(path, placed ? s : Eigen::Vector3d::Ones());
    if (points.empty()) fail(where + ": " + e.what());
    if (!spansVolume(points, points.size())) fail(where + ", mesh of " + asset.where + ": " + flat(path));
    mesh = ostrel::buildBVHModel(convexHullMesh(points), loader.getNodeType());
  }
  if (!mesh || !mesh->vertices || !spansVolume(*mesh->vertices, mesh->num_vertices))
    fail(where + ", mesh of " + asset.where + ": " + flat(path));
  std::string extension = path.substr(path.find_last_of('.') + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "stl" && mesh && mesh->vertices) {
    const double bound = 1 << 30;  // what MuJoCo 2.2 reads of an STL file's coordinates, before scaling
    const Eigen::Vector3d loaded = placed ? s : Eigen::Vector3d::Ones();
    for (const auto& v : *mesh->vertices)
      for (int k = 0; k < 3; ++k)
        if (std::abs(double(v[k])) > bound * std::abs(loaded[k]))
          fail(where + ": vertex coordinates in STL file '" + path + "' exceed maximum bounds (2^30)");
  }
  const Eigen::Vector3d p = asset.reference.translation();
  if (placed) {
    gMm = SE3(R.transpose(), -(R.transpose() * s.cwiseProduct(p)));
    return mesh;
  }
  gMm = SE3::Identity();
  return movedMesh(*mesh,
                   [&](const ostrel::Vec3s& v) { return ostrel::Vec3s(s.cwiseProduct(R.transpose() * (v - p))); });
}

Inertia MjcfGraph::bodyInertia(const MjcfBody& body, ostrel::MeshLoader& loader) const {
  const bool fromGeoms = inertiaFromGeom == "true" || (inertiaFromGeom == "auto" && !body.inertial);
  if (!fromGeoms) return body.inertial ? *body.inertial : Inertia::Zero();
  // Mass, first moment and second moment about the body origin, summed over the geoms.
  double mass = 0;
  Eigen::Vector3d first = Eigen::Vector3d::Zero();
  Eigen::Matrix3d inertia = Eigen::Matrix3d::Zero();  // about the body origin
  for (const MjcfGeom& geom : body.geoms) {
    const Attributes& a = geom.attributes;
    const std::string& where = geom.where;
    // MuJoCo computes the mass of every geom of such a body, of those the group range leaves out too: a mesh
    // that its scale flattens is refused wherever a geom's mass is to come from its volume.
    if (geom.kind == "mesh" && !a.count("mass")) checkMeshScale(meshAssets.at(a.at("mesh")), where);
    if (geom.group < inertiaGroupRange[0] || geom.group > inertiaGroupRange[1]) continue;
    if (geom.kind == "plane" || geom.kind == "hfield") continue;  // no volume
    boost::optional<double> given;  // a geom of mass zero adds nothing: its mesh is not read
    if (a.count("mass")) {
      given = numbers(*this, a, "mass", 1, zeros(1), where)[0];
      if (*given < 0) fail(where + ": negative mass " + a.at("mass"));
      if (*given == 0) continue;
    }
    const Eigen::Vector3d& s = geom.size;
    double volume = 0;
    Eigen::Vector3d com = Eigen::Vector3d::Zero();  // in the geom frame
    Eigen::Vector3d diagonal = Eigen::Vector3d::Zero();  // per unit mass, about com, geom axes
    Eigen::Matrix3d full = Eigen::Matrix3d::Zero();      // the same for a mesh
    bool isMesh = false;
    if (geom.kind == "sphere") {
      volume = 4 * M_PI * s[0] * s[0] * s[0] / 3;
      diagonal.setConstant(2 * s[0] * s[0] / 5);
    } else if (geom.kind == "capsule") {
      const double r = s[0], h = 2 * s[1];
      volume = M_PI * r * r * h + 4 * M_PI * r * r * r / 3;
      // The cylinder and the two hemispheres, each part's share of the mass by its volume.
      const double sphere = (4 * r / 3) / (4 * r / 3 + h), cylinder = 1 - sphere;
      const double transverse = cylinder * (3 * r * r + h * h) / 12 +
                                sphere * (2 * r * r / 5 + h * h / 4 + 3 * r * h / 8);
      diagonal << transverse, transverse, cylinder * r * r / 2 + sphere * 2 * r * r / 5;
    } else if (geom.kind == "cylinder") {
      const double r = s[0], h = 2 * s[1];
      volume = M_PI * r * r * h;
      diagonal << (3 * r * r + h * h) / 12, (3 * r * r + h * h) / 12, r * r / 2;
    } else if (geom.kind == "ellipsoid") {
      volume = 4 * M_PI * s[0] * s[1] * s[2] / 3;
      diagonal << (s[1] * s[1] + s[2] * s[2]) / 5, (s[0] * s[0] + s[2] * s[2]) / 5, (s[0] * s[0] + s[1] * s[1]) / 5;
    } else if (geom.kind == "box") {
      volume = 8 * s[0] * s[1] * s[2];
      diagonal << (s[1] * s[1] + s[2] * s[2]) / 3, (s[0] * s[0] + s[2] * s[2]) / 3, (s[0] * s[0] + s[1] * s[1]) / 3;
    } else if (geom.kind == "mesh") {
      isMesh = true;
      SE3 gMm;  // the mesh's vertices in the geom frame
      const auto shape = loadMesh(loader, meshAssets.at(a.at("mesh")), where, gMm);
      const MeshMoments moments = meshMoments(*shape, a.count("shellinertia") && a.at("shellinertia") == "true");
      volume = moments.measure;
      const Eigen::Vector3d& m1 = moments.first;
      const Eigen::Matrix3d& m2 = moments.second;
      if (!(volume > 0)) fail(where + ": the mesh '" + a.at("mesh") + "' encloses no volume");
      com = gMm.act(Eigen::Vector3d(m1 / volume));
      const Eigen::Matrix3d R = gMm.rotation();
      const Eigen::Vector3d c0 = m1 / volume;
      // Second moment per unit measure about the mesh's centre, then rotated into the geom frame.
      const Eigen::Matrix3d central = m2 / volume - c0 * c0.transpose();
      full = R * (central.trace() * Eigen::Matrix3d::Identity() - central) * R.transpose();
    }
    double m;
    if (given) {
      m = *given;
    } else {
      const double density = numbers(*this, a, "density", 1, Eigen::VectorXd::Constant(1, 1000.0), where)[0];
      if (density < 0) fail(where + ": negative density " + a.at("density"));
      m = density * volume;
    }
    if (m == 0) continue;
    const Eigen::Matrix3d R = geom.placement.rotation();
    const Eigen::Vector3d c = geom.placement.act(com);
    const Eigen::Matrix3d local = isMesh ? full : Eigen::Matrix3d(diagonal.asDiagonal());
    inertia += m * (R * local * R.transpose()) + m * (c.squaredNorm() * Eigen::Matrix3d::Identity() - c * c.transpose());
    first += m * c;
    mass += m;
  }
  if (mass == 0) return Inertia::Zero();
  const Eigen::Vector3d c = first / mass;
  return Inertia(mass, c, Eigen::Matrix3d(inertia - mass * (c.squaredNorm() * Eigen::Matrix3d::Identity() -
                                                            c * c.transpose())));
}

namespace {

/// What MuJoCo 2.2 asks of a body that joints move, unless a body welded directly to it has them: a mass and
/// principal moments of inertia of at least 1e-15.
bool hasMassAndInertia(const Inertia& Y) {
  const double least = 1e-15;
  const Eigen::Vector3d moments = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(Y.inertia().matrix()).eigenvalues();
  return Y.mass() >= least && (moments.array() >= least).all();
}

/// What the joint equalities make of a joint: q = multiplier * q[mimicked] + offset, by the equality `where`.
struct Mimic {
  std::string mimicked;
  double multiplier, offset;
  std::string where;
};

/// An equality's `active` (its own or its class's): whether it holds from the start.
bool isActive(const MjcfGraph& graph, const Attributes& a, const std::string& where) {
  const std::string active = a.count("active") ? a.at("active") : "true";
  if (active != "true" && active != "false") graph.fail(where + ": active is not true or false");
  return active == "true";
}

struct Walker {
  MjcfGraph& graph;
  const std::vector<Inertia, Eigen::aligned_allocator<Inertia>>& inertias;
  const std::map<std::string, Mimic>& mimics;
  /// The bodies' names, which the frames between the joints of one body must not take ("<body>_<joint>"
  /// made unique), and those frames' names.
  std::set<std::string> bodyNames, between;

  void addBody(int index, FrameIndex parent_frame) {
    VisitorBase& visitor = graph.visitor;
    const MjcfBody& body = graph.bodies[index];
    const std::string& name = body.name;
    const Inertia& Y = inertias[index];
    if (body.joints.empty()) {
      visitor.addFixedJointAndBody(parent_frame, body.placement, name, Y, name);
    } else {
      FrameIndex frame = parent_frame;
      Eigen::Vector3d previous = Eigen::Vector3d::Zero();
      for (std::size_t k = 0; k < body.joints.size(); ++k) {
        const MjcfJoint& joint = body.joints[k];
        const Attributes& a = joint.attributes;
        const bool last = k + 1 == body.joints.size();
        const std::string jwhere = at(joint.location, "body '" + name + "' joint '" + joint.name + "'");
        // The file's pose is q = ref: the joint frame is turned (moved) back by ref about (along) the axis.
        SE3 reference = SE3::Identity();
        if (joint.type == "hinge") reference.rotation() = Eigen::AngleAxisd(-joint.ref, joint.axis).toRotationMatrix();
        if (joint.type == "slide") reference.translation() = -joint.ref * joint.axis;
        const SE3 at(Eigen::Matrix3d::Identity(), joint.pos - previous);
        const SE3 placement = (k == 0 ? body.placement * at : at) * reference;
        previous = joint.pos;
        VisitorBase::JointType code;
        int nq = 1, nv = 1;
        double scale = 1;
        if (joint.type == "hinge") code = VisitorBase::REVOLUTE, scale = graph.angleInDegrees ? M_PI / 180.0 : 1.0;
        else if (joint.type == "slide") code = VisitorBase::PRISMATIC;
        else if (joint.type == "ball") code = VisitorBase::SPHERICAL, nq = 4, nv = 3;
        else code = VisitorBase::FLOATING, nq = 7, nv = 6;
        const double inf = std::numeric_limits<double>::infinity(), wide = std::numeric_limits<double>::max();
        double lower = -wide, upper = wide;
        const std::string limited = a.count("limited") ? a.at("limited") : "auto";
        if (limited != "true" && limited != "false" && limited != "auto")
          graph.fail(jwhere + ": limited='" + limited + "' is not true, false or auto");
        if (a.count("range") && limited != "false" && nq == 1) {
          const Eigen::VectorXd r = numbers(graph, a, "range", 2, zeros(2), jwhere) * scale;
          lower = r[0], upper = r[1];
        }
        const double damping = numbers(graph, a, "damping", 1, zeros(1), jwhere)[0];
        const double friction = numbers(graph, a, "frictionloss", 1, zeros(1), jwhere)[0];
        boost::optional<VisitorBase::MimicInfo> mimic_info;
        const auto mimic = mimics.find(joint.name);
        if (mimic != mimics.end()) {
          VisitorBase::MimicInfo info;
          info.mimicked_name = mimic->second.mimicked;
          info.multiplier = mimic->second.multiplier;
          info.offset = mimic->second.offset;
          info.axis = joint.axis;
          info.joint_type = static_cast<int>(code);
          mimic_info = info;
          code = VisitorBase::MIMIC;
          nq = nv = 0;
        }
        typedef VisitorBase::Vector Vector;
        const std::string bname = last ? name : unique(name + "_" + joint.name, bodyNames, between);
        const SE3 body_placement = last ? SE3(Eigen::Matrix3d::Identity(), -joint.pos) : SE3::Identity();
        visitor.addJointAndBody(code, joint.axis, frame, placement, joint.name, last ? Y : Inertia::Zero(),
                                body_placement, bname, Vector::Constant(nv, inf), Vector::Constant(nv, inf),
                                Vector::Constant(nq, lower), Vector::Constant(nq, upper),
                                Vector::Constant(nv, friction), Vector::Constant(nv, damping), mimic_info);
        frame = visitor.getBodyId(bname);
      }
    }
    graph.worldPlacements_[name] = body.worldPlacement;
    const FrameIndex body_frame = visitor.getBodyId(name);
    for (int child : body.children) addBody(child, body_frame);
  }
};

/// The <equality><joint> elements as mimic joints, keyed by the mimicking joint's name. A joint equality
/// q1 - ref1 = c0 + c1 (q2 - ref2) (MuJoCo's, its configuration q being ours) makes the later joint of the
/// two in the tree mimic the earlier one.
std::map<std::string, Mimic> mimicsOf(const MjcfGraph& graph) {
  std::map<std::string, std::pair<std::size_t, const MjcfJoint*>> joints;
  for (const MjcfBody& body : graph.bodies)
    for (const MjcfJoint& joint : body.joints) {
      const std::size_t order = joints.size();
      if (!joints.emplace(joint.name, std::make_pair(order, &joint)).second)
        graph.fail(at(joint.location, "joint '" + joint.name + "' is defined twice"));
    }
  std::map<std::string, Mimic> out;
  std::size_t k = 0;
  for (const auto& entry : graph.equality) {
    if (entry.first != "joint") continue;
    const Attributes a = graph.attributesOf("equality", entry.second, std::string());
    const std::string where = at(locationOf(entry.second), "<equality><joint") +
                              (a.count("name") ? " name='" + a.at("name") + "'" : "> #" + std::to_string(k) + " <joint") +
                              (a.count("joint1") ? " joint1='" + a.at("joint1") + "'" : "") +
                              (a.count("joint2") ? " joint2='" + a.at("joint2") + "'" : "") + ">";
    ++k;
    if (!isActive(graph, a, where)) continue;  // disabled at the start: no mimic
    if (!a.count("joint1")) graph.fail(where + ": missing attribute joint1");
    if (!a.count("joint2"))
      graph.fail(where + ": without joint2 it locks joint1 at a value, which the model cannot express");
    Eigen::VectorXd c(5);
    c << 0, 1, 0, 0, 0;
    if (a.count("polycoef")) c = numbers(graph, a, "polycoef", 5, c, where);
    if (c[2] != 0 || c[3] != 0 || c[4] != 0)
      graph.fail(where + ": polycoef " + a.at("polycoef") +
                 " is not linear (only the first two coefficients may be non-zero for a mimic joint)");
    if (c[1] == 0) graph.fail(where + ": polycoef with a zero second coefficient locks joint1, which the model "
                              "cannot express");
    const auto j1 = joints.find(a.at("joint1")), j2 = joints.find(a.at("joint2"));
    if (j1 == joints.end()) graph.fail(where + ": no joint named '" + a.at("joint1") + "'");
    if (j2 == joints.end()) graph.fail(where + ": no joint named '" + a.at("joint2") + "'");
    if (j1 == j2) graph.fail(where + ": a joint cannot mimic itself");
    for (const auto* j : {&j1->second, &j2->second})
      if (j->second->type != "hinge" && j->second->type != "slide")
        graph.fail(where + ": joint '" + j->second->name + "' is a " + j->second->type +
                   " joint; only hinge and slide joints can be mimicked");
    const double ref1 = j1->second.second->ref, ref2 = j2->second.second->ref;
    // q1 = c1 q2 + (ref1 + c0 - c1 ref2), or q2 = q1 / c1 - (ref1 + c0 - c1 ref2) / c1.
    const double offset = ref1 + c[0] - c[1] * ref2;
    std::string mimicking, mimicked;
    Mimic mimic;
    if (j2->second.first < j1->second.first) {
      mimicking = j1->first, mimicked = j2->first;
      mimic = Mimic{mimicked, c[1], offset, where};
    } else {
      mimicking = j2->first, mimicked = j1->first;
      mimic = Mimic{mimicked, 1 / c[1], -offset / c[1], where};
    }
    if (out.count(mimicking))
      graph.fail(where + ": joint '" + mimicking + "' would mimic two joints, which the model cannot express");
    out[mimicking] = mimic;
  }
  for (const auto& m : out) {
    const auto above = out.find(m.second.mimicked);
    if (above != out.end())
      graph.fail(m.second.where + ": joint '" + m.first + "' would mimic joint '" + m.second.mimicked +
                 "', itself a mimic joint (by " + above->second.where +
                 "); chains of mimic joints cannot be expressed");
  }
  return out;
}

}  // namespace

void MjcfGraph::parseRootTree() {
  visitor.setName(modelName);
  worldPlacements_.clear();
  const std::map<std::string, Mimic> mimics = mimicsOf(*this);
  // The inertias as MuJoCo compiles them: from <inertial> or the geoms, bounded, balanced, then scaled.
  ostrel::MeshLoader loader;
  std::vector<Inertia, Eigen::aligned_allocator<Inertia>> inertias;
  double total = 0;
  for (const MjcfBody& body : bodies) {
    Inertia Y = bodyInertia(body, loader);
    if (boundMass > 0 || boundInertia > 0 || balanceInertia) {
      double m = std::max(Y.mass(), boundMass);
      Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eig(Y.inertia().matrix());
      Eigen::Vector3d d = eig.eigenvalues().cwiseMax(boundInertia);
      if (balanceInertia && (d[0] + d[1] < d[2] || d[0] + d[2] < d[1] || d[1] + d[2] < d[0]))
        d.setConstant(d.sum() / 3);
      Y = Inertia(m, Y.lever(), Eigen::Matrix3d(eig.eigenvectors() * d.asDiagonal() * eig.eigenvectors().transpose()));
    }
    const std::string where = at(body.location, "body '" + body.name + "'");
    if (!std::isfinite(Y.mass()) || Y.mass() < 0) fail(where + ": the mass " + std::to_string(Y.mass()) + " is negative or not finite");
    if (!Y.lever().allFinite() || !Y.inertia().matrix().allFinite()) fail(where + ": the inertia is not finite");
    // No body has principal moments that break the triangle inequality; MuJoCo refuses them (within the
    // rounding of the moments, here).
    const Eigen::Vector3d d = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(Y.inertia().matrix()).eigenvalues();
    if (d[0] + d[1] < d[2] * (1 - 1e-12)) {
      std::ostringstream moments;
      moments.precision(10);
      moments << d[0] << " " << d[1] << " " << d[2];
      fail(where + ": inertia must satisfy A + B >= C (principal moments " + moments.str() +
           "); balanceinertia fixes it");
    }
    total += Y.mass();
    inertias.push_back(Y);
  }
  if (setTotalMass > 0 && total > 0)
    for (Inertia& Y : inertias)
      Y = Inertia(Y.mass() * setTotalMass / total, Y.lever(), Eigen::Matrix3d(Y.inertia().matrix() * (setTotalMass / total)));
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const MjcfBody& body = bodies[i];
    if (body.joints.empty() || hasMassAndInertia(inertias[i])) continue;
    bool welded = false;
    for (int child : body.children) welded = welded || (bodies[child].joints.empty() && hasMassAndInertia(inertias[child]));
    if (!welded)
      fail(at(body.location, "body '" + body.name + "'") +
           ": mass and inertia of moving bodies must be larger than 1e-15 (neither the "
           "body nor a body welded to it has them, and the mass matrix would have a zero row)");
  }
  Walker walker{*this, inertias, mimics, {"world"}, {}};
  for (const MjcfBody& body : bodies) walker.bodyNames.insert(body.name);
  // One top body without joints at the world's origin is the root link itself; otherwise the world is, and
  // the top bodies hang from it by their joints (or are welded to it where they have none).
  if (rootBodies.size() == 1 && bodies[rootBodies[0]].joints.empty() &&
      bodies[rootBodies[0]].placement.isIdentity(0)) {
    const MjcfBody& root = bodies[rootBodies[0]];
    visitor.addRootJoint(inertias[rootBodies[0]], root.name);
    worldPlacements_[root.name] = SE3::Identity();
    for (int child : root.children) walker.addBody(child, visitor.getBodyId(root.name));
  } else {
    visitor.addRootJoint(Inertia::Zero(), "world");
    worldPlacements_["world"] = SE3::Identity();
    for (int body : rootBodies) walker.addBody(body, visitor.getBodyId("world"));
  }
}

namespace {

struct GeomWalker {
  MjcfGraph& graph;
  GeometryType type;
  GeometryObjectVector& objects;
  std::shared_ptr<ostrel::MeshLoader> loader;

  void addGeoms(const std::vector<MjcfGeom>& geoms, const std::string& body_name,
                const std::string& frame_name) {
    const Frame frame = graph.visitor.getBodyFrame(frame_name);
    const FrameIndex fid = graph.visitor.getBodyId(frame_name);
    std::size_t k = 0;
    for (const MjcfGeom& geom : geoms) {
      const Attributes& a = geom.attributes;
      const std::string name = !geom.name.empty() ? geom.name : body_name + "_" + std::to_string(k);
      ++k;
      const std::string where = at(geom.location, "geom '" + name + "'");
      if (type == COLLISION && !geom.collides) continue;
      const std::string& kind = geom.kind;
      const Eigen::Vector3d& size = geom.size;
      SE3 placement = geom.placement;
      GeometryObject::CollisionGeometryPtr shape;
      std::string mesh_path;
      Eigen::Vector3d scale = Eigen::Vector3d::Ones();
      if (kind == "sphere") shape = std::make_shared<ostrel::Sphere>(size[0]);
      else if (kind == "capsule") shape = std::make_shared<ostrel::Capsule>(size[0], 2 * size[1]);
      else if (kind == "cylinder") shape = std::make_shared<ostrel::Cylinder>(size[0], 2 * size[1]);
      else if (kind == "box") shape = std::make_shared<ostrel::Box>(2 * size[0], 2 * size[1], 2 * size[2]);
      else if (kind == "ellipsoid") shape = std::make_shared<ostrel::Ellipsoid>(size[0], size[1], size[2]);
      else if (kind == "plane") shape = std::make_shared<ostrel::Halfspace>(0, 0, 1, 0);
      else if (kind == "mesh") {
        const MjcfGraph::MeshAsset& asset = graph.meshAssets.at(a.at("mesh"));
        graph.checkMeshScale(asset, where);
        scale = asset.scale;
        ostrel::MeshLoader plain;
        SE3 gMm;
        shape = graph.loadMesh(loader ? *loader : plain, asset, where, gMm);
        mesh_path = graph.meshPath(asset);
        placement = placement * gMm;
      } else if (kind == "hfield") {
        SE3 gMf;
        shape = heightFieldGeometry(graph, graph.heightFieldAssets.at(a.at("hfield")), gMf);
        placement = placement * gMf;
      } else {
        graph.fail(where + ": geom type '" + kind + "' is not supported");
      }
      Eigen::Vector4d color(0.5, 0.5, 0.5, 1);
      if (a.count("rgba")) color = numbers(graph, a, "rgba", 4, Eigen::VectorXd(color), where);
      placement = parsers::checkPlacement(SE3(frame.placement * placement), "MJCF " + graph.filename, where);
      objects.push_back(GeometryObject(name, frame.parentJoint, fid, placement, shape, mesh_path, scale, false, color));
    }
  }
};

}  // namespace

void MjcfGraph::parseGeomTree(GeometryType type, GeometryModel& geom_model,
                              std::shared_ptr<ostrel::MeshLoader> loader) {
  GeometryObjectVector objects;
  GeomWalker walker{*this, type, objects, loader};
  // Geoms of the world itself hang on the world body when the model has one, else on the root body, which
  // then sits at the world's origin.
  if (visitor.existFrame("world", BODY)) walker.addGeoms(worldGeoms, "world", "world");
  else if (!worldGeoms.empty() && !rootBodies.empty())
    walker.addGeoms(worldGeoms, "world", bodies[rootBodies[0]].name);
  for (const MjcfBody& body : bodies) walker.addGeoms(body.geoms, body.name, body.name);
  geom_model.addGeometryObjects(objects);
}

void MjcfGraph::parseContactInformation(const Model& model, RigidConstraintModelVector& constraint_models) {
  for (const auto& entry : equality) {
    if (isMarkup(entry.first) || entry.first == "joint") continue;  // joint equalities: mimic joints
    const std::string where = at(locationOf(entry.second), "<equality><" + entry.first + ">");
    if (entry.first != "connect" && entry.first != "weld")
      fail(where + " is not supported (only connect, weld and linear joint)");
    const Attributes a = attributesOf("equality", entry.second, std::string());
    // Inactive at the start, a constraint holds nothing: it is left out, as an inactive joint equality is.
    if (!isActive(*this, a, where)) continue;
    if (!a.count("body1")) fail(where + ": missing attribute body1");
    const std::string given1 = a.at("body1"), given2 = a.count("body2") ? a.at("body2") : "world";
    // MuJoCo refuses it: a body held to itself constrains nothing, and its two frames would be one joint's.
    if (given1 == given2) fail(where + ": body1 and body2 are both '" + given1 + "' (body2 defaults to the world)");
    // Where the model's root is a top body at the world's origin, that body is the world's frame.
    const auto frameOf = [&](const std::string& b) {
      return b == "world" && !worldPlacements_.count(b) && !rootBodies.empty() ? bodies[rootBodies[0]].name : b;
    };
    const std::string body1 = frameOf(given1), body2 = frameOf(given2);
    for (const std::string& b : {body1, body2})
      if (!worldPlacements_.count(b)) fail(where + ": no body named '" + b + "'");
    const Frame& f1 = model.frames[visitor.getBodyId(body1)];
    const Frame& f2 = model.frames[visitor.getBodyId(body2)];
    const SE3 b1Mb2 = worldPlacements_.at(body1).actInv(worldPlacements_.at(body2));
    // The constraint frames on the two bodies, which coincide where the constraint holds.
    SE3 b1Mc(SE3::Identity()), b2Mc(SE3::Identity());
    if (entry.first == "connect") {
      // The anchor in body1, and where it lies in body2 at the file's pose.
      if (!a.count("anchor")) fail(where + ": missing attribute anchor");
      b1Mc.translation() = numbers(*this, a, "anchor", 3, zeros(3), where);
      b2Mc = b1Mb2.actInv(b1Mc);
    } else {
      // The anchor in body2 (its origin by default); relpose, the pose that body1 holds it in: its
      // position there and body2's orientation relative to body1. Without relpose, or with its quaternion
      // all zero, both are those of the file's pose, as MuJoCo takes them.
      b2Mc.translation() = numbers(*this, a, "anchor", 3, zeros(3), where);
      const Eigen::VectorXd relpose = numbers(*this, a, "relpose", 7, Eigen::VectorXd::Zero(7), where);
      if (relpose.tail<4>().isZero(0)) {
        b1Mc = b1Mb2 * b2Mc;
      } else {
        b1Mc.rotation() = parsers::quaternionRotation(relpose[3], relpose[4], relpose[5], relpose[6],
                                                      "MJCF " + filename, where + " relpose");
        b1Mc.translation() = relpose.head<3>();
      }
    }
    constraint_models.push_back(RigidConstraintModel(entry.first == "connect" ? CONTACT_3D : CONTACT_6D, model,
                                                     f1.parentJoint, f1.placement * b1Mc, f2.parentJoint,
                                                     f2.placement * b2Mc, LOCAL));
    constraint_models.back().name = a.count("name") ? a.at("name") : "";
  }
}

void MjcfGraph::parseModelParameters(Model& model) const {
  // Both are checked before either is written, so that a refused file changes nothing.
  std::vector<std::pair<std::string, double>> armatures;
  for (const MjcfBody& body : bodies)
    for (const MjcfJoint& joint : body.joints) {
      const std::string where = at(joint.location, "body '" + body.name + "' joint '" + joint.name + "'");
      const double armature = numbers(*this, joint.attributes, "armature", 1, zeros(1), where)[0];
      if (armature < 0) fail(where + ": negative armature " + joint.attributes.at("armature"));
      if (armature != 0) armatures.emplace_back(joint.name, armature);
    }
  if (gravity) model.gravity.linear(*gravity);
  for (const auto& entry : armatures) {
    // A mimic joint has no degree of freedom of its own to carry it.
    const JointIndex id = model.getJointId(entry.first);
    if (id >= JointIndex(model.njoints)) continue;
    const int idx_v = model.joints[id].idx_v(), nv = model.joints[id].nv();
    if (idx_v >= 0) model.armature.segment(idx_v, nv).array() += entry.second;
  }
}

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
