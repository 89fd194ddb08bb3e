// A single pass over the text that counts open elements; it never recurses.
#include "xml-depth.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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

}  // namespace

void checkXmlDepth(const std::string& text, const std::string& format, const std::string& source,
                   std::size_t offset) {
  const std::size_t limit = offset < kMaxXmlDepth ? kMaxXmlDepth - offset : 0;
  std::size_t depth = 0, i = 0;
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
      i = skipTag(text, i + 2);
    } else {
      const std::size_t end = skipTag(text, i + 1);
      const bool empty = end >= 2 && text[end - 1] == '>' && text[end - 2] == '/';
      if (depth + 1 > limit) {
        const std::size_t name_end = text.find_first_of(" \t\r\n/>", i + 1);
        const std::string name = text.substr(i + 1, std::min(name_end, text.size()) - i - 1);
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + i, '\n'));
        throw std::invalid_argument(format + " " + source + ": element <" + name + "> at line " +
                                    std::to_string(line) + " is nested " + std::to_string(depth + 1 + offset) +
                                    " elements deep, deeper than the " + std::to_string(kMaxXmlDepth) +
                                    " that are read");
      }
      if (!empty) ++depth;
      i = end;
    }
  }
}

}  // namespace parsers
}  // namespace velkor
