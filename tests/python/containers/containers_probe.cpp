// Test-only module over the vector-class and buffer machinery: a small wrapped element class with its
// aligned vector class, a plain vector of integers, functions that take vectors by reference, and the
// buffer functions of these vectors.
#include <boost/python.hpp>
#include <cstdint>
#include <ostream>
#include <vector>

#include "bindings/common/array-element-access.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "bindings/velkor/utils/cast-constructor.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/common/element-views.hpp"
#include "bindings/velkor/utils/printable.hpp"
#include "bindings/common/std-vector.hpp"
#include "skald/eigen.hpp"
#include "skald/vector.hpp"

namespace bp = boost::python;
namespace vp = velkor::python;

namespace {

/// A point of space, the stand-in of a wrapped value class.
struct Point {
  typedef double Scalar;
  // Eigen leaves a fixed-size vector uninitialized by default; the explicit zero gives Point() and
  // the elements added by a growing resize a defined value.
  Eigen::Vector3d p = Eigen::Vector3d::Zero();
  Point() = default;
  Point(double x, double y, double z) : p(x, y, z) {}
  // Exact comparison of the three coefficients, without tolerance; a NaN coefficient makes a point
  // unequal to itself.
  bool operator==(const Point& other) const { return p == other.p; }
  template <class Archive>
  void serialize(Archive& ar, const unsigned int) {
    // One function both saves and loads, since & works in the archive's direction. The fixed count
    // of 3 matches the size of p, and no length is stored.
    ar& boost::serialization::make_nvp("p", boost::serialization::make_array(p.data(), 3));
  }
  EIGEN_MAKE_ALIGNED_OPERATOR_NEW
};

// The transpose puts the column on one line: Point(1, 2, 3) prints as "Point: 1 2 3".
std::ostream& operator<<(std::ostream& os, const Point& point) { return os << "Point: " << point.p.transpose(); }

typedef std::vector<Point, Eigen::aligned_allocator<Point>> StdVecPoint;
typedef std::vector<std::int16_t> StdVecShort;
typedef std::vector<Eigen::MatrixXd> StdVecMatrixXd;

struct PointPickle : bp::pickle_suite {
  // Unpickling calls the class with this tuple, so its three entries must keep matching the (x, y,
  // z) constructor exposed below.
  static bp::tuple getinitargs(const Point& p) { return bp::make_tuple(p.p.x(), p.p.y(), p.p.z()); }
};

double getX(const Point& p) { return p.p.x(); }
void setX(Point& p, double x) { p.p.x() = x; }

void scalePoints(StdVecPoint& points, double k) {
  for (Point& p : points) p.p *= k;
}
// push_back may reallocate, which invalidates pointers and references to the existing elements.
void appendPoint(StdVecPoint& points) { points.push_back(Point(9, 9, 9)); }
void shrinkPoints(StdVecPoint& points, std::size_t n) { points.resize(n); }
void scaleMatrices(StdVecMatrixXd& matrices, double k) {
  for (Eigen::MatrixXd& m : matrices) m *= k;
}
// Destroys the matrices and their coefficient storage, unlike scaleMatrices, which multiplies in
// place and leaves each matrix where it is.
void clearMatrices(StdVecMatrixXd& matrices) { matrices.clear(); }
void incrementShorts(StdVecShort& values) {
  for (std::int16_t& v : values) ++v;
}
std::size_t countPoints(const StdVecPoint& points) { return points.size(); }

}  // namespace

BOOST_PYTHON_MODULE(velkor_containers_probe) {
  bp::class_<Point>("Point", "A point of space.\n\nSupported operations ...", bp::init<>(bp::arg("self")))
      .def(bp::init<double, double, double>((bp::arg("self"), bp::arg("x"), bp::arg("y"), bp::arg("z"))))
      .add_property("x", &getX, &setX)
      .def(bp::self == bp::self)
      .def(vp::defCast<Point>())
      .def(vp::defCastConstructor<Point, Point>())
      .def(vp::defCastConstructor<Point, Point>())
      .def(vp::defCopyable<Point>())
      .def(vp::defPrintable<Point>())
      .def_pickle(PointPickle());

  vp::exposeStdVector<StdVecPoint>("StdVec_Point");
  vp::defBufferSerialization<StdVecPoint>();
  vp::exposeStdVector<StdVecShort>("StdVec_Short");
  vp::defBufferSerialization<StdVecShort>();
  vp::defBufferSerialization<StdVecMatrixXd>();
  // A second exposure of a registered type binds the existing class.
  vp::exposeStdVector<StdVecPoint>("StdVec_Point_again");
  vp::exposeStdVector<StdVecShort>("StdVec_Short_again");
  vp::exposeStdVector<StdVecMatrixXd, true>("StdVec_MatrixXs_again", "", vp::ArrayElementAccessVisitor<StdVecMatrixXd>());

  bp::def("scalePoints", &scalePoints, vp::WriteBackLists<>());
  bp::def("appendPoint", &appendPoint, vp::WriteBackLists<>());
  // Same C++ function as the line above but with the default call policies, so the two Python
  // names differ in the policy alone.
  bp::def("appendPointUnchecked", &appendPoint);
  bp::def("shrinkPoints", &shrinkPoints, vp::WriteBackLists<>());
  bp::def("scaleMatrices", &scaleMatrices, vp::WriteBackLists<>());
  // Clearing frees the memory that element views would refer to, hence the extra policy for
  // argument 0, wrapped around the list policy the other functions use.
  bp::def("clearMatrices", &clearMatrices, vp::DetachElementViews<StdVecMatrixXd, 0, vp::WriteBackLists<>>());
  bp::def("incrementShorts", &incrementShorts, vp::WriteBackLists<>());
  // Takes the vector by const reference and changes nothing, so it needs no write-back policy.
  bp::def("countPoints", &countPoints);
}
