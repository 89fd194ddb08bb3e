// The model graph: rebuilding the sample models, re-rooting with the configuration converter, refused edits,
// and merged, locked and prefixed graphs against the model-composition functions.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <ostrel/shape/geometric-shapes.hpp>

#include "velkor/algorithm/frames.hpp"
#include "velkor/algorithm/joint-configuration.hpp"
#include "velkor/algorithm/kinematics.hpp"
#include "velkor/multibody/model-composition.hpp"
#include "velkor/multibody/sample-models.hpp"
#include "velkor/parsers/graph/build-model.hpp"
#include "velkor/parsers/graph/model-configuration-converter.hpp"

namespace {

using namespace velkor;
using Eigen::Vector3d;
using Eigen::VectorXd;
namespace g = velkor::graph;

/// The graph joint of a joint model of the sample models.
g::JointVariant graphJoint(const Model& model, const JointModel& j) {
  const std::string kind = j.shortname();
  if (kind == "JointModelFreeFlyer") return g::JointFreeFlyer();
  if (kind == "JointModelMimic") {
    const auto& m = boost::get<Model::JointModelMimic>(j.toVariant());
    return g::JointMimic(graphJoint(model, m.jmodel), model.names[m.jmodel.id()], m.scaling(), m.offset());
  }
  const char axis = kind.back();
  const Vector3d a = axis == 'X' ? Vector3d::UnitX() : axis == 'Y' ? Vector3d::UnitY() : Vector3d::UnitZ();
  if (kind.rfind("JointModelRUB", 0) == 0) return g::JointRevoluteUnbounded(a);
  if (kind.rfind("JointModelR", 0) == 0) return g::JointRevolute(a);
  if (kind.rfind("JointModelP", 0) == 0) return g::JointPrismatic(a);
  throw std::invalid_argument("no graph joint for " + kind);
}

/// The graph of a model: one body per BODY frame (the first on each joint carries the joint's inertia, the
/// others hang on it by fixed joints), one edge per joint with the joint's limits. A root joint (named
/// "root_joint") is left out with the universe: it is given when the model is built.
g::ModelGraph graphOfModel(const Model& model) {
  g::ModelGraph graph;
  std::vector<std::string> body(model.njoints);
  std::vector<SE3> bodyPlacement(model.njoints, SE3::Identity());
  body[0] = model.frames[0].name;
  std::vector<std::pair<std::string, const Frame*>> extra;
  for (const Frame& f : model.frames) {
    if (f.type != BODY) continue;
    if (body[f.parentJoint].empty()) {
      body[f.parentJoint] = f.name;
      bodyPlacement[f.parentJoint] = f.placement;
    } else {
      extra.push_back({body[f.parentJoint], &f});
    }
  }
  const JointIndex first = model.names[1] == "root_joint" ? 1 : 0;
  for (JointIndex i = first; i < JointIndex(model.njoints); ++i)
    graph.addBody(body[i], i == 0 ? Inertia::Zero() : model.inertias[i].se3Action(bodyPlacement[i].inverse()));
  for (JointIndex i = first + 1; i < JointIndex(model.njoints); ++i) {
    const JointIndex p = model.parents[i];
    g::EdgeParameters e(model.names[i], body[p], bodyPlacement[p].inverse() * model.jointPlacements[i], body[i],
                        bodyPlacement[i], graphJoint(model, model.joints[i]), boost::none);
    const int iq = model.idx_qs[i], nq = model.nqs[i], iv = model.idx_vs[i], nv = model.nvs[i];
    e.jlimit.maxEffort = model.effortLimit.segment(iv, nv);
    e.jlimit.maxVel = model.velocityLimit.segment(iv, nv);
    e.jlimit.minConfig = model.lowerPositionLimit.segment(iq, nq);
    e.jlimit.maxConfig = model.upperPositionLimit.segment(iq, nq);
    e.jlimit.friction = model.friction.segment(iv, nv);
    e.jlimit.damping = model.damping.segment(iv, nv);
    e.jlimit.armature = model.armature.segment(iv, nv);
    graph.addJoint(e);
  }
  for (const auto& x : extra) {
    const JointIndex j = x.second->parentJoint;
    graph.addBody(x.second->name, Inertia::Zero());
    graph.addJoint(x.second->name + "_fixed", g::JointFixed(), x.first, bodyPlacement[j].inverse() * x.second->placement,
                   x.second->name, SE3::Identity());
  }
  return graph;
}

/// A configuration of `model` (unit quaternions, unit (cos, sin) pairs).
VectorXd randomConfiguration(const Model& model) {
  VectorXd q0 = VectorXd::Zero(model.nq);
  neutral(model, q0);
  return integrate(model, q0, VectorXd(VectorXd::Random(model.nv)));
}

/// Placement of every BODY frame relative to the body `reference`, by name.
std::map<std::string, SE3> relativeBodies(const Model& model, const VectorXd& q, const std::string& reference) {
  Data data(model);
  framesForwardKinematics(model, data, q);
  const SE3 refInv = data.oMf[model.getFrameId(reference, BODY)].inverse();
  std::map<std::string, SE3> out;
  for (std::size_t f = 0; f < model.frames.size(); ++f)
    if (model.frames[f].type == BODY) out[model.frames[f].name] = refInv * data.oMf[f];
  return out;
}

void expectSameBodies(const std::map<std::string, SE3>& a, const std::map<std::string, SE3>& b, double tol,
                      const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (const auto& entry : a) {
    ASSERT_TRUE(b.count(entry.first)) << what << ": " << entry.first;
    EXPECT_TRUE(entry.second.isApprox(b.at(entry.first), tol) || (entry.second.toHomogeneousMatrix() - b.at(entry.first).toHomogeneousMatrix()).norm() < tol)
        << what << ": body " << entry.first;
  }
}

/// q of `to` with the segment of each joint of `from` copied under the same name.
VectorXd byJointName(const Model& from, const VectorXd& q, const Model& to) {
  VectorXd out = VectorXd::Zero(to.nq);
  neutral(to, out);
  for (JointIndex i = 1; i < JointIndex(from.njoints); ++i) {
    const JointIndex k = to.getJointId(from.names[i]);
    if (k < JointIndex(to.njoints)) out.segment(to.idx_qs[k], to.nqs[k]) = q.segment(from.idx_qs[i], from.nqs[i]);
  }
  return out;
}

/// The first field in which two models differ, or "".
std::string firstDifference(const Model& a, const Model& b) {
#define VELKOR_COMPARE(field) \
  if (!(a.field == b.field)) return #field;
  VELKOR_COMPARE(nq) VELKOR_COMPARE(nv) VELKOR_COMPARE(names) VELKOR_COMPARE(parents) VELKOR_COMPARE(joints)
  VELKOR_COMPARE(jointPlacements) VELKOR_COMPARE(effortLimit) VELKOR_COMPARE(velocityLimit)
  VELKOR_COMPARE(lowerPositionLimit) VELKOR_COMPARE(upperPositionLimit) VELKOR_COMPARE(friction)
  VELKOR_COMPARE(damping) VELKOR_COMPARE(armature) VELKOR_COMPARE(mimicking_joints) VELKOR_COMPARE(mimicked_joints)
#undef VELKOR_COMPARE
  for (std::size_t i = 1; i < a.inertias.size() && i < b.inertias.size(); ++i)
    if (!(a.inertias[i] == b.inertias[i])) return "inertias of " + a.names[i];
  if (a.frames.size() != b.frames.size()) return "number of frames";
  for (std::size_t f = 0; f < a.frames.size(); ++f)
    if (!(a.frames[f] == b.frames[f])) return "frame " + a.frames[f].name + " / " + b.frames[f].name;
  return a == b ? "" : "another field";
}

Model withDefaultRootLimits(Model model) {
  const double inf = std::numeric_limits<double>::infinity(), big = std::numeric_limits<double>::max();
  model.effortLimit.segment(0, 6).setConstant(inf);
  model.velocityLimit.segment(0, 6).setConstant(inf);
  model.lowerPositionLimit.segment(0, 7).setConstant(-big);
  model.upperPositionLimit.segment(0, 7).setConstant(big);
  return model;
}

TEST(ModelGraph, RebuildingFromTheOriginalRootGivesTheSampleModel) {
  struct Case {
    const char* name;
    bool free_flyer, mimic;
  };
  for (const Case& c : {Case{"fixed base", false, false}, Case{"free flyer", true, false}, Case{"mimic", true, true}}) {
    Model sample;
    buildModels::humanoidRandom(sample, c.free_flyer, c.mimic);
    const g::ModelGraph graph = graphOfModel(sample);
    const Model built = c.free_flyer ? g::buildModel(graph, "root_body", SE3::Identity(), g::JointFreeFlyer())
                                     : g::buildModel(graph, "universe", SE3::Identity());
    Model expected = c.free_flyer ? withDefaultRootLimits(sample) : sample;
    // A body's inertia goes through one more sum with a zero inertia (the model adds bodies to joints that
    // way): equal up to rounding, then taken as the same.
    ASSERT_EQ(built.inertias.size(), expected.inertias.size());
    for (std::size_t i = 1; i < built.inertias.size(); ++i) {
      EXPECT_TRUE(built.inertias[i].isApprox(expected.inertias[i], 1e-14)) << c.name << ": " << built.names[i];
      expected.inertias[i] = built.inertias[i];
    }
    EXPECT_EQ(firstDifference(built, expected), "") << c.name;
    EXPECT_EQ(built.frames.size(), expected.frames.size()) << c.name;
  }
}

TEST(ModelGraph, SampleWithSeveralBodiesPerJointKeepsItsKinematics) {
  Model sample;
  buildModels::humanoid(sample, true);
  const Model built = g::buildModel(graphOfModel(sample), "root_body", SE3::Identity(), g::JointFreeFlyer());
  ASSERT_EQ(built.names, sample.names);
  const VectorXd q = randomConfiguration(sample);
  expectSameBodies(relativeBodies(sample, q, "root_body"), relativeBodies(built, q, "root_body"), 1e-12, "humanoid");
}

/// A chain through every joint kind, bodies b0 ... bn.
g::ModelGraph everyKindChain() {
  g::ModelGraph graph;
  g::JointComposite composite(g::JointRevolute(Vector3d::UnitZ()), SE3::Random());
  composite.addJoint(g::JointPrismatic(Vector3d(0.3, -1., 0.2)), SE3::Random());
  composite.addJoint(g::JointUniversal(Vector3d::UnitX(), Vector3d::UnitY()), SE3::Random());
  const std::vector<g::JointVariant> kinds = {
      g::JointRevolute(Vector3d(1., 2., -0.5).normalized()), g::JointRevolute(Vector3d::UnitY()),
      g::JointRevoluteUnbounded(Vector3d::UnitZ()),
      g::JointPrismatic(Vector3d::UnitX()), g::JointFreeFlyer(), g::JointSpherical(), g::JointSphericalZYX(),
      g::JointTranslation(), g::JointPlanar(), g::JointHelical(Vector3d(0., 0.6, 0.8), 0.3),
      g::JointUniversal(Vector3d::UnitX(), Vector3d(0., 0.6, 0.8)), composite, g::JointFixed(SE3::Random()),
      g::JointRevoluteUnbounded(Vector3d(0.6, 0., 0.8))};
  graph.addBody("b0", Inertia::Random());
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    graph.addBody("b" + std::to_string(k + 1), Inertia::Random());
    graph.addJoint("j" + std::to_string(k), kinds[k], "b" + std::to_string(k), SE3::Random(),
                   "b" + std::to_string(k + 1), SE3::Random());
  }
  // A mimic joint on a branch, added after its primary joint so that every walk meets the primary first.
  graph.addBody("m", Inertia::Random());
  graph.addJoint("jm", g::JointMimic(g::JointRevolute(Vector3d::UnitX()), "j1", 1.5, 0.25), "b2", SE3::Random(), "m",
                 SE3::Random());
  return graph;
}

