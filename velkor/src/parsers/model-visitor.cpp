#include "velkor/parsers/urdf/model-visitor.hpp"

namespace velkor {
namespace urdf {
namespace details {
template struct UrdfVisitor<double, 0, JointCollectionDefaultTpl>;
template struct UrdfVisitorWithRootJoint<double, 0, JointCollectionDefaultTpl>;
}  // namespace details
}  // namespace urdf
}  // namespace velkor
