#pragma once
// Policies of Boost.Python's vector indexing suite shared by every vector class of the modules:
// membership by element equality (dense matrices compare shapes first), element access through proxies
// checked against the current length, and a hook that runs before any element's storage is released.

#include <Eigen/Core>
#include <boost/python.hpp>
#include <boost/python/suite/indexing/vector_indexing_suite.hpp>
#include <cstddef>
#include <complex>
#include <cstdint>
#include <stdexcept>
#include <iterator>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <vector>

#include "vexil/config.hpp"
#include "vexil/tracked-views.hpp"

namespace vexil {
namespace internal {

/// Process-wide bookkeeping of the vector classes, shared by every module that binds vectors: the list
/// write-backs of the calls in progress. Used only with the interpreter lock held.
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

/// What runs before the indexing suite changes a vector's storage (see tracked-views.hpp):
/// - beforeMove, before elements are inserted, removed or reallocated: detaches the views filed under the
///   elements in the vector's buffer (a view of an element's member, a fixed-size element);
/// - beforeRelease, before the elements [from, to) are released or given new storage (deleted, replaced by
///   a slice, assigned a value of another size): nothing by default; vectors whose elements own separate
///   storage that is handed out as views (dense dynamic matrices) specialise it to detach those views;
/// - beforeAssign(element, value), which a specialisation may add: before one element takes a new value in
///   place (see the function beforeAssign below).
template <typename Container>
struct ElementReleaseHook {
  static void beforeMove(Container& c) { detachElementViews(c); }
  static void beforeRelease(Container&, std::size_t /*from*/, std::size_t /*to*/) {}
  static bool reallocatesOnAssign(const typename Container::value_type&, const typename Container::value_type&) {
    return false;
  }
};

/// The hook of a vector whose elements take new values in place and whose element type says, by `detach`,
/// which views a new value leaves on storage of another kind or size (it detaches them).
template <typename Container, void (*detach)(typename Container::value_type&, const typename Container::value_type&)>
struct DetachOnAssignHook {
  typedef typename Container::value_type T;
  static void beforeMove(Container& c) { detachElementViews(c); }
  static void beforeRelease(Container&, std::size_t /*from*/, std::size_t /*to*/) {}
  static void beforeAssign(T& element, const T& value) { detach(element, value); }
};

/// Whether a hook has its own beforeAssign(element, value), for elements that an assignment changes in place
/// in a way that its views cannot follow: a member of another kind or length, an inner vector or dynamic
/// matrix of another size, freed or given other values in place.
template <typename Hook, typename T, typename = void>
struct HasBeforeAssign : std::false_type {};
template <typename Hook, typename T>
struct HasBeforeAssign<Hook, T, std::void_t<decltype(Hook::beforeAssign(std::declval<T&>(), std::declval<const T&>()))>>
    : std::true_type {};

/// What runs before `container[i] = value`: the hook's beforeAssign where it has one (it detaches the views
/// that the new value would leave on storage of another kind or size), else beforeRelease of the element
/// when the assignment gives it new storage.
template <typename Container>
void beforeAssign(Container& container, std::size_t i, const typename Container::value_type& value) {
  typedef ElementReleaseHook<Container> Hook;
  if constexpr (HasBeforeAssign<Hook, typename Container::value_type>::value)
    Hook::beforeAssign(container[i], value);
  else if (Hook::reallocatesOnAssign(container[i], value))
    Hook::beforeRelease(container, i, i + 1);
}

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
    beforeAssign(container, i, v);
    container[i] = v;
  }

  static void set_slice(Container& container, index_type from, index_type to, const data_type& v) {
    noteInPlaceEdit();
    if (from > to) return;
    Hook::beforeRelease(container, from, to);
    Hook::beforeMove(container);
    base::set_slice(container, from, to, v);
  }

  template <class Iter>
  static void set_slice(Container& container, index_type from, index_type to, Iter first, Iter last) {
    noteInPlaceEdit();
    if (from < to) Hook::beforeRelease(container, from, to);
    if (from < to || first != last) Hook::beforeMove(container);
    // From above to, the elements go in at `from` and nothing is removed: the proxies from there on follow
    // their elements (the suite's proxy update before this call leaves them be, since it cannot tell a
    // sequence from a single value, which changes nothing here).
    if (from > to) insertedAt(container, from, static_cast<index_type>(std::distance(first, last)));
    base::set_slice(container, from, to, first, last);
  }

  static void delete_item(Container& container, index_type i) {
    noteInPlaceEdit();
    Hook::beforeRelease(container, i, i + 1);
    Hook::beforeMove(container);
    container.erase(container.begin() + i);
  }

  static void delete_slice(Container& container, index_type from, index_type to) {
    noteInPlaceEdit();
    if (from >= to) return;
    Hook::beforeRelease(container, from, to);
    Hook::beforeMove(container);
    container.erase(container.begin() + from, container.begin() + to);
  }

  /// Appending within the capacity moves nothing: the views stay attached.
  static void append(Container& container, const data_type& v) {
    noteInPlaceEdit();
    if (container.size() == container.capacity()) {
      const data_type copy(v);  // `v` may be an element of `container`
      Hook::beforeMove(container);
      container.push_back(copy);
      return;
    }
    container.push_back(v);
  }

  template <class Iter>
  static void extend(Container& container, Iter first, Iter last) {
    noteInPlaceEdit();
    const std::size_t added = static_cast<std::size_t>(std::distance(first, last));
    if (container.size() + added > container.capacity()) Hook::beforeMove(container);
    container.insert(container.end(), first, last);
  }

