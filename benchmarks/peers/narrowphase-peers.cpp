// Narrow-phase and BVH queries beside the libraries a user would pick instead, on the same shapes, poses and
// tolerances: boolean collision of every convex pair kind against libccd's GJK intersection test, a mesh
// against a sphere against Bullet's btBvhTriangleMeshShape, a mesh against a mesh against Bullet's GImpact,
// and BVH distance at growing range against a plain loop over every triangle; the same on the CAD meshes of
// a robot arm (dart-doc's, or generated stand-ins). Each case first checks that
// the answers agree, then times both sides in alternating blocks (run it pinned: taskset -c N) and prints
// the median time per query and the ratio ours / theirs (below 1 is faster).
#include <btBulletCollisionCommon.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <BulletCollision/Gimpact/btGImpactShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <ccd/ccd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ostrel/bvh/bvh-model.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/mesh/load-mesh.hpp"

namespace {

using namespace ostrel;

// ---------------------------------------------------------------------------------------------- timing
double secondsPerCall(const std::function<void(int)>& f, int n) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f(i);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Timing {
  double ours, theirs;  ///< medians per call
  double ratio;         ///< median of the rounds' ratios ours / theirs: a slow phase of the machine falls on both
};

/// Both sides in alternating blocks of about 2 ms each (the order swapped every round), medians per call.
Timing sideBySide(const std::function<void(int)>& ours, const std::function<void(int)>& theirs, int rounds = 21) {
  auto block = [](const std::function<void(int)>& f) {
    int n = 1;
    while (secondsPerCall(f, n) * n < 2e-3 && n < (1 << 24)) n *= 2;
    return n;
  };
  const int n_ours = block(ours), n_theirs = block(theirs);
  std::vector<double> a, b, ratios;
  for (int r = 0; r < rounds; ++r) {
    if (r % 2) {
      a.push_back(secondsPerCall(ours, n_ours));
      b.push_back(secondsPerCall(theirs, n_theirs));
    } else {
      b.push_back(secondsPerCall(theirs, n_theirs));
      a.push_back(secondsPerCall(ours, n_ours));
    }
    ratios.push_back(a.back() / b.back());
  }
  return {median(a), median(b), median(ratios)};
}

int failures = 0;
/// The second argument: only the boolean cases whose name holds it run (a profile of one scene).
std::string case_filter;

void report(const std::string& name, const Timing& t, double target, const std::string& theirs) {
  const double ratio = t.ratio;
  std::printf("%-44s %10.3f us %10.3f us  %6.3f  (target <= %.2f vs %s)%s\n", name.c_str(), t.ours * 1e6,
              t.theirs * 1e6, ratio, target, theirs.c_str(), ratio <= target ? "" : "  ** above target");
}

void disagree(const std::string& what) {
  std::printf("ANSWERS DIFFER: %s\n", what.c_str());
  ++failures;
}

Matrix3s randomRotation(std::mt19937& rng) {
  std::normal_distribution<Scalar> g;
  return Eigen::Quaterniond(g(rng), g(rng), g(rng), g(rng)).normalized().toRotationMatrix();
}

// ------------------------------------------------------------------------------------------ the shapes
/// A convex shape for both libraries: ours, and its support function for libccd (written from the shape's
/// definition, in the shape's frame).
struct Kind {
  std::string name;
  std::shared_ptr<ShapeBase> shape;
  std::function<Vec3s(const Vec3s&)> support;
  Scalar radius;  // of a ball holding the shape
};

std::vector<Kind> kinds() {
  std::vector<Kind> k;
  k.push_back({"sphere", std::make_shared<Sphere>(0.5), [](const Vec3s& d) { return Vec3s(0.5 * d.normalized()); },
               0.5});
  const Vec3s half(0.4, 0.3, 0.5);
  k.push_back({"box", std::make_shared<Box>(0.8, 0.6, 1.0),
               [half](const Vec3s& d) {
                 return Vec3s(d[0] >= 0 ? half[0] : -half[0], d[1] >= 0 ? half[1] : -half[1],
                              d[2] >= 0 ? half[2] : -half[2]);
               },
               half.norm()});
  k.push_back({"capsule", std::make_shared<Capsule>(0.3, 0.8),
               [](const Vec3s& d) { return Vec3s(0.3 * d.normalized() + Vec3s(0, 0, d[2] >= 0 ? 0.4 : -0.4)); },
               0.7});
  auto disc = [](const Vec3s& d, Scalar r) {
    const Scalar n = std::hypot(d[0], d[1]);
    return n > 0 ? Vec3s(r * d[0] / n, r * d[1] / n, 0) : Vec3s(Vec3s::Zero());
  };
  k.push_back({"cylinder", std::make_shared<Cylinder>(0.35, 0.9),
               [disc](const Vec3s& d) { return Vec3s(disc(d, 0.35) + Vec3s(0, 0, d[2] >= 0 ? 0.45 : -0.45)); },
               std::hypot(0.35, 0.45)});
  k.push_back({"cone", std::make_shared<Cone>(0.4, 1.0),
               [disc](const Vec3s& d) {
                 const Vec3s apex(0, 0, 0.5), base = disc(d, 0.4) + Vec3s(0, 0, -0.5);
                 return apex.dot(d) >= base.dot(d) ? apex : base;
               },
               std::hypot(0.4, 0.5)});
  const Vec3s radii(0.5, 0.3, 0.4);
  k.push_back({"ellipsoid", std::make_shared<Ellipsoid>(radii[0], radii[1], radii[2]),
               [radii](const Vec3s& d) {
                 const Vec3s r2d = radii.cwiseProduct(radii).cwiseProduct(d);
                 return Vec3s(r2d / std::sqrt(d.dot(r2d)));
               },
               0.5});
  std::mt19937 rng(7);
  std::normal_distribution<Scalar> g;
  auto points = std::make_shared<std::vector<Vec3s>>();
  for (int i = 0; i < 30; ++i) points->push_back(Vec3s(g(rng), g(rng), g(rng)).normalized() * 0.5);
  auto convex = std::make_shared<Convex<Triangle>>(points, 30u, std::make_shared<std::vector<Triangle>>(), 0u);
  k.push_back({"convex", convex,
               [points](const Vec3s& d) {
                 Vec3s best = (*points)[0];
                 for (const Vec3s& p : *points)
                   if (p.dot(d) > best.dot(d)) best = p;
                 return best;
               },
               0.5});
  return k;
}

struct CcdBody {
  const Kind* kind;
  Transform3s tf;
};
void ccdSupport(const void* obj, const ccd_vec3_t* dir, ccd_vec3_t* out) {
  const CcdBody& b = *static_cast<const CcdBody*>(obj);
  const Vec3s d(dir->v[0], dir->v[1], dir->v[2]);
  const Vec3s v = b.tf.transform(b.kind->support(b.tf.getRotation().transpose() * d));
  ccdVec3Set(out, v[0], v[1], v[2]);
}

/// libccd's settings for every query here: our supports, at most 128 iterations.
ccd_t ccdSettings() {
  ccd_t ccd;
  CCD_INIT(&ccd);
  ccd.support1 = ccd.support2 = ccdSupport;
  ccd.max_iterations = 128;
  return ccd;
}

/// Checks that both libraries give the expected verdict at every pose, then times the boolean collision of
/// the pair over the poses in turns; returns the ratio ours / theirs.
double booleanScene(const std::string& name, const Kind& ka, const Kind& kb, const std::vector<Transform3s>& poses,
                    bool overlap, double target = 1.0) {
  ccd_t ccd = ccdSettings();
  const ComputeCollision collide(ka.shape.get(), kb.shape.get());
  CollisionRequest request;
  request.enable_contact = false;
  CollisionResult result;
  CcdBody a{&ka, Transform3s()}, b{&kb, Transform3s()};
  const int n = int(poses.size());
  for (int k = 0; k < n; ++k) {
    result.clear();
    const bool ours = collide(Transform3s(), poses[k], request, result) > 0;
    b.tf = poses[k];
    const bool theirs = ccdGJKIntersect(&a, &b, &ccd) != 0;
    if (ours != theirs || ours != overlap) disagree(name + " pose " + std::to_string(k));
  }
  int sink = 0;
  const Timing t = sideBySide(
      [&](int k) {
        result.clear();
        sink += int(collide(Transform3s(), poses[k % n], request, result));
      },
      [&](int k) {
        b.tf = poses[k % n];
        sink += ccdGJKIntersect(&a, &b, &ccd);
      });
  report(name, t, target, "libccd");
  if (sink < 0) std::printf("%d\n", sink);
  return t.ratio;
}

void booleanCollision() {
  std::printf("\nBoolean collision (contacts off) vs libccd ccdGJKIntersect, 64 poses per case\n");
  std::printf("%-44s %13s %13s %7s\n", "case", "ours", "libccd", "ratio");
  const std::vector<Kind> all = kinds();
  double worst = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i; j < all.size(); ++j)
      for (const bool overlap : {true, false}) {
        // Overlapping: centres 0.1 apart (every shape holds a ball of radius 0.3 about its centre); apart:
        // beyond both bounding balls.
        const Scalar centre = overlap ? 0.1 : (all[i].radius + all[j].radius) * 1.05;
        std::mt19937 rng(unsigned(100 * i + j));
        std::normal_distribution<Scalar> g;
        std::vector<Transform3s> poses;
        for (int k = 0; k < 64; ++k)
          poses.emplace_back(randomRotation(rng), Vec3s(g(rng), g(rng), g(rng)).normalized() * centre);
        const std::string name = all[i].name + "-" + all[j].name + (overlap ? " overlapping" : " apart");
        if (name.find(case_filter) == std::string::npos) continue;
        worst = std::max(worst, booleanScene(name, all[i], all[j], poses, overlap));
      }
  std::printf("worst ratio over every pair kind: %.3f\n", worst);
}

