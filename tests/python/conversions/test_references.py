"""Reference arguments (modifiable and constant) and reference results: when the array is viewed in place,
when a temporary is used and written back, and how the shared-memory switch shapes reference results."""
import numpy as np
import pytest

import velkor
from dense_types import BY_LABEL, TYPES

COLUMNS_MESSAGE = "The number of columns does not fit with the matrix type."
ROWS_MESSAGE = "The number of rows does not fit with the matrix type."
ELEMENTS_MESSAGE = "The number of elements does not fit with the vector type."
SCALAR_MESSAGE = "Scalar conversion from Eigen to Numpy is not implemented."


def factor_for(t):
    return False if t.dtype == np.bool_ else 3


def scaled(array, factor):
    return (array * factor).astype(array.dtype)


def other_dtypes(t):
    return {
        "f": [np.int32, np.float32],
        "b": [np.uint8, np.float64],
        "i": [np.int32, np.float64],
    }.get(t.dtype.kind, [np.float64])


# ---------------------------------------------------------------------------------------------------------
# Modifiable reference arguments


@pytest.mark.parametrize("t", TYPES, ids=repr)
def test_modifiable_reference_refuses_read_only_arrays(t, argument_error):
    array = t.sample()
    array.flags.writeable = False
    with argument_error():
        t.function("scale")(array, factor_for(t))
    with argument_error():
        t.function("fill")(array)
    np.testing.assert_array_equal(array, t.sample())


@pytest.mark.parametrize("shared", [True, False])
@pytest.mark.parametrize("t", TYPES, ids=repr)
def test_modifiable_reference_views_its_own_layout(t, shared):
    # The shared-memory switch is about results; arguments are viewed whatever its state.
    velkor.sharedMemory(shared)
    array = t.sample()
    expected = scaled(array, factor_for(t))
    assert t.function("scale")(array, factor_for(t)) == array.ctypes.data
    np.testing.assert_array_equal(array, expected)


# (type, whole array, the slice of it that is passed, whether that slice is viewed in place)
LAYOUTS = [
    ("1x1", lambda: np.ones(1), lambda a: a, True),
    ("1x1", lambda: np.ones((1, 1)), lambda a: a, True),
    ("6x1", lambda: np.arange(1.0, 7.0).reshape(6, 1), lambda a: a, True),
    ("6x1", lambda: np.arange(1.0, 13.0), lambda a: a[::2], False),
    ("6x1", lambda: np.arange(1.0, 13.0), lambda a: a[1::2], False),
    ("6x1", lambda: np.arange(1.0, 7.0), lambda a: a[::-1], False),
    ("6x1", lambda: np.arange(1.0, 13.0).reshape(6, 2), lambda a: a[:, 1:], False),
    ("7x1", lambda: np.arange(1.0, 8.0).reshape(1, 7), lambda a: a[0], True),
    ("Vector3d", lambda: np.arange(1.0, 10.0), lambda a: a[2::3], False),
    ("VectorXd", lambda: np.arange(1.0, 11.0), lambda a: a[2:7], True),
    ("VectorXd", lambda: np.arange(1.0, 11.0).reshape(5, 2), lambda a: a[:, :1], False),
    ("VectorXb", lambda: np.ones(8, dtype=bool), lambda a: a[::2], False),
    ("6x6", lambda: np.arange(1.0, 37.0).reshape(6, 6), lambda a: a, False),
    ("6x6", lambda: np.arange(1.0, 37.0).reshape(6, 6), lambda a: a.T, True),
    ("6x6", lambda: np.arange(1.0, 73.0).reshape(6, 12), lambda a: a[:, ::2], False),
    ("6xN", lambda: np.arange(1.0, 7.0), lambda a: a, True),
    ("6xN", lambda: np.arange(1.0, 13.0).reshape(6, 2), lambda a: a, False),
    ("6xN", lambda: np.asfortranarray(np.arange(1.0, 25.0).reshape(6, 4)), lambda a: a[:, 1:3], True),
    ("3xN", lambda: np.arange(1.0, 13.0).reshape(4, 3), lambda a: a.T, True),
    ("Matrix3d", lambda: np.arange(1.0, 10.0).reshape(3, 3), lambda a: a, False),
    ("MatrixXd", lambda: np.arange(1.0, 7.0).reshape(2, 3), lambda a: a, False),
    ("MatrixXd", lambda: np.arange(1.0, 6.0).reshape(1, 5), lambda a: a, True),
    ("MatrixXd", lambda: np.arange(1.0, 31.0).reshape(5, 6), lambda a: a[::2, 1::2], False),
    ("MatrixXd", lambda: np.asfortranarray(np.arange(1.0, 21.0).reshape(4, 5)), lambda a: a[1:3, 1:4], False),
    ("MatrixXld", lambda: np.arange(1.0, 7.0, dtype=np.longdouble).reshape(2, 3), lambda a: a, False),
    ("MatrixX3d", lambda: np.arange(1.0, 4.0), lambda a: a, True),
    ("MatrixX3d", lambda: np.asfortranarray(np.arange(1.0, 13.0).reshape(4, 3)), lambda a: a, False),
    ("MatrixX3d", lambda: np.arange(1.0, 17.0).reshape(4, 4), lambda a: a[:, :3], False),
    ("MatrixX3d", lambda: np.arange(1.0, 19.0).reshape(6, 3), lambda a: a[1:4], True),
    ("MatrixX3l", lambda: np.asfortranarray(np.arange(1, 7).reshape(2, 3)), lambda a: a, False),
]
LAYOUT_IDS = [f"{c[0]}-{'view' if c[3] else 'temporary'}-{i}" for i, c in enumerate(LAYOUTS)]


