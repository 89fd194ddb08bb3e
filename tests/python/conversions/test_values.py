"""Dense values passed to and returned from bound functions: which arrays are accepted, what the function
receives, and what comes back."""
import numpy as np
import pytest

import velkor
import vexil_probe as probe
from dense_types import ACCEPTED_DTYPES, BY_LABEL, MATRICES, REFUSED_DTYPES, TYPES, VECTORS

COLUMNS_MESSAGE = "The number of columns does not fit with the matrix type."
ROWS_MESSAGE = "The number of rows does not fit with the matrix type."
ELEMENTS_MESSAGE = "The number of elements does not fit with the vector type."


def dtype_id(dtype):
    dtype = np.dtype(dtype)
    return f"{dtype.num}-{dtype.name}"


def source_values(t, dtype):
    """Sample coefficients in `dtype`, negative ones included where the type can hold them."""
    shape = t.sample_shape
    values = np.arange(int(np.prod(shape))).reshape(shape)
    kind = np.dtype(dtype).kind
    if kind == "b":
        values = values % 2
    elif kind in "if":
        values = values - values.size // 2
    return values.astype(dtype)


# ---------------------------------------------------------------------------------------------------------
# Element types


@pytest.mark.parametrize("dtype", ACCEPTED_DTYPES, ids=dtype_id)
@pytest.mark.parametrize("t", TYPES, ids=repr)
def test_accepted_element_types_are_converted(t, dtype):
    source = source_values(t, dtype)
    result = t.function("echo")(source)
    assert result.dtype == t.dtype
    np.testing.assert_array_equal(result, source.astype(t.dtype))


@pytest.mark.parametrize(
    "t, dtype",
    # a type always reads its own element type (long double for MatrixXld)
    [pytest.param(t, d, id=f"{t}-{dtype_id(d)}") for t in TYPES for d in REFUSED_DTYPES if t.dtype != np.dtype(d)],
)
def test_refused_element_types(t, dtype, argument_error):
    with argument_error():
        t.function("echo")(t.sample(dtype=dtype))


@pytest.mark.parametrize(
    "label, source, expected",
    [
        ("VectorXd", np.array([2**64 - 1], dtype=np.uint64), [float(2**64 - 1)]),
        ("VectorXd", np.array([-(2**63)], dtype=np.int64), [-(2.0**63)]),
        ("VectorXd", np.array([-128, 127], dtype=np.int8), [-128.0, 127.0]),
        ("VectorXd", np.array([0.1], dtype=np.float32), [float(np.float32(0.1))]),
        ("VectorXd", np.array([True, False]), [1.0, 0.0]),
        ("VectorXb", np.array([0.0, 0.5, -2.0]), [False, True, True]),
        ("VectorXb", np.array([0, 3, 255], dtype=np.uint8), [False, True, True]),
        ("MatrixX3l", np.array([[1.9, -1.9, 2.5]]), [1, -1, 2]),
        ("MatrixX3l", np.array([[2**40, -1, 0]], dtype=np.int64), [2**40, -1, 0]),
        ("MatrixX3l", np.array([[4294967295, 0, 1]], dtype=np.uint32), [4294967295, 0, 1]),
    ],
)
def test_element_conversion(label, source, expected):
    result = BY_LABEL[label].function("echo")(source)
    np.testing.assert_array_equal(result, np.array(expected, dtype=BY_LABEL[label].dtype))


def test_long_double_keeps_its_precision():
    t = BY_LABEL["MatrixXld"]
    value = np.longdouble(1) + np.finfo(np.longdouble).eps
    assert value != np.float64(value)  # the test is meaningless where long double is double
    result = t.function("echo")(np.full((2, 2), value, dtype=np.longdouble))
    assert result.dtype == np.longdouble
    assert (result == value).all()


# ---------------------------------------------------------------------------------------------------------
# Shapes


