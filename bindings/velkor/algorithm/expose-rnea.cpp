// Inverse dynamics: the recursive Newton-Euler algorithm with and without external forces, the nonlinear
// effects, the generalized gravity, the static torque and the Coriolis matrix. Models with mimic joints are
// accepted; every function checks that `data` was built for `model`, and the library checks the sizes.
#include <boost/python.hpp>
#include <vector>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/coriolis.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_rnea {

// The functions bound here evaluate parts of one equation, tau = M(q) a + C(q, v) v + g(q) - J^T
// fext, where the last term is the external forces mapped to the joints. rnea gives the sum, with
// or without that term, and the others give single terms, partial sums or the matrix C. The
// wrappers hold no state: each forwards to the library, which keeps the result in the caller's
// Data, and returns the reference it gets back. The registration turns that reference into a
// Python value through one shared policy.
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;
// The allocator is part of the vector's type: a std::vector<Force> with the default allocator is a
// different type to C++ and to Boost.Python's converters, so the fext parameters have to keep this
// exact form.
typedef std::vector<Force, Eigen::aligned_allocator<Force>> ForceVector;

const Eigen::VectorXd& inverseDynamics(const Model& model, Data& data, const Eigen::VectorXd& q,
                                       const Eigen::VectorXd& v, const Eigen::VectorXd& a) {
  // The VectorView temporaries end with this statement, so the returned reference must not point
  // into them. It denotes the result stored in Data, which a later call on the same Data can
  // overwrite.
  return impl::rnea(model, data, VectorView(q), VectorView(v), VectorView(a));
}

const Eigen::VectorXd& inverseDynamicsWithExternalForces(const Model& model, Data& data, const Eigen::VectorXd& q,
                                                         const Eigen::VectorXd& v, const Eigen::VectorXd& a,
                                                         const ForceVector& fext) {
  // External forces reduce the torque the joints must supply. For one joint with M = 2, a = 3,
  // nonlinear effects of 5 and forces worth 4 at the joint, the result is 2 * 3 + 5 - 4 = 7,
  // against 11 from the overload without fext.
  return impl::rnea(model, data, VectorView(q), VectorView(v), VectorView(a), fext);
}

const Eigen::VectorXd& nonlinearEffects(const Model& model, Data& data, const Eigen::VectorXd& q,
                                        const Eigen::VectorXd& v) {
  // Equals rnea with a = 0, which is 5 for the joint in the example above.
  return impl::nonLinearEffects(model, data, VectorView(q), VectorView(v));
}

const Eigen::VectorXd& generalizedGravity(const Model& model, Data& data, const Eigen::VectorXd& q) {
  return impl::computeGeneralizedGravity(model, data, VectorView(q));
}

const Eigen::VectorXd& staticTorque(const Model& model, Data& data, const Eigen::VectorXd& q,
                                    const ForceVector& fext) {
  // Equals rnea with v and a zero and the same fext: a gravity torque of 5 and forces worth 4 at
  // the joint give 1.
  return impl::computeStaticTorque(model, data, VectorView(q), fext);
}

const Eigen::MatrixXd& coriolisMatrix(const Model& model, Data& data, const Eigen::VectorXd& q,
                                      const Eigen::VectorXd& v) {
  return impl::computeCoriolisMatrix(model, data, VectorView(q), VectorView(v));
}

// No q or v is taken: the matrix comes from what an earlier derivative algorithm, such as
// computeRNEADerivatives, left in Data, and so belongs to the q and v of that call. The result
// goes to data.C, which computeCoriolisMatrix fills as well.
const Eigen::MatrixXd& storedCoriolisMatrix(const Model& model, Data& data) { return getCoriolisMatrix(model, data); }

}  // namespace expose_rnea

void exposeRnea() {
  using namespace expose_rnea;
  // The wrappers return const references, for which Boost.Python has no default conversion, so
  // each def needs a result policy. return_copy supplies it, and model_data_checked adds the check
  // of model against data.
  const model_data_checked<return_copy> checkedCopy;

  bp::def("rnea", &inverseDynamics, checkedCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("a")),
          "Compute the RNEA, store the result in Data and return it.\n\nParameters:\n"
          "\tmodel: model of the kinematic tree\n\tdata: data related to the model\n"
          "\tq: the joint configuration vector (size model.nq)\n\tv: the joint velocity vector (size model.nv)\n"
          "\ta: the joint acceleration vector (size model.nv)\n");

  bp::def("rnea", &inverseDynamicsWithExternalForces, checkedCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("a"), bp::arg("fext")),
          "Compute the RNEA with external forces, store the result in Data and return it.\n\nParameters:\n"
          "\tmodel: model of the kinematic tree\n\tdata: data related to the model\n"
          "\tq: the joint configuration vector (size model.nq)\n\tv: the joint velocity vector (size model.nv)\n"
          "\ta: the joint acceleration vector (size model.nv)\n"
          "\tfext: list of external forces expressed in the local frame of the joints (size model.njoints)\n");

  bp::def("nonLinearEffects", &nonlinearEffects, checkedCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")),
          "Compute the Non Linear Effects (coriolis, centrifugal and gravitational effects), store the result in "
          "Data and return it.\n\nParameters:\n\tmodel: model of the kinematic tree\n"
          "\tdata: data related to the model\n\tq: the joint configuration vector (size model.nq)\n"
          "\tv: the joint velocity vector (size model.nv)\n");

  bp::def("computeGeneralizedGravity", &generalizedGravity, checkedCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q")),
          "Compute the generalized gravity contribution g(q) of the Lagrangian dynamics, store the result in "
          "data.g and return it.\n\nParameters:\n\tmodel: model of the kinematic tree\n"
          "\tdata: data related to the model\n\tq: the joint configuration vector (size model.nq)\n");

  bp::def("computeStaticTorque", &staticTorque, checkedCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("fext")),
          "Computes the generalized static torque contribution g(q) - J.T f_ext of the Lagrangian dynamics, store "
          "the result in data.tau and return it.\n\nParameters:\n\tmodel: model of the kinematic tree\n"
          "\tdata: data related to the model\n\tq: the joint configuration vector (size model.nq)\n"
          "\tfext: list of external forces expressed in the local frame of the joints (size model.njoints)\n");

  bp::def("computeCoriolisMatrix", &coriolisMatrix, checkedCopy,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")),
          "Compute the Coriolis Matrix C(q,v) of the Lagrangian dynamics, store the result in data.C and return "
          "it.\n\nParameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n"
          "\tq: the joint configuration vector (size model.nq)\n\tv: the joint velocity vector (size model.nv)\n");

  bp::def("getCoriolisMatrix", &storedCoriolisMatrix, checkedCopy, (bp::arg("model"), bp::arg("data")),
          "Retrives the Coriolis Matrix C(q,v) of the Lagrangian dynamics after calling one of the derivative "
          "algorithms, store the result in data.C and return it.\n\nParameters:\n"
          "\tmodel: model of the kinematic tree\n\tdata: data related to the model\n");
}

}  // namespace python
}  // namespace velkor
