#include "ostrel/narrowphase/gjk.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ostrel {
namespace details {

namespace {

void keep(Simplex& s, std::initializer_list<int> ids, std::initializer_list<Scalar> weights) {
  Simplex out;
  int k = 0;
  auto w = weights.begin();
  for (int i : ids) {
    out.vertex[k] = s.vertex[i];
    out.lambda[k] = *w++;
    ++k;
  }
  out.rank = k;
  s = out;
}

Vec3s projectSegment(Simplex& s, int ia, int ib) {
  const Vec3s& a = s.vertex[ia].w;
  const Vec3s& b = s.vertex[ib].w;
  const Vec3s ab = b - a;
  const Scalar l2 = ab.squaredNorm();
  const Scalar t = l2 > 0 ? -a.dot(ab) / l2 : Scalar(0);
  if (t <= 0) {
    keep(s, {ia}, {1});
    return s.vertex[0].w;
  }
  if (t >= 1) {
    keep(s, {ib}, {1});
    return s.vertex[0].w;
  }
  const Vec3s p = a + t * ab;
  keep(s, {ia, ib}, {1 - t, t});
  return p;
}

/// Closest point of the triangle (ia, ib, ic) to the origin by its Voronoi regions.
Vec3s projectTriangle(Simplex& s, int ia, int ib, int ic) {
  const Vec3s a = s.vertex[ia].w, b = s.vertex[ib].w, c = s.vertex[ic].w;
  const Vec3s ab = b - a, ac = c - a;
  const Scalar area2 = ab.cross(ac).squaredNorm();
  if (!(area2 > 1e-24 * ab.squaredNorm() * ac.squaredNorm()) || area2 == 0) {
    // Flat triangle: the best of its edges.
    Simplex s1 = s, s2 = s, s3 = s;
    const Vec3s p1 = projectSegment(s1, ia, ib), p2 = projectSegment(s2, ib, ic), p3 = projectSegment(s3, ia, ic);
    const Scalar n1 = p1.squaredNorm(), n2 = p2.squaredNorm(), n3 = p3.squaredNorm();
    if (n1 <= n2 && n1 <= n3) {
      s = s1;
      return p1;
    }
    if (n2 <= n3) {
      s = s2;
      return p2;
    }
    s = s3;
    return p3;
  }
  const Scalar d1 = -ab.dot(a), d2 = -ac.dot(a);
  if (d1 <= 0 && d2 <= 0) {
    keep(s, {ia}, {1});
    return a;
  }
  const Scalar d3 = -ab.dot(b), d4 = -ac.dot(b);
  if (d3 >= 0 && d4 <= d3) {
    keep(s, {ib}, {1});
    return b;
  }
  const Scalar vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) {
    const Scalar v = d1 / (d1 - d3);
    keep(s, {ia, ib}, {1 - v, v});
    return a + v * ab;
  }
  const Scalar d5 = -ab.dot(c), d6 = -ac.dot(c);
  if (d6 >= 0 && d5 <= d6) {
    keep(s, {ic}, {1});
    return c;
  }
  const Scalar vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) {
    const Scalar w = d2 / (d2 - d6);
    keep(s, {ia, ic}, {1 - w, w});
    return a + w * ac;
  }
  const Scalar va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    const Scalar w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    keep(s, {ib, ic}, {1 - w, w});
    return b + w * (c - b);
  }
  const Scalar denom = 1 / (va + vb + vc);
  const Scalar v = vb * denom, w = vc * denom;
  keep(s, {ia, ib, ic}, {1 - v - w, v, w});
  return a + ab * v + ac * w;
}

