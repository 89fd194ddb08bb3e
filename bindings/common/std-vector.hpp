#pragma once
// exposeStdVector: the Python list-like class of a native std::vector, in two flavours: plain (standard
// allocator: adds `id` and `reserve`) and aligned (Eigen::aligned_allocator). The class holds its vector
// by value and offers the vector indexing suite (element proxies for wrapped element classes), the
// (size, value) and copy constructors, `tolist`, copies and pickling; a Python list whose every item
// converts to the element type is accepted wherever the vector is taken by value or by reference.
//
// What the class hands out never points into storage that may move: iteration and `tolist` go through
// `__getitem__`, which gives proxies (wrapped element classes: they name the vector and an index and
// keep the vector alive), tracked views (elements with their own storage, see element-views.hpp) or
// copies.

#include <boost/python.hpp>
#include <complex>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "bindings/common/iterate-by-index.hpp"
#include "bindings/common/vector-indexing.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/common/element-views.hpp"
#include "bindings/common/empty-visitor.hpp"
#include "bindings/common/list-write-back.hpp"
#include "bindings/common/member-references.hpp"
#include "bindings/common/registered-class.hpp"
#include "vexil/std-vector.hpp"

namespace velkor {
namespace python {

namespace internal {

/// Whether the element access that a visitor of exposeStdVector defines hands out views of the elements
/// (the visitor says so by a constant `handsOutElementViews`); elements otherwise cross by value.
template <typename Visitor, typename = void>
struct HandsOutElementViews : std::false_type {};
template <typename Visitor>
struct HandsOutElementViews<Visitor, std::void_t<decltype(Visitor::handsOutElementViews)>>
    : std::integral_constant<bool, Visitor::handsOutElementViews> {};

template <typename Vector>
struct IsPlainVector : std::is_same<typename Vector::allocator_type, std::allocator<typename Vector::value_type>> {};

/// From-Python conversion of a list (or list subclass) whose every item converts to the element type.
template <typename Vector>
struct VectorFromList {
  typedef typename Vector::value_type T;

  static void* convertible(PyObject* obj) { return isListOfConvertible<T>(obj) ? obj : nullptr; }

  static void construct(PyObject* obj, boost::python::converter::rvalue_from_python_stage1_data* data) {
    void* storage =
        reinterpret_cast<boost::python::converter::rvalue_from_python_storage<Vector>*>(data)->storage.bytes;
    Vector* vector = new (storage) Vector;
    try {
      fillFromList(*vector, obj);
    } catch (...) {
      vector->~Vector();
      throw;
    }
    data->convertible = storage;
  }

  static void registerConverter() {
    boost::python::converter::registry::push_back(&convertible, &construct, boost::python::type_id<Vector>());
  }
};

/// Members shared by both flavours.
template <typename Vector>
struct VectorMembers {
  typedef typename Vector::value_type T;

  static std::int64_t id(const Vector& self) { return reinterpret_cast<std::int64_t>(&self); }

  static void reserve(Vector& self, std::size_t new_cap) {
    if (new_cap > self.capacity()) vexil::internal::ElementReleaseHook<Vector>::beforeMove(self);
    self.reserve(new_cap);
  }

  /// Elements as Python objects: copies when `deep_copy` is true or `self` is a list, else what the
  /// class's `__getitem__` gives.
  static boost::python::list tolist(boost::python::object self, bool deep_copy) {
    namespace bp = boost::python;
    bp::list result;
    bp::extract<Vector&> instance(self);
    if (instance.check() && !deep_copy) {
      const Py_ssize_t n = static_cast<Py_ssize_t>(instance().size());
      for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* item = PySequence_GetItem(self.ptr(), i);
        if (!item) bp::throw_error_already_set();
        result.append(bp::object(bp::handle<>(item)));
      }
      return result;
    }
    // By value: a list of elements converts only to a new vector (a reference extraction needs a vector object).
    bp::extract<Vector> value(self);
    if (!value.check()) {
      PyErr_SetString(PyExc_TypeError, "tolist needs a vector object or a list of its elements");
      bp::throw_error_already_set();
    }
    const Vector copy(value());
    for (const T& element : copy) result.append(bp::object(element));
    return result;
  }

