#pragma once
// A triangle of a mesh: the indices of its three vertices in a point list held elsewhere.

#include <cstddef>
#include <cstdint>

namespace ostrel {

/// Three vertex indices (unsigned 64-bit), in order; 24 bytes. The default triangle is (0, 0, 0).
class Triangle {
 public:
  typedef std::uint64_t index_type;
  typedef int size_type;

  Triangle() : vids{0, 0, 0} {}
  Triangle(index_type p1, index_type p2, index_type p3) : vids{p1, p2, p3} {}

  void set(index_type p1, index_type p2, index_type p3) {
    vids[0] = p1;
    vids[1] = p2;
    vids[2] = p3;
  }

  /// Index k of the triangle, k in {0, 1, 2} (not checked).
  index_type operator[](int k) const { return vids[k]; }
  index_type& operator[](int k) { return vids[k]; }

  static size_type size() { return 3; }

  /// Same indices at the same positions: orientation and rotation of the indices matter.
  bool operator==(const Triangle& other) const {
    return vids[0] == other.vids[0] && vids[1] == other.vids[1] && vids[2] == other.vids[2];
  }
  bool operator!=(const Triangle& other) const { return !(*this == other); }

 private:
  index_type vids[3];
};

}  // namespace ostrel