@pytest.mark.parametrize("label, make, select, viewed", LAYOUTS, ids=LAYOUT_IDS)
def test_modifiable_reference_scales_in_place_or_writes_back(label, make, select, viewed):
    t = BY_LABEL[label]
    whole = make()
    expected = whole.copy()
    select(expected)[...] = scaled(select(expected), factor_for(t))
    array = select(whole)
    assert (t.function("scale")(array, factor_for(t)) == array.ctypes.data) is viewed
    np.testing.assert_array_equal(whole, expected)


@pytest.mark.parametrize("label, make, select, viewed", LAYOUTS, ids=LAYOUT_IDS)
def test_modifiable_reference_fill_follows_the_array_indices(label, make, select, viewed):
    # Coefficient (i, j) of the native matrix lands at index (i, j) of the array, whatever its layout.
    t = BY_LABEL[label]
    whole = np.zeros_like(make())
    array = select(whole)
    expected = np.zeros_like(whole)
    select(expected)[...] = t.storage_pattern(array.shape).astype(whole.dtype)
    t.function("fill")(array)
    np.testing.assert_array_equal(whole, expected)


@pytest.mark.parametrize(
    "t, dtype", [pytest.param(t, d, id=f"{t}-{np.dtype(d).name}") for t in TYPES for d in other_dtypes(t)]
)
def test_modifiable_reference_refuses_another_element_type(t, dtype, raises_exactly):
    array = t.sample(dtype=dtype)
    for call in (lambda: t.function("scale")(array, factor_for(t)), lambda: t.function("fill")(array)):
        with raises_exactly(RuntimeError, SCALAR_MESSAGE):
            call()
        np.testing.assert_array_equal(array, t.sample(dtype=dtype))


def test_modifiable_reference_takes_every_spelling_of_its_element_type():
    t = BY_LABEL["MatrixX3l"]
    array = np.zeros((2, 3), dtype=np.longlong)
    assert array.dtype == t.dtype
    t.function("fill")(array)
    np.testing.assert_array_equal(array, t.storage_pattern((2, 3)))


@pytest.mark.parametrize(
    "label, shape, message",
    [
        ("6xN", (5,), ROWS_MESSAGE),
        ("6xN", (7,), ROWS_MESSAGE),
        ("6x6", (6,), COLUMNS_MESSAGE),
        ("Matrix3d", (4,), ROWS_MESSAGE),
        ("MatrixX3d", (4,), COLUMNS_MESSAGE),
        ("7x1", (7, 0), ELEMENTS_MESSAGE),
        ("Vector3d", (0, 3), ELEMENTS_MESSAGE),
    ],
)
def test_modifiable_reference_misfit(label, shape, message, raises_exactly):
    t = BY_LABEL[label]
    array = np.ones(shape)
    with raises_exactly(RuntimeError, message):
        t.function("scale")(array, 2.0)
    np.testing.assert_array_equal(array, np.ones(shape))


# ---------------------------------------------------------------------------------------------------------
# Constant reference arguments


@pytest.mark.parametrize("writeable", [True, False])
@pytest.mark.parametrize("t", TYPES, ids=repr)
def test_constant_reference_views_its_own_layout(t, writeable):
    array = t.sample()
    array.flags.writeable = writeable
    address, value = t.function("const_ref")(array)
    assert address == array.ctypes.data
    np.testing.assert_array_equal(value, array)


