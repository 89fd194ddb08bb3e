#pragma once
// Registration functions of the description-file readers, called by exposeParsers in this order.

namespace velkor {
namespace python {

void exposeSdfModel();
void exposeSdfGeometry();
void exposeLogLevel();
void exposeUrdfModel();
void exposeUrdfGeometry();
void exposeSrdf();
void exposeMjcfModel();
void exposeMjcfGeometry();

}  // namespace python
}  // namespace velkor
