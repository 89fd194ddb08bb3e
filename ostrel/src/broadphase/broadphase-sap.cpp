// Sweep and prune on three axes with incremental pair tracking.
#include "ostrel/broadphase/broadphase-sap.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ostrel/broadphase/detail/candidates.hpp"

namespace ostrel {

namespace {

/// How many ends an end may pass by swaps before its object counts as jumping: past this, finding its
/// pairs by a search on x is the cheaper way.
constexpr std::size_t kFewEnds = 32;

template <typename Ends>
auto firstAtLeast(Ends& ends, Scalar value) {
  return std::lower_bound(ends.begin(), ends.end(), value,
                          [](const typename Ends::value_type& e, Scalar v) { return e.value < v; });
}

// The float next to f towards minus (step -1) or plus (step +1) infinity, by a step of its bit pattern.
inline float nextTo(float f, int step) {
  if (f == 0) return step * std::numeric_limits<float>::denorm_min();
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  bits += (f > 0) == (step > 0) ? 1u : std::uint32_t(-1);
  std::memcpy(&f, &bits, sizeof bits);
  return f;
}
inline float down(Scalar v) {
  const float f = static_cast<float>(v);
  return f > v ? nextTo(f, -1) : f;
}
inline float up(Scalar v) {
  const float f = static_cast<float>(v);
  return f < v ? nextTo(f, +1) : f;
}

/// Whether the box of a lower end on x may overlap the bounds on its reach: false only when it surely does not.
inline bool mayOverlap(const float* reach, const Scalar* lower, const Scalar* upper) {
  return (reach[0] <= upper[1]) & (reach[1] >= lower[1]) & (reach[2] <= upper[2]) & (reach[3] >= lower[2]);
}

void unlink(std::vector<std::uint32_t>& list, std::uint32_t value) {
  auto it = std::find(list.begin(), list.end(), value);
  *it = list.back();
  list.pop_back();
}

void relink(std::vector<std::uint32_t>& list, std::uint32_t from, std::uint32_t to) {
  *std::find(list.begin(), list.end(), from) = to;
}

}  // namespace

// A NaN bound makes the box reach everything on its axis, as the box tests treat it.
Scalar SaPCollisionManager::lowerKey(CollisionObject* obj, int axis) { return sortKey(obj->getAABB().min_[axis]); }
Scalar SaPCollisionManager::upperKey(CollisionObject* obj, int axis) {
  const Scalar v = obj->getAABB().max_[axis];
  return v == v ? v : std::numeric_limits<Scalar>::infinity();
}

void SaPCollisionManager::widen(Scalar lower, Scalar upper) {
  const Scalar extent = upper - lower;  // NaN for two infinite ends of one sign: taken as unbounded
  if (!(extent <= widest_)) widest_ = extent == extent ? extent : std::numeric_limits<Scalar>::infinity();
}

void SaPCollisionManager::measure(std::uint32_t slot) {
  CollisionObject* obj = records_[slot].obj;
  Bounds& b = bounds_[slot];
  for (int axis = 0; axis < 3; ++axis) {
    b.lower[axis] = lowerKey(obj, axis);
    b.upper[axis] = upperKey(obj, axis);
  }
}

SaPCollisionManager::EndPoint SaPCollisionManager::endOf(std::uint32_t slot, int axis, bool upper) const {
  const Bounds& b = bounds_[slot];
  EndPoint e{upper ? b.upper[axis] : b.lower[axis], slot, upper, false, {0, 0, 0, 0}};
  if (axis == 0 && !upper) {
    e.reach[0] = down(b.lower[1]);
    e.reach[1] = up(b.upper[1]);
    e.reach[2] = down(b.lower[2]);
    e.reach[3] = up(b.upper[2]);
  }
  return e;
}

SaPCollisionManager::Reach SaPCollisionManager::reachOf(std::uint32_t slot) const {
  const Bounds& b = bounds_[slot];
  return Reach{{down(b.lower[0]), down(b.lower[1]), down(b.lower[2])}, {up(b.upper[0]), up(b.upper[1]), up(b.upper[2])}};
}

template <typename F, typename G>
void SaPCollisionManager::forDetached(std::uint32_t slot, F f, G g) const {
  const Reach me = reachOf(slot);
  for (std::size_t k = 0; k < detached_.size(); ++k) {
    const Reach& r = detached_reach_[k];
    bool near = true;  // without branches, so that the loop over the short list stays quick
    for (int axis = 0; axis < 3; ++axis) near &= (r.lower[axis] <= me.upper[axis]) & (me.lower[axis] <= r.upper[axis]);
    const std::uint32_t other = detached_[k];
    if (other == slot) continue;
    if (near && overlap(slot, other))
      f(other);
    else
      g(other);
  }
}

void SaPCollisionManager::addRecord(CollisionObject* obj) {
  std::uint32_t slot;
  if (free_slots_.empty()) {
    slot = static_cast<std::uint32_t>(records_.size());
    records_.emplace_back();
    bounds_.emplace_back();
    positions_.emplace_back();
  } else {
    slot = free_slots_.back();
    free_slots_.pop_back();
  }
  Record& record = records_[slot];
  record.obj = obj;
  record.detached = -1;
  record.pairs.clear();
  slots_[obj] = slot;
  measure(slot);
  const Bounds& b = bounds_[slot];
  for (int axis = 0; axis < 3; ++axis) {
    axes_[axis].push_back(endOf(slot, axis, false));
    axes_[axis].push_back(endOf(slot, axis, true));
  }
  widen(b.lower[0], b.upper[0]);
  objs_.push_back(obj);
  positions_valid_ = false;
}

void SaPCollisionManager::addPair(std::uint32_t a, std::uint32_t b) {
  if (a == b) return;
  for (std::uint32_t index : records_[a].pairs)
    if (pairs_[index].a == b || pairs_[index].b == b) return;
  const std::uint32_t index = static_cast<std::uint32_t>(pairs_.size());
  pairs_.push_back(Pair{a, b});
  records_[a].pairs.push_back(index);
  records_[b].pairs.push_back(index);
}

void SaPCollisionManager::removePair(std::uint32_t a, std::uint32_t b) {
  for (std::uint32_t index : records_[a].pairs)
    if (pairs_[index].a == b || pairs_[index].b == b) return removePairAt(index);
}

// The last pair takes the freed index, so that pairs_ stays dense for the collision pass.
void SaPCollisionManager::removePairAt(std::uint32_t index) {
  const Pair gone = pairs_[index];
  unlink(records_[gone.a].pairs, index);
  unlink(records_[gone.b].pairs, index);
  const std::uint32_t last = static_cast<std::uint32_t>(pairs_.size() - 1);
  if (index != last) {
    const Pair moved = pairs_[last];
    relink(records_[moved.a].pairs, last, index);
    relink(records_[moved.b].pairs, last, index);
    pairs_[index] = moved;
  }
  pairs_.pop_back();
}

void SaPCollisionManager::dropPairs(std::uint32_t slot) {
  while (!records_[slot].pairs.empty()) removePairAt(records_[slot].pairs.back());
}

void SaPCollisionManager::registerObjects(const std::vector<CollisionObject*>& other_objs) {
  for (CollisionObject* obj : other_objs) checkObject(obj);
  // The new ends are appended unsorted: the detached objects go back first, as a merge needs sorted axes.
  merge();
  std::size_t added = 0;
  for (CollisionObject* obj : other_objs)
    if (!slots_.count(obj)) addRecord(obj), ++added;
  if (added > 0) rebuild();
}

void SaPCollisionManager::registerObject(CollisionObject* obj) {
  checkObject(obj);
  if (slots_.count(obj)) return;
  addRecord(obj);
  const std::uint32_t slot = slots_[obj];
  for (std::uint32_t other = 0; other < records_.size(); ++other)
    if (records_[other].obj && other != slot && overlap(slot, other)) addPair(slot, other);
  for (std::vector<EndPoint>& ends : axes_) {
    const EndPoint upper = ends.back();
    ends.pop_back();
    const EndPoint lower = ends.back();
    ends.pop_back();
    ends.insert(std::upper_bound(ends.begin(), ends.end(), lower), lower);
    ends.insert(std::upper_bound(ends.begin(), ends.end(), upper), upper);
  }
}

void SaPCollisionManager::unregisterObject(CollisionObject* obj) {
  auto found = slots_.find(obj);
  if (found == slots_.end()) return;
  const std::uint32_t slot = found->second;
  Record& record = records_[slot];
  dropPairs(slot);
  if (record.detached >= 0) {
    // Its placeholders stay on the axes until the next merge.
    const std::uint32_t last = detached_.back();
    detached_[record.detached] = last;
    detached_reach_[record.detached] = detached_reach_.back();
    records_[last].detached = record.detached;
    detached_.pop_back();
    detached_reach_.pop_back();
  } else {
    for (std::vector<EndPoint>& ends : axes_)
      ends.erase(std::remove_if(ends.begin(), ends.end(),
                                [slot](const EndPoint& e) { return e.slot == slot && !e.gone; }),
                 ends.end());
    positions_valid_ = false;
  }
  record.obj = nullptr;
  record.detached = -1;
  free_slots_.push_back(slot);
  slots_.erase(found);
  objs_.erase(std::find(objs_.begin(), objs_.end(), obj));
}

void SaPCollisionManager::findPositions() {
  for (int axis = 0; axis < 3; ++axis) {
    const std::vector<EndPoint>& ends = axes_[axis];
    for (std::uint32_t i = 0; i < ends.size(); ++i)
      if (!ends[i].gone) positions_[ends[i].slot].at[axis][ends[i].upper] = i;
  }
  // The bounds are the values on the axes of the objects there.
  widest_ = 0;
  for (std::uint32_t slot = 0; slot < records_.size(); ++slot)
    if (records_[slot].obj && records_[slot].detached < 0) widen(bounds_[slot].lower[0], bounds_[slot].upper[0]);
  positions_valid_ = true;
}

void SaPCollisionManager::passEvent(const EndPoint& moving, const EndPoint& passed) {
  if (passed.gone || passed.slot == moving.slot || moving.upper == passed.upper) return;
  // `moving` holds its new value and goes left when it now sorts first. A lower end going left past an
  // upper end, or an upper end going right past a lower end, may start an overlap (confirmed on the
  // bounds of the last updates); the other two crossings end one.
  const bool leftwards = moving < passed;
  const bool starts = leftwards != moving.upper;
  if (starts) {
    if (overlap(moving.slot, passed.slot)) addPair(moving.slot, passed.slot);
  } else {
    removePair(moving.slot, passed.slot);
  }
}

void SaPCollisionManager::settle(int axis, std::uint32_t at) {
  std::vector<EndPoint>& ends = axes_[axis];
  const EndPoint moving = ends[at];
  std::uint32_t i = at;
  while (i > 0 && moving < ends[i - 1]) {
    passEvent(moving, ends[i - 1]);
    ends[i] = ends[i - 1];
    if (!ends[i].gone) positions_[ends[i].slot].at[axis][ends[i].upper] = i;
    --i;
  }
  while (i + 1 < ends.size() && ends[i + 1] < moving) {
    passEvent(moving, ends[i + 1]);
    ends[i] = ends[i + 1];
    if (!ends[i].gone) positions_[ends[i].slot].at[axis][ends[i].upper] = i;
    ++i;
  }
  ends[i] = moving;
  positions_[moving.slot].at[axis][moving.upper] = i;
}

bool SaPCollisionManager::movesLittle(std::uint32_t slot) const {
  const Position& position = positions_[slot];
  for (int axis = 0; axis < 3; ++axis) {
    const std::vector<EndPoint>& ends = axes_[axis];
    for (const bool is_upper : {false, true}) {
      const std::size_t at = position.at[axis][is_upper];
      const Scalar v = is_upper ? bounds_[slot].upper[axis] : bounds_[slot].lower[axis];
      if (v < ends[at].value ? at >= kFewEnds && ends[at - kFewEnds].value > v
                             : at + kFewEnds < ends.size() && ends[at + kFewEnds].value < v)
        return false;
    }
  }
  return true;
}

void SaPCollisionManager::moveEnds(std::uint32_t slot) {
  // Only this object's ends have new values: moving each to its place finds exactly its pairs that changed.
  Position& position = positions_[slot];
  const Bounds& b = bounds_[slot];
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<EndPoint>& ends = axes_[axis];
    // The end that leads the motion goes first, so that the two never cross each other on the way.
    const Scalar lower = b.lower[axis], upper = b.upper[axis];
    const bool rightwards = lower > ends[position.at[axis][0]].value;
    for (const bool is_upper : {rightwards, !rightwards}) {
      const std::uint32_t at = position.at[axis][is_upper];
      ends[at].value = is_upper ? upper : lower;
      settle(axis, at);
    }
  }
  axes_[0][position.at[0][0]] = endOf(slot, 0, false);
  widen(b.lower[0], b.upper[0]);
  forDetached(
      slot, [&](std::uint32_t other) { addPair(slot, other); }, [&](std::uint32_t other) { removePair(slot, other); });
}