/// A capsule against a cylinder, overlapping, scene by scene: axes turned by a few degrees or less from
/// parallel (side by side, and capsule end on the cylinder's cap), shallow overlaps along random directions,
/// and deep ones (centres within 0.05). The capsule's core is a segment, the cylinder's side is straight:
/// near-parallel axes give GJK long thin simplices.
void capsuleCylinderScenes() {
  std::printf("\nCapsule against cylinder, overlapping, boolean collision vs libccd ccdGJKIntersect, by scene\n");
  const std::vector<Kind> all = kinds();
  const Kind& capsule = all[2];
  const Kind& cylinder = all[3];
  std::mt19937 rng(31);
  std::normal_distribution<Scalar> g;
  std::uniform_real_distribution<Scalar> u(0, 1);
  auto tilt = [&](Scalar max_angle) {
    const Vec3s axis = Vec3s(g(rng), g(rng), 0).normalized();
    return Matrix3s(Eigen::AngleAxisd(max_angle * u(rng), axis).matrix());
  };
  std::vector<Transform3s> side, cap, shallow, deep;
  for (int k = 0; k < 64; ++k) {
    // Side by side: radial offset below the sum of the radii (0.65), ends within the cylinder's length.
    const Scalar phi = 2 * M_PI * u(rng);
    const Scalar rho = 0.45 + 0.19 * u(rng);
    side.emplace_back(tilt(k % 4 ? 0.05 : 0.0), Vec3s(rho * std::cos(phi), rho * std::sin(phi), 0.6 * (u(rng) - 0.5)));
    // End on: the capsule's end cap (reaching 0.7 from its centre) pressed into the cylinder's cap (at 0.45).
    const Scalar r = 0.25 * std::sqrt(u(rng)), psi = 2 * M_PI * u(rng);
    cap.emplace_back(tilt(0.05), Vec3s(r * std::cos(psi), r * std::sin(psi), 1.14 - 0.1 * u(rng)));
    // Shallow: a random direction n, the capsule's support in -n put at the cylinder's support in n, moved
    // back by up to 0.01 along n.
    const Matrix3s R = randomRotation(rng);
    const Vec3s n = Vec3s(g(rng), g(rng), g(rng)).normalized();
    const Vec3s pa = cylinder.support(n), pb = R * capsule.support(R.transpose() * -n);
    shallow.emplace_back(R, Vec3s(pa - pb - (1e-4 + 0.01 * u(rng)) * n));
    deep.emplace_back(randomRotation(rng), Vec3s(g(rng), g(rng), g(rng)).normalized() * 0.05 * u(rng));
  }
  // The poses above place the capsule in the cylinder's frame; the queries take the capsule first.
  auto flip = [](std::vector<Transform3s> poses) {
    for (Transform3s& tf : poses) tf = tf.inverse();
    return poses;
  };
  double worst = 0;
  worst = std::max(worst, booleanScene("capsule-cylinder near-parallel, side", capsule, cylinder, flip(side), true, 1.5));
  worst = std::max(worst, booleanScene("capsule-cylinder near-parallel, on the cap", capsule, cylinder, flip(cap), true, 1.5));
  worst = std::max(worst, booleanScene("capsule-cylinder shallow (1e-4 to 1e-2)", capsule, cylinder, flip(shallow), true, 1.5));
  worst = std::max(worst, booleanScene("capsule-cylinder deep (centres < 0.05)", capsule, cylinder, flip(deep), true, 1.5));
  std::printf("worst capsule-cylinder scene: %.3f (target <= 1.5)\n", worst);
}

// ------------------------------------------------------------------------------------------- the meshes
/// A sphere of radius about `radius` with bumps, 2·rings·sectors triangles less the slivers at the poles.
struct BumpySphere {
  std::vector<Vec3s> vertices;
  std::vector<Triangle> triangles;
  BumpySphere(int rings, int sectors, Scalar radius) {
    for (int i = 0; i <= rings; ++i)
      for (int j = 0; j < sectors; ++j) {
        const Scalar th = M_PI * i / rings, ph = 2 * M_PI * j / sectors;
        const Scalar r = radius * (1 + 0.15 * std::sin(5 * th) * std::cos(4 * ph));
        vertices.emplace_back(r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph), r * std::cos(th));
      }
    for (int i = 0; i < rings; ++i)
      for (int j = 0; j < sectors; ++j) {
        const unsigned a = i * sectors + j, b = i * sectors + (j + 1) % sectors;
        if (i > 0) triangles.emplace_back(a, b, b + sectors);
        if (i + 1 < rings) triangles.emplace_back(a, b + sectors, a + sectors);
      }
  }
  std::shared_ptr<BVHModel<OBBRSS>> model() const {
    auto m = std::make_shared<BVHModel<OBBRSS>>();
    m->beginModel();
    m->addSubModel(vertices, triangles);
    m->endModel();
    return m;
  }
  Scalar diagonal() const {
    Vec3s lo = vertices[0], hi = vertices[0];
    for (const Vec3s& v : vertices) lo = lo.cwiseMin(v), hi = hi.cwiseMax(v);
    return (hi - lo).norm();
  }
};

/// Bullet's view of the same triangles (its arrays are kept here, it only points at them).
struct BulletMesh {
  std::vector<int> indices;
  std::vector<btScalar> coordinates;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  template <typename Mesh>
  explicit BulletMesh(const Mesh& m) {
    for (const Triangle& t : m.triangles)
      for (int k = 0; k < 3; ++k) indices.push_back(int(t[k]));
    for (const Vec3s& v : m.vertices)
      for (int k = 0; k < 3; ++k) coordinates.push_back(v[k]);
    array = std::make_unique<btTriangleIndexVertexArray>(int(m.triangles.size()), indices.data(), 3 * sizeof(int),
                                                         int(m.vertices.size()), coordinates.data(),
                                                         3 * sizeof(btScalar));
  }
};