  /// Copies of every element, whatever `deep_copy` says.
  static boost::python::list tolistOfCopies(boost::python::object self, bool /*deep_copy*/) {
    return tolist(self, true);
  }

  static boost::python::object iter(boost::python::object self) { return iterateByIndex(self); }
};

/// `__getitem__` shared by every vector class, tried before the indexing suite's: on a vector object it
/// answers as the suite does (element proxies, slices); given a Python list in place of the vector it
/// answers with copies, since nothing may refer into the temporary vector of such a call.
template <typename Vector, bool NoProxy>
struct ElementAccess {
  typedef vexil::internal::contains_vector_derived_policies<Vector, NoProxy> Policies;
  typedef typename Vector::size_type Index;
  typedef boost::python::detail::container_element<Vector, Index, Policies> Element;
  typedef typename Vector::value_type Data;
  // Elements of plain types, strings and complex numbers are never proxied (as in the indexing suite).
  static constexpr bool Plain = NoProxy || !std::is_class<Data>::value || std::is_same<Data, std::string>::value ||
                                std::is_same<Data, std::complex<float>>::value ||
                                std::is_same<Data, std::complex<double>>::value ||
                                std::is_same<Data, std::complex<long double>>::value;
  typedef typename std::conditional<Plain,
                                    boost::python::detail::no_proxy_helper<Vector, Policies, Element, Index>,
                                    boost::python::detail::proxy_helper<Vector, Policies, Element, Index>>::type
      ItemHelper;

  static Vector slice(const Vector& vector, PyObject* index) {
    std::pair<std::size_t, std::size_t> bounds = getSliceBounds(vector.size(), reinterpret_cast<PySliceObject*>(index));
    if (bounds.second < bounds.first) bounds.second = bounds.first;
    return Vector(vector.begin() + bounds.first, vector.begin() + bounds.second);
  }

  static boost::python::object getItem(boost::python::object self, PyObject* index) {
    namespace bp = boost::python;
    bp::extract<Vector&> instance(self);
    if (instance.check()) {
      if (PySlice_Check(index)) return bp::object(slice(instance(), index));
      return ItemHelper::base_get_item_(bp::back_reference<Vector&>(self.ptr(), instance()), index);
    }
    const Vector vector = bp::extract<Vector>(self)();
    if (PySlice_Check(index)) return bp::object(slice(vector, index));
    return bp::object(vector[convertIndex(vector.size(), index)]);
  }
};

template <typename Vector>
struct VectorPickleSuite : boost::python::pickle_suite {
  static boost::python::tuple getinitargs(const Vector&) { return boost::python::tuple(); }

  static boost::python::tuple getstate(boost::python::object self) {
    Vector& vector = boost::python::extract<Vector&>(self)();
    boost::python::list items;
    for (const typename Vector::value_type& element : vector) items.append(boost::python::object(element));
    return boost::python::make_tuple(items);
  }

  static void setstate(boost::python::object self, boost::python::tuple state) {
    namespace bp = boost::python;
    if (bp::len(state) == 0) return;
    Vector& vector = bp::extract<Vector&>(self)();
    // All or nothing: every item is converted before the vector changes.
    Vector appended;
    bp::object items = state[0];
    bp::object iterator(bp::handle<>(PyObject_GetIter(items.ptr())));
    while (PyObject* raw = PyIter_Next(iterator.ptr())) {
      bp::object item{bp::handle<>(raw)};
      appended.push_back(bp::extract<typename Vector::value_type>(item)());
    }
    if (PyErr_Occurred()) bp::throw_error_already_set();
    vexil::internal::noteInPlaceEdit();
    if (vector.size() + appended.size() > vector.capacity())
      vexil::internal::ElementReleaseHook<Vector>::beforeMove(vector);
    vector.insert(vector.end(), appended.begin(), appended.end());
  }

  static bool getstate_manages_dict() { return true; }
};

/// The indexing suite's methods that can change the length (append, extend, __setitem__, __delitem__),
/// given a Python list in place of the vector. The suite's own method runs on a vector object built from
/// the list; then the list takes the vector's elements and follows its length. An item that can take its
/// element in place (a wrapped object, a writeable array of the same dtype and shape) is written in place,
/// as list arguments are; any other item is replaced. Nothing changes in the list when the call fails.
template <typename Vector>
struct ListSelfMethods {
  typedef typename Vector::value_type T;

