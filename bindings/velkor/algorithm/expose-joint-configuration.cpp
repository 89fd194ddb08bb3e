// Operations on the configuration space of a whole model: integration, difference, interpolation, distances,
// the Jacobians of integration and difference, transport through the integration Jacobian, random and neutral
// configurations, normalisation and comparisons. None takes a Data; mimic joints are accepted (they own no
// coordinate). The model's tables are checked first (model_checked); sizes, argument positions and bounds
// are checked by the library, whose std::invalid_argument reaches Python as ValueError.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/joint-configuration.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_joint_configuration {

// Exposes the model's configuration-space operations to Python as stateless functions: each
// wrapper takes the model and plain vectors, allocates its own result and returns it by value.
// Configurations have nq entries and tangent vectors nv, and the two sizes can differ, so the
// Jacobians here are built on nv. Where the library writes into an output argument, the wrapper
// creates that output at the right size first. dIntegrate, dDifference and randomConfiguration
// each have two overloads, told apart by their number of arguments.
typedef Eigen::VectorXd VectorXd;
typedef Eigen::MatrixXd MatrixXd;

// The result has nq entries although v has nv. For a joint whose coordinate simply adds, q = 1 and
// v = 0.5 give 1.5; for a rotation stored as a quaternion the step is a composition, not a sum.
VectorXd integrateConfiguration(const Model& model, const VectorXd& q, const VectorXd& v) {
  return integrate(model, q, v);
}

// Calls the library once per argument, so it costs two evaluations. Use dIntegrateAt when one
// Jacobian is enough.
bp::tuple dIntegrateBoth(const Model& model, const VectorXd& q, const VectorXd& v) {
  // Both Jacobians are square in nv, since they relate tangent vectors and not raw coordinates. A
  // single free-floating body with a quaternion has nq = 7 and nv = 6, which gives 6 x 6 matrices.
  MatrixXd J0 = MatrixXd::Zero(model.nv, model.nv);
  MatrixXd J1 = MatrixXd::Zero(model.nv, model.nv);
  dIntegrate(model, q, v, J0, ARG0);
  dIntegrate(model, q, v, J1, ARG1);
  // make_tuple converts each matrix to a Python object, so the tuple does not refer to these
  // locals. Its order, ARG0 then ARG1, is what Python callers unpack.
  return bp::make_tuple(J0, J1);
}

// Serves the four-argument form of dIntegrate and returns a bare matrix, where the three-argument
// form returns a tuple.
MatrixXd dIntegrateAt(const Model& model, const VectorXd& q, const VectorXd& v, const ArgumentPosition arg) {
  MatrixXd J = MatrixXd::Zero(model.nv, model.nv);
  // The cast is needed because C++ does not convert an integer to an enumeration implicitly. The
  // operator decides how the library combines its result with J, which is why J must hold defined
  // values, here zeros, beforehand.
  dIntegrate(model, q, v, J, arg, static_cast<AssignmentOperatorType>(0));
  return J;
}

// Applies the integration Jacobian to Jin without forming that Jacobian here. The argument
// position selects which of the two Jacobians is meant, as in dIntegrateAt.
MatrixXd dIntegrateTransportOf(const Model& model, const VectorXd& q, const VectorXd& v, const MatrixXd& Jin,
                               const ArgumentPosition arg) {
  // The output keeps the column count of Jin, while its rows are fixed at nv. With nv = 6 and a 6
  // x 3 input the result is 6 x 3; an input with no columns gives an empty 6 x 0 matrix.
  MatrixXd Jout = MatrixXd::Zero(model.nv, Jin.cols());
  dIntegrateTransport(model, q, v, Jin, Jout, arg);
  return Jout;
}

// alpha goes to the library as given, with no clamping here. A value of 0 corresponds to q1 and 1
// to q2.
VectorXd interpolateConfiguration(const Model& model, const VectorXd& q1, const VectorXd& q2, const double alpha) {
  return interpolate(model, q1, q2, alpha);
}

// The inverse of integrateConfiguration: the result has nv entries, and integrating it from q1
// leads to q2. Argument order matters, since for a coordinate that simply adds, q1 = 1 and q2 = 3
// give 2, while swapping them gives -2.
VectorXd differenceOf(const Model& model, const VectorXd& q1, const VectorXd& q2) {
  return difference(model, q1, q2);
}

// Returns a vector and not one number, so that the contributions can be weighted or inspected
// separately; distanceOf gives the single scalar.
VectorXd squaredDistanceOf(const Model& model, const VectorXd& q1, const VectorXd& q2) {
  return squaredDistance(model, q1, q2);
}

double distanceOf(const Model& model, const VectorXd& q1, const VectorXd& q2) { return distance(model, q1, q2); }