btTransform toBullet(const Transform3s& tf) {
  const Matrix3s& R = tf.getRotation();
  const Vec3s& t = tf.getTranslation();
  return btTransform(btMatrix3x3(R(0, 0), R(0, 1), R(0, 2), R(1, 0), R(1, 1), R(1, 2), R(2, 0), R(2, 1), R(2, 2)),
                     btVector3(t[0], t[1], t[2]));
}

/// One persistent Bullet pair: the algorithm is found once and run on every query, its manifolds emptied
/// after each, as a query that keeps no contact from one call to the next.
struct BulletPair {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btCollisionObject a, b;
  btDispatcherInfo info;
  btCollisionObjectWrapper wa, wb;
  btCollisionAlgorithm* algorithm = nullptr;
  BulletPair(btCollisionShape* sa, btCollisionShape* sb, bool gimpact)
      : wa(nullptr, sa, &a, a.getWorldTransform(), -1, -1), wb(nullptr, sb, &b, b.getWorldTransform(), -1, -1) {
    if (gimpact) btGImpactCollisionAlgorithm::registerAlgorithm(&dispatcher);
    a.setCollisionShape(sa);
    b.setCollisionShape(sb);
    algorithm = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  }
  ~BulletPair() {
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
  }
  /// Number of contact points at distance <= 0 with b placed at tf.
  int collide(const btTransform& tf) {
    b.setWorldTransform(tf);
    btManifoldResult result(&wa, &wb);
    algorithm->processCollision(&wa, &wb, info, &result);
    int n = 0;
    btManifoldArray manifolds;
    algorithm->getAllContactManifolds(manifolds);
    for (int m = 0; m < manifolds.size(); ++m) {
      for (int p = 0; p < manifolds[m]->getNumContacts(); ++p) n += manifolds[m]->getContactPoint(p).getDistance() <= 0;
      manifolds[m]->clearManifold();
    }
    return n;
  }
};

/// Distance from p to the triangle (a, b, c): the closest point by the Voronoi regions of its features.
Scalar pointTriangle(const Vec3s& p, const Vec3s& a, const Vec3s& b, const Vec3s& c) {
  const Vec3s ab = b - a, ac = c - a, ap = p - a;
  const Scalar d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return ap.norm();
  const Vec3s bp = p - b;
  const Scalar d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return bp.norm();
  const Scalar vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return (p - (a + ab * (d1 / (d1 - d3)))).norm();
  const Vec3s cp = p - c;
  const Scalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return cp.norm();
  const Scalar vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return (p - (a + ac * (d2 / (d2 - d6)))).norm();
  const Scalar va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
    return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).norm();
  const Scalar denom = 1 / (va + vb + vc);
  return (p - (a + ab * (vb * denom) + ac * (vc * denom))).norm();
}

void bvhDistanceByRange(const BumpySphere& mesh) {
  const auto model = mesh.model();
  const Scalar radius = 0.1, diagonal = mesh.diagonal();
  const Sphere sphere(radius);
  std::printf("\nBVH distance, sphere (r %.2f) against %zu triangles, vs a plain loop over every triangle\n", radius,
              mesh.triangles.size());
  std::printf("%-44s %13s %13s %7s\n", "range (mesh diagonals)", "ours", "loop", "ratio");
  const ComputeDistance f(model.get(), &sphere);
  DistanceRequest request;
  DistanceResult result;
  double at_near = 0;
  for (const Scalar range : {0.3, 1., 3., 10., 100.}) {
    std::mt19937 rng(5);
    std::normal_distribution<Scalar> g;
    std::vector<Transform3s> poses;
    for (int k = 0; k < 64; ++k)
      poses.emplace_back(randomRotation(rng), Vec3s(g(rng), g(rng), g(rng)).normalized() * (1.15 + range * diagonal));
    auto loop = [&](const Vec3s& p) {
      Scalar best = std::numeric_limits<Scalar>::infinity();
      for (const Triangle& t : mesh.triangles)
        best = std::min(best, pointTriangle(p, mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]));
      return best - radius;
    };
    for (int k = 0; k < 64; ++k) {
      const Scalar ours = f(Transform3s(), poses[k], request, result);
      const Scalar theirs = loop(poses[k].getTranslation());
      if (!(std::abs(ours - theirs) <= 1e-9 * std::max(Scalar(1), theirs)))
        disagree("distance at range " + std::to_string(range) + ": " + std::to_string(ours) + " vs " +
                 std::to_string(theirs));
    }
    Scalar sink = 0;
    const Timing t = sideBySide([&](int k) { sink += f(Transform3s(), poses[k & 63], request, result); },
                                [&](int k) { sink += loop(poses[k & 63].getTranslation()); }, 11);
    report("range " + std::to_string(range).substr(0, 5), t, 0.2, "loop");
    if (range == 0.3)
      at_near = t.ours;
    else
      std::printf("%-44s %10.3f    (target <= 2 vs range 0.3)%s\n", "  cost / cost at range 0.3", t.ours / at_near,
                  t.ours / at_near <= 2 ? "" : "  ** above target");
    if (sink == 42) std::printf(" ");
  }
}

/// Distance between the segments [p0, p1] and [q0, q1] (clamped closest parameters, parallel segments included).
Scalar segmentSegment(const Vec3s& p0, const Vec3s& p1, const Vec3s& q0, const Vec3s& q1) {
  const Vec3s d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const Scalar a = d1.squaredNorm(), e = d2.squaredNorm(), f = d2.dot(r), c = d1.dot(r), b = d1.dot(d2);
  const Scalar denom = a * e - b * b;
  Scalar s = denom > 0 ? std::clamp((b * f - c * e) / denom, Scalar(0), Scalar(1)) : 0;
  Scalar t = (b * s + f) / e;
  if (t < 0) t = 0, s = std::clamp(-c / a, Scalar(0), Scalar(1));
  else if (t > 1) t = 1, s = std::clamp((b - c) / a, Scalar(0), Scalar(1));
  return (p0 + d1 * s - q0 - d2 * t).norm();
}

/// Distance between two triangles that do not cross: the least over each vertex against the other triangle
/// and each pair of edges.
Scalar triangleTriangle(const Vec3s* p, const Vec3s* q) {
  Scalar best = std::numeric_limits<Scalar>::infinity();
  for (int i = 0; i < 3; ++i) {
    best = std::min(best, pointTriangle(p[i], q[0], q[1], q[2]));
    best = std::min(best, pointTriangle(q[i], p[0], p[1], p[2]));
    for (int j = 0; j < 3; ++j) best = std::min(best, segmentSegment(p[i], p[(i + 1) % 3], q[j], q[(j + 1) % 3]));
  }
  return best;
}

/// A box of 12 triangles, the size of a robot link.
struct BoxMesh {
  std::vector<Vec3s> vertices;
  std::vector<Triangle> triangles;
  explicit BoxMesh(const Vec3s& half) {
    for (int k = 0; k < 8; ++k)
      vertices.emplace_back(k & 1 ? half[0] : -half[0], k & 2 ? half[1] : -half[1], k & 4 ? half[2] : -half[2]);
    const unsigned faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    for (const auto& f : faces) {
      triangles.emplace_back(f[0], f[1], f[2]);
      triangles.emplace_back(f[0], f[2], f[3]);
    }
  }
};

