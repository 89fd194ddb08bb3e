#pragma once
// Registration of the joint kind classes, in variant order, split over several units.

namespace velkor {
namespace python {

void exposeJointModelKindsRevoluteToSpherical();  // kinds 0-7
void exposeJointModelKindsPrismaticToUnbounded();  // kinds 8-15
void exposeJointModelKindsHelicalToMimic();        // kinds 16-23
void exposeJointDataKindsRevoluteToTranslation();  // kinds 0-12
void exposeJointDataKindsUnboundedToMimic();       // kinds 13-23

}  // namespace python
}  // namespace velkor
