// Conversions between rigid transforms of the two modules (an SE3 wherever a Transform3s is expected and
// the reverse), then the binary buffer functions of the collision library's shapes, BVH models and height
// fields in the submodule "serialization".
#include <boost/asio/streambuf.hpp>
#include <boost/python.hpp>
#include <cstring>
#include <ios>

#include "bindings/velkor/collision/collision.hpp"
#include "bindings/velkor/utils/submodule.hpp"
#include "ostrel/math/transform.hpp"
#include "ostrel/serialization/bvh-model.hpp"
#include "ostrel/serialization/height-field.hpp"
#include "ostrel/serialization/shapes.hpp"
#include "skald/static-buffer.hpp"
#include "velkor/spatial/se3.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_collision_type_buffers {

/// From-Python conversion of a wrapped Source to a Target built by `convert`.
template <typename Source, typename Target, Target (*convert)(const Source&)>
struct TransformConversion {
  static void* convertible(PyObject* obj) {
    return bp::extract<const Source&>(obj).check() ? obj : nullptr;
  }
  static void construct(PyObject* obj, bp::converter::rvalue_from_python_stage1_data* data) {
    void* storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<Target>*>(data)->storage.bytes;
    new (storage) Target(convert(bp::extract<const Source&>(obj)()));
    data->convertible = storage;
  }
  static void registerConverter() {
    bp::converter::registry::push_back(&convertible, &construct, bp::type_id<Target>());
  }
};

ostrel::Transform3s toTransform3s(const SE3& M) { return ostrel::Transform3s(M.rotation(), M.translation()); }
SE3 toSE3(const ostrel::Transform3s& tf) { return SE3(tf.getRotation(), tf.getTranslation()); }

/// The buffer functions of a collision-library type T, through the archive operations the collision library
/// instantiates for it (one set of serializers per process). A StaticBuffer holds one archive from its
/// first byte; a save that does not fit writes nothing, a failed load leaves the object as it was.
template <typename T>
struct CollisionTypeBuffer {
  static void loadStream(T& object, boost::asio::streambuf& buffer) {
    ostrel::serialization::loadFromBuffer(object, buffer);
  }
  static void saveStream(const T& object, boost::asio::streambuf& buffer) {
    ostrel::serialization::saveToBuffer(object, buffer);
  }
  static void loadStatic(T& object, skald::StaticBuffer& buffer) {
    if (buffer.data() == nullptr) throw std::ios_base::failure("no read access");
    boost::asio::streambuf copy;
    std::memcpy(copy.prepare(buffer.size()).data(), buffer.data(), buffer.size());
    copy.commit(buffer.size());
    ostrel::serialization::loadFromBuffer(object, copy);
  }
  static void saveStatic(const T& object, skald::StaticBuffer& buffer) {
    boost::asio::streambuf archive;
    ostrel::serialization::saveToBuffer(object, archive);
    if (archive.size() > buffer.size()) {
      if (buffer.data() == nullptr) throw std::ios_base::failure("no write access");
      throw std::ios_base::failure("write area exhausted");
    }
    std::memcpy(buffer.data(), archive.data().data(), archive.size());
  }

  static void define() {
    bp::scope current;
    bp::scope in_submodule(getOrAddSubmodule("serialization"));
    bp::def("loadFromBinary", &loadStream, (bp::arg("object"), bp::arg("stream_buffer")),
            "Load an object from a binary buffer.");
    bp::def("saveToBinary", &saveStream, (bp::arg("object"), bp::arg("stream_buffer")),
            "Save an object to a binary buffer.");
    bp::def("loadFromBinary", &loadStatic, (bp::arg("object"), bp::arg("static_buffer")),
            "Load an object from a static binary buffer.");
    bp::def("saveToBinary", &saveStatic, (bp::arg("object"), bp::arg("static_buffer")),
            "Save an object to a static binary buffer.");
  }
};

}  // namespace expose_collision_type_buffers

void exposeCollisionTypeBuffers() {
  using namespace expose_collision_type_buffers;
  bp::import("dornquib");
  TransformConversion<SE3, ostrel::Transform3s, &toTransform3s>::registerConverter();
  TransformConversion<ostrel::Transform3s, SE3, &toSE3>::registerConverter();
  CollisionTypeBuffer<ostrel::TriangleP>::define();
  CollisionTypeBuffer<ostrel::Sphere>::define();
  CollisionTypeBuffer<ostrel::Capsule>::define();
  CollisionTypeBuffer<ostrel::Box>::define();
  CollisionTypeBuffer<ostrel::Cone>::define();
  CollisionTypeBuffer<ostrel::Cylinder>::define();
  CollisionTypeBuffer<ostrel::Plane>::define();
  CollisionTypeBuffer<ostrel::Halfspace>::define();
  CollisionTypeBuffer<ostrel::BVHModel<ostrel::OBB>>::define();
  CollisionTypeBuffer<ostrel::BVHModel<ostrel::OBBRSS>>::define();
  CollisionTypeBuffer<ostrel::HeightField<ostrel::OBBRSS>>::define();
  CollisionTypeBuffer<ostrel::HeightField<ostrel::AABB>>::define();
}

}  // namespace python
}  // namespace velkor