void meshMeshDistanceByRange() {
  const BumpySphere big(90, 137, 1.0);
  const BoxMesh link(Vec3s(0.1, 0.04, 0.03));
  auto small = std::make_shared<BVHModel<OBBRSS>>();
  small->beginModel();
  small->addSubModel(link.vertices, link.triangles);
  small->endModel();
  const auto model = big.model();
  const Scalar diagonal = big.diagonal();
  std::printf("\nBVH distance, mesh (%zu triangles) against mesh (%zu), vs a plain loop over every pair of triangles\n",
              link.triangles.size(), big.triangles.size());
  std::printf("%-44s %13s %13s %7s\n", "range (large mesh diagonals)", "ours", "loop", "ratio");
  const ComputeDistance f(model.get(), small.get());
  DistanceRequest request;
  DistanceResult result;
  auto loop = [&](const Transform3s& tf) {
    Scalar best = std::numeric_limits<Scalar>::infinity();
    for (const Triangle& s : link.triangles) {
      const Vec3s p[3] = {tf.transform(link.vertices[s[0]]), tf.transform(link.vertices[s[1]]),
                          tf.transform(link.vertices[s[2]])};
      for (const Triangle& t : big.triangles) {
        const Vec3s q[3] = {big.vertices[t[0]], big.vertices[t[1]], big.vertices[t[2]]};
        best = std::min(best, triangleTriangle(p, q));
      }
    }
    return best;
  };
  double at_touch = 0;
  for (const Scalar range : {0., 0.1, 1., 10., 100.}) {
    // Range 0: the link 1.4 cm from the surface, moved along a radius until it is; the others from the
    // bounding sphere.
    std::mt19937 rng(21);
    std::normal_distribution<Scalar> g;
    std::vector<Transform3s> poses;
    while (poses.size() < 16) {
      const Matrix3s R = randomRotation(rng);
      const Vec3s dir = Vec3s(g(rng), g(rng), g(rng)).normalized();
      Scalar c = 1.3 + range * diagonal;
      for (int it = 0; range == 0 && it < 60; ++it) {
        const Scalar d = f(Transform3s(), Transform3s(R, dir * c), request, result);
        if (std::abs(d - 0.014) < 1e-4) break;
        c += 0.014 - d;
      }
      if (f(Transform3s(), Transform3s(R, dir * c), request, result) > 0.01) poses.emplace_back(R, dir * c);
    }
    for (const Transform3s& tf : poses) {
      const Scalar ours = f(Transform3s(), tf, request, result), theirs = loop(tf);
      if (!(std::abs(ours - theirs) <= 1e-9 * std::max(Scalar(1), theirs)))
        disagree("mesh-mesh distance at range " + std::to_string(range) + ": " + std::to_string(ours) + " vs " +
                 std::to_string(theirs));
    }
    Scalar sink = 0;
    const Timing t = sideBySide([&](int k) { sink += f(Transform3s(), poses[k & 15], request, result); },
                                [&](int k) { sink += loop(poses[k & 15]); }, 7);
    report(range == 0 ? std::string("touching (1.4 cm)") : "range " + std::to_string(range).substr(0, 5), t, 0.2,
           "loop");
    if (range == 0)
      at_touch = t.ours;
    else
      std::printf("%-44s %10.3f    (target <= 2 vs touching)%s\n", "  cost / cost touching", t.ours / at_touch,
                  t.ours / at_touch <= 2 ? "" : "  ** above target");
    if (sink == 42) std::printf(" ");
  }
}

/// A sphere beside the mesh, collide against Bullet's btBvhTriangleMeshShape: near but apart (gaps 0.005 to
/// 0.05), and touching (overlaps 0.0005 to 0.005), each scene with contacts on and off.
void meshSphere(const BumpySphere& mesh) {
  std::printf("\nMesh against a sphere (r 0.1) near the surface, collide vs Bullet btBvhTriangleMeshShape\n");
  const auto model = mesh.model();
  const Sphere sphere(0.1);
  const ComputeCollision collide(model.get(), &sphere);
  const ComputeDistance distance(model.get(), &sphere);
  CollisionRequest request;
  CollisionResult result;
  DistanceRequest drequest;
  DistanceResult dresult;
  BulletMesh arrays(mesh);
  btBvhTriangleMeshShape bt_mesh(arrays.array.get(), true);
  bt_mesh.setMargin(0);
  btSphereShape bt_sphere(0.1);
  BulletPair pair(&bt_mesh, &bt_sphere, false);
  for (const bool touching : {false, true}) {
    // Poses close to the surface: the sphere moved along a radius until its signed distance is the one chosen.
    std::mt19937 rng(9);
    std::normal_distribution<Scalar> g;
    std::uniform_real_distribution<Scalar> gap(touching ? -0.005 : 0.005, touching ? -0.0005 : 0.05);
    std::vector<Transform3s> poses;
    while (poses.size() < 64) {
      const Vec3s dir = Vec3s(g(rng), g(rng), g(rng)).normalized();
      const Scalar want = gap(rng);
      Scalar c = 1.3;
      for (int it = 0; it < 60; ++it) {
        const Scalar d = distance(Transform3s(), Transform3s(Vec3s(dir * c)), drequest, dresult);
        if (std::abs(d - want) < 1e-5) break;
        c += want - d;
      }
      const Scalar d = distance(Transform3s(), Transform3s(Vec3s(dir * c)), drequest, dresult);
      if (touching ? d < -4e-4 : d > 0.004) poses.emplace_back(randomRotation(rng), dir * c);
    }
    std::vector<btTransform> bt_poses;
    for (const Transform3s& tf : poses) bt_poses.push_back(toBullet(tf));
    const std::string scene = touching ? "touching" : "apart";
    for (int k = 0; k < 64; ++k) {
      result.clear();
      const bool ours = collide(Transform3s(), poses[k], request, result) > 0;
      const bool theirs = pair.collide(bt_poses[k]) > 0;
      if (ours != touching || theirs != touching)
        disagree("mesh-sphere pose " + std::to_string(k) + " should be " + scene);
    }
    int sink = 0;
    for (const bool contacts : {true, false}) {
      request.enable_contact = contacts;
      const Timing t = sideBySide(
          [&](int k) {
            result.clear();
            sink += int(collide(Transform3s(), poses[k & 63], request, result));
          },
          [&](int k) { sink += pair.collide(bt_poses[k & 63]); });
      report("mesh-sphere " + scene + ", contacts " + (contacts ? "on" : "off"), t, 1.0, "Bullet");
    }
    if (sink < 0) std::printf(" ");
  }
}


// -------------------------------------------------------------------------------------------- CAD meshes
// The links of a robot as their makers export them: Debian's dart-doc holds a 7-link arm's STL files (wam5.STL:
// 11,980 triangles, 0.13 m across, flat faces of hundreds of coplanar slivers, fillets of tiny triangles).
// Without dart-doc a generated link of the same make stands in for each.
const char* kWamMeshes = "/usr/share/doc/dart/data/urdf/wam/meshes/wam/";

/// A mesh of a file, or the generated stand-in: its triangles, its model, and its bounding box.
struct CadMesh {
  std::string name;
  std::vector<Vec3s> vertices;
  std::vector<Triangle> triangles;
  std::shared_ptr<BVHModel<OBBRSS>> model() const {
    auto m = std::make_shared<BVHModel<OBBRSS>>();
    m->beginModel();
    m->addSubModel(vertices, triangles);
    m->endModel();
    return m;
  }
  Vec3s lower() const {
    Vec3s lo = vertices[0];
    for (const Vec3s& v : vertices) lo = lo.cwiseMin(v);
    return lo;
  }
  Vec3s upper() const {
    Vec3s hi = vertices[0];
    for (const Vec3s& v : vertices) hi = hi.cwiseMax(v);
    return hi;
  }
  Vec3s centre() const { return (lower() + upper()) / 2; }
  Scalar diagonal() const { return (upper() - lower()).norm(); }
};

