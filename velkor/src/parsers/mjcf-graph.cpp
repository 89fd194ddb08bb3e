// MJCF reader: document reading (includes, compiler, default classes) and the walk of the body tree.
#include "velkor/parsers/mjcf/graph.hpp"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <boost/property_tree/xml_parser.hpp>
#include <Eigen/Geometry>

#include "ostrel/shape/box.hpp"
#include "ostrel/shape/capsule.hpp"
#include "ostrel/shape/cylinder.hpp"
#include "ostrel/shape/ellipsoid.hpp"
#include "ostrel/shape/halfspace.hpp"
#include "ostrel/shape/sphere.hpp"
#include "velkor/parsers/mesh-path.hpp"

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

Attributes ownAttributes(const Tree& element) {
  Attributes out;
  if (const auto attrs = element.get_child_optional("<xmlattr>"))
    for (const auto& a : *attrs) out[a.first] = a.second.data();
  return out;
}

}  // namespace

void MjcfGraph::fail(const std::string& what) const {
  throw std::invalid_argument("MJCF " + filename + ": " + what);
}

namespace {

/// Reads `path` and returns its <mujoco> element with every <include> replaced by the children of the
/// included file's <mujoco>, paths relative to the including file.
Tree readExpanded(const MjcfGraph& graph, const std::string& path, int depth) {
  if (depth > 16) graph.fail("includes nested deeper than 16 files (a cycle of includes?) at " + path);
  Tree document;
  try {
    pt::read_xml(path, document);
  } catch (const pt::ptree_error& e) {
    graph.fail(e.what());
  }
  const auto root = document.get_child_optional("mujoco");
  if (!root) graph.fail(path + " has no <mujoco> element");
  const std::string folder = folderOf(path);
  struct Expand {
    const MjcfGraph& graph;
    const std::string& folder;
    int depth;
    Tree operator()(const Tree& node) const {
      Tree out;
      out.data() = node.data();
      for (const auto& child : node) {
        if (child.first == "include") {
          const auto file = child.second.get_optional<std::string>("<xmlattr>.file");
          if (!file) graph.fail("<include> without a file attribute");
          const std::string included = (!file->empty() && (*file)[0] == '/') ? *file : folder + *file;
          const Tree sub = readExpanded(graph, included, depth + 1);
          for (const auto& c : sub)
            if (c.first != "<xmlattr>") out.push_back(c);
        } else if (child.first == "<xmlattr>" || child.first == "<xmlcomment>") {
          out.push_back(child);
        } else {
          out.push_back(std::make_pair(child.first, (*this)(child.second)));
        }
      }
      return out;
    }
  };
  return Expand{graph, folder, depth}(*root);
}

void readDefaults(MjcfGraph& graph, const Tree& node, const std::string& cls,
                  const std::map<std::string, Attributes>& inherited) {
  std::map<std::string, Attributes>& mine = graph.classes[cls];
  mine = inherited;
  for (const auto& child : node) {
    if (isMarkup(child.first) || child.first == "default") continue;
    for (const auto& a : ownAttributes(child.second)) mine[child.first][a.first] = a.second;
  }
  const std::map<std::string, Attributes> copy = mine;
  for (const auto& child : node) {
    if (child.first != "default") continue;
    const auto name = child.second.get_optional<std::string>("<xmlattr>.class");
    if (!name) graph.fail("a nested <default> has no class attribute");
    if (graph.classes.count(*name)) graph.fail("default class '" + *name + "' is defined twice");
    readDefaults(graph, child.second, *name, copy);
  }
}

}  // namespace

