#pragma once
// The pieces of the Data binding shared by its translation units: the property groups and the NumPy views
// of Data's dense members.
//
// A dense member is handed out as a view that keeps the Python Data alive. Before a setter gives a member new
// storage (a value with another number of coefficients), the views of that member are detached: they keep
// the values they showed and no longer reach the Data, so that no view ever shows freed storage.

#include <Python.h>

#include <boost/python.hpp>
#include <functional>
#include <vector>

#include "bindings/common/element-views.hpp"
#include "bindings/common/member-views.hpp"
#include "velkor/multibody/data.hpp"
#include "vexil/vexil.hpp"

namespace vexil {
namespace internal {
template <>
struct ElementReleaseHook<velkor::Data::Matrix6xVector>
    : velkor::python::TrackedElementReleaseHook<velkor::Data::Matrix6xVector> {};
}  // namespace internal
}  // namespace vexil

namespace velkor {
namespace python {

typedef boost::python::class_<Data> DataClass;

/// The properties that refer to members of a registered class (vectors, forces, inertias).
void defDataReferenceProperties(DataClass& cl);
/// The properties that read dense members as NumPy arrays, and the six that read copies.
void defDataArrayProperties(DataClass& cl);

/// `member` of `data`, whose Python owner is `owner`, as a NumPy array: a tracked view when the
/// shared-memory switch is on, else a copy (new reference).
template <typename MatType>
PyObject* dataMemberToNumpy(Data& data, MatType& member, PyObject* owner) {
  return boost::python::incref(memberToNumpy<MatType>(owner, data, member).ptr());
}

/// Keeps the views of the dense members of `data` attached across a call that may give a member another
/// size (the constraint functions size the multipliers and their derivatives by the constraints they are
/// given). While the guard lives, each member that has views continues with a copy of its values and its
/// views keep its storage; when the guard ends, a member of unchanged size takes its storage back with
/// the values the call left, so that its views show them, and the views of a member whose size changed
/// are detached (they keep the old values and are read-only).
class DataViewsGuard {
 public:
  explicit DataViewsGuard(Data& data);
  ~DataViewsGuard();
  DataViewsGuard(const DataViewsGuard&) = delete;
  DataViewsGuard& operator=(const DataViewsGuard&) = delete;

 private:
  std::vector<std::function<void()>> restore_;
};

/// Detaches the views of `member`, a dense member of `data` (see the header comment).
template <typename MatType>
void detachDataMemberViews(Data& data, MatType& member) {
  vexil::detachStorageViews(member);
}

}  // namespace python
}  // namespace velkor
