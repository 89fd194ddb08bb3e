// The dense members of Data as NumPy arrays (views that keep the Data alive), then the six members read
// as copies: the three energies and the three derivatives of the contact forces.
#include <boost/python.hpp>
#include <functional>
#include <memory>
#include <vector>

#include "bindings/velkor/multibody/expose-data.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_data_arrays {

// A pointer to member used as a template argument must match the declared type of the member, so
// these aliases are taken from Data itself.
typedef Data::VectorXs VectorXs;
typedef Data::RowVectorXs RowVectorXs;
typedef Data::MatrixXs MatrixXs;
typedef Data::RowMatrixXs RowMatrixXs;
typedef Data::Matrix6x Matrix6x;
typedef Data::Matrix3x Matrix3x;

// The back_reference gives both the C++ Data and the Python object that holds it. The array needs
// the second as its owner: a pointer to the Data alone could not keep it alive.
template <typename MatType, MatType Data::*member>
PyObject* getArray(bp::back_reference<Data&> self) {
  Data& data = self.get();
  return dataMemberToNumpy(data, data.*member, self.source().ptr());
}

/// Any size is accepted; a value with another number of coefficients gives the member new storage, so the
/// views of the old storage are detached first.
template <typename MatType, MatType Data::*member>
void setArray(Data& data, const MatType& value) {
  // The test is on the number of coefficients, not on the shape. Going from 2x3 to 3x2 keeps six,
  // and Eigen then reuses the buffer; going from 2x3 to 2x4 needs eight and reallocates, so the
  // views must be detached while the old buffer still exists.
  if (value.size() != (data.*member).size()) detachDataMemberViews(data, data.*member);
  data.*member = value;
}

// A plain function type that hides the matrix type and the member, so the pins of vectors and
// matrices fit in one list. The second argument collects the actions to run when the guard ends.
typedef void (*PinFunction)(Data&, std::vector<std::function<void()>>&);

/// One per dense property, in registration order: what DataViewsGuard does for that member.
std::vector<PinFunction>& pinFunctions() {
  // Created on first use and kept for the life of the process: registration fills it, and each
  // DataViewsGuard walks through it.
  static std::vector<PinFunction> pins;
  return pins;
}

// Sets aside the storage that existing NumPy views look at while an algorithm works on the member,
// and queues the action that reconciles the two afterwards.
template <typename MatType, MatType Data::*member>
void pin(Data& data, std::vector<std::function<void()>>& restore) {
  MatType& value = data.*member;
  // The address of the Data serves as the key of its views; the range from anchor to pastAnchor
  // limits the lookups to this object.
  const void* anchor = &data;
  // A member without storage, or one that no view looks at, is left alone and queues nothing.
  if (!value.data() || !vexil::hasTrackedViews(anchor, vexil::internal::pastAnchor(anchor), value.data())) return;
  // From here on kept holds the storage under the views, so whatever the algorithm does to the
  // storage of the member cannot free it.
  std::shared_ptr<MatType> kept = vexil::internal::keepStorage(value);
  // The Data is captured by reference and must outlive the action; kept is captured by value,
  // which holds the old storage until the action is destroyed.
  restore.push_back([&data, kept, anchor]() {
    MatType& now = data.*member;
    // Here rows and columns must both agree, since a view has a fixed shape: a 3x2 result for a
    // 2x3 view takes the other branch, although both hold six coefficients.
    if (now.rows() == kept->rows() && now.cols() == kept->cols()) {
      *kept = now;  // same size: no allocation
      // The member gets back the storage under the views, now holding the new values, so arrays
      // obtained before the call show the results. The storage used meanwhile goes to kept and is
      // released with it.
      now.swap(*kept);
    } else {
      // With a new shape the member keeps its new storage, and the views are handed the old one,
      // with kept as its owner. This runs inside the destructor of the guard, where an escaping
      // exception would end the process.
      try {
        vexil::detachTrackedViews(anchor, vexil::internal::pastAnchor(anchor), kept->data(), kept);
      } catch (...) {  // out of memory: the storage is left to the views for good rather than freed under them
        new std::shared_ptr<MatType>(kept);
      }
    }
  });
}

// Registers the property and its pin together. A dense member exposed as a view by other means
// needs its own entry in pinFunctions, or the guard will not cover it.
template <typename MatType, MatType Data::*member>
void defArray(DataClass& cl, const char* name, const char* doc) {
  cl.add_property(name, &getArray<MatType, member>, &setArray<MatType, member>, doc);
  pinFunctions().push_back(&pin<MatType, member>);
}

}  // namespace expose_data_arrays

