// The contact table: every primitive pair kind in both orders, each aspect (a triangle's degenerate ones
// among them), scale, layout and gap (one placement each), every shape against a mesh, and degenerate
// triangles inside meshes, held to the properties of contact-checks.hpp against
// the certified references. The long seeded sweep over many placements is the contact-sweep program
// (`make test-long`), which also prints every failure with its case.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "contact-checks.hpp"

namespace contact_table_test {

using namespace ostrel_test;

/// The checks that fail today, by pair kind ("a-b" in kind order; "<shape>-mesh" for mesh contacts) and
/// check (":tight" for the tight request). The table lets them pass; every other check of every pair must
/// hold. Remove an entry once its pair is fixed: the test names the entries that no longer fail.
const std::map<std::string, std::set<std::string>> kFailingToday = {};

struct PairKind {
  Kind a, b;
};

std::vector<PairKind> pairKinds() {
  std::vector<PairKind> out;
  for (std::size_t i = 0; i < kAllKinds.size(); ++i)
    for (std::size_t j = i; j < kAllKinds.size(); ++j) out.push_back({kAllKinds[i], kAllKinds[j]});
  return out;
}

/// Fails the test for each failure not listed as failing today, and names the listed checks of `kind`
/// that passed.
void expectOnlyKnownFailures(const std::string& kind, const FailureLog& log) {
  const auto listed = kFailingToday.find(kind);
  std::set<std::string> seen;
  int unexpected = 0;
  for (const Failure& f : log.failures()) {
    const std::string check = f.column();
    seen.insert(check);
    if (listed != kFailingToday.end() && listed->second.count(check)) continue;
    if (++unexpected <= 20) FailureLog::print(f);
  }
  EXPECT_EQ(unexpected, 0) << kind << ": " << unexpected << " failures of checks that pass today (first 20 above)";
  if (listed == kFailingToday.end()) return;
  for (const std::string& check : listed->second)
    if (!seen.count(check)) std::printf("%s %s no longer fails: remove it from kFailingToday\n", kind.c_str(), check.c_str());
}

/// Every cell of a pair kind, in both orders, at one seed.
void runPairKind(const PairKind& k, int seed, FailureLog& log) {
  for (const auto& order : {std::make_pair(k.a, k.b), std::make_pair(k.b, k.a)}) {
    for (Aspect aa : aspectsOf(order.first))
      for (Aspect ab : aspectsOf(order.second))
        for (Scalar scale : kScales)
          for (Layout layout : layoutsOf(order.first, order.second))
            runCell(Cell{order.first, order.second, aa, ab, scale, layout}, seed, log);
    if (k.a == k.b) break;
  }
}

class ContactTable : public testing::TestWithParam<PairKind> {};

TEST_P(ContactTable, AtAndNearContact) {
  const PairKind k = GetParam();
  FailureLog log;
  runPairKind(k, 0, log);
  expectOnlyKnownFailures(std::string(name(k.a)) + "-" + name(k.b), log);
}

/// Pair kinds whose witness points lay off their curved shapes under the tight request at placements of
/// other seeds than the table's (barycentric mixes of support points sunk below the surface): all their
/// checks hold there.
TEST(ContactTableSeeds, WitnessesOnCurvedShapes) {
  struct Case {
    PairKind kind;
    int seed;
  };
  const Case cases[] = {{{Kind::Cylinder, Kind::Ellipsoid}, 1}, {{Kind::Cylinder, Kind::Ellipsoid}, 2},
                        {{Kind::Capsule, Kind::Ellipsoid}, 1},  {{Kind::Capsule, Kind::Ellipsoid}, 2},
                        {{Kind::Ellipsoid, Kind::Triangle}, 1}, {{Kind::Ellipsoid, Kind::Triangle}, 2}};
  for (const Case& c : cases) {
    FailureLog log;
    runPairKind(c.kind, c.seed, log);
    for (const Failure& f : log.failures()) FailureLog::print(f);
    EXPECT_TRUE(log.failures().empty()) << name(c.kind.a) << "-" << name(c.kind.b) << " at seed " << c.seed << ": "
                                        << log.failures().size() << " failures (listed above)";
  }
}

/// Placements whose witness points lay off their shapes under the tight request: a curved shape's mix of
/// supports put on it beside its support point (cylinder rims, an ellipsoid against a flat or thin shape),
/// a face under a curved shape's contact, a contact at the end of a support edge that is not the supports'
/// corner (box-cone), and polytopes, which had no nearest surface point; and long shapes a small gap apart
/// by parallel sides, where GJK stalls and the separating direction was left short of the gap; and cones
/// overlapping a face, whose depth was the support value of a direction far from the polytope's nearest
/// face (its bound right, its normal off); a flat disk round a sliver through its centre, two nearly
/// opposite directions almost as deep, where EPA ran out of steps before telling them apart (7.8e-6 too
/// deep under the default request; a flat cone round a long capsule, 5.2e-5; a long cone's face on a flat
/// box at scale 1e3, 1.6e-6 x size); a long cone's side across a flat ellipsoid's rim, whose valley of
/// directions is so flat that Newton stopped on a small gradient 3.9e-12 short; and flat or long shapes at
/// coincident centres or along parallel axes, where a curved rim meets an edge or face almost along its
/// tangent and the projections onto both shapes creep towards the contact by hundreds of rounds. Every check holds there.
/// So it does where long shapes lie far from the origin, whose stalled search was left 7.6e-7 short of the gap
/// along parallel sides (the normal 0.12 rad off), and where a disk's face meets a flat ellipsoid's pole, whose
/// descent ran out of steps with its ray tilted off the normal. And two cylinders at coincident centres whose
/// sides cross (or a capsule's and a cone's): the closest points of the pair moved apart stopped 7e-9 x size
/// off the crossing. And two triangles whose corners lie a hair apart, where an axis nearly as deep as the
/// least overlap (a face's normal within the margin of an edge axis) won and the second witness, the first
/// moved by the depth, lay off its triangle by up to the depth.
TEST(ContactTablePlacements, WitnessesOnTheirShapes) {
  struct Case {
    Cell cell;
    int seed;
    Scalar gap;
  };
  const Aspect normal = Aspect::Normal, flat = Aspect::Flat, lng = Aspect::Long;
  const Case cases[] = {
      {{Kind::Cylinder, Kind::Cylinder, flat, lng, 1e-3, Layout::Centres}, 0, 0},
      {{Kind::Cone, Kind::Cylinder, flat, lng, 1, Layout::Centres}, 1, 0},
      {{Kind::Ellipsoid, Kind::Capsule, flat, lng, 1e-3, Layout::Centres}, 0, 0},
      {{Kind::Box, Kind::Ellipsoid, lng, lng, 1, Layout::Faces}, 0, -1e-9},
      {{Kind::Box, Kind::Cone, flat, lng, 1e3, Layout::Faces}, 0, -1e-5},
      {{Kind::Cone, Kind::Cone, flat, lng, 1e3, Layout::Random}, 2, -1e-3},
      {{Kind::Cone, Kind::Triangle, flat, lng, 1e-3, Layout::Centres}, 0, 0},
      {{Kind::Cylinder, Kind::Triangle, flat, lng, 1, Layout::Centres}, 1, 0},
      {{Kind::Triangle, Kind::Cylinder, flat, lng, 1e3, Layout::Random}, 2, -1e-9},
      {{Kind::Ellipsoid, Kind::Convex, lng, lng, 1e3, Layout::Faces}, 1, 1e-3},
      {{Kind::Ellipsoid, Kind::Convex, normal, flat, 1, Layout::Faces}, 2, 1e-3},
      {{Kind::Convex, Kind::Cone, lng, flat, 1, Layout::Faces}, 1, -1e-5},
      {{Kind::Convex, Kind::Box, lng, lng, 1e3, Layout::Axes}, 5, 1e-7},
      {{Kind::Box, Kind::Convex, lng, flat, 1e3, Layout::Axes}, 7, 1e-7},
      {{Kind::Box, Kind::Triangle, lng, normal, 1e-3, Layout::Axes}, 4, 1e-7},
      {{Kind::Cone, Kind::Triangle, normal, normal, 1, Layout::Faces}, 5, -1e-7},
      {{Kind::Cone, Kind::Cone, flat, flat, 1e-3, Layout::Faces}, 8, -1e-3},
      {{Kind::Cylinder, Kind::Triangle, flat, lng, 1e-3, Layout::Centres}, 6, 0},
      {{Kind::Cone, Kind::Convex, flat, lng, 1e3, Layout::Centres}, 7, 0},
      {{Kind::Cylinder, Kind::Triangle, flat, flat, 1, Layout::Centres}, 26, 0},
      {{Kind::Cone, Kind::Ellipsoid, lng, flat, 1e-3, Layout::Axes}, 14, -1e-7},
      {{Kind::Cone, Kind::Cone, lng, normal, 1e-3, Layout::Random}, 27, 0},
      {{Kind::Cone, Kind::Capsule, flat, lng, 1, Layout::Centres}, 40, 0},
      {{Kind::Cone, Kind::Box, lng, flat, 1e3, Layout::Faces}, 98, -1e-5},
      {{Kind::Triangle, Kind::Cone, lng, flat, 1, Layout::Centres}, 10, 0},
      {{Kind::Cylinder, Kind::Triangle, flat, lng, 1, Layout::Centres}, 22, 0},
      {{Kind::Cylinder, Kind::Convex, flat, lng, 1e-3, Layout::Centres}, 25, 0},
      {{Kind::Cylinder, Kind::Cone, flat, lng, 1e3, Layout::Axes}, 27, -1e-5},
      {{Kind::Ellipsoid, Kind::Triangle, flat, lng, 1, Layout::Centres}, 28, 0},
      {{Kind::Cylinder, Kind::Box, flat, lng, 1e3, Layout::Centres}, 34, 0},
      {{Kind::Triangle, Kind::Box, lng, lng, 1e3, Layout::Axes}, 14, 1e-7},
      {{Kind::Ellipsoid, Kind::Cylinder, flat, flat, 1, Layout::Faces}, 53, 1e-7},
      {{Kind::Cylinder, Kind::Cylinder, normal, normal, 1e-3, Layout::Centres}, 52, 0},
      {{Kind::Cylinder, Kind::Cylinder, normal, normal, 1e-3, Layout::Centres}, 53, 0},
      {{Kind::Cylinder, Kind::Cylinder, normal, normal, 1e3, Layout::Centres}, 86, 0},
      {{Kind::Capsule, Kind::Cone, normal, lng, 1e-3, Layout::Centres}, 133, 0},
      {{Kind::Triangle, Kind::Triangle, lng, flat, 1e-3, Layout::Faces}, 43, -1e-7},
      {{Kind::Triangle, Kind::Triangle, flat, flat, 1e-3, Layout::Faces}, 164, -1e-9},
      {{Kind::Triangle, Kind::Triangle, flat, lng, 1, Layout::Faces}, 297, -1e-7},
      {{Kind::Triangle, Kind::Triangle, lng, flat, 1e3, Layout::Axes}, 325, -1e-7},
      {{Kind::Triangle, Kind::Triangle, lng, flat, 1, Layout::Faces}, 353, -1e-5},
      {{Kind::Box, Kind::Cone, flat, lng, 1e3, Layout::Axes}, 157, -1e-7},
      {{Kind::Box, Kind::Cone, flat, lng, 1e3, Layout::Faces}, 214, -1e-5},
      {{Kind::Box, Kind::Box, lng, lng, 1e3, Layout::Random}, 440, -1e-7},
      {{Kind::Box, Kind::Cone, flat, normal, 1e-3, Layout::Faces}, 417, -1e-7},
      {{Kind::Cylinder, Kind::Box, flat, lng, 1e3, Layout::Axes}, 265, -1e-7},
      {{Kind::Triangle, Kind::Cone, lng, flat, 1e-3, Layout::Axes}, 262, -1e-7},
      {{Kind::Box, Kind::Cylinder, lng, lng, 1e-3, Layout::Random}, 142, -1e-7},
  };
  for (const Case& c : cases) {
    FailureLog log;
    runPlacement(c.cell, drawCell(c.cell, c.seed), c.seed, c.gap, log);
    for (const Failure& f : log.failures()) FailureLog::print(f);
    EXPECT_TRUE(log.failures().empty()) << c.cell.pair() << " " << c.cell.aspects() << " scale " << c.cell.scale << " "
                                        << name(c.cell.layout) << " gap " << c.gap << " at seed " << c.seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ContactTable, testing::ValuesIn(pairKinds()),
                         [](const testing::TestParamInfo<PairKind>& info) {
                           return std::string(name(info.param.a)) + "_" + name(info.param.b);
                         });

class MeshContacts : public testing::TestWithParam<Kind> {};

TEST_P(MeshContacts, EqualTheirTriangleAlone) {
  FailureLog log;
  for (Aspect aspect : aspectsOf(GetParam()))
    for (Scalar scale : kScales) runMeshCell(GetParam(), aspect, scale, 0, log);
  expectOnlyKnownFailures(std::string(name(GetParam())) + "-mesh", log);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MeshContacts, testing::ValuesIn(kAllKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(name(info.param)); });

/// A degenerate triangle alone in every order of its corners, and inside hand-built meshes, against every
/// shape kind in both orders (the table above holds its lone answers to the references).
class DegenerateTriangles : public testing::TestWithParam<Kind> {};

TEST_P(DegenerateTriangles, AnswerAsTheSegmentOrPointAloneAndInAMesh) {
  FailureLog log;
  for (Aspect degenerate : {Aspect::Segment, Aspect::Point, Aspect::Collinear})
    for (Scalar scale : kScales) runDegenerateMeshCell(GetParam(), degenerate, scale, 0, log);
  for (const Failure& f : log.failures()) FailureLog::print(f);
  EXPECT_TRUE(log.failures().empty()) << name(GetParam()) << ": " << log.failures().size() << " failures (listed above)";
}

/// Seeds of the long sweep where a mesh missed its degenerate triangle's contact: a cone pressed 4e-7 into
/// a collinear triangle along an axis of the mesh's flat boxes, which the cross product of two axes
/// parallel but for rounding parted.
TEST(DegenerateTriangleSeeds, AnswerAsTheSegmentOrPointAloneAndInAMesh) {
  FailureLog log;
  runDegenerateMeshCell(Kind::Cone, Aspect::Collinear, 1e-3, 6, log);
  for (const Failure& f : log.failures()) FailureLog::print(f);
  EXPECT_TRUE(log.failures().empty()) << log.failures().size() << " failures (listed above)";
}

INSTANTIATE_TEST_SUITE_P(Shapes, DegenerateTriangles, testing::ValuesIn(kAllKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(name(info.param)); });

}  // namespace contact_table_test
