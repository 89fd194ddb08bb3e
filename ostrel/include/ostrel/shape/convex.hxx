/*
 * Validates a face list against a vertex list, derives the vertex adjacency graph from the face
 * edges and integrates mass properties over the solid. The constructor and fillNeighbors run
 * checkFaces before faces are used as indices, and forEachTetrahedron repeats it at every
 * integration. Volume, centre of mass and inertia differ only in the callback they hand to
 * forEachTetrahedron, which splits each face into a fan around its centre. fillNeighbors builds
 * the graph aside, installs it, then stores the verdict of facesBoundHull in graph_bounds_hull.
 */
#pragma once
// Definitions of Convex<PolygonT>'s members.

#include <algorithm>
#include <set>
#include <utility>
#include <vector>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ostrel/shape/convex.hpp"

namespace ostrel {

template <typename PolygonT>
Convex<PolygonT>::Convex(std::shared_ptr<std::vector<Vec3s>> points_, unsigned int num_points_,
                         std::shared_ptr<std::vector<PolygonT>> polygons_, unsigned int num_polygons_)
    : ConvexBase(), polygons(std::move(polygons_)), num_polygons(num_polygons_) {
  // Must precede the move of points_ below. A null list is refused even for a count of 0.
  if (!points_ || num_points_ > points_->size())
    throw std::invalid_argument("Convex: the number of points exceeds the length of the point list.");
  initialize(std::move(points_), num_points_);
  checkValues();
  checkFaces();
  // Needs the face indices already checked, since they select the per-vertex sets.
  fillNeighbors();
  buildSupportWarmStart();
}

template <typename PolygonT>
Convex<PolygonT>::Convex(const Convex& other) : ConvexBase(other), num_polygons(other.num_polygons) {
  // A null face list stays null in the copy.
  if (other.polygons) polygons = std::make_shared<std::vector<PolygonT>>(*other.polygons);
}

template <typename PolygonT>
Convex<PolygonT>& Convex<PolygonT>::operator=(const Convex& other) {
  if (this == &other) return *this;
  ConvexBase::operator=(other);
  num_polygons = other.num_polygons;
  polygons = other.polygons ? std::make_shared<std::vector<PolygonT>>(*other.polygons) : nullptr;
  return *this;
}

template <typename PolygonT>
void Convex<PolygonT>::checkFaces() const {
  if (num_points > 0 && (!points || num_points > points->size()))
    throw std::invalid_argument("Convex: the number of points exceeds the length of the point list.");
  // With no faces in use the list itself may be null.
  if (num_polygons == 0) return;
  if (!polygons || num_polygons > polygons->size())
    throw std::invalid_argument("Convex: the number of polygons exceeds the length of the polygon list.");
  for (unsigned int f = 0; f < num_polygons; ++f) {
    const PolygonT& face = (*polygons)[f];
    for (int j = 0; j < int(face.size()); ++j)
      if (face[j] >= num_points) {
        std::ostringstream ss;
        ss << "Convex: vertex index " << face[j] << " of polygon " << f << " is not below the number of points ("
           << num_points << ").";
        throw std::invalid_argument(ss.str());
      }
  }
}

template <typename PolygonT>
template <typename F>
void Convex<PolygonT>::forEachTetrahedron(const char* function, F f) const {
  if (!points || num_points == 0)
    throw std::logic_error(std::string("Error in `Convex::") + function + "`! Convex has no vertices.");
  if (!polygons)
    throw std::logic_error(std::string("Error in `Convex::") + function + "`! Convex has no polygons.");
  // Repeated here because polygons and num_polygons are public and may have changed since
  // construction.
  checkFaces();
  const std::vector<Vec3s>& P = *points;
  for (unsigned int i = 0; i < num_polygons; ++i) {
    const PolygonT& face = (*polygons)[i];
    const int n = int(face.size());
    Vec3s c = Vec3s::Zero();
    for (int j = 0; j < n; ++j) c += P[face[j]];
    c /= Scalar(n);
    // A face of n vertices gives n tetrahedra, the last one wrapping back to vertex 0. For the
    // face (1,0,0), (0,1,0), (0,0,1), c is (1/3,1/3,1/3) and each d is 1/3, so the face adds 1.
    // Contributions are signed, so the origin may lie outside the solid.
    for (int j = 0; j < n; ++j) {
      const Vec3s& p = P[face[j]];
      const Vec3s& q = P[face[(j + 1) % n]];
      f(p, q, c, p.cross(q).dot(c));
    }
  }
}

template <typename PolygonT>
Scalar Convex<PolygonT>::computeVolume() const {
  Scalar vol = 0;
  forEachTetrahedron("computeVolume", [&](const Vec3s&, const Vec3s&, const Vec3s&, Scalar d) { vol += d; });
  // Each d is six times a volume: the tetrahedron spanned by the origin and the three unit points
  // sums to 1, since its faces through the origin add 0, and yields 1/6.
  return vol / 6;
}

template <typename PolygonT>
Vec3s Convex<PolygonT>::computeCOM() const {
  Vec3s com = Vec3s::Zero();
  Scalar vol = 0;
  forEachTetrahedron("computeCOM", [&](const Vec3s& p, const Vec3s& q, const Vec3s& c, Scalar d) {
    com += (p + q + c) * d;
    vol += d;
  });
  // A tetrahedron's centroid is (0 + p + q + c) / 4 and its volume d / 6; the sixths cancel
  // between numerator and denominator, leaving the 4.
  return com / (4 * vol);
}

template <typename PolygonT>
Matrix3s Convex<PolygonT>::computeMomentofInertia() const {
  // Second moment of a tetrahedron (origin, p, q, c) at unit density: d V^T K V, with V's rows p, q, c and
  // K = 1/120 (I + ones) (1/60 on the diagonal).
  Matrix3s K = Matrix3s::Constant(Scalar(1) / 120);
  K.diagonal().setConstant(Scalar(1) / 60);
  Matrix3s C = Matrix3s::Zero();
  forEachTetrahedron("computeMomentofInertia", [&](const Vec3s& p, const Vec3s& q, const Vec3s& c, Scalar d) {
    Matrix3s V;
    V.row(0) = p.transpose();
    V.row(1) = q.transpose();
    V.row(2) = c.transpose();
    C.noalias() += d * V.transpose() * K * V;
  });
  // C holds the integrals of x_i * x_j; the trace turns them into inertia, e.g. the xx entry
  // becomes C_yy + C_zz and the off-diagonal entries are negated.
  return C.trace() * Matrix3s::Identity() - C;
}

// Reads points through the face indices without checking them, so checkFaces must have passed
// first.
template <typename PolygonT>
bool Convex<PolygonT>::facesBoundHull() const {
  if (!polygons || num_polygons == 0 || num_points == 0) return false;
  const std::vector<Vec3s>& P = *points;
  Scalar extent = 0;
  for (unsigned int i = 0; i < num_points; ++i) extent = std::max(extent, (P[i] - center).norm());
  // Vertices this far past a face's plane are taken as on it: a hull's coplanar vertices are off the
  // planes of its triangles by rounding, and the climb's answer is then off by no more.
  const Scalar tolerance = 1e-9 * extent;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  for (unsigned int f = 0; f < num_polygons; ++f) {
    const PolygonT& face = (*polygons)[f];
    const int n = int(face.size());
    Vec3s normal = Vec3s::Zero();
    for (int j = 0; j < n; ++j) {
      const std::uint32_t a = std::uint32_t(face[j]), b = std::uint32_t(face[(j + 1) % n]);
      // Summed round the closed loop, the cross products give twice the face's area vector,
      // whatever point is subtracted; using center keeps the terms small for a polytope far from
      // the origin.
      normal += (P[a] - center).cross(P[b] - center);
      // Ordering the two ends makes an edge compare equal whichever way its faces traverse it.
      edges.emplace_back(std::min(a, b), std::max(a, b));
    }
    const Scalar length = normal.norm();
    // A sliver's plane is rounding; its edges still count towards closing the surface.
    if (!(length > 1e-12 * extent * extent)) continue;
    normal /= length;
    const Scalar offset = normal.dot(P[std::size_t(face[0])]);
    Scalar above = 0, below = 0;
    for (unsigned int i = 0; i < num_points; ++i) {
      const Scalar s = normal.dot(P[i]) - offset;
      above = std::max(above, s), below = std::min(below, s);
    }
    // Only vertices on both sides rule the face out, so either winding is accepted.
    if (above > tolerance && below < -tolerance) return false;
  }
  // A surface with a hole lets the climb stop at its rim; closed, every edge joins exactly two faces.
  std::sort(edges.begin(), edges.end());
  // After sorting, equal edges are adjacent and are consumed in pairs. An edge seen once fails the
  // comparison with its successor or runs off the end; one seen three times fails the look at k +
  // 2.
  for (std::size_t k = 0; k < edges.size(); k += 2)
    if (k + 1 >= edges.size() || edges[k + 1] != edges[k] || (k + 2 < edges.size() && edges[k + 2] == edges[k]))
      return false;
  return true;
}

template <typename PolygonT>
void Convex<PolygonT>::fillNeighbors() {
  checkFaces();
  std::vector<std::set<std::uint32_t>> sets(num_points);
  std::size_t total = 0;
  if (polygons) {
    for (unsigned int f = 0; f < num_polygons; ++f) {
      const PolygonT& face = (*polygons)[f];
      const int n = int(face.size());
      for (int j = 0; j < n; ++j) {
        const std::uint32_t i = std::uint32_t(face[j]);
        const std::uint32_t prev = std::uint32_t(face[(j + n - 1) % n]), next = std::uint32_t(face[(j + 1) % n]);
        // Neighbouring faces offer the same edge again, so only insertions that are new count. A
        // closed tetrahedron makes 24 insertions but total ends at 12, 3 for each vertex.
        total += sets[i].insert(prev).second;
        total += sets[i].insert(next).second;
      }
    }
  }
  // Checked before the sizes are narrowed to std::uint8_t and before any member changes.
  for (unsigned int i = 0; i < num_points; ++i)
    if (sets[i].size() > max_neighbors) {
      std::ostringstream ss;
      ss << "Convex::fillNeighbors: vertex " << i << " has " << sets[i].size() << " neighbors. Too many neighbors.";
      throw std::logic_error(ss.str());
    }
  auto new_indices = std::make_shared<std::vector<std::uint32_t>>(total);
  auto new_neighbors = std::make_shared<std::vector<Neighbors>>(num_points);
  // The index array has its final size already, so the pointers stored in the records are not
  // invalidated by growth. A vertex in no face gets count 0.
  std::uint32_t* cursor = new_indices->data();
  for (unsigned int i = 0; i < num_points; ++i) {
    Neighbors& record = (*new_neighbors)[i];
    record.count = std::uint8_t(sets[i].size());
    record.indices = cursor;
    for (std::uint32_t j : sets[i]) *cursor++ = j;
  }
  // Moving the shared pointers leaves the index buffer where it is, so record.indices stays valid.
  neighbor_indices = std::move(new_indices);
  neighbors = std::move(new_neighbors);
  graph_bounds_hull = facesBoundHull();
}

}  // namespace ostrel
