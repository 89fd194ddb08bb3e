/*
 * Gives a class its save, load and pickling interface in Python while the functions behind it only
 * throw. The two visitors and defPendingBufferFunctions register names, keywords and docstrings;
 * the registered functions are static, keep no state, and end in raiseArchivePending with the text
 * from ArchiveName<T>. Argument conversion by Boost.Python comes first, then the checks on tags or
 * pickle states, then that throw. The one exception is getinitargs, which returns normally, so
 * pickling gets as far as getstate before it fails.
 */
#pragma once
// The save, load and pickling members of a class whose archive layout is not built yet: every member that
// would write or read an archive raises RuntimeError saying so, after the argument checks that come before
// any archive (an empty XML tag, a refused pickle state). Nothing is written, nothing is changed.

#include <boost/asio/streambuf.hpp>
#include <boost/python.hpp>
#include <stdexcept>
#include <string>

#include "bindings/velkor/utils/submodule.hpp"
#include "velkor/serialization/static-buffer.hpp"
#include "vexil/exception.hpp"

namespace velkor {
namespace python {

namespace internal {

// Declared without a definition: a T used here needs a specialization whose `value` converts to
// const char*. Without one, the code that builds the error text does not compile.
template <typename T>
struct ArchiveName;

// [[noreturn]] lets functions with a result, such as saveToString and getstate, end in this call
// without a return statement. Boost.Python turns std::runtime_error into RuntimeError.
[[noreturn]] inline void raiseArchivePending(const char* class_name) {
  throw std::runtime_error(std::string("The archives of ") + class_name +
                           " are not available in this build: its archive layout is not written yet.");
}

template <typename T>
struct PendingArchiveFunctions {
  static const char* name() { return ArchiveName<T>::value; }
  // The parameters are unnamed because nothing reads them, so one function can serve several
  // Python names: this one is both saveToText and the filename form of saveToBinary, and
  // loadFromFile also stands behind loadFromString.
  static void saveToFile(const T&, const std::string&) { raiseArchivePending(name()); }
  static void loadFromFile(T&, const std::string&) { raiseArchivePending(name()); }
  static std::string saveToString(const T&) { raiseArchivePending(name()); }
  static void checkTag(const std::string& tag_name) {
    // Boost.Python reports std::invalid_argument as ValueError. A tag of "" therefore gives
    // ValueError, while "robot" passes and the caller goes on to its RuntimeError.
    if (tag_name.empty())
      throw std::invalid_argument("The following check on the input argument has failed: !tag_name.empty()");
  }
  static void saveToXML(const T&, const std::string&, const std::string& tag_name) {
    checkTag(tag_name);
    raiseArchivePending(name());
  }
  static void loadFromXML(T&, const std::string&, const std::string& tag_name) {
    checkTag(tag_name);
    raiseArchivePending(name());
  }
  // Buffer is not used in the body, but it fixes the signature that Python arguments must match.
  // An object of another type is refused by Boost.Python before this function runs.
  template <typename Buffer>
  static void saveToBuffer(const T&, Buffer&) {
    raiseArchivePending(name());
  }
  template <typename Buffer>
  static void loadFromBuffer(T&, Buffer&) {
    raiseArchivePending(name());
  }
};

}  // namespace internal

/// The four buffer functions of T in the submodule "serialization".
template <typename T>
void defPendingBufferFunctions() {
  namespace bp = boost::python;
  typedef internal::PendingArchiveFunctions<T> F;
  bp::scope current;
  // Makes the submodule the current scope, so the bp::def calls below land in it; the destructor
  // restores the previous scope on return.
  bp::scope submodule(getOrAddSubmodule("serialization"));
  bp::def("loadFromBinary", &F::template loadFromBuffer<boost::asio::streambuf>,
          (bp::arg("object"), bp::arg("stream_buffer")), "Load an object from a binary buffer.");
  bp::def("saveToBinary", &F::template saveToBuffer<boost::asio::streambuf>,
          (bp::arg("object"), bp::arg("stream_buffer")), "Save an object to a binary buffer.");
  // Adds an overload to the name registered above. The type of the second argument selects between
  // them, and so does its keyword, `stream_buffer` or `static_buffer`.
  bp::def("loadFromBinary", &F::template loadFromBuffer<serialization::StaticBuffer>,
          (bp::arg("object"), bp::arg("static_buffer")), "Load an object from a static binary buffer.");
  bp::def("saveToBinary", &F::template saveToBuffer<serialization::StaticBuffer>,
          (bp::arg("object"), bp::arg("static_buffer")), "Save an object to a static binary buffer.");
}

/// The twelve save and load members, and the four buffer functions of T in the submodule "serialization".
template <typename T>
struct PendingArchiveMethods : boost::python::def_visitor<PendingArchiveMethods<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    namespace bp = boost::python;
    typedef internal::PendingArchiveFunctions<T> F;
    // The signatures must stay distinct per name: saveToBinary and loadFromBinary each get three
    // overloads, told apart by a filename, a streambuf or a StaticBuffer.
    cl.def("saveToText", &F::saveToFile, (bp::arg("self"), bp::arg("filename")), "Saves *this inside a text file.")
        .def("loadFromText", &F::loadFromFile, (bp::arg("self"), bp::arg("filename")), "Loads *this from a text file.")
        .def("saveToString", &F::saveToString, bp::arg("self"), "Parses the current object to a string.")
        .def("loadFromString", &F::loadFromFile, (bp::arg("self"), bp::arg("string")),
             "Parses from the input string the content of the current object.")
        .def("saveToXML", &F::saveToXML, (bp::arg("filename"), bp::arg("tag_name")), "Saves *this inside a XML file.")
        .def("loadFromXML", &F::loadFromXML, (bp::arg("self"), bp::arg("filename"), bp::arg("tag_name")),
             "Loads *this from a XML file.")
        .def("saveToBinary", &F::saveToFile, (bp::arg("self"), bp::arg("filename")), "Saves *this inside a binary file.")
        .def("loadFromBinary", &F::loadFromFile, (bp::arg("self"), bp::arg("filename")),
             "Loads *this from a binary file.")
        .def("saveToBinary", &F::template saveToBuffer<boost::asio::streambuf>, (bp::arg("self"), bp::arg("buffer")),
             "Saves *this inside a binary buffer.")
        .def("loadFromBinary", &F::template loadFromBuffer<boost::asio::streambuf>,
             (bp::arg("self"), bp::arg("buffer")), "Loads *this from a binary buffer.")
        .def("saveToBinary", &F::template saveToBuffer<serialization::StaticBuffer>,
             (bp::arg("self"), bp::arg("buffer")), "Saves *this inside a static binary buffer.")
        .def("loadFromBinary", &F::template loadFromBuffer<serialization::StaticBuffer>,
             (bp::arg("self"), bp::arg("buffer")), "Loads *this from a static binary buffer.");
    defPendingBufferFunctions<T>();
  }
};

