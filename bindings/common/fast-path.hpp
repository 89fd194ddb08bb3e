#pragma once
// A fast path in front of a registered function, for the calls made in loops.
//
// Boost.Python answers a call by building the argument tuple, trying each registered overload in turn,
// converting every argument through the converter registry (a new matrix for each array argument), running
// the call policies, which look the arguments up again, and wrapping the call in the chain of exception
// translators. On a call that takes a few microseconds this is a good part of the time.
//
// installFastPath<fast>(scope, name) replaces the function `name` of `scope` (a module) by a built-in function
// of the same name, module and docstring that hands every call with positional arguments only to `fast`
// first. `fast` takes the arguments as they are and answers one of three ways:
// - a new reference: the result;
// - null with a Python error set: the call failed; a C++ exception it throws is translated by the registered
//   translators, as for the registered function;
// - null with no error set: the call is not one it takes (another overload, an array it would have to copy,
//   a Data that does not fit, ...); the call goes to the registered function, unchanged, which converts,
//   checks and raises exactly as before.
// Keyword calls always go to the registered function. So the fast path never changes what a call does, only
// what it costs, as long as `fast` takes only calls whose arguments the registered overload would accept
// and gives them the same result.
#include <Python.h>

namespace bindings {

/// A fast path: the positional arguments of a call, and their number.
typedef PyObject* (*FastPath)(PyObject* const* args, Py_ssize_t nargs);

/// The C++ exception being handled as a Python error, through the registered translators; returns null.
PyObject* translateCurrentException();

namespace detail {

/// Makes the built-in function and puts it in place of `name`; `slot` receives the registered function.
void installFastPath(PyObject* scope, const char* name, PyCFunction trampoline, PyObject** slot);

template <FastPath fast>
struct FastPathEntry {
  static PyObject* registered;  // the function the fast path stands in front of (one reference, kept)

  static PyObject* call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    if (kwnames == nullptr) {
      PyObject* result = nullptr;
      try {
        result = fast(args, nargs);
      } catch (...) {
        return translateCurrentException();
      }
      if (result != nullptr || PyErr_Occurred()) return result;
    }
    return PyObject_Vectorcall(registered, args, static_cast<size_t>(nargs), kwnames);
  }
};

template <FastPath fast>
PyObject* FastPathEntry<fast>::registered = nullptr;

}  // namespace detail

/// Puts `fast` in front of the function `name` already registered in `scope`. Install it once per name.
template <FastPath fast>
void installFastPath(PyObject* scope, const char* name) {
  typedef detail::FastPathEntry<fast> Entry;
  detail::installFastPath(scope, name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(&Entry::call)),
                          &Entry::registered);
}

}  // namespace bindings
