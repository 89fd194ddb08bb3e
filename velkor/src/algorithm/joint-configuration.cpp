// Configuration-space operations for double scalars, for whole vectors and matrices and for views of them.
#include "velkor/algorithm/joint-configuration.hpp"

namespace velkor {

// Emits the configuration-space templates by expanding one macro per kind of input vector, then
// lists by hand the functions that fit neither expansion. VIN is the type of the input vectors and
// MOUT the type of the Jacobian arguments. Vector results are written to a plain VectorXd in both
// expansions, and so is the MatrixXd taken by the longer dIntegrateTransport overload. Expand the
// macro once per VIN: integrate or difference do not mention MOUT, so a second expansion with the
// same VIN and another MOUT would define them twice.
#define VELKOR_CONFIGURATION_INSTANTIATE(VIN, MOUT)                                                               \
  template void integrate(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,                \
                          const Eigen::MatrixBase<Eigen::VectorXd>&);                                               \
  template Eigen::VectorXd integrate(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&);    \
  template void interpolate(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,              \
                            const double&, const Eigen::MatrixBase<Eigen::VectorXd>&);                              \
  template Eigen::VectorXd interpolate(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,   \
                                       const double&);                                                              \
  template void difference(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,               \
                           const Eigen::MatrixBase<Eigen::VectorXd>&);                                              \
  template Eigen::VectorXd difference(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&);   \
  template Eigen::VectorXd squaredDistance(const Model&, const Eigen::MatrixBase<VIN>&,                             \
                                           const Eigen::MatrixBase<VIN>&);                                          \
  template double distance(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&);             \
  template void dIntegrate(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,               \
                           const Eigen::MatrixBase<MOUT>&, const ArgumentPosition, const AssignmentOperatorType);   \
  template void dIntegrate(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,               \
                           const Eigen::MatrixBase<MOUT>&, const ArgumentPosition);                                 \
  template void dIntegrateTransport(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,      \
                                    const Eigen::MatrixBase<Eigen::MatrixXd>&, const Eigen::MatrixBase<MOUT>&,      \
                                    const ArgumentPosition);                                                        \
  template void dIntegrateTransport(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,      \
                                    const Eigen::MatrixBase<MOUT>&, const ArgumentPosition);                        \
  template void dDifference(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,              \
                            const Eigen::MatrixBase<MOUT>&, const ArgumentPosition);                                \
  template void randomConfiguration(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,      \
                                    const Eigen::MatrixBase<Eigen::VectorXd>&);                                     \
  template Eigen::VectorXd randomConfiguration(const Model&, const Eigen::MatrixBase<VIN>&,                         \
                                               const Eigen::MatrixBase<VIN>&);                                      \
  template bool isSameConfiguration(const Model&, const Eigen::MatrixBase<VIN>&, const Eigen::MatrixBase<VIN>&,      \
                                    const double&);                                                                 \
  template bool isNormalized(const Model&, const Eigen::MatrixBase<VIN>&, const double&);

// With these arguments the dIntegrate lines take MatrixBase<VectorXd> inputs and a
// MatrixBase<MatrixXd> Jacobian; the next expansion turns both into views. Neither argument may
// hold a comma outside parentheses, because the preprocessor ignores angle brackets: a Ref written
// with its stride parameter would be split into extra macro arguments.
VELKOR_CONFIGURATION_INSTANTIATE(Eigen::VectorXd, Eigen::MatrixXd)
VELKOR_CONFIGURATION_INSTANTIATE(Eigen::Ref<const Eigen::VectorXd>, Eigen::Ref<Eigen::MatrixXd>)
#undef VELKOR_CONFIGURATION_INSTANTIATE

template Eigen::VectorXd randomConfiguration(const Model&);
// The instances from here on, like the randomConfiguration above that takes a model alone, do not
// depend on VIN or MOUT. Inside the macro they would be emitted by both expansions, and an
// explicit instantiation may be defined once per program.
template void neutral(const Model&, const Eigen::MatrixBase<Eigen::VectorXd>&);
// Shares its name with the writing form above; this one returns a new vector, so the caller needs
// no storage of the right size beforehand.
template Eigen::VectorXd neutral(const Model&);
// The vector is both input and output, hence the non-const reference. An unnamed temporary cannot
// bind to it.
template void normalize(const Model&, Eigen::MatrixBase<Eigen::VectorXd>&);
// The view is Ref<VectorXd>, not the Ref<const VectorXd> of the macro, since a view of const data
// could not be written to.
template void normalize(const Model&, Eigen::MatrixBase<Eigen::Ref<Eigen::VectorXd>>&);

}  // namespace velkor
