// Placements to and from the 7-vector [X, Y, Z, x, y, z, w]: SE3ToXYZQUAT, SE3ToXYZQUATtuple, XYZQUATToSE3.
#include <boost/python.hpp>
#include <sstream>
#include <stdexcept>

#include "bindings/velkor/fwd.hpp"
#include "velkor/spatial/extras/xyz-quaternion.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace {

// Seven doubles with the size fixed at compile time, so no length check is needed once a value has
// this type.
typedef Eigen::Matrix<double, 7, 1> Vector7;

Vector7 toArray(const SE3& M) { return SE3ToXYZQuaternion(M); }

// Each coefficient becomes a Python float of its own, in the vector's order: the translation at 0
// to 2, the quaternion at 3 to 6 with w last.
bp::tuple toTuple(const SE3& M) {
  const Vector7 v = SE3ToXYZQuaternion(M);
  return bp::make_tuple(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
}

/// The seven numbers of a tuple or a list, read in order.
SE3 fromSequence(const bp::object& sequence) {
  // The length is tested before an element is read, so six items give "Wrong size: v(6) should
  // have 7 elements" and an eighth item is refused rather than ignored.
  const Py_ssize_t n = bp::len(sequence);
  if (n != 7) {
    std::ostringstream message;
    message << "Wrong size: v(" << n << ") should have 7 elements";
    throw std::invalid_argument(message.str());
  }
  Vector7 v;
  // An item that does not convert to double raises a Python error here, before an SE3 is built.
  for (Py_ssize_t i = 0; i < 7; ++i) v[i] = bp::extract<double>(sequence[i])();
  return XYZQuaternionToSE3(v);
}
SE3 fromTuple(const bp::tuple& t) { return fromSequence(t); }
SE3 fromList(const bp::list& l) { return fromSequence(l); }
// The length of a VectorXd is known only at run time, hence the Checked function instead of the
// one fromSequence calls.
SE3 fromArray(const Eigen::VectorXd& v) { return XYZQuaternionToSE3Checked(v); }

}  // namespace

void exposeConversions() {
  bp::def("SE3ToXYZQUAT", &toArray, bp::arg("M"), "Convert the input SE3 object to a numpy array.");
  bp::def("SE3ToXYZQUATtuple", &toTuple, bp::arg("M"),
          "Convert the input SE3 object to a 7D tuple of floats [X,Y,Z,x,y,z,w].");
  const char* doc = "Reverse function of SE3ToXYZQUAT: convert [X,Y,Z,x,y,z,w] to an SE3 element.";
  // Boost.Python tries the overloads of a name from the last registered to the first: array, then
  // list, then tuple.
  bp::def("XYZQUATToSE3", &fromTuple, bp::arg("tuple"), doc);
  bp::def("XYZQUATToSE3", &fromList, bp::arg("list"), doc);
  bp::def("XYZQUATToSE3", &fromArray, bp::arg("array"), doc);
}

}  // namespace python
}  // namespace velkor
