"""Sample models built from Python: structure (names, parents, supports, subtrees, coordinates) and flags."""
import numpy as np
import pytest

import velkor
from velkor import FrameType

ARM = ["shoulder1", "shoulder2", "shoulder3", "elbow", "wrist1", "wrist2"]
ARM_BODIES = ["shoulder1", "elbow", "wrist1", "upperarm", "lowerarm", "effector"]


def check_tree(m):
    """supports, subtrees and children follow from parents; coordinates follow from nqs and nvs."""
    parents = list(m.parents)
    for j in range(m.njoints):
        path, k = [j], j
        while k != 0:
            k = parents[k]
            path.insert(0, k)
        assert list(m.supports[j]) == path, j
        below = [k for k in range(m.njoints) if j in list(m.supports[k])]
        assert list(m.subtrees[j]) == below, j
        assert list(m.children[j]) == [k for k in range(1, m.njoints) if parents[k] == j], j
    nqs, nvs = list(m.nqs), list(m.nvs)
    assert sum(nqs) == m.nq and sum(nvs) == m.nv
    owning = [j for j in range(1, m.njoints) if nqs[j] > 0]
    assert [m.idx_qs[j] for j in owning] == list(np.cumsum([0] + [nqs[j] for j in owning])[:-1])
    assert [m.idx_vs[j] for j in owning] == list(np.cumsum([0] + [nvs[j] for j in owning])[:-1])
    assert m.nframes == len(m.frames)
    for j in range(1, m.njoints):  # entry 0 stands for the universe
        assert m.joints[j].id == j and m.joints[j].idx_q == m.idx_qs[j] and m.joints[j].nq == nqs[j], j


@pytest.mark.parametrize("mimic", [False, True])
def test_manipulator(mimic):
    m = velkor.buildSampleModelManipulator(mimic=mimic)
    n = 5 if mimic else 6
    assert (m.njoints, m.nq, m.nv, m.nvExtended) == (7, n, n, 6)
    assert list(m.names) == ["universe"] + [name + "_joint" for name in ARM]
    assert list(m.parents) == [0, 0, 1, 2, 3, 4, 5]
    assert list(m.idx_qs) == [0, 0, 1, 2, 3, 4, 4 if mimic else 5]
    assert list(m.nqs) == [0, 1, 1, 1, 1, 1, 0 if mimic else 1]
    assert (list(m.mimicking_joints), list(m.mimicked_joints)) == (([6], [5]) if mimic else ([], []))
    check_tree(m)
    for body in ARM_BODIES:
        assert m.existBodyName(body + "_body") and m.getBodyId(body + "_body") < m.nframes
        assert m.getFrameId(body + "_body", FrameType.BODY) == m.getBodyId(body + "_body")


def test_manipulator_defaults():
    assert velkor.buildSampleModelManipulator() == velkor.buildSampleModelManipulator(False)


@pytest.mark.parametrize("free_flyer", [True, False])
def test_humanoid(free_flyer):
    m = velkor.buildSampleModelHumanoid(using_free_flyer=free_flyer)
    root = 1 if free_flyer else 0
    names = ["universe"] + (["root_joint"] if free_flyer else [])
    for limb in ["rleg_", "lleg_"]:
        names += [limb + name + "_joint" for name in ARM]
    names += ["chest1_joint", "chest2_joint"]
    for limb in ["rarm_", "larm_"]:
        names += [limb + name + "_joint" for name in ARM]
    names += ["head1_joint", "head2_joint"]
    assert list(m.names) == names
    assert (m.njoints, m.nq, m.nv) == ((30, 35, 34) if free_flyer else (29, 28, 28))
    chest2 = m.getJointId("chest2_joint")
    parents = list(m.parents)
    assert parents[m.getJointId("rleg_shoulder1_joint")] == root
    assert parents[m.getJointId("lleg_shoulder1_joint")] == root
    assert parents[m.getJointId("chest1_joint")] == root
    for name in ["rarm_shoulder1_joint", "larm_shoulder1_joint", "head1_joint"]:
        assert parents[m.getJointId(name)] == chest2
    check_tree(m)
    for prefix in ["rleg_", "lleg_", "rarm_", "larm_"]:
        for body in ARM_BODIES:
            assert m.existBodyName(prefix + body + "_body")
    for body in ["chest1_body", "head2_body", "chest2_body"]:
        assert m.existBodyName(body)


def test_humanoid_defaults():
    assert velkor.buildSampleModelHumanoid() == velkor.buildSampleModelHumanoid(True)


@pytest.mark.parametrize("free_flyer,mimic", [(True, False), (False, False), (True, True), (False, True)])
def test_humanoid_random(free_flyer, mimic):
    m = velkor.buildSampleModelHumanoidRandom(free_flyer, mimic)
    njoints = 30 if free_flyer else 29
    nq = (35 if free_flyer else 28) - mimic
    nv = (34 if free_flyer else 28) - mimic
    assert (m.njoints, m.nq, m.nv) == (njoints, nq, nv)
    for limb in ["lleg", "rleg", "larm", "rarm"]:
        joints = [m.getJointId(f"{limb}{k}_joint") for k in range(1, 7)]
        assert all(j < m.njoints for j in joints)
        assert [m.parents[j] for j in joints[1:]] == joints[:-1]
        for k in range(1, 7):
            assert m.existBodyName(f"{limb}{k}_body")
    if mimic:
        assert list(m.mimicking_joints) == [m.getJointId("rarm6_joint")]
        assert list(m.mimicked_joints) == [m.getJointId("rarm5_joint")]
    check_tree(m)


def test_humanoid_random_keywords():
    m = velkor.buildSampleModelHumanoidRandom(using_free_flyer=False, mimic=False)
    assert m.njoints == 29 and not m.existJointName("root_joint")


@pytest.mark.parametrize("call", [lambda: velkor.buildSampleModelManipulator(free=True),
                                  lambda: velkor.buildSampleModelHumanoid("yes"),
                                  lambda: velkor.buildSampleModelHumanoidRandom(True, False, 1)])
def test_argument_errors(call, argument_error):
    with argument_error():
        call()


def test_docstrings():
    assert velkor.buildSampleModelManipulator.__doc__.strip().endswith(
        "Generate a (hard-coded) model of a simple manipulator.")
    doc = velkor.buildSampleModelHumanoidRandom.__doc__
    assert "random joint placements.\n" in doc and doc.endswith("Only meant for unit tests.")


def test_each_call_returns_an_independent_model():
    a, b = velkor.buildSampleModelManipulator(), velkor.buildSampleModelManipulator()
    a.name = "changed"
    a.armature[:] = 1.0
    assert b == velkor.buildSampleModelManipulator()


@pytest.mark.parametrize("build", [lambda: velkor.buildSampleModelManipulator(mimic=True),
                                   lambda: velkor.buildSampleModelHumanoidRandom(True, True),
                                   velkor.buildSampleModelHumanoid])
def test_cast_and_copies_of_sample_models(build):
    m = build()
    for c in (m.cast(), velkor.Model(m), m.copy()):
        assert c == m
    if m.mimicking_joints:
        j = m.mimicking_joints[0]
        cast = m.cast().joints[j]
        assert (cast.id, cast.idx_q, cast.idx_v, cast.idx_vExtended) == (
            m.joints[j].id, m.joints[j].idx_q, m.joints[j].idx_v, m.joints[j].idx_vExtended)
