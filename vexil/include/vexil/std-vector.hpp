#pragma once
// Policies of Boost.Python's vector indexing suite shared by every vector class of the modules:
// membership by element equality (dense matrices compare shapes first), element access through proxies
// checked against the current length, and a hook that runs before any element's storage is released.

#include <Eigen/Core>
#include <boost/python.hpp>
#include <boost/python/suite/indexing/vector_indexing_suite.hpp>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "vexil/config.hpp"

namespace vexil {
namespace internal {

/// Process-wide bookkeeping of the vector classes, shared by every module that binds vectors: the
/// attached element views per native vector, and the list write-backs of the calls in progress. Used
/// only with the interpreter lock held.
VEXIL_DLLAPI std::unordered_map<const void*, std::vector<void*>>& elementViewRegistry();
VEXIL_DLLAPI std::vector<void*>& pendingListWriteBacks();

/// The count of in-place edits made from Python: every change the indexing suite makes to a vector (an
/// element set, a slice, a deletion, an append or an extension) and the other editing calls that report to
/// it (a joint's setIndexes, a frame's parents, the table setters, loads). It starts at 1 and only grows. A
/// caller that checked something such an edit could break (the tables of a model) records the count and
/// checks again once it has moved.
VEXIL_DLLAPI std::uint64_t inPlaceEdits();
VEXIL_DLLAPI void noteInPlaceEdit();

/// Element equality used by membership tests. Dense matrices of different shapes are different.
template <typename T>
bool elementEquals(const T& a, const T& b) {
  return a == b;
}

template <typename Scalar, int R, int C, int O, int MR, int MC>
bool elementEquals(const Eigen::Matrix<Scalar, R, C, O, MR, MC>& a, const Eigen::Matrix<Scalar, R, C, O, MR, MC>& b) {
  return a.rows() == b.rows() && a.cols() == b.cols() && (a.array() == b.array()).all();
}

/// Runs before the elements [from, to) of a vector are released or reallocated by the indexing suite
/// (deleted, replaced by a slice, or assigned a value of another size). The default does nothing;
/// vector types whose elements are handed out as views specialise it to detach those views.
template <typename Container>
struct ElementReleaseHook {
  static void beforeRelease(Container&, std::size_t /*from*/, std::size_t /*to*/) {}
  static bool reallocatesOnAssign(const typename Container::value_type&, const typename Container::value_type&) {
    return false;
  }
};

template <typename Container, bool NoProxy = false>
struct contains_vector_derived_policies
    : public boost::python::vector_indexing_suite<Container, NoProxy,
                                                  contains_vector_derived_policies<Container, NoProxy>> {
  typedef boost::python::vector_indexing_suite<Container, NoProxy, contains_vector_derived_policies> base;
  typedef typename Container::value_type key_type;
  typedef typename Container::value_type data_type;
  typedef typename Container::size_type index_type;
  typedef ElementReleaseHook<Container> Hook;

  /// An index is any integer with __index__, NumPy integers included, as Python's own sequences take.
  static index_type convert_index(Container& container, PyObject* i) {
    if (PyLong_Check(i) || !PyIndex_Check(i)) return base::convert_index(container, i);
    boost::python::handle<> value(PyNumber_Index(i));
    return base::convert_index(container, value.get());
  }

  static bool contains(Container& container, const key_type& key) {
    for (const data_type& element : container)
      if (elementEquals(element, key)) return true;
    return false;
  }

  /// Proxies look their element up at each use; one whose index the vector no longer reaches (a function
  /// outside the indexing suite shrank it) raises instead of reading past the end.
  static typename boost::mpl::if_<boost::is_class<data_type>, data_type&, data_type>::type get_item(Container& container,
                                                                                                  index_type i) {
    if (i >= container.size()) throw std::out_of_range("Index out of range");
    return container[i];
  }

  static void set_item(Container& container, index_type i, const data_type& v) {
    noteInPlaceEdit();
    if (Hook::reallocatesOnAssign(container[i], v)) Hook::beforeRelease(container, i, i + 1);
    container[i] = v;
  }

  static void set_slice(Container& container, index_type from, index_type to, const data_type& v) {
    noteInPlaceEdit();
    if (from > to) return;
    Hook::beforeRelease(container, from, to);
    base::set_slice(container, from, to, v);
  }

  template <class Iter>
  static void set_slice(Container& container, index_type from, index_type to, Iter first, Iter last) {
    noteInPlaceEdit();
    if (from < to) Hook::beforeRelease(container, from, to);
    base::set_slice(container, from, to, first, last);
  }

  static void delete_item(Container& container, index_type i) {
    noteInPlaceEdit();
    Hook::beforeRelease(container, i, i + 1);
    container.erase(container.begin() + i);
  }

  static void delete_slice(Container& container, index_type from, index_type to) {
    noteInPlaceEdit();
    if (from >= to) return;
    Hook::beforeRelease(container, from, to);
    container.erase(container.begin() + from, container.begin() + to);
  }

  static void append(Container& container, const data_type& v) {
    noteInPlaceEdit();
    base::append(container, v);
  }

  template <class Iter>
  static void extend(Container& container, Iter first, Iter last) {
    noteInPlaceEdit();
    base::extend(container, first, last);
  }
};

}  // namespace internal
}  // namespace vexil