void MjcfGraph::parseGraphFromXML(const std::string& path) {
  const Tree mujoco = readExpanded(*this, path, 0);
  modelName = mujoco.get<std::string>("<xmlattr>.model", "");
  for (const auto& child : mujoco) {
    if (child.first == "compiler") {
      const Attributes a = ownAttributes(child.second);
      for (const auto& entry : a) {
        if (entry.first == "angle") {
          if (entry.second != "degree" && entry.second != "radian")
            fail("<compiler angle='" + entry.second + "'>: expected degree or radian");
          angleInDegrees = entry.second == "degree";
        } else if (entry.first == "eulerseq") {
          const std::string& s = entry.second;
          bool ok = s.size() == 3;
          for (char c : s) ok = ok && std::string("xyzXYZ").find(c) != std::string::npos;
          const bool lower = ok && std::islower(static_cast<unsigned char>(s[0]));
          for (char c : s) ok = ok && (std::islower(static_cast<unsigned char>(c)) != 0) == lower;
          if (!ok) fail("<compiler eulerseq='" + s + "'>: expected three of x, y, z, all lower or all upper case");
          eulerSequence = s;
        } else if (entry.first == "meshdir") {
          meshdir = entry.second;
        }
      }
    } else if (child.first == "default") {
      readDefaults(*this, child.second, child.second.get<std::string>("<xmlattr>.class", "main"), {});
    } else if (child.first == "worldbody") {
      for (const auto& c : child.second) worldbody.push_back(c);
    } else if (child.first == "equality") {
      for (const auto& c : child.second) equality.push_back(c);
    } else if (child.first == "asset") {
      for (const auto& c : child.second) {
        if (c.first != "mesh") continue;
        const Attributes a = ownAttributes(c.second);
        if (!a.count("file")) fail("<asset><mesh> without a file attribute");
        const std::string& file = a.at("file");
        std::string name = a.count("name") ? a.at("name") : file.substr(file.find_last_of('/') + 1);
        if (!a.count("name")) name = name.substr(0, name.find_last_of('.'));
        Eigen::Vector3d scale = Eigen::Vector3d::Ones();
        if (a.count("scale")) {
          std::istringstream in(a.at("scale"));
          if (!(in >> scale[0] >> scale[1] >> scale[2]) || !scale.allFinite())
            fail("<asset><mesh name='" + name + "'>: scale needs three finite numbers");
        }
        if (!meshAssets.emplace(name, std::make_pair(file, scale)).second) fail("mesh '" + name + "' is defined twice");
      }
    }
  }
  if (!classes.count("main")) classes["main"];
}

Attributes MjcfGraph::attributesOf(const std::string& tag, const Tree& element,
                                   const std::string& childclass) const {
  const Attributes own = ownAttributes(element);
  std::string cls = childclass.empty() ? "main" : childclass;
  const auto given = own.find("class");
  if (given != own.end()) cls = given->second;
  const auto found = classes.find(cls);
  if (found == classes.end()) fail("<" + tag + "> uses the unknown default class '" + cls + "'");
  Attributes out;
  const auto defaults = found->second.find(tag);
  if (defaults != found->second.end()) out = defaults->second;
  for (const auto& a : own) out[a.first] = a.second;
  return out;
}

