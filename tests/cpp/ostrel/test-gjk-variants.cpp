// Every GJK variant, convergence criterion and criterion type against the certified references of the
// contact table, far from contact, near it and barely overlapping: each answers within its own tolerance of
// the exact distance, and `collide` gives the verdict of its sign wherever the tolerance does not blur it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "contact-cases.hpp"
#include "ostrel/collision.hpp"
#include "ostrel/distance.hpp"
#include "ostrel/narrowphase/shape-pairs.hpp"

namespace gjk_variants_test {

using namespace ostrel_test;
using ostrel::GJKConvergenceCriterion;
using ostrel::GJKConvergenceCriterionType;
using ostrel::GJKVariant;

/// One request's GJK settings; the tolerance is both gjk_tolerance and epa_tolerance.
struct Setting {
  GJKVariant variant;
  GJKConvergenceCriterion criterion;
  GJKConvergenceCriterionType type;
  Scalar tolerance;

  std::string name() const {
    char text[96];
    std::snprintf(text, sizeof text, "variant %d criterion %d type %d tolerance %g", int(variant), int(criterion),
                  int(type), tolerance);
    return text;
  }
  template <typename Request>
  Request request() const {
    Request r;
    r.gjk_variant = variant;
    r.gjk_convergence_criterion = criterion;
    r.gjk_convergence_criterion_type = type;
    r.gjk_tolerance = r.epa_tolerance = tolerance;
    return r;
  }
  /// The error allowed at a signed distance of magnitude `d`, for shapes of `size` whose coordinates are
  /// `magnitude` large: what GJK's criterion bounds, in length units (Absolute) or relative to the distance
  /// down to the size (Relative), and where the pair may overlap at least EPA's tolerance, relative to the
  /// size whatever GJK's criterion; the rounding of the coordinates comes on top.
  Scalar allowedError(Scalar d, bool may_overlap, Scalar size, Scalar magnitude) const {
    const Scalar relative = tolerance * std::max(d, size);
    const Scalar criterion = type == GJKConvergenceCriterionType::Relative ? relative : tolerance;
    return (may_overlap ? std::max(criterion, relative) : criterion) + 1e-13 * magnitude;
  }
};

/// Every variant, criterion and criterion type, at the default request's tolerance and a loose one (where
/// the momentum of the accelerated variants runs longest).
std::vector<Setting> everySetting() {
  std::vector<Setting> out;
  for (Scalar tolerance : {1e-10, 1e-6})
    for (GJKVariant v : {GJKVariant::DefaultGJK, GJKVariant::PolyakAcceleration, GJKVariant::NesterovAcceleration})
      for (GJKConvergenceCriterion c :
           {GJKConvergenceCriterion::Default, GJKConvergenceCriterion::DualityGap, GJKConvergenceCriterion::Hybrid})
        for (GJKConvergenceCriterionType t :
             {GJKConvergenceCriterionType::Relative, GJKConvergenceCriterionType::Absolute})
          out.push_back({v, c, t, tolerance});
  return out;
}

// The pairs GJK answers (box-box has a routine of its own) in both orders, at three scales, placed along a
// random direction, across parallel faces and across parallel axes: apart by a third of the size, near
// contact (1e-4 and 1e-7 of it) and overlapping by 1e-9 and 1e-6 of it along the placement's direction.
TEST(GJKVariants, EverySettingMeetsItsToleranceOfTheExactDistance) {
  const Kind kinds[] = {Kind::Box, Kind::Capsule, Kind::Cylinder, Kind::Cone, Kind::Ellipsoid, Kind::Convex};
  const Layout layouts[] = {Layout::Random, Layout::Faces, Layout::Axes};
  const Scalar gaps[] = {0.3, 1e-4, 1e-7, -1e-9, -1e-6};
  // More poses of each case for a wider sweep by hand.
  const int poses = std::getenv("GJK_VARIANT_POSES") ? std::atoi(std::getenv("GJK_VARIANT_POSES")) : 1;
  const std::vector<Setting> settings = everySetting();
  std::mt19937 rng(31);
  int placements = 0, loose = 0, failures = 0;
  for (Kind ka : kinds)
    for (Kind kb : kinds)
      for (Scalar scale : kScales)
        for (Aspect aspect : {Aspect::Normal, Aspect::Long})
        for (Layout layout : layouts)
          for (int k = 0; k < poses && !(ka == Kind::Box && kb == Kind::Box); ++k) {
            const auto a = makeShape(ka, aspect, scale), b = makeShape(kb, Aspect::Normal, scale);
            const Pose pose = drawPose(*a, *b, layout, scale, rng);
            for (Scalar gap : gaps) {
              const Placement p = placeAt(*a, *b, pose, layout, gap * scale);
              const PlacedShape A{a.get(), p.tfA}, B{b.get(), p.tfB};
              const Scalar magnitude = contact_reference::magnitude(A) + contact_reference::magnitude(B);
              const DistanceBounds truth = signedDistanceBounds(A, B, 1e-11 * scale, p.hint);
              // A reference the search could not narrow to the tightest tolerance (a few overlaps of a
              // vertex on a rim) judges nothing: counted, not run.
              if (!(truth.width() <= 1e-10 * scale)) {
                ++loose;
                continue;
              }
              ++placements;
              char label[96];
              std::snprintf(label, sizeof label, "%s (%s)-%s %s scale %g gap %g x size, ", name(ka), name(aspect),
                            name(kb), name(layout), scale, gap);
              for (const Setting& s : settings) {
                auto crequest = s.request<ostrel::CollisionRequest>();
                crequest.enable_contact = false;
                ostrel::DistanceResult dresult;
                ostrel::CollisionResult cresult;
                const Scalar d = ostrel::distance(a.get(), p.tfA, b.get(), p.tfB,
                                                  s.request<ostrel::DistanceRequest>(), dresult);
                const bool hit = ostrel::collide(a.get(), p.tfA, b.get(), p.tfB, crequest, cresult) > 0;
                const Scalar allowed =
                    s.allowedError(std::max(std::abs(truth.lo), std::abs(truth.hi)), truth.lo <= 0, scale, magnitude);
                const bool ok = d >= truth.lo - allowed && d <= truth.hi + allowed &&
                                !(hit && truth.lo > allowed) && !(!hit && truth.hi < -allowed);
                if (!ok) ++failures;
                EXPECT_TRUE(ok) << label << s.name() << ": distance " << d << ", exact in [" << truth.lo << ", "
                                << truth.hi << "] within " << allowed << (hit ? ", collision" : "");
              }
            }
          }
  EXPECT_EQ(placements + loose, 35 * 3 * 2 * 3 * 5 * poses);
  EXPECT_LE(loose, placements / 50);
  std::printf("%d placements x %zu settings, %d failing; %d references too wide\n", placements, settings.size(),
              failures, loose);
}

// The accelerated variants give their momentum up once it stops paying (a step that shortens the ray by less
// than a hundredth), near contact and with half of the iterations left: over apart, near and overlapping pairs
// of curved and flat shapes they take about as many iterations as the plain descent (1.09 and 1.26 times in
// all, at most 84 in one query against 73). Kept on past a step that no longer pays, the momentum's averaged
// directions turn ever more slowly towards the ray on a curved part: 2.4 to 2.6 times in all, up to 530.
TEST(GJKVariants, AcceleratedVariantsTakeAboutTheIterationsOfThePlainDescent) {
  const Kind kinds[] = {Kind::Capsule, Kind::Cylinder, Kind::Cone, Kind::Ellipsoid, Kind::Convex};
  const Scalar gaps[] = {0.3, 1e-4, -1e-6};
  const GJKVariant variants[] = {GJKVariant::DefaultGJK, GJKVariant::PolyakAcceleration,
                                 GJKVariant::NesterovAcceleration};
  std::mt19937 rng(17);
  std::size_t total[3] = {0, 0, 0}, most[3] = {0, 0, 0};
  for (Scalar tolerance : {1e-10, 1e-6})
    for (Kind ka : kinds)
      for (Kind kb : kinds)
        for (Layout layout : {Layout::Random, Layout::Faces}) {
          const auto a = makeShape(ka, Aspect::Normal, 1), b = makeShape(kb, Aspect::Long, 1);
          const Pose pose = drawPose(*a, *b, layout, 1, rng);
          for (Scalar gap : gaps) {
            const Placement p = placeAt(*a, *b, pose, layout, gap);
            for (int k = 0; k < 3; ++k) {
              ostrel::DistanceRequest request;
              request.gjk_variant = variants[k];
              request.gjk_tolerance = tolerance;
              request.gjk_max_iterations = 1000;
              ostrel::GJKSolver solver;
              solver.set(request);
              ostrel::details::Witness w;
              ostrel::details::gjkPair(*a, p.tfA, *b, p.tfB, solver, false, w);
              const std::size_t n = solver.gjk.getNumIterations();
              total[k] += n;
              most[k] = std::max(most[k], n);
            }
          }
        }
  for (int k = 1; k < 3; ++k) {
    EXPECT_LE(total[k], total[0] + total[0] / 2) << "variant " << k << " against the plain descent's " << total[0];
    EXPECT_LE(most[k], 2 * most[0]) << "variant " << k << " against the plain descent's " << most[0];
  }
  std::printf("iterations in all (most in one query): plain %zu (%zu), Polyak %zu (%zu), Nesterov %zu (%zu)\n",
              total[0], most[0], total[1], most[1], total[2], most[2]);
}

}  // namespace gjk_variants_test