TEST(ModelGraph, ReRootedModelsAgreeThroughTheConverter) {
  const g::ModelGraph graph = everyKindChain();
  const std::string last = "b" + std::to_string(graph.vertices().size() - 2);
  struct Case {
    const char* name;
    std::string root_a, root_b;
  };
  for (const Case& c : {Case{"same root", "b0", "b0"}, Case{"reversed", "b0", last}, Case{"middle", "b7", "b3"}}) {
    const g::BuildModelWithBuildInfoReturn a = g::buildModelWithBuildInfo(graph, c.root_a, SE3::Random());
    const g::BuildModelWithBuildInfoReturn b = g::buildModelWithBuildInfo(graph, c.root_b, SE3::Random());
    const g::ModelConfigurationConverter ab = g::createConverter(a.model, b.model, a.build_info, b.build_info);
    const g::ModelConfigurationConverter ba = g::createConverter(b.model, a.model, b.build_info, a.build_info);
    for (int trial = 0; trial < 5; ++trial) {
      const VectorXd qa = randomConfiguration(a.model), va = VectorXd::Random(a.model.nv);
      VectorXd qb = VectorXd::Zero(b.model.nq), vb = VectorXd::Zero(b.model.nv);
      ab.convertConfigurationVector(qa, qb);
      ab.convertTangentVector(qa, va, vb);
      expectSameBodies(relativeBodies(a.model, qa, "b0"), relativeBodies(b.model, qb, "b0"), 1e-9, c.name);
      // The converted tangent moves the bodies alike (to first order).
      const double eps = 1e-6;
      expectSameBodies(relativeBodies(a.model, integrate(a.model, qa, VectorXd(eps * va)), "b0"),
                       relativeBodies(b.model, integrate(b.model, qb, VectorXd(eps * vb)), "b0"), 1e-9, c.name);
      VectorXd qa2 = VectorXd::Zero(a.model.nq), va2 = VectorXd::Zero(a.model.nv);
      ba.convertConfigurationVector(qb, qa2);
      ba.convertTangentVector(qb, vb, va2);
      // Back to the source: the same vectors, except that Z-Y-X angles come back as the other triple of the
      // same rotation (first angle in [0, pi]); the bodies then move alike.
      const JointIndex zyx = a.model.getJointId("j6");
      const int iq = a.model.idx_qs[zyx], iv = a.model.idx_vs[zyx];
      VectorXd qa2m = qa2, va2m = va2;
      qa2m.segment(iq, 3) = qa.segment(iq, 3);
      va2m.segment(iv, 3) = va.segment(iv, 3);
      EXPECT_TRUE(qa2m.isApprox(qa, 1e-12)) << c.name;
      EXPECT_TRUE(va2m.isApprox(va, 1e-12)) << c.name;
      expectSameBodies(relativeBodies(a.model, integrate(a.model, qa, VectorXd(eps * va)), "b0"),
                       relativeBodies(a.model, integrate(a.model, qa2, VectorXd(eps * va2)), "b0"), 1e-9, c.name);
    }
  }
}

