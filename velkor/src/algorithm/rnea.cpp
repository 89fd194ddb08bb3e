// Inverse dynamics for double scalars, for owned vectors and for read-only views of them.
#include "velkor/algorithm/rnea.hpp"

namespace velkor {
namespace impl {
// Emits inverse dynamics and its reduced forms, each for plain vectors and for read-only views.
// The allocator is part of this vector type: a std::vector<Force> with the default allocator is
// another type and does not match the overloads that take forces. It keeps the elements at the
// alignment Eigen needs for vectorized fixed-size members.
typedef std::vector<Force, Eigen::aligned_allocator<Force>> ForceVector;
// The result is a const reference, so copy it if it must survive another call on the same Data.
template const Eigen::VectorXd& rnea(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                     const Eigen::MatrixBase<Eigen::VectorXd>&,
                                     const Eigen::MatrixBase<Eigen::VectorXd>&);
template const Eigen::VectorXd& rnea(const Model&, Data&, const Eigen::MatrixBase<VectorXdConstRef>&,
                                     const Eigen::MatrixBase<VectorXdConstRef>&,
                                     const Eigen::MatrixBase<VectorXdConstRef>&);
// The external forces are a separate overload, not an optional argument, so each vector kind has
// one instance with them and one without.
template const Eigen::VectorXd& rnea(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                     const Eigen::MatrixBase<Eigen::VectorXd>&,
                                     const Eigen::MatrixBase<Eigen::VectorXd>&, const ForceVector&);
template const Eigen::VectorXd& rnea(const Model&, Data&, const Eigen::MatrixBase<VectorXdConstRef>&,
                                     const Eigen::MatrixBase<VectorXdConstRef>&,
                                     const Eigen::MatrixBase<VectorXdConstRef>&, const ForceVector&);
// Takes two vectors where rnea takes three: there is no acceleration argument.
template const Eigen::VectorXd& nonLinearEffects(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                 const Eigen::MatrixBase<Eigen::VectorXd>&);
template const Eigen::VectorXd& nonLinearEffects(const Model&, Data&, const Eigen::MatrixBase<VectorXdConstRef>&,
                                                 const Eigen::MatrixBase<VectorXdConstRef>&);
// Takes the configuration alone, with neither velocity nor acceleration.
template const Eigen::VectorXd& computeGeneralizedGravity(const Model&, Data&,
                                                          const Eigen::MatrixBase<Eigen::VectorXd>&);
template const Eigen::VectorXd& computeGeneralizedGravity(const Model&, Data&,
                                                          const Eigen::MatrixBase<VectorXdConstRef>&);
// The forces are required here; there is no instance without them.
template const Eigen::VectorXd& computeStaticTorque(const Model&, Data&, const Eigen::MatrixBase<Eigen::VectorXd>&,
                                                    const ForceVector&);
template const Eigen::VectorXd& computeStaticTorque(const Model&, Data&, const Eigen::MatrixBase<VectorXdConstRef>&,
                                                    const ForceVector&);
}  // namespace impl
}  // namespace velkor
