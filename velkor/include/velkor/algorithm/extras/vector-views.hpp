#pragma once
// One compiled copy of each pass for owned vectors and for read-only views of them: the entry points hand
// their vector arguments to the passes through vectorView(), which turns a plain dynamic vector into a
// read-only view of it (no copy) and leaves every other expression as it is. The instantiations of an entry
// point for Eigen::VectorXd and for Eigen::Ref<const Eigen::VectorXd> then share the passes instantiated for
// the view, instead of each compiling its own (the passes are the bulk of a unit's compile time).

#include <type_traits>

#include <Eigen/Core>

namespace velkor {
namespace internal {

/// True for Eigen::Matrix<S, Dynamic, 1>: the vectors a caller owns.
template <typename V>
struct IsPlainDynamicVector : std::false_type {};
template <typename S, int O, int MaxRows>
struct IsPlainDynamicVector<Eigen::Matrix<S, Eigen::Dynamic, 1, O, MaxRows, 1>> : std::true_type {};

/// The argument as the passes take it: a read-only view of a plain dynamic vector, any other expression itself.
template <typename V>
inline std::conditional_t<IsPlainDynamicVector<V>::value, Eigen::Ref<const V>, const V&> vectorView(
    const Eigen::MatrixBase<V>& x) {
  if constexpr (IsPlainDynamicVector<V>::value)
    return Eigen::Ref<const V>(x.derived());
  else
    return x.derived();
}

/// Whether one of the argument types is a plain dynamic vector: an entry point whose own body is heavy starts
/// with `if constexpr (anyPlainDynamicVector<...>) { return entry(model, data, vectorView(q), ...); } else {`
/// and holds its body in the else branch: after a bare return the body would still be instantiated (the
/// passes with it) for the plain vectors, only to be dropped as unreachable.
template <typename... V>
constexpr bool anyPlainDynamicVector = (IsPlainDynamicVector<V>::value || ...);

/// The type vectorView() gives for an argument of type V, without the reference.
template <typename V>
using VectorViewType = std::decay_t<decltype(vectorView(std::declval<const Eigen::MatrixBase<V>&>()))>;

}  // namespace internal
}  // namespace velkor