namespace {

/// The numbers of attribute `key`, exactly `count` of them (finite), or `fallback` when absent.
Eigen::VectorXd numbers(const MjcfGraph& graph, const Attributes& a, const std::string& key, int count,
                        const Eigen::VectorXd& fallback, const std::string& where) {
  const auto it = a.find(key);
  if (it == a.end()) return fallback;
  std::istringstream in(it->second);
  std::vector<double> values;
  std::string token;
  while (in >> token) {
    std::istringstream number(token);
    double v;
    if (!(number >> v) || !(number >> std::ws).eof() || !std::isfinite(v))
      graph.fail(where + ": attribute " + key + "='" + it->second + "' is not a list of finite numbers");
    values.push_back(v);
  }
  if (static_cast<int>(values.size()) != count)
    graph.fail(where + ": attribute " + key + " needs " + std::to_string(count) + " numbers, got " +
               std::to_string(values.size()));
  return Eigen::Map<const Eigen::VectorXd>(values.data(), count);
}

Eigen::VectorXd zeros(int n) { return Eigen::VectorXd::Zero(n); }

/// Placement from pos and one of quat, axisangle, euler, xyaxes, zaxis.
SE3 placementOf(const MjcfGraph& graph, const Attributes& a, const std::string& where) {
  const Eigen::Vector3d pos = numbers(graph, a, "pos", 3, zeros(3), where);
  const double unit = graph.angleInDegrees ? M_PI / 180.0 : 1.0;
  int given = 0;
  for (const char* key : {"quat", "axisangle", "euler", "xyaxes", "zaxis"}) given += a.count(key) ? 1 : 0;
  if (given > 1) graph.fail(where + ": more than one orientation attribute");
  Eigen::Matrix3d R = Eigen::Matrix3d::Identity();
  if (a.count("quat")) {
    const Eigen::VectorXd q = numbers(graph, a, "quat", 4, zeros(4), where);
    const Eigen::Quaterniond quat(q[0], q[1], q[2], q[3]);
    if (!(quat.norm() > 0)) graph.fail(where + ": zero quaternion");
    R = quat.normalized().toRotationMatrix();
  } else if (a.count("axisangle")) {
    const Eigen::VectorXd v = numbers(graph, a, "axisangle", 4, zeros(4), where);
    const Eigen::Vector3d axis = v.head<3>();
    if (!(axis.norm() > 0)) graph.fail(where + ": zero rotation axis");
    R = Eigen::AngleAxisd(v[3] * unit, axis.normalized()).toRotationMatrix();
  } else if (a.count("euler")) {
    const Eigen::Vector3d e = numbers(graph, a, "euler", 3, zeros(3), where) * unit;
    const std::string& seq = graph.eulerSequence;
    const bool moving = std::islower(static_cast<unsigned char>(seq[0])) != 0;
    for (int k = 0; k < 3; ++k) {
      const int axis = std::tolower(static_cast<unsigned char>(seq[k])) - 'x';
      const Eigen::Matrix3d Rk = Eigen::AngleAxisd(e[k], Eigen::Vector3d::Unit(axis)).toRotationMatrix();
      // Moving axes compose on the right (each rotation about the already rotated axes), fixed on the left.
      R = moving ? Eigen::Matrix3d(R * Rk) : Eigen::Matrix3d(Rk * R);
    }
  } else if (a.count("xyaxes")) {
    const Eigen::VectorXd v = numbers(graph, a, "xyaxes", 6, zeros(6), where);
    Eigen::Vector3d x = v.head<3>(), y = v.tail<3>();
    if (!(x.norm() > 0)) graph.fail(where + ": zero x axis");
    x.normalize();
    y -= x * x.dot(y);
    if (!(y.norm() > 0)) graph.fail(where + ": y axis parallel to x");
    y.normalize();
    R.col(0) = x, R.col(1) = y, R.col(2) = x.cross(y);
  } else if (a.count("zaxis")) {
    const Eigen::Vector3d z = numbers(graph, a, "zaxis", 3, zeros(3), where);
    if (!(z.norm() > 0)) graph.fail(where + ": zero z axis");
    R = Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d::UnitZ(), z).toRotationMatrix();
  }
  return SE3(R, pos);
}

/// The body's <inertial> in the body frame; zero without one (geoms do not give inertia here).
Inertia inertiaOf(const MjcfGraph& graph, const Tree& body, const std::string& name) {
  const auto inertial = body.get_child_optional("inertial");
  if (!inertial) return Inertia::Zero();
  const std::string where = "body '" + name + "' <inertial>";
  const Attributes a = ownAttributes(*inertial);
  if (!a.count("mass")) graph.fail(where + ": missing attribute mass");
  const double mass = numbers(graph, a, "mass", 1, zeros(1), where)[0];
  const SE3 com = placementOf(graph, a, where);
  Eigen::Matrix3d I = Eigen::Matrix3d::Zero();
  if (a.count("fullinertia") && a.count("diaginertia")) graph.fail(where + ": both diaginertia and fullinertia");
  if (a.count("diaginertia")) {
    I.diagonal() = numbers(graph, a, "diaginertia", 3, zeros(3), where);
  } else if (a.count("fullinertia")) {
    const Eigen::VectorXd f = numbers(graph, a, "fullinertia", 6, zeros(6), where);  // xx yy zz xy xz yz
    I << f[0], f[3], f[4], f[3], f[1], f[5], f[4], f[5], f[2];
  } else {
    graph.fail(where + ": missing attribute diaginertia or fullinertia");
  }
  return Inertia(mass, com.translation(), Eigen::Matrix3d(com.rotation() * I * com.rotation().transpose()));
}

