#pragma once
// Members shared by the spatial 6-vector classes Motion and Force: the linear, angular and 6-vector parts
// as NumPy arrays (views tied to the instance, see owned-member-views.hpp), the array protocol, approximate
// comparisons and pickling through the two parts.

#include <boost/python.hpp>
#include <boost/python/object/inheritance.hpp>

#include "bindings/common/member-views.hpp"

namespace velkor {
namespace python {

/// Lets functions taking a `Base&` (a data-less native base placed at the start of T) accept T's instances.
template <typename T, typename Base>
void registerUpcast() {
  boost::python::objects::register_dynamic_id<Base>();
  boost::python::objects::register_conversion<T, Base>(false);
}

template <typename T>
struct SpatialVectorMembers {
  typedef Eigen::Matrix<double, 6, 1> Vector6;
  typedef boost::python::back_reference<T&> Self;

  static boost::python::object linear(Self self) {
    return memberToNumpy<Eigen::Vector3d>(self, self.get().toVector().template head<3>(), true);
  }
  static boost::python::object angular(Self self) {
    return memberToNumpy<Eigen::Vector3d>(self, self.get().toVector().template tail<3>(), true);
  }
  static boost::python::object vector(Self self) { return memberToNumpy<Vector6>(self, self.get().toVector(), true); }
  static boost::python::object constVector(Self self, boost::python::object /*dtype*/, boost::python::object /*copy*/) {
    return memberToNumpy<Vector6>(self, self.get().toVector(), false);
  }
  static void setLinear(T& self, const Eigen::Vector3d& v) { self.linear(v); }
  static void setAngular(T& self, const Eigen::Vector3d& v) { self.angular(v); }
  static void setVector(T& self, const Vector6& v) { self.toVector() = v; }

  static bool isApprox(const T& self, const T& other, double prec) { return self.isApprox(other, prec); }
  static bool isZero(const T& self, double prec) { return self.isZero(prec); }

  /// `linear`, `angular`, `vector` and `np`.
  struct Parts : boost::python::def_visitor<Parts> {
    template <class PyClass>
    void visit(PyClass& cl) const {
      namespace bp = boost::python;
      cl.add_property("linear", bp::make_function(&linear), &setLinear,
                      "Linear part of a *this, corresponding to the linear velocity in case of a Spatial velocity.")
          .add_property("angular", bp::make_function(&angular), &setAngular,
                        "Angular part of a *this, corresponding to the angular velocity in case of a Spatial velocity.")
          .add_property("vector", bp::make_function(&vector), &setVector,
                        "Returns the components of *this as a 6d vector.")
          .add_property("np", bp::make_function(&vector));
    }
  };
  static Parts parts() { return Parts(); }

  /// The two `__array__` overloads: the writeable vector, then the read-only one (tried first).
  struct ArrayProtocol : boost::python::def_visitor<ArrayProtocol> {
    template <class PyClass>
    void visit(PyClass& cl) const {
      namespace bp = boost::python;
      cl.def("__array__", &vector)
          .def("__array__", &constVector, (bp::arg("self"), bp::arg("dtype") = bp::object(), bp::arg("copy") = bp::object()));
    }
  };
  static ArrayProtocol arrayProtocol() { return ArrayProtocol(); }
};

/// Pickling through the constructor from the linear and angular parts (copies).
template <typename T>
struct SpatialVectorPickle : boost::python::pickle_suite {
  static boost::python::tuple getinitargs(const T& self) {
    return boost::python::make_tuple(Eigen::Vector3d(self.linear()), Eigen::Vector3d(self.angular()));
  }
};

}  // namespace python
}  // namespace velkor
