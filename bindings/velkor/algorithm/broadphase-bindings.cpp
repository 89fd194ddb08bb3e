// What the broad-phase manager classes of every kind share: ownership links, views and argument checks.
#include "vexil/reinit.hpp"
#include "bindings/velkor/algorithm/broadphase-bindings.hpp"

#include "vexil/vexil.hpp"

namespace velkor {
namespace python {
namespace broadphase {

namespace broadphase_bindings {
const char* const kOwner = "_velkor_owner";
const char* const kKept = "_velkor_kept";
const char* const kRegistrations = "_velkor_registrations";

bp::object ownerAttribute(const bp::object& self, const char* name, const bp::object& fresh) {
  bp::object o = owner(self);
  if (!PyObject_HasAttrString(o.ptr(), name)) o.attr(name) = fresh;
  return o.attr(name);
}
}  // namespace broadphase_bindings

bp::object owner(const bp::object& self) {
  using namespace broadphase_bindings;
  if (PyObject_HasAttrString(self.ptr(), kOwner)) return self.attr(kOwner);
  return self;
}

void keepAlive(const bp::object& self, const bp::object& ward) {
  using namespace broadphase_bindings;
  bp::list kept = bp::extract<bp::list>(ownerAttribute(self, kKept, bp::list()));
  vexil::keepValueForLife(ward.ptr());  // the manager keeps its address
  for (bp::ssize_t i = 0; i < bp::len(kept); ++i)
    if (bp::object(kept[i]).ptr() == ward.ptr()) return;
  kept.append(ward);
}

bp::object managerView(const bp::object& self, ostrel::BroadPhaseCollisionManager& manager) {
  using namespace broadphase_bindings;
  bp::object view(bp::ptr(&manager));
  if (!bp::objects::make_nurse_and_patient(view.ptr(), self.ptr())) bp::throw_error_already_set();
  // The collision module keeps what is registered through a manager object in the object's
  // `_registered_objects`: one dictionary per native manager, held by the owner, serves every view.
  bp::dict registrations = bp::extract<bp::dict>(ownerAttribute(self, kRegistrations, bp::dict()));
  const bp::object key(reinterpret_cast<std::uintptr_t>(&manager));
  if (!registrations.has_key(key)) registrations[key] = bp::dict();
  view.attr("_registered_objects") = registrations[key];
  return view;
}

bp::object elementReference(const bp::object& self, bp::object reference) {
  using namespace broadphase_bindings;
  if (!bp::objects::make_nurse_and_patient(reference.ptr(), self.ptr())) bp::throw_error_already_set();
  reference.attr(kOwner) = owner(self);
  return reference;
}

bp::object inflationArray(const bp::object& self, const Eigen::VectorXd& vector) {
  const bool view = vexil::NumpyType::sharedMemory();
  PyArrayObject* array = vexil::newArrayFromReference<Eigen::VectorXd>(vector, false);
  bp::object wrapped = vexil::NumpyType::make(array);
  if (view) vexil::setArrayOwner(array, self.ptr());
  return wrapped;
}

bool requireBool(const bp::object& value, const char* name) {
  if (!PyLong_Check(value.ptr())) {  // bool is an int; None and other objects are refused
    PyErr_Format(PyExc_TypeError, "%s must be a bool, not '%s'.", name, Py_TYPE(value.ptr())->tp_name);
    bp::throw_error_already_set();
  }
  return PyObject_IsTrue(value.ptr()) == 1;
}

}  // namespace broadphase
}  // namespace python
}  // namespace velkor