struct Walker {
  MjcfGraph& graph;
  std::map<std::string, SE3, std::less<std::string>,
           Eigen::aligned_allocator<std::pair<const std::string, SE3>>>& worldPlacements;

  static std::vector<const Tree*> children(const Tree& node, const char* tag) {
    std::vector<const Tree*> out;
    for (const auto& c : node)
      if (c.first == tag) out.push_back(&c.second);
    return out;
  }

  static std::vector<std::pair<std::string, const Tree*>> joints(const Tree& body) {
    std::vector<std::pair<std::string, const Tree*>> out;
    for (const auto& c : body)
      if (c.first == "joint" || c.first == "freejoint") out.emplace_back(c.first, &c.second);
    return out;
  }

  std::string nameOf(const Tree& body) const {
    const auto name = body.get_optional<std::string>("<xmlattr>.name");
    if (!name || name->empty()) graph.fail("a <body> has no name");
    return *name;
  }

  void addBody(const Tree& body, FrameIndex parent_frame, const SE3& oMparent, const std::string& inherited_class) {
    VisitorBase& visitor = graph.visitor;
    const std::string name = nameOf(body);
    if (visitor.existFrame(name, BODY)) graph.fail("body '" + name + "' is defined twice");
    const std::string where = "body '" + name + "'";
    const std::string childclass = body.get<std::string>("<xmlattr>.childclass", inherited_class);
    const SE3 pMb = placementOf(graph, ownAttributes(body), where);
    const Inertia Y = inertiaOf(graph, body, name);
    const auto list = joints(body);
    if (list.empty()) {
      visitor.addFixedJointAndBody(parent_frame, pMb, name, Y, name);
    } else {
      FrameIndex frame = parent_frame;
      Eigen::Vector3d previous = Eigen::Vector3d::Zero();
      for (std::size_t k = 0; k < list.size(); ++k) {
        const bool last = k + 1 == list.size();
        const Attributes a = graph.attributesOf("joint", *list[k].second, childclass);
        const std::string type = list[k].first == "freejoint" ? "free" : (a.count("type") ? a.at("type") : "hinge");
        const std::string jname = a.count("name") ? a.at("name") : name + "_joint" + std::to_string(k);
        const std::string jwhere = "joint '" + jname + "'";
        const Eigen::Vector3d pos = type == "free" ? Eigen::Vector3d::Zero()
                                                   : Eigen::Vector3d(numbers(graph, a, "pos", 3, zeros(3), jwhere));
        Eigen::Vector3d axis = numbers(graph, a, "axis", 3, Eigen::Vector3d::UnitZ(), jwhere);
        const SE3 placement = k == 0 ? pMb * SE3(Eigen::Matrix3d::Identity(), pos)
                                     : SE3(Eigen::Matrix3d::Identity(), pos - previous);
        previous = pos;
        VisitorBase::JointType code;
        int nq = 1, nv = 1;
        double scale = 1;
        if (type == "hinge") code = VisitorBase::REVOLUTE, scale = graph.angleInDegrees ? M_PI / 180.0 : 1.0;
        else if (type == "slide") code = VisitorBase::PRISMATIC;
        else if (type == "ball") code = VisitorBase::SPHERICAL, nq = 4, nv = 3;
        else if (type == "free") code = VisitorBase::FLOATING, nq = 7, nv = 6;
        else graph.fail(jwhere + ": unknown joint type '" + type + "'");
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
        typedef VisitorBase::Vector Vector;
        const std::string bname = last ? name : name + "_" + jname;
        const SE3 body_placement = last ? SE3(Eigen::Matrix3d::Identity(), -pos) : SE3::Identity();
        visitor.addJointAndBody(code, axis, frame, placement, jname, last ? Y : Inertia::Zero(), body_placement,
                                bname, Vector::Constant(nv, inf), Vector::Constant(nv, inf),
                                Vector::Constant(nq, lower), Vector::Constant(nq, upper),
                                Vector::Constant(nv, friction), Vector::Constant(nv, damping));
        frame = visitor.getBodyId(bname);
      }
    }
    const SE3 oMb = oMparent * pMb;
    worldPlacements[name] = oMb;
    const FrameIndex body_frame = visitor.getBodyId(name);
    for (const Tree* child : children(body, "body")) addBody(*child, body_frame, oMb, childclass);
  }
};

}  // namespace

