#pragma once
// What the vector classes of joint models and joint data do before an element takes a joint of another kind:
// the new value is built where the old one was (an inline kind) or the old one's heap block is freed (a
// composite or mimic joint, which the variant keeps on the heap; assigning one over another reallocates its
// vectors too). Either way the views into the old element would show other values or freed memory, so the
// views of the vector's elements are detached first, with the old elements.

#include <boost/variant/get.hpp>
#include <cstddef>

#include "velkor/multibody/joint/joint-generic.hpp"
#include "vexil/std-vector.hpp"
#include "vexil/tracked-views.hpp"

namespace velkor {
namespace python {

template <typename Vector, typename Composite, typename Mimic>
struct JointVectorReleaseHook {
  typedef typename Vector::value_type Joint;
  static void beforeMove(Vector& c) { vexil::detachElementViews(c); }
  static void beforeRelease(Vector& c, std::size_t from, std::size_t to) {
    if (from < to) vexil::detachElementViews(c);
  }
  static bool reallocatesOnAssign(const Joint& current, const Joint& value) {
    const auto& held = current.toVariant();
    return held.which() != value.toVariant().which() || boost::get<Composite>(&held) || boost::get<Mimic>(&held);
  }
};

}  // namespace python
}  // namespace velkor

namespace vexil {
namespace internal {
template <>
struct ElementReleaseHook<velkor::JointModelVectorTpl<double, 0, velkor::JointCollectionDefaultTpl>>
    : velkor::python::JointVectorReleaseHook<velkor::JointModelVectorTpl<double, 0, velkor::JointCollectionDefaultTpl>,
                                             velkor::JointModelComposite, velkor::JointModelMimic> {};
template <>
struct ElementReleaseHook<velkor::JointDataVectorTpl<double, 0, velkor::JointCollectionDefaultTpl>>
    : velkor::python::JointVectorReleaseHook<velkor::JointDataVectorTpl<double, 0, velkor::JointCollectionDefaultTpl>,
                                             velkor::JointDataComposite, velkor::JointDataMimic> {};
}  // namespace internal
}  // namespace vexil
