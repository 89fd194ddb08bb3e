/*
 * Drops collision pairs from a geometry model as told by the disable_collisions elements of an
 * SRDF document. The file name overload opens the file and passes its stream to the other one,
 * which edits a copy of the geometry. That copy replaces the caller's model only after the last
 * element, so a document that raises leaves geom_model as it was.
 */
#include "velkor/parsers/srdf-collision-pairs.hpp"

#include <fstream>
#include <iostream>
#include <vector>

#include "reader-checks.hpp"
#include "srdf-document.hpp"
#include "velkor/parsers/srdf.hpp"

namespace velkor {
namespace srdf {

void removeCollisionPairs(const Model& model, GeometryModel& geom_model, std::istream& stream, bool verbose,
                          const std::string& source) {
  parsers::namingFile("SRDF " + source, source, [&] {
    const boost::property_tree::ptree robot = details::readRobot(stream, source);
    GeometryModel work(geom_model);
    std::vector<std::string> lines;
    for (const auto& child : robot) {
      if (child.first != "disable_collisions") continue;
      const std::string link1 = details::attribute(child.second, "link1", source, "disable_collisions");
      const std::string link2 = details::attribute(child.second, "link2", source, "disable_collisions");
      if (!model.existBodyName(link1) || !model.existBodyName(link2)) {
        if (verbose) lines.push_back("It seems that " + link1 + " or " + link2 + " do not exist in model. Skip.");
        continue;
      }
      const FrameIndex id1 = model.getFrameId(link1, BODY), id2 = model.getFrameId(link2, BODY);
      if (id1 == id2) {
        if (verbose) lines.push_back("Cannot disable collision between " + link1 + " and " + link2);
        continue;
      }
      bool removed = false;
      // One element can remove several pairs, since a body may carry many geometry objects: bodies
      // with 2 and 3 of them can form 6 pairs.
      for (std::size_t k = 0; k < work.collisionPairs.size();) {
        // Copied, not referenced, because the removal below changes the vector it is read from.
        const CollisionPair pair = work.collisionPairs[k];
        const FrameIndex f1 = work.geometryObjects[pair.first].parentFrame;
        const FrameIndex f2 = work.geometryObjects[pair.second].parentFrame;
        if ((f1 == id1 && f2 == id2) || (f1 == id2 && f2 == id1)) {
          work.removeCollisionPair(pair);  // the next pair moves to position k
          removed = true;
        } else {
          ++k;
        }
      }
      if (removed && verbose) lines.push_back("Remove collision pair (" + link1 + "," + link2 + ")");
    }
    geom_model = std::move(work);
    // Held back until the model is updated, so a document that raises prints nothing.
    for (const std::string& line : lines) std::cout << line << std::endl;
  });
}

void removeCollisionPairs(const Model& model, GeometryModel& geom_model, const std::string& filename,
                          bool verbose) {
  std::ifstream stream;
  openSrdfFile(stream, filename);
  removeCollisionPairs(model, geom_model, stream, verbose, filename);
}

}  // namespace srdf
}  // namespace velkor
