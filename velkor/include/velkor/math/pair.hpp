#pragma once
// Two doubles handled as one 16-byte value (the compiler's vector extension, on x86-64 one SSE2 register).
// Used where a kernel works on sine/cosine or coefficient pairs, and to store two adjacent doubles at once:
// a later 16-byte read of both is then served from the store, where two separate 8-byte stores would make it
// wait for them to reach the cache.

namespace velkor {
namespace math {

typedef double Pair __attribute__((vector_size(16)));
/// The same at an address that need not be 16-byte aligned. Loads and stores go through this type rather than
/// memcpy: they then count as accesses to doubles, and the compiler keeps pointers of other types (the
/// arrays of a Data) in registers across them.
typedef double UnalignedPair __attribute__((vector_size(16), aligned(8)));

/// Reads p[0], p[1] as one pair (p need not be 16-byte aligned).
inline Pair loadPair(const double* p) { return *reinterpret_cast<const UnalignedPair*>(p); }
/// p[0] = a, p[1] = b with one 16-byte store (p need not be 16-byte aligned).
inline void storePair(double* p, double a, double b) { *reinterpret_cast<UnalignedPair*>(p) = Pair{a, b}; }

/// p[0], p[1] = v with one 16-byte store.
inline void storePair(double* p, const Pair& v) { *reinterpret_cast<UnalignedPair*>(p) = v; }
/// p[0] += a, p[1] += b with one 16-byte load and one 16-byte store.
inline void addPair(double* p, double a, double b) { storePair(p, loadPair(p) + Pair{a, b}); }

}  // namespace math
}  // namespace velkor
