// Two boxes: the separating-axis test (the depth and the deepest points of an overlap), and the distance
// of boxes apart, from GJK when its answer proves itself and from the boxes' features otherwise.

#include <algorithm>
#include <cmath>
#include <limits>

#include "closest-points.hpp"
#include "ostrel/narrowphase/shape-pairs.hpp"

namespace ostrel {
namespace details {

namespace {

const Scalar kInf = std::numeric_limits<Scalar>::max();

/// Edges closer to parallel than this (the squared sine of their angle) give no axis of their own: the
/// rounding of such an axis's gap grows as one over the sine, the error of leaving it out (the face axes
/// stand in for it) as the sine; both are about the root of the rounding unit times the boxes' size here.
constexpr Scalar kParallelSine2 = 2.2e-16;

/// The best separating axis found so far. An edge axis must beat it by `margin` to be chosen (faces give
/// steadier contacts, and a margin of rounding keeps a face whose edge axes tie with it by rounding): its
/// separation num / n must exceed `threshold`, compared as num·|num| > threshold·|threshold|·n² (x·|x| keeps
/// the order), so that no root is taken until an edge axis wins.
struct AxisSearch {
  Scalar best = -kInf;
  int kind = 0;
  Scalar sign = 1, norm = 1;
  Scalar margin = 0;
  Scalar threshold = 0, threshold2 = 0;  // threshold2 = threshold·|threshold|
  bool all_axes = false;

