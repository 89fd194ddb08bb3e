#pragma once
// Complete keyword lists for every Boost.Python function, in every module of the process.
//
// Boost.Python matches a keyword list to the last arguments of a function and leaves the ones before it
// unnamed. Called with keywords only (`Box.saveToText(self=b, filename=f)`), it then looks up a name for an
// unnamed argument that does not exist and reads past the end of an object: the interpreter dies. So every
// list is completed when the function is registered: each unnamed argument of a list that names others gets
// the name that Boost.Python's signatures already show for it ("arg1" for the first, "arg2", ...). The
// signatures and docstrings stay what they were; such an argument can still be passed by position, or by
// the name its signature shows; any other keyword makes the call fail with Boost.Python's ArgumentError.
//
// Functions without keywords (which refuse keyword calls) and raw functions (which take any keywords) are
// left as they are. A list that already uses a placeholder name for another argument cannot be completed
// and is refused: the registration raises ValueError.
//
// The class hook of vexil/type-guards.hpp completes every function that a class receives, as it receives it;
// the module entry VEXIL_PYTHON_MODULE completes the functions of the module and its submodules at the end of
// the module body.

#include <Python.h>

#include "vexil/config.hpp"

namespace vexil {

/// Completes the keyword list of a Boost.Python function and of every overload chained to it; anything else
/// is left alone. Returns false with ValueError set when a list cannot be completed (nothing is changed then).
VEXIL_DLLAPI bool completeKeywordNames(PyObject* function);

/// completeKeywordNames on every function of a module and of its submodules (modules found in it whose
/// name extends the module's own). Returns false with a Python error set at the first failure.
VEXIL_DLLAPI bool completeModuleKeywordNames(PyObject* module);

}  // namespace vexil
