// Mesh integrals, the principal frame of a mesh as MuJoCo 2.2 takes it, and the primitives fitted to a mesh.
#include "mjcf-mesh.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "velkor/algorithm/reachable-workspace.hpp"

namespace velkor {
namespace mjcf {
namespace details {

std::vector<ostrel::Vec3s> objVerticesWithoutFaces(const std::string& path, const Eigen::Vector3d& scale) {
  std::vector<ostrel::Vec3s> points;
  std::string extension = path.substr(path.find_last_of('.') + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::ifstream file(path);
  if (extension != "obj" || !file) return points;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "f") return {};
    ostrel::Vec3s p;
    if (key == "v" && in >> p[0] >> p[1] >> p[2]) points.push_back(scale.cwiseProduct(p));
  }
  return points;
}

ostrel::MeshGeometry convexHullMesh(const std::vector<ostrel::Vec3s>& points) {
  ReachableSetResults hull;
  hull.vertex.resize(3, static_cast<Eigen::Index>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) hull.vertex.col(static_cast<Eigen::Index>(i)) = points[i];
  internal::buildConvexHull(hull);
  ostrel::MeshGeometry mesh;
  mesh.vertices = points;
  for (Eigen::Index f = 0; f < hull.faces.cols(); ++f)
    mesh.triangles.emplace_back(hull.faces(0, f), hull.faces(1, f), hull.faces(2, f));
  return mesh;
}

bool spansVolume(const std::vector<ostrel::Vec3s>& V, std::size_t count) {
  const std::size_t n = std::min(count, V.size());
  if (n < 4) return false;
  // Two vertices far apart, the vertex farthest from their line, then the vertex farthest from the plane
  // of the three.
  const auto farthest = [&](const auto& distance) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < n; ++i)
      if (distance(V[i]) > distance(V[best])) best = i;
    return V[best];
  };
  const Eigen::Vector3d p0 = V[0];
  const Eigen::Vector3d p1 = farthest([&](const ostrel::Vec3s& p) { return (p - p0).norm(); });
  const double extent = (p1 - p0).norm();
  if (!(extent > 0)) return false;
  const Eigen::Vector3d u = (p1 - p0) / extent;
  const Eigen::Vector3d p2 = farthest([&](const ostrel::Vec3s& p) { return (p - p0).cross(u).norm(); });
  const Eigen::Vector3d normal = (p2 - p0).cross(u);
  if (!(normal.norm() > 1e-9 * extent)) return false;
  const Eigen::Vector3d w = normal.normalized();
  const Eigen::Vector3d p3 = farthest([&](const ostrel::Vec3s& p) { return std::abs((p - p0).dot(w)); });
  return std::abs((p3 - p0).dot(w)) > 1e-9 * extent;
}

MeshMoments meshMoments(const ostrel::BVHModelBase& mesh, bool shell) {
  MeshMoments out;
  const auto& vertices = *mesh.vertices;
  const auto& triangles = *mesh.tri_indices;
  for (unsigned int t = 0; t < mesh.num_tris; ++t) {
    const Eigen::Vector3d a = vertices[triangles[t][0]], b = vertices[triangles[t][1]], c = vertices[triangles[t][2]];
    const Eigen::Vector3d s = a + b + c;
    const Eigen::Matrix3d outer = a * a.transpose() + b * b.transpose() + c * c.transpose() + s * s.transpose();
    if (shell) {
      const double area = (b - a).cross(c - a).norm() / 2;
      out.measure += area, out.first += area * s / 3, out.second += area / 12 * outer;
    } else {
      const double det = a.dot(b.cross(c));  // six times the signed volume of (0, a, b, c)
      out.measure += det / 6, out.first += det * s / 24, out.second += det / 120 * outer;
    }
  }
  if (out.measure < 0) out.measure = -out.measure, out.first = -out.first, out.second = -out.second;
  return out;
}