TEST(ModelGraph, ReversedJointsCarryTransformedLimits) {
  g::ModelGraph graph;
  graph.addBody("a", Inertia::Random());
  graph.addBody("b", Inertia::Random());
  graph.addBody("c", Inertia::Random());
  g::EdgeParameters e("j", "a", SE3::Random(), "b", SE3::Random(), g::JointRevolute(Vector3d::UnitZ()), boost::none);
  e.jlimit.minConfig = VectorXd::Constant(1, -0.5);
  e.jlimit.maxConfig = VectorXd::Constant(1, 2.);
  e.jlimit.maxEffort = VectorXd::Constant(1, 7.);
  graph.addJoint(e);
  g::EdgeParameters u("u", "b", SE3::Random(), "c", SE3::Random(), g::JointUniversal(Vector3d::UnitX(), Vector3d::UnitY()), boost::none);
  u.jlimit.minConfig = Eigen::Vector2d(-1., -2.);
  u.jlimit.maxConfig = Eigen::Vector2d(1., 2.);
  graph.addJoint(u);
  const Model forward = g::buildModel(graph, "a", SE3::Identity());
  EXPECT_EQ(forward.lowerPositionLimit, Eigen::Vector3d(-0.5, -1., -2.));
  const Model reversed = g::buildModel(graph, "c", SE3::Identity());
  // Universal first (its two entries swapped), then the revolute joint (bounds negated).
  EXPECT_EQ(reversed.names[1], "u");
  EXPECT_EQ(reversed.lowerPositionLimit, Eigen::Vector3d(-2., -1., -2.));
  EXPECT_EQ(reversed.upperPositionLimit, Eigen::Vector3d(2., 1., 0.5));
  EXPECT_EQ(reversed.effortLimit[2], 7.);
}

