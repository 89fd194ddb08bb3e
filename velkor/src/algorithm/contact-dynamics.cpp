// Forward and impulse dynamics with a constraint Jacobian, and their KKT inverse, for double scalars.
#include "velkor/algorithm/contact-dynamics.hpp"

namespace velkor {
// Only one vector comes before the constraint matrix here, against three in the next overload. The
// quantities that depend on configuration and velocity must therefore already be in Data when this
// one is called.
template const Eigen::VectorXd& forwardDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const Eigen::MatrixBase<Eigen::MatrixXd>&,
                                                const Eigen::MatrixBase<Eigen::VectorXd>&, const double);
template const Eigen::VectorXd& forwardDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const Eigen::MatrixBase<Eigen::MatrixXd>&,
                                                const Eigen::MatrixBase<Eigen::VectorXd>&, const double);
// The last two parameters are both plain doubles, so the compiler cannot catch a call that swaps
// them.
template const Eigen::VectorXd& impulseDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const Eigen::MatrixBase<Eigen::MatrixXd>&, const double, const double);
template const Eigen::VectorXd& impulseDynamics(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                const Eigen::MatrixBase<Eigen::MatrixXd>&, const double, const double);
// Data is const: this reads the blocks left by an earlier computation and assembles them into the
// last matrix, which is written through a const reference.
template void getKKTContactDynamicMatrixInverse(const Model&, const Data&, const Eigen::MatrixBase<Eigen::MatrixXd>&,
                                                const Eigen::MatrixBase<Eigen::MatrixXd>&);
// Takes the configuration and a mutable Data, so it does the computation itself. The damping is a
// const reference here, and the instantiation has to repeat that exactly to match the template.
template void computeKKTContactDynamicMatrixInverse(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                    const Eigen::MatrixBase<Eigen::MatrixXd>&,
                                                    const Eigen::MatrixBase<Eigen::MatrixXd>&, const double&);
}  // namespace velkor
