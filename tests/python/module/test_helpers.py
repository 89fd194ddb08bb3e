"""Binding helpers, through the probe module's functions: optional arguments and results, lists of strings,
the reference-frame keyword default, path arguments, submodules, bool vectors and the index exception."""
import pathlib
import sys
import types

import numpy as np
import pytest

import velkor
import vexil_probe as probe


# ---------------------------------------------------------------------------------------------------------
# Optional arguments and results


@pytest.mark.parametrize("function", [probe.optional_vector, probe.optional_ref, probe.optional_const_ref])
def test_optional_none(function):
    assert function(None) is None


@pytest.mark.parametrize(
    "array, expected",
    [
        (np.array([1.5, -2.0, 3.0]), [1.5, -2.0, 3.0]),
        (np.array([1, 2], dtype=np.int32), [1.0, 2.0]),
        (np.arange(6.0)[::2], [0.0, 2.0, 4.0]),
        (np.zeros(0), []),
    ],
    ids=["float64", "int32", "strided", "empty"],
)
def test_optional_vector_copies(array, expected):
    result = probe.optional_vector(array)
    assert result.dtype == np.float64
    np.testing.assert_array_equal(result, expected)
    assert not np.shares_memory(result, array)


def test_optional_ref_writes_in_place():
    array = np.arange(4.0)
    assert probe.optional_ref(array) == 4
    np.testing.assert_array_equal(array, [7.0] * 4)


def test_optional_ref_writes_back_through_a_temporary():
    base = np.arange(8.0)
    assert probe.optional_ref(base[1::2]) == 4
    np.testing.assert_array_equal(base, [0, 7, 2, 7, 4, 7, 6, 7])


def test_optional_ref_refuses_another_element_type(raises_exactly):
    array = np.arange(3, dtype=np.int32)
    with raises_exactly(RuntimeError, "Scalar conversion from Eigen to Numpy is not implemented."):
        probe.optional_ref(array)
    np.testing.assert_array_equal(array, [0, 1, 2])


def test_optional_ref_refuses_read_only_arrays(argument_error):
    array = np.arange(3.0)
    array.flags.writeable = False
    with argument_error():
        probe.optional_ref(array)


@pytest.mark.parametrize(
    "make, expected",
    [
        (lambda: np.arange(4.0), 6.0),
        (lambda: np.arange(4, dtype=np.int16), 6.0),
        (lambda: np.arange(8.0)[::2], 12.0),
    ],
    ids=["float64", "int16", "strided"],
)
@pytest.mark.parametrize("writeable", [True, False])
def test_optional_const_ref(make, expected, writeable):
    array = make()
    array.flags.writeable = writeable
    assert probe.optional_const_ref(array) == expected


def test_optional_result():
    assert probe.optional_vector_result(False) is None
    result = probe.optional_vector_result(True)
    assert isinstance(result, np.ndarray) and result.dtype == np.float64
    np.testing.assert_array_equal(result, [3.0, 3.0])


# ---------------------------------------------------------------------------------------------------------
# Lists of strings


@pytest.mark.parametrize("items", [["a", "b"], [], ["", "with space", "ünïcode"]])
def test_string_list(items):
    result = probe.string_list(items)
    assert type(result) is list
    assert result == items


@pytest.mark.parametrize("items", [("a", "b"), ["a", 1], [None], "ab", {"a"}])
def test_string_list_refuses(items, argument_error):
    with argument_error():
        probe.string_list(items)


# ---------------------------------------------------------------------------------------------------------
# Reference frames


@pytest.mark.parametrize(
    "frame, expected",
    [(velkor.WORLD, 0), (velkor.ReferenceFrame.LOCAL, 1), (velkor.LOCAL_WORLD_ALIGNED, 2)],
)
def test_frame_value(frame, expected):
    assert probe.frame_value(frame) == expected


@pytest.mark.parametrize("value", [0, 1.0, velkor.Convention.WORLD, velkor.POSITION, "WORLD"])
def test_frame_value_refuses_other_values(value, argument_error):
    with argument_error():
        probe.frame_value(value)


@pytest.mark.parametrize(
    "args, kwargs, expected",
    [
        ((), {}, 1),
        ((velkor.WORLD,), {}, 0),
        ((), {"reference_frame": velkor.LOCAL_WORLD_ALIGNED}, 2),
    ],
)
def test_frame_default(args, kwargs, expected):
    assert probe.frame_default(*args, **kwargs) == expected


def test_frame_default_is_shown_as_the_enum_member():
    assert "reference_frame=velkor_pywrap_default.ReferenceFrame.LOCAL]" in probe.frame_default.__doc__


def test_frame_default_refuses_plain_ints(argument_error):
    with argument_error():
        probe.frame_default(reference_frame=1)


# ---------------------------------------------------------------------------------------------------------
# Paths