def vector_shape_cases():
    cases = []
    for t in VECTORS:
        n = t.rows
        if n == 1:
            accepted = [(1,), (1, 1)]
            refused = [(1, 2), (2, 1), (1, 0), (0, 1), (0,), (2,)]
            misfit = []
        elif n is not None:
            accepted = [(n,), (n, 1)]
            refused = [(1, n), (n, 2), (3, 2), (2, 3), (n + 1,), (n - 1,), (n + 1, 1), (1, 1)]
            misfit = [(n, 0), (0, n)]
        else:
            accepted = [(5,), (5, 1), (1,), (1, 1), (0,)]
            refused = [(1, 5), (5, 2), (3, 2), (2, 3)]
            misfit = []
        for shape in accepted:
            cases.append(pytest.param(t, shape, (max(shape), 1), (max(shape),), id=f"{t}-{shape}"))
        for shape in refused:
            cases.append(pytest.param(t, shape, TypeError, None, id=f"{t}-{shape}-refused"))
        for shape in misfit:
            cases.append(pytest.param(t, shape, ELEMENTS_MESSAGE, None, id=f"{t}-{shape}-misfit"))
        cases.append(pytest.param(t, (), TypeError, None, id=f"{t}-0d-refused"))
        cases.append(pytest.param(t, (max(n or 2, 1), 1, 1), TypeError, None, id=f"{t}-3d-refused"))
    return cases


MATRIX_SHAPE_CASES = [
    # type, array shape, (rows, cols) received or error, NumPy shape of the result
    ("6x6", (6, 6), (6, 6), (6, 6)),
    ("6x6", (6,), COLUMNS_MESSAGE, None),
    ("6x6", (5,), ROWS_MESSAGE, None),
    ("6x6", (7,), ROWS_MESSAGE, None),
    ("6x6", (6, 5), TypeError, None),
    ("6x6", (5, 6), TypeError, None),
    ("6x6", (6, 1), TypeError, None),
    ("6xN", (6, 2), (6, 2), (6, 2)),
    ("6xN", (6,), (6, 1), (6,)),
    ("6xN", (6, 1), (6, 1), (6,)),
    ("6xN", (6, 0), (6, 0), (6, 0)),
    ("6xN", (5,), ROWS_MESSAGE, None),
    ("6xN", (7,), ROWS_MESSAGE, None),
    ("6xN", (0,), ROWS_MESSAGE, None),
    ("6xN", (5, 2), TypeError, None),
    ("6xN", (1, 6), TypeError, None),
    ("3xN", (3, 4), (3, 4), (3, 4)),
    ("3xN", (3,), (3, 1), (3,)),
    ("3xN", (3, 0), (3, 0), (3, 0)),
    ("3xN", (6,), ROWS_MESSAGE, None),
    ("3xN", (4, 3), TypeError, None),
    ("Matrix3d", (3, 3), (3, 3), (3, 3)),
    ("Matrix3d", (3,), COLUMNS_MESSAGE, None),
    ("Matrix3d", (4,), ROWS_MESSAGE, None),
    ("Matrix3d", (3, 4), TypeError, None),
    ("MatrixXd", (4, 2), (4, 2), (4, 2)),
    ("MatrixXd", (5,), (5, 1), (5,)),
    ("MatrixXd", (1, 3), (1, 3), (3,)),
    ("MatrixXd", (3, 1), (3, 1), (3,)),
    ("MatrixXd", (1, 1), (1, 1), (1, 1)),
    ("MatrixXd", (1,), (1, 1), (1, 1)),
    ("MatrixXd", (0, 0), (0, 0), (0, 0)),
    ("MatrixXd", (0, 4), (0, 4), (0, 4)),
    ("MatrixXld", (2, 5), (2, 5), (2, 5)),
    ("MatrixXld", (3,), (3, 1), (3,)),
    ("MatrixX3d", (4, 3), (4, 3), (4, 3)),
    ("MatrixX3d", (3,), (1, 3), (3,)),
    ("MatrixX3d", (1, 3), (1, 3), (3,)),
    ("MatrixX3d", (0, 3), (0, 3), (0, 3)),
    ("MatrixX3d", (4,), COLUMNS_MESSAGE, None),
    ("MatrixX3d", (1,), COLUMNS_MESSAGE, None),
    ("MatrixX3d", (4, 2), TypeError, None),
    ("MatrixX3d", (3, 4), TypeError, None),
    ("MatrixX3l", (2, 3), (2, 3), (2, 3)),
    ("MatrixX3l", (3,), (1, 3), (3,)),
    ("MatrixX3l", (6,), COLUMNS_MESSAGE, None),
]
MATRIX_SHAPE_CASES = [
    pytest.param(BY_LABEL[label], *rest, id=f"{label}-{rest[0]}") for label, *rest in MATRIX_SHAPE_CASES
] + [pytest.param(t, shape, TypeError, None, id=f"{t}-{shape}") for t in MATRICES for shape in [(), (3, 3, 3)]]


