// StreamBuffer, StaticBuffer and buffer_copy in the submodule "serialization".
#include <boost/python.hpp>
#include <cstring>
#include <limits>
#include <vector>

#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/serialization/stream-buffer.hpp"
#include "bindings/common/registered-class.hpp"
#include "bindings/velkor/utils/submodule.hpp"
#include "skald/static-buffer.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_serialization_buffers {

std::size_t streamSize(ExportingStreambuf& self) { return self.size(); }
std::size_t streamMaxSize(ExportingStreambuf& self) { return self.max_size(); }

ExportingStreambuf& prepare(ExportingStreambuf& self, std::size_t n) {
  // The check comes first because asio's prepare is not virtual and would itself move the storage
  // under a live memoryview. When the check throws, the buffer is unchanged.
  self.checkCanMakeRoom(n);
  self.prepare(n);
  return self;
}

// back_reference supplies the Python object along with the C++ buffer. That object becomes the
// view's owner, so dropping the last Python name for the buffer does not free the bytes while the
// view lives.
bp::object view(bp::back_reference<ExportingStreambuf&> self) {
  return bp::object(bp::handle<>(streamBufferView(self.get(), self.source().ptr())));
}

bp::object tobytes(ExportingStreambuf& self) {
  const auto readable = self.data();
  // Copies the bytes, so the result outlives later changes to the buffer and does not count as an
  // export.
  PyObject* bytes =
      PyBytes_FromStringAndSize(static_cast<const char*>(readable.data()), static_cast<Py_ssize_t>(readable.size()));
  if (!bytes) bp::throw_error_already_set();
  return bp::object(bp::handle<>(bytes));
}

/// Appends the readable bytes of `source` to `dest`. The bytes are taken before `dest` makes room, so
/// copying a buffer into itself doubles its content.
void bufferCopy(ExportingStreambuf& dest, ExportingStreambuf& source) {
  const std::size_t n = source.size();
  if (n == 0) return;
  // Runs before anything is written, so a refusal leaves `dest` as it was. An empty source has
  // already returned and is never refused.
  dest.checkCanMakeRoom(n);
  // prepare may reallocate, which would leave a pointer into the same buffer dangling. With "abc"
  // in the buffer, n is 3 and the result is "abcabc".
  if (&dest == &source) {
    const auto readable = source.data();
    const std::vector<char> bytes(static_cast<const char*>(readable.data()),
                                  static_cast<const char*>(readable.data()) + n);
    auto room = dest.prepare(n);
    std::memcpy(room.data(), bytes.data(), n);
  } else {
    auto room = dest.prepare(n);
    std::memcpy(room.data(), source.data().data(), n);
  }
  // The new bytes become readable only here; without commit, size() would not change.
  dest.commit(n);
}

void* streambufOfInstance(PyObject* obj) {
  void* instance = bp::converter::get_lvalue_from_python(obj, bp::converter::registered<ExportingStreambuf>::converters);
  // The void pointer must first become the registered type and then its base, so that the compiler
  // can adjust the address. A null result tells Boost.Python that the object does not match.
  return instance ? static_cast<boost::asio::streambuf*>(static_cast<ExportingStreambuf*>(instance)) : nullptr;
}

std::size_t staticSize(skald::StaticBuffer& self) { return self.size(); }
void staticReserve(skald::StaticBuffer& self, std::size_t new_size) { self.reserve(new_size); }

}  // namespace expose_serialization_buffers

void exposeSerializationBuffers() {
  using namespace expose_serialization_buffers;
  bp::scope current;
  bp::object submodule = getOrAddSubmodule("serialization");
  // Until the function returns, classes and functions are registered in the submodule; the
  // destructor then restores the previous scope.
  bp::scope in_submodule(submodule);

  if (!linkRegisteredClass<boost::asio::streambuf>()) {
    bp::class_<ExportingStreambuf, boost::noncopyable>(
        "StreamBuffer", "Stream buffer to save/load serialized objects in binary mode.",
        bp::init<>(bp::arg("self"), "Default constructor."))
        .def("size", &streamSize, "Get the size of the input sequence.")
        .def("max_size", &streamMaxSize, "Get the maximum size of the StreamBuffer.")
        .def("prepare", &prepare, bp::return_self<>(), "Reserve data.")
        .def("view", &view, "Returns the content of *this as a memory view.")
        .def("tobytes", &tobytes, "Returns the content of *this as a byte sequence.");
    // Functions of either module take the plain boost::asio::streambuf.
    bp::converter::registry::insert(&streambufOfInstance, bp::type_id<boost::asio::streambuf>(),
                                    &bp::converter::registered_pytype<ExportingStreambuf>::get_pytype);
  }

  if (!linkRegisteredClass<skald::StaticBuffer>()) {
    // Giving an init here replaces the default constructor, so Python code must pass a size.
    bp::class_<skald::StaticBuffer>(
        "StaticBuffer", "Static buffer to save/load serialized objects in binary mode with pre-allocated memory.",
        bp::init<std::size_t>((bp::arg("self"), bp::arg("size")), "Default constructor from a given size capacity."))
        .def("size", &staticSize, bp::arg("self"), "Get the size of the input sequence.")
        .def("reserve", &staticReserve, bp::arg("new_size"),
             "Increase the capacity of the vector to a value that's greater or equal to new_size.");
  }

  // Registered whichever way the two branches above went.
  bp::def("buffer_copy", &bufferCopy, (bp::arg("dest"), bp::arg("source")),
          "Copy bytes from a source buffer to a target buffer.");
}

}  // namespace python
}  // namespace velkor
