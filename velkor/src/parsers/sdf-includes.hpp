#pragma once
// The <include> elements of an SDF document, walked before SDFormat reads it. SDFormat follows includes
// without any bound: a file that includes itself, or two that include each other, fill the memory until the
// process aborts, and an include that names a device or a pipe is read without end or waits for a writer.

#include <string>

namespace velkor {
namespace parsers {

/// Throws std::invalid_argument "<refused>\n<why>" when, from the file `filename` of text `text`, the includes
/// nest deeper than 16 files, expand more than 1024 includes in all, name something that is not a regular
/// file, or reach a file nested deeper than the readers accept. A URI is resolved as far as the reader can:
/// "file://" and plain paths (absolute, or relative to the including file's folder and to the working
/// folder), "model://" through the folders of SDF_PATH; a folder stands for the files its model.config names
/// (its model.sdf when it has none). An include the walk cannot resolve is left to SDFormat.
void checkSdfIncludes(const std::string& filename, const std::string& text, const std::string& refused);

}  // namespace parsers
}  // namespace velkor