/// A stand-in link: a cylinder along z (radius r, height h) whose rims are rounded by fillets of radius f,
/// its caps fans of slivers from a small inner ring, `around` segments round; about 12,000 triangles at 150.
CadMesh generatedLink(Scalar r, Scalar h, Scalar f, int around, int fillet_rings) {
  CadMesh m;
  m.name = "generated link";
  auto ring = [&](Scalar radius, Scalar z) {
    const unsigned first = unsigned(m.vertices.size());
    for (int j = 0; j < around; ++j) {
      const Scalar phi = 2 * M_PI * j / around;
      m.vertices.emplace_back(radius * std::cos(phi), radius * std::sin(phi), z);
    }
    return first;
  };
  auto band = [&](unsigned lo, unsigned hi) {  // quads between two rings, split in two
    for (int j = 0; j < around; ++j) {
      const unsigned a = lo + j, b = lo + (j + 1) % around, c = hi + (j + 1) % around, d = hi + j;
      m.triangles.emplace_back(a, b, c);
      m.triangles.emplace_back(a, c, d);
    }
  };
  std::vector<unsigned> rings;
  rings.push_back(ring(0.02 * r, 0));  // the bottom cap's inner ring
  for (int k = 0; k <= fillet_rings; ++k) {  // bottom fillet, from the cap to the side
    const Scalar t = 0.5 * M_PI * k / fillet_rings;
    rings.push_back(ring(r - f + f * std::sin(t), f - f * std::cos(t)));
  }
  for (int k = 0; k <= fillet_rings; ++k) {  // top fillet, from the side to the cap
    const Scalar t = 0.5 * M_PI * k / fillet_rings;
    rings.push_back(ring(r - f + f * std::cos(t), h - f + f * std::sin(t)));
  }
  rings.push_back(ring(0.02 * r, h));  // the top cap's inner ring
  for (std::size_t k = 0; k + 1 < rings.size(); ++k) band(rings[k], rings[k + 1]);
  // The inner rings closed by fans about the axis.
  for (const auto& [inner, z] : {std::make_pair(rings.front(), Scalar(0)), std::make_pair(rings.back(), h)}) {
    const unsigned centre = unsigned(m.vertices.size());
    m.vertices.emplace_back(0, 0, z);
    for (int j = 0; j < around; ++j) m.triangles.emplace_back(centre, inner + (j + 1) % around, inner + j);
  }
  return m;
}

/// A link of the arm from dart-doc when installed, else the generated stand-in.
CadMesh cadMesh(const std::string& file) {
  const std::string path = std::string(kWamMeshes) + file;
  if (std::ifstream(path).good()) {
    const MeshGeometry g = loadMesh(path);
    return CadMesh{file, g.vertices, g.triangles};
  }
  CadMesh m = generatedLink(0.045, 0.05, 0.004, 150, 19);
  m.name = file + " (not installed: " + m.name + ")";
  return m;
}

/// A sphere beside a CAD mesh, collide against Bullet's btBvhTriangleMeshShape (margin 0), as a user's obstacle
/// meets a link: the sphere (radius 5 mm) moved along a random direction from the mesh's centre until its
/// distance is the one drawn, touching (overlaps 0.05 to 0.5 mm) or apart by 1 to 2 mm, 1 to 2 cm (two to
/// four radii, within the link's box), 5 to 10 cm (mostly beyond it); and anywhere about the link, apart: its
/// centre drawn in the link's box grown by half its size on every side, kept when it does not touch (a third
/// of them within the box, in the link's hollows, the others beside it). ComputeCollision, and the free
/// function collide() (which picks the pair's routine and builds its solver on every call), against one
/// persistent Bullet algorithm.
void cadMeshSphere(const CadMesh& mesh) {
  std::printf("\nSphere (r 5 mm) beside %s (%zu triangles, %.3f m across), collide vs Bullet btBvhTriangleMeshShape\n",
              mesh.name.c_str(), mesh.triangles.size(), mesh.diagonal());
  const auto model = mesh.model();
  const Scalar radius = 0.005;
  const Sphere sphere(radius);
  const ComputeCollision collide(model.get(), &sphere);
  const ComputeDistance distance(model.get(), &sphere);
  BulletMesh arrays(mesh);
  btBvhTriangleMeshShape bt_mesh(arrays.array.get(), true);
  bt_mesh.setMargin(0);
  btSphereShape bt_sphere(radius);
  BulletPair pair(&bt_mesh, &bt_sphere, false);
  const Vec3s centre = mesh.centre();
  struct Scene {
    const char* name;
    Scalar lo, hi;  // the gaps drawn; none for a sphere anywhere about the link
  };
  const Vec3s lower = mesh.lower(), upper = mesh.upper();
  for (const Scene& scene : {Scene{"touching (0.05-0.5 mm deep)", -5e-4, -5e-5}, Scene{"apart 1-2 mm", 1e-3, 2e-3},
                             Scene{"apart 1-2 cm", 1e-2, 2e-2}, Scene{"apart 5-10 cm", 5e-2, 1e-1},
                             Scene{"anywhere about the link, apart", 0, 0}}) {
    std::mt19937 rng(9);
    std::normal_distribution<Scalar> g;
    std::uniform_real_distribution<Scalar> gap(scene.lo, scene.hi), unit(0, 1);
    DistanceRequest drequest;
    DistanceResult dresult;
    std::vector<Transform3s> poses;
    while (scene.hi == 0 && poses.size() < 64) {
      Vec3s p;
      for (int k = 0; k < 3; ++k) p[k] = lower[k] + (2 * unit(rng) - 0.5) * (upper[k] - lower[k]);
      if (distance(Transform3s(), Transform3s(p), drequest, dresult) > 1e-6) poses.emplace_back(randomRotation(rng), p);
    }
    while (poses.size() < 64) {
      const Vec3s dir = Vec3s(g(rng), g(rng), g(rng)).normalized();
      const Scalar want = gap(rng);
      Scalar c = mesh.diagonal();
      for (int it = 0; it < 80; ++it) {
        const Scalar d = distance(Transform3s(), Transform3s(Vec3s(centre + dir * c)), drequest, dresult);
        if (std::abs(d - want) < 1e-7) break;
        c += want - d;
      }
      const Scalar d = distance(Transform3s(), Transform3s(Vec3s(centre + dir * c)), drequest, dresult);
      if (scene.lo < 0 ? d < 0.5 * scene.hi : d > 0.5 * scene.lo) poses.emplace_back(randomRotation(rng), Vec3s(centre + dir * c));
    }
    std::vector<btTransform> bt_poses;
    for (const Transform3s& tf : poses) bt_poses.push_back(toBullet(tf));
    const bool touching = scene.lo < 0;
    for (const bool contacts : touching ? std::vector<bool>{true, false} : std::vector<bool>{false}) {
      CollisionRequest request;
      request.enable_contact = contacts;
      CollisionResult result;
      for (int k = 0; k < 64; ++k) {
        result.clear();
        const bool ours = collide(Transform3s(), poses[k], request, result) > 0;
        result.clear();
        const bool free_ours = ostrel::collide(model.get(), Transform3s(), &sphere, poses[k], request, result) > 0;
        const bool theirs = pair.collide(bt_poses[k]) > 0;
        if (ours != touching || free_ours != touching || theirs != touching)
          disagree(mesh.name + " sphere pose " + std::to_string(k) + " should be " + (touching ? "touching" : "apart"));
      }
      int sink = 0;
      const std::string name = std::string("sphere ") + scene.name + (touching ? contacts ? ", contacts on" : ", contacts off" : "");
      const Timing functor = sideBySide(
          [&](int k) {
            result.clear();
            sink += int(collide(Transform3s(), poses[k & 63], request, result));
          },
          [&](int k) { sink += pair.collide(bt_poses[k & 63]); });
      report(name, functor, 1.0, "Bullet");
      const Timing free = sideBySide(
          [&](int k) {
            result.clear();
            sink += int(ostrel::collide(model.get(), Transform3s(), &sphere, poses[k & 63], request, result));
          },
          [&](int k) { sink += pair.collide(bt_poses[k & 63]); });
      report("  the same by collide()", free, 1.0, "Bullet");
      if (sink < 0) std::printf(" ");
    }
  }
}

