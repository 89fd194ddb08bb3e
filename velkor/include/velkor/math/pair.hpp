#pragma once
// Two doubles handled as one 16-byte value (the compiler's vector extension, on x86-64 one SSE2 register).
// Used where a kernel works on sine/cosine or coefficient pairs, and to store two adjacent doubles at once:
// a later 16-byte read of both is then served from the store, where two separate 8-byte stores would make it
// wait for them to reach the cache. Other scalar types get a plain pair with the same operations, so that
// kernels written on pairs serve every scalar.

#include <type_traits>

namespace velkor {
namespace math {

typedef double Pair __attribute__((vector_size(16)));
/// The same at an address that need not be 16-byte aligned. Loads and stores go through this type rather than
/// memcpy: they then count as accesses to doubles, and the compiler keeps pointers of other types (the
/// arrays of a Data) in registers across them.
typedef double UnalignedPair __attribute__((vector_size(16), aligned(8)));

/// Two values of a scalar other than double, operated on lane by lane.
template <typename S>
struct TwoOf {
  S v[2];
  const S& operator[](int k) const { return v[k]; }
  friend TwoOf operator+(const TwoOf& a, const TwoOf& b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
  friend TwoOf operator-(const TwoOf& a, const TwoOf& b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
  friend TwoOf operator*(const TwoOf& a, const TwoOf& b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
  friend TwoOf operator-(const TwoOf& a) { return {{-a.v[0], -a.v[1]}}; }
  TwoOf& operator+=(const TwoOf& b) { return *this = *this + b; }
};

template <typename S>
using PairOf = std::conditional_t<std::is_same<S, double>::value, Pair, TwoOf<S>>;

/// (a, b) as one pair.
template <typename S>
inline PairOf<S> makePair(const S& a, const S& b) {
  return PairOf<S>{a, b};
}
/// Reads p[0], p[1] as one pair (p need not be 16-byte aligned).
template <typename S>
inline PairOf<S> loadPair(const S* p) {
  if constexpr (std::is_same<S, double>::value)
    return *reinterpret_cast<const UnalignedPair*>(p);
  else
    return PairOf<S>{p[0], p[1]};
}
/// p[0], p[1] = v, for double with one 16-byte store.
template <typename S>
inline void storePair(S* p, const PairOf<S>& v) {
  if constexpr (std::is_same<S, double>::value) {
    *reinterpret_cast<UnalignedPair*>(p) = v;
  } else {
    p[0] = v[0];
    p[1] = v[1];
  }
}
/// p[0] = a, p[1] = b, for double with one 16-byte store.
template <typename S>
inline void storePair(S* p, const S& a, const S& b) {
  storePair(p, makePair(a, b));
}
/// p[0] += a, p[1] += b, for double with one 16-byte load and one 16-byte store.
template <typename S>
inline void addPair(S* p, const S& a, const S& b) {
  storePair(p, loadPair(p) + makePair(a, b));
}

/// (a[L], b[L]): lane L of two pairs side by side, as in the transpose of a 2x2 block (L = 0 or 1).
template <int L, typename P>
inline P lanes(const P& a, const P& b) {
  static_assert(L == 0 || L == 1, "a pair has two lanes");
  if constexpr (std::is_same<P, Pair>::value) {
    typedef long long Mask __attribute__((vector_size(16)));
    return __builtin_shuffle(a, b, Mask{L, L + 2});
  } else {
    return P{{a[L], b[L]}};
  }
}

}  // namespace math
}  // namespace velkor
