#pragma once
// Members shared by every serializable collision class, applied to its Python class as visitors:
//  - ArchiveFileMethods<T>: the ten save and load methods (text file, string, XML file, binary file,
//    StreamBuffer), forwarding to the collision library's archive operations of T;
//  - TextPickling<T>: pickling and copying through the text archive of T (state: a 1-tuple of str);
//  - Archivable<T>: both.
// The archive operations of T are instantiated in the collision library: include T's layout header
// (ostrel/serialization/...) where a visitor is applied, so that its declarations keep the module from
// instantiating them again. Loads replace the object only once the whole archive has been read; on failure it is
// unchanged. A load that replaces a list handed out as views detaches them (see list-views.hpp).

#include <boost/python.hpp>
#include <string>
#include <string_view>

#include "bindings/common/text-view.hpp"
#include "bindings/ostrel/shape/list-views.hpp"
#include "ostrel/serialization/archive.hpp"
#include "vexil/exception.hpp"

namespace ostrel {
namespace python {

template <typename T>
struct ArchiveFileMethods : boost::python::def_visitor<ArchiveFileMethods<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    namespace bp = boost::python;
    namespace s = ostrel::serialization;
    cl.def("saveToText", &s::saveToText<T>, bp::arg("filename"), "Saves *this inside a text file.")
        .def("loadFromText", &GuardingListViews<&s::loadFromText<T>>::call, bp::arg("filename"),
             "Loads *this from a text file.")
        .def("saveToString", &s::saveToString<T>, bp::arg("self"), "Parses the current object to a string.")
        .def("loadFromString", &GuardingListViews<&s::loadFromString<T>>::call, (bp::arg("self"), bp::arg("string")),
             "Parses from the input string the content of the current object.")
        .def("saveToXML", &s::saveToXML<T>, (bp::arg("filename"), bp::arg("tag_name")),
             "Saves *this inside a XML file.")
        .def("loadFromXML", &GuardingListViews<&s::loadFromXML<T>>::call,
             (bp::arg("self"), bp::arg("filename"), bp::arg("tag_name")), "Loads *this from a XML file.")
        .def("saveToBinary", &s::saveToBinary<T>, (bp::arg("self"), bp::arg("filename")),
             "Saves *this inside a binary file.")
        .def("loadFromBinary", &GuardingListViews<&s::loadFromBinary<T>>::call, (bp::arg("self"), bp::arg("filename")),
             "Loads *this from a binary file.")
        .def("saveToBuffer", &s::saveToBuffer<T>, (bp::arg("self"), bp::arg("buffer")),
             "Saves *this inside a binary buffer.")
        .def("loadFromBuffer", &GuardingListViews<&s::loadFromBuffer<T>>::call, (bp::arg("self"), bp::arg("buffer")),
             "Loads *this from a binary buffer.");
  }
};

namespace internal {

template <typename T>
struct TextPickleSuite : boost::python::pickle_suite {
  static boost::python::tuple getinitargs(const T&) { return boost::python::tuple(); }

  /// The text archive of the object, without the line break that closes it.
  static boost::python::tuple getstate(const T& self) {
    std::string text = ostrel::serialization::saveToString(self);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return boost::python::make_tuple(boost::python::str(text));
  }

  /// Reads the archive like loadFromString (inf and nan included); the object changes only on success.
  static void setstate(boost::python::object self, boost::python::tuple state) {
    namespace bp = boost::python;
    T& object = bp::extract<T&>(self)();
    const Py_ssize_t length = PyObject_Length(state.ptr());
    if (length < 0) bp::throw_error_already_set();
    if (length != 1)
      throw vexil::Exception(
          "Pickle was not able to reconstruct the object from the loaded data.\n"
          "The pickle data structure contains too many elements.");
    std::string_view text;
    if (!velkor::python::textView(bp::object(state[0]).ptr(), text))
      throw vexil::Exception(
          "Pickle was not able to reconstruct the model from the loaded data.\n"
          "The entry is not a string.");
    const ListViewsGuard<T> guard(object);
    ostrel::serialization::loadFromStringView(object, text);
  }
};

}  // namespace internal

template <typename T>
struct TextPickling : boost::python::def_visitor<TextPickling<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.def_pickle(internal::TextPickleSuite<T>());
  }
};

/// Both groups, in the order a class receives them: pickling, then the ten archive methods.
template <typename T>
struct Archivable : boost::python::def_visitor<Archivable<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.def(TextPickling<T>()).def(ArchiveFileMethods<T>());
  }
};

}  // namespace python
}  // namespace ostrel
