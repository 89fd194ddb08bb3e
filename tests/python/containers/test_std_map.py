"""StdMap_String_VectorXd: a mapping from names to NumPy arrays, its entries, iteration and pickling."""
import gc
import pickle

import numpy as np
import pytest

import velkor

Map = velkor.StdMap_String_VectorXd
Entry = velkor.map_indexing_suite_StdMap_String_VectorXd_entry


@pytest.fixture
def shared():
    before = velkor.sharedMemory()
    velkor.sharedMemory(True)
    yield
    velkor.sharedMemory(before)


def make(**values):
    m = Map()
    for k, v in values.items():
        m[k] = np.asarray(v, dtype=float)
    return m


def test_a_new_map_is_empty():
    m = Map()
    assert len(m) == 0 and list(m) == [] and m.__getstate__() == ([],) and m.__getinitargs__() == ()


def test_keys_come_in_ascending_order():
    m = Map()
    for k in ("b", "a", "ab"):
        m[k] = np.zeros(1)
    assert [e.key() for e in m] == ["a", "ab", "b"]
    assert [k for k, _ in m.__getstate__()[0]] == ["a", "ab", "b"]
    assert all(type(e) is Entry for e in m)


def test_storing_and_reading(shared):
    m = Map()
    m["q"] = np.array([1.0, 2.0, 3.0])
    a = m["q"]
    assert a.dtype == np.float64 and a.tolist() == [1.0, 2.0, 3.0]
    a[0] = 10.0
    assert m["q"][0] == 10.0
    m["q"] = np.array([4.0, 5.0, 6.0])
    assert a.tolist() == [4.0, 5.0, 6.0]  # same length: stored in place
    m["q"] = np.arange(5.0)
    assert len(m) == 1 and m["q"].tolist() == [0.0, 1.0, 2.0, 3.0, 4.0]
    assert a.tolist() == [4.0, 5.0, 6.0]  # another length: the earlier array keeps what it showed
    with pytest.raises(ValueError, match="read-only"):  # and no longer reaches the map
        a[0] = -1.0
    assert m["q"][0] == 0.0
    m["empty"] = np.zeros(0)
    assert m["empty"].shape == (0,)
    assert "q" in m and "x" not in m and 5 not in m


def test_arrays_outlive_their_entry_and_their_map(shared):
    m = make(a=[1.0, 2.0])
    a = m["a"]
    entry = next(iter(m))
    data = entry.data()
    del m["a"]
    assert a.tolist() == [1.0, 2.0] and data.tolist() == [1.0, 2.0]
    with pytest.raises(KeyError, match="Invalid key"):
        entry.data()
    m = make(b=[3.0])
    b = m["b"]
    del m
    gc.collect()
    b[0] += 1.0
    assert b.tolist() == [4.0]


def test_copies_when_sharing_is_off():
    before = velkor.sharedMemory()
    velkor.sharedMemory(False)
    try:
        m = make(a=[1.0])
        a = m["a"]
        a[0] = 5.0
        assert m["a"][0] == 1.0
    finally:
        velkor.sharedMemory(before)


def test_failures_leave_the_map_unchanged():
    m = make(a=[1.0])
    with pytest.raises(KeyError, match="Invalid key"):
        m["absent"]
    del m["absent"]
    with pytest.raises(TypeError, match="Invalid index type"):
        m[5]
    with pytest.raises(TypeError, match="Invalid index type"):
        m[5] = np.zeros(2)
    with pytest.raises(TypeError, match="Invalid assignment"):
        m[5] = "not a vector"
    with pytest.raises(TypeError, match="Invalid index type"):
        m[0:1]
    with pytest.raises(RuntimeError, match="Slicing not supported"):
        m[0:1] = np.zeros(2)
    with pytest.raises(RuntimeError, match="Slicing not supported"):
        del m[0:1]
    assert len(m) == 1 and m["a"].tolist() == [1.0]


def test_entries(shared):
    m = make(a=[1.0, 2.0])
    entry = next(iter(m))
    assert repr(entry) == "(a, %s)" % np.array([1.0, 2.0])
    entry.data()[1] = 7.0
    assert m["a"][1] == 7.0
    own = Entry()
    assert own.key() == "" and own.data().shape == (0,)


def test_iteration_survives_changes_of_the_map():
    m = make(a=[1.0], b=[2.0], c=[3.0])
    it = iter(m)
    assert next(it).key() == "a"
    del m["b"]
    m["bb"] = np.zeros(1)
    assert [e.key() for e in it] == ["bb", "c"]
    it = iter(m)
    del m
    gc.collect()
    assert [e.key() for e in it] == ["a", "bb", "c"]


def test_pickling_and_merging_states():
    m = make(a=[1.0], b=[2.0, 3.0])
    m.note = "not pickled"
    back = pickle.loads(pickle.dumps(m))
    assert type(back) is Map and not hasattr(back, "note")
    assert [(k, v.tolist()) for k, v in back.__getstate__()[0]] == [("a", [1.0]), ("b", [2.0, 3.0])]
    back["a"][0] = 9.0
    assert m["a"][0] == 1.0
    m.__setstate__(([("c", np.ones(2))],))
    m.__setstate__(())
    assert [e.key() for e in m] == ["a", "b", "c"]
    for bad in (((("d", np.ones(1)),),), ([("d", np.ones(1)), ("e", "not a vector")],), ([("d", np.ones(1)), 3],)):
        with pytest.raises(TypeError):
            m.__setstate__(bad)
    with pytest.raises(TypeError):
        m.__setstate__([("d", np.ones(1))])
    assert "d" not in m and len(m) == 3