  void setThreshold() {
    threshold = best + margin;
    threshold2 = threshold * std::abs(threshold);
  }
};

/// The axis edge i of box 1 × edge j of box 2, with the classic closed forms in R's entries (indices known
/// at compile time, so the whole test unrolls). Returns true once the boxes are proved apart, unless the
/// search must see every axis.
template <int i, int j>
inline bool edgeAxis(const Matrix3s& R, const Matrix3s& absR, const Vec3s& t, const Vec3s& a, const Vec3s& b,
                     AxisSearch& search) {
  constexpr int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
  // |e_i × R_j|² from the two entries of column j off row i: 1 − R(i, j)² would cancel for near-parallel edges.
  const Scalar n2 = R(i1, j) * R(i1, j) + R(i2, j) * R(i2, j);
  if (n2 < kParallelSine2) return false;
  const Scalar tl = t[i2] * R(i1, j) - t[i1] * R(i2, j);
  const Scalar ra = a[i1] * absR(i2, j) + a[i2] * absR(i1, j);
  const Scalar rb = b[j1] * absR(i, j2) + b[j2] * absR(i, j1);
  const Scalar num = std::abs(tl) - ra - rb;
  const bool better = num * std::abs(num) > search.threshold2 * n2;
  if (!better) return false;
  const Scalar n = std::sqrt(n2);
  search.best = num / n;
  search.kind = 6 + 3 * i + j;
  search.sign = tl < 0 ? -1 : 1;
  search.norm = n;
  search.setThreshold();
  return search.best > 0 && !search.all_axes;
}

/// The separating-axis test in the frame of box 1: R, t place box 2; a, b the half sides. Returns a
/// separation along one of the fifteen axes, oriented from box 1 towards box 2: when the boxes overlap,
/// the largest one (minus the depth); when they are apart, a positive one (a lower bound of their
/// distance): the largest face separation when a face axis separates them, else the first separating
/// edge axis; with `all_axes`, the largest of all. `kind` is 0-2 for a face of box 1, 3-5 for a face of
/// box 2, 6 + 3i + j for the cross product of edge i of box 1 and edge j of box 2.
Scalar separatingAxes(const Matrix3s& R, const Vec3s& t, const Vec3s& a, const Vec3s& b, Vec3s& axis, int& kind,
                      bool all_axes = false) {
  const Matrix3s absR = R.cwiseAbs();
  AxisSearch search;
  search.all_axes = all_axes;
  search.margin = 1e-12 * (a.sum() + b.sum());
  for (int i = 0; i < 3; ++i) {
    const Scalar s = std::abs(t[i]) - (a[i] + absR(i, 0) * b[0] + absR(i, 1) * b[1] + absR(i, 2) * b[2]);
    if (s > search.best) {
      search.best = s;
      search.kind = i;
      search.sign = t[i] < 0 ? -1 : 1;
    }
  }
  for (int j = 0; j < 3; ++j) {
    const Scalar tj = R(0, j) * t[0] + R(1, j) * t[1] + R(2, j) * t[2];
    const Scalar s = std::abs(tj) - (absR(0, j) * a[0] + absR(1, j) * a[1] + absR(2, j) * a[2] + b[j]);
    if (s > search.best) {
      search.best = s;
      search.kind = 3 + j;
      search.sign = tj < 0 ? -1 : 1;
    }
  }
  if (search.best <= 0 || all_axes) {
    search.setThreshold();
    (void)(edgeAxis<0, 0>(R, absR, t, a, b, search) || edgeAxis<0, 1>(R, absR, t, a, b, search) ||
           edgeAxis<0, 2>(R, absR, t, a, b, search) || edgeAxis<1, 0>(R, absR, t, a, b, search) ||
           edgeAxis<1, 1>(R, absR, t, a, b, search) || edgeAxis<1, 2>(R, absR, t, a, b, search) ||
           edgeAxis<2, 0>(R, absR, t, a, b, search) || edgeAxis<2, 1>(R, absR, t, a, b, search) ||
           edgeAxis<2, 2>(R, absR, t, a, b, search));
  }
  kind = search.kind;
  if (kind < 3) {
    axis = Vec3s::Unit(kind) * search.sign;
  } else if (kind < 6) {
    axis = R.col(kind - 3) * search.sign;
  } else {
    const int i = (kind - 6) / 3, j = (kind - 6) % 3;
    axis = Vec3s::Unit(i).cross(R.col(j)) * (search.sign / search.norm);
  }
  return search.best;
}

/// Rounding of the coordinates of two boxes (half sides a and b) whose centres are t apart.
Scalar coordinateRounding(const Vec3s& a, const Vec3s& b, const Vec3s& t) {
  return 64 * std::numeric_limits<Scalar>::epsilon() * (a.sum() + b.sum() + t.cwiseAbs().sum());
}

Vec3s boxSupport(const Vec3s& h, const Vec3s& dir) {
  return Vec3s(dir[0] < 0 ? -h[0] : h[0], dir[1] < 0 ? -h[1] : h[1], dir[2] < 0 ? -h[2] : h[2]);
}

/// Keeps the part of a convex polygon (corners in order, in 3D) where coordinate k is at most `limit`
/// (one step of Sutherland–Hodgman clipping); returns the new number of corners.
int clipBelow(const Vec3s* in, int n, int k, Scalar limit, Vec3s* out) {
  int m = 0;
  for (int c = 0; c < n; ++c) {
    const Vec3s& p = in[c];
    const Vec3s& q = in[(c + 1) % n];
    const Scalar dp = p[k] - limit, dq = q[k] - limit;
    if (dp <= 0) out[m++] = p;
    if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) out[m++] = p + (q - p) * (dp / (dp - dq));
  }
  return m;
}

/// A point of box b's deepest feature along −n that lies across face k of box a, n = sign·e_k pointing from
/// a towards b (in a's frame, b placed there by R, t): the feature (a corner, an edge or a face of b, its
/// corners in order) clipped by the face's rectangle, its clipped corners averaged. Being a mean of points
/// of b's feature, the point lies on b; being within the rectangle, it lies across the face, so that it and
/// the point `depth` beyond it along n are a pair of deepest points. A feature that only touches the
/// rectangle's border can be clipped away by rounding: `missed` is then set.
Vec3s deepestAcrossFace(const Matrix3s& R, const Vec3s& t, const Vec3s& a, const Vec3s& b, int k, Scalar sign,
                        bool& missed) {
  const Vec3s m = -sign * R.row(k).transpose();  // −n in b's frame
  // An axis of b along which its support does not move by more than rounding spans the feature.
  const Scalar flat = 1e-12 * b.sum();
  int free_axes[3], n_free = 0;
  for (int j = 0; j < 3; ++j)
    if (std::abs(m[j]) * b[j] <= flat) free_axes[n_free++] = j;
  const Vec3s corner = boxSupport(b, m);
  Vec3s polygon[2][12];
  int n = 0;
  if (n_free == 0) {
    polygon[0][n++] = corner;
  } else {
    const int u = free_axes[0], v = n_free > 1 ? free_axes[1] : -1;
    const Scalar su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    for (int c = 0; c < (v < 0 ? 2 : 4); ++c) {
      Vec3s p = corner;
      p[u] = su[c] * b[u];
      if (v >= 0) p[v] = sv[c] * b[v];
      polygon[0][n++] = p;
    }
  }
  for (int c = 0; c < n; ++c) polygon[0][c] = R * polygon[0][c] + t;
  int from = 0;
  for (const int axis : {(k + 1) % 3, (k + 2) % 3}) {
    n = clipBelow(polygon[from], n, axis, a[axis], polygon[1 - from]);
    from = 1 - from;
    for (int c = 0; c < n; ++c) polygon[from][c][axis] = -polygon[from][c][axis];
    n = clipBelow(polygon[from], n, axis, a[axis], polygon[1 - from]);
    from = 1 - from;
    for (int c = 0; c < n; ++c) polygon[from][c][axis] = -polygon[from][c][axis];
  }
  missed = n == 0;
  if (missed) return R * corner + t;
  Vec3s mean = Vec3s::Zero();
  for (int c = 0; c < n; ++c) mean += polygon[from][c];
  return mean / n;
}

Scalar featureDistance(const Matrix3s& R, const Vec3s& t, const Vec3s& a, const Vec3s& b, Vec3s& p1, Vec3s& p2,
                       Vec3s& gap);

/// The deepest points of two overlapping boxes along the axis found (in box 1's frame): p1 on box 1 and
/// p1 − depth·n on box 2. Where the deepest feature across a face only touches it (boxes touching along
/// several axes at once, a face against an edge), the boxes' nearest points meet there.
Vec3s deepestPoint(const Matrix3s& R, const Vec3s& t, const Vec3s& a, const Vec3s& b, const Vec3s& n, int kind,
                   Scalar depth) {
  bool missed = false;
  Vec3s p1;
  if (kind < 3) {
    p1 = deepestAcrossFace(R, t, a, b, kind, n[kind] < 0 ? -1 : 1, missed) + depth * n;
  } else if (kind < 6) {
    // Box 1 seen from box 2: its deepest feature across box 2's face, n reversed.
    const Matrix3s Rt = R.transpose();
    const int j = kind - 3;
    const Scalar sign = (Rt * n)[j] < 0 ? 1 : -1;
    p1 = R * deepestAcrossFace(Rt, -(Rt * t), b, a, j, sign, missed) + t;
  }
  if (kind < 6) {
    if (missed) {
      Vec3s p2, gap;
      featureDistance(R, t, a, b, p1, p2, gap);
    }
    return p1;
  }
  const int i = (kind - 6) / 3, j = (kind - 6) % 3;
  Vec3s a0 = boxSupport(a, n), a1 = a0;
  a0[i] = -a[i];
  a1[i] = a[i];
  Vec3s q0 = boxSupport(b, -(R.transpose() * n));
  q0[j] = -b[j];
  const Vec3s e0 = R * q0 + t, e1 = e0 + (2 * b[j]) * R.col(j);
  Vec3s c1, c2;
  segmentSegment(a0, a1, e0, e1, c1, c2);
  // Seen along n the edges cross, unless the axis stands for a neighbouring one within the search's margin
  // (a corner of box 1 just past box 2's edge): the nearest points of box 1 and box 2 moved out by the
  // depth, which touch there, then answer.
  const Vec3s miss = c2 - c1 - (c2 - c1).dot(n) * n;
  const Scalar rounding = coordinateRounding(a, b, t);
  if (!(miss.norm() > rounding)) return (c1 + c2) / 2 + depth / 2 * n;
  Vec3s q1, q2, gap;
  if (!(featureDistance(R, t + depth * n, a, b, q1, q2, gap) < miss.norm())) return (c1 + c2) / 2 + depth / 2 * n;
  return (q1 + q2) / 2;
}

/// Distance of two boxes apart over their features, in box 1's frame (R, t place box 2): every corner of
/// each against the other box, every edge of one against every edge of the other. The nearest points go to
/// p1 (box 1) and p2 (box 2), and their gap to `gap`, free of rounding along the features it is orthogonal
/// to (a corner's gap to a box has no part along the axes where the corner lies within the box).
Scalar featureDistance(const Matrix3s& R, const Vec3s& t, const Vec3s& a, const Vec3s& b, Vec3s& p1, Vec3s& p2,
                       Vec3s& gap) {
  Scalar best = std::numeric_limits<Scalar>::infinity();
  auto keep = [&](const Vec3s& x1, const Vec3s& x2, const Vec3s& g) {
    const Scalar d = g.norm();
    if (d < best) {
      best = d;
      p1 = x1;
      p2 = x2;
      gap = g;
    }
  };
  auto corner = [](const Vec3s& h, int c) {
    return Vec3s(c & 1 ? h[0] : -h[0], c & 2 ? h[1] : -h[1], c & 4 ? h[2] : -h[2]);
  };
  // A corner beyond a face by rounding only (the end of an edge that ends where a parallel one does) lies
  // on it: its gap's part across that face is rounding, which tilts a small gap's direction.
  const Scalar rounding = coordinateRounding(a, b, t);
  auto beyond = [rounding](const Vec3s& q, const Vec3s& h) {
    Vec3s g = q.cwiseMax(-h).cwiseMin(h) - q;
    for (int k = 0; k < 3; ++k)
      if (std::abs(g[k]) <= rounding) g[k] = 0;
    return g;
  };
  const Matrix3s Rt = R.transpose();
  for (int c = 0; c < 8; ++c) {
    const Vec3s q = R * corner(b, c) + t, to_a = beyond(q, a);
    keep(q + to_a, q, -to_a);
    const Vec3s p = corner(a, c), p_in_b = Rt * (p - t), to_b = beyond(p_in_b, b);
    keep(p, R * (p_in_b + to_b) + t, R * to_b);
  }
  // An edge along axis i: the corners c and c + 2^i whose bit i is clear.
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 8; ++c) {
      if (c & (1 << i)) continue;
      const Vec3s a0 = corner(a, c), a1 = corner(a, c | (1 << i));
      for (int j = 0; j < 3; ++j)
        for (int e = 0; e < 8; ++e) {
          if (e & (1 << j)) continue;
          Vec3s x1, x2;
          const Vec3s g = segmentGap(a0, a1, R * corner(b, e) + t, R * corner(b, e | (1 << j)) + t, x1, x2);
          keep(x1, x2, g);
        }
    }
  return best;
}

/// Signed distance from a point to a box (its half sides h), in the box's frame.
Scalar boxGap(const Vec3s& p, const Vec3s& h) {
  const Vec3s q = p.cwiseAbs() - h;
  return q.maxCoeff() > 0 ? q.cwiseMax(Vec3s::Zero()).norm() : q.maxCoeff();
}

}  // namespace