void SaPCollisionManager::detach(std::uint32_t slot) {
  Record& record = records_[slot];
  if (record.detached < 0) {
    for (int axis = 0; axis < 3; ++axis)
      for (const bool is_upper : {false, true}) axes_[axis][positions_[slot].at[axis][is_upper]].gone = true;
    placeholders_ = true;
    record.detached = static_cast<std::int32_t>(detached_.size());
    detached_.push_back(slot);
    detached_reach_.emplace_back();
  }
  detached_reach_[record.detached] = reachOf(slot);
  dropPairs(slot);
}

void SaPCollisionManager::findPairs(std::uint32_t slot) {
  // A box on the axes that overlaps this one on x has its lower end at most the widest extent below ours.
  const Bounds& b = bounds_[slot];
  const std::vector<EndPoint>& xs = axes_[0];
  for (auto e = firstAtLeast(xs, b.lower[0] - widest_); e != xs.end() && e->value <= b.upper[0]; ++e)
    if (!e->upper & !e->gone & (e->slot != slot) & mayOverlap(e->reach, b.lower, b.upper) && overlap(slot, e->slot))
      addPair(slot, e->slot);
  forDetached(slot, [&](std::uint32_t other) { addPair(slot, other); }, [](std::uint32_t) {});
}

std::size_t SaPCollisionManager::detachedLimit() const {
  // A merge costs a pass over every end, the detached list a look at each of its objects per update.
  return std::max<std::size_t>(32, static_cast<std::size_t>(4 * std::sqrt(Scalar(objs_.size()))));
}

