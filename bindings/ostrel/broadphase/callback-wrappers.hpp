#pragma once
// Callback interfaces whose operations Python subclasses define.
#include <boost/python.hpp>

#include "ostrel/broadphase/broadphase-callbacks.hpp"

namespace ostrel {

/// Forwards `init` and `collide` to the methods of a Python subclass (`init` falls back to the base's).
struct CollisionCallBackBaseWrapper : CollisionCallBackBase, boost::python::wrapper<CollisionCallBackBase> {
  void init() override;
  void defaultInit() { CollisionCallBackBase::init(); }
  bool collide(CollisionObject* o1, CollisionObject* o2) override;
};

/// Forwards `init` and `distance` to a Python subclass. Its `distance` receives the bound as a NumPy array
/// of one float64 value (a copy), which it lowers in place: `dist[0] = d`.
struct DistanceCallBackBaseWrapper : DistanceCallBackBase, boost::python::wrapper<DistanceCallBackBase> {
  void init() override;
  void defaultInit() { DistanceCallBackBase::init(); }
  bool distance(CollisionObject* o1, CollisionObject* o2, Scalar& dist) override;
};

}  // namespace ostrel