CONST_COPIES = [
    ("6x1", lambda: np.arange(12.0)[::2]),
    ("6x1", lambda: np.arange(6, dtype=np.int32)),
    ("VectorXb", lambda: np.array([0.0, 1.0, 0.5])),
    ("6x6", lambda: np.arange(36.0).reshape(6, 6)),
    ("6x6", lambda: np.asfortranarray(np.arange(36, dtype=np.uint16).reshape(6, 6))),
    ("6xN", lambda: np.arange(12.0).reshape(6, 2)),
    ("MatrixXd", lambda: np.asfortranarray(np.arange(12.0, dtype=np.float32).reshape(3, 4))),
    ("MatrixXd", lambda: np.arange(30.0).reshape(5, 6)[::2, 1::2]),
    ("MatrixXld", lambda: np.asfortranarray(np.arange(6.0).reshape(2, 3))),
    ("MatrixX3d", lambda: np.asfortranarray(np.arange(12.0).reshape(4, 3))),
    ("MatrixX3l", lambda: np.arange(12, dtype=np.int8).reshape(4, 3)),
    ("MatrixX3l", lambda: np.arange(12.0).reshape(4, 3)),
]


@pytest.mark.parametrize("writeable", [True, False])
@pytest.mark.parametrize("label, make", CONST_COPIES, ids=[c[0] for c in CONST_COPIES])
def test_constant_reference_copies_other_arrays(label, make, writeable):
    t = BY_LABEL[label]
    array = make()
    array.flags.writeable = writeable
    before = array.copy()
    address, value = t.function("const_ref")(array)
    assert address != array.ctypes.data
    np.testing.assert_array_equal(value, before.astype(t.dtype))
    np.testing.assert_array_equal(array, before)


@pytest.mark.parametrize(
    "label, shape, message",
    [
        ("6xN", (5,), ROWS_MESSAGE),
        ("6x6", (6,), COLUMNS_MESSAGE),
        ("6x1", (6, 0), ELEMENTS_MESSAGE),
    ],
)
def test_constant_reference_misfit(label, shape, message, raises_exactly):
    with raises_exactly(RuntimeError, message):
        BY_LABEL[label].function("const_ref")(np.ones(shape))


@pytest.mark.parametrize("dtype", [np.complex128, np.float16, object])
def test_constant_reference_refuses_element_types(dtype, argument_error):
    with argument_error():
        BY_LABEL["MatrixXd"].function("const_ref")(np.ones((2, 2), dtype=dtype))


# ---------------------------------------------------------------------------------------------------------
# Reference results


def first_index(array):
    return (0,) * array.ndim


@pytest.mark.parametrize("t", TYPES, ids=repr)
def test_reference_results_are_views_with_shared_memory(t):
    address = t.function("stored_address")()
    expected = t.storage_pattern(t.stored_shape)
    view = t.function("stored")()
    const_view = t.function("stored_const")()
    for array in (view, const_view):
        assert array.shape == t.stored_shape and array.dtype == t.dtype
        assert array.ctypes.data == address
        assert array.flags.f_contiguous if t.order == "F" else array.flags.c_contiguous
        np.testing.assert_array_equal(array, expected)
    assert view.flags.writeable
    assert not const_view.flags.writeable
    with pytest.raises(ValueError):
        const_view[first_index(const_view)] = 0

    changed = np.logical_not(expected[first_index(expected)]) if t.dtype == np.bool_ else 100
    try:
        view[first_index(view)] = changed
        assert t.function("stored_value")()[first_index(view)] == changed
        assert const_view[first_index(const_view)] == changed
        assert t.function("stored")()[first_index(view)] == changed
    finally:
        view[...] = expected
    np.testing.assert_array_equal(t.function("stored_value")(), expected)


@pytest.mark.parametrize("t", TYPES, ids=repr)
def test_reference_results_are_copies_without_shared_memory(t):
    velkor.sharedMemory(False)
    address = t.function("stored_address")()
    expected = t.storage_pattern(t.stored_shape)
    copy = t.function("stored")()
    const_copy = t.function("stored_const")()
    for array in (copy, const_copy):
        assert array.shape == t.stored_shape and array.dtype == t.dtype
        assert array.ctypes.data != address
        np.testing.assert_array_equal(array, expected)
    assert not np.shares_memory(copy, const_copy)
    copy[...] = np.zeros_like(copy)
    np.testing.assert_array_equal(t.function("stored_value")(), expected)
    np.testing.assert_array_equal(const_copy, expected)


def test_switch_applies_to_later_results_only():
    t = BY_LABEL["6x1"]
    expected = t.storage_pattern(t.stored_shape)
    view = t.function("stored")()
    velkor.sharedMemory(False)
    copy = t.function("stored")()
    velkor.sharedMemory(True)
    try:
        view[0] = -1.0
        assert t.function("stored_value")()[0] == -1.0
        assert copy[0] == expected[0]
        copy[1] = -2.0
        assert t.function("stored_value")()[1] == expected[1]
    finally:
        view[...] = expected