Vec3s projectTetrahedron(Simplex& s) {
  static const int faces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
  const Vec3s* p[4] = {&s.vertex[0].w, &s.vertex[1].w, &s.vertex[2].w, &s.vertex[3].w};
  const Scalar volume = (*p[1] - *p[0]).cross(*p[2] - *p[0]).dot(*p[3] - *p[0]);
  const bool flat = std::abs(volume) <= 1e-14 * ((*p[1] - *p[0]).norm() * (*p[2] - *p[0]).norm() *
                                                 (*p[3] - *p[0]).norm());
  bool inside = !flat;
  Scalar best = std::numeric_limits<Scalar>::infinity();
  Simplex best_simplex;
  Vec3s best_point = Vec3s::Zero();
  for (const auto& f : faces) {
    const Vec3s& a = *p[f[0]];
    const Vec3s n = (*p[f[1]] - a).cross(*p[f[2]] - a);
    const Scalar side_origin = -n.dot(a), side_opposite = n.dot(*p[f[3]] - a);
    // The origin is beyond this face when it lies on the other side from the opposite vertex.
    if (!flat && side_origin * side_opposite >= 0) continue;
    inside = false;
    Simplex t = s;
    const Vec3s q = projectTriangle(t, f[0], f[1], f[2]);
    const Scalar d = q.squaredNorm();
    if (d < best) {
      best = d;
      best_simplex = t;
      best_point = q;
    }
  }
  if (inside) {
    for (int i = 0; i < 4; ++i) s.lambda[i] = 0.25;
    return Vec3s::Zero();
  }
  s = best_simplex;
  return best_point;
}

}  // namespace

Vec3s projectOriginOnSimplex(Simplex& s) {
  switch (s.rank) {
    case 1:
      s.lambda[0] = 1;
      return s.vertex[0].w;
    case 2:
      return projectSegment(s, 0, 1);
    case 3:
      return projectTriangle(s, 0, 1, 2);
    case 4:
      return projectTetrahedron(s);
    default:
      throw std::logic_error("projectOriginOnSimplex: empty simplex.");
  }
}

GJK::GJK(std::size_t max_iterations_, Scalar tolerance_)
    : distance(0),
      ray(Vec3s::Zero()),
      support_hint(support_func_guess_t::Zero()),
      gjk_variant(GJKVariant::DefaultGJK),
      convergence_criterion(GJKConvergenceCriterion::Default),
      convergence_criterion_type(GJKConvergenceCriterionType::Relative) {
  reset(max_iterations_, tolerance_);
}

void GJK::reset(std::size_t max_iterations_, Scalar tolerance_) {
  max_iterations = max_iterations_;
  tolerance = tolerance_;
  distance_upper_bound = std::numeric_limits<Scalar>::max();
  iterations = 0;
  iterations_momentum_stop = 0;
  status = DidNotRun;
  distance = 0;
  ray.setZero();
  simplex = Simplex();
}

bool GJK::converged(const Vec3s& r, const Vec3s& w) const {
  const Scalar rn2 = r.squaredNorm();
  const Scalar rn = std::sqrt(rn2);
  const Scalar rw = r.dot(w);
  const bool absolute = convergence_criterion_type == GJKConvergenceCriterionType::Absolute;
  const Scalar gap_default = rn - rw / rn;
  const Scalar gap_duality = 2 * (rn2 - rw);
  const bool by_default = absolute ? gap_default <= tolerance : gap_default <= tolerance * rn;
  const bool by_duality = absolute ? gap_duality <= tolerance : gap_duality <= tolerance * rn2;
  switch (convergence_criterion) {
    case GJKConvergenceCriterion::DualityGap:
      return by_duality;
    case GJKConvergenceCriterion::Hybrid:
      return by_default || by_duality;
    case GJKConvergenceCriterion::Default:
    default:  // an unknown value (from a crafted archive) gets the default test
      return by_default;
  }
}