void SaPCollisionManager::updateSlots(const std::vector<std::uint32_t>& slots) {
  if (!positions_valid_) findPositions();
  std::vector<std::uint32_t> jumped;
  for (std::uint32_t slot : slots) {
    measure(slot);
    if (records_[slot].detached < 0 && movesLittle(slot)) {
      moveEnds(slot);
    } else {
      detach(slot);
      jumped.push_back(slot);
    }
  }
  // When a good part of the objects jumped, sorting the axes anew and one sweep do better than a search each.
  if (4 * jumped.size() > objs_.size()) return rebuild();
  if (detached_.size() > detachedLimit()) merge();
  for (std::uint32_t slot : jumped) findPairs(slot);
}

void SaPCollisionManager::update(CollisionObject* obj) {
  checkObject(obj);
  auto found = slots_.find(obj);
  if (found != slots_.end()) updateSlots({found->second});
}

void SaPCollisionManager::update(const std::vector<CollisionObject*>& updated_objs) {
  for (CollisionObject* obj : updated_objs) checkObject(obj);
  std::vector<std::uint32_t> slots;
  slots.reserve(updated_objs.size());
  for (CollisionObject* obj : updated_objs) {
    auto found = slots_.find(obj);
    if (found != slots_.end()) slots.push_back(found->second);
  }
  updateSlots(slots);
}

