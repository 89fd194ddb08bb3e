// Centroidal algorithms for double scalars, for owned vectors and for read-only views of them.
#include "velkor/algorithm/centroidal.hpp"

namespace velkor {
// These two overloads take no vectors and work from Model and Data alone. Placed in the macro they
// would be instantiated twice, once per vector type, which is an error.
template const Force& computeCentroidalMomentum(const Model&, Data&);
template const Force& computeCentroidalMomentumTimeVariation(const Model&, Data&);
// Six functions per vector type, with one V shared by all vector arguments of a call. The map
// takes one vector and the momentum time variation three, while the other four take two. The
// return type is part of each signature: Force for the momentum functions, Matrix6x for the map
// functions, ccrba and dccrba.
#define VELKOR_CENTROIDAL_INSTANTIATE(V)                                                                              \
  template const Force& impl::computeCentroidalMomentum(const Model&, Data&, const Eigen::MatrixBase<V>&,            \
                                                         const Eigen::MatrixBase<V>&);                               \
  template const Force& impl::computeCentroidalMomentumTimeVariation(                                                \
      const Model&, Data&, const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&, const Eigen::MatrixBase<V>&);   \
  template const Data::Matrix6x& impl::ccrba(const Model&, Data&, const Eigen::MatrixBase<V>&,                       \
                                             const Eigen::MatrixBase<V>&);                                           \
  template const Data::Matrix6x& impl::computeCentroidalMap(const Model&, Data&, const Eigen::MatrixBase<V>&);        \
  template const Data::Matrix6x& impl::dccrba(const Model&, Data&, const Eigen::MatrixBase<V>&,                      \
                                              const Eigen::MatrixBase<V>&);                                          \
  template const Data::Matrix6x& impl::computeCentroidalMapTimeVariation(const Model&, Data&,                        \
                                                                         const Eigen::MatrixBase<V>&,                \
                                                                         const Eigen::MatrixBase<V>&);
// Twelve instantiations result, six for owned vectors and six for views. A new vector type needs
// one more line here, before the macro is undefined.
VELKOR_CENTROIDAL_INSTANTIATE(Eigen::VectorXd)
VELKOR_CENTROIDAL_INSTANTIATE(Eigen::Ref<const Eigen::VectorXd>)
#undef VELKOR_CENTROIDAL_INSTANTIATE
}  // namespace velkor