// Mirrors dIntegrateBoth: one library call per argument, with the derivative by q1 first in the
// tuple and the one by q2 second.
bp::tuple dDifferenceBoth(const Model& model, const VectorXd& q1, const VectorXd& q2) {
  // Sized by nv on both sides, because changes of q1 and q2 are measured in their tangent spaces
  // even though the vectors themselves have nq entries.
  MatrixXd J0 = MatrixXd::Zero(model.nv, model.nv);
  MatrixXd J1 = MatrixXd::Zero(model.nv, model.nv);
  dDifference(model, q1, q2, J0, ARG0);
  dDifference(model, q1, q2, J1, ARG1);
  return bp::make_tuple(J0, J1);
}

// Single-argument form that saves the second evaluation made by dDifferenceBoth.
MatrixXd dDifferenceAt(const Model& model, const VectorXd& q1, const VectorXd& q2, const ArgumentPosition arg) {
  MatrixXd J = MatrixXd::Zero(model.nv, model.nv);
  dDifference(model, q1, q2, J, arg);
  return J;
}

// Takes its bounds from the model, so the limits stored there must be usable for sampling. When a
// coordinate has no finite limit, randomConfigurationInBounds lets the caller supply one.
VectorXd randomConfigurationInModelLimits(const Model& model) { return randomConfiguration(model); }

// Here the bounds come from the caller, one entry per configuration coordinate (nq, not nv), and
// the model's own limits are not passed on.
VectorXd randomConfigurationInBounds(const Model& model, const VectorXd& lower_bound, const VectorXd& upper_bound) {
  return randomConfiguration(model, lower_bound, upper_bound);
}

// The neutral configuration is not in general a zero vector: a quaternion's identity has one
// component equal to 1.
VectorXd neutralConfiguration(const Model& model) { return neutral(model); }

VectorXd normalizedCopy(const Model& model, const VectorXd& q) {
  // The library normalises in place and q is const, so the work is done on a copy. Python
  // therefore has to use the returned vector, as the one it passed in stays unchanged.
  VectorXd copy = q;
  normalize(model, copy);
  return copy;
}

// Compares configurations and not raw entries, which matters where two different vectors describe
// the same pose, as a quaternion and its negative do.
bool isSameConfigurationOf(const Model& model, const VectorXd& q1, const VectorXd& q2, const double prec) {
  return isSameConfiguration(model, q1, q2, prec);
}

// Tests without modifying q; normalizedCopy is the counterpart that produces a normalised vector.
bool isNormalizedOf(const Model& model, const VectorXd& q, const double prec) { return isNormalized(model, q, prec); }

}  // namespace expose_joint_configuration

