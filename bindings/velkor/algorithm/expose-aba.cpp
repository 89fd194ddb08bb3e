// Forward dynamics by the articulated-body algorithm, in either convention and with or without external forces,
// and the inverse of the joint-space inertia. Every function refuses models with mimic joints and checks that
// `data` was built for `model`; the library checks the sizes. The results are copies (Minv made symmetric).
#include <boost/python.hpp>
#include <vector>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/aba.hpp"
#include "velkor/algorithm/compute-minverse.hpp"
#include "vexil/input-array.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_aba {

// A view on an existing vector, used by the computeMinverse path; the aba functions obtain theirs
// from VectorArg::ref().
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;
// Argument type of q, v and tau in the two aba functions, which pass ref() on to the library.
typedef vexil::InputArray<Eigen::VectorXd> VectorArg;
typedef std::vector<Force, Eigen::aligned_allocator<Force>> ForceVector;

/// The algorithms fill the upper triangle (diagonal included); the lower one is copied from it.
const Data::RowMatrixXs& completeLowerTriangle(Data::RowMatrixXs& Minv) {
  // Visits the entries strictly below the diagonal. For a 3 by 3 matrix these are (1,0), (2,0) and
  // (2,1), filled from (0,1), (0,2) and (1,2). Reads stay above the diagonal and writes below it,
  // so working in place never reads an entry already overwritten. An empty matrix is left alone.
  for (Eigen::Index c = 0; c < Minv.cols(); ++c)
    for (Eigen::Index r = c + 1; r < Minv.rows(); ++r) Minv(r, c) = Minv(c, r);
  // This is the same matrix that was passed in, not a copy; the copy for Python is made by the
  // return policy at registration.
  return Minv;
}

// Computes from q, then mirrors. The order matters, since the mirroring has to read the upper
// triangle of this computation, not that of an earlier one. data.Minv itself ends up symmetric,
// not just the returned copy.
const Data::RowMatrixXs& inverseInertia(const Model& model, Data& data, const Eigen::VectorXd& q) {
  computeMinverse(model, data, VectorView(q));
  return completeLowerTriangle(data.Minv);
}

// Works from what a previous aba left in data instead of from q, so its result belongs to the
// configuration of that call.
const Data::RowMatrixXs& inverseInertiaFromState(const Model& model, Data& data) {
  computeMinverse(model, data);
  return completeLowerTriangle(data.Minv);
}

// Picks the algorithm from the convention and returns the reference that the library function
// gives; return_copy turns it into an independent array.
const Eigen::VectorXd& forwardDynamics(const Model& model, Data& data, const VectorArg& q,
                                       const VectorArg& v, const VectorArg& tau,
                                       const Convention convention) {
  // Comes before the dispatch because this function is registered with plain return_copy, which
  // does no checking. Removing the line would let a mimic model or a mismatched data reach the
  // algorithm.
  requireNoMimicAndDataFitsModel(model, data);
  if (convention == Convention::LOCAL)
    return abaLocalConvention(model, data, q.ref(), v.ref(), tau.ref());
  if (convention == Convention::WORLD)
    return abaWorldConvention(model, data, q.ref(), v.ref(), tau.ref());
  // Reached when convention is neither LOCAL nor WORLD. No algorithm has run by then, and
  // Boost.Python turns the exception into a ValueError.
  throw std::invalid_argument("Bad convention.");
}

// Mirrors forwardDynamics, with the library functions that also take one force per joint. A new
// convention has to be added to both functions.
const Eigen::VectorXd& forwardDynamicsWithExternalForces(const Model& model, Data& data, const VectorArg& q,
                                                         const VectorArg& v, const VectorArg& tau,
                                                         const ForceVector& fext, const Convention convention) {
  requireNoMimicAndDataFitsModel(model, data);
  if (convention == Convention::LOCAL)
    return abaLocalConventionWithExternalForces(model, data, q.ref(), v.ref(), tau.ref(), fext);
  if (convention == Convention::WORLD)
    return abaWorldConventionWithExternalForces(model, data, q.ref(), v.ref(), tau.ref(), fext);
  throw std::invalid_argument("Bad convention.");
}

}  // namespace expose_aba

// Convention must already be registered when this runs, because Boost.Python converts the default
// Convention::LOCAL to a Python object at the time of the def.
void exposeAba() {
  using namespace expose_aba;
  // Combines the checks with the copy of the result. It is used for the two computeMinverse
  // overloads, whose functions do not check the model and data themselves.
  const checked_mimic_not_supported<return_copy> checkedCopy;

  bp::def("computeMinverse", &inverseInertia, checkedCopy, (bp::arg("model"), bp::arg("data"), bp::arg("q")),
          "Computes the inverse of the joint space inertia matrix using an extension of the Articulated Body "
          "algorithm.\nThe result is stored in data.Minv.\nParameters:\n\t model: Model of the kinematic tree\n\t "
          "data: Data related to the kinematic tree\n\t q: joint configuration (size model.nq)");

  // The forward dynamics check the model and the data themselves (requireNoMimicAndDataFitsModel).
  bp::def("aba", &forwardDynamics, return_copy(),
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("tau"),
           bp::arg("convention") = Convention::LOCAL),
          "Compute ABA, store the result in data.ddq and return it.\nParameters:\n\t model: Model of the kinematic "
          "tree\n\t data: Data related to the kinematic tree\n\t q: joint configuration (size model.nq)"
          "\n\t v: joint velocity (size model.nv)"
          "\n\t tau: joint torque (size model.nv)"
          "\t convention: Convention to use");

  // A call with six positional arguments may mean either overload of aba. This one is registered
  // later and so is tried first; if the sixth argument is a Convention, it has to fail the
  // conversion to ForceVector before the version without forces gets its turn. Five arguments
  // match just the other version.
  bp::def("aba", &forwardDynamicsWithExternalForces, return_copy(),
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("tau"), bp::arg("fext"),
           bp::arg("convention") = Convention::LOCAL),
          "Compute ABA with external forces, store the result in data.ddq and return it.\nParameters:\n\t model: "
          "Model of the kinematic tree\n\t data: Data related to the kinematic tree\n\t q: joint configuration "
          "(size model.nq)\n\t v: joint velocity (size model.nv)\n\t tau: joint torque (size model.nv)\n\t fext: "
          "vector of external forces expressed in the local frame of the joint (size model.njoints)\t convention: "
          "Convention to use");

  // Told apart from the first computeMinverse by the missing q.
  bp::def("computeMinverse", &inverseInertiaFromState, checkedCopy, (bp::arg("model"), bp::arg("data")),
          "Computes the inverse of the joint space inertia matrix using an extension of the Articulated Body "
          "algorithm.\nThe result is stored in data.Minv.\nRemarks: velkor.aba should have been called first.\n"
          "Parameters:\n\t model: Model of the kinematic tree\n\t data: Data related to the kinematic tree");
}

}  // namespace python
}  // namespace velkor