/// Pickling through the text archive: the state checks of __setstate__ hold; building or reading the
/// archive raises as above.
template <typename T>
struct PendingArchivePickle : boost::python::def_visitor<PendingArchivePickle<T>> {
  template <class PyClass>
  void visit(PyClass& cl) const {
    // Passing true declares that __getstate__ takes care of the instance's __dict__. Otherwise
    // Boost.Python would stop with its own error for an instance with extra attributes, before
    // getstate is called.
    cl.enable_pickling_(true);
    cl.def("__getinitargs__", &getinitargs).def("__getstate__", &getstate).def("__setstate__", &setstate);
  }
  // The empty tuple means that unpickling first calls the class with no arguments, then hands the
  // state to __setstate__.
  static boost::python::tuple getinitargs(const T&) { return boost::python::tuple(); }
  static boost::python::tuple getstate(const T&) { internal::raiseArchivePending(internal::ArchiveName<T>::value); }
  static void setstate(T&, boost::python::tuple state) {
    namespace bp = boost::python;
    // Must precede the read of state[0], which exists only once the length is known to be 1.
    if (bp::len(state) != 1)
      throw vexil::Exception(
          "Pickle was not able to reconstruct the object from the loaded data.\nThe pickle data structure "
          "contains too many elements.");
    // check() asks whether a conversion exists without performing it: ("abc",) goes on to the
    // RuntimeError below, (5,) is refused here.
    if (!bp::extract<std::string>(state[0]).check())
      throw vexil::Exception(
          "Pickle was not able to reconstruct the model from the loaded data.\nThe entry is not a string.");
    internal::raiseArchivePending(internal::ArchiveName<T>::value);
  }
};

}  // namespace python
}  // namespace velkor