  static boost::python::object run(const boost::python::list& self, const char* name,
                                   const boost::python::tuple& args) {
    namespace bp = boost::python;
    if (!isListOfConvertible<T>(self.ptr())) {
      PyErr_Format(PyExc_TypeError, "%s needs a vector object or a list of its elements", name);
      bp::throw_error_already_set();
    }
    Vector copy;
    fillFromList(copy, self.ptr());
    bp::object vector(copy);
    // An instance is not a list: this overload is passed over and the suite's method runs.
    bp::object result = vector.attr("__class__").attr(name)(*(bp::make_tuple(vector) + args));
    const Vector& after = bp::extract<const Vector&>(vector)();
    const std::size_t n = after.size();
    const std::size_t m = static_cast<std::size_t>(PyList_GET_SIZE(self.ptr()));
    // Every new item is made before the list changes.
    std::vector<bp::object> fresh(n);
    for (std::size_t i = 0; i < n; ++i)
      if (i >= m || !ElementWriteBack<T>::check(PyList_GET_ITEM(self.ptr(), i), after[i])) fresh[i] = bp::object(after[i]);
    for (std::size_t i = 0; i < n && i < m; ++i) {
      if (fresh[i].is_none()) {
        ElementWriteBack<T>::write(self.ptr(), i, after[i]);
      } else {
        PyList_SetItem(self.ptr(), static_cast<Py_ssize_t>(i), bp::incref(fresh[i].ptr()));
      }
    }
    if (n > m) {
      for (std::size_t i = m; i < n; ++i)
        if (PyList_Append(self.ptr(), fresh[i].ptr()) < 0) bp::throw_error_already_set();
    } else if (n < m && PyList_SetSlice(self.ptr(), static_cast<Py_ssize_t>(n), static_cast<Py_ssize_t>(m), nullptr) < 0) {
      bp::throw_error_already_set();
    }
    return result;
  }

  static void append(const boost::python::list& self, const boost::python::object& value) {
    run(self, "append", boost::python::make_tuple(value));
  }
  static void extend(const boost::python::list& self, const boost::python::object& values) {
    run(self, "extend", boost::python::make_tuple(values));
  }
  static void setItem(const boost::python::list& self, const boost::python::object& index,
                      const boost::python::object& value) {
    run(self, "__setitem__", boost::python::make_tuple(index, value));
  }
  static void delItem(const boost::python::list& self, const boost::python::object& index) {
    run(self, "__delitem__", boost::python::make_tuple(index));
  }

  /// Added after the suite, so that they are tried first; a vector object passes them over.
  template <class PyClass>
  static void define(PyClass& cl) {
    cl.def("append", &append).def("extend", &extend).def("__setitem__", &setItem).def("__delitem__", &delItem);
  }
};

/// Lets a visitor add members to a class that was created elsewhere (its `def` adds overloads).
struct ExistingClass {
  boost::python::object cls;

  template <typename F>
  ExistingClass& def(const char* name, F f) {
    boost::python::objects::add_to_namespace(cls, name, boost::python::make_function(f));
    return *this;
  }
  template <typename F, typename Keywords>
  ExistingClass& def(const char* name, F f, const Keywords& kw, const char* doc) {
    return def(name, f, boost::python::default_call_policies(), kw, doc);
  }
  template <typename F, typename Policies, typename Keywords>
  ExistingClass& def(const char* name, F f, const Policies& policies, const Keywords& kw, const char* doc) {
    boost::python::objects::add_to_namespace(cls, name, boost::python::make_function(f, policies, kw), doc);
    return *this;
  }
  template <typename Visitor>
  ExistingClass& def(const Visitor& visitor) {
    visitor.visit(*this);
    return *this;
  }
};

}  // namespace internal

/// Registers the Python class of `Vector` (see the header comment). NoProxy switches element proxies off
/// (elements of a wrapped class are then read as copies).
template <typename Vector, bool NoProxy = false, bool Plain = internal::IsPlainVector<Vector>::value>
struct StdVectorPythonVisitor {
  typedef typename Vector::value_type T;
  typedef internal::VectorMembers<Vector> Members;
  typedef vexil::internal::contains_vector_derived_policies<Vector, NoProxy> Policies;

