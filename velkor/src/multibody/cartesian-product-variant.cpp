// The product of configuration groups for double scalars.
#include "velkor/multibody/liegroup/cartesian-product-variant.hxx"

namespace velkor {

template struct CartesianProductOperationVariantTpl<double, 0, LieGroupCollectionDefaultTpl>;

}  // namespace velkor
