// Broad phase beside Bullet's dynamic-tree broad phase (btDbvtBroadphase, double precision): the same boxes
// moving the same way, 1,000 and 10,000 of them with 3–4 % overlapping another. The steps timed:
//  - full pass: every box moved, then the structure brought up to date and every overlapping pair handed on;
//  - update: a tenth of the boxes moved, the same;
//  - jumps: k = 1, 10, 100, 1,000 boxes moved anywhere in the scene, the same (SaP alone: the cost per
//    jumped box should not grow with the number of boxes);
//  - from scratch (the trees): a new structure, every box registered, set up, every overlapping pair
//    handed on; each round on another state of the motion. Ours: a new manager, registerObjects (or
//    registerObject of each box), setup, collide(callback). Theirs: a new broad phase, createProxy of
//    every box, calculateOverlappingPairs, a walk of its pair cache. Tearing down is not timed.
// In the moving steps, ours: update() (or update(moved)) then collide(callback); theirs: setAabb of the
// moved proxies, then calculateOverlappingPairs, then a walk of its pair cache. Both consumers keep the
// pairs whose boxes overlap (Bullet's cache holds the pairs of its grown leaves, and our spatial hash
// offers bucket mates), and each round's pair sets must agree before its times count.
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ostrel/broadphase/broadphase.hpp"
#include "ostrel/shape/box.hpp"
#include "peer-harness.hpp"

namespace {

using namespace ostrel;

/// A pair set summarised order-free: the count and a sum of mixed pair keys.
struct Answer {
  std::size_t count = 0;
  std::uint64_t sum = 0;
  void add(std::size_t i, std::size_t j) {
    if (i > j) std::swap(i, j);
    std::uint64_t z = (std::uint64_t(i) << 32 | j) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    sum += z ^ (z >> 31);
    ++count;
  }
  bool operator==(const Answer& o) const { return count == o.count && sum == o.sum; }
};

/// Boxes at a number of states, moving between neighbouring ones: the rounds walk the states forward and
/// back, so that any number of rounds stays on the same small motions.
struct Motion {
  int n;
  std::vector<std::vector<AABB>> states;
  std::vector<std::vector<int>> moved;  // moved[t]: the boxes that differ between states t and t + 1

  /// `jumps` > 0: each state moves that many boxes anywhere in the scene instead.
  Motion(int n_, Scalar moving_share, unsigned seed, int jumps = 0) : n(n_) {
    const int kStates = 12;
    // Sides 0.5 to 1.5 in a cube whose side grows as n^(1/3): the same density, 3-4 % of boxes overlapping.
    const Scalar extent = 5.9 * std::cbrt(Scalar(n));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<Scalar> side(0.25, 0.75), where(0, extent), step(-0.1, 0.1), pick(0, 1);
    std::vector<Vec3s> centre(n), half(n);
    for (int i = 0; i < n; ++i) {
      half[i] = Vec3s(side(rng), side(rng), side(rng));
      centre[i] = Vec3s(where(rng), where(rng), where(rng));
    }
    auto boxes = [&] {
      std::vector<AABB> b(n);
      for (int i = 0; i < n; ++i) b[i] = AABB(Vec3s(centre[i] - half[i]), Vec3s(centre[i] + half[i]));
      return b;
    };
    states.push_back(boxes());
    std::uniform_int_distribution<int> any(0, n - 1);
    for (int t = 0; t < kStates; ++t) {
      std::vector<int> m;
      if (jumps > 0) {
        std::vector<bool> taken(n, false);
        while (int(m.size()) < jumps) {
          const int i = any(rng);
          if (taken[i]) continue;
          taken[i] = true;
          centre[i] = Vec3s(where(rng), where(rng), where(rng));
          m.push_back(i);
        }
        std::sort(m.begin(), m.end());
      }
      for (int i = 0; jumps == 0 && i < n; ++i)
        if (moving_share >= 1 || pick(rng) < moving_share) {
          centre[i] += Vec3s(step(rng), step(rng), step(rng));
          m.push_back(i);
        }
      moved.push_back(m);
      states.push_back(boxes());
    }
  }
  int stateAt(int r) const {
    const int last = int(states.size()) - 1, k = r % (2 * last);
    return k <= last ? k : 2 * last - k;
  }
  /// The boxes moved in round r (from state stateAt(r) to stateAt(r + 1)).
  const std::vector<int>& movedIn(int r) const { return moved[std::min(stateAt(r), stateAt(r + 1))]; }
  const std::vector<AABB>& after(int r) const { return states[stateAt(r + 1)]; }

  /// The share of boxes overlapping another at the first state.
  Scalar overlappingShare() const {
    const std::vector<AABB>& b = states[0];
    std::vector<bool> hit(b.size(), false);
    for (std::size_t i = 0; i < b.size(); ++i)
      for (std::size_t j = i + 1; j < b.size(); ++j)
        if (b[i].overlap(b[j])) hit[i] = hit[j] = true;
    return Scalar(std::count(hit.begin(), hit.end(), true)) / Scalar(b.size());
  }
};

struct Counter : CollisionCallBackBase {
  const CollisionObject* base = nullptr;
  Answer answer;
  bool collide(CollisionObject* a, CollisionObject* b) override {
    if (a->getAABB().overlap(b->getAABB())) answer.add(std::size_t(a - base), std::size_t(b - base));
    return false;
  }
};

/// One collision object per box of the motion, its world box set from the motion's first state.
struct Objects {
  std::vector<CollisionObject> objs;
  std::vector<CollisionObject*> all;
  Counter counter;

