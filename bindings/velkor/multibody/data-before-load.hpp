#pragma once
// A load replaces the archived members of a Data (and, in a Data of no model, its model-sized workspaces):
// the NumPy views of its dense members and the views of the elements of its vectors are detached first, so
// that no view is left on storage the load frees.

#include <Eigen/Core>
#include <type_traits>

#include "bindings/velkor/multibody/expose-data.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "velkor/serialization/data.hpp"

namespace velkor {
namespace python {

namespace internal {

template <typename Member>
void detachDataMember(Data& data, Member& member) {
  if constexpr (std::is_base_of<Eigen::PlainObjectBase<Member>, Member>::value)
    detachDataMemberViews(data, member);
  else
    detachViewsBeforeLoad(member);
}

template <>
struct BeforeLoad<Data> {
  static void run(Data& data) {
#define VELKOR_DETACH_MEMBER(name) detachDataMember(data, data.name);
    VELKOR_DATA_ARCHIVED_MEMBERS(VELKOR_DETACH_MEMBER)
    // A Data of no model takes these too (acceptLoaded), whatever an assignment gave them before.
    if (data.joints.empty()) {
      VELKOR_DATA_MODEL_SIZED_WORKSPACE(VELKOR_DETACH_MEMBER)
    }
#undef VELKOR_DETACH_MEMBER
    detachAllElementViews(data.Fcrb);
  }
};

}  // namespace internal

}  // namespace python
}  // namespace velkor
