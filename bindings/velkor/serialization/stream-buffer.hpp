#pragma once
// The native type behind the Python class StreamBuffer: a boost::asio::streambuf that knows how many
// memoryviews of its readable bytes exist, and refuses to move its storage while there are any.

#include <Python.h>

#include <boost/asio/streambuf.hpp>
#include <cstddef>

namespace velkor {
namespace python {

class ExportingStreambuf : public boost::asio::streambuf {
 public:
  /// Number of live memoryviews of the readable bytes.
  std::size_t exports = 0;

  /// Raises BufferError (as a pending Python error) when making `n` bytes of room would move the storage
  /// while a memoryview exists.
  void checkCanMakeRoom(std::size_t n);

 protected:
  /// Growing the storage while a view exists would leave the view on released memory: refused.
  int_type overflow(int_type c) override;
};

/// A read-only memoryview over the readable bytes of `buffer`, whose Python object is `owner`; the view
/// keeps `owner` alive and counts as an export until it is released.
PyObject* streamBufferView(ExportingStreambuf& buffer, PyObject* owner);

}  // namespace python
}  // namespace velkor