  explicit Objects(const Motion& motion) {
    const std::vector<AABB>& boxes = motion.states[0];
    objs.reserve(boxes.size());
    for (const AABB& b : boxes)
      objs.emplace_back(std::make_shared<Box>(b.width(), b.height(), b.depth()),
                        Transform3s(Matrix3s::Identity(), b.center()));
    for (std::size_t i = 0; i < objs.size(); ++i) objs[i].getAABB() = boxes[i];
    counter.base = objs.data();
    for (CollisionObject& o : objs) all.push_back(&o);
  }
};

/// Our side: the objects in one manager, set up once, then stepped.
struct Ours : Objects {
  std::vector<CollisionObject*> moved;
  std::unique_ptr<BroadPhaseCollisionManager> manager;

  Ours(const Motion& motion, std::unique_ptr<BroadPhaseCollisionManager> m) : Objects(motion), manager(std::move(m)) {
    manager->registerObjects(all);
    manager->setup();
  }
  void prepare(const std::vector<int>& ids, const std::vector<AABB>& boxes) {
    moved.clear();
    for (int i : ids) {
      objs[i].getAABB() = boxes[i];
      moved.push_back(&objs[i]);
    }
  }
  void step(bool everything) {
    if (everything)
      manager->update();
    else
      manager->update(moved);
    counter.answer = Answer();
    manager->collide(&counter);
  }
};

btVector3 bt(const Vec3s& v) { return btVector3(v[0], v[1], v[2]); }

/// What a collision world hands its broad phase: a dispatcher over the default configuration.
struct Dispatcher {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
};

/// Their side: a broad phase over one proxy per box, created from an empty one, as a collision world
/// holds them; the pairs found at once.
struct Theirs {
  btCollisionDispatcher* dispatcher;
  btDbvtBroadphase broadphase;
  std::vector<btBroadphaseProxy*> proxies;
  Answer answer;

  Theirs(btCollisionDispatcher* d, const std::vector<AABB>& boxes) : dispatcher(d) {
    proxies.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
      proxies.push_back(broadphase.createProxy(bt(boxes[i].min_), bt(boxes[i].max_), BOX_SHAPE_PROXYTYPE,
                                               reinterpret_cast<void*>(i), btBroadphaseProxy::DefaultFilter,
                                               btBroadphaseProxy::AllFilter, dispatcher));
    broadphase.calculateOverlappingPairs(dispatcher);
  }
  /// The proxies destroyed, as a collision world does when its objects leave.
  ~Theirs() {
    for (btBroadphaseProxy* p : proxies) broadphase.destroyProxy(p, dispatcher);
  }
  void step(const std::vector<int>& ids, const std::vector<AABB>& boxes) {
    for (int i : ids) broadphase.setAabb(proxies[i], bt(boxes[i].min_), bt(boxes[i].max_), dispatcher);
    broadphase.calculateOverlappingPairs(dispatcher);
    walkPairs();
  }
  void walkPairs() {
    answer = Answer();
    btBroadphasePairArray& pairs = broadphase.getOverlappingPairCache()->getOverlappingPairArray();
    for (int k = 0; k < pairs.size(); ++k) {
      const btBroadphaseProxy* a = pairs[k].m_pProxy0;
      const btBroadphaseProxy* b = pairs[k].m_pProxy1;
      if (TestAabbAgainstAabb2(a->m_aabbMin, a->m_aabbMax, b->m_aabbMin, b->m_aabbMax))
        answer.add(reinterpret_cast<std::size_t>(a->m_clientObject), reinterpret_cast<std::size_t>(b->m_clientObject));
    }
  }
};

/// Rounds for about a second of both sides together, at least 11 and at most 401, counted from round 0,
/// which is run whole first (prepare, ours, theirs, check) to find how long a round takes.
template <typename Prepare, typename O, typename T, typename Check>
peers::Comparison timeRounds(Prepare prepare, O ours, T theirs, Check check) {
  const auto probe = std::chrono::steady_clock::now();
  prepare(0);
  ours(0);
  theirs(0);
  check(0);
  const double once = std::chrono::duration<double>(std::chrono::steady_clock::now() - probe).count();
  const int rounds = std::max(11, std::min(401, int(1.0 / std::max(once, 1e-6))));
  return peers::compare(
      rounds, [&](int r) { prepare(r + 1); }, [&](int r) { ours(r + 1); }, [&](int r) { theirs(r + 1); },
      [&](int r) { check(r + 1); });
}

struct Kind {
  const char* name;
  std::function<std::unique_ptr<BroadPhaseCollisionManager>(int n)> make;
};

}  // namespace