TEST(ModelGraph, BadEditsAreRefusedWithTheNamesAndLeaveTheGraphUnchanged) {
  g::ModelGraph graph;
  for (const char* name : {"a", "b", "c", "d"}) graph.addBody(name, Inertia::Random());
  graph.addFrame("imu", g::SensorFrame());
  graph.addJoint("ab", g::JointRevolute(), "a", SE3::Identity(), "b", SE3::Identity());
  graph.addJoint("bc", g::JointRevolute(), "b", SE3::Identity(), "c", SE3::Identity());
  struct Case {
    const char* name;
    std::function<void(g::ModelGraph&)> edit;
    std::vector<std::string> words;
  };
  const SE3 I = SE3::Identity();
  const std::vector<Case> cases = {
      {"unknown body", [&](g::ModelGraph& gr) { gr.addJoint("x", g::JointRevolute(), "a", I, "zz", I); }, {"\"zz\"", "\"x\""}},
      {"second edge", [&](g::ModelGraph& gr) { gr.addJoint("x", g::JointPrismatic(), "b", I, "a", I); }, {"\"ab\"", "\"a\"", "\"b\""}},
      {"cycle", [&](g::ModelGraph& gr) { gr.addJoint("x", g::JointRevolute(), "c", I, "a", I); }, {"cycle", "\"c\"", "\"a\""}},
      {"self", [&](g::ModelGraph& gr) { gr.addJoint("x", g::JointRevolute(), "a", I, "a", I); }, {"\"a\""}},
      {"joint name", [&](g::ModelGraph& gr) { gr.addJoint("ab", g::JointRevolute(), "c", I, "d", I); }, {"\"ab\""}},
      {"vertex name", [&](g::ModelGraph& gr) { gr.addBody("c", Inertia::Random()); }, {"\"c\""}},
      {"moving sensor", [&](g::ModelGraph& gr) { gr.addJoint("x", g::JointRevolute(), "c", I, "imu", I); }, {"\"x\"", "fixed"}},
      {"limit size", [&](g::ModelGraph& gr) {
         g::EdgeParameters e("x", "c", I, "d", I, g::JointRevolute(), boost::none);
         e.jlimit.maxVel = VectorXd::Ones(3);
         gr.addJoint(e);
       }, {"maxVel"}},
      {"q_ref size", [&](g::ModelGraph& gr) {
         gr.addJoint(g::EdgeParameters("x", "c", I, "d", I, g::JointFreeFlyer(), boost::optional<VectorXd>(VectorXd::Zero(6))));
       }, {"q_ref"}},
      {"geometry on a sensor", [&](g::ModelGraph& gr) { gr.addGeometry("imu", g::Geometry()); }, {"\"imu\""}},
      {"unnamed geometry", [&](g::ModelGraph& gr) { gr.geometryBuilder().withBody("a").build(); },
       {"message: Graph - geometry should have a name.\n"}},
  };
  for (const Case& c : cases) {
    g::ModelGraph copy(graph);
    try {
      c.edit(copy);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const std::invalid_argument& e) {
      for (const std::string& w : c.words) EXPECT_NE(std::string(e.what()).find(w), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_EQ(copy.vertices().size(), graph.vertices().size()) << c.name;
    EXPECT_EQ(copy.edges().size(), graph.edges().size()) << c.name;
    EXPECT_TRUE(copy.vertices()[0].geometries.empty() && copy.vertices()[4].geometries.empty()) << c.name;
  }
  // Building: a root that is not there, not a body, or that does not reach every vertex.
  for (const auto& bad : std::vector<std::pair<std::string, std::string>>{{"zz", "\"zz\""}, {"imu", "\"imu\""}, {"a", "\"d\""}}) {
    try {
      g::buildModel(graph, bad.first, SE3::Identity());
      ADD_FAILURE() << bad.first;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(bad.second), std::string::npos) << e.what();
    }
  }
}

TEST(ModelGraph, LongChainsAndDeepCompositesStayWithinBounds) {
  // A long chain is walked from either end (iteratively: no recursion per body).
  g::ModelGraph chain;
  const int n = 300;
  chain.addBody("b0", Inertia::Random());
  for (int k = 1; k <= n; ++k) {
    chain.addBody("b" + std::to_string(k), Inertia::Random());
    chain.addJoint("j" + std::to_string(k), g::JointRevolute(Vector3d::UnitZ()), "b" + std::to_string(k - 1),
                   SE3::Identity(), "b" + std::to_string(k), SE3::Identity());
  }
  EXPECT_EQ(g::buildModel(chain, "b0", SE3::Identity()).nq, n);
  const Model reversed = g::buildModel(chain, "b" + std::to_string(n), SE3::Identity());
  EXPECT_EQ(reversed.names[1], "j" + std::to_string(n));
  // Composites nest at most 64 deep.
  g::JointVariant nested = g::JointRevolute();
  for (int depth = 0; depth < 65; ++depth) nested = g::JointComposite(nested, SE3::Identity());
  g::ModelGraph graph;
  graph.addBody("a", Inertia::Random());
  graph.addBody("b", Inertia::Random());
  EXPECT_THROW(graph.addJoint("deep", nested, "a", SE3::Identity(), "b", SE3::Identity()), std::invalid_argument);
  EXPECT_TRUE(graph.edges().empty());
}

TEST(ModelGraph, MergeMatchesAppendModel) {
  Model humanoid, arm;
  buildModels::humanoidRandom(humanoid, false);
  buildModels::manipulator(arm);
  const g::ModelGraph tool = g::prefixNames(graphOfModel(arm), "tool/");
  const SE3 pose = SE3::Random();
  const g::ModelGraph merged = g::merge(graphOfModel(humanoid), tool, "chest2_body", "tool/universe", pose);
  const Model built = g::buildModel(merged, "universe", SE3::Identity());
  const Model armPrefixed = g::buildModel(tool, "tool/universe", SE3::Identity());
  const Model appended = appendModel(humanoid, armPrefixed, humanoid.getFrameId("chest2_body", BODY), pose);
  EXPECT_EQ(built.njoints, appended.njoints);
  EXPECT_NEAR(built.inertias[humanoid.getJointId("chest2_joint")].mass(),
              appended.inertias[appended.getJointId("chest2_joint")].mass(), 1e-12);
  const VectorXd q = randomConfiguration(appended);
  expectSameBodies(relativeBodies(appended, q, "lleg1_body"), relativeBodies(built, byJointName(appended, q, built), "lleg1_body"),
                   1e-10, "merge");
}

TEST(ModelGraph, LockJointsMatchesBuildReducedModel) {
  Model sample;
  buildModels::humanoidRandom(sample, true);
  const g::ModelGraph graph = graphOfModel(sample);
  const Model full = g::buildModel(graph, "root_body", SE3::Identity(), g::JointFreeFlyer());
  const VectorXd q = randomConfiguration(full);
  const std::vector<std::string> names = {"lleg3_joint", "chest2_joint", "head2_joint"};
  std::vector<VectorXd> qrefs;
  std::vector<JointIndex> ids;
  for (const std::string& n : names) {
    ids.push_back(full.getJointId(n));
    qrefs.push_back(q.segment(full.idx_qs[ids.back()], 1));
  }
  const Model locked = g::buildModel(g::lockJoints(graph, names, qrefs), "root_body", SE3::Identity(), g::JointFreeFlyer());
  const Model reduced = buildReducedModel(full, ids, q);
  ASSERT_EQ(locked.names, reduced.names);
  ASSERT_EQ(locked.frames.size(), reduced.frames.size());
  for (std::size_t f = 0; f < locked.frames.size(); ++f) {
    EXPECT_EQ(locked.frames[f].name, reduced.frames[f].name);
    EXPECT_EQ(locked.frames[f].type, reduced.frames[f].type) << locked.frames[f].name;
    EXPECT_EQ(locked.frames[f].parentJoint, reduced.frames[f].parentJoint) << locked.frames[f].name;
    EXPECT_TRUE(locked.frames[f].placement.isApprox(reduced.frames[f].placement, 1e-12)) << locked.frames[f].name;
  }
  for (JointIndex i = 0; i < JointIndex(locked.njoints); ++i) {
    EXPECT_TRUE(locked.jointPlacements[i].isApprox(reduced.jointPlacements[i], 1e-12)) << locked.names[i];
    EXPECT_TRUE(locked.inertias[i].isApprox(reduced.inertias[i], 1e-10)) << locked.names[i];
  }
  try {
    g::lockJoints(graph, {"nope"}, {VectorXd::Zero(1)});
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("\"nope\""), std::string::npos);
  }
  EXPECT_THROW(g::lockJoints(graph, {"lleg3_joint"}, {VectorXd::Zero(2)}), std::invalid_argument);
  EXPECT_THROW(g::lockJoints(graph, {"lleg3_joint"}, {}), std::invalid_argument);
}

