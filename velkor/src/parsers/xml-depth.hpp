#pragma once
// The nesting depth of an XML text, measured before any XML library sees it: every library the readers use
// (TinyXML under urdfdom, the property tree's parser, SDFormat) recurses once per nested element, so a
// document nested deeply enough overflows the stack. The readers refuse such a document with a message.
// The same pass matches the tags for the readers whose XML library does not.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace velkor {
namespace parsers {

/// The deepest nesting the readers accept: an element inside `kMaxXmlDepth` open elements is refused.
constexpr std::size_t kMaxXmlDepth = 5000;

/// The attributes of a start tag in document order: name and value as written (entities not replaced).
typedef std::vector<std::pair<std::string, std::string>> XmlAttributes;

/// What checkXmlWellFormed tells of each element, for a reader that checks them against its format's schema:
/// its start tag (name, attributes, position in the text) and its end, in document order.
struct XmlElementVisitor {
  virtual ~XmlElementVisitor() = default;
  virtual void open(const std::string& name, const XmlAttributes& attributes, std::size_t at) = 0;
  virtual void close() = 0;
};

/// The line (from 1) of position `at` of `text`.
std::size_t xmlLineOf(const std::string& text, std::size_t at);

/// Throws std::invalid_argument "<format> <source>: element <name> at line <n> is nested <d> elements deep,
/// deeper than the <limit> that is read" when an element of `text` lies deeper than `kMaxXmlDepth - offset`
/// (`offset`: the depth at which an included document's elements will sit). Comments, CDATA sections,
/// processing instructions, declarations and quoted attribute values are skipped, so that a '<' or '>' in
/// them does not count; text that is not well formed is left for the parser to refuse. The text outside
/// comments, processing instructions and declarations must be UTF-8 ("... line <n>: byte 0x.. is not valid
/// UTF-8"): every name a reader takes comes from it.
void checkXmlDepth(const std::string& text, const std::string& format, const std::string& source,
                   std::size_t offset = 0);

/// checkXmlDepth, and what the property tree's XML parser leaves unchecked of a well-formed document: each
/// closing tag must close the element last opened, and no start tag may give an attribute twice (that parser
/// would close the open element whatever the closing tag names, and keep both values of an attribute, of
/// which the readers take one). Refused alike, "<format> <source>: ..." naming the element and its line.
void checkXmlWellFormed(const std::string& text, const std::string& format, const std::string& source,
                        std::size_t offset = 0, XmlElementVisitor* visitor = nullptr);

}  // namespace parsers
}  // namespace velkor
