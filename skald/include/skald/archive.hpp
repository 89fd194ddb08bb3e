#pragma once
// Text, XML and string archives of one object. Doubles are written as the archive library writes them
// (scientific, max_digits10); every stream is imbued with the non-finite facets first, so that inf and nan
// written by a save read back in every load. Loads fill a fresh object that replaces the target only on
// success; a save to a file writes into the file named (files.hpp). A type with older
// layouts is read again in them when its current layout fails (older-layouts.hpp).

#include <boost/archive/basic_archive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_archive_exception.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/math/special_functions/nonfinite_num_facets.hpp>
#include <boost/serialization/nvp.hpp>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "skald/archive-header.hpp"
#include "skald/files.hpp"
#include "skald/input-archives.hpp"
#include "skald/load-budget.hpp"
#include "skald/older-layouts.hpp"
#include "skald/text-numbers.hpp"
#include "skald/validate-loaded.hpp"
#include "skald/view-buffer.hpp"

namespace skald {

namespace internal {

/// The buffer of a file stream that a text or XML load reads: a megabyte, where the stream's own holds 8 kB,
/// so that a mesh's archive of hundreds of megabytes is read in fewer calls and its numbers are read in place
/// (load-budget.hpp) more often. Left uninitialised: a small file fills only the first pages.
class ReadBuffer {
 public:
  ReadBuffer() : bytes_(new char[kSize]) {}
  /// Before the stream is opened.
  void install(std::ifstream& ifs) { ifs.rdbuf()->pubsetbuf(bytes_.get(), kSize); }

 private:
  static constexpr std::streamsize kSize = std::streamsize(1) << 20;
  std::unique_ptr<char[]> bytes_;
};

/// The classic locale with the non-finite number facets.
inline std::locale archiveLocale() {
  static const std::locale locale(std::locale(std::locale::classic(), new boost::math::nonfinite_num_put<char>),
                                  new boost::math::nonfinite_num_get<char>);
  return locale;
}

/// Loads `object` through `read(is, loaded)` into a fresh value; `size`, when not 0, bounds what the
/// stream holds (a file's size).
/// The archive library compares the closing tag of the outermost object with nothing: the tag of the first
/// element after the archive's header is compared with `tag` before anything is read.
inline void checkXmlTag(std::istream& is, const std::string& tag) {
  const std::streampos at = is.tellg();
  std::string name;
  is >> std::ws;
  if (is.get() == '<')
    for (int c = is.get(); c != EOF && (std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':'); c = is.get())
      name += static_cast<char>(c);
  is.clear();
  is.seekg(at);
  if (name != tag)
    throw boost::archive::xml_archive_exception(boost::archive::xml_archive_exception::xml_archive_tag_mismatch,
                                                tag.c_str());
}

/// The XML reader checks a closing tag against the name it expects by reading as many characters of that
/// name as the file's tag has, so a long tag in a crafted file made it read far past the name (a tag of a few
/// hundred megabytes crashed the process). Tags longer than `longest` (more than any archive of this library
/// writes) are refused before the reader starts; the comparison then stays within the section that holds the
/// expected names. Reads the stream from its position to its end and puts it back.
inline void checkXmlTagLengths(std::istream& is, const std::size_t longest) {
  const std::streampos at = is.tellg();
  std::streambuf* buffer = is.rdbuf();
  bool in_tag = false;
  std::size_t length = 0;
  for (int c = buffer->sbumpc(); c != EOF; c = buffer->sbumpc()) {
    if (c == '<') {
      in_tag = true;
      length = 0;
    } else if (in_tag) {
      if (std::isspace(c) || c == '>' || c == '=' || (c == '/' && length > 0)) {
        in_tag = false;
      } else if (c != '/' && ++length > longest) {
        is.clear();
        is.seekg(at);
        throw boost::archive::xml_archive_exception(boost::archive::xml_archive_exception::xml_archive_tag_name_error);
      }
    }
  }
  is.clear();
  is.seekg(at);
}

/// The XML reader reads the archive's closing tag when it is destroyed, and a destructor cannot throw: a file
/// cut within that tag ended the process. The tag is checked once the object has been read, while a failure
/// can still be an exception; the stream is put back for the reader.
inline void checkXmlEnd(std::istream& is) {
  static const std::string end = "</boost_serialization>";
  const std::streampos at = is.tellg();
  std::string found(end.size(), '\0');
  is >> std::ws;
  is.read(&found[0], static_cast<std::streamsize>(end.size()));
  const bool whole = is.gcount() == static_cast<std::streamsize>(end.size()) && found == end;
  is.clear();
  is.seekg(at);
  if (!whole)
    throw boost::archive::xml_archive_exception(boost::archive::xml_archive_exception::xml_archive_parsing_error);
}

/// The XML reader takes the library version that the archive's header names without comparing it with its
/// own, where the text and binary readers refuse a newer one: a file of a newer library was read by the rules
/// of this one. The header is read as the text reader reads its version: one too large for the library's
/// version type is a stream error, one above this library's is unsupported. Reads the stream up to the end
/// of the archive's opening tag and puts it back; a header that does not parse is left to the reader.
inline void checkXmlLibraryVersion(std::istream& is) {
  static const std::string element = "<boost_serialization";
  const std::streampos at = is.tellg();
  std::streambuf* buffer = is.rdbuf();
  std::string tag;
  std::size_t matched = 0;
  for (int c = buffer->sbumpc(); c != EOF && matched < element.size(); c = buffer->sbumpc())
    matched = c == element[matched] ? matched + 1 : (c == element[0] ? 1 : 0);
  if (matched == element.size())
    for (int c = buffer->sbumpc(); c != EOF && c != '>'; c = buffer->sbumpc()) tag += static_cast<char>(c);
  is.clear();
  is.seekg(at);
  std::size_t name = tag.find("version");
  while (name != std::string::npos && name > 0 && !std::isspace(static_cast<unsigned char>(tag[name - 1])))
    name = tag.find("version", name + 1);
  if (name == std::string::npos) return;
  std::size_t k = name + 7;
  while (k < tag.size() && std::isspace(static_cast<unsigned char>(tag[k]))) ++k;
  if (k == tag.size() || tag[k++] != '=') return;
  while (k < tag.size() && std::isspace(static_cast<unsigned char>(tag[k]))) ++k;
  if (k == tag.size() || tag[k++] != '"') return;
  std::uint64_t version = 0;
  const std::size_t digits = k;
  for (; k < tag.size() && std::isdigit(static_cast<unsigned char>(tag[k])) && version <= 0xffff; ++k)
    version = 10 * version + static_cast<std::uint64_t>(tag[k] - '0');
  if (k == digits) return;
  if (version > 0xffff)
    throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
  if (version > static_cast<std::uint64_t>(boost::archive::BOOST_ARCHIVE_VERSION()))
    throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_version);
}

template <typename T, typename Read>
void readInto(T& object, std::istream& is, Read read, std::uint64_t size = 0) {
  is.imbue(archiveLocale());
  T loaded;
  {
    LoadBudget budget(is.rdbuf(), size);
    read(is, loaded);
  }
  validateLoaded(loaded);
  acceptLoaded(object, loaded);
}

}  // namespace internal

