// Masses, centres of mass (position, velocity, acceleration) and the Jacobians of the centre of mass of the
// whole model and of one subtree.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/center-of-mass.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_center_of_mass {

// Binds the centre-of-mass algorithms to Python through thin wrappers, one for each overload.
// Wrappers that take q, v or a pass them on as Eigen views, while the others work from what data
// already holds; masses, positions and Jacobians are returned by value. Boost.Python tries
// overloads from the last registered to the first, so for centerOfMass the order of the bp::def
// calls and the policy that declines a kinematic level together decide which wrapper runs.
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;
// A writable Ref cannot resize the matrix it refers to, so a matrix passed through it must have
// its final size beforehand.
typedef Eigen::Ref<Data::Matrix3x> Matrix3xView;

/// The policy of centerOfMass(model, data, compute_subtree_coms): a KinematicLevel given in third position
/// converts to a bool (its value), which would silently drop the requested level. Such a call declines this
/// overload without an error, so that the overload taking kinematic_level runs instead.
struct declines_kinematic_level : model_data_checked<> {
  template <class ArgumentPackage>
  bool precall(const ArgumentPackage& args) const {
    // The size test protects the tuple access. A plain bool is not a KinematicLevel, so
    // centerOfMass(model, data, True) stays with this overload, while a VELOCITY level in that
    // place returns false. With no Python error set, Boost.Python then tries the next overload; a
    // pending error would end the search.
    if (PyTuple_GET_SIZE(args) > 2 && bp::extract<KinematicLevel>(PyTuple_GET_ITEM(args, 2)).check()) return false;
    // Calls that stay with this overload still go through the check of the base policy.
    return model_data_checked<>::precall(args);
  }
};

double totalMass(const Model& model) { return computeTotalMass(model); }
// The same sum as totalMass, but data also receives it, which is why only this overload is
// registered with a check on data.
double totalMassInData(const Model& model, Data& data) { return computeTotalMass(model, data); }
void subtreeMasses(const Model& model, Data& data) { computeSubtreeMasses(model, data); }

// The Ref built from q uses the memory of q without a copy, here and in the wrappers below.
Data::Vector3 comQ(const Model& model, Data& data, const Eigen::VectorXd& q, bool compute_subtree_coms) {
  return impl::centerOfMass(model, data, VectorView(q), compute_subtree_coms);
}
Data::Vector3 comQV(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                    bool compute_subtree_coms) {
  return impl::centerOfMass(model, data, VectorView(q), VectorView(v), compute_subtree_coms);
}
Data::Vector3 comQVA(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                     const Eigen::VectorXd& a, bool compute_subtree_coms) {
  return impl::centerOfMass(model, data, VectorView(q), VectorView(v), VectorView(a), compute_subtree_coms);
}
// Takes no q, v or a, so data must already hold the kinematic values up to the requested level.
Data::Vector3 comLevel(const Model& model, Data& data, KinematicLevel kinematic_level, bool compute_subtree_coms) {
  return centerOfMass(model, data, kinematic_level, compute_subtree_coms);
}
// Works from the stored position, velocity and acceleration values, so these must have been
// computed before the call.
Data::Vector3 comStored(const Model& model, Data& data, bool compute_subtree_coms) {
  return centerOfMass(model, data, compute_subtree_coms);
}

// Returning by value gives Python a matrix of its own, which a later computation on the same data
// does not change.
Data::Matrix3x jacobianComQ(const Model& model, Data& data, const Eigen::VectorXd& q, bool compute_subtree_coms) {
  return impl::jacobianCenterOfMass(model, data, VectorView(q), compute_subtree_coms);
}
Data::Matrix3x jacobianComStored(const Model& model, Data& data, bool compute_subtree_coms) {
  return jacobianCenterOfMass(model, data, compute_subtree_coms);
}

Data::Matrix3x jacobianSubtreeComQ(const Model& model, Data& data, const Eigen::VectorXd& q,
                                   JointIndex subtree_root_joint_id) {
  // Sized here because the view cannot allocate, and zeroed so that a column the algorithm does
  // not write reads as zero. With model.nv = 7 the result is 3 by 7.
  Data::Matrix3x J = Data::Matrix3x::Zero(3, model.nv);
  // The view shares the memory of J, so what the algorithm writes through it is what the function
  // returns.
  Matrix3xView view(J);
  impl::jacobianSubtreeCenterOfMass(model, data, VectorView(q), subtree_root_joint_id, view);
  return J;
}
Data::Matrix3x jacobianSubtreeComStored(const Model& model, Data& data, JointIndex subtree_root_joint_id) {
  Data::Matrix3x J = Data::Matrix3x::Zero(3, model.nv);
  Matrix3xView view(J);
  impl::jacobianSubtreeCenterOfMass(model, data, subtree_root_joint_id, view);
  return J;
}
// Reads the subtree's Jacobian out of results already in data, unlike the two wrappers above,
// which compute it; jacobianCenterOfMass has to run first on the same data.
Data::Matrix3x getJacobianSubtreeCom(const Model& model, Data& data, JointIndex subtree_root_joint_id) {
  Data::Matrix3x J = Data::Matrix3x::Zero(3, model.nv);
  Matrix3xView view(J);
  impl::getJacobianSubtreeCenterOfMass(model, data, subtree_root_joint_id, view);
  return J;
}

}  // namespace expose_center_of_mass