  template <typename Visitor = EmptyPythonVisitor>
  static void expose(const std::string& class_name, const std::string& doc = std::string(),
                     const Visitor& visitor = Visitor()) {
    namespace bp = boost::python;
    if (linkRegisteredClass<Vector>()) {
      if (Plain) {
        const bp::converter::registration* reg = bp::converter::registry::query(bp::type_id<Vector>());
        internal::ExistingClass cl{
            bp::object(bp::handle<>(bp::borrowed(reinterpret_cast<PyObject*>(reg->get_class_object()))))};
        cl.def(visitor);
        // Tried before the class's own tolist: its items are this registration's elements, so where these
        // cross by value (arrays, numbers, without an element access that views them) they are copies.
        constexpr bool copies =
            internal::ElementAccess<Vector, NoProxy>::Plain && !internal::HandsOutElementViews<Visitor>::value;
        cl.def("tolist", copies ? &Members::tolistOfCopies : &Members::tolist,
               (bp::arg("self"), bp::arg("deep_copy") = false), "Returns the std::vector as a Python list.");
        cl.def("reserve", &Members::reserve, (bp::arg("self"), bp::arg("new_cap")),
               "Increase the capacity of the vector to a value that's greater or equal to new_cap.");
        cl.def(defCopyable<Vector>());
        internal::VectorFromList<Vector>::registerConverter();
      }
      return;
    }

    bp::class_<Vector> cl(class_name.c_str(), doc.c_str(), bp::init<>());
    if (Plain) {
      cl.def("id", &Members::id, bp::arg("self"),
             "Returns the unique identity of an object.\nFor object held in C++, it corresponds to its memory address.");
      defineConstructors(cl);
      cl.def(Policies());
    } else {
      cl.def(Policies());
      defineConstructors(cl);
    }
    // Iteration goes through __getitem__ (see the header comment); tried before the suite's iterator.
    cl.def("__iter__", &Members::iter);
    cl.def("__getitem__", &internal::ElementAccess<Vector, NoProxy>::getItem);
    if constexpr (!internal::ElementAccess<Vector, NoProxy>::Plain)
      registerElementProxy<typename internal::ElementAccess<Vector, NoProxy>::Element>();
    internal::ListSelfMethods<Vector>::define(cl);
    if (Plain) {
      cl.def(visitor);
      cl.def("tolist", &Members::tolist, (bp::arg("self"), bp::arg("deep_copy") = false),
             "Returns the std::vector as a Python list.");
      cl.def("reserve", &Members::reserve, (bp::arg("self"), bp::arg("new_cap")),
             "Increase the capacity of the vector to a value that's greater or equal to new_cap.");
      cl.def(defCopyable<Vector>());
      cl.def_pickle(internal::VectorPickleSuite<Vector>());
    } else {
      cl.def("tolist", &Members::tolist, (bp::arg("self"), bp::arg("deep_copy") = false),
             "Returns the aligned_vector as a Python list.");
      cl.def(visitor);
      cl.def_pickle(internal::VectorPickleSuite<Vector>());
      cl.def(defCopyable<Vector>());
    }
    internal::VectorFromList<Vector>::registerConverter();
  }

 private:
  template <class PyClass>
  static void defineConstructors(PyClass& cl) {
    namespace bp = boost::python;
    cl.def(bp::init<std::size_t, const T&>(
               (bp::arg("self"), bp::arg("size"), bp::arg("value")),
               "Constructor from a given size and a given value."))
        .def(bp::init<const Vector&>((bp::arg("self"), bp::arg("other")),
                                     "Copy constructor"));
  }
};

/// Registers the Python class `class_name` of Vector in the current scope (see StdVectorPythonVisitor).
template <typename Vector, bool NoProxy = false, typename Visitor = EmptyPythonVisitor>
void exposeStdVector(const std::string& class_name, const std::string& doc = std::string(),
                     const Visitor& visitor = Visitor()) {
  StdVectorPythonVisitor<Vector, NoProxy>::expose(class_name, doc, visitor);
}

}  // namespace python
}  // namespace velkor
