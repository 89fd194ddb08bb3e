#pragma once
// The settings that every collision and distance query shares: how GJK starts, accelerates and decides
// that it has converged, and which parts of a collision query are asked for. The values are fixed: they
// are stored as 32-bit integers in archives and compared as such by the Python layer.

#include <cstdint>

namespace ostrel {

/// Which GJK iteration runs: the plain one, or one accelerated by Polyak's or Nesterov's momentum.
enum class GJKVariant : std::int32_t { DefaultGJK = 0, PolyakAcceleration = 1, NesterovAcceleration = 2 };

/// Where GJK starts: a fixed direction, the guess cached by an earlier query, or the direction between
/// the centres of the two bounding boxes.
enum class GJKInitialGuess : std::int32_t { DefaultGuess = 0, CachedGuess = 1, BoundingVolumeGuess = 2 };

/// When GJK stops: the classic test of the support progress, the duality gap, or both combined.
enum class GJKConvergenceCriterion : std::int32_t { Default = 0, DualityGap = 1, Hybrid = 2 };

/// Whether the convergence criterion compares with the tolerance as is, or relative to the distance.
enum class GJKConvergenceCriterionType : std::int32_t { Relative = 0, Absolute = 1 };

/// Parts of a collision query, combined by bitwise or in the flag constructor of CollisionRequest.
enum CollisionRequestFlag : std::int32_t { CONTACT = 1, DISTANCE_LOWER_BOUND = 2, NO_REQUEST = 0x1000 };

/// Whether a stored integer names an enumerator. Archives and every other untrusted source go through
/// these before the value reaches a solver.
inline bool isValidEnumValue(GJKVariant value) {
  return std::int32_t(value) >= 0 && std::int32_t(value) <= 2;
}
inline bool isValidEnumValue(GJKInitialGuess value) {
  return std::int32_t(value) >= 0 && std::int32_t(value) <= 2;
}
inline bool isValidEnumValue(GJKConvergenceCriterion value) {
  return std::int32_t(value) >= 0 && std::int32_t(value) <= 2;
}
inline bool isValidEnumValue(GJKConvergenceCriterionType value) {
  return std::int32_t(value) == 0 || std::int32_t(value) == 1;
}

}  // namespace ostrel
