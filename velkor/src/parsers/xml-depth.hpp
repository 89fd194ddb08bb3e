#pragma once
// The nesting depth of an XML text, measured before any XML library sees it: every library the readers use
// (TinyXML under urdfdom, the property tree's parser, SDFormat) recurses once per nested element, so a
// document nested deeply enough overflows the stack. The readers refuse such a document with a message.
// The same pass matches the tags for the readers whose XML library does not.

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

/// checkXmlDepth, and what the property tree's XML parser leaves unchecked of a well-formed document: each
/// closing tag must close the element last opened, and no start tag may give an attribute twice (that parser
/// would close the open element whatever the closing tag names, and keep both values of an attribute, of
/// which the readers take one). Refused alike, "<format> <source>: ..." naming the element and its line.
void checkXmlWellFormed(const std::string& text, const std::string& format, const std::string& source,
                        std::size_t offset = 0);

}  // namespace parsers
}  // namespace velkor
