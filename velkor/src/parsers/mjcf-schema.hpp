#pragma once
// The elements and attributes of MJCF as MuJoCo 2.2 defines them, and the check of a document against them:
// MuJoCo refuses a file holding an element or an attribute its schema does not have where it sits (names
// are case-sensitive), or a second copy of an element that may appear once; so does this reader, rather
// than read such a file as if the misspelt attribute were absent.

#include <cstddef>
#include <string>
#include <vector>

namespace velkor {
namespace mjcf {
namespace details {

/// One element of the schema: its attributes and the elements it may hold.
struct MjcfSchemaElement;

/// The schema of <mujoco>, the root of a document.
const MjcfSchemaElement& mjcfRootSchema();

/// The schema of the element named `name` inside `parent`; null when `parent` may not hold it.
const MjcfSchemaElement* mjcfChildSchema(const MjcfSchemaElement& parent, const std::string& name);

/// Checks the XML `text` of the file `path` against the schema. `within` null: the text is a whole document,
/// whose root must be <mujoco>. Otherwise the text is an included file, whose root's children stand where the
/// <include> stood, inside an element of schema `within`. An <include> may stand anywhere; what it brings is
/// checked when it is read. Throws std::invalid_argument "MJCF <source>: <path>(<line>): schema violation:
/// ..." naming the element and the attribute; also refuses what the text holds that is not UTF-8, an element
/// nested too deeply and the faults of form the XML parser leaves (see checkXmlWellFormed). `lines` receives
/// the line of every element of the text, in document order, so that the reader can name where an element
/// that it refuses stands.
void checkMjcfSchema(const std::string& text, const std::string& source, const std::string& path,
                     const MjcfSchemaElement* within, std::size_t offset, std::vector<std::size_t>& lines);

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
