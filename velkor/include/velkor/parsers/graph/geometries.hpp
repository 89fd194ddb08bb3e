#pragma once
// The geometries attached to the bodies of a model graph: a shape description (a mesh file or one of four
// primitives) with its name, the kind of geometry model it belongs to, scale, colour and placement.

#include <string>

#include <boost/variant.hpp>
#include <Eigen/Core>

#include "velkor/spatial/se3.hpp"

namespace velkor {
namespace graph {

struct Mesh {
  std::string path;
  Mesh() = default;
  explicit Mesh(const std::string& p) : path(p) {}
};
/// Full side lengths along x, y, z.
struct Box {
  Eigen::Vector3d size = Eigen::Vector3d::Zero();
  Box() = default;
  explicit Box(const Eigen::Vector3d& s) : size(s) {}
};
/// (radius, full height along z).
struct Cylinder {
  Eigen::Vector2d size = Eigen::Vector2d::Zero();
  Cylinder() = default;
  explicit Cylinder(const Eigen::Vector2d& s) : size(s) {}
};
/// (radius, full length of the cylindrical part along z).
struct Capsule {
  Eigen::Vector2d size = Eigen::Vector2d::Zero();
  Capsule() = default;
  explicit Capsule(const Eigen::Vector2d& s) : size(s) {}
};
struct Sphere {
  double radius = 0.;
  Sphere() = default;
  explicit Sphere(double r) : radius(r) {}
};

typedef boost::variant<Mesh, Box, Cylinder, Capsule, Sphere> GeometryPrimitive;

/// Which geometry model a geometry belongs to.
enum GeomType { VISUAL = 0, COLLISION = 1, BOTH = 2 };

/// A geometry placed on a body; `placement` is relative to the body's frame.
struct Geometry {
  std::string name;
  GeomType type = BOTH;
  Eigen::Vector3d scale = Eigen::Vector3d::Ones();
  Eigen::Vector4d color = Eigen::Vector4d::Ones();
  SE3 placement = SE3::Identity();
  GeometryPrimitive geometry;

  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
  Geometry() = default;
  Geometry(const std::string& n, const SE3& p, GeomType t, const Eigen::Vector3d& s, const Eigen::Vector4d& c,
           const GeometryPrimitive& g)
      : name(n), type(t), scale(s), color(c), placement(p), geometry(g) {}
};

}  // namespace graph
}  // namespace velkor