GJK::Status GJK::evaluate(const MinkowskiDiff& shape, const Vec3s& guess, const support_func_guess_t& hint) {
  if (!shape.isSet()) throw std::invalid_argument("GJK::evaluate: the Minkowski difference has no shapes.");
  const Scalar radii = shape.radiiLeftOut();
  iterations = 0;
  iterations_momentum_stop = 0;
  support_hint = hint;
  simplex = Simplex();

  Vec3s r = guess;
  if (!(r.squaredNorm() > 0) || !r.allFinite()) r = Vec3s(1, 0, 0);
  SimplexVertex& v0 = simplex.vertex[0];
  shape.support(-r, v0.w0, v0.w1, support_hint);
  v0.w = v0.w0 - v0.w1;
  simplex.rank = 1;
  simplex.lambda[0] = 1;
  ray = v0.w;

  const Scalar scale = std::max(Scalar(1), ray.norm());
  const Scalar touching = 1e-12 * scale;
  const bool accelerated = gjk_variant == GJKVariant::PolyakAcceleration || gjk_variant == GJKVariant::NesterovAcceleration;
  bool momentum = accelerated;
  Vec3s dir_prev = ray, w_prev = ray;
  status = Failed;
  Scalar lower_bound = 0;

  for (; iterations < max_iterations; ++iterations) {
    const Scalar rn = ray.norm();
    if (rn <= touching) {
      status = Collision;
      break;
    }
    Vec3s dir = ray;
    if (momentum) {
      const Scalar m = Scalar(iterations + 1) / Scalar(iterations + 3);
      if (gjk_variant == GJKVariant::NesterovAcceleration) {
        const Vec3s y = m * ray + (1 - m) * w_prev;
        dir = m * dir_prev + (1 - m) * y;
      } else {
        const Scalar dn = dir_prev.norm();
        dir = m * (dn > 0 ? Vec3s(dir_prev / dn) : dir_prev) + (1 - m) * (ray / rn);
      }
      if (!(dir.squaredNorm() > 0)) dir = ray;
    }
    SimplexVertex& nv = simplex.vertex[simplex.rank];
    shape.support(-dir, nv.w0, nv.w1, support_hint);
    nv.w = nv.w0 - nv.w1;

    if (momentum && converged(ray, nv.w)) {
      // The momentum direction no longer gives a valid certificate: fall back to the plain ray.
      momentum = false;
      iterations_momentum_stop = iterations;
      dir = ray;
      shape.support(-dir, nv.w0, nv.w1, support_hint);
      nv.w = nv.w0 - nv.w1;
    }
    // Lower bound of the distance to A − B from the plane of normal dir through w.
    const Scalar dn = dir.norm();
    lower_bound = std::max(lower_bound, dir.dot(nv.w) / dn);
    if (lower_bound - radii > distance_upper_bound) {
      status = NoCollisionEarlyStopped;
      break;
    }
    if (!momentum && converged(ray, nv.w)) {
      status = NoCollision;
      break;
    }
    // A support already in the simplex cannot make progress.
    bool repeated = false;
    for (int i = 0; i < simplex.rank; ++i)
      if ((simplex.vertex[i].w - nv.w).squaredNorm() <= touching * touching) repeated = true;
    if (repeated && !momentum) {
      status = NoCollision;
      break;
    }
    if (repeated) {
      momentum = false;
      iterations_momentum_stop = iterations;
      continue;
    }
    dir_prev = dir;
    w_prev = nv.w;
    ++simplex.rank;
    const Scalar previous = rn;
    ray = projectOriginOnSimplex(simplex);
    if (simplex.rank == 4) {
      status = Collision;
      ++iterations;
      break;
    }
    if (!momentum && ray.norm() >= previous) {
      // Rounding stalls the descent: the previous ray is as close as we get.
      status = NoCollision;
      ++iterations;
      break;
    }
  }

  if (status == Collision) {
    distance = -radii;
  } else if (status == NoCollisionEarlyStopped) {
    distance = lower_bound - radii;
  } else {
    distance = ray.norm() - radii;
    if (status == NoCollision && distance <= 0) status = CollisionWithPenetrationInformation;
  }
  return status;
}

void GJK::getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& normal) const {
  if (simplex.rank == 0) throw std::logic_error("GJK::getWitnessPointsAndNormal: GJK has not run.");
  w0.setZero();
  w1.setZero();
  for (int i = 0; i < simplex.rank; ++i) {
    w0 += simplex.lambda[i] * simplex.vertex[i].w0;
    w1 += simplex.lambda[i] * simplex.vertex[i].w1;
  }
  const Scalar rn = ray.norm();
  normal = rn > 0 ? Vec3s(-ray / rn) : Vec3s(0, 0, 1);
  if (!shape.supportsIncludeRadii()) {
    w0 += shape.swept_sphere_radius[0] * normal;
    w1 -= shape.swept_sphere_radius[1] * normal;
  }
}

