#pragma once
// The Python classes of the broad-phase managers over a geometry model and their computeCollisions forms,
// one template for every manager kind. Each class is named after the collision-library manager it wraps.

#include <boost/algorithm/string/erase.hpp>
#include <boost/python.hpp>
#include <boost/type_index.hpp>
#include <string>

#include "bindings/common/keep-value.hpp"
#include "bindings/velkor/multibody/stable-model-policy.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/broadphase.hpp"

namespace velkor {
namespace python {

namespace broadphase {

namespace bp = boost::python;

/// The Python object that owns the native manager behind `self`: `self`, or the tree of a per-joint
/// manager handed out by getBroadPhaseManagers. What a manager must keep alive is kept there.
bp::object owner(const bp::object& self);
/// Keeps `ward` alive as long as the owner of `self`.
void keepAlive(const bp::object& self, const bp::object& ward);
/// A new reference to the collision-library manager `manager` of `self`: it keeps `self` alive, and the
/// objects registered through it stay alive with the owner of `self`.
bp::object managerView(const bp::object& self, ostrel::BroadPhaseCollisionManager& manager);
/// A new reference to `element`, owned by `self`: it keeps `self` alive and names its owner.
bp::object elementReference(const bp::object& self, bp::object reference);
/// A read-only float64 view of `vector` (a copy when memory sharing is off) that keeps `self` alive.
bp::object inflationArray(const bp::object& self, const Eigen::VectorXd& vector);
/// TypeError unless `value` is a bool (None included).
bool requireBool(const bp::object& value, const char* name);

/// The collision-library manager class name without its namespace.
template <typename Manager>
std::string managerName() {
  std::string name = boost::typeindex::type_id<Manager>().pretty_name();
  boost::algorithm::erase_all(name, "ostrel::");
  return name;
}

template <typename W>
struct Traits;

template <typename M>
struct Traits<BroadPhaseManagerTpl<M>> {
  typedef M Manager;
  static constexpr const char* prefix = "BroadPhaseManager_";
  static constexpr const char* doc_prefix = "Broad phase manager associated to ostrel::";
};

template <typename M>
struct Traits<TreeBroadPhaseManagerTpl<M>> {
  typedef M Manager;
  static constexpr const char* prefix = "TreeBroadPhaseManager_";
  static constexpr const char* doc_prefix = "Tree-based broad phase manager associated to ostrel::";
};

/// The members of both classes.
template <typename W>
struct Members {
  typedef bp::objects::value_holder<W> Holder;
  typedef typename W::Model Model;

  template <typename... Args>
  static void install(PyObject* self, Args&&... args) {
    void* memory = Holder::allocate(self, offsetof(bp::objects::instance<>, storage), sizeof(Holder));
    try {
      (new (memory) Holder(self, std::forward<Args>(args)...))->install(self);
    } catch (...) {
      Holder::deallocate(self, memory);
      throw;
    }
  }

  static void init(PyObject* self, const Model& model, const GeometryModel& geometry_model,
                   GeometryData& geometry_data) {
    requireTablesAgree(model);
    install(self, &model, &geometry_model, &geometry_data);
  }
  static void copy(PyObject* self, const W& other) { install(self, boost::ref(other)); }

  static const Model& getModel(const W& self) { return self.getModel(); }
  static const GeometryModel& getGeometryModel(const W& self) { return self.getGeometryModel(); }
  static GeometryData& getGeometryData(const W& self) { return self.getGeometryData(); }
  static bool check(const W& self) { return self.check(); }
  static bool checkCallback(const W& self, const CollisionCallBackBase& callback) { return self.check(callback); }

  static void update(const bp::object& self, const bp::object& compute_local_aabb) {
    const bool flag = requireBool(compute_local_aabb, "compute_local_aabb");
    W& manager = bp::extract<W&>(self);
    manager.update(flag);
  }
  static void updateGeometryData(const bp::object& self, bp::back_reference<GeometryData&> geom_data_new) {
    keepAlive(self, geom_data_new.source());
    W& manager = bp::extract<W&>(self);
    manager.update(&geom_data_new.get());
  }

