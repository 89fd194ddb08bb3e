// Derivatives of forward dynamics, at (q, v, tau) or at the state a previous aba left, with and without external
// forces: a tuple of the Data members that hold them (ddq_dq, ddq_dv, Minv). Every function refuses models with
// mimic joints and checks that `data` was built for `model`; the library checks the sizes.
#include <boost/python.hpp>
#include <vector>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/algorithm/derivative-results.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/aba-derivatives.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_aba_derivatives {

// A Ref built from a VectorXd looks at its storage without a copy; the views below last for the
// duration of the library call.
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;
// The allocator is part of the vector type, so the Python conversion for fext must be registered
// for exactly this type.
typedef std::vector<Force, Eigen::aligned_allocator<Force>> ForceVector;

// Must run after the algorithm has filled the three members. The back reference supplies both the
// C++ Data and its Python object, which the views need as their owner. While the items are views,
// a later computation that writes the same members of this Data shows through tuples returned
// earlier.
bp::tuple results(bp::back_reference<Data&> data) {
  Data& d = data.get();
  return dataMembersTuple(data, d.ddq_dq, d.ddq_dv, d.Minv);
}

// Taking back_reference<Data&> instead of Data& keeps hold of the Python object, without which
// results could not tie the arrays to their owner.
bp::tuple computeABADerivativesWrapper(const Model& model, bp::back_reference<Data&> data, const Eigen::VectorXd& q,
                                       const Eigen::VectorXd& v, const Eigen::VectorXd& tau) {
  // The impl function receives Ref arguments, so the vectors are wrapped explicitly here.
  impl::computeABADerivatives(model, data.get(), VectorView(q), VectorView(v), VectorView(tau));
  return results(data);
}

// Same path as the wrapper without forces. The forces are indexed by joint and expressed in the
// local joint frames, with model.njoints entries.
bp::tuple computeABADerivativesFextWrapper(const Model& model, bp::back_reference<Data&> data,
                                           const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                                           const Eigen::VectorXd& tau, const ForceVector& fext) {
  impl::computeABADerivatives(model, data.get(), VectorView(q), VectorView(v), VectorView(tau), fext);
  return results(data);
}

// Takes no q, v or tau: the derivatives build on the intermediate results that aba left in this
// same Data, so aba has to run first with the state of interest. Nothing in this wrapper tests for
// that.
bp::tuple computeABADerivativesAfterAbaWrapper(const Model& model, bp::back_reference<Data&> data) {
  computeABADerivatives(model, data.get());
  return results(data);
}

// Also relies on the state left in data by aba; the forces are passed again as an argument of this
// call.
bp::tuple computeABADerivativesAfterAbaFextWrapper(const Model& model, bp::back_reference<Data&> data,
                                                   const ForceVector& fext) {
  computeABADerivatives(model, data.get(), fext);
  return results(data);
}

}  // namespace expose_aba_derivatives

// Registers four overloads under one name. They take 5, 6, 2 and 3 arguments and have no defaults,
// so the argument count settles which one runs: a call with model, data and fext can match just
// the last of them.
void exposeAbaDerivatives() {
  using namespace expose_aba_derivatives;
  // The mimic and data checks are attached as a call policy shared by the four registrations, so
  // the wrappers contain no check of their own. An overload added without it would skip them.
  const checked_mimic_not_supported<> refused;

  // The third item of the returned tuple is data.Minv, the derivative with respect to tau.
  bp::def("computeABADerivatives", &computeABADerivativesWrapper, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("tau")),
          "Computes the ABA derivatives, store the result in data.ddq_dq, data.ddq_dv and data.Minv (aka "
          "ddq_dtau)\nwhich correspond to the partial derivatives of the joint acceleration vector output with "
          "respect to the joint configuration,\nvelocity and torque vectors.\n\nParameters:\n\tmodel: model of "
          "the kinematic tree\n\tdata: data related to the model\n\tq: the joint configuration vector (size "
          "model.nq)\n\tv: the joint velocity vector (size model.nv)\n\ttau: the joint torque vector (size "
          "model.nv)\n\nReturns: (ddq_dq, ddq_dv, ddq_da)");

  bp::def("computeABADerivatives", &computeABADerivativesFextWrapper, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("tau"), bp::arg("fext")),
          "Computes the ABA derivatives with external contact foces,\nstore the result in data.ddq_dq, "
          "data.ddq_dv and data.Minv (aka ddq_dtau)\nwhich correspond to the partial derivatives of the "
          "acceleration output with respect to the joint configuration,\nvelocity and torque vectors.\n\n"
          "Parameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n\tq: the joint "
          "configuration vector (size model.nq)\n\tv: the joint velocity vector (size model.nv)\n\ttau: the joint "
          "torque vector (size model.nv)\n\tfext: list of external forces expressed in the local frame of the "
          "joints (size model.njoints)\n\nReturns: (ddq_dq, ddq_dv, ddq_da)");

  // One text serves both overloads that start from the state of a previous aba, with and without
  // forces.
  const char* const afterAba =
      "Computes the ABA derivatives, store the result in data.ddq_dq, data.ddq_dv and data.Minv\nwhich correspond "
      "to the partial derivatives of the joint acceleration vector output with respect to the joint "
      "configuration,\nvelocity and torque vectors.\nBy calling this function, the user assumes that "
      "velkor.optimized.aba has been called first, allowing to significantly reduce the computation timings by "
      "not recalculating intermediate results.";
  bp::def("computeABADerivatives", &computeABADerivativesAfterAbaWrapper, refused,
          (bp::arg("model"), bp::arg("data")), afterAba);
  // Kept apart from the first pair by its three arguments; giving fext a default here would make
  // it overlap with the overload that takes just the model and the data.
  bp::def("computeABADerivatives", &computeABADerivativesAfterAbaFextWrapper, refused,
          (bp::arg("model"), bp::arg("data"), bp::arg("fext")), afterAba);
}

}  // namespace python
}  // namespace velkor