// An argument keeps the manager kinds whose name contains it.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  const std::vector<Kind> kinds = {
      {"DynamicAABBTree", [](int) { return std::unique_ptr<BroadPhaseCollisionManager>(new DynamicAABBTreeCollisionManager()); }},
      {"DynamicAABBTreeArray", [](int) { return std::unique_ptr<BroadPhaseCollisionManager>(new DynamicAABBTreeArrayCollisionManager()); }},
      {"SaP", [](int) { return std::unique_ptr<BroadPhaseCollisionManager>(new SaPCollisionManager()); }},
      {"SSaP", [](int) { return std::unique_ptr<BroadPhaseCollisionManager>(new SSaPCollisionManager()); }},
      {"IntervalTree", [](int) { return std::unique_ptr<BroadPhaseCollisionManager>(new IntervalTreeCollisionManager()); }},
      {"SpatialHash",
       [](int n) {
         // Cells of about the largest box, over the scene with a margin, a bucket for every few cells.
         const Scalar extent = 5.9 * std::cbrt(Scalar(n));
         return std::unique_ptr<BroadPhaseCollisionManager>(new SpatialHashingCollisionManager(
             2, Vec3s::Constant(-2), Vec3s::Constant(extent + 2), static_cast<unsigned>(4 * n)));
       }},
  };
  peers::Table table("Broad phase: a step of moving boxes, update and every overlapping pair handed on",
                     "btDbvtBroadphase");
  // One row: both sides built on the motion's first state, then stepped through it in turns.
  auto measure = [&](const Motion& motion, const Kind& kind, const std::string& name, bool everything) {
    Ours ours(motion, kind.make(motion.n));
    Dispatcher world;
    Theirs theirs(&world.dispatcher, motion.states[0]);
    const peers::Comparison c = timeRounds(
        [&](int r) { ours.prepare(motion.movedIn(r), motion.after(r)); }, [&](int) { ours.step(everything); },
        [&](int r) { theirs.step(motion.movedIn(r), motion.after(r)); },
        [&](int r) { peers::agree(ours.counter.answer == theirs.answer, name + ", round " + std::to_string(r)); });
    table.row(name + " (" + std::to_string(theirs.answer.count) + " pairs)", c);
  };
  // One row from scratch: each round a new structure over another state of the motion.
  auto fromScratch = [&](const Motion& motion, const Kind& kind, const std::string& name, bool one_by_one) {
    Objects objects(motion);
    Dispatcher world;
    std::unique_ptr<BroadPhaseCollisionManager> manager;
    std::unique_ptr<Theirs> theirs;
    const std::vector<AABB>* boxes = nullptr;
    const peers::Comparison c = timeRounds(
        [&](int r) {
          manager.reset();
          theirs.reset();
          boxes = &motion.states[motion.stateAt(r)];
          for (std::size_t i = 0; i < boxes->size(); ++i) objects.objs[i].getAABB() = (*boxes)[i];
        },
        [&](int) {
          manager = kind.make(motion.n);
          if (one_by_one)
            for (CollisionObject* obj : objects.all) manager->registerObject(obj);
          else
            manager->registerObjects(objects.all);
          manager->setup();
          objects.counter.answer = Answer();
          manager->collide(&objects.counter);
        },
        [&](int) {
          theirs.reset(new Theirs(&world.dispatcher, *boxes));
          theirs->walkPairs();
        },
        [&](int r) { peers::agree(objects.counter.answer == theirs->answer, name + ", round " + std::to_string(r)); });
    table.row(name + " (" + std::to_string(theirs->answer.count) + " pairs)", c);
  };
  for (int n : {1000, 10000}) {
    for (const Scalar share : {1.0, 0.1}) {
      const Motion motion(n, share, 17);
      if (share >= 1) std::printf("%d boxes: %.1f %% overlap another\n", n, 100 * motion.overlappingShare());
      for (const Kind& kind : kinds)
        if (std::string(kind.name).find(only) != std::string::npos)
          measure(motion, kind, std::string(kind.name) + ", " + std::to_string(n) +
                                    (share >= 1 ? " boxes, full pass" : " boxes, 10 % moved"),
                  share >= 1);
    }
  }
  // Jumps anywhere: SaP's update cost per jumped box at either scene size.
  if (std::string("SaP").find(only) != std::string::npos || only == "jumps")
    for (int n : {1000, 10000})
      for (int k : {1, 10, 100, 1000})
        measure(Motion(n, 0, 17, k), kinds[2], "SaP, " + std::to_string(n) + " boxes, " + std::to_string(k) + " jump",
                false);
  // From scratch: the trees, the objects registered in one list or one by one.
  for (int n : {1000, 10000}) {
    const Motion motion(n, 1.0, 17);
    for (const bool one_by_one : {false, true})
      for (const Kind& kind : {kinds[0], kinds[1]})
        if (std::string(kind.name).find(only) != std::string::npos)
          fromScratch(motion, kind,
                      std::string(kind.name) + ", " + std::to_string(n) + " boxes, from scratch" +
                          (one_by_one ? ", one by one" : ""),
                      one_by_one);
  }
  return 0;
}
