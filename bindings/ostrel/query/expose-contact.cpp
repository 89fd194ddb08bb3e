// Contact (one contact between two geometries), StdVec_Contact, and the conversions of a pair of points.
#include <boost/python.hpp>
#include <vector>

#include "bindings/ostrel/math/plain-vector.hpp"
#include "bindings/ostrel/query/query-members.hpp"
#include "vexil/eigen-register.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_contact {

struct PointPairToPython {
  static PyObject* convert(const PointPair& pair) {
    return bp::incref(bp::make_tuple(pair[0], pair[1]).ptr());
  }
};

/// Any sequence of two items that convert to 3-vectors (a tuple or list of arrays, a 2 x 3 array).
struct PointPairFromPython {
  static void* convertible(PyObject* obj) {
    if (!PySequence_Check(obj) || PyUnicode_Check(obj) || PySequence_Size(obj) != 2) {
      PyErr_Clear();
      return nullptr;
    }
    for (Py_ssize_t i = 0; i < 2; ++i) {
      bp::handle<> item(bp::allow_null(PySequence_GetItem(obj, i)));
      if (!item || !bp::extract<Vec3s>(item.get()).check()) {
        PyErr_Clear();
        return nullptr;
      }
    }
    return obj;
  }
  static void construct(PyObject* obj, bp::converter::rvalue_from_python_stage1_data* data) {
    void* storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<PointPair>*>(data)->storage.bytes;
    PointPair pair;
    for (Py_ssize_t i = 0; i < 2; ++i) {
      bp::handle<> item(PySequence_GetItem(obj, i));
      pair[std::size_t(i)] = bp::extract<Vec3s>(item.get())();
    }
    new (storage) PointPair(pair);
    data->convertible = storage;
  }
};

// The contact keeps the geometries it is built from alive (their Python objects), so that `o1` and `o2`
// never reach a destroyed geometry.
Contact* makeNamed(const GeometryOwner& g1, const GeometryOwner& g2, int b1, int b2) {
  Contact* contact = new Contact(g1.get(), g2.get(), b1, b2);
  contact->o1.bind(g1);
  contact->o2.bind(g2);
  return contact;
}
Contact* makeFull(const GeometryOwner& g1, const GeometryOwner& g2, int b1, int b2, const Vec3s& pos,
                  const Vec3s& normal, double depth) {
  Contact* contact = new Contact(g1.get(), g2.get(), b1, b2, pos, normal, depth);
  contact->o1.bind(g1);
  contact->o2.bind(g2);
  return contact;
}

Vec3s nearestPoint1(const Contact& self) { return self.getNearestPoint1(); }
Vec3s nearestPoint2(const Contact& self) { return self.getNearestPoint2(); }

}  // namespace expose_contact

void registerPointPairConverters() {
  using namespace expose_contact;
  if (vexil::hasToPython<PointPair>()) return;
  bp::to_python_converter<PointPair, PointPairToPython>();
  bp::converter::registry::push_back(&PointPairFromPython::convertible, &PointPairFromPython::construct,
                                     bp::type_id<PointPair>());
}

void exposeContact() {
  using namespace expose_contact;
  registerPointPairConverters();
  if (!linkRegisteredClass<Contact>()) {
    bp::class_<Contact> cl("Contact", "", bp::init<>(bp::arg("self"), "Default constructor"));
    cl.def("__init__", bp::make_constructor(&makeNamed), "")
        .def("__init__", bp::make_constructor(&makeFull), "")
        .add_property("o1", &getGeometry<Contact, &Contact::o1>, "")
        .add_property("o2", &getGeometry<Contact, &Contact::o2>, "")
        .def("getNearestPoint1", &nearestPoint1, "")
        .def("getNearestPoint2", &nearestPoint2, "")
        .def_readwrite("b1", &Contact::b1, "")
        .def_readwrite("b2", &Contact::b2, "");
    addArrayProperty<Contact, Vec3s, &Contact::normal>(cl, "normal");
    cl.add_property("nearest_points", &getPointPair<Contact, &Contact::nearest_points>,
                    bp::make_setter(&Contact::nearest_points), "");
    addArrayProperty<Contact, Vec3s, &Contact::pos>(cl, "pos");
    cl.def_readwrite("penetration_depth", &Contact::penetration_depth, "")
        .def(bp::self == bp::self)
        .def(bp::self != bp::self);
  }
  exposePlainVector<std::vector<Contact>>("StdVec_Contact");
}

}  // namespace python
}  // namespace ostrel