template <typename T>
void saveToText(const T& object, const std::string& filename) {
  internal::writeFile(filename, [&](std::ostream& os) {
    os.imbue(internal::archiveLocale());
    boost::archive::text_oarchive oa(os);
    TextSaveTarget target(&oa, os);
    oa << object;
  });
}

template <typename T>
void loadFromText(T& object, const std::string& filename) {
  internal::loadInSomeLayout<T>([&] {
    internal::ReadBuffer buffer;
    std::ifstream ifs;
    buffer.install(ifs);
    ifs.open(filename.c_str());
    if (!ifs) internal::openFailure(filename);
    internal::checkTextSignature(ifs);
    internal::readInto(
        object, ifs,
        [](std::istream& is, T& loaded) {
          TextInputArchive ia(is);
          ia >> loaded;
        },
        internal::fileSize(ifs));
  });
}

template <typename T>
std::string saveToString(const T& object) {
  std::ostringstream ss;
  ss.imbue(internal::archiveLocale());
  {
    boost::archive::text_oarchive oa(ss);
    TextSaveTarget target(&oa, ss);
    oa << object;
  }
  return ss.str();
}

/// Reads the text where it is (a string, a Python str's characters), without a copy of it.
template <typename T>
void loadFromString(T& object, std::string_view text) {
  internal::checkTextSignature(text);
  internal::loadInSomeLayout<T>([&] {
    internal::ViewBuffer buffer(text.data(), text.size());
    std::istream is(&buffer);
    internal::readInto(object, is, [](std::istream& s, T& loaded) {
      TextInputArchive ia(s);
      ia >> loaded;
    });
  });
}

template <typename T>
void saveToXML(const T& object, const std::string& filename, const std::string& tag) {
  internal::checkTagName(tag);
  internal::writeFile(filename, [&](std::ostream& os) {
    os.imbue(internal::archiveLocale());
    boost::archive::xml_oarchive oa(os);
    TextSaveTarget target(&oa, os);
    oa << boost::serialization::make_nvp(tag.c_str(), object);
  });
}

template <typename T>
void loadFromXML(T& object, const std::string& filename, const std::string& tag) {
  internal::checkTagName(tag);
  internal::loadInSomeLayout<T>([&] {
    internal::ReadBuffer buffer;
    std::ifstream ifs;
    buffer.install(ifs);
    ifs.open(filename.c_str());
    if (!ifs) internal::openFailure(filename);
    internal::checkXmlTagLengths(ifs, std::max<std::size_t>(128, tag.size()));
    internal::checkXmlLibraryVersion(ifs);
    internal::readInto(
        object, ifs,
        [&](std::istream& is, T& loaded) {
          XmlInputArchive ia(is);
          internal::checkXmlTag(is, tag);
          ia >> boost::serialization::make_nvp(tag.c_str(), loaded);
          internal::checkXmlEnd(is);
        },
        internal::fileSize(ifs));
  });
}

}  // namespace skald