void exposeConfigurationOperations() {
  using namespace expose_joint_configuration;
  // One policy object serves the whole group. These wrappers return by value, so none of them
  // needs a policy that copies a reference.
  const model_checked<> checked;
  bp::def("integrate", &integrateConfiguration, checked, (bp::arg("model"), bp::arg("q"), bp::arg("v")),
          "Integrate the joint configuration vector q with a tangent vector v during one unit time.\n"
          "This is the canonical integrator of a Configuration Space composed of Lie groups, such as most robots.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq: the joint configuration vector (size model.nq)\n"
          "\tv: the joint velocity vector (size model.nv)\n");
  // Registered under the same Python name as the next binding. Leaving out argument_position
  // selects this one, and with it a tuple as the return type.
  bp::def("dIntegrate", &dIntegrateBoth, checked, (bp::arg("model"), bp::arg("q"), bp::arg("v")),
          "Computes the partial derivatives of the integrate function with respect to the first and the second argument, and returns the two Jacobians as a tuple.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq: the joint configuration vector (size model.nq)\n"
          "\tv: the joint velocity vector (size model.nv)\n");
  bp::def("dIntegrate", &dIntegrateAt, checked, (bp::arg("model"), bp::arg("q"), bp::arg("v"), bp::arg("argument_position")),
          "Computes the partial derivatives of the integrate function with respect to the first (arg == ARG0) or the second argument (arg == ARG1).\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq: the joint configuration vector (size model.nq)\n"
          "\tv: the joint velocity vector (size model.nv)\n"
          "\targument_position: either velkor.ArgumentPosition.ARG0 or velkor.ArgumentPosition.ARG1, depending on the desired Jacobian value.\n");
  // Jin comes before argument_position, in the same order as the wrapper's parameters. Keywords
  // are bound by position, so the two lists must change together.
  bp::def("dIntegrateTransport", &dIntegrateTransportOf, checked,
          (bp::arg("model"), bp::arg("q"), bp::arg("v"), bp::arg("Jin"), bp::arg("argument_position")),
          "Takes a matrix expressed at q (+) v and uses parallel transport to express it in the tangent space at q.\tThis operation does the product of the matrix by the Jacobian of the integration operation, but more efficiently.Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq: the joint configuration vector (size model.nq)\n"
          "\tv: the joint velocity vector (size model.nv)\n"
          "\tJin: the input matrix (row size model.nv)\targument_position: either velkor.ArgumentPosition.ARG0 (q) or velkor.ArgumentPosition.ARG1 (v), depending on the desired Jacobian value.\n");
  bp::def("interpolate", &interpolateConfiguration, checked, (bp::arg("model"), bp::arg("q1"), bp::arg("q2"), bp::arg("alpha")),
          "Interpolate between two given joint configuration vectors q1 and q2.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq1: the initial joint configuration vector (size model.nq)\n"
          "\tq2: the terminal joint configuration vector (size model.nq)\n"
          "\talpha: the interpolation coefficient in [0,1]\n");
  bp::def("difference", &differenceOf, checked, (bp::arg("model"), bp::arg("q1"), bp::arg("q2")),
          "Difference between two joint configuration vectors, i.e. the tangent vector that must be integrated during one unit timeto go from q1 to q2.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq1: the initial joint configuration vector (size model.nq)\n"
          "\tq2: the terminal joint configuration vector (size model.nq)\n");
  bp::def("squaredDistance", &squaredDistanceOf, checked, (bp::arg("model"), bp::arg("q1"), bp::arg("q2")),
          "Squared distance vector between two joint configuration vectors.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq1: the initial joint configuration vector (size model.nq)\n"
          "\tq2: the terminal joint configuration vector (size model.nq)\n");
  bp::def("distance", &distanceOf, checked, (bp::arg("model"), bp::arg("q1"), bp::arg("q2")),
          "Distance between two joint configuration vectors.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq1: the initial joint configuration vector (size model.nq)\n"
          "\tq2: the terminal joint configuration vector (size model.nq)\n");
  bp::def("dDifference", &dDifferenceBoth, checked, (bp::arg("model"), bp::arg("q1"), bp::arg("q2")),
          "Computes the partial derivatives of the difference function with respect to the first and the second argument, and returns the two Jacobians as a tuple.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq1: the initial joint configuration vector (size model.nq)\n"
          "\tq2: the terminal joint configuration vector (size model.nq)\n");
  // The fourth argument has no default. Giving it one would let a three-argument call match this
  // overload as well as the tuple form.
  bp::def("dDifference", &dDifferenceAt, checked,
          (bp::arg("model"), bp::arg("q1"), bp::arg("q2"), bp::arg("argument_position")),
          "Computes the partial derivatives of the difference function with respect to the first (arg == ARG0) or the second argument (arg == ARG1).\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq1: the initial joint configuration vector (size model.nq)\n"
          "\tq2: the terminal joint configuration vector (size model.nq)\n"
          "\targument_position: either velkor.ArgumentPosition.ARG0 or velkor.ArgumentPosition.ARG1, depending on the desired Jacobian value.\n");
  // A single bp::arg is already a complete keyword list, so it needs no parentheses around it.
  bp::def("randomConfiguration", &randomConfigurationInModelLimits, checked, bp::arg("model"),
          "Generate a random configuration in the bounds given by the lower and upper limits contained in model.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n");
  // Both bounds are required together: a call with just one of them matches neither overload and
  // raises a Python error.
  bp::def("randomConfiguration", &randomConfigurationInBounds, checked,
          (bp::arg("model"), bp::arg("lower_bound"), bp::arg("upper_bound")),
          "Generate a random configuration in the bounds given by the Joint lower and upper limits arguments.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tlower_bound: the lower bound on the joint configuration vectors (size model.nq)\n"
          "\tupper_bound: the upper bound on the joint configuration vectors (size model.nq)\n");
  bp::def("neutral", &neutralConfiguration, checked, bp::arg("model"),
          "Returns the neutral configuration vector associated to the model.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n");
  // Bound to the copying wrapper, so the Python function returns a value where the C++ one
  // modifies its argument.
  bp::def("normalize", &normalizedCopy, checked, (bp::arg("model"), bp::arg("q")),
          "Returns the configuration normalized.\n"
          "For instance, when the configuration vectors contains some quaternion values, it must be required to renormalize these components to keep orthonormal rotation values.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq: a joint configuration vector to normalize (size model.nq)\n");
  // prec has no default here, unlike in isNormalized, so Python callers must state a tolerance.
  bp::def("isSameConfiguration", &isSameConfigurationOf, checked,
          (bp::arg("model"), bp::arg("q1"), bp::arg("q2"), bp::arg("prec")),
          "Return true if two configurations are equivalent within the given precision provided by prec.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq1: a joint configuration vector (size model.nq)\n"
          "\tq2: a joint configuration vector (size model.nq)\n"
          "\tprec: requested accuracy for the comparison\n");
  // The default of 1e-12 is close to double precision. Configurations rounded to single precision
  // or read from short decimal text can fail it and need a larger prec.
  bp::def("isNormalized", &isNormalizedOf, checked, (bp::arg("model"), bp::arg("q"), bp::arg("prec") = 1e-12),
          "Check whether a configuration vector is normalized within the given precision provided by prec.\n"
          "\n"
          "Parameters:\n"
          "\tmodel: model of the kinematic tree\n"
          "\tq: a joint configuration vector (size model.nq)\n"
          "\tprec: requested accuracy for the check\n");
}

}  // namespace python
}  // namespace velkor