@pytest.mark.parametrize(
    "obj, expected",
    [
        (pathlib.Path("/tmp/model.urdf"), "/tmp/model.urdf"),
        (pathlib.Path("relative/dir"), "relative/dir"),
        ("some/file.srdf", "some/file.srdf"),
        ("", ""),
    ],
)
def test_path_to_string(obj, expected):
    assert probe.path_to_string(obj) == expected
    assert probe.path_to_string(obj=obj) == expected


@pytest.mark.parametrize(
    "obj, message",
    [
        (pathlib.PurePosixPath("a/b"), "a/b is neither a Path nor a str."),
        (pathlib.PureWindowsPath("c:/a"), "c:\\a is neither a Path nor a str."),
        (b"x", "b'x' is neither a Path nor a str."),
        (3, "3 is neither a Path nor a str."),
        (None, "None is neither a Path nor a str."),
        (["a"], "['a'] is neither a Path nor a str."),
    ],
    ids=["pure-posix", "pure-windows", "bytes", "int", "none", "list"],
)
def test_path_to_string_refuses(obj, message, raises_exactly):
    with raises_exactly(ValueError, message):
        probe.path_to_string(obj)


@pytest.mark.parametrize(
    "obj, expected",
    [
        (["a", pathlib.Path("/b/c")], ["a", "/b/c"]),
        ([], []),
        ([""], [""]),
    ],
)
def test_path_list_to_strings(obj, expected):
    result = probe.path_list_to_strings(obj)
    assert type(result) is list
    assert result == expected


@pytest.mark.parametrize(
    "obj, message",
    [
        (("a",), "('a',) is not a list."),
        ("ab", "ab is not a list."),
        (None, "None is not a list."),
        (["a", 3], "3 is neither a Path nor a str."),
        ([pathlib.PurePosixPath("p")], "p is neither a Path nor a str."),
    ],
)
def test_path_list_to_strings_refuses(obj, message, raises_exactly):
    with raises_exactly(ValueError, message):
        probe.path_list_to_strings(obj)


# ---------------------------------------------------------------------------------------------------------
# Scopes and submodules


def test_current_scope_name_outside_module_initialisation():
    # Boost.Python's current scope is None once no module body runs.
    with pytest.raises(AttributeError):
        probe.current_scope_name()


@pytest.fixture
def parent():
    module = types.ModuleType("fakeparent")
    yield module
    for name in [n for n in sys.modules if n.startswith("fakeparent.")]:
        del sys.modules[name]


def test_add_submodule_creates_and_registers(parent):
    child = probe.add_submodule(parent, "child")
    assert isinstance(child, types.ModuleType)
    assert child.__name__ == "fakeparent.child"
    assert sys.modules["fakeparent.child"] is child
    assert parent.child is child


def test_add_submodule_twice_gives_the_same_module(parent):
    first = probe.add_submodule(parent, "child")
    assert probe.add_submodule(parent, "child") is first
    assert parent.child is first


def test_add_submodule_reuses_an_existing_module(parent):
    existing = types.ModuleType("registered.elsewhere")
    sys.modules["fakeparent.other"] = existing
    assert probe.add_submodule(parent, "other") is existing
    assert existing.__name__ == "registered.elsewhere"
    assert parent.other is existing


def test_add_submodule_leaves_other_modules_alone(parent):
    probe.add_submodule(parent, "one")
    probe.add_submodule(parent, "two")
    assert parent.one is not parent.two
    assert {n for n in sys.modules if n.startswith("fakeparent.")} == {"fakeparent.one", "fakeparent.two"}


# ---------------------------------------------------------------------------------------------------------
# Bool vectors


def test_bool_vector_is_a_view_with_shared_memory():
    vector = probe.bool_vector()
    assert vector.dtype == np.bool_ and vector.shape == (4,)
    np.testing.assert_array_equal(vector, [True, False, True, False])
    assert vector.flags.writeable
    try:
        vector[1] = True
        np.testing.assert_array_equal(probe.bool_vector(), [True, True, True, False])
    finally:
        vector[1] = False
    np.testing.assert_array_equal(probe.bool_vector(), [True, False, True, False])


def test_bool_vector_is_a_copy_without_shared_memory():
    velkor.sharedMemory(False)
    first = probe.bool_vector()
    assert first.dtype == np.bool_
    np.testing.assert_array_equal(first, [True, False, True, False])
    first[1] = True
    second = probe.bool_vector()
    np.testing.assert_array_equal(second, [True, False, True, False])
    assert not np.shares_memory(first, second)


# ---------------------------------------------------------------------------------------------------------
# Index exception


@pytest.mark.parametrize(
    "args, message", [((4, 0, 3), "Index 4 out of range 0..3."), ((-1, 0, 0), "Index -1 out of range 0..0.")]
)
def test_exception_index(args, message, raises_exactly):
    # Translated to IndexError, so that Python's iteration protocol ends cleanly on indexed types.
    with raises_exactly(IndexError, message):
        probe.throw_index(*args)