// Meant to live around a call that may resize or replace dense members. The pins run here, and the
// actions they queue wait in restore_ for the destructor.
DataViewsGuard::DataViewsGuard(Data& data) {
  const void* anchor = &data;
  // Without a third argument the question covers the whole Data: when no array looks into it, the
  // list of pins is not walked and the destructor has nothing to do.
  if (!vexil::hasTrackedViews(anchor, vexil::internal::pastAnchor(anchor))) return;
  for (expose_data_arrays::PinFunction f : expose_data_arrays::pinFunctions()) f(data, restore_);
}

// Being a destructor, it also restores the views when the guarded call throws. Each action touches
// only its own member, so their order does not matter.
DataViewsGuard::~DataViewsGuard() {
  for (std::function<void()>& restore : restore_) restore();
}

void defDataArrayProperties(DataClass& cl) {
  using namespace expose_data_arrays;
  // For a class type make_getter would by default return a reference into the object; by value,
  // the matrix goes through its converter and Python receives an independent copy.
  typedef bp::return_value_policy<bp::return_by_value> ByValue;

  defArray<VectorXs, &Data::tau>(cl, "tau", "Joint torques (output of RNEA)");
  defArray<VectorXs, &Data::nle>(cl, "nle", "Non Linear Effects (output of nle algorithm)");
  defArray<VectorXs, &Data::ddq>(cl, "ddq", "Joint accelerations (output of ABA)");
  defArray<VectorXs, &Data::g>(cl, "g", "Vector of generalized gravity (dim model.nv).");
  defArray<VectorXs, &Data::D>(cl, "D", "Diagonal of UDUT inertia decomposition");
  defArray<VectorXs, &Data::lambda_c>(cl, "lambda_c", "Lagrange Multipliers linked to contact forces");
  defArray<VectorXs, &Data::impulse_c>(cl, "impulse_c", "Lagrange Multipliers linked to contact impulses");
  defArray<VectorXs, &Data::primal_dual_contact_solution>(
      cl, "primal_dual_contact_solution", "Right hand side vector when solving the contact dynamics KKT problem.");
  defArray<VectorXs, &Data::lambda_c_prox>(
      cl, "lambda_c_prox",
      "Proximal Lagrange Multipliers used in the computation of the Forward Dynamics computations.");
  defArray<VectorXs, &Data::primal_rhs_contact>(cl, "primal_rhs_contact", "Primal RHS in contact dynamic equations.");
  defArray<VectorXs, &Data::dq_after>(cl, "dq_after", "Generalized velocity after the impact.");
  defArray<RowVectorXs, &Data::kineticEnergyRegressor>(cl, "kineticEnergyRegressor", "Kinetic energy regressor.");
  defArray<RowVectorXs, &Data::potentialEnergyRegressor>(cl, "potentialEnergyRegressor",
                                                         "Potential energy regressor.");

  defArray<MatrixXs, &Data::M>(cl, "M", "The joint space inertia matrix");
  defArray<MatrixXs, &Data::C>(
      cl, "C", "The Coriolis C(q,v) matrix such that the Coriolis effects are given by c(q,v) = C(q,v)v");
  defArray<MatrixXs, &Data::U>(cl, "U", "Joint Inertia square root (upper triangle)");
  defArray<MatrixXs, &Data::dvc_dq>(
      cl, "dvc_dq", "Partial derivative of the constraint velocity vector with respect to the joint configuration.");
  defArray<MatrixXs, &Data::dac_dq>(
      cl, "dac_dq", "Partial derivative of the contact acceleration vector with respect to the joint configuration.");
  defArray<MatrixXs, &Data::dac_dv>(
      cl, "dac_dv", "Partial derivative of the contact acceleration vector vector with respect to the joint velocity.");
  defArray<MatrixXs, &Data::dac_da>(
      cl, "dac_da",
      "Partial derivative of the contact acceleration vector vector with respect to the joint acceleration.");
  defArray<MatrixXs, &Data::osim>(cl, "osim", "Operational space inertia matrix.");
  defArray<MatrixXs, &Data::jointTorqueRegressor>(cl, "jointTorqueRegressor", "Joint torque regressor.");

  // Row-major storage is a type distinct from MatrixXs, so these members need their own template
  // argument.
  defArray<RowMatrixXs, &Data::Minv>(cl, "Minv", "The inverse of the joint space inertia matrix");
  defArray<RowMatrixXs, &Data::dtau_dq>(
      cl, "dtau_dq", "Partial derivative of the joint torque vector with respect to the joint configuration.");
  defArray<RowMatrixXs, &Data::dtau_dv>(
      cl, "dtau_dv", "Partial derivative of the joint torque vector with respect to the joint velocity.");
  defArray<RowMatrixXs, &Data::ddq_dq>(
      cl, "ddq_dq", "Partial derivative of the joint acceleration vector with respect to the joint configuration.");
  defArray<RowMatrixXs, &Data::ddq_dv>(
      cl, "ddq_dv", "Partial derivative of the joint acceleration vector with respect to the joint velocity.");
  defArray<RowMatrixXs, &Data::ddq_dtau>(
      cl, "ddq_dtau", "Partial derivative of the joint acceleration vector with respect to the joint torque.");

  // The row count is fixed at six, so the size follows the columns: replacing a J of 7 columns (42
  // coefficients) by one of 8 (48) detaches its views in setArray.
  defArray<Matrix6x, &Data::J>(cl, "J", "Jacobian of joint placement");
  defArray<Matrix6x, &Data::dJ>(cl, "dJ", "Time variation of the Jacobian of joint placement (data.J).");
  defArray<Matrix6x, &Data::Ag>(cl, "Ag",
                                "Centroidal matrix which maps from joint velocity to the centroidal momentum.");
  defArray<Matrix6x, &Data::dAg>(cl, "dAg", "Time derivative of the centroidal momentum matrix Ag.");
  defArray<Matrix6x, &Data::dAdq>(
      cl, "dAdq", "Variation of the spatial acceleration set with respect to the joint configuration.");
  defArray<Matrix6x, &Data::dAdv>(cl, "dAdv",
                                  "Variation of the spatial acceleration set with respect to the joint velocity.");
  defArray<Matrix6x, &Data::dHdq>(cl, "dHdq",
                                  "Variation of the spatial momenta set with respect to the joint configuration.");
  defArray<Matrix6x, &Data::dFdq>(cl, "dFdq", "Variation of the force set with respect to the joint configuration.");
  defArray<Matrix6x, &Data::dFdv>(cl, "dFdv", "Variation of the force set with respect to the joint velocity.");
  defArray<Matrix6x, &Data::dFda>(cl, "dFda", "Variation of the force set with respect to the joint acceleration.");
  defArray<Matrix3x, &Data::Jcom>(cl, "Jcom", "Jacobian of center of mass.");
  defArray<Matrix3x, &Data::staticRegressor>(cl, "staticRegressor", "Static regressor.");

  // Read as copies here, but computeConstraintDynamicsDerivatives hands them out as views.
  pinFunctions().push_back(&pin<MatrixXs, &Data::dlambda_dq>);
  pinFunctions().push_back(&pin<MatrixXs, &Data::dlambda_dv>);
  pinFunctions().push_back(&pin<MatrixXs, &Data::dlambda_dtau>);

  // The energies can be read and assigned. The three derivatives have a getter only, so assigning
  // them from Python raises an AttributeError, and writing into the returned array leaves the Data
  // unchanged.
  cl.add_property("kinetic_energy", bp::make_getter(&Data::kinetic_energy, ByValue()),
                  bp::make_setter(&Data::kinetic_energy), "Kinetic energy in [J] computed by computeKineticEnergy")
      .add_property("potential_energy", bp::make_getter(&Data::potential_energy, ByValue()),
                    bp::make_setter(&Data::potential_energy),
                    "Potential energy in [J] computed by computePotentialEnergy")
      .add_property("mechanical_energy", bp::make_getter(&Data::mechanical_energy, ByValue()),
                    bp::make_setter(&Data::mechanical_energy),
                    "Mechanical energy in [J] of the system computed by computeMechanicalEnergy")
      .add_property("dlambda_dq", bp::make_getter(&Data::dlambda_dq, ByValue()),
                    "Partial derivative of the contact force vector with respect to the joint configuration.")
      .add_property("dlambda_dv", bp::make_getter(&Data::dlambda_dv, ByValue()),
                    "Partial derivative of the contact force vector with respect to the joint velocity.")
      .add_property("dlambda_dtau", bp::make_getter(&Data::dlambda_dtau, ByValue()),
                    "Partial derivative of the contact force vector with respect to the torque.");
}

}  // namespace python
}  // namespace velkor