/// Two CAD meshes whose world boxes overlap but which do not touch (1 to 10 mm apart), contacts off, against
/// Bullet's GImpact (margin 0): the second mesh turned at random and moved along a random direction from the
/// first one's centre until its distance is the one drawn, kept when the two boxes overlap.
void cadMeshMesh(const CadMesh& a, const CadMesh& b) {
  const auto ma = a.model(), mb = b.model();
  const ComputeCollision collide(ma.get(), mb.get());
  const ComputeDistance distance(ma.get(), mb.get());
  BulletMesh arrays_a(a), arrays_b(b);
  btGImpactMeshShape gi_a(arrays_a.array.get()), gi_b(arrays_b.array.get());
  gi_a.setMargin(0);
  gi_b.setMargin(0);
  gi_a.updateBound();
  gi_b.updateBound();
  BulletPair pair(&gi_a, &gi_b, true);
  std::mt19937 rng(13);
  std::normal_distribution<Scalar> g;
  std::uniform_real_distribution<Scalar> gap(1e-3, 1e-2);
  DistanceRequest drequest;
  DistanceResult dresult;
  const Vec3s lo_a = a.lower(), hi_a = a.upper();
  std::vector<Transform3s> poses;
  std::vector<btTransform> bt_poses;
  while (poses.size() < 32) {
    const Matrix3s R = randomRotation(rng);
    const Vec3s dir = Vec3s(g(rng), g(rng), g(rng)).normalized();
    const Scalar want = gap(rng);
    Scalar c = (a.diagonal() + b.diagonal()) / 2;
    Transform3s tf;
    for (int it = 0; it < 60; ++it) {
      tf = Transform3s(R, Vec3s(a.centre() + dir * c - R * b.centre()));
      const Scalar d = distance(Transform3s(), tf, drequest, dresult);
      if (std::abs(d - want) < 1e-7) break;
      c += want - d;
    }
    Vec3s lo_b = tf.transform(b.vertices[0]), hi_b = lo_b;
    for (const Vec3s& v : b.vertices) {
      const Vec3s w = tf.transform(v);
      lo_b = lo_b.cwiseMin(w);
      hi_b = hi_b.cwiseMax(w);
    }
    const bool boxes_overlap = (lo_a.array() <= hi_b.array()).all() && (lo_b.array() <= hi_a.array()).all();
    if (boxes_overlap && distance(Transform3s(), tf, drequest, dresult) > 5e-4) {
      poses.push_back(tf);
      bt_poses.push_back(toBullet(tf));
    }
  }
  CollisionRequest request;
  request.enable_contact = false;
  CollisionResult result;
  for (int k = 0; k < 32; ++k) {
    result.clear();
    if (collide(Transform3s(), poses[k], request, result) > 0 || pair.collide(bt_poses[k]) > 0)
      disagree(a.name + "-" + b.name + " pose " + std::to_string(k) + " should be apart");
  }
  int sink = 0;
  const Timing t = sideBySide(
      [&](int k) {
        result.clear();
        sink += int(collide(Transform3s(), poses[k & 31], request, result));
      },
      [&](int k) { sink += pair.collide(bt_poses[k & 31]); }, 11);
  report(a.name + " - " + b.name + " (" + std::to_string(a.triangles.size()) + ", " + std::to_string(b.triangles.size()) + ")", t,
         1.0, "GImpact");
  if (sink < 0) std::printf(" ");
}

/// BVH distance of a sphere (r 5 mm) from a CAD mesh at 0.3 and 100 diagonals from its box (64 random
/// directions), and far along the mesh's +z and -z, where a flat face of coplanar slivers and the fillets
/// round it all lie within a hair of the nearest distance.
void cadDistanceByRange(const CadMesh& mesh) {
  const auto model = mesh.model();
  const Sphere sphere(0.005);
  const ComputeDistance f(model.get(), &sphere);
  DistanceRequest request;
  DistanceResult result;
  std::printf("\nBVH distance, sphere (r 5 mm) against %s (%zu triangles), far / near\n", mesh.name.c_str(),
              mesh.triangles.size());
  const Vec3s centre = mesh.centre();
  const Scalar diagonal = mesh.diagonal();
  auto posesAt = [&](Scalar range, int axis) {
    std::mt19937 rng(5);
    std::normal_distribution<Scalar> g;
    std::vector<Transform3s> poses;
    for (int k = 0; k < 64; ++k) {
      const Vec3s dir = axis == 0 ? Vec3s(g(rng), g(rng), g(rng)).normalized() : Vec3s(0, 0, axis);
      poses.emplace_back(Vec3s(centre + dir * (diagonal / 2 + range * diagonal)));
    }
    return poses;
  };
  for (const int axis : {0, 1, -1}) {
    const auto near = posesAt(0.3, axis), far = posesAt(100, axis);
    Scalar sink = 0;
    const Timing t = sideBySide([&](int k) { sink += f(Transform3s(), far[k & 63], request, result); },
                                [&](int k) { sink += f(Transform3s(), near[k & 63], request, result); }, 11);
    const char* where = axis == 0 ? "random directions" : axis > 0 ? "along +z" : "along -z";
    std::printf("%-44s %10.3f us %10.3f us  %6.3f  (target <= 2 vs 0.3 diagonals)%s\n",
                (std::string("100 / 0.3 diagonals, ") + where).c_str(), t.ours * 1e6, t.theirs * 1e6, t.ratio,
                t.ratio <= 2 ? "" : "  ** above target");
    if (sink == 42) std::printf(" ");
  }
}

void cadMeshes() {
  const CadMesh wam5 = cadMesh("wam5.STL");
  cadMeshSphere(wam5);
  cadDistanceByRange(wam5);
  std::printf("\nCAD meshes against each other, world boxes overlapping, 1-10 mm apart, contacts off, vs Bullet GImpact\n");
  const CadMesh wam6 = cadMesh("wam6.STL"), base = cadMesh("wam_base.STL"), wam1 = cadMesh("wam1.STL");
  cadMeshMesh(wam5, wam5);
  cadMeshMesh(wam5, wam6);
  cadMeshMesh(wam6, wam6);
  cadMeshMesh(base, wam1);
}

void meshMesh(const BumpySphere& big) {
  const BumpySphere small(20, 30, 0.5);
  std::printf("\nMesh (%zu triangles) against mesh (%zu), contacts off, vs Bullet GImpact\n", big.triangles.size(),
              small.triangles.size());
  const auto a = big.model(), b = small.model();
  const ComputeCollision collide(a.get(), b.get());
  CollisionRequest request;
  request.enable_contact = false;
  CollisionResult result;
  BulletMesh arrays_a(big), arrays_b(small);
  btGImpactMeshShape gi_a(arrays_a.array.get()), gi_b(arrays_b.array.get());
  gi_a.setMargin(0);
  gi_b.setMargin(0);
  gi_a.updateBound();
  gi_b.updateBound();
  BulletPair pair(&gi_a, &gi_b, true);
  for (const bool overlap : {true, false}) {
    std::mt19937 rng(13);
    std::normal_distribution<Scalar> g;
    std::vector<Transform3s> poses;
    std::vector<btTransform> bt_poses;
    for (int k = 0; k < 32; ++k) {
      poses.emplace_back(randomRotation(rng), Vec3s(g(rng), g(rng), g(rng)).normalized() * (overlap ? 1.2 : 1.9));
      bt_poses.push_back(toBullet(poses.back()));
    }
    for (int k = 0; k < 32; ++k) {
      result.clear();
      const bool ours = collide(Transform3s(), poses[k], request, result) > 0;
      const bool theirs = pair.collide(bt_poses[k]) > 0;
      if (ours != theirs) disagree("mesh-mesh pose " + std::to_string(k));
    }
    int sink = 0;
    const Timing t = sideBySide(
        [&](int k) {
          result.clear();
          sink += int(collide(Transform3s(), poses[k & 31], request, result));
        },
        [&](int k) { sink += pair.collide(bt_poses[k & 31]); }, 11);
    report(std::string("mesh-mesh ") + (overlap ? "overlapping" : "apart"), t, 1.0, "GImpact");
    if (sink < 0) std::printf(" ");
  }
}


