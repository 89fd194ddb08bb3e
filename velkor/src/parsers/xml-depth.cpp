// A single pass over the text that counts open elements (and, asked to, matches their tags); it never recurses.
#include "xml-depth.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velkor {
namespace parsers {

namespace {

/// The position just after the first `end` at or after `from`, or the end of the text.
std::size_t skipPast(const std::string& text, std::size_t from, const char* end) {
  const std::size_t found = text.find(end, from);
  return found == std::string::npos ? text.size() : found + std::strlen(end);
}

/// The position just after the '>' that closes the markup starting at `from`, quoted values skipped; with
/// `subset`, also what a declaration's internal subset holds between '[' and ']'.
std::size_t skipTag(const std::string& text, std::size_t from, bool subset = false) {
  int brackets = 0;
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (subset && c == '[') {
      ++brackets;
    } else if (subset && c == ']') {
      brackets = std::max(0, brackets - 1);
    } else if (c == '>' && brackets == 0) {
      return i + 1;
    }
  }
  return text.size();
}

bool startsWith(const std::string& text, std::size_t at, const char* prefix) {
  return text.compare(at, std::strlen(prefix), prefix) == 0;
}

std::size_t lineOf(const std::string& text, std::size_t at) { return xmlLineOf(text, at); }

/// The length of the UTF-8 sequence starting at `i`, 0 when it is not one: a lone continuation byte, a
/// truncated or overlong sequence, a surrogate or a code point past U+10FFFF, none of which decodes.
std::size_t utf8Length(const std::string& text, std::size_t i, std::size_t end) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) length = 2;
  else if (c >= 0xE0 && c <= 0xEF) length = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) length = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  if (i + length > end) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = static_cast<unsigned char>(text[i + k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

/// Throws when the text in [from, to) is not UTF-8: the names and values read from it would be strings that
/// no caller can decode (Python raises on reading them back).
void checkUtf8(const std::string& text, std::size_t from, std::size_t to, const std::string& prefix) {
  for (std::size_t i = from; i < to;) {
    const std::size_t length = utf8Length(text, i, to);
    if (length == 0) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[i]));
      throw std::invalid_argument(prefix + ": line " + std::to_string(lineOf(text, i)) + ": byte " + byte +
                                  " is not valid UTF-8 (names and values must be UTF-8 text)");
    }
    i += length;
  }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// The name of the tag whose name starts at `from`: up to a blank, '/' or '>'.
std::string nameAt(const std::string& text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && !isSpace(text[end]) && text[end] != '/' && text[end] != '>') ++end;
  return text.substr(from, end - from);
}

/// Throws when the start tag between `from` (after its name) and `end` gives an attribute twice. Stops at
/// the first text that is no attribute, which the parser refuses itself.
typedef std::vector<std::pair<std::size_t, std::size_t>> Spans;

void checkAttributes(const std::string& text, std::size_t from, std::size_t end, const std::string& element,
                     const std::string& prefix, std::size_t at, Spans& names, XmlAttributes* attributes) {
  names.clear();  // (position, length) of those read so far
  if (attributes) attributes->clear();
  std::size_t i = from;
  for (;;) {
    while (i < end && isSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < end && !isSpace(text[i]) && text[i] != '=' && text[i] != '/' && text[i] != '>') ++i;
    if (i == start) return;
    const std::size_t length = i - start;
    for (const auto& name : names)
      if (name.second == length && text.compare(name.first, length, text, start, length) == 0)
        throw std::invalid_argument(prefix + ": element <" + element + "> at line " +
                                    std::to_string(lineOf(text, at)) + " gives attribute '" +
                                    text.substr(start, length) + "' twice");
    names.emplace_back(start, length);
    while (i < end && isSpace(text[i])) ++i;
    if (i >= end || text[i] != '=') return;
    ++i;
    while (i < end && isSpace(text[i])) ++i;
    if (i >= end || (text[i] != '"' && text[i] != '\'')) return;
    const std::size_t close = text.find(text[i], i + 1);
    if (close == std::string::npos || close >= end) return;
    if (attributes) attributes->emplace_back(text.substr(start, length), text.substr(i + 1, close - i - 1));
    i = close + 1;
  }
}