void SaPCollisionManager::merge() {
  if (detached_.empty() && !placeholders_) return;
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<EndPoint> incoming;
    incoming.reserve(2 * detached_.size());
    for (std::uint32_t slot : detached_) {
      incoming.push_back(endOf(slot, axis, false));
      incoming.push_back(endOf(slot, axis, true));
    }
    std::sort(incoming.begin(), incoming.end());
    std::vector<EndPoint>& ends = axes_[axis];
    std::vector<EndPoint>& merged = scratch_;
    merged.clear();
    merged.reserve(ends.size() + incoming.size());
    auto next = incoming.begin();
    for (const EndPoint& e : ends) {
      if (e.gone) continue;
      for (; next != incoming.end() && *next < e; ++next) merged.push_back(*next);
      merged.push_back(e);
    }
    merged.insert(merged.end(), next, incoming.end());
    ends.swap(merged);
  }
  for (std::uint32_t slot : detached_) records_[slot].detached = -1;
  detached_.clear();
  detached_reach_.clear();
  placeholders_ = false;
  findPositions();
}

void SaPCollisionManager::update() {
  merge();
  widest_ = 0;
  for (std::uint32_t slot = 0; slot < records_.size(); ++slot)
    if (records_[slot].obj) measure(slot), widen(bounds_[slot].lower[0], bounds_[slot].upper[0]);
  for (int axis = 0; axis < 3; ++axis) {
    refreshValues(axis);
    sortAxis(axis);
  }
  positions_valid_ = false;
}

