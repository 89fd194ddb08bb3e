"""The dense types the probe module binds, and sample arrays for them."""
import numpy as np

import velkor  # noqa: F401  -- registers the fixed-size types; imported before the probe
import vexil_probe as probe


class Dense:
    """One bound type: fixed rows/cols or None when dynamic, element dtype and storage order."""

    def __init__(self, label, rows, cols, dtype=np.float64, row_major=False):
        self.label = label
        self.rows = rows
        self.cols = cols
        self.dtype = np.dtype(dtype)
        self.order = "C" if row_major else "F"
        self.is_vector = cols == 1

    def __repr__(self):
        return self.label

    def function(self, what):
        return getattr(probe, what + "_" + self.label)

    @property
    def sample_shape(self):
        """A 2-D shape that fits (1-D for vectors), with more than one row and column for matrices."""
        if self.is_vector:
            return (self.rows or 5,)
        return (self.rows or 4, self.cols or 2)

    @property
    def stored_shape(self):
        """The NumPy shape of the probe's static value (dynamic dimensions: 4 rows, 2 columns)."""
        if self.is_vector:
            return (self.rows or 4,)
        return (self.rows or 4, self.cols or 2)

    def sample(self, dtype=None, order=None, shape=None):
        """Coefficients 1, 2, 3, ... in C order, of the type's dtype and storage order unless given."""
        shape = shape or self.sample_shape
        values = np.arange(1, int(np.prod(shape)) + 1).reshape(shape)
        return np.array(values, dtype=dtype or self.dtype, order=order or self.order)

    def storage_pattern(self, shape):
        """Coefficient k of the native storage order set to k + 1, laid out in `shape`."""
        size = int(np.prod(shape))
        return np.arange(1, size + 1).reshape(shape, order=self.order).astype(self.dtype)


TYPES = [
    Dense("1x1", 1, 1),
    Dense("6x6", 6, 6),
    Dense("6x1", 6, 1),
    Dense("7x1", 7, 1),
    Dense("6xN", 6, None),
    Dense("3xN", 3, None),
    Dense("MatrixXd", None, None),
    Dense("VectorXd", None, 1),
    Dense("VectorXb", None, 1, dtype=np.bool_),
    Dense("Vector3d", 3, 1),
    Dense("Vector4d", 4, 1),
    Dense("Matrix3d", 3, 3),
    Dense("MatrixXld", None, None, dtype=np.longdouble),
    Dense("MatrixX3d", None, 3, row_major=True),
    Dense("MatrixX3l", None, 3, dtype=np.int64, row_major=True),
]
BY_LABEL = {t.label: t for t in TYPES}
VECTORS = [t for t in TYPES if t.is_vector]
MATRICES = [t for t in TYPES if not t.is_vector]

# Element types every type reads (NumPy type numbers 0 to 12), and element types no type but its own reads.
ACCEPTED_DTYPES = [
    np.bool_, np.int8, np.uint8, np.int16, np.uint16, np.int32, np.uint32, np.int64, np.uint64,
    np.longlong, np.ulonglong, np.float32, np.float64,
]
REFUSED_DTYPES = [np.float16, np.longdouble, np.complex64, np.complex128, np.clongdouble, object]
