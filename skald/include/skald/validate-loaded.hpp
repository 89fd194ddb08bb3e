#pragma once
// The last check of a load, on the freshly loaded object before it replaces the target. Types whose fields
// must agree with one another (a model's tables and its joints) overload validateLoaded in their own
// namespace; it throws to refuse the object.
//
// The loads call validateLoaded, checkLoadedFits and acceptLoaded unqualified, so that argument-dependent lookup
// finds a type's overloads beside the type (velkor's in namespace velkor) whatever namespace the loads live in.
// A call qualified with skald:: would see only the defaults below and accept what the type's overload refuses.

#include <utility>

namespace skald {

template <typename T>
void validateLoaded(const T&) {}

/// Refuses a loaded object that cannot replace `target`; overloaded like acceptLoaded.
template <typename T>
void checkLoadedFits(const T&, const T&) {}

/// Puts a loaded, validated object into the target; types whose targets keep part of their state
/// overload acceptLoaded in their own namespace.
template <typename T>
void acceptLoaded(T& target, T& loaded) {
  using std::swap;
  swap(target, loaded);
}

}  // namespace skald
