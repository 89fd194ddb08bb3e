"""skew, skewSquare and unSkew."""
import numpy as np
import pytest

import velkor

VECTORS = [np.zeros(3), np.array([1.0, 0, 0]), np.array([0.3, -1.2, 2.5]), np.array([-4.0, 1e-8, 7.0])]


@pytest.mark.parametrize("u", VECTORS)
@pytest.mark.parametrize("v", VECTORS[1:])
def test_skew_operators(u, v):
    x = np.array([0.7, -0.1, 0.4])
    U = velkor.skew(u)
    assert np.array_equal(U, -U.T) and np.allclose(U @ x, np.cross(u, x))
    assert np.array_equal(velkor.unSkew(U), u)
    S = velkor.skewSquare(u, v)
    assert np.allclose(S, velkor.skew(u) @ velkor.skew(v), atol=1e-14)
    assert np.allclose(S @ x, np.cross(u, np.cross(v, x)), atol=1e-14)


def test_unskew_discards_the_symmetric_part():
    A = np.array([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0], [7.0, 8.0, 9.0]])
    assert np.array_equal(velkor.unSkew(A + A.T), np.zeros(3))
    assert np.array_equal(velkor.unSkew(U=A), [(8 - 6) / 2, (3 - 7) / 2, (4 - 2) / 2])


def test_keywords_docstrings_and_sizes(argument_error):
    assert np.array_equal(velkor.skew(u=np.ones(3)), velkor.skew(np.ones(3)))
    assert np.array_equal(velkor.skewSquare(u=np.ones(3), v=np.ones(3)), velkor.skewSquare(np.ones(3), np.ones(3)))
    # Boost.Python indents every docstring line by four spaces.
    doc = velkor.skew.__doc__.replace("\n    ", "\n")
    assert "aka U = [u]x.\nParameters:\n\tu: the input vector of dimension 3" in doc
    assert "(i.e U = -U.T)of dimension 3x3" in velkor.unSkew.__doc__
    assert "Mathematically speacking" in velkor.unSkew.__doc__
    assert "\tv: the second input vector of dimension 3" in velkor.skewSquare.__doc__
    for f, args in [(velkor.skew, (np.ones(4),)), (velkor.unSkew, (np.ones((3, 4)),)),
                    (velkor.skewSquare, (np.ones(3),))]:
        with argument_error():
            f(*args)