  static bool collideObject(const W& self, CollisionObject& object, CollisionCallBackBase& callback) {
    return self.collide(object, &callback);
  }
  static bool collideSelf(const W& self, CollisionCallBackBase& callback) { return self.collide(&callback); }
  static bool collideOther(const W& self, W& other, CollisionCallBackBase& callback) {
    return self.collide(other, &callback);
  }

  template <class PyClass>
  static void defineConstructors(PyClass& cl) {
    cl.def("__init__",
           bp::make_function(&init,
                             StableGeometryModel<2, KeepWardValue<1, 2, KeepWardValue<1, 3, KeepWardValue<1, 4>>>>(),
                             (bp::arg("self"), bp::arg("model"), bp::arg("geometry_model"), bp::arg("geometry_data"))),
           "Default constructor");
    cl.def("__init__",
           bp::make_function(&copy, bp::with_custodian_and_ward<1, 2>(), (bp::arg("self"), bp::arg("other"))),
           "Copy constructor");
  }

  template <class PyClass>
  static void defineBaseMethods(PyClass& cl) {
    cl.def("getModel", &getModel, bp::arg("self"), "Returns the related model.", bp::return_internal_reference<1>())
        .def("getGeometryModel", &getGeometryModel, bp::arg("self"), "Returns the related geometry model.",
             ReturnStableReference<1>())
        .def("getGeometryData", &getGeometryData, bp::arg("self"), "Returns the related geometry data.",
             bp::return_internal_reference<1>())
        .def("check", &check, bp::arg("self"),
             "Check whether the base broad phase manager is aligned with the current collision_objects.")
        .def("check", &checkCallback, (bp::arg("self"), bp::arg("callback")),
             "Check whether the callback is inline with *this.")
        .def("update", &update, (bp::arg("self"), bp::arg("compute_local_aabb") = false),
             "Update the manager from the current geometry positions and update the underlying QUIB broad phase "
             "manager.")
        .def("update", &updateGeometryData, (bp::arg("self"), bp::arg("geom_data_new")),
             "Update the manager with a new geometry data.")
        .def("collide", &collideObject, (bp::arg("self"), bp::arg("collision_object"), bp::arg("callback")),
             "Performs collision test between one object and all the objects belonging to the manager.")
        .def("collide", &collideSelf, (bp::arg("self"), bp::arg("callback")),
             "Performs collision test for the objects belonging to the manager.")
        .def("collide", &collideOther, (bp::arg("self"), bp::arg("other_manager"), bp::arg("callback")),
             "Performs collision test with objects belonging to another manager.");
  }
};

template <typename W>
struct ClassMembers;

template <typename M>
struct ClassMembers<BroadPhaseManagerTpl<M>> {
  typedef BroadPhaseManagerTpl<M> W;

  static bp::object getCollisionObjectInflation(const bp::object& self) {
    W& manager = bp::extract<W&>(self);
    return inflationArray(self, manager.getCollisionObjectInflation());
  }
  static bp::object getManager(const bp::object& self) {
    W& manager = bp::extract<W&>(self);
    return managerView(self, manager.getManager());
  }
  static bp::object getCollisionObjects(bp::back_reference<W&> self) {
    return memberReference(self, self.get().getCollisionObjects());
  }
  static const std::vector<bool>& getCollisionObjectStatus(const W& self) { return self.getCollisionObjectStatus(); }

  template <class PyClass>
  static void define(PyClass& cl) {
    cl.def("getCollisionObjectInflation", &getCollisionObjectInflation, bp::arg("self"),
           "Returns the inflation value related to each collision object.");
    cl.def("getCollisionObjects", &getCollisionObjects, bp::arg("self"));
    cl.def("getManager", &getManager, bp::arg("self"), "Returns the internal QUIB manager");
    cl.def("getCollisionObjectStatus", &getCollisionObjectStatus, bp::arg("self"),
           "Returns the status of the collision object.", bp::return_value_policy<bp::copy_const_reference>());
  }
};

template <typename M>
struct ClassMembers<TreeBroadPhaseManagerTpl<M>> {
  typedef TreeBroadPhaseManagerTpl<M> W;

