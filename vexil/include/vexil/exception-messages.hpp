#pragma once
// Standard exceptions as Python errors whose message survives any bytes.
//
// Boost.Python turns a standard exception into a Python error through PyErr_SetString, which decodes the
// message as UTF-8; when the message holds other bytes (a name read from a Latin-1 description file) the
// decoding fails and the error is raised with no message at all. `translateStandardExceptions` installs,
// once per process, a translator that raises the same Python types as Boost.Python's own translation
// (MemoryError, OverflowError, IndexError, ValueError, RuntimeError) with the message decoded leniently: a
// byte that is not UTF-8 is written as its escape (`\xe9`). The module entry VEXIL_PYTHON_MODULE calls it
// before the module body, so that translators the body registers for narrower types still come first.

#include "vexil/config.hpp"

namespace vexil {

/// Installs the translator (only the first call does anything). Returns false with a Python error set if it
/// could not be installed.
VEXIL_DLLAPI bool translateStandardExceptions();

}  // namespace vexil
