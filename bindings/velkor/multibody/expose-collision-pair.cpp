// The class CollisionPair, its vector class StdVec_CollisionPair and that vector's buffer functions.
#include <boost/python.hpp>
#include <sstream>
#include <string>

#include "bindings/velkor/multibody/geometry.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/common/registered-class.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/multibody/collision-pair.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_collision_pair {

// Uses the stream operator of the pair and serves both __str__ and __repr__, so the two texts are
// the same.
std::string print(const CollisionPair& pair) {
  std::ostringstream ss;
  ss << pair;
  return ss.str();
}
// The accessors fix the Python side to 64-bit unsigned indices, whatever integer type the pair
// stores. A setter writes its one index and does not compare it with the other or with the size of
// a geometry list.
std::uint64_t getFirst(const CollisionPair& pair) { return pair.first; }
void setFirst(CollisionPair& pair, std::uint64_t index) { pair.first = index; }
std::uint64_t getSecond(const CollisionPair& pair) { return pair.second; }
void setSecond(CollisionPair& pair, std::uint64_t index) { pair.second = index; }

}  // namespace expose_collision_pair

void exposeCollisionPair() {
  using namespace expose_collision_pair;
  // When the class is already registered, the vector class and its buffer functions below are
  // skipped too, not just CollisionPair.
  if (linkRegisteredClass<CollisionPair>()) return;
  // no_init suppresses the constructor that Boost.Python would add by itself; the empty one is
  // then defined explicitly, with its own documentation.
  bp::class_<CollisionPair>("CollisionPair", "Pair of ordered index defining a pair of collisions", bp::no_init)
      .def(bp::init<>(bp::arg("self"), "Empty constructor."))
      .def(bp::init<std::uint64_t, std::uint64_t>((bp::arg("self"), bp::arg("index1"), bp::arg("index2")),
                                                  "Initializer of collision pair."))
      .def("__str__", &print)
      .def("__repr__", &print)
      .def(defCopyable<CollisionPair>())
      .def(bp::self == bp::self)
      .def(bp::self != bp::self)
      .add_property("first", &getFirst, &setFirst)
      .add_property("second", &getSecond, &setSecond);
  // Follows the class of its elements and precedes the buffer functions, which work on this vector
  // type.
  exposeStdVector<CollisionPairVector>("StdVec_CollisionPair", "");
  defBufferSerialization<CollisionPairVector>();
}

}  // namespace python
}  // namespace velkor