namespace {

/// The eigenvectors (columns of `axes`, a rotation) and eigenvalues of the symmetric `A`, the eigenvalues in
/// decreasing order, as MuJoCo 2.2 finds them for a mesh: Jacobi rotations from the identity, each on the
/// largest off-diagonal entry (ties to the first of 01, 02, 12), until that entry is below 1e-12 or the
/// rotation's cosine above 1 - 1e-12, then the eigenvalues sorted by swaps of neighbours (01, 12, 01), each a
/// quarter turn about the third axis. The signs of the axes follow from the path, and a primitive fitted to
/// the bounding box is placed by them; the thresholds are absolute, so that the inertia of a mesh a few
/// millimetres wide (about 1e-12 at density 1) is left nearly as it stands, as MuJoCo leaves it.
void jacobiAxes(const Eigen::Matrix3d& A, Eigen::Matrix3d& axes, Eigen::Vector3d& values) {
  const double eps = 1e-12;
  axes.setIdentity();
  for (int iteration = 0; iteration < 500; ++iteration) {
    const Eigen::Matrix3d D = axes.transpose() * A * axes;
    int p = 1, q = 2;
    if (std::abs(D(0, 1)) > std::abs(D(0, 2)) && std::abs(D(0, 1)) > std::abs(D(1, 2))) p = 0, q = 1;
    else if (std::abs(D(0, 2)) > std::abs(D(1, 2))) p = 0, q = 2;
    if (std::abs(D(p, q)) < eps) break;
    // The symmetric Schur decomposition of the 2x2 block: the smaller of the two rotations zeroing D(p, q).
    const double tau = (D(q, q) - D(p, p)) / (2 * D(p, q));
    const double t = tau >= 0 ? 1 / (tau + std::sqrt(1 + tau * tau)) : -1 / (-tau + std::sqrt(1 + tau * tau));
    const double c = 1 / std::sqrt(1 + t * t), s = t * c;
    if (c > 1 - eps) break;
    Eigen::Matrix3d J = Eigen::Matrix3d::Identity();
    J(p, p) = c, J(q, q) = c, J(p, q) = s, J(q, p) = -s;
    axes = axes * J;
  }
  values = (axes.transpose() * A * axes).diagonal();
  for (int j = 0; j < 3; ++j) {
    const int a = j % 2, b = a + 1, k = (a + 2) % 3;
    if (values[a] >= values[b]) continue;
    std::swap(values[a], values[b]);
    Eigen::Matrix3d quarter = Eigen::Matrix3d::Zero();  // a quarter turn about axis k
    quarter(k, k) = 1, quarter((k + 1) % 3, (k + 2) % 3) = -1, quarter((k + 2) % 3, (k + 1) % 3) = 1;
    axes = axes * quarter;
  }
}

}  // namespace

FittedPrimitive fitPrimitive(const std::string& kind, const ostrel::BVHModelBase& mesh, bool aabb, double scale,
                             const std::string& where) {
  const MeshMoments m = meshMoments(mesh, false);
  if (!(m.measure > 0)) throw std::invalid_argument(where + ": the mesh encloses no volume to fit a " + kind + " to");
  const Eigen::Vector3d centre = m.first / m.measure;
  // The inertia about the centre at density 1, whose scale decides where the rotations stop.
  const Eigen::Matrix3d central = m.second - m.measure * centre * centre.transpose();
  const Eigen::Matrix3d inertia = central.trace() * Eigen::Matrix3d::Identity() - central;
  Eigen::Matrix3d axes;
  Eigen::Vector3d moments;
  jacobiAxes(inertia, axes, moments);
  FittedPrimitive fit;
  Eigen::Vector3d& s = fit.size;
  if (!aabb) {
    // The box of the same mass and moments: I_x = m (b^2 + c^2) / 3 for half-sides a, b, c.
    moments /= m.measure;
    Eigen::Vector3d box;
    for (int i = 0; i < 3; ++i)
      box[i] = std::sqrt(std::max(0.0, 1.5 * (moments[(i + 1) % 3] + moments[(i + 2) % 3] - moments[i])));
    if (kind == "sphere") s[0] = box.sum() / 3, fit.count = 1;
    else if (kind == "capsule") s[0] = (box[0] + box[1]) / 2, s[1] = std::max(0.0, box[2] - s[0] / 2), fit.count = 2;
    else if (kind == "cylinder") s[0] = (box[0] + box[1]) / 2, s[1] = box[2], fit.count = 2;
    else if (kind == "box" || kind == "ellipsoid") s = box, fit.count = 3;
    fit.placement = SE3(axes, centre);
  } else {
    const auto& vertices = *mesh.vertices;
    Eigen::Vector3d low = Eigen::Vector3d::Constant(INFINITY), high = -low;
    for (unsigned int v = 0; v < mesh.num_vertices; ++v) {
      const Eigen::Vector3d p = axes.transpose() * (vertices[v] - centre);
      low = low.cwiseMin(p), high = high.cwiseMax(p);
    }
    const Eigen::Vector3d middle = (low + high) / 2;
    double radius = 0, across = 0, along = 0;  // from the box's middle: in all, across z, along z
    for (unsigned int v = 0; v < mesh.num_vertices; ++v) {
      const Eigen::Vector3d d = axes.transpose() * (vertices[v] - centre) - middle;
      radius = std::max(radius, d.norm()), across = std::max(across, d.head<2>().norm());
      along = std::max(along, std::abs(d.z()));
    }
    if (kind == "sphere") s[0] = radius, fit.count = 1;
    else if (kind == "cylinder") s[0] = across, s[1] = along, fit.count = 2;
    else if (kind == "capsule") {
      // The shortest cylinder part whose end caps, of radius `across`, still hold every vertex.
      s[0] = across, fit.count = 2;
      for (unsigned int v = 0; v < mesh.num_vertices; ++v) {
        const Eigen::Vector3d d = axes.transpose() * (vertices[v] - centre) - middle;
        const double cap = std::sqrt(std::max(0.0, across * across - d.head<2>().squaredNorm()));
        s[1] = std::max(s[1], std::abs(d.z()) - cap);
      }
    } else if (kind == "box" || kind == "ellipsoid") s = (high - low) / 2, fit.count = 3;
    fit.placement = SE3(axes, middle);
  }
  if (fit.count == 0) throw std::invalid_argument(where + ": a " + kind + " geom cannot be fitted to a mesh");
  s *= scale;
  return fit;
}

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