// ------------------------------------------------------------------------------------------ near contact
/// Bullet's ellipsoid: it has none, so a convex shape of its own support function (margin 0).
class BulletEllipsoid : public btConvexInternalShape {
 public:
  explicit BulletEllipsoid(const btVector3& radii) : radii_(radii) {
    m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
    setMargin(0);
  }
  btVector3 localGetSupportingVertexWithoutMargin(const btVector3& d) const override {
    const btVector3 r2d = radii_ * radii_ * d;
    const btScalar n = std::sqrt(d.dot(r2d));
    return n > 0 ? r2d / n : btVector3(radii_[0], 0, 0);
  }
  void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* v, btVector3* out, int n) const override {
    for (int i = 0; i < n; ++i) out[i] = localGetSupportingVertexWithoutMargin(v[i]);
  }
  void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setZero(); }
  const char* getName() const override { return "ellipsoid"; }

 private:
  btVector3 radii_;
};

/// A kind of kinds() at a scale, for the three libraries: our shape, Bullet's (collision margin 0, so that
/// both are the same solid; a sphere's and a capsule's margin is their radius) and libccd's support.
struct ScaledKind {
  std::string name;
  std::shared_ptr<ShapeBase> ours;
  std::unique_ptr<btConvexShape> bullet;
  Kind ccd;
};

ScaledKind scaledKind(const Kind& k, Scalar s) {
  ScaledKind out;
  out.name = k.name;
  out.ccd = k;
  const auto support = k.support;
  out.ccd.support = [support, s](const Vec3s& d) { return Vec3s(s * support(d)); };
  out.ccd.radius = s * k.radius;
  auto zeroMargin = [](btConvexShape* shape) {
    shape->setMargin(0);
    return std::unique_ptr<btConvexShape>(shape);
  };
  if (k.name == "sphere") {
    out.ours = std::make_shared<Sphere>(0.5 * s);
    out.bullet = std::make_unique<btSphereShape>(0.5 * s);
  } else if (k.name == "box") {
    out.ours = std::make_shared<Box>(0.8 * s, 0.6 * s, 1.0 * s);
    out.bullet = zeroMargin(new btBoxShape(btVector3(0.4, 0.3, 0.5) * s));
  } else if (k.name == "capsule") {
    out.ours = std::make_shared<Capsule>(0.3 * s, 0.8 * s);
    out.bullet = std::make_unique<btCapsuleShapeZ>(0.3 * s, 0.8 * s);
  } else if (k.name == "cylinder") {
    out.ours = std::make_shared<Cylinder>(0.35 * s, 0.9 * s);
    out.bullet = zeroMargin(new btCylinderShapeZ(btVector3(0.35, 0.35, 0.45) * s));
  } else if (k.name == "cone") {
    out.ours = std::make_shared<Cone>(0.4 * s, 1.0 * s);
    out.bullet = zeroMargin(new btConeShapeZ(0.4 * s, 1.0 * s));
  } else if (k.name == "ellipsoid") {
    out.ours = std::make_shared<Ellipsoid>(0.5 * s, 0.3 * s, 0.4 * s);
    out.bullet = std::make_unique<BulletEllipsoid>(btVector3(0.5, 0.3, 0.4) * s);
  } else {
    const ConvexBase& hull = static_cast<const ConvexBase&>(*k.shape);
    auto points = std::make_shared<std::vector<Vec3s>>();
    auto bt_hull = std::make_unique<btConvexHullShape>();
    for (unsigned i = 0; i < hull.num_points; ++i) {
      const Vec3s p = s * (*hull.points)[i];
      points->push_back(p);
      bt_hull->addPoint(btVector3(p[0], p[1], p[2]), i + 1 == hull.num_points);
    }
    bt_hull->setMargin(0);
    out.ours = std::make_shared<Convex<Triangle>>(points, hull.num_points, std::make_shared<std::vector<Triangle>>(), 0u);
    out.bullet = std::move(bt_hull);
  }
  out.ours->computeLocalAABB();
  return out;
}

/// Bullet's signed distance of B placed at tf from A at the origin (btGjkPairDetector, EPA for an overlap) and
/// its normal, from B towards A.
Scalar bulletDistance(const btConvexShape& a, const btConvexShape& b, const btTransform& tf, btVector3* normal) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector detector(&a, &b, &simplex, &epa);
  btDiscreteCollisionDetectorInterface::ClosestPointInput input;
  input.m_transformA.setIdentity();
  input.m_transformB = tf;
  btPointCollector result;
  detector.getClosestPoints(input, result, nullptr);
  if (normal) *normal = result.m_normalOnBInWorld;
  return result.m_distance;
}

/// One placed pair of the near-contact sets: both orders and every scale of a pair kind are pooled.
struct NearQuery {
  const ScaledKind* a;
  const ScaledKind* b;
  std::shared_ptr<ComputeDistance> distance;
  std::shared_ptr<ComputeCollision> collide;
  Transform3s tf;
  btTransform bt_tf;
  CcdBody ccd_a, ccd_b;
  Scalar target;
};

/// The placements of b against a at signed distances of ±10^U(lo, hi) times the scale, half apart and half
/// overlapping: each pose moved along the normal until the distance is the one chosen. Our distance places
/// them (it is exact there, which the contact table certifies): Bullet's, with its absolute tolerances, does
/// not converge to distances below 1e-6 at a millimetre, nor to small overlaps of shapes without margins.
void placeNear(const ScaledKind& a, const ScaledKind& b, Scalar scale, Scalar lo, Scalar hi, unsigned seed, int count,
               std::vector<NearQuery>& out) {
  std::mt19937 rng(seed);
  std::normal_distribution<Scalar> g;
  std::uniform_real_distribution<Scalar> u(lo, hi);
  auto distance = std::make_shared<ComputeDistance>(a.ours.get(), b.ours.get());
  auto collide = std::make_shared<ComputeCollision>(a.ours.get(), b.ours.get());
  DistanceRequest request;
  DistanceResult result;
  for (int k = 0; k < count; ++k) {
    const Scalar target = (k % 2 ? -1 : 1) * std::pow(10., u(rng)) * scale;
    Transform3s tf(randomRotation(rng), Vec3s(g(rng), g(rng), g(rng)).normalized() * (a.ccd.radius + b.ccd.radius));
    for (int it = 0; it < 12; ++it) {
      const Scalar d = (*distance)(Transform3s(), tf, request, result);
      if (std::abs(d - target) <= 1e-6 * std::abs(target)) break;
      tf.setTranslation(tf.getTranslation() + (target - d) * result.normal);
    }
    NearQuery q{&a, &b, distance, collide, tf, toBullet(tf), {&a.ccd, Transform3s()}, {&b.ccd, tf}, target};
    out.push_back(q);
  }
}

