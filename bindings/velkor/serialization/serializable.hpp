#pragma once
// The save and load methods of a serializable class (text and XML files, strings, binary files, StreamBuffer
// and StaticBuffer), its four buffer functions in the submodule "serialization", and its pickling through
// the text archive. Every load reads into a fresh object that replaces the instance only on success;
// BeforeLoad<T>::run detaches the views of the old values first.

#include <boost/python.hpp>
#include <string>
#include <string_view>

#include "bindings/common/text-view.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "skald/archive.hpp"
#include "skald/binary.hpp"
#include "skald/validate-loaded.hpp"
#include "vexil/exception.hpp"

namespace velkor {
namespace python {

namespace internal {

template <typename T>
struct SerializableFunctions {
  static void saveToText(const T& self, const std::string& filename) { skald::saveToText(self, filename); }
  static void loadFromText(T& self, const std::string& filename) {
    T loaded;
    skald::loadFromText(loaded, filename);
    replace(self, loaded);
  }
  static std::string saveToString(const T& self) { return skald::saveToString(self); }
  static void loadFromString(T& self, const std::string& text) { loadFromStringView(self, text); }
  static void loadFromStringView(T& self, std::string_view text) {
    T loaded;
    skald::loadFromString(loaded, text);
    replace(self, loaded);
  }
  static void saveToXML(const T& self, const std::string& filename, const std::string& tag_name) {
    skald::saveToXML(self, filename, tag_name);
  }
  static void loadFromXML(T& self, const std::string& filename, const std::string& tag_name) {
    T loaded;
    skald::loadFromXML(loaded, filename, tag_name);
    replace(self, loaded);
  }
  static void saveToBinaryFile(const T& self, const std::string& filename) {
    skald::saveToBinary(self, filename);
  }
  static void loadFromBinaryFile(T& self, const std::string& filename) {
    T loaded;
    skald::loadFromBinary(loaded, filename);
    replace(self, loaded);
  }
  template <typename Buffer>
  static void saveToBuffer(const T& self, Buffer& buffer) {
    skald::saveToBinary(self, buffer);
  }
  template <typename Buffer>
  static void loadFromBuffer(T& self, Buffer& buffer) {
    T loaded;
    skald::loadFromBinary(loaded, buffer);
    replace(self, loaded);
  }

  /// The loaded value replaces the instance's once it fits it, after the views of the old values are
  /// detached.
  static void replace(T& self, T& loaded) {
    using skald::acceptLoaded;
    using skald::checkLoadedFits;
    checkLoadedFits(self, loaded);
    BeforeLoad<T>::run(self);
    vexil::internal::noteInPlaceEdit();  // the instance may be a table of a model, or an entry of one
    acceptLoaded(self, loaded);
  }
};

}  // namespace internal

/// The twelve save and load methods, then the buffer functions of T.
template <typename T>
struct SerializableMethods : boost::python::def_visitor<SerializableMethods<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    namespace bp = boost::python;
    typedef internal::SerializableFunctions<T> F;
    cl.def("saveToText", &F::saveToText, (bp::arg("self"), bp::arg("filename")), "Saves *this inside a text file.")
        .def("loadFromText", &F::loadFromText, (bp::arg("self"), bp::arg("filename")),
             "Loads *this from a text file.")
        .def("saveToString", &F::saveToString, bp::arg("self"), "Parses the current object to a string.")
        .def("loadFromString", &F::loadFromString, (bp::arg("self"), bp::arg("string")),
             "Parses from the input string the content of the current object.")
        .def("saveToXML", &F::saveToXML, (bp::arg("filename"), bp::arg("tag_name")), "Saves *this inside a XML file.")
        .def("loadFromXML", &F::loadFromXML, (bp::arg("self"), bp::arg("filename"), bp::arg("tag_name")),
             "Loads *this from a XML file.")
        .def("saveToBinary", &F::saveToBinaryFile, (bp::arg("self"), bp::arg("filename")),
             "Saves *this inside a binary file.")
        .def("loadFromBinary", &F::loadFromBinaryFile, (bp::arg("self"), bp::arg("filename")),
             "Loads *this from a binary file.")
        .def("saveToBinary", &F::template saveToBuffer<boost::asio::streambuf>, (bp::arg("self"), bp::arg("buffer")),
             "Saves *this inside a binary buffer.")
        .def("loadFromBinary", &F::template loadFromBuffer<boost::asio::streambuf>,
             (bp::arg("self"), bp::arg("buffer")), "Loads *this from a binary buffer.")
        .def("saveToBinary", &F::template saveToBuffer<skald::StaticBuffer>,
             (bp::arg("self"), bp::arg("buffer")), "Saves *this inside a static binary buffer.")
        .def("loadFromBinary", &F::template loadFromBuffer<skald::StaticBuffer>,
             (bp::arg("self"), bp::arg("buffer")), "Loads *this from a static binary buffer.");
    defBufferSerialization<T>();
  }
};

/// Pickling through the text archive: the state is a 1-tuple holding what saveToString writes. A state of
/// another length is refused as one that could not reconstruct the object (`kModel`: the model, as Data says).
template <typename T, bool kModel = false>
struct TextArchivePickle : boost::python::def_visitor<TextArchivePickle<T, kModel>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    cl.enable_pickling_(true);
    cl.def("__getinitargs__", &getinitargs).def("__getstate__", &getstate).def("__setstate__", &setstate);
  }

  static boost::python::tuple getinitargs(const T&) { return boost::python::tuple(); }
  static boost::python::tuple getstate(const T& self) {
    return boost::python::make_tuple(skald::saveToString(self));
  }
  static void setstate(T& self, boost::python::tuple state) {
    namespace bp = boost::python;
    if (bp::len(state) != 1)
      throw vexil::Exception(std::string("Pickle was not able to reconstruct the ") + (kModel ? "model" : "object") +
                             " from the loaded data.\nThe pickle data structure contains too many elements.");
    std::string_view text;
    if (!textView(bp::object(state[0]).ptr(), text))
      throw vexil::Exception(
          "Pickle was not able to reconstruct the model from the loaded data.\nThe entry is not a string.");
    internal::SerializableFunctions<T>::loadFromStringView(self, text);
  }
};

}  // namespace python
}  // namespace velkor
