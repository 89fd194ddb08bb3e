#pragma once
// The last check of a load, on the freshly loaded object before it replaces the target. Types whose fields
// must agree with one another (a model's tables and its joints) overload validateLoaded in their own
// namespace; it throws to refuse the object.

namespace velkor {
namespace serialization {

template <typename T>
void validateLoaded(const T&) {}

}  // namespace serialization
}  // namespace velkor
