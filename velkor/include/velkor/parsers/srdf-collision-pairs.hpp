#pragma once
// SRDF reader, geometry half: the <disable_collisions> pairs of links removed from a geometry model.

#include <istream>
#include <string>

#include "velkor/multibody/geometry-model.hpp"
#include "velkor/multibody/model.hpp"

namespace velkor {
namespace srdf {

/// Removes every collision pair between a geometry on the BODY frame of link1 and one on that of link2, for
/// each <disable_collisions link1 link2>; links the model lacks are skipped. All or nothing: on an exception
/// the geometry model is left as it was. With `verbose`, one line per element on the standard output.
void removeCollisionPairs(const Model& model, GeometryModel& geom_model, std::istream& stream,
                          bool verbose = false, const std::string& source = "SRDF string");
void removeCollisionPairs(const Model& model, GeometryModel& geom_model, const std::string& filename,
                          bool verbose = false);

}  // namespace srdf
}  // namespace velkor