// Apart, the separation returned is the largest face separation when a face axis separates the boxes, else
// that of the first separating edge axis: a lower bound of their distance, found without measuring the
// remaining axes.
Scalar boxBoxSeparation(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                        Witness& out) {
  const Box& b1 = static_cast<const Box&>(s1);
  const Box& b2 = static_cast<const Box&>(s2);
  const Matrix3s& R1 = tf1.getRotation();
  const Matrix3s R = R1.transpose() * tf2.getRotation();
  const Vec3s t = R1.transpose() * (tf2.getTranslation() - tf1.getTranslation());
  Vec3s n;
  int kind;
  const Scalar separation = separatingAxes(R, t, b1.halfSide, b2.halfSide, n, kind);
  if (separation > 0) return separation;
  const Scalar depth = -separation;
  const Vec3s p1 = deepestPoint(R, t, b1.halfSide, b2.halfSide, n, kind, depth);
  out.distance = -depth;
  out.normal = R1 * n;
  out.p1 = tf1.transform(p1);
  out.p2 = out.p1 - depth * out.normal;
  return separation;
}

// GJK's answer stands when it proves itself: its points on the boxes (a distance from above) and the
// boxes' gap along its normal (a distance from below) agree with its distance to the tolerance, which is no
// less than the axes' gap. Near contact it may not (a touching pair reported overlapping, points off the
// boxes): the features then answer, exactly. The tolerance is relative to the smaller box's shortest side:
// a long box's length would let a flat or small partner's answer through that far off.
void boxBoxApart(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
                 const GJKSolver& solver, Scalar separation, Witness& out) {
  const Vec3s& a = static_cast<const Box&>(s1).halfSide;
  const Vec3s& b = static_cast<const Box&>(s2).halfSide;
  gjkPair(s1, tf1, s2, tf2, solver, true, out);
  const Scalar tolerance = std::max(solver.gjk_tolerance * std::min(a.minCoeff(), b.minCoeff()),
                                    Scalar(1e-15) * (a.sum() + b.sum()));
  const Matrix3s& R1 = tf1.getRotation();
  const Matrix3s& R2 = tf2.getRotation();
  const Vec3s n1 = R1.transpose() * out.normal, n2 = R2.transpose() * out.normal;
  const Scalar below =
      out.normal.dot(tf2.getTranslation() - tf1.getTranslation()) - n1.cwiseAbs().dot(a) - n2.cwiseAbs().dot(b);
  const bool proved = out.distance >= separation && below >= out.distance - tolerance &&
                      boxGap(R1.transpose() * (out.p1 - tf1.getTranslation()), a) <= tolerance &&
                      boxGap(R2.transpose() * (out.p2 - tf2.getTranslation()), b) <= tolerance &&
                      std::abs(out.normal.norm() - 1) <= 1e-9;
  if (proved) return;
  const Matrix3s R = R1.transpose() * R2;
  const Vec3s t = R1.transpose() * (tf2.getTranslation() - tf1.getTranslation());
  Vec3s p1 = Vec3s::Zero(), p2 = Vec3s::Zero(), gap = Vec3s::Zero();
  const Scalar d = featureDistance(R, t, a, b, p1, p2, gap);
  // Never below the axes' gap: the verdict stays that of the axes, as collide gives it.
  out.distance = std::max(d, separation);
  out.p1 = tf1.transform(p1);
  out.p2 = tf1.transform(p2);
  // Apart by more than rounding, the normal is the gap's direction, unless an axis separates them more (a
  // small gap's direction is off by its rounding against its length, and tilted off parallel faces or
  // edges that much it cuts into both by the angle times their size); within rounding, the best axis.
  const Scalar rounding = coordinateRounding(a, b, t);
  Scalar along_gap = -kInf;
  Vec3s n = Vec3s::Zero();
  if (d > rounding) {
    n = gap / d;
    along_gap = n.dot(t) - n.cwiseAbs().dot(a) - (R.transpose() * n).cwiseAbs().dot(b);
  }
  if (along_gap < d - rounding) {
    Vec3s axis;
    int kind;
    if (separatingAxes(R, t, a, b, axis, kind, true) > along_gap) n = axis;
  }
  out.normal = R1 * n;
}

void boxBox(const ShapeBase& s1, const Transform3s& tf1, const ShapeBase& s2, const Transform3s& tf2,
            const GJKSolver& solver, bool compute_penetration, Witness& out) {
  // Grown boxes have rounded edges, beyond the separating axes: GJK handles them.
  if (s1.swept_sphere_radius > 0 || s2.swept_sphere_radius > 0)
    return gjkPair(s1, tf1, s2, tf2, solver, compute_penetration, out);
  const Scalar separation = boxBoxSeparation(s1, tf1, s2, tf2, out);
  if (separation > 0) boxBoxApart(s1, tf1, s2, tf2, solver, separation, out);
}

}  // namespace details
}  // namespace ostrel