 private:
  /// Whether the suite hands out element proxies for this vector (its own rule: elements of class type
  /// other than strings and complex numbers).
  static constexpr bool proxied = !NoProxy && std::is_class<data_type>::value &&
                                  !std::is_same<data_type, std::string>::value &&
                                  !std::is_same<data_type, std::complex<float>>::value &&
                                  !std::is_same<data_type, std::complex<double>>::value &&
                                  !std::is_same<data_type, std::complex<long double>>::value;

  /// Moves the proxies of index `at` and above up by `n`, the number of elements inserted at `at`.
  static void insertedAt(Container& container, index_type at, index_type n) {
    if constexpr (proxied)
      boost::python::detail::container_element<Container, index_type, contains_vector_derived_policies>::get_links()
          .inserted(container, at, n);
  }
};

}  // namespace internal
}  // namespace vexil

namespace boost {
namespace python {
namespace detail {

/// The register of the live element proxies of the vector classes, by which Boost.Python gives the same proxy
/// for the same element and renumbers or detaches the proxies when elements are inserted or removed. Boost's
/// own files each proxy under the address of its vector and asks the proxy for its vector again to find it; a
/// vector reached through a member proxy (the placements of a composite joint inside a model, the objects of
/// a geometry model inside a vector) moves with its holder, so that the address no longer names it and the
/// question may fail in a destructor. This one keeps the address each proxy was filed under, removes a proxy
/// by its own address, and gives, renumbers or detaches only the proxies that still refer to the vector at hand.
template <class Container, class Index, bool NoProxy>
class proxy_links<container_element<Container, Index, vexil::internal::contains_vector_derived_policies<Container, NoProxy>>,
                  Container> {
 public:
  typedef container_element<Container, Index, vexil::internal::contains_vector_derived_policies<Container, NoProxy>>
      Proxy;
  typedef Index index_type;

  void add(PyObject* object, Container& container) {
    Proxy* proxy = &extract<Proxy&>(object)();
    std::vector<Entry>& group = links_[&container];
    group.push_back(Entry{object, proxy});
    filed_[proxy] = &container;
  }

  void remove(Proxy& proxy) {
    auto filed = filed_.find(&proxy);
    if (filed == filed_.end()) return;
    auto group = links_.find(filed->second);
    filed_.erase(filed);
    if (group == links_.end()) return;
    std::vector<Entry>& entries = group->second;
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (it->proxy == &proxy) {
        entries.erase(it);
        break;
      }
    if (entries.empty()) links_.erase(group);
  }

  PyObject* find(Container& container, index_type i) {
    auto group = links_.find(&container);
    if (group == links_.end()) return nullptr;
    for (const Entry& entry : group->second)
      if (entry.proxy->get_index() == i && refersTo(*entry.proxy, container)) return entry.object;
    return nullptr;
  }

  /// Detaches the proxies of the elements [from, to] of `container` (the one at `to` too, as Boost.Python's
  /// own register does) and renumbers those past them, as if `len` elements took the place of [from, to).
  /// With `from` above `to` nothing is replaced and nothing changes here (see inserted).
  void replace(Container& container, index_type from, index_type to, index_type len) { update(container, from, to, len, true); }

  /// Renumbers the proxies of index `at` and above by `n`, the number of elements inserted at `at`, so that
  /// each names the same element after the insertion.
  void inserted(Container& container, index_type at, index_type n) {
    auto group = links_.find(&container);
    if (group == links_.end() || n == 0) return;
    for (Entry& entry : group->second)
      if (refersTo(*entry.proxy, container) && entry.proxy->get_index() >= at)
        entry.proxy->set_index(entry.proxy->get_index() + n);
  }

  template <class NoSlice>
  void erase(Container& container, index_type i, NoSlice) {
    if (NoSlice::value)
      update(container, i, i, 0, false);  // the proxy of element i only
    else
      update(container, i, i + 1, 0, true);
  }

  void erase(Container& container, index_type from, index_type to) { update(container, from, to, 0, true); }

 private:
  struct Entry {
    PyObject* object;
    Proxy* proxy;
  };

  /// Whether `proxy` refers to `container` now (a proxy whose holder cannot be reached refers to nothing).
  static bool refersTo(Proxy& proxy, Container& container) {
    if (proxy.is_detached()) return false;
    try {
      return &proxy.get_container() == &container;
    } catch (...) {
      PyErr_Clear();
      return false;
    }
  }

  void update(Container& container, index_type from, index_type to, index_type len, bool renumber) {
    auto group = links_.find(&container);
    if (group == links_.end() || from > to) return;  // an empty range: nothing is removed or replaced
    std::vector<Entry>& entries = group->second;
    for (auto it = entries.begin(); it != entries.end();) {
      Proxy& proxy = *it->proxy;
      const index_type i = proxy.get_index();
      if (!refersTo(proxy, container) || i < from) {
        ++it;
      } else if (i <= to) {
        try {
          proxy.detach();  // a copy of its element, which it keeps
        } catch (...) {
          PyErr_Clear();
        }
        filed_.erase(&proxy);
        it = entries.erase(it);
      } else {
        if (renumber) proxy.set_index(i - (to - from) + len);
        ++it;
      }
    }
    if (entries.empty()) links_.erase(group);
  }

  std::map<Container*, std::vector<Entry>> links_;
  std::unordered_map<const Proxy*, Container*> filed_;
};

}  // namespace detail
}  // namespace python
}  // namespace boost
