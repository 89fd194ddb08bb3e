#pragma once
// Registration functions of the dynamics module, one per area, called by the module body in its fixed order.

namespace velkor {
namespace python {

// math/
void exposeEigenTypes();

// module/
void exposeEnums();
void exposeOptionalConverters();
void exposeStringListConverter();
void exposeVersion();
void exposeDependencyFlags();

}  // namespace python
}  // namespace velkor
