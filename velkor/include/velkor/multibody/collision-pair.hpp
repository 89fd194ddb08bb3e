#pragma once
// A pair of geometry objects of one geometry model between which collisions and distances are computed.

#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velkor {

/// Two geometry indices, kept in the order given and compared without regard to order. The default pair
/// holds the largest index twice; a pair built from two indices never holds the same index twice.
struct CollisionPair : std::pair<std::uint64_t, std::uint64_t> {
  typedef std::pair<std::uint64_t, std::uint64_t> Base;

  CollisionPair()
      : Base(std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max()) {}
  CollisionPair(std::uint64_t index1, std::uint64_t index2) : Base(index1, index2) {
    if (index1 == index2) throw std::invalid_argument("The index of collision objects must not be equal.");
  }

  bool operator==(const CollisionPair& other) const {
    return (first == other.first && second == other.second) || (first == other.second && second == other.first);
  }
  bool operator!=(const CollisionPair& other) const { return !(*this == other); }

  friend std::ostream& operator<<(std::ostream& os, const CollisionPair& pair) {
    return os << "collision pair (" << pair.first << "," << pair.second << ")\n";
  }
};

typedef std::vector<CollisionPair> CollisionPairVector;

}  // namespace velkor
