#pragma once
// Layouts that the archives of a type had before, under the same class version (a stored file says nothing of
// which it holds). A load that fails in the current layout reads the archive again in each older layout,
// newest first, from its start and into a fresh object: the first that succeeds is taken; when none does, the
// error of the current layout is raised. A type declares its older layouts by specialising OlderLayouts, and
// its archive routine asks olderLayout() which one it is reading. Only the top-level object of a load is
// read again so: the routine of a type nested in it sees the layout of that top-level object.

#include <exception>

#include "skald/load-budget.hpp"

namespace skald {

/// The number of older layouts of T's archives.
template <typename T>
struct OlderLayouts {
  static constexpr unsigned count = 0;
};

/// 0 while the current layout is read; k while the k-th older one (1 the newest of them).
SKALD_API unsigned olderLayout();

namespace internal {

/// Reads in the k-th older layout for the lifetime of the object.
class SKALD_API OlderLayoutScope {
 public:
  explicit OlderLayoutScope(unsigned layout);
  ~OlderLayoutScope();
  OlderLayoutScope(const OlderLayoutScope&) = delete;
  OlderLayoutScope& operator=(const OlderLayoutScope&) = delete;

 private:
  unsigned previous_;
};

/// Runs `load` (a whole load of one archive of a T, opening its source again) in the current layout, then in
/// each older layout of T while it fails.
template <typename T, typename Load>
void loadInSomeLayout(Load load) {
  if constexpr (OlderLayouts<T>::count == 0) {
    load();
  } else {
    std::exception_ptr current;
    try {
      OlderLayoutScope scope(0);
      load();
      return;
    } catch (...) {
      current = std::current_exception();
    }
    for (unsigned layout = 1; layout <= OlderLayouts<T>::count; ++layout) {
      try {
        OlderLayoutScope scope(layout);
        load();
        return;
      } catch (...) {
      }
    }
    std::rethrow_exception(current);
  }
}

}  // namespace internal
}  // namespace skald
