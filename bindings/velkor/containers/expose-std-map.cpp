// StdMap_String_VectorXd and its entry class (see std-map.hpp).
#include "bindings/velkor/containers/std-map.hpp"

#include <boost/python.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "bindings/velkor/fwd.hpp"
#include "bindings/common/member-views.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_std_map {

typedef StdMapStringVectorXd Map;

[[noreturn]] void raise(PyObject* type, const char* message) {
  PyErr_SetString(type, message);
  bp::throw_error_already_set();
  throw 0;  // not reached
}

std::string convertKey(PyObject* key) {
  bp::extract<std::string> k(key);
  if (!k.check()) raise(PyExc_TypeError, "Invalid index type");
  return k();
}

/// `value`, stored in `map`, as a NumPy array: a tracked view that keeps `owner` alive (shared memory on),
/// else a copy.
bp::object valueToNumpy(Map& map, Eigen::VectorXd& value, PyObject* owner) {
  return memberToNumpy<Eigen::VectorXd>(owner, map, value);
}

/// Hands the storage of `value` to its views and gives `value` a copy of it.
void detachValueViews(Map&, Eigen::VectorXd& value) { vexil::detachStorageViews(value); }

/// Stores `value` under `key`: in place when the length is unchanged (views see the new values).
void assign(Map& map, const std::string& key, const Eigen::VectorXd& value) {
  Eigen::VectorXd& stored = map[key];
  if (stored.size() != value.size()) {
    detachValueViews(map, stored);
    stored.resize(value.size());
  }
  stored = value;
}

/// An entry of the map: either one that iteration gave (it names its map and key and reads the map on
/// every use) or one made by the constructor (it owns an empty key and an empty vector).
struct MapEntry {
  bp::object map;
  std::string key;
  Eigen::VectorXd value;
};

Eigen::VectorXd& entryValue(MapEntry& entry) {
  if (entry.map.is_none()) return entry.value;
  Map& map = bp::extract<Map&>(entry.map)();
  Map::iterator it = map.find(entry.key);
  if (it == map.end()) raise(PyExc_KeyError, "Invalid key");
  return it->second;
}

bp::object entryData(bp::object self) {
  MapEntry& entry = bp::extract<MapEntry&>(self)();
  Eigen::VectorXd& value = entryValue(entry);
  if (entry.map.is_none()) return memberToNumpy<Eigen::VectorXd>(self.ptr(), entry, value);
  return valueToNumpy(bp::extract<Map&>(entry.map)(), value, self.ptr());
}

bp::object entryKey(const MapEntry& entry) { return bp::object(entry.key); }

bp::object entryRepr(MapEntry& entry) {
  return bp::str("(%s, %s)") % bp::make_tuple(entry.key, Eigen::VectorXd(entryValue(entry)));
}

/// Walks the keys in ascending order from the one after the last key it gave, so that changes of the
/// map while it is iterated never leave it pointing at a removed entry.
struct MapIterator {
  bp::object map;
  std::string last;
  bool started = false;

  static bp::object iter(bp::object self) { return self; }

  MapEntry next() {
    Map& m = bp::extract<Map&>(map)();
    Map::iterator it = started ? m.upper_bound(last) : m.begin();
    if (it == m.end()) raise(PyExc_StopIteration, "");
    started = true;
    last = it->first;
    MapEntry entry;
    entry.map = map;
    entry.key = it->first;
    return entry;
  }
};

std::size_t length(const Map& map) { return map.size(); }

void setItem(Map& map, PyObject* key, PyObject* value) {
  if (PySlice_Check(key)) raise(PyExc_RuntimeError, "Slicing not supported");
  bp::extract<Eigen::VectorXd> v(value);
  if (!v.check()) raise(PyExc_TypeError, "Invalid assignment");
  const Eigen::VectorXd converted = v();
  assign(map, convertKey(key), converted);
}