@pytest.mark.parametrize("t, shape, received, result_shape", vector_shape_cases() + MATRIX_SHAPE_CASES)
def test_shapes(t, shape, received, result_shape, argument_error, raises_exactly):
    array = np.arange(1, int(np.prod(shape)) + 1, dtype=np.float64).reshape(shape)
    for what in ("shape", "echo"):
        function = t.function(what)
        if received is TypeError:
            with argument_error():
                function(array)
        elif isinstance(received, str):
            with raises_exactly(RuntimeError, received):
                function(array)
    if isinstance(received, tuple):
        assert t.function("shape")(array) == received
        result = t.function("echo")(array)
        assert result.shape == result_shape
        np.testing.assert_array_equal(result, array.reshape(result_shape).astype(t.dtype))


@pytest.mark.parametrize("what", ["echo_base", "echo_eigenbase", "echo_plainbase"])
@pytest.mark.parametrize("t", TYPES, ids=repr)
def test_base_class_arguments(t, what, argument_error):
    function = t.function(what)
    source = source_values(t, np.int32)
    result = function(source)
    assert result.dtype == t.dtype
    np.testing.assert_array_equal(result, t.function("echo")(source))
    with argument_error():
        function(t.sample(dtype=np.complex128))


@pytest.mark.parametrize(
    "label, shape, message",
    [
        ("6x6", (6,), COLUMNS_MESSAGE),
        ("6xN", (5,), ROWS_MESSAGE),
        ("7x1", (7, 0), ELEMENTS_MESSAGE),
    ],
)
@pytest.mark.parametrize("what", ["echo_base", "echo_eigenbase", "echo_plainbase"])
def test_base_class_arguments_misfit(label, shape, message, what, raises_exactly):
    with raises_exactly(RuntimeError, message):
        BY_LABEL[label].function(what)(np.ones(shape))


# ---------------------------------------------------------------------------------------------------------
# Memory layouts


NON_CONTIGUOUS = [
    ("6x6", lambda: np.arange(36.0).reshape(6, 6).T),
    ("6x6", lambda: np.arange(72.0).reshape(6, 12)[:, ::2]),
    ("6x6", lambda: np.arange(36.0).reshape(6, 6)[::-1, ::-1]),
    ("6x1", lambda: np.arange(12.0)[::2]),
    ("6x1", lambda: np.arange(6.0)[::-1]),
    ("6x1", lambda: np.arange(12.0).reshape(6, 2)[:, 1:]),
    ("7x1", lambda: np.arange(21.0)[::3]),
    ("VectorXd", lambda: np.arange(20.0)[3::4]),
    ("VectorXd", lambda: np.arange(10.0).reshape(5, 2)[:, :1]),
    ("6xN", lambda: np.arange(36.0).reshape(6, 6)[:, 1::2]),
    ("3xN", lambda: np.arange(12.0).reshape(4, 3).T),
    ("MatrixXd", lambda: np.arange(30.0).reshape(5, 6)[::2, 1::2]),
    ("MatrixXd", lambda: np.asfortranarray(np.arange(12.0).reshape(3, 4))),
    ("Matrix3d", lambda: np.arange(9.0).reshape(3, 3).T[::-1]),
    ("MatrixX3d", lambda: np.arange(20.0).reshape(5, 4)[:, :3]),
    ("MatrixX3d", lambda: np.asfortranarray(np.arange(12.0).reshape(4, 3))),
    ("MatrixX3l", lambda: np.arange(20).reshape(4, 5)[:, ::2]),
    ("MatrixXld", lambda: np.arange(12.0).reshape(3, 4).T),
]


@pytest.mark.parametrize("label, make", NON_CONTIGUOUS, ids=[c[0] for c in NON_CONTIGUOUS])
@pytest.mark.parametrize("writeable", [True, False])
def test_layouts_convert_like_their_contiguous_copy(label, make, writeable):
    t = BY_LABEL[label]
    array = make()
    array.flags.writeable = writeable
    expected = np.ascontiguousarray(array)
    result = t.function("echo")(array)
    np.testing.assert_array_equal(result, expected.reshape(result.shape).astype(t.dtype))
    np.testing.assert_array_equal(result, t.function("echo")(expected))


