// A single pass over the text that counts open elements (and, asked to, matches their tags); it never recurses.
#include "xml-depth.hpp"

#include <algorithm>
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

/// The line of position `at`, counted when a refusal needs it.
std::size_t lineOf(const std::string& text, std::size_t at) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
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
                     const std::string& prefix, std::size_t at, Spans& names) {
  names.clear();  // (position, length) of those read so far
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
    i = close + 1;
  }
}

void scan(const std::string& text, const std::string& format, const std::string& source, std::size_t offset,
          bool tags) {
  const std::string prefix = format + " " + source;
  const std::size_t limit = offset < kMaxXmlDepth ? kMaxXmlDepth - offset : 0;
  std::size_t depth = 0, i = 0;
  std::vector<std::size_t> open;  // with `tags`: where the name of each open element starts
  Spans attributes;
  while ((i = text.find('<', i)) != std::string::npos) {
    if (startsWith(text, i, "<!--")) {
      i = skipPast(text, i + 4, "-->");
    } else if (startsWith(text, i, "<![CDATA[")) {
      i = skipPast(text, i + 9, "]]>");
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
      i = skipTag(text, i + 2);
    } else {
      const std::size_t end = skipTag(text, i + 1);
      const bool empty = end >= 2 && text[end - 1] == '>' && text[end - 2] == '/';
      if (depth + 1 > limit)
        throw std::invalid_argument(prefix + ": element <" + nameAt(text, i + 1) + "> at line " +
                                    std::to_string(lineOf(text, i)) + " is nested " +
                                    std::to_string(depth + 1 + offset) + " elements deep, deeper than the " +
                                    std::to_string(kMaxXmlDepth) + " that are read");
      if (tags) {
        const std::string name = nameAt(text, i + 1);
        checkAttributes(text, i + 1 + name.size(), end, name, prefix, i, attributes);
        if (!empty) open.push_back(i + 1);
      }
      if (!empty) ++depth;
      i = end;
    }
  }
}

}  // namespace

void checkXmlDepth(const std::string& text, const std::string& format, const std::string& source,
                   std::size_t offset) {
  scan(text, format, source, offset, false);
}

void checkXmlWellFormed(const std::string& text, const std::string& format, const std::string& source,
                        std::size_t offset) {
  scan(text, format, source, offset, true);
}

}  // namespace parsers
}  // namespace velkor
