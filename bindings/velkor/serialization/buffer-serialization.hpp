#pragma once
// defBufferSerialization<T>: the four functions of the submodule "serialization" that save one T into,
// or load one T from, a StreamBuffer or a StaticBuffer as a binary archive.
//
// The object argument is an instance of T's class. For a vector type, a Python list is accepted too, but
// only when every item is an instance of the element's class: the list then names its vector type, so
// among the overloads of many vector types a list never selects a type by accident (a list of numbers
// or arrays would fit several; pass a vector object for those). A load into such a list runs on a
// temporary vector and writes element i back into item i afterwards (checked first, see
// list-write-back.hpp).

#include <boost/python.hpp>
#include <memory>
#include <type_traits>
#include <vector>

#include "bindings/common/element-views.hpp"
#include "bindings/common/list-write-back.hpp"
#include "bindings/velkor/utils/submodule.hpp"
#include "skald/binary.hpp"
#include "velkor/serialization/standard-containers.hpp"

namespace velkor {
namespace python {

namespace internal {

template <typename T>
struct IsStdVector : std::false_type {};
template <typename U, typename A>
struct IsStdVector<std::vector<U, A>> : std::true_type {};

/// The object argument of a buffer function: T's instance, or a temporary vector made from a list of
/// wrapped elements.
template <typename T>
struct BufferObject {
  T* object = nullptr;
  std::unique_ptr<T> temporary;
  PyObject* list = nullptr;
};

template <typename T>
bool isInstanceOf(PyObject* obj) {
  return boost::python::converter::get_lvalue_from_python(obj, boost::python::converter::registered<T>::converters) !=
         nullptr;
}

template <typename T>
struct ListOfInstances {
  static bool check(PyObject*) { return false; }
  static void fill(T&, PyObject*) {}
};

template <typename U, typename A>
struct ListOfInstances<std::vector<U, A>> {
  static bool check(PyObject* obj) {
    if (!PyList_Check(obj)) return false;
    const boost::python::converter::registration* reg = boost::python::converter::registry::query(boost::python::type_id<U>());
    if (!reg || !reg->m_class_object) return false;  // elements without a class: never from a list
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(obj); ++i)
      if (!isInstanceOf<U>(PyList_GET_ITEM(obj, i))) return false;
    return true;
  }
  static void fill(std::vector<U, A>& vector, PyObject* obj) {
    const Py_ssize_t n = PyList_GET_SIZE(obj);
    vector.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i)
      vector.push_back(*static_cast<U*>(boost::python::converter::get_lvalue_from_python(
          PyList_GET_ITEM(obj, i), boost::python::converter::registered<U>::converters)));
  }
};

template <typename T>
struct BufferObjectFromPython {
  static void* convertible(PyObject* obj) {
    if (isInstanceOf<T>(obj) || ListOfInstances<T>::check(obj)) return obj;
    return nullptr;
  }

  static void construct(PyObject* obj, boost::python::converter::rvalue_from_python_stage1_data* data) {
    void* storage =
        reinterpret_cast<boost::python::converter::rvalue_from_python_storage<BufferObject<T>>*>(data)->storage.bytes;
    BufferObject<T>* arg = new (storage) BufferObject<T>;
    if (void* instance = boost::python::converter::get_lvalue_from_python(
            obj, boost::python::converter::registered<T>::converters)) {
      arg->object = static_cast<T*>(instance);
    } else {
      try {
        arg->temporary.reset(new T);
        ListOfInstances<T>::fill(*arg->temporary, obj);
      } catch (...) {
        arg->~BufferObject<T>();
        throw;
      }
      arg->object = arg->temporary.get();
      arg->list = obj;
    }
    data->convertible = storage;
  }

  static const PyTypeObject* pytype() {
    return boost::python::converter::registered_pytype<T>::get_pytype();
  }

  static void registerOnce() {
    const boost::python::converter::registration* reg =
        boost::python::converter::registry::query(boost::python::type_id<BufferObject<T>>());
    if (reg && reg->rvalue_chain) return;
    boost::python::converter::registry::push_back(&convertible, &construct, boost::python::type_id<BufferObject<T>>(),
                                                  &pytype);
  }
};

/// Views of the elements of a vector are detached before a load replaces them.
template <typename T>
void detachViewsBeforeLoad(T&) {}
template <typename U, typename A>
void detachViewsBeforeLoad(std::vector<U, A>& vector) {
  vexil::internal::ElementReleaseHook<std::vector<U, A>>::beforeRelease(vector, 0, vector.size());
}

/// What a load does to the target before its value is replaced; classes whose members are handed out as
/// views specialize it.
template <typename T>
struct BeforeLoad {
  static void run(T& object) { detachViewsBeforeLoad(object); }
};

/// A vector loaded for a list is written back into the list's items; other objects never come from a list.
template <typename T>
void finishLoad(const BufferObject<T>&) {}
template <typename U, typename A>
void finishLoad(const BufferObject<std::vector<U, A>>& arg) {
  if (arg.list) writeBackIntoList(arg.list, *arg.object);
}

template <typename T>
struct BufferFunctions {
  template <typename Buffer>
  static void load(const BufferObject<T>& arg, Buffer& buffer) {
    if (!arg.list) BeforeLoad<T>::run(*arg.object);
    vexil::internal::noteInPlaceEdit();  // the object may be a table of a model, or an entry of one
    skald::loadFromBinary(*arg.object, buffer);
    finishLoad(arg);
  }
  template <typename Buffer>
  static void save(const BufferObject<T>& arg, Buffer& buffer) {
    skald::saveToBinary(*static_cast<const T*>(arg.object), buffer);
  }
};

}  // namespace internal

/// Adds the four buffer functions of T to the submodule "serialization" of the current scope.
template <typename T>
void defBufferSerialization() {
  namespace bp = boost::python;
  typedef internal::BufferFunctions<T> F;
  internal::BufferObjectFromPython<T>::registerOnce();
  bp::scope current;
  bp::object submodule = getOrAddSubmodule("serialization");
  bp::scope in_submodule(submodule);
  bp::def("loadFromBinary", &F::template load<boost::asio::streambuf>, (bp::arg("object"), bp::arg("stream_buffer")),
          "Load an object from a binary buffer.");
  bp::def("saveToBinary", &F::template save<boost::asio::streambuf>, (bp::arg("object"), bp::arg("stream_buffer")),
          "Save an object to a binary buffer.");
  bp::def("loadFromBinary", &F::template load<skald::StaticBuffer>,
          (bp::arg("object"), bp::arg("static_buffer")), "Load an object from a static binary buffer.");
  bp::def("saveToBinary", &F::template save<skald::StaticBuffer>,
          (bp::arg("object"), bp::arg("static_buffer")), "Save an object to a static binary buffer.");
}

}  // namespace python
}  // namespace velkor
