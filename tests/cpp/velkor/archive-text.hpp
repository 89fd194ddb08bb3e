#pragma once
// Text and XML archives of an object as the archive library alone writes and reads them: no stream is marked
// for the archive and no load is current, so every number goes through its stream output and input (the
// reference for skald's direct writes and reads).
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "skald/archive.hpp"

template <typename T>
std::string libraryText(const T& object) {
  std::ostringstream os;
  os.imbue(skald::internal::archiveLocale());
  {
    boost::archive::text_oarchive oa(os);
    oa << object;
  }
  return os.str();
}

template <typename T>
std::string libraryXml(const T& object, const char* tag) {
  std::ostringstream os;
  os.imbue(skald::internal::archiveLocale());
  {
    boost::archive::xml_oarchive oa(os);
    oa << boost::serialization::make_nvp(tag, object);
  }
  return os.str();
}

template <typename T>
T libraryRead(const std::string& text) {
  std::istringstream is(text);
  is.imbue(skald::internal::archiveLocale());
  boost::archive::text_iarchive ia(is);
  T loaded;
  ia >> loaded;
  return loaded;
}

template <typename T>
T libraryReadXml(const std::string& text, const char* tag) {
  std::istringstream is(text);
  is.imbue(skald::internal::archiveLocale());
  boost::archive::xml_iarchive ia(is);
  T loaded;
  ia >> boost::serialization::make_nvp(tag, loaded);
  return loaded;
}

inline std::string fileText(const std::string& path) {
  std::ifstream stream(path);
  return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}