@pytest.mark.parametrize("dtype", ["f8", "f4", "i4"])
def test_byte_swapped_arrays(dtype):
    source = np.arange(6).astype(np.dtype(dtype).newbyteorder())
    np.testing.assert_array_equal(BY_LABEL["6x1"].function("echo")(source), np.arange(6.0))


def test_field_of_a_packed_record_array():
    records = np.zeros(6, dtype=[("x", "f8"), ("tag", "i4")])
    records["x"] = np.arange(1.0, 7.0)
    records["tag"] = -1
    np.testing.assert_array_equal(BY_LABEL["6x1"].function("echo")(records["x"]), np.arange(1.0, 7.0))


# ---------------------------------------------------------------------------------------------------------
# Results


@pytest.mark.parametrize("shared", [True, False])
@pytest.mark.parametrize("t", TYPES, ids=repr)
def test_results_are_new_c_ordered_arrays(t, shared):
    velkor.sharedMemory(shared)
    source = t.sample()
    result = t.function("echo")(source)
    assert type(result) is np.ndarray
    assert result.dtype == t.dtype
    assert result.flags.c_contiguous and result.flags.owndata and result.flags.writeable
    assert not np.shares_memory(result, source)
    result[...] = 0
    np.testing.assert_array_equal(source, t.sample())


@pytest.mark.parametrize("shared", [True, False])
@pytest.mark.parametrize("t", TYPES, ids=repr)
def test_values_of_native_matrices_are_copies(t, shared):
    velkor.sharedMemory(shared)
    first = t.function("stored_value")()
    second = t.function("stored_value")()
    assert first.shape == t.stored_shape and first.dtype == t.dtype
    np.testing.assert_array_equal(first, t.storage_pattern(t.stored_shape))
    assert first.ctypes.data != t.function("stored_address")()
    assert first.flags.c_contiguous and first.flags.owndata
    assert not np.shares_memory(first, second)


# The bridge's copy of a native matrix into NumPy, from blocks of a rows x cols matrix whose coefficient (i, j)
# is 10 i + j: dense ones (one block copy, or one transposing pass between the two orders) and strided ones.
BLOCKS = [
    ("whole", (5, 4), (0, 0, 5, 4)),
    ("larger than a tile", (11, 9), (0, 0, 11, 9)),
    ("one row", (5, 4), (2, 0, 1, 4)),
    ("one column", (5, 4), (0, 3, 5, 1)),
    ("one element", (5, 4), (4, 3, 1, 1)),
    ("empty", (5, 4), (1, 1, 0, 0)),
    ("no columns", (5, 4), (1, 1, 3, 0)),
    ("whole columns", (5, 4), (0, 1, 5, 2)),
    ("whole rows", (5, 4), (1, 0, 3, 4)),
    ("interior", (11, 9), (2, 3, 6, 5)),
    ("part of a row", (5, 4), (3, 1, 1, 2)),
]


def expected_block(size, block):
    rows, cols = size
    r0, c0, nr, nc = block
    values = (10 * np.arange(rows)[:, None] + np.arange(cols)[None, :]).astype(np.float64)[r0 : r0 + nr, c0 : c0 + nc]
    return values.reshape(-1) if (nr == 1) != (nc == 1) else values  # one dimension of 1: a 1-D array


@pytest.mark.parametrize("label", ["MatrixXd", "RowMatrixXd"])
@pytest.mark.parametrize("size, block", [case[1:] for case in BLOCKS], ids=[case[0] for case in BLOCKS])
def test_matrix_copies_into_arrays(label, size, block):
    expected = expected_block(size, block)
    result = getattr(probe, "block_copy_" + label)(*size, *block)
    assert type(result) is np.ndarray and result.dtype == np.float64 and result.shape == expected.shape
    assert result.flags.c_contiguous and result.flags.owndata and result.flags.writeable
    np.testing.assert_array_equal(result, expected)
    for order in "CF":
        target = np.full(expected.shape, -1.0, order=order)
        getattr(probe, "block_into_" + label)(target, *size, *block)
        np.testing.assert_array_equal(target, expected)
