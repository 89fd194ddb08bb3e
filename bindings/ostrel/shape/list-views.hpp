#pragma once
// The calls that may make a collision geometry give up a list handed out as views (see geometry-views.hpp):
// a mesh starts new lists when it is rebuilt and copies a list that a view shares before it changes it; a
// load replaces a polytope's lists. Such a call runs under a ListViewsGuard, which detaches the views of
// every list that the geometry held before the call and holds no more.

#include <memory>
#include <type_traits>

#include "vexil/tracked-views.hpp"

namespace ostrel {

// Complete where a guard of one of their classes is made (the headers of the classes bound there).
class BVHModelBase;
class ConvexBase;
namespace python {

template <typename T>
class ListViewsGuard {
 public:
  explicit ListViewsGuard(T& self) : self_(self) {
    if constexpr (std::is_base_of<BVHModelBase, T>::value) vertices_ = self.vertices.get();
    if constexpr (std::is_base_of<ConvexBase, T>::value) {
      points_ = self.points.get();
      normals_ = self.normals.get();
      offsets_ = self.offsets.get();
    }
  }
  ~ListViewsGuard() {
    if constexpr (std::is_base_of<BVHModelBase, T>::value) detachGivenUp(self_.vertices, vertices_);
    if constexpr (std::is_base_of<ConvexBase, T>::value) {
      detachGivenUp(self_.points, points_);
      detachGivenUp(self_.normals, normals_);
      detachGivenUp(self_.offsets, offsets_);
    }
  }
  ListViewsGuard(const ListViewsGuard&) = delete;
  ListViewsGuard& operator=(const ListViewsGuard&) = delete;

 private:
  template <typename List>
  static void detachGivenUp(const std::shared_ptr<List>& field, const void* before) {
    if (field.get() != before && vexil::hasTrackedViews(&field)) vexil::detachTrackedViews(&field, nullptr);
  }

  T& self_;
  const void* vertices_ = nullptr;
  const void* points_ = nullptr;
  const void* normals_ = nullptr;
  const void* offsets_ = nullptr;
};

/// `f` (a method of a geometry class C, or a function taking a C first) run under a ListViewsGuard:
/// `&GuardingListViews<f>::call` binds in its place.
template <auto f, typename Signature = decltype(f)>
struct GuardingListViews;

template <auto f, typename C, typename R, typename... A>
struct GuardingListViews<f, R (C::*)(A...)> {
  static R call(C& self, A... args) {
    const ListViewsGuard<C> guard(self);
    return (self.*f)(args...);
  }
};

template <auto f, typename C, typename R, typename... A>
struct GuardingListViews<f, R (*)(C&, A...)> {
  static R call(C& self, A... args) {
    const ListViewsGuard<C> guard(self);
    return f(self, args...);
  }
};

}  // namespace python
}  // namespace ostrel
