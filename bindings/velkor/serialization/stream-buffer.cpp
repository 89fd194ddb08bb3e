/*
 * Lends Python the readable bytes of a stream buffer without copying them. streamBufferView wraps
 * the buffer in an exporter object and asks Python for a memoryview of it. Creating that view
 * calls exporterGetBuffer, which raises the buffer's `exports` count; releasing it calls
 * exporterReleaseBuffer, which lowers it. checkCanMakeRoom and overflow read the count and refuse
 * to grow the storage while it is above zero.
 */
#include "bindings/velkor/serialization/stream-buffer.hpp"

#include <boost/python.hpp>
#include <structmember.h>

namespace velkor {
namespace python {

namespace stream_buffer {

[[noreturn]] void refuseToMove() {
  PyErr_SetString(PyExc_BufferError,
                  "Existing exports of data: the StreamBuffer cannot move its storage while a memoryview of it "
                  "exists (release the view first, or use tobytes)");
  boost::python::throw_error_already_set();
  throw 0;  // not reached
}

// The object that a memoryview from `view` exports: the readable bytes as they lay when `view` was called.
struct ViewExporter {
  PyObject_HEAD
  PyObject* owner;
  ExportingStreambuf* buffer;
  char* data;
  Py_ssize_t length;
};

int exporterGetBuffer(PyObject* self, Py_buffer* view, int flags) {
  ViewExporter* e = reinterpret_cast<ViewExporter*>(self);
  // The 1 marks the memory read-only, so a request for a writable buffer fails here. A failed
  // request gets no release call, so the count may go up only afterwards.
  if (PyBuffer_FillInfo(view, self, e->data, e->length, 1, flags) < 0) return -1;
  ++e->buffer->exports;
  return 0;
}

void exporterReleaseBuffer(PyObject* self, Py_buffer*) {
  ViewExporter* e = reinterpret_cast<ViewExporter*>(self);
  --e->buffer->exports;
}

void exporterDealloc(PyObject* self) {
  ViewExporter* e = reinterpret_cast<ViewExporter*>(self);
  PyTypeObject* type = Py_TYPE(self);
  Py_XDECREF(e->owner);
  type->tp_free(self);
  // Instances of a type made by PyType_FromSpec hold a reference to it; it is dropped last because
  // tp_free is read from the type.
  Py_DECREF(type);
}

PyTypeObject* exporterType() {
  static PyTypeObject* type = [] {
    static PyType_Slot slots[] = {{Py_bf_getbuffer, reinterpret_cast<void*>(&exporterGetBuffer)},
                                  {Py_bf_releasebuffer, reinterpret_cast<void*>(&exporterReleaseBuffer)},
                                  {Py_tp_dealloc, reinterpret_cast<void*>(&exporterDealloc)},
                                  {0, nullptr}};
    static PyType_Spec spec = {"velkor_pywrap_default.serialization.StreamBufferBytes", sizeof(ViewExporter), 0,
                               Py_TPFLAGS_DEFAULT, slots};
    PyObject* t = PyType_FromSpec(&spec);
    if (!t) boost::python::throw_error_already_set();
    return reinterpret_cast<PyTypeObject*>(t);
  }();
  return type;
}

}  // namespace stream_buffer

void ExportingStreambuf::checkCanMakeRoom(std::size_t n) {
  using namespace stream_buffer;
  // Room already free behind the write position needs no move: with 100 bytes free, n = 100
  // passes, and n = 101 raises if a view exists.
  if (exports > 0 && static_cast<std::size_t>(epptr() - pptr()) < n) refuseToMove();
}

ExportingStreambuf::int_type ExportingStreambuf::overflow(int_type c) {
  using namespace stream_buffer;
  if (exports > 0 && !traits_type::eq_int_type(c, traits_type::eof()) && pptr() == epptr()) refuseToMove();
  return boost::asio::streambuf::overflow(c);
}

PyObject* streamBufferView(ExportingStreambuf& buffer, PyObject* owner) {
  using namespace stream_buffer;
  PyTypeObject* type = exporterType();
  ViewExporter* e = PyObject_New(ViewExporter, type);
  if (!e) boost::python::throw_error_already_set();
  Py_INCREF(owner);
  e->owner = owner;
  e->buffer = &buffer;
  const auto readable = buffer.data();
  e->data = static_cast<char*>(const_cast<void*>(readable.data()));
  e->length = static_cast<Py_ssize_t>(readable.size());
  PyObject* view = PyMemoryView_FromObject(reinterpret_cast<PyObject*>(e));
  // The memoryview holds its own reference to the exporter. If creating it failed, this frees the
  // exporter and its hold on `owner`.
  Py_DECREF(e);
  if (!view) boost::python::throw_error_already_set();
  return view;
}

}  // namespace python
}  // namespace velkor
