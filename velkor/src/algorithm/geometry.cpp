// Placements of the geometry objects for double scalars.
#include "velkor/algorithm/geometry.hpp"

namespace velkor {
template void updateGeometryPlacements(const Model&, const Data&, const GeometryModel&, GeometryData&);
template void updateGeometryPlacements(const Model&, Data&, const GeometryModel&, GeometryData&,
                                       const Eigen::MatrixBase<Eigen::VectorXd>&);
}  // namespace velkor