void MjcfGraph::parseRootTree() {
  visitor.setName(modelName);
  std::map<std::string, SE3, std::less<std::string>, Eigen::aligned_allocator<std::pair<const std::string, SE3>>>
      placements;
  Walker walker{*this, placements};
  const std::vector<const Tree*> bodies = Walker::children(worldbody, "body");
  // One top body without joints is the root link itself; otherwise the world is, and the top bodies hang
  // from it by their joints.
  if (bodies.size() == 1 && Walker::joints(*bodies[0]).empty()) {
    const Tree& root = *bodies[0];
    const std::string name = walker.nameOf(root);
    const SE3 oMb = placementOf(*this, ownAttributes(root), "body '" + name + "'");
    if (!oMb.isIdentity()) fail("body '" + name + "': the root body must sit at the world origin");
    visitor.addRootJoint(inertiaOf(*this, root, name), name);
    placements[name] = SE3::Identity();
    const std::string childclass = root.get<std::string>("<xmlattr>.childclass", "");
    for (const Tree* child : Walker::children(root, "body"))
      walker.addBody(*child, visitor.getBodyId(name), SE3::Identity(), childclass);
  } else {
    visitor.addRootJoint(Inertia::Zero(), "world");
    placements["world"] = SE3::Identity();
    for (const Tree* body : bodies) walker.addBody(*body, visitor.getBodyId("world"), SE3::Identity(), "");
  }
  worldPlacements_.swap(placements);
}

namespace {

struct GeomWalker {
  MjcfGraph& graph;
  GeometryType type;
  GeometryModel& geom_model;
  std::shared_ptr<ostrel::MeshLoader> loader;
  std::string mesh_folder;

  void addGeoms(const Tree& body, const std::string& body_name, const std::string& childclass) {
    FrameIndex fid = 0;
    Frame frame = graph.visitor.getBodyFrame(body_name);  // the universe frame for a world without a body
    fid = graph.visitor.getBodyId(body_name);
    std::size_t k = 0;
    for (const auto& child : body) {
      if (child.first != "geom") continue;
      const Attributes a = graph.attributesOf("geom", child.second, childclass);
      const std::string name = a.count("name") ? a.at("name") : body_name + "_" + std::to_string(k);
      ++k;
      const std::string where = "geom '" + name + "'";
      const bool collides = numbers(graph, a, "contype", 1, Eigen::VectorXd::Ones(1), where)[0] != 0 ||
                            numbers(graph, a, "conaffinity", 1, Eigen::VectorXd::Ones(1), where)[0] != 0;
      if (type == COLLISION && !collides) continue;
      const std::string kind = a.count("type") ? a.at("type") : "sphere";
      Eigen::VectorXd size = Eigen::VectorXd::Zero(3);
      if (a.count("size")) {
        std::istringstream in(a.at("size"));
        std::vector<double> values;
        double v;
        while (in >> v) values.push_back(v);
        if (!(in >> std::ws).eof() || values.empty() || values.size() > 3)
          graph.fail(where + ": size needs one to three numbers");
        for (std::size_t i = 0; i < values.size(); ++i) {
          if (!std::isfinite(values[i])) graph.fail(where + ": size is not finite");
          size[static_cast<int>(i)] = values[i];
        }
      }
      SE3 placement = placementOf(graph, a, where);
      if (a.count("fromto")) {
        // A segment: centred between its ends, z along it, half-length half its length.
        const Eigen::VectorXd ft = numbers(graph, a, "fromto", 6, zeros(6), where);
        const Eigen::Vector3d p1 = ft.head<3>(), p2 = ft.tail<3>();
        if (!((p2 - p1).norm() > 0)) graph.fail(where + ": fromto of zero length");
        placement = SE3(Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d::UnitZ(), p2 - p1).toRotationMatrix(),
                        (p1 + p2) / 2);
        size[kind == "box" || kind == "ellipsoid" ? 2 : 1] = (p2 - p1).norm() / 2;
      }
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
        if (!a.count("mesh")) graph.fail(where + ": a mesh geom needs a mesh attribute");
        const auto asset = graph.meshAssets.find(a.at("mesh"));
        if (asset == graph.meshAssets.end()) graph.fail(where + ": no mesh asset named '" + a.at("mesh") + "'");
        scale = asset->second.second;
        mesh_path = resolveMeshPath(asset->second.first, mesh_folder, {}, graph.filename);
        shape = (loader ? loader : std::make_shared<ostrel::MeshLoader>())->load(mesh_path, scale);
      } else {
        graph.fail(where + ": geom type '" + kind + "' is not supported");
      }
      Eigen::Vector4d color(0.5, 0.5, 0.5, 1);
      if (a.count("rgba")) color = numbers(graph, a, "rgba", 4, Eigen::VectorXd(color), where);
      geom_model.addGeometryObject(GeometryObject(name, frame.parentJoint, fid, frame.placement * placement, shape,
                                                  mesh_path, scale, false, color));
    }
    for (const auto& child : body) {
      if (child.first != "body") continue;
      const std::string name = child.second.get<std::string>("<xmlattr>.name", "");
      addGeoms(child.second, name, child.second.get<std::string>("<xmlattr>.childclass", childclass));
    }
  }
};

}  // namespace

