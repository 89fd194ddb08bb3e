#pragma once
// Loads refuse objects stored by a newer program: a stored class version above the one this program writes
// (0 for every type the libraries store) raises the archive library's unsupported_class_version exception.

#include <boost/archive/archive_exception.hpp>

namespace skald {

template <class Archive>
inline void checkClassVersion(const unsigned int stored, const char* type_name, const unsigned int current = 0) {
  if (Archive::is_loading::value && stored > current)
    throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_class_version, type_name);
}

}  // namespace skald