void exposeCenterOfMass() {
  using namespace expose_center_of_mass;
  const model_data_checked<> checked;
  // For the three subtree Jacobian bindings, which do not support models with mimic joints.
  const checked_mimic_not_supported<> checkedNoMimic;

  bp::def("computeTotalMass", &totalMass, (bp::arg("model")), "Compute the total mass of the model and return it.");
  bp::def("computeTotalMass", &totalMassInData, checked, (bp::arg("model"), bp::arg("data")),
          "Compute the total mass of the model, put it in data.mass[0] and return it.");
  bp::def("computeSubtreeMasses", &subtreeMasses, checked, (bp::arg("model"), bp::arg("data")),
          "Compute the mass of each kinematic subtree and store it in the vector data.mass.");

  // The flag comes last so that it can be left out: centerOfMass(model, data, q) reaches comQ with
  // compute_subtree_coms = True.
  bp::def("centerOfMass", &comQ, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("compute_subtree_coms") = true),
          "Compute the center of mass, putting the result in context::Data and return it.If compute_subtree_coms "
          "is True, the algorithm also computes the center of mass of the subtrees.");
  bp::def("centerOfMass", &comQV, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("compute_subtree_coms") = true),
          "Computes the center of mass position and velocity by storing the result in context::Data. It returns "
          "the center of mass position expressed in the WORLD frame.\nIf compute_subtree_coms is True, the "
          "algorithm also computes the center of mass of the subtrees.");
  bp::def("centerOfMass", &comQVA, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("a"),
           bp::arg("compute_subtree_coms") = true),
          "Computes the center of mass position, velocity and acceleration by storing the result in "
          "context::Data. It returns the center of mass position expressed in the WORLD frame.\nIf "
          "compute_subtree_coms is True, the algorithm also computes the center of mass of the subtrees.");
  // Registered before comStored and therefore tried after it: a call with a level in third
  // position arrives here once declines_kinematic_level has turned it away.
  bp::def("centerOfMass", &comLevel, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("kinematic_level"), bp::arg("compute_subtree_coms") = true),
          "Computes the center of mass position, velocity or acceleration of a given model according to the "
          "current kinematic values contained in data and the requested kinematic_level.\nIf kinematic_level = "
          "POSITION, computes the CoM position, if kinematic_level = VELOCITY, also computes the CoM velocity and "
          "if kinematic_level = ACCELERATION, it also computes the CoM acceleration.\nIf compute_subtree_coms is "
          "True, the algorithm also computes the center of mass of the subtrees.");
  // Registered last, so tried first. The default fills the third position before the policy looks
  // at it, so centerOfMass(model, data) is seen with True there and is kept.
  bp::def("centerOfMass", &comStored, declines_kinematic_level(),
          (bp::arg("model"), bp::arg("data"), bp::arg("compute_subtree_coms") = true),
          "Computes the center of mass position, velocity and acceleration of a given model according to the "
          "current kinematic values contained in data.\nIf compute_subtree_coms is True, the algorithm also "
          "computes the center of mass of the subtrees.");

  const char* const jacobianDoc =
      "Computes the Jacobian of the center of mass, puts the result in context::Data and return it.\nIf "
      "compute_subtree_coms is True, the algorithm also computes the center of mass of the subtrees.";
  bp::def("jacobianCenterOfMass", &jacobianComQ, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("compute_subtree_coms") = true), jacobianDoc);
  // Tried before the overload with q; an array in third position does not convert to a bool, so
  // such a call falls through to jacobianComQ. No overload takes a level here, so the plain check
  // is enough.
  bp::def("jacobianCenterOfMass", &jacobianComStored, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("compute_subtree_coms") = true), jacobianDoc);

  bp::def("jacobianSubtreeCenterOfMass", &jacobianSubtreeComQ, checkedNoMimic,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("subtree_root_joint_id")),
          "Computes the Jacobian of the CoM of the given subtree (subtree_root_joint_id) expressed in the WORLD "
          "frame, according to the given joint configuration.");
  // The number of arguments separates this overload from the one with q: three here, four there.
  bp::def("jacobianSubtreeCenterOfMass", &jacobianSubtreeComStored, checkedNoMimic,
          (bp::arg("model"), bp::arg("data"), bp::arg("subtree_root_joint_id")),
          "Computes the Jacobian of the CoM of the given subtree (subtree_root_joint_id) expressed in the WORLD "
          "frame, according to the given entries in data.");
  bp::def("getJacobianSubtreeCenterOfMass", &getJacobianSubtreeCom, checkedNoMimic,
          (bp::arg("model"), bp::arg("data"), bp::arg("subtree_root_joint_id")),
          "Get the Jacobian of the CoM of the given subtree expressed in the world frame, according to the given "
          "entries in data. It assumes that jacobianCenterOfMass has been called first.");
}

}  // namespace python
}  // namespace velkor
