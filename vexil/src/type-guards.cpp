// The process-wide guards of Boost.Python's classes and enums (see the header).
#include "vexil/type-guards.hpp"

#include <boost/python.hpp>
#include <boost/python/object/class_detail.hpp>
#include <boost/python/object/function.hpp>
#include <climits>
#include <unordered_map>

#include "vexil/keyword-names.hpp"
#include "vexil/reinit.hpp"

namespace vexil {

namespace {

namespace bp = boost::python;

PyTypeObject* g_functionType = nullptr;     // Boost.Python's function type
setattrofunc g_classSetattro = nullptr;     // the class metatype's own attribute setter
PyTypeObject g_initFunctionType;            // the guarded `__init__` functions (filled at installation)
std::unordered_map<PyObject*, PyObject*> g_initOwners;  // a guarded `__init__` -> its class (owned)

bool isInitName(PyObject* name) {
  return PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, "__init__") == 0;
}

// A guarded `__init__` checks `self` against its class, then runs as Boost.Python's own function; run again
// on a live instance, it deals with what the instance handed out before (vexil/reinit.hpp).
PyObject* callInit(PyObject* function, PyObject* args, PyObject* kwargs) {
  const auto owner = g_initOwners.find(function);
  if (owner == g_initOwners.end()) return g_functionType->tp_call(function, args, kwargs);
  PyTypeObject* cls = reinterpret_cast<PyTypeObject*>(owner->second);
  PyObject* self = PyTuple_GET_SIZE(args) > 0 ? PyTuple_GET_ITEM(args, 0) : nullptr;
  if (!self || !PyObject_TypeCheck(self, cls)) {
    PyErr_Format(PyExc_TypeError, "descriptor '__init__' requires a '%s' object but received a '%s'",
                 cls->tp_name, self ? Py_TYPE(self)->tp_name : "nothing");
    return nullptr;
  }
  bp::instance_holder*& holders = reinterpret_cast<bp::objects::instance<>*>(self)->objects;
  bp::instance_holder* const old = holders;
  if (old && !internal::mayInitialize(self)) return nullptr;
  PyObject* result = g_functionType->tp_call(function, args, kwargs);
  if (old && holders != old) {  // also when a call policy failed after the new value was installed
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    internal::reinitialized(self, old);
    PyErr_Restore(type, value, traceback);
  }
  return result;
}

void forgetInit(PyObject* function) {
  const auto owner = g_initOwners.find(function);
  if (owner == g_initOwners.end()) return;
  PyObject* cls = owner->second;
  g_initOwners.erase(owner);
  Py_DECREF(cls);
}

void deallocInit(PyObject* function) {
  forgetInit(function);
  g_functionType->tp_dealloc(function);
}

void adoptInit(PyObject* function, PyObject* cls) {
  forgetInit(function);
  Py_INCREF(cls);
  g_initOwners[function] = cls;
  Py_SET_TYPE(function, &g_initFunctionType);
}

int setClassAttribute(PyObject* cls, PyObject* name, PyObject* value) {
  if (value && !completeKeywordNames(value)) return -1;
  if (!value || Py_TYPE(value) != g_functionType || !isInitName(name)) return g_classSetattro(cls, name, value);
  PyObject* existing = PyDict_GetItemWithError(reinterpret_cast<PyTypeObject*>(cls)->tp_dict, name);  // borrowed
  if (!existing && PyErr_Occurred()) return -1;
  if (existing && Py_TYPE(existing) == &g_initFunctionType) {
    // Boost.Python chains a new overload only onto a plain function: make the current `__init__` plain
    // again and let Boost.Python add the overload anew; that comes back here with a plain function in place.
    Py_SET_TYPE(existing, g_functionType);
    forgetInit(existing);
    try {
      bp::objects::function::add_to_namespace(bp::object(bp::handle<>(bp::borrowed(cls))), "__init__",
                                              bp::object(bp::handle<>(bp::borrowed(value))));
    } catch (const bp::error_already_set&) {
      return -1;
    } catch (...) {
      bp::handle_exception();
      return -1;
    }
    return 0;
  }
  if (g_classSetattro(cls, name, value) < 0) return -1;
  adoptInit(value, cls);
  return 0;
}

// An enum value is made as an int first and refused when it does not fit a C int, before any enum object
// is allocated.
PyObject* newEnumValue(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  PyObject* value = PyLong_Type.tp_new(&PyLong_Type, args, kwargs);
  if (!value) return nullptr;
  int overflow = 0;
  const long v = PyLong_AsLongAndOverflow(value, &overflow);
  if (overflow || v < INT_MIN || v > INT_MAX) {
    PyErr_Format(PyExc_OverflowError, "%R is out of range for the enum %s", value, type->tp_name);
    Py_DECREF(value);
    return nullptr;
  }
  PyObject* single = PyTuple_Pack(1, value);
  Py_DECREF(value);
  if (!single) return nullptr;
  PyObject* result = PyLong_Type.tp_new(type, single, nullptr);
  Py_DECREF(single);
  return result;
}

// `Enum.__new__(cls, value)`, as pickling and copying call it: the enum base's `__new__`.
PyObject* enumNew(PyObject* base, PyObject* args, PyObject* kwargs) {
  if (PyTuple_GET_SIZE(args) < 1 || !PyType_Check(PyTuple_GET_ITEM(args, 0)) ||
      !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(args, 0)),
                        reinterpret_cast<PyTypeObject*>(base))) {
    PyErr_SetString(PyExc_TypeError, "__new__ of an enum needs a subtype of Boost.Python.enum as first argument");
    return nullptr;
  }
  PyObject* rest = PyTuple_GetSlice(args, 1, PyTuple_GET_SIZE(args));
  if (!rest) return nullptr;
  PyObject* result = newEnumValue(reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(args, 0)), rest, kwargs);
  Py_DECREF(rest);
  return result;
}

