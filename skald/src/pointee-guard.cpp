#include "skald/pointee-guard.hpp"

namespace skald {

namespace {
// The innermost guard of the thread: one per process (the loads of every library claim for it).
thread_local PointeeGuard* innermost = nullptr;
}  // namespace

PointeeGuard::PointeeGuard() : outer_(innermost) { innermost = this; }

PointeeGuard::~PointeeGuard() {
  innermost = outer_;
  if (object_ != nullptr) destroy_(object_);
}

void* LoadedPointees::key() {
  static char identity = 0;
  return &identity;
}

void LoadedPointees::add(const void* object, const std::type_info& as) { objects_.emplace(object, as); }

bool LoadedPointees::contains(const void* object, const std::type_info& as) const {
  return objects_.count(std::make_pair(object, std::type_index(as))) != 0;
}

void PointeeGuard::claim(void* object, void (*destroy)(void*)) {
  if (innermost == nullptr || innermost->object_ != nullptr) return;
  innermost->object_ = object;
  innermost->destroy_ = destroy;
}

}  // namespace skald