void scan(const std::string& text, const std::string& format, const std::string& source, std::size_t offset,
          bool tags, XmlElementVisitor* visitor) {
  const std::string prefix = format + " " + source;
  const std::size_t limit = offset < kMaxXmlDepth ? kMaxXmlDepth - offset : 0;
  std::size_t depth = 0, i = 0, checked = 0;  // the text before `checked` is UTF-8 (comments and declarations aside)
  std::vector<std::size_t> open;  // with `tags`: where the name of each open element starts
  Spans attributes;
  XmlAttributes values;
  while ((i = text.find('<', i)) != std::string::npos) {
    checkUtf8(text, checked, i, prefix);
    if (startsWith(text, i, "<!--")) {
      i = skipPast(text, i + 4, "-->");
    } else if (startsWith(text, i, "<![CDATA[")) {
      const std::size_t from = i;
      i = skipPast(text, i + 9, "]]>");
      checkUtf8(text, from, i, prefix);
    } else if (startsWith(text, i, "<?")) {
      i = skipPast(text, i + 2, "?>");
    } else if (startsWith(text, i, "<!")) {
      i = skipTag(text, i + 2, true);
    } else if (startsWith(text, i, "</")) {
      depth = depth > 0 ? depth - 1 : 0;
      if (tags) {
        const std::string name = nameAt(text, i + 2);
        const auto refuse = [&](const std::string& why) {
          throw std::invalid_argument(prefix + ": closing tag </" + name + "> at line " +
                                      std::to_string(lineOf(text, i)) + why);
        };
        if (open.empty()) refuse(" closes no element");
        const std::string opened = nameAt(text, open.back());
        if (name != opened)
          refuse(" does not close <" + opened + "> (opened at line " + std::to_string(lineOf(text, open.back())) + ")");
        open.pop_back();
      }
      const std::size_t from = i;
      i = skipTag(text, i + 2);
      checkUtf8(text, from, i, prefix);
      if (visitor) visitor->close();
    } else {
      const std::size_t end = skipTag(text, i + 1);
      const bool empty = end >= 2 && text[end - 1] == '>' && text[end - 2] == '/';
      checkUtf8(text, i, end, prefix);
      if (depth + 1 > limit)
        throw std::invalid_argument(prefix + ": element <" + nameAt(text, i + 1) + "> at line " +
                                    std::to_string(lineOf(text, i)) + " is nested " +
                                    std::to_string(depth + 1 + offset) + " elements deep, deeper than the " +
                                    std::to_string(kMaxXmlDepth) + " that are read");
      if (tags) {
        const std::string name = nameAt(text, i + 1);
        checkAttributes(text, i + 1 + name.size(), end, name, prefix, i, attributes, visitor ? &values : nullptr);
        if (!empty) open.push_back(i + 1);
        if (visitor) {
          visitor->open(name, values, i);
          if (empty) visitor->close();
        }
      }
      if (!empty) ++depth;
      i = end;
    }
    checked = i;
  }
  checkUtf8(text, checked, text.size(), prefix);
}

}  // namespace

std::size_t xmlLineOf(const std::string& text, std::size_t at) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + std::min(at, text.size()), '\n'));
}

void checkXmlDepth(const std::string& text, const std::string& format, const std::string& source,
                   std::size_t offset) {
  scan(text, format, source, offset, false, nullptr);
}

void checkXmlWellFormed(const std::string& text, const std::string& format, const std::string& source,
                        std::size_t offset, XmlElementVisitor* visitor) {
  scan(text, format, source, offset, true, visitor);
}

}  // namespace parsers
}  // namespace velkor
