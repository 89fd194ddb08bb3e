// Grid cells of a scene box and their keys.
#include "ostrel/broadphase/detail/spatial-hash.hpp"

#include <limits>
#include <string>

namespace ostrel {
namespace detail {

SpatialHash::SpatialHash(const AABB& scene_limit, Scalar cell_size) : scene_limit_(scene_limit), cell_size_(cell_size) {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(cell_size > 0) || !std::isfinite(cell_size))
    throw std::invalid_argument("SpatialHash: the cell size must be positive and finite, got " +
                                std::to_string(cell_size) + ".");
  if (!scene_limit.min_.allFinite() || !scene_limit.max_.allFinite() || scene_limit.isEmpty())
    throw std::invalid_argument("SpatialHash: the scene corners must be finite.");
  for (int k = 0; k < 3; ++k) {
    // Rounded up so that the last, partly used cell counts: an extent of 10 with cells of 3 gives
    // 4. A flat scene gives 0, which is raised to 1 below.
    const Scalar n = std::ceil((scene_limit.max_[k] - scene_limit.min_[k]) / cell_size);
    // Cell coordinates are kept well inside 64-bit integers; a grid this fine is refused.
    if (!(n < Scalar(std::int64_t(1) << 40)))
      throw std::invalid_argument("SpatialHash: the cell size is too small for the scene box.");
    cells_[k] = std::max<std::int64_t>(1, static_cast<std::int64_t>(n));
  }
}

void SpatialHash::cellRange(const AABB& box, std::int64_t lo[3], std::int64_t hi[3]) const {
  for (int k = 0; k < 3; ++k) {
    const auto cell = [&](Scalar v) {
      const Scalar c = std::floor((v - scene_limit_.min_[k]) / cell_size_);
      if (!(c > 0)) return std::int64_t(0);  // below the grid, or NaN
      // The scene's upper face belongs to the last cell: in that grid, 10 falls into cell 5 and is
      // moved back to 4.
      if (c >= Scalar(cells_[k])) return cells_[k] - 1;
      return static_cast<std::int64_t>(c);
    };
    lo[k] = cell(box.min_[k]);
    // The upper cell is never below the lower one, so even an inverted box covers at least one
    // cell.
    hi[k] = std::max(lo[k], cell(box.max_[k]));
  }
}

Scalar SpatialHash::cellCount(const AABB& box) const {
  std::int64_t lo[3], hi[3];
  cellRange(box, lo, hi);
  // Multiplied as Scalar because the product of three large cell counts could overflow a 64-bit
  // integer.
  return Scalar(hi[0] - lo[0] + 1) * Scalar(hi[1] - lo[1] + 1) * Scalar(hi[2] - lo[2] + 1);
}

// Returns one key per covered cell, so time and memory grow with the box's volume in cells.
// Different cells may share a key, so equal keys do not prove that two boxes share a cell.
std::vector<std::uint32_t> SpatialHash::operator()(const AABB& box) const {
  std::int64_t lo[3], hi[3];
  cellRange(box, lo, hi);
  std::vector<std::uint32_t> keys;
  keys.reserve(static_cast<std::size_t>(cellCount(box)));
  // Integer cell coordinates mixed by large primes.
  for (std::int64_t i = lo[0]; i <= hi[0]; ++i)
    for (std::int64_t j = lo[1]; j <= hi[1]; ++j)
      for (std::int64_t k = lo[2]; k <= hi[2]; ++k)
        keys.push_back(static_cast<std::uint32_t>((i * 73856093) ^ (j * 19349663) ^ (k * 83492791)));
  return keys;
}

}  // namespace detail
}  // namespace ostrel