  /// A list of references to the per-joint managers (each keeps the tree alive).
  static bp::list getBroadPhaseManagers(const bp::object& self) {
    W& tree = bp::extract<W&>(self);
    bp::list managers;
    for (auto& manager : tree.getBroadPhaseManagers()) managers.append(elementReference(self, bp::object(bp::ptr(&manager))));
    return managers;
  }

  template <class PyClass>
  static void define(PyClass& cl) {
    cl.def("getBroadPhaseManagers", &getBroadPhaseManagers, bp::arg("self"),
           "Returns the internal broad phase managers");
  }
};

/// Registers the Python class of W in the current scope.
template <typename W>
void exposeBroadPhaseManagerClass() {
  const std::string name = managerName<typename Traits<W>::Manager>();
  const std::string class_name = std::string(Traits<W>::prefix) + name;
  const std::string doc = std::string(Traits<W>::doc_prefix) + name;
  bp::class_<W> cl(class_name.c_str(), doc.c_str(), bp::no_init);
  Members<W>::defineConstructors(cl);
  ClassMembers<W>::define(cl);
  Members<W>::defineBaseMethods(cl);
  // The base (no class of its own) is reached from an instance by an upcast at the same address.
  typedef typename W::Base Base;
  bp::objects::register_dynamic_id<Base>();
  bp::objects::register_conversion<W, Base>(false);
}

template <typename W>
struct Collisions {
  typedef typename W::Model Model;
  typedef DataTpl<double, 0, JointCollectionDefaultTpl> Data;

  static bool withCallback(W& manager, CollisionCallBackBase& callback) {
    return computeCollisions(manager, &callback);
  }
  static bool withFlag(W& manager, const bp::object& stop_at_first_collision) {
    bp::extract<CollisionCallBackBase&> callback(stop_at_first_collision);
    if (callback.check()) return computeCollisions(manager, &callback());
    return computeCollisions(manager, requireBool(stop_at_first_collision, "stop_at_first_collision"));
  }
  static bool atConfiguration(const Model& model, Data& data, W& manager, const Eigen::VectorXd& q,
                              const bool stop_at_first_collision) {
    requireDataFitsModel(model, data);
    return computeCollisions(model, data, manager, q, stop_at_first_collision);
  }
  static bool atConfigurationWithCallback(const Model& model, Data& data, W& manager,
                                          CollisionCallBackBase& callback, const Eigen::VectorXd& q) {
    requireDataFitsModel(model, data);
    return computeCollisions(model, data, manager, &callback, q);
  }
};

/// Adds the four computeCollisions forms of W to the current scope.
template <typename W>
void exposeComputeCollisions() {
  const char* d1 =
      "Determine if all collision pairs are effectively in collision or not.\nThis function assumes that "
      "updateGeometryPlacements and broadphase_manager.update() have been called first.";
  const char* d2 =
      "Compute the forward kinematics, update the geometry placements and run the collision detection using the "
      "broadphase manager.";
  bp::def("computeCollisions", &Collisions<W>::withCallback, (bp::arg("manager"), bp::arg("callback")), d1);
  bp::def("computeCollisions", &Collisions<W>::withFlag,
          (bp::arg("manager"), bp::arg("stop_at_first_collision") = false), d1);
  bp::def("computeCollisions", &Collisions<W>::atConfiguration,
          (bp::arg("model"), bp::arg("data"), bp::arg("broadphase_manager"), bp::arg("q"),
           bp::arg("stop_at_first_collision") = false),
          d2);
  bp::def("computeCollisions", &Collisions<W>::atConfigurationWithCallback,
          (bp::arg("model"), bp::arg("data"), bp::arg("broadphase_manager"), bp::arg("callback"), bp::arg("q")), d2);
}

/// Both classes of the manager kind M and their computeCollisions forms.
template <typename M>
void exposeBroadPhaseKind() {
  exposeBroadPhaseManagerClass<BroadPhaseManagerTpl<M>>();
  exposeComputeCollisions<BroadPhaseManagerTpl<M>>();
  exposeBroadPhaseManagerClass<TreeBroadPhaseManagerTpl<M>>();
  exposeComputeCollisions<TreeBroadPhaseManagerTpl<M>>();
}

}  // namespace broadphase

}  // namespace python
}  // namespace velkor