// ----------------------------------------------------------------------------------------------------
// EPA

namespace {

struct Face {
  int v[3];
  Vec3s n;
  Scalar d;
  bool alive;
};

bool makeFace(const std::vector<SimplexVertex>& verts, int a, int b, int c, Face& f) {
  f.v[0] = a;
  f.v[1] = b;
  f.v[2] = c;
  const Vec3s n = (verts[b].w - verts[a].w).cross(verts[c].w - verts[a].w);
  const Scalar nn = n.norm();
  if (!(nn > 0)) return false;
  f.n = n / nn;
  // Distance of the face's plane from the origin, the smallest over its corners to absorb rounding.
  f.d = std::min({f.n.dot(verts[a].w), f.n.dot(verts[b].w), f.n.dot(verts[c].w)});
  f.alive = true;
  return true;
}

/// Barycentric weights of p in the triangle (a, b, c), p in its plane.
void barycentric(const Vec3s& a, const Vec3s& b, const Vec3s& c, const Vec3s& p, Scalar l[3]) {
  const Vec3s v0 = b - a, v1 = c - a, v2 = p - a;
  const Scalar d00 = v0.dot(v0), d01 = v0.dot(v1), d11 = v1.dot(v1), d20 = v2.dot(v0), d21 = v2.dot(v1);
  const Scalar den = d00 * d11 - d01 * d01;
  if (!(std::abs(den) > 0)) {
    l[0] = 1;
    l[1] = l[2] = 0;
    return;
  }
  l[1] = (d11 * d20 - d01 * d21) / den;
  l[2] = (d00 * d21 - d01 * d20) / den;
  l[0] = 1 - l[1] - l[2];
}

}  // namespace