void delItem(Map& map, PyObject* key) {
  if (PySlice_Check(key)) raise(PyExc_RuntimeError, "Slicing not supported");
  Map::iterator it = map.find(convertKey(key));
  if (it == map.end()) return;
  detachValueViews(map, it->second);
  map.erase(it);
}

bool contains(const Map& map, PyObject* key) {
  bp::extract<std::string> k(key);
  return k.check() && map.count(k()) > 0;
}

bp::object getItem(bp::back_reference<Map&> self, PyObject* key) {
  Map& map = self.get();
  Map::iterator it = map.find(convertKey(key));
  if (it == map.end()) raise(PyExc_KeyError, "Invalid key");
  return valueToNumpy(map, it->second, self.source().ptr());
}

MapIterator iterate(bp::back_reference<Map&> self) {
  MapIterator it;
  it.map = self.source();
  return it;
}

struct MapPickleSuite : bp::pickle_suite {
  static bp::tuple getinitargs(const Map&) { return bp::tuple(); }

  static bp::tuple getstate(bp::object self) {
    bp::extract<Map&> map(self);
    if (!map.check()) return bp::tuple();
    bp::list items;
    for (const Map::value_type& entry : map()) items.append(bp::make_tuple(entry.first, entry.second));
    return bp::make_tuple(items);
  }

  // All or nothing: every pair is converted before the map changes.
  static void setstate(bp::object self, bp::tuple state) {
    const Py_ssize_t n = PyTuple_Size(state.ptr());
    if (n < 0) bp::throw_error_already_set();
    bp::extract<Map&> map(self);
    if (n == 0 || !map.check()) return;
    bp::list items = bp::extract<bp::list>(state[0])();
    std::vector<std::pair<std::string, Eigen::VectorXd>> pairs;
    for (Py_ssize_t i = 0; i < bp::len(items); ++i) {
      bp::tuple item = bp::extract<bp::tuple>(items[i])();
      pairs.emplace_back(bp::extract<std::string>(item[0])(), bp::extract<Eigen::VectorXd>(item[1])());
    }
    for (const auto& pair : pairs) assign(map(), pair.first, pair.second);
  }

  static bool getstate_manages_dict() { return true; }
};

}  // namespace expose_std_map

void detachStdMapViews(StdMapStringVectorXd& map) {
  using namespace expose_std_map;
  for (Map::value_type& entry : map) detachValueViews(map, entry.second);
}

void exposeStdMap(bp::object map_class) {
  using namespace expose_std_map;
  const std::string name = bp::extract<std::string>(map_class.attr("__name__"))();
  bp::class_<MapEntry>(("map_indexing_suite_" + name + "_entry").c_str(), bp::init<>())
      .def("__repr__", &entryRepr)
      .def("data", &entryData)
      .def("key", &entryKey);
  {
    bp::scope in_class(map_class);
    bp::class_<MapIterator>("iterator", bp::no_init)
        .def("__iter__", &MapIterator::iter)
        .def("__next__", &MapIterator::next);
  }
  bp::objects::add_to_namespace(map_class, "__len__", bp::make_function(&length));
  bp::objects::add_to_namespace(map_class, "__setitem__", bp::make_function(&setItem));
  bp::objects::add_to_namespace(map_class, "__delitem__", bp::make_function(&delItem));
  bp::objects::add_to_namespace(map_class, "__contains__", bp::make_function(&contains));
  bp::objects::add_to_namespace(map_class, "__iter__", bp::make_function(&iterate));
  bp::objects::add_to_namespace(map_class, "__getitem__", bp::make_function(&getItem));
}

void exposeStdMapStringVectorXd() {
  using namespace expose_std_map;
  bp::class_<Map> cl("StdMap_String_VectorXd", bp::init<>());
  cl.def_pickle(MapPickleSuite());
  exposeStdMap(cl);
}

}  // namespace python
}  // namespace velkor
