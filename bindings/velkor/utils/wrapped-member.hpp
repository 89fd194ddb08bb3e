#pragma once
// A member of a wrapped value handed to Python by reference, only where its storage cannot move.

#include <boost/python.hpp>

#include "bindings/velkor/utils/owned-member-views.hpp"

namespace velkor {
namespace python {

/// `member` of the Owner wrapped by `self`: a reference that keeps `self` alive when `self` holds its Owner
/// itself; a copy when `self` refers to an Owner stored elsewhere (an element of a vector, whose storage may
/// move).
template <typename Owner, typename T>
boost::python::object wrappedMember(boost::python::back_reference<Owner&> self, T& member) {
  namespace bp = boost::python;
  if (!ownsWrappedValue<Owner>(self.source().ptr())) return bp::object(T(member));
  PyObject* raw = typename bp::reference_existing_object::apply<T*>::type()(&member);
  if (!raw) bp::throw_error_already_set();
  bp::object result{bp::handle<>(raw)};
  if (!bp::objects::make_nurse_and_patient(result.ptr(), self.source().ptr())) bp::throw_error_already_set();
  return result;
}

}  // namespace python
}  // namespace velkor