PyMethodDef g_enumNewDef = {"__new__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&enumNew)),
                            METH_VARARGS | METH_KEYWORDS, "Create a value of the enum; it must fit a C int."};

struct EnumProbe {
  enum Value { value };
};

void noArguments() {}

// Each step is done once, so that a retry after a failure does not stack hooks.
void installGuards() {
  if (!(g_initFunctionType.tp_flags & Py_TPFLAGS_READY)) {
    // Boost.Python's function type, from a function made here.
    bp::object probe = bp::make_function(&noArguments);
    g_functionType = Py_TYPE(probe.ptr());
    Py_SET_REFCNT(&g_initFunctionType, 1);  // a static type is never freed
    g_initFunctionType.tp_name = g_functionType->tp_name;
    g_initFunctionType.tp_basicsize = g_functionType->tp_basicsize;
    g_initFunctionType.tp_flags = Py_TPFLAGS_DEFAULT;
    g_initFunctionType.tp_base = g_functionType;
    g_initFunctionType.tp_call = &callInit;
    g_initFunctionType.tp_dealloc = &deallocInit;
    if (PyType_Ready(&g_initFunctionType) < 0) bp::throw_error_already_set();
    // PyType_Ready stores the type's own (empty) `__doc__`, which would hide the function's docstring.
    if (PyDict_DelItemString(g_initFunctionType.tp_dict, "__doc__") < 0) bp::throw_error_already_set();
    PyType_Modified(&g_initFunctionType);
  }

  PyTypeObject* metatype = bp::objects::class_metatype().get();
  if (metatype->tp_setattro != &setClassAttribute) {
    g_classSetattro = metatype->tp_setattro;
    metatype->tp_setattro = &setClassAttribute;
  }

  // The enum base type of Boost.Python is reached through an enum made in a scratch module; enums created
  // from now on take their constructor from it.
  bp::object scratch{bp::handle<>(PyModule_New("vexil_enum_probe"))};
  bp::scope inScratch(scratch);
  bp::enum_<EnumProbe::Value> probeEnum("EnumProbe");
  PyTypeObject* enumBase = reinterpret_cast<PyTypeObject*>(probeEnum.ptr())->tp_base;
  bp::object enumNewFunction{bp::handle<>(PyCFunction_New(&g_enumNewDef, reinterpret_cast<PyObject*>(enumBase)))};
  if (PyDict_SetItemString(enumBase->tp_dict, "__new__", enumNewFunction.ptr()) < 0) bp::throw_error_already_set();
  enumBase->tp_new = &newEnumValue;
  PyType_Modified(enumBase);
}

}  // namespace

bool guardRegisteredTypes() {
  static bool installed = false;
  if (installed) return true;
  try {
    installGuards();
  } catch (const bp::error_already_set&) {
    return false;
  } catch (...) {
    bp::handle_exception();
    return false;
  }
  installed = true;
  return true;
}

}  // namespace vexil
