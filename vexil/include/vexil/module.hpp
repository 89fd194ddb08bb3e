#pragma once
// Entry point of an extension module whose body is a Boost.Python registration function.
//
// Boost.Python 1.74 hands the interpreter the module even when the body raised, which Python 3.11 reports
// as "initialization ... raised unreported exception" and the body's own error is lost. This entry returns
// null with the body's error set instead, so the import fails with that error. Before the body runs, the
// process-wide guards of vexil/type-guards.hpp and the translation of vexil/exception-messages.hpp are in
// place, so every class and enum of the body has them and every function raises readable messages;
// after it, the functions of the module and its submodules get complete keyword lists
// (vexil/keyword-names.hpp), so that no keyword call can name an argument that has no name.

#include <boost/python.hpp>

#include "vexil/exception-messages.hpp"
#include "vexil/keyword-names.hpp"
#include "vexil/type-guards.hpp"

#define VEXIL_PYTHON_MODULE(name, body)                                                                 \
  extern "C" BOOST_SYMBOL_EXPORT PyObject* PyInit_##name() {                                            \
    static PyMethodDef initial_methods[] = {{nullptr, nullptr, 0, nullptr}};                            \
    static PyModuleDef moduledef = {PyModuleDef_HEAD_INIT, #name, nullptr, -1, initial_methods,          \
                                    nullptr, nullptr, nullptr, nullptr};                                \
    if (!vexil::guardRegisteredTypes() || !vexil::translateStandardExceptions()) return nullptr;        \
    PyObject* module = boost::python::detail::init_module(moduledef, &body);                            \
    if (module != nullptr && (PyErr_Occurred() || !vexil::completeModuleKeywordNames(module))) {        \
      Py_DECREF(module);                                                                                 \
      return nullptr;                                                                                    \
    }                                                                                                    \
    return module;                                                                                       \
  }