void MjcfGraph::parseGeomTree(GeometryType type, GeometryModel& geom_model,
                              std::shared_ptr<ostrel::MeshLoader> loader) {
  std::string folder = folderOf(filename);
  folder = (!meshdir.empty() && meshdir[0] == '/') ? meshdir : (folder.empty() ? "./" : folder) + meshdir;
  GeomWalker walker{*this, type, geom_model, loader, folder};
  // Geoms of the world itself hang on the world body when the model has one, else on the universe.
  const bool world = visitor.existFrame("world", BODY);
  if (world) {
    walker.addGeoms(worldbody, "world", "");
  } else {
    for (const auto& child : worldbody)
      if (child.first == "geom") fail("geoms of <worldbody> need a model whose root is the world");
    for (const auto& child : worldbody)
      if (child.first == "body")
        walker.addGeoms(child.second, child.second.get<std::string>("<xmlattr>.name", ""),
                        child.second.get<std::string>("<xmlattr>.childclass", ""));
  }
}

void MjcfGraph::parseContactInformation(const Model& model, RigidConstraintModelVector& constraint_models) {
  for (const auto& entry : equality) {
    if (isMarkup(entry.first)) continue;
    if (entry.first != "connect" && entry.first != "weld")
      fail("<equality><" + entry.first + "> is not supported (only connect and weld)");
    const Attributes a = ownAttributes(entry.second);
    const std::string where = "<equality><" + entry.first + ">";
    if (!a.count("body1")) fail(where + ": missing attribute body1");
    const std::string body1 = a.at("body1"), body2 = a.count("body2") ? a.at("body2") : "world";
    for (const std::string& b : {body1, body2})
      if (!worldPlacements_.count(b)) fail(where + ": no body named '" + b + "'");
    const Frame& f1 = model.frames[visitor.getBodyId(body1)];
    const Frame& f2 = model.frames[visitor.getBodyId(body2)];
    const SE3 b2Mb1 = worldPlacements_.at(body2).actInv(worldPlacements_.at(body1));
    SE3 b1Mc = SE3::Identity();
    if (entry.first == "connect") {
      if (!a.count("anchor")) fail(where + ": missing attribute anchor");
      b1Mc.translation() = numbers(*this, a, "anchor", 3, zeros(3), where);
    }
    constraint_models.push_back(RigidConstraintModel(entry.first == "connect" ? CONTACT_3D : CONTACT_6D, model,
                                                     f1.parentJoint, f1.placement * b1Mc, f2.parentJoint,
                                                     f2.placement * b2Mb1 * b1Mc, LOCAL));
    constraint_models.back().name = a.count("name") ? a.at("name") : "";
  }
}

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