void SaPCollisionManager::clear() {
  objs_.clear();
  for (std::vector<EndPoint>& ends : axes_) ends.clear();
  records_.clear();
  bounds_.clear();
  positions_.clear();
  free_slots_.clear();
  slots_.clear();
  detached_.clear();
  detached_reach_.clear();
  pairs_.clear();
  placeholders_ = false;
  positions_valid_ = false;
  widest_ = 0;
}

void SaPCollisionManager::refreshValues(int axis) {
  for (EndPoint& e : axes_[axis]) e = endOf(e.slot, axis, e.upper);
}

// Insertion sort; each swap of a lower end past an upper end (or back) is where the two boxes start or
// stop overlapping along this axis. Overlaps are confirmed on the bounds.
void SaPCollisionManager::sortAxis(int axis) {
  std::vector<EndPoint>& ends = axes_[axis];
  for (std::size_t i = 1; i < ends.size(); ++i) {
    const EndPoint moving = ends[i];
    std::size_t j = i;
    for (; j > 0 && moving < ends[j - 1]; --j) {
      passEvent(moving, ends[j - 1]);
      ends[j] = ends[j - 1];
    }
    ends[j] = moving;
  }
}

void SaPCollisionManager::rebuild() {
  // The detached objects' ends join the axes unsorted: the sort below places them, no merge needed.
  if (placeholders_ || !detached_.empty()) {
    for (int axis = 0; axis < 3; ++axis) {
      std::vector<EndPoint>& ends = axes_[axis];
      ends.erase(std::remove_if(ends.begin(), ends.end(), [](const EndPoint& e) { return e.gone; }), ends.end());
      for (std::uint32_t slot : detached_) {
        ends.push_back(endOf(slot, axis, false));
        ends.push_back(endOf(slot, axis, true));
      }
    }
    for (std::uint32_t slot : detached_) records_[slot].detached = -1;
    detached_.clear();
    detached_reach_.clear();
    placeholders_ = false;
  }
  pairs_.clear();
  widest_ = 0;
  for (std::uint32_t slot = 0; slot < records_.size(); ++slot) {
    records_[slot].pairs.clear();
    if (records_[slot].obj) measure(slot), widen(bounds_[slot].lower[0], bounds_[slot].upper[0]);
  }
  for (int axis = 0; axis < 3; ++axis) {
    refreshValues(axis);
    std::stable_sort(axes_[axis].begin(), axes_[axis].end());
  }
  positions_valid_ = false;
  // One sweep along x: a pair is found from the member whose lower end comes first, among the lower ends
  // that follow it up to its upper end.
  const std::vector<EndPoint>& ends = axes_[0];
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (ends[i].upper) continue;
    const Bounds& b = bounds_[ends[i].slot];
    for (std::size_t j = i + 1; j < ends.size() && ends[j].value <= b.upper[0]; ++j)
      if (!ends[j].upper && mayOverlap(ends[j].reach, b.lower, b.upper) && overlap(ends[i].slot, ends[j].slot))
        addPair(ends[i].slot, ends[j].slot);
  }
}

