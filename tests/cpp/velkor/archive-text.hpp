#pragma once
// The text archive of an object as the archive library alone writes it: no stream is marked for the
// archive, so every number goes through its stream output (the reference for skald's direct writes).
#include <boost/archive/text_oarchive.hpp>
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
