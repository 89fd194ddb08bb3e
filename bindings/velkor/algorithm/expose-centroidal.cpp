// Centroidal momentum and its time variation, the centroidal map (with the centroidal composite inertia) and
// its time variation.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "velkor/algorithm/centroidal.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_centroidal {

// Binds the centroidal momentum, the centroidal map and their time variations to Python. Each
// wrapper forwards to one algorithm and returns its main result by value, while further results
// remain in data. The momentum functions come in two forms, one that computes from given q, v and
// a and one that relies on the kinematic values already in data. The map functions take their
// configuration from the caller, and a policy checks the arguments before each call.
typedef Eigen::Ref<const Eigen::VectorXd> VectorView;

// With no q or v to work from, this uses the state left in data by an earlier computation;
// momentumQV takes that state as arguments instead.
Force momentum(const Model& model, Data& data) { return computeCentroidalMomentum(model, data); }
Force momentumQV(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v) {
  return impl::computeCentroidalMomentum(model, data, VectorView(q), VectorView(v));
}
// The rate also depends on the accelerations, so data must hold these as well as positions and
// velocities.
Force momentumRate(const Model& model, Data& data) { return computeCentroidalMomentumTimeVariation(model, data); }
Force momentumRateQVA(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v,
                      const Eigen::VectorXd& a) {
  return impl::computeCentroidalMomentumTimeVariation(model, data, VectorView(q), VectorView(v), VectorView(a));
}
// Only the mapping is returned; the momentum and the composite inertia computed along with it are
// read from data.
Data::Matrix6x centroidalCrba(const Model& model, Data& data, const Eigen::VectorXd& q, const Eigen::VectorXd& v) {
  return impl::ccrba(model, data, VectorView(q), VectorView(v));
}
// The map depends on the configuration alone, so no v is needed; its time derivative follows the
// motion, which is why the rate wrappers below take v too.
Data::Matrix6x centroidalMap(const Model& model, Data& data, const Eigen::VectorXd& q) {
  return impl::computeCentroidalMap(model, data, VectorView(q));
}
Data::Matrix6x centroidalCrbaRate(const Model& model, Data& data, const Eigen::VectorXd& q,
                                  const Eigen::VectorXd& v) {
  return impl::dccrba(model, data, VectorView(q), VectorView(v));
}
Data::Matrix6x centroidalMapRate(const Model& model, Data& data, const Eigen::VectorXd& q,
                                 const Eigen::VectorXd& v) {
  return impl::computeCentroidalMapTimeVariation(model, data, VectorView(q), VectorView(v));
}

}  // namespace expose_centroidal

void exposeCentroidal() {
  using namespace expose_centroidal;
  const model_data_checked<> checked;
  // Used for the two time derivatives of the map, which do not support models with mimic joints;
  // the other bindings use the plain check.
  const checked_mimic_not_supported<> checkedNoMimic;

  const char* const momentumDoc =
      "Computes the Centroidal momentum, a.k.a. the total momentum of the system expressed around the center of "
      "mass.";
  bp::def("computeCentroidalMomentum", &momentum, checked, (bp::arg("model"), bp::arg("data")), momentumDoc);
  // The two overloads differ in the number of arguments, two against four, so neither can take a
  // call meant for the other and no declining policy is needed.
  bp::def("computeCentroidalMomentum", &momentumQV, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")), momentumDoc);

  const char* const rateDoc =
      "Computes the Centroidal momentum and its time derivatives, a.k.a. the total momentum of the system and its "
      "time derivative expressed around the center of mass.";
  bp::def("computeCentroidalMomentumTimeVariation", &momentumRate, checked, (bp::arg("model"), bp::arg("data")),
          rateDoc);
  // All of q, v and a are required: a call with only q and v matches neither overload and raises a
  // Python error.
  bp::def("computeCentroidalMomentumTimeVariation", &momentumRateQVA, checked,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v"), bp::arg("a")), rateDoc);

  bp::def("ccrba", &centroidalCrba, checked, (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")),
          "Computes the centroidal mapping, the centroidal momentum and the Centroidal Composite Rigid Body "
          "Inertia, puts the result in Data and returns the centroidal mapping.For the same price, it also "
          "computes the total joint jacobians (data.J).");
  bp::def("computeCentroidalMap", &centroidalMap, checked, (bp::arg("model"), bp::arg("data"), bp::arg("q")),
          "Computes the centroidal mapping, puts the result in Data.Ag and returns the centroidal mapping.\nFor "
          "the same price, it also computes the total joint jacobians (data.J).");
  // The derivative is the returned matrix; the map itself, computed in the same pass, has to be
  // read from data.Ag.
  bp::def("dccrba", &centroidalCrbaRate, checkedNoMimic,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")),
          "Computes the time derivative of the centroidal momentum matrix Ag in terms of q and v.\nFor the same "
          "price, it also computes the centroidal momentum matrix (data.Ag), the total joint jacobians (data.J) "
          "and the related joint jacobians time derivative (data.dJ)");
  bp::def("computeCentroidalMapTimeVariation", &centroidalMapRate, checkedNoMimic,
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("v")),
          "Computes the time derivative of the centroidal momentum matrix Ag, puts the result in Data.Ag and "
          "returns the centroidal mapping.\nFor the same price, it also computes the centroidal momentum matrix "
          "(data.Ag), the total joint jacobians (data.J) and the related joint jacobians time derivative "
          "(data.dJ)");
}

}  // namespace python
}  // namespace velkor
