#pragma once
// Guards that every class and enum registered through Boost.Python gets, in every module of the process.
//
// Boost.Python's `__init__` takes `self` as a bare object: called unbound on an object that is not an
// instance of the class (`SE3.__init__(-1)`), it installs a native value into that foreign object and a
// later collection crashes. Its enums are int subclasses with a pointer stored after the first digits, so
// an enum built from a wide integer (`ReferenceFrame(2**62)`, `ReferenceFrame.from_bytes(...)`) overwrites
// that pointer.
//
// `guardRegisteredTypes` installs, once per process:
// - a hook on the Boost.Python class metatype: whenever a class gets an `__init__` (its first constructor,
//   each further overload, `no_init`), the function is recorded with its class and refuses, with TypeError,
//   a `self` that is not an instance of that class; overloads still chain as Boost.Python chains them;
//   every function (method, static method, property accessor) that a class receives has its keyword list
//   completed first (vexil/keyword-names.hpp);
// - a constructor for every enum created afterwards that refuses, with OverflowError, a value outside the
//   C int range (the fixed underlying type of the library's enums).
// Calls pay nothing for any of this but the guarded `__init__`. The module entry VEXIL_PYTHON_MODULE calls it before
// the module body, so every class and enum that a module registers is covered without any code of its own.

#include "vexil/config.hpp"

namespace vexil {

/// Installs the guards (only the first call does anything). Returns false with a Python error set if
/// they could not be installed.
VEXIL_DLLAPI bool guardRegisteredTypes();

}  // namespace vexil
