#pragma once
// One joint model or joint data as a text archive (its layout in joints.hpp): the pickled state of the joint classes.
// Declared apart from the layouts so that a caller compiles none of the archive code.

#include <string>

#include "velkor/multibody/joint/fwd.hpp"

// Exported from velkor_default whatever the visibility of the unit that includes this header (the bindings
// hide their own symbols).
#if defined(__GNUC__)
#define VELKOR_SERIALIZATION_API __attribute__((visibility("default")))
#else
#define VELKOR_SERIALIZATION_API
#endif

namespace velkor {
namespace serialization {

/// The text archive of `joint`, non-finite values included.
VELKOR_SERIALIZATION_API std::string jointModelToString(const JointModel& joint);

/// Loads `text` into `joint`; on failure `joint` is unchanged and the archive's exception propagates.
VELKOR_SERIALIZATION_API void jointModelFromString(JointModel& joint, const std::string& text);

/// The text archive of one joint data (its layout in joint-data.hpp), non-finite values included.
VELKOR_SERIALIZATION_API std::string jointDataToString(const JointData& joint);

/// Loads `text` into `joint`; on failure `joint` is unchanged and the archive's exception propagates.
VELKOR_SERIALIZATION_API void jointDataFromString(JointData& joint, const std::string& text);

}  // namespace serialization
}  // namespace velkor
