#include "bindings/common/list-write-back.hpp"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "vexil/std-vector.hpp"

namespace velkor {
namespace python {
namespace internal {

namespace {
// Write-backs of the calls in progress, newest last, shared by every module (see vexil/std-vector.hpp).
std::vector<void*>& pending() { return vexil::internal::pendingListWriteBacks(); }
}  // namespace

void registerWriteBack(PendingWriteBack* entry) { pending().push_back(entry); }

void unregisterWriteBack(PendingWriteBack* entry) {
  std::vector<void*>& entries = pending();
  entries.erase(std::remove(entries.begin(), entries.end(), static_cast<void*>(entry)), entries.end());
}

void runPendingWriteBack(PyObject* list) {
  std::vector<void*>& entries = pending();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    PendingWriteBack* entry = static_cast<PendingWriteBack*>(*it);
    if (entry->list != list || entry->done) continue;
    entry->done = true;  // whatever happens, the destructor must not try again
    entry->run();
    return;
  }
}

void throwListTooShort(std::size_t list_size, std::size_t vector_size) {
  std::ostringstream ss;
  ss << "The list given in place of the vector has " << list_size << " items, but the vector has " << vector_size
     << " elements after the call: a list cannot grow in place. Pass a vector object instead.";
  throw std::invalid_argument(ss.str());
}

void throwItemNotWritable(std::size_t index) {
  std::ostringstream ss;
  ss << "Item " << index
     << " of the list given in place of the vector cannot take its element in place (an object of the element "
        "type, or a writeable array of the element's dtype and shape, is needed).";
  PyErr_SetString(PyExc_TypeError, ss.str().c_str());
  throw boost::python::error_already_set();
}

}  // namespace internal
}  // namespace python
}  // namespace velkor