/// Checks our answers on a set (the distance chosen, the verdict of the boolean collision) and counts the
/// peers' answers that differ: Bullet's distance off by more than a thousandth of it, libccd's verdict.
void checkNear(const std::string& name, std::vector<NearQuery>& set, int& bullet_off, int& ccd_off) {
  ccd_t ccd = ccdSettings();
  DistanceRequest drequest;
  DistanceResult dresult;
  CollisionRequest crequest;
  crequest.enable_contact = false;
  CollisionResult cresult;
  for (std::size_t k = 0; k < set.size(); ++k) {
    NearQuery& q = set[k];
    const Scalar ours = (*q.distance)(Transform3s(), q.tf, drequest, dresult);
    cresult.clear();
    const bool hit = (*q.collide)(Transform3s(), q.tf, crequest, cresult) > 0;
    const std::string where = name + " " + q.a->name + "-" + q.b->name + " pose " + std::to_string(k);
    // To a 1e-5 of the gap, and for the smallest gaps to 1e-8 of the size (a hundredth of the accuracy the
    // default request is held to: an overlap of 1e-8 at a millimetre moves by 1e-12 between two poses).
    if (!(std::abs(ours - q.target) <= std::max(1e-5 * std::abs(q.target), 1e-8 * q.a->ccd.radius)))
      disagree(where + ": distance " + std::to_string(ours) + ", placed at " + std::to_string(q.target));
    if (hit != (q.target < 0)) disagree(where + ": verdict");
    const Scalar theirs = bulletDistance(*q.a->bullet, *q.b->bullet, q.bt_tf, nullptr);
    bullet_off += !(std::abs(theirs - q.target) <= 1e-3 * std::abs(q.target));
    ccd_off += (ccdGJKIntersect(&q.ccd_a, &q.ccd_b, &ccd) != 0) != (q.target < 0);
  }
}

/// Our distance and boolean collision against btGjkPairDetector and ccdGJKIntersect on a set of placements,
/// called in turns over the set.
struct NearTimings {
  Timing distance, boolean;
};
NearTimings timeNear(std::vector<NearQuery>& set) {
  ccd_t ccd = ccdSettings();
  DistanceRequest drequest;
  DistanceResult dresult;
  CollisionRequest crequest;
  crequest.enable_contact = false;
  CollisionResult cresult;
  const int n = int(set.size());
  Scalar sink = 0;
  NearTimings t;
  t.distance = sideBySide(
      [&](int k) {
        const NearQuery& q = set[k % n];
        sink += (*q.distance)(Transform3s(), q.tf, drequest, dresult);
      },
      [&](int k) {
        const NearQuery& q = set[k % n];
        sink += bulletDistance(*q.a->bullet, *q.b->bullet, q.bt_tf, nullptr);
      }, 11);
  t.boolean = sideBySide(
      [&](int k) {
        const NearQuery& q = set[k % n];
        cresult.clear();
        sink += Scalar((*q.collide)(Transform3s(), q.tf, crequest, cresult));
      },
      [&](int k) {
        NearQuery& q = set[k % n];
        sink += ccdGJKIntersect(&q.ccd_a, &q.ccd_b, &ccd);
      }, 11);
  if (sink == 42) std::printf(" ");
  return t;
}

/// Near contact, as a contact solver meets it: every convex pair kind in both orders at scales 1e-3, 1 and
/// 1e3, each pose moved along Bullet's normal to a signed distance of ±10^U(-6,-3) times the scale, against
/// btGjkPairDetector (distance) and ccdGJKIntersect (boolean), and against the same pair at ±10^U(-3,-1).
void nearContact() {
  std::printf("\nNear contact: signed distances +-10^U(-6,-3) x size, both orders, scales 1e-3, 1, 1e3 (16 poses "
              "each); far: +-10^U(-3,-1) x size\n");
  std::printf("%-20s | %9s %9s %6s | %9s %9s %6s | %9s %9s | %7s %7s\n", "pair kind", "distance", "Bullet",
              "ratio", "boolean", "libccd", "ratio", "near/far", "near/far", "Bullet", "libccd");
  std::printf("%-20s | %9s %9s %6s | %9s %9s %6s | %9s %9s | %7s %7s\n", "", "us", "us", "<= 2", "us", "us",
              "<= 1.5", "dist <= 3", "bool <= 3", "off", "off");
  const std::vector<Kind> all = kinds();
  const Scalar scales[] = {1e-3, 1, 1e3};
  std::vector<std::vector<ScaledKind>> scaled(3);
  for (int s = 0; s < 3; ++s)
    for (const Kind& k : all) scaled[s].push_back(scaledKind(k, scales[s]));
  double worst[4] = {0, 0, 0, 0};
  std::string worst_pair[4];
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i; j < all.size(); ++j) {
      const std::string name = all[i].name + "-" + all[j].name;
      if (name.find(case_filter) == std::string::npos) continue;
      std::vector<NearQuery> near, far;
      for (int s = 0; s < 3; ++s)
        for (const bool swap : {false, true}) {
          if (swap && i == j) continue;
          const ScaledKind& a = scaled[s][swap ? j : i];
          const ScaledKind& b = scaled[s][swap ? i : j];
          const unsigned seed = unsigned(1000 * i + 10 * j + 3 * s + swap);
          placeNear(a, b, scales[s], -6, -3, seed, i == j ? 32 : 16, near);
          placeNear(a, b, scales[s], -3, -1, seed + 500, i == j ? 32 : 16, far);
        }
      int bullet_off = 0, ccd_off = 0;
      checkNear("near", near, bullet_off, ccd_off);
      const NearTimings tn = timeNear(near), tf = timeNear(far);
      const double ratios[4] = {tn.distance.ratio, tn.boolean.ratio, tn.distance.ours / tf.distance.ours,
                                tn.boolean.ours / tf.boolean.ours};
      const double targets[4] = {2, 1.5, 3, 3};
      bool above = false;
      for (int r = 0; r < 4; ++r) {
        above = above || ratios[r] > targets[r];
        if (ratios[r] > worst[r]) worst[r] = ratios[r], worst_pair[r] = name;
      }
      std::printf("%-20s | %9.3f %9.3f %6.2f | %9.3f %9.3f %6.2f | %9.2f %9.2f | %3d/%-3zu %3d/%-3zu%s\n",
                  name.c_str(), tn.distance.ours * 1e6, tn.distance.theirs * 1e6, ratios[0], tn.boolean.ours * 1e6,
                  tn.boolean.theirs * 1e6, ratios[1], ratios[2], ratios[3], bullet_off, near.size(), ccd_off,
                  near.size(), above ? "  ** above target" : "");
    }
  std::printf("worst: distance/Bullet %.2f (%s), boolean/libccd %.2f (%s), near/far distance %.2f (%s), boolean "
              "%.2f (%s)\n",
              worst[0], worst_pair[0].c_str(), worst[1], worst_pair[1].c_str(), worst[2], worst_pair[2].c_str(),
              worst[3], worst_pair[3].c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  if (argc > 2) case_filter = argv[2];
  const BumpySphere mesh(61, 100, 1.0);  // 12 000 triangles
  if (only.empty() || only == "boolean") booleanCollision();
  if (only.empty() || only == "capsule-cylinder") capsuleCylinderScenes();
  if (only.empty() || only == "near-contact") nearContact();
  if (only.empty() || only == "range") bvhDistanceByRange(mesh);
  if (only.empty() || only == "mesh-range") meshMeshDistanceByRange();
  if (only.empty() || only == "mesh-sphere") meshSphere(mesh);
  if (only.empty() || only == "mesh-mesh") meshMesh(mesh);
  if (only.empty() || only == "cad") cadMeshes();
  std::printf("\n%s\n", failures ? "SOME ANSWERS DIFFER" : "all answers agree");
  return failures ? 1 : 0;
}
