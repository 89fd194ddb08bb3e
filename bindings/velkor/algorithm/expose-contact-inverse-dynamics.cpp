// computeContactForces and contactInverseDynamics: frictional point contacts in Coulomb cones.
#include <boost/python.hpp>

#include "bindings/velkor/multibody/expose-data.hpp"
#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/common/list-write-back.hpp"  // lists of constraint datas are written back
#include "bindings/velkor/utils/optional.hpp"
#include "velkor/algorithm/contact-inverse-dynamics.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_contact_inverse_dynamics {

// Binds the two solvers for frictional contact forces through thin wrappers: one starts from a
// reference velocity of the contact points, the other from a joint configuration, velocity,
// acceleration and time step. Each wrapper sets a guard on the data, forwards its arguments
// unchanged and returns the forces as a vector of its own. Constraint datas and settings are
// passed as non-const references, so a call can change them as well as the data.
typedef boost::optional<Eigen::VectorXd> OptionalVector;

// Boost.Python binds the non-const settings reference to the C++ object inside the Python one, so
// whatever the solver stores there, such as residuals, can be read by the caller afterwards.
Eigen::VectorXd contactForces(const Model& model, Data& data, const Eigen::VectorXd& c_ref,
                              const RigidConstraintModelVector& cms, RigidConstraintDataVector& cds,
                              const CoulombFrictionConeVector& cones, const Eigen::VectorXd& R,
                              const Eigen::VectorXd& constraint_correction, ProximalSettings& settings,
                              const OptionalVector& lambda_guess) {
  // The guard needs a name: an unnamed temporary would be destroyed at the end of this statement,
  // before the computation starts. As a local it lives until the result has been built.
  const DataViewsGuard guard(data);
  return computeContactForces(model, data, c_ref, cms, cds, cones, R, constraint_correction, settings, lambda_guess);
}

// Neighbouring parameters share a type: q, v and a, and also R and constraint_correction. Swapping
// two of them here or in the call below would still compile, so their order has to be checked by
// hand.
Eigen::VectorXd inverseDynamics(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                                const Eigen::VectorXd& a, double dt, const RigidConstraintModelVector& cms,
                                RigidConstraintDataVector& cds, const CoulombFrictionConeVector& cones,
                                const Eigen::VectorXd& R, const Eigen::VectorXd& constraint_correction,
                                ProximalSettings& settings, const OptionalVector& lambda_guess) {
  const DataViewsGuard guard(data);
  return contactInverseDynamics(model, data, q, v, a, dt, cms, cds, cones, R, constraint_correction, settings,
                                lambda_guess);
}

}  // namespace expose_contact_inverse_dynamics

void exposeContactInverseDynamics() {
  using namespace expose_contact_inverse_dynamics;
  // One policy object serves both registrations, so the two functions are subject to the same
  // check and the wrappers do not repeat it.
  const checked_mimic_not_supported<> refused;
  // The default for lambda_guess becomes a Python object during this call, so a converter for
  // OptionalVector has to be registered earlier. A caller who omits the guess passes an empty
  // optional, which is distinct from a vector of zeros.
  bp::def("computeContactForces", &contactForces, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("c_ref"), bp::arg("contact_models"), bp::arg("contact_datas"),
           bp::arg("cones"), bp::arg("R"), bp::arg("constraint_correction"), bp::arg("settings"),
           bp::arg("lambda_guess") = OptionalVector()),
          "Compute the inverse dynamics with frictional contacts, store the result in Data and return it.\n\n"
          "Parameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n\tc_ref: the "
          "reference velocity of contact points\n\tcontact_models: list of contact models\n\tcontact_datas: list of "
          "contact datas\n\tcones: list of friction cones\n\tR: vector representing the diagonal of the compliance "
          "matrix\n\tconstraint_correction: vector representing the constraint correction\n\tsettings: the settings "
          "of the proximal algorithm\n\tlambda_guess: initial guess for contact forces\n");
  // Keywords are matched to the C++ parameters by position, so these thirteen names must stay in
  // the order of the parameters of inverseDynamics.
  bp::def("contactInverseDynamics", &inverseDynamics, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("a"), bp::arg("dt"),
           bp::arg("contact_models"), bp::arg("contact_datas"), bp::arg("cones"), bp::arg("R"),
           bp::arg("constraint_correction"), bp::arg("settings"), bp::arg("lambda_guess") = OptionalVector()),
          "Compute the inverse dynamics with frictional contacts, store the result in Data and return it.\n\n"
          "Parameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n\tq: the joint "
          "configuration vector (size model.nq)\n\tv: the joint velocity vector (size model.nv)\n\ta: the joint "
          "acceleration vector (size model.nv)\n\tdt: the time step\n\tcontact_models: list of contact models\n"
          "\tcontact_datas: list of contact datas\n\tcones: list of friction cones\n\tR: vector representing the "
          "diagonal of the compliance matrix\n\tconstraint_correction: vector representing the constraint "
          "correction\n\tsettings: the settings of the proximal algorithm\n\tlambda_guess: initial guess for contact "
          "forces\n");
}

}  // namespace python
}  // namespace velkor
