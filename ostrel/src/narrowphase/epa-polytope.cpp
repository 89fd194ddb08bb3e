#include "epa-polytope.hpp"

#include <algorithm>
#include <cmath>

#include "gjk-simplex.hpp"

namespace ostrel {
namespace details {

namespace {

bool fartherFace(const std::pair<Scalar, int>& x, const std::pair<Scalar, int>& y) { return x > y; }

}  // namespace

void barycentric(const Vec3s& a, const Vec3s& b, const Vec3s& c, const Vec3s& n, const Vec3s& p, Scalar l[3]) {
  const Scalar area = n.dot((b - a).cross(c - a));
  if (!(std::abs(area) > 0)) {
    l[0] = 1;
    l[1] = l[2] = 0;
    return;
  }
  l[0] = n.dot((b - p).cross(c - p)) / area;
  l[1] = n.dot((c - p).cross(a - p)) / area;
  l[2] = 1 - l[0] - l[1];
}

bool ExpandingPolytope::setPlane(int a, int b, int c, EPAFace& f) const {
  f.v[0] = a;
  f.v[1] = b;
  f.v[2] = c;
  const Vec3s& pa = verts[a].w;
  const Vec3s& pb = verts[b].w;
  const Vec3s& pc = verts[c].w;
  Scalar scale2;
  const Vec3s n = projection::bestConditionedNormal(pa, pb, pc, scale2);
  const Scalar nn = n.norm();
  if (!(nn > 1e-10 * std::sqrt(scale2))) return false;
  f.n = n / nn;
  f.d = (f.n.dot(pa) + f.n.dot(pb) + f.n.dot(pc)) / 3;
  f.alive = true;
  return true;
}

Scalar ExpandingPolytope::footClearance(const EPAFace& f) const {
  const Vec3s& a = verts[f.v[0]].w;
  const Vec3s& b = verts[f.v[1]].w;
  const Vec3s& c = verts[f.v[2]].w;
  Scalar l[3];
  barycentric(a, b, c, f.n, f.d * f.n, l);
  const Scalar area2 = (b - a).cross(c - a).norm();
  // The distance to the edge facing corner k is l[k] times the height of the triangle over that edge.
  const Scalar h0 = area2 / (c - b).norm(), h1 = area2 / (a - c).norm(), h2 = area2 / (b - a).norm();
  return std::max(Scalar(0), std::min({l[0] * h0, l[1] * h1, l[2] * h2}));
}

bool ExpandingPolytope::start(const SimplexVertex* points, int count, Scalar eps_, std::size_t max_iterations) {
  eps = eps_;
  flat_normal.setZero();
  const std::size_t room = std::min<std::size_t>(max_iterations, 1024) + static_cast<std::size_t>(count);
  verts.clear();
  verts.reserve(room + 8);
  faces.clear();
  faces.reserve(2 * room + 8);
  queue.clear();
  // The four spread widest: the farthest from the first, then from their line, then from their plane.
  int pick[4] = {0, 0, 0, 0};
  auto farthest = [&](auto&& spread) {
    int best = 0;
    Scalar value = -1;
    for (int i = 0; i < count; ++i) {
      const Scalar v = spread(points[i].w);
      if (v > value) value = v, best = i;
    }
    return std::make_pair(best, value);
  };
  const Vec3s& p0 = points[0].w;
  const auto first = farthest([&](const Vec3s& w) { return (w - p0).norm(); });
  const Scalar flat = 1e-10 * first.second;
  if (!(first.second > 0)) return false;
  pick[1] = first.first;
  const Vec3s e = (points[pick[1]].w - p0) / first.second;
  const auto second = farthest([&](const Vec3s& w) { return (w - p0).cross(e).norm(); });
  if (!(second.second > flat)) return false;
  pick[2] = second.first;
  const Vec3s n = (points[pick[1]].w - p0).cross(points[pick[2]].w - p0).normalized();
  const auto third = farthest([&](const Vec3s& w) { return std::abs(n.dot(w - p0)); });
  if (!(third.second > flat)) {
    flat_normal = n;
    return false;
  }
  pick[3] = third.first;
  for (int k : pick) verts.push_back(points[k]);
  if (!startTetrahedron()) return false;
  // The other points, but none next to a vertex: two supports from nearly the same feature would give an
  // edge whose direction, and the normals of the faces on it, are rounding.
  const Scalar apart = 1e-7 * first.second;
  for (int i = 0; i < count; ++i) {
    if (i == pick[0] || i == pick[1] || i == pick[2] || i == pick[3]) continue;
    bool near = false;
    for (const SimplexVertex& v : verts) near = near || (v.w - points[i].w).norm() <= apart;
    const int seen = near ? -1 : faceSeeing(points[i].w);
    if (seen >= 0) expand(seen, points[i]);
  }
  return true;
}

bool ExpandingPolytope::startTetrahedron() {
  // Orient the tetrahedron so that its faces' normals point outwards.
  const Scalar volume = (verts[1].w - verts[0].w).cross(verts[2].w - verts[0].w).dot(verts[3].w - verts[0].w);
  if (volume > 0) std::swap(verts[1], verts[2]);
  interior = (verts[0].w + verts[1].w + verts[2].w + verts[3].w) / 4;
  // Faces of the tetrahedron and their neighbours: face i leaves out vertex 3 − i.
  static const int init[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
  for (const auto& t : init) {
    EPAFace f;
    if (!setPlane(t[0], t[1], t[2], f)) return false;
    faces.push_back(f);
  }
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) {
      const int a = faces[i].v[k], b = faces[i].v[(k + 1) % 3];
      for (int j = 0; j < 4; ++j)
        for (int m = 0; m < 3; ++m)
          if (faces[j].v[m] == b && faces[j].v[(m + 1) % 3] == a) {
            faces[i].adj[k] = j;
            faces[i].adj_edge[k] = m;
          }
    }
  for (int i = 0; i < 4; ++i) enqueue(i);
  return true;
}

int ExpandingPolytope::faceSeeing(const Vec3s& w) const {
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const EPAFace& f = faces[i];
    if (f.alive && f.n.dot(w - verts[f.v[0]].w) > eps) return static_cast<int>(i);
  }
  return -1;
}

void ExpandingPolytope::enqueue(int i) {
  queue.emplace_back(faces[i].d, i);
  std::push_heap(queue.begin(), queue.end(), fartherFace);
}

int ExpandingPolytope::nearest() {
  while (!queue.empty() && !faces[queue.front().second].alive) {
    std::pop_heap(queue.begin(), queue.end(), fartherFace);
    queue.pop_back();
  }
  return queue.empty() ? -1 : queue.front().second;
}

void ExpandingPolytope::floodVisible(int seen, const Vec3s& w) {
  horizon.clear();
  removed.assign(1, seen);
  faces[seen].alive = false;
  walk.assign(1, {seen, 0, -1});
  while (!walk.empty()) {
    Step& st = walk.back();
    if (st.k == 3) {
      walk.pop_back();
      continue;
    }
    const int e = st.entry < 0 ? st.k : (st.entry + 1 + st.k) % 3;
    if (st.entry >= 0 && st.k == 2) {
      walk.pop_back();
      continue;
    }
    ++st.k;
    const EPAFace& f = faces[st.face];
    const int g = f.adj[e];
    if (!faces[g].alive) continue;
    const EPAFace& fg = faces[g];
    if (fg.n.dot(w - verts[fg.v[0]].w) > eps) {
      faces[g].alive = false;
      removed.push_back(g);
      walk.push_back({g, 0, f.adj_edge[e]});
    } else {
      horizon.push_back({f.v[e], f.v[(e + 1) % 3], g, f.adj_edge[e]});
    }
  }
}

bool ExpandingPolytope::expand(int seen, const SimplexVertex& w) {
  // The visible region, flooded from the face that w was found beyond. Its boundary, walked in order, is
  // the horizon that w is joined to.
  floodVisible(seen, w.w);
  // The new faces, checked before any is kept: each must be a proper triangle facing away from the
  // polytope's interior, and the horizon a closed loop.
  const int iw = static_cast<int>(verts.size());
  verts.push_back(w);
  fresh.clear();
  bool ok = horizon.size() >= 3;
  for (std::size_t i = 0; ok && i < horizon.size(); ++i) {
    const HorizonEdge& h = horizon[i];
    EPAFace f;
    ok = h.b == horizon[(i + 1) % horizon.size()].a && setPlane(h.a, h.b, iw, f) && f.n.dot(interior - w.w) < 0;
    fresh.push_back(f);
  }
  if (!ok) {
    verts.pop_back();
    for (int r : removed) faces[r].alive = true;
    return false;
  }
  const int first = static_cast<int>(faces.size()), count = static_cast<int>(fresh.size());
  for (int i = 0; i < count; ++i) {
    EPAFace& f = fresh[i];
    const HorizonEdge& h = horizon[i];
    f.adj[0] = h.face;
    f.adj_edge[0] = h.edge;
    faces[h.face].adj[h.edge] = first + i;
    faces[h.face].adj_edge[h.edge] = 0;
    f.adj[1] = first + (i + 1) % count;
    f.adj_edge[1] = 2;
    f.adj[2] = first + (i + count - 1) % count;
    f.adj_edge[2] = 1;
    faces.push_back(f);
    enqueue(first + i);
  }
  return true;
}

}  // namespace details
}  // namespace ostrel
