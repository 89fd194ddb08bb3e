// The workspace for double scalars and the default joint collection.
#include "velkor/multibody/data.hpp"

namespace velkor {
template struct DataTpl<double, 0, JointCollectionDefaultTpl>;
template bool isEqualJointData(const JointData&, const JointData&);
template bool ModelTpl<double, 0, JointCollectionDefaultTpl>::check(const Data&) const;
}  // namespace velkor