TEST(ModelGraph, PrefixNamesRenamesBodiesAndJoints) {
  Model sample;
  buildModels::humanoidRandom(sample, true, true);
  const g::ModelGraph graph = graphOfModel(sample);
  Model expected = g::buildModel(graph, "root_body", SE3::Identity(), g::JointFreeFlyer(), "root_joint");
  for (std::size_t i = 2; i < expected.names.size(); ++i) expected.names[i] = "p/" + expected.names[i];
  for (std::size_t f = 1; f < expected.frames.size(); ++f)
    if (expected.frames[f].name != "root_joint") expected.frames[f].name = "p/" + expected.frames[f].name;
  const Model built = g::buildModel(g::prefixNames(graph, "p/"), "p/root_body", SE3::Identity(), g::JointFreeFlyer());
  EXPECT_TRUE(built == expected);
}

TEST(ModelGraph, GeometryModelPlacesGeometriesOnTheirBodies) {
  g::ModelGraph graph;
  graph.addBody("a", Inertia::Random());
  graph.addBody("b", Inertia::Random());
  graph.addJoint("j", g::JointRevolute(Vector3d::UnitZ()), "a", SE3::Random(), "b", SE3::Random());
  const SE3 pose = SE3::Random();
  graph.geometryBuilder().withName("box").withBody("b").withPlacement(pose).withGeom(g::Box(Vector3d(1., 2., 3.))).build();
  graph.geometryBuilder().withName("ball").withBody("a").withGeomType(g::VISUAL).withGeom(g::Sphere(0.5)).build();
  graph.geometryBuilder().withName("pill").withBody("b").withGeomType(g::COLLISION).withGeom(g::Capsule(Eigen::Vector2d(0.1, 0.4))).build();
  for (const char* root : {"a", "b"}) {
    const Model model = g::buildModel(graph, root, SE3::Identity());
    const GeometryModel visual = g::buildGeometryModel(graph, model, VISUAL);
    const GeometryModel collision = g::buildGeometryModel(graph, model, COLLISION);
    ASSERT_EQ(visual.ngeoms, 2);
    ASSERT_EQ(collision.ngeoms, 2);
    EXPECT_EQ(visual.geometryObjects[0].name, "ball");
    EXPECT_EQ(collision.geometryObjects[1].name, "pill");
    const GeometryObject& box = collision.geometryObjects[0];
    EXPECT_EQ(box.name, "box");
    const Frame& b = model.frames[model.getFrameId("b", BODY)];
    EXPECT_EQ(box.parentJoint, b.parentJoint);
    EXPECT_TRUE(box.placement.isApprox(b.placement * pose));
    EXPECT_EQ(std::static_pointer_cast<ostrel::Box>(box.geometry)->halfSide, Vector3d(0.5, 1., 1.5));
  }
}

}  // namespace
