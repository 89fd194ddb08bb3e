#pragma once
// The pieces of the Data binding shared by its translation units: the property groups and the NumPy views
// of Data's dense members.
//
// A dense member is handed out as a view that keeps the Python Data alive. Before a setter gives a member new
// storage (a value with another number of coefficients), the views of that member are detached: they keep
// the values they showed and no longer reach the Data, so that no view ever shows freed storage.

#include <Python.h>

#include <boost/python.hpp>
#include <memory>
#include <vector>

#include "bindings/common/element-views.hpp"
#include "velkor/multibody/data.hpp"
#include "vexil/vexil.hpp"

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
  PyArrayObject* array = vexil::newArrayFromReference<MatType>(member, true);
  boost::python::object wrapped = vexil::NumpyType::make(array);
  if (vexil::NumpyType::sharedMemory() && member.size() > 0) {
    std::unique_ptr<internal::ElementViewToken> token(new internal::ElementViewToken);
    token->container = &data;
    token->data = member.data();
    token->owner = owner;
    Py_INCREF(owner);
    PyObject* keeper = internal::newElementViewOwner(token.release());
    if (!keeper) boost::python::throw_error_already_set();
    vexil::setArrayOwner(array, keeper);
    Py_DECREF(keeper);
  }
  return boost::python::incref(wrapped.ptr());
}

/// Detaches the views of `member`, a dense member of `data` (see the header comment).
template <typename MatType>
void detachDataMemberViews(Data& data, MatType& member) {
  std::vector<void*>* views = internal::attachedElementViews(&data);
  if (!views || !member.data()) return;
  std::vector<internal::ElementViewToken*> matching;
  for (void* entry : *views) {
    internal::ElementViewToken* t = static_cast<internal::ElementViewToken*>(entry);
    if (t->data == member.data()) matching.push_back(t);
  }
  if (matching.empty()) return;
  MatType fresh(member);  // allocate first: a failure leaves everything attached
  std::shared_ptr<MatType> kept = std::make_shared<MatType>();
  kept->swap(member);
  member.swap(fresh);
  for (internal::ElementViewToken* t : matching) {
    t->adopted = kept;
    internal::forgetElementView(t);
  }
}

}  // namespace python
}  // namespace velkor