EPA::Status EPA::evaluate(const GJK& gjk, const MinkowskiDiff& shape) {
  iterations = 0;
  depth = 0;
  normal = Vec3s(0, 0, 1);
  const Simplex& s = gjk.getSimplex();
  if (s.rank == 0) return status = Failed;
  std::vector<SimplexVertex> verts(s.vertex, s.vertex + s.rank);
  support_func_guess_t hint = gjk.support_hint;
  auto supportAlong = [&](const Vec3s& dir) {
    SimplexVertex v;
    shape.support(dir, v.w0, v.w1, hint);
    v.w = v.w0 - v.w1;
    return v;
  };
  const Scalar scale = std::max(Scalar(1), verts[0].w.norm());
  const Scalar eps = 1e-12 * scale;

  // Grow a lower-dimensional simplex (the origin on a vertex, edge or face) into a tetrahedron.
  static const Vec3s axes[6] = {Vec3s(1, 0, 0), Vec3s(-1, 0, 0), Vec3s(0, 1, 0),
                                Vec3s(0, -1, 0), Vec3s(0, 0, 1),  Vec3s(0, 0, -1)};
  if (verts.size() == 1) {
    for (const Vec3s& d : axes) {
      const SimplexVertex v = supportAlong(d);
      if ((v.w - verts[0].w).norm() > eps) {
        verts.push_back(v);
        break;
      }
    }
  }
  if (verts.size() == 2) {
    const Vec3s e = verts[1].w - verts[0].w;
    Vec3s u = e.unitOrthogonal(), v = e.cross(u).normalized();
    const Vec3s dirs[4] = {u, -u, v, -v};
    for (const Vec3s& d : dirs) {
      const SimplexVertex c = supportAlong(d);
      if ((c.w - verts[0].w).cross(e).norm() > eps * e.norm()) {
        verts.push_back(c);
        break;
      }
    }
  }
  if (verts.size() == 3) {
    const Vec3s n = (verts[1].w - verts[0].w).cross(verts[2].w - verts[0].w);
    for (const Vec3s& d : {n, Vec3s(-n)}) {
      const SimplexVertex c = supportAlong(d);
      if (std::abs(n.normalized().dot(c.w - verts[0].w)) > eps) {
        verts.push_back(c);
        break;
      }
    }
  }
  if (verts.size() < 4) {
    // The difference is flat around the origin: the shapes only touch.
    status = Degenerated;
    face_vertex[0] = face_vertex[1] = face_vertex[2] = verts[0];
    face_lambda[0] = 1;
    face_lambda[1] = face_lambda[2] = 0;
    return status;
  }
  // Orient the tetrahedron so that its faces' normals point outwards.
  if ((verts[1].w - verts[0].w).cross(verts[2].w - verts[0].w).dot(verts[3].w - verts[0].w) > 0)
    std::swap(verts[1], verts[2]);
  std::vector<Face> faces;
  faces.reserve(2 * max_iterations + 8);
  const int init[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
  for (const auto& t : init) {
    Face f;
    if (!makeFace(verts, t[0], t[1], t[2], f)) return status = Failed;
    faces.push_back(f);
  }

  status = Failed;
  std::vector<std::pair<int, int>> edges;
  const Face* best = nullptr;
  for (; iterations < max_iterations; ++iterations) {
    best = nullptr;
    for (const Face& f : faces)
      if (f.alive && (!best || f.d < best->d)) best = &f;
    if (!best) break;
    const Face closest = *best;
    const SimplexVertex w = supportAlong(closest.n);
    const Scalar gain = closest.n.dot(w.w) - closest.d;
    if (gain <= tolerance) {
      status = Valid;
      break;
    }
    // Remove every face that w sees and stitch the horizon to w.
    const int iw = static_cast<int>(verts.size());
    verts.push_back(w);
    edges.clear();
    for (Face& f : faces) {
      if (!f.alive || f.n.dot(w.w - verts[f.v[0]].w) <= 0) continue;
      f.alive = false;
      for (int k = 0; k < 3; ++k) {
        const std::pair<int, int> e(f.v[k], f.v[(k + 1) % 3]);
        auto twin = std::find(edges.begin(), edges.end(), std::make_pair(e.second, e.first));
        if (twin != edges.end())
          edges.erase(twin);
        else
          edges.push_back(e);
      }
    }
    bool ok = !edges.empty();
    for (const auto& e : edges) {
      Face f;
      if (makeFace(verts, e.first, e.second, iw, f))
        faces.push_back(f);
      else
        ok = false;
    }
    if (!ok) {
      status = AccuracyReached;
      best = nullptr;
      // Keep the last good face as the answer.
      depth = closest.d;
      normal = closest.n;
      face_vertex[0] = verts[closest.v[0]];
      face_vertex[1] = verts[closest.v[1]];
      face_vertex[2] = verts[closest.v[2]];
      barycentric(face_vertex[0].w, face_vertex[1].w, face_vertex[2].w, depth * normal, face_lambda);
      return status;
    }
    // Drop dead faces now and then so that the scan stays short.
    if (faces.size() > 4 * verts.size()) faces.erase(std::remove_if(faces.begin(), faces.end(),
                                                                    [](const Face& f) { return !f.alive; }),
                                                     faces.end());
  }
  if (!best) {
    for (const Face& f : faces)
      if (f.alive && (!best || f.d < best->d)) best = &f;
  }
  if (!best) return status = Failed;
  depth = std::max(Scalar(0), best->d);
  normal = best->n;
  face_vertex[0] = verts[best->v[0]];
  face_vertex[1] = verts[best->v[1]];
  face_vertex[2] = verts[best->v[2]];
  barycentric(face_vertex[0].w, face_vertex[1].w, face_vertex[2].w, best->d * normal, face_lambda);
  return status;
}

void EPA::getWitnessPointsAndNormal(const MinkowskiDiff& shape, Vec3s& w0, Vec3s& w1, Vec3s& n) const {
  w0 = face_lambda[0] * face_vertex[0].w0 + face_lambda[1] * face_vertex[1].w0 + face_lambda[2] * face_vertex[2].w0;
  w1 = face_lambda[0] * face_vertex[0].w1 + face_lambda[1] * face_vertex[1].w1 + face_lambda[2] * face_vertex[2].w1;
  n = normal;
  if (!shape.supportsIncludeRadii()) {
    w0 += shape.swept_sphere_radius[0] * n;
    w1 -= shape.swept_sphere_radius[1] * n;
  }
}

}  // namespace details
}  // namespace ostrel
