// The kinematic model for double scalars and the default joint collection.
#include "velkor/multibody/model.hpp"

namespace velkor {
template struct ModelTpl<double, 0, JointCollectionDefaultTpl>;
template std::ostream& operator<<(std::ostream&, const ModelTpl<double, 0, JointCollectionDefaultTpl>&);
}  // namespace velkor
