"""Coulomb friction cones, their duals and their vector classes."""

import copy
import gc
import math
import pickle

import numpy as np
import pytest

import velkor as vk


@pytest.mark.parametrize(
    "f, expected",
    [
        ((0, 0, 0), (0, 0, 0)),
        ((0, 0, -1), (0, 0, 0)),
        ((0, 0, 2), (0, 0, 2)),
        ((1, 0, 2), (1, 0, 2)),
        ((4, 0, -2), (0, 0, 0)),
        ((2, 0, 0), (0.4, 0, 0.8)),
        ((3, 4, 0), (0.6, 0.8, 2)),
    ],
)
def test_cone_projection(f, expected):
    cone = vk.CoulombFrictionCone(0.5)
    np.testing.assert_allclose(cone.project(np.array(f, float)), expected, atol=1e-15, err_msg=str(f))
    # The projection is idempotent and lands in the cone.
    p = cone.project(np.array(f, float))
    assert cone.isInside(p, 1e-12)
    np.testing.assert_allclose(cone.project(p), p, atol=1e-15)


@pytest.mark.parametrize(
    "v, expected",
    [((2, 0, 0), (1.6, 0, 0.8)), ((3, 4, 0), (2.4, 3.2, 2)), ((1, 0, -3), (0, 0, 0)), ((4, 0, 2), (4, 0, 2))],
)
def test_dual_cone_projection(v, expected):
    np.testing.assert_allclose(vk.DualCoulombFrictionCone(0.5).project(np.array(v, float)), expected, atol=1e-15)


def test_cone_operations():
    cone = vk.CoulombFrictionCone(0.5)
    assert cone.isInside(np.array([3.0, 4, 10]), 0)
    assert not cone.isInside(np.array([3.0, 4, 9.9]), 0)
    assert cone.isInside(np.array([3.0, 4, 9.9]), 0.1)
    assert not cone.isInside(np.array([0, 0, math.nan]), 1.0)
    assert vk.DualCoulombFrictionCone(0.5).isInside(np.array([4.0, 0, 2]), 0)
    np.testing.assert_allclose(cone.computeNormalCorrection(np.array([3.0, 4, 7])), [0, 0, 2.5])
    np.testing.assert_allclose(cone.computeRadialProjection(np.array([3.0, 4, 2])), [0.6, 0.8, 2])
    np.testing.assert_allclose(cone.computeRadialProjection(np.array([3.0, 4, -1])), [0, 0, 0])
    np.testing.assert_allclose(cone.computeRadialProjection(np.array([0.3, 0.4, 2])), [0.3, 0.4, 2])
    np.testing.assert_allclose(cone.weightedProject(np.array([2.0, 0, 0]), np.array([4.0, 4, 1])), [1, 0, 2])
    for f in ([2.0, 0, 0], [3.0, -4, 1], [0.1, 0.2, 3]):
        assert np.array_equal(cone.weightedProject(np.array(f), np.ones(3)), cone.project(np.array(f)))
    np.testing.assert_allclose(vk.CoulombFrictionCone(0).project(np.array([1.0, 0, 2])), [0, 0, 2])
    # The vector answers to its own name, the tolerance to "tolerance".
    assert cone.isInside(f=np.array([0.0, 0, 1]), tolerance=0.0)
    with pytest.raises(TypeError):
        cone.isInside(np.zeros(3))
    with pytest.raises(TypeError):
        vk.CoulombFrictionCone()
    with pytest.raises(TypeError):
        cone.project(np.zeros(2))


def test_cone_dual_comparison_and_copies():
    cone = vk.CoulombFrictionCone(0.5)
    dual = cone.dual()
    assert isinstance(dual, vk.DualCoulombFrictionCone) and dual.mu == 0.5
    assert dual.dual() == cone and not (dual.dual() != cone)
    assert not (dual == vk.CoulombFrictionCone(0.5)) and dual != vk.CoulombFrictionCone(0.5)
    assert vk.CoulombFrictionCone.dim() == cone.dim() == vk.DualCoulombFrictionCone.dim() == 3
    nan = vk.CoulombFrictionCone(math.nan)
    assert not (nan == nan) and nan != nan
    for c in (cone.copy(), copy.copy(cone), copy.deepcopy(cone), vk.CoulombFrictionCone(cone)):
        assert c == cone
        cone.mu = 0.7
        assert c.mu == 0.5
        cone.mu = 0.5
    cone.mu = -1.0
    assert cone.mu == -1.0
    assert pickle.loads(pickle.dumps(dual)) == dual


@pytest.fixture
def cones():
    return vk.StdVec_CoulombFrictionCone([vk.CoulombFrictionCone(mu) for mu in (0.1, 0.2, 0.3)])


def mus(vector):
    return [c.mu for c in vector]


def test_cone_vector_indexing(cones):
    assert cones[-1].mu == 0.3
    for bad, error, message in ((3, IndexError, "Index out of range"), (-4, IndexError, "Index out of range"),
                                ("a", TypeError, "Invalid index type"), (1.0, TypeError, "Invalid index type")):
        with pytest.raises(error, match=message):
            cones[bad]
    first = cones[0]
    first.mu = 0.7
    assert cones[0].mu == 0.7
    second = cones[1]
    del cones[1]
    assert second.mu == 0.2 and mus(cones) == [0.7, 0.3]
    with pytest.raises(IndexError, match="slice step size not supported."):
        cones[::1]
    with pytest.raises(TypeError, match="Attempting to append an invalid type"):
        cones.append(5)
    with pytest.raises(TypeError, match="Incompatible Data Type"):
        cones.extend([vk.CoulombFrictionCone(1.0), 5])
    assert mus(cones) == [0.7, 0.3]
    assert vk.CoulombFrictionCone(0.3) in cones and 5 not in cones
    assert vk.DualCoulombFrictionCone(0.3) not in cones


def test_cone_vector_lists_copies_and_pickling(cones):
    items = cones.tolist()
    items[0].mu = 0.9
    assert cones[0].mu == 0.9
    view = vk.StdVec_CoulombFrictionCone(cones).tolist()[2]
    gc.collect()  # the vector made for the view is gone but for the view's own reference
    assert view.mu == 0.3
    deep = cones.tolist(deep_copy=True)
    deep[1].mu = 5.0
    assert cones[1].mu == 0.2
    for c in (cones.copy(), copy.deepcopy(cones), vk.StdVec_CoulombFrictionCone(cones)):
        assert mus(c) == mus(cones)
    loaded = pickle.loads(pickle.dumps(cones))
    assert type(loaded) is vk.StdVec_CoulombFrictionCone and mus(loaded) == mus(cones)
    duals = vk.StdVec_DualCoulombFrictionCone(2, vk.DualCoulombFrictionCone(0.4))
    assert mus(pickle.loads(pickle.dumps(duals))) == [0.4, 0.4]
    with pytest.raises(TypeError):
        vk.StdVec_CoulombFrictionCone((vk.CoulombFrictionCone(0.1),))