bool SaPCollisionManager::collideObject(CollisionObject* obj, CollisionCallBackBase* callback) const {
  const Scalar hi = upperKey(obj, 0);
  const std::vector<EndPoint>& xs = axes_[0];
  for (auto e = firstAtLeast(xs, lowerKey(obj, 0) - widest_); e != xs.end() && e->value <= hi; ++e)
    if (!e->upper && !e->gone && records_[e->slot].obj != obj &&
        detail::offerCollision(obj, records_[e->slot].obj, callback))
      return true;
  for (std::uint32_t slot : detached_)
    if (records_[slot].obj != obj && detail::offerCollision(obj, records_[slot].obj, callback)) return true;
  return false;
}

bool SaPCollisionManager::selfCollide(CollisionCallBackBase* callback) const {
  // The callback may be user code: walk a copy, so that nothing it does invalidates the walk.
  std::vector<std::pair<CollisionObject*, CollisionObject*>> pairs;
  pairs.reserve(pairs_.size());
  for (const Pair& p : pairs_) pairs.push_back(ordered(records_[p.a].obj, records_[p.b].obj));
  for (const auto& p : pairs)
    if ((*callback)(p.first, p.second)) return true;
  return false;
}

bool SaPCollisionManager::distanceObject(CollisionObject* obj, DistanceCallBackBase* callback, Scalar& bound) const {
  // A box whose lower end on x lies more than the widest extent and the bound below ours is farther than
  // the bound; the bound only shrinks on the way.
  const Scalar hi = upperKey(obj, 0);
  const std::vector<EndPoint>& xs = axes_[0];
  for (auto e = firstAtLeast(xs, lowerKey(obj, 0) - widest_ - bound); e != xs.end(); ++e) {
    if (e->value - hi >= bound) break;
    if (!e->upper && !e->gone && records_[e->slot].obj != obj &&
        detail::offerDistance(obj, records_[e->slot].obj, callback, bound))
      return true;
  }
  for (std::uint32_t slot : detached_)
    if (records_[slot].obj != obj && detail::offerDistance(obj, records_[slot].obj, callback, bound)) return true;
  return false;
}

bool SaPCollisionManager::selfDistance(DistanceCallBackBase* callback, Scalar& bound) const {
  // Along x, a pair on the axes is met from the member whose lower end comes first.
  const std::vector<EndPoint>& ends = axes_[0];
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (ends[i].upper || ends[i].gone) continue;
    CollisionObject* obj = records_[ends[i].slot].obj;
    const Scalar hi = upperKey(obj, 0);
    for (std::size_t j = i + 1; j < ends.size() && ends[j].value - hi < bound; ++j)
      if (!ends[j].upper && !ends[j].gone && detail::offerDistance(obj, records_[ends[j].slot].obj, callback, bound))
        return true;
  }
  // A detached object against those on the axes within reach, then against the detached after it.
  for (std::size_t k = 0; k < detached_.size(); ++k) {
    CollisionObject* obj = records_[detached_[k]].obj;
    const Scalar hi = upperKey(obj, 0);
    for (auto e = firstAtLeast(ends, lowerKey(obj, 0) - widest_ - bound); e != ends.end(); ++e) {
      if (e->value - hi >= bound) break;
      if (!e->upper && !e->gone && detail::offerDistance(obj, records_[e->slot].obj, callback, bound)) return true;
    }
    for (std::size_t l = k + 1; l < detached_.size(); ++l)
      if (detail::offerDistance(obj, records_[detached_[l]].obj, callback, bound)) return true;
  }
  return false;
}

}  // namespace ostrel
