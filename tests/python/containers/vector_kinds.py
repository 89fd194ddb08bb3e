"""The vector classes under test: every class made by the vector template so far, one row each.

A row gives the class, a maker of distinct elements and the element equality. Later vector classes join
the shared tests with one row.
"""
import numpy as np
import velkor
import velkor_containers_probe as probe


def _bools(i):
    return np.array([i % 2 == 0, i % 3 == 0, True, i % 5 == 0][: 2 + i % 3])


def _matrix(i):
    return np.full((2, 2 + i % 3), float(i))


def _same_array(a, b):
    return np.asarray(a).shape == np.asarray(b).shape and np.array_equal(a, b)


def _same_list(a, b):
    return list(a) == list(b)


def _elements_or_empty_tuple(items):
    return items or ()


class VectorKind:
    def __init__(self, name, cls, make, same, arrays=False, plain=True, wrapped=False,
                 non_element="not an element", sequence=list):
        self.name, self.cls, self.make, self.same = name, cls, make, same
        self.non_element = non_element  # a value that no element converts from
        self.sequence = sequence  # builds the sequence of elements assigned to a slice
        self.arrays = arrays  # elements are NumPy arrays (element access by int index only)
        self.plain = plain  # standard allocator: has id and reserve
        self.wrapped = wrapped  # elements are instances of a wrapped class (proxies)

    def __repr__(self):
        return self.name


VECTOR_KINDS = [
    VectorKind("StdVec_VectorXb", velkor.StdVec_VectorXb, _bools, _same_array, arrays=True),
    VectorKind("StdVec_MatrixXs", velkor.StdVec_MatrixXs, _matrix, _same_array, arrays=True),
    VectorKind("StdVec_Point", probe.StdVec_Point, lambda i: probe.Point(i, i + 1, i + 2),
               lambda a, b: a == b, plain=False, wrapped=True),
    VectorKind("StdVec_Short", probe.StdVec_Short, lambda i: i + 1, lambda a, b: a == b),
    VectorKind("StdVec_Symmetric3", velkor.StdVec_Symmetric3, lambda i: velkor.Symmetric3(np.arange(6.0) + i),
               lambda a, b: a == b, plain=False, wrapped=True),
    VectorKind("StdVec_Force", velkor.StdVec_Force, lambda i: velkor.Force(np.arange(6.0) - i),
               lambda a, b: a == b, plain=False, wrapped=True),
    VectorKind("StdVec_Motion", velkor.StdVec_Motion, lambda i: velkor.Motion(np.arange(6.0) * i),
               lambda a, b: a == b, plain=False, wrapped=True),
    VectorKind("StdVec_SE3", velkor.StdVec_SE3, lambda i: velkor.SE3(velkor.exp3(np.array([0.1 * i, 0.2, -0.3])),
                                                                    np.array([i, i + 1.0, -i])),
               lambda a, b: a == b, plain=False, wrapped=True),
    VectorKind("StdVec_Inertia", velkor.StdVec_Inertia,
               lambda i: velkor.Inertia(i + 1.0, np.array([i, -i, 0.5]), np.diag([1.0, 2.0, 3.0 + i])),
               lambda a, b: a == b, plain=False, wrapped=True),
    VectorKind("StdVec_Index", velkor.StdVec_Index, lambda i: 2**63 + i, lambda a, b: a == b),
    # A list of integers is one element of a vector of index vectors: an empty slice value is a tuple.
    VectorKind("StdVec_IndexVector", velkor.StdVec_IndexVector, lambda i: velkor.StdVec_Index([i] * (1 + i % 3)),
               _same_list, sequence=_elements_or_empty_tuple),
    VectorKind("StdVec_StdString", velkor.StdVec_StdString, lambda i: f"name-{i}-\u00e9", lambda a, b: a == b,
               non_element=5),
    # Two values only: the elements that the shared cases need to tell apart are made unequal.
    VectorKind("StdVec_Bool", velkor.StdVec_Bool, lambda i: i >= 3, lambda a, b: a is b),
    VectorKind("StdVec_Scalar", velkor.StdVec_Scalar, lambda i: (-1) ** i * (i + 0.25), lambda a, b: a == b),
    VectorKind("StdVec_int", velkor.StdVec_int, lambda i: -1000 * (i + 1), lambda a, b: a == b),
    VectorKind("StdVec_StdVec_Int", velkor.StdVec_StdVec_Int, lambda i: velkor.StdVec_int([-i] * (1 + i % 3)),
               _same_list, sequence=_elements_or_empty_tuple),
    VectorKind("StdVec_JointModelVector", velkor.StdVec_JointModelVector,
               lambda i: velkor.JointModel(velkor.JointModelRevoluteUnaligned(np.array([1.0, i, 0.0]))),
               lambda a, b: a == b, plain=False, wrapped=True),
    VectorKind("StdVec_Frame", velkor.StdVec_Frame,
               lambda i: velkor.Frame(f"frame-{i}", i, i + 1, velkor.SE3(np.eye(3), np.array([i, 0.5, -i])),
                                      velkor.FrameType.BODY, velkor.Inertia(i + 1.0, np.zeros(3), np.eye(3))),
               lambda a, b: a == b, plain=False, wrapped=True),
    VectorKind("StdVec_JointDataVector", velkor.StdVec_JointDataVector,
               lambda i: velkor.JointData(velkor.JointDataRevoluteUnaligned(np.array([1.0, i, 0.0]))),
               lambda a, b: a == b, plain=False, wrapped=True),
    # Elements are read as tracked views, fixed-size ones (in the vector's buffer) as well as 6-row matrices.
    VectorKind("StdVec_Vector3", velkor.StdVec_Vector3, lambda i: np.array([i, -i, 0.5 * i]), _same_array,
               arrays=True, plain=False),
    VectorKind("StdVec_Matrix6", velkor.StdVec_Matrix6, lambda i: np.full((6, 6), float(i)), _same_array,
               arrays=True, plain=False),
    VectorKind("StdVec_Matrix6x", velkor.StdVec_Matrix6x, lambda i: np.full((6, 2 + i % 3), float(i)), _same_array,
               arrays=True, plain=False),
]


def make_vector(kind, n):
    return kind.cls([kind.make(i) for i in range(n)])


def assert_holds(kind, vector, expected):
    assert len(vector) == len(expected)
    for k, e in enumerate(expected):
        assert kind.same(vector[k], e), (kind, k)
