#pragma once
// The nesting depth of an XML text, measured before any XML library sees it: every library the readers use
// (TinyXML under urdfdom, the property tree's parser, SDFormat) recurses once per nested element, so a
// document nested deeply enough overflows the stack. The readers refuse such a document with a message.

#include <cstddef>
#include <string>

namespace velkor {
namespace parsers {

/// The deepest nesting the readers accept: an element inside `kMaxXmlDepth` open elements is refused.
constexpr std::size_t kMaxXmlDepth = 5000;

/// Throws std::invalid_argument "<format> <source>: element <name> at line <n> is nested <d> elements deep,
/// deeper than the <limit> that is read" when an element of `text` lies deeper than `kMaxXmlDepth - offset`
/// (`offset`: the depth at which an included document's elements will sit). Comments, CDATA sections,
/// processing instructions, declarations and quoted attribute values are skipped, so that a '<' or '>' in
/// them does not count; text that is not well formed is left for the parser to refuse.
void checkXmlDepth(const std::string& text, const std::string& format, const std::string& source,
                   std::size_t offset = 0);

}  // namespace parsers
}  // namespace velkor
