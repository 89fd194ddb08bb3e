#pragma once
// Every collision type is archived at class version 0; a load refuses a newer stored version (written by
// a later program) before reading anything of the object.

#include <boost/core/demangle.hpp>
#include <typeinfo>

#include "skald/class-version.hpp"

namespace ostrel {
namespace serialization {

template <class Archive, typename T>
inline void checkClassVersion(const unsigned int stored) {
  if (Archive::is_loading::value && stored > 0)
    skald::checkClassVersion<Archive>(stored, boost::core::demangle(typeid(T).name()).c_str());
}

}  // namespace serialization
}  // namespace ostrel
