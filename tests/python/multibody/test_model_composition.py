"""Model composition: appending, reducing, common ancestors and mimic joints, against hand-built models."""
import numpy as np
import pytest

import velkor
from velkor import Frame, FrameType, Inertia, Model, SE3


def placement(i):
    return SE3(velkor.exp3(np.array([0.1 * i, -0.2, 0.3])), np.array([0.5, -i, 1.0]))


def body(i):
    return Inertia(1.0 + i, np.array([0.1, 0.0, -0.1 * i]), np.diag([1.0, 2.0, 1.0 + i]))


def chain(kinds, prefix="", parent=0, m=None):
    """Joints of `kinds` in a chain, joint k at placement(k) with body(k), a JOINT and a BODY frame each."""
    m = m if m is not None else Model()
    for k, kind in enumerate(kinds, start=1):
        name = f"{prefix}j{k}"
        parent = m.addJoint(parent, kind(), placement(k), name)
        m.appendBodyToJoint(parent, body(k), SE3.Identity())
        m.addJointFrame(parent, -1)
        m.addBodyFrame(name + "_body", parent, SE3.Identity(), -1)
    return m


def assert_same_kinematics(a, b):
    assert (a.njoints, a.nq, a.nv, a.nframes) == (b.njoints, b.nq, b.nv, b.nframes)
    assert list(a.names) == list(b.names) and list(a.parents) == list(b.parents)
    assert list(a.idx_qs) == list(b.idx_qs) and list(a.idx_vs) == list(b.idx_vs)
    assert [list(s) for s in a.supports] == [list(s) for s in b.supports]
    assert [list(s) for s in a.subtrees] == [list(s) for s in b.subtrees]
    for j in range(1, a.njoints):
        assert a.jointPlacements[j].isApprox(b.jointPlacements[j]), j
        assert a.inertias[j].isApprox(b.inertias[j]), j
        assert a.joints[j].shortname() == b.joints[j].shortname(), j
    for fa, fb in zip(a.frames, b.frames):
        assert (fa.name, fa.parentJoint, fa.type) == (fb.name, fb.parentJoint, fb.type), fa.name
        assert fa.placement.isApprox(fb.placement), fa.name


def test_append_model_equals_the_hand_built_model():
    A = chain([velkor.JointModelRX, velkor.JointModelRY])
    B = chain([velkor.JointModelRZ, velkor.JointModelPX], prefix="b_")
    f = A.getBodyId("j2_body")
    aMb = placement(7)
    result = velkor.appendModel(A, B, f, aMb)
    assert type(result) is Model

    expected = chain([velkor.JointModelRX, velkor.JointModelRY])
    first = expected.addJoint(2, velkor.JointModelRZ(), A.frames[f].placement * aMb * placement(1), "b_j1")
    expected.appendBodyToJoint(first, body(1), SE3.Identity())
    expected.addJointFrame(first, -1)
    expected.addBodyFrame("b_j1_body", first, SE3.Identity(), -1)
    second = expected.addJoint(first, velkor.JointModelPX(), placement(2), "b_j2")
    expected.appendBodyToJoint(second, body(2), SE3.Identity())
    expected.addJointFrame(second, -1)
    expected.addBodyFrame("b_j2_body", second, SE3.Identity(), -1)
    assert_same_kinematics(result, expected)


def test_append_model_keywords_and_independence():
    A, B = chain([velkor.JointModelRX]), chain([velkor.JointModelRY], prefix="b_")
    result = velkor.appendModel(modelA=A, modelB=B, frame_in_modelA=0, aMb=SE3.Identity())
    result.name = "changed"
    result.addJoint(0, velkor.JointModelRX(), SE3.Identity(), "extra")
    assert A == chain([velkor.JointModelRX]) and B == chain([velkor.JointModelRY], prefix="b_")


@pytest.mark.parametrize("frame,B,error", [
    (99, lambda: chain([velkor.JointModelRY], prefix="b_"), IndexError),
    (0, lambda: chain([velkor.JointModelRY]), ValueError),  # joint names clash
])
def test_append_model_failures(frame, B, error):
    A = chain([velkor.JointModelRX])
    with pytest.raises(error):
        velkor.appendModel(A, B(), frame, SE3.Identity())
    assert A == chain([velkor.JointModelRX])


def test_append_model_frame_keyword_of_the_docstring_is_no_keyword(argument_error):
    with argument_error():
        velkor.appendModel(modelA=Model(), modelB=Model(), frameInModelA=0, aMb=SE3.Identity())


def test_reduced_model_equals_the_hand_built_model():
    kinds = [velkor.JointModelRX, velkor.JointModelRY, velkor.JointModelRZ]
    m = chain(kinds)
    q = np.array([0.1, 0.4, -0.2])
    reduced = velkor.buildReducedModel(m, [2], q)
    assert type(reduced) is Model and (reduced.njoints, reduced.nq) == (3, 2)
    assert list(reduced.names) == ["universe", "j1", "j3"] and list(reduced.parents) == [0, 0, 1]
    # Joint 2 at q[1] becomes a fixed placement between joints 1 and 3; its body joins joint 1.
    locked = placement(2) * velkor.exp6(velkor.Motion(np.array([0, 0, 0, 0, q[1], 0])))
    assert reduced.jointPlacements[2].isApprox(locked * placement(3))
    assert reduced.inertias[1].isApprox(body(1) + locked.act(body(2)))
    assert reduced.inertias[2].isApprox(body(3))
    assert reduced.existFrame("j2", FrameType.FIXED_JOINT) and not reduced.existFrame("j2", FrameType.JOINT)
    assert reduced.existBodyName("j2_body")
    f = reduced.frames[reduced.getBodyId("j2_body")]
    assert f.parentJoint == 1 and f.placement.isApprox(locked)


@pytest.mark.parametrize("locked", [[], [1, 2, 3], [3, 1], velkor.StdVec_Index([2])])
def test_reduced_model_sizes(locked):
    m = chain([velkor.JointModelRX, velkor.JointModelRY, velkor.JointModelRZ])
    reduced = velkor.buildReducedModel(model=m, list_of_joints_to_lock=locked, reference_configuration=np.zeros(3))
    kept = 3 - len(set(locked))
    assert (reduced.njoints, reduced.nq, reduced.nv) == (kept + 1, kept, kept)
    assert m == chain([velkor.JointModelRX, velkor.JointModelRY, velkor.JointModelRZ])


@pytest.mark.parametrize("locked,q,error", [
    ([1], np.zeros(2), ValueError),  # wrong configuration size
    ([4], np.zeros(3), IndexError),
    ([0], np.zeros(3), IndexError),  # the universe cannot be locked
])
def test_reduced_model_failures(locked, q, error):
    m = chain([velkor.JointModelRX, velkor.JointModelRY, velkor.JointModelRZ])
    with pytest.raises(error):
        velkor.buildReducedModel(m, locked, q)


def test_reduced_model_refuses_a_negative_index():
    with pytest.raises(OverflowError):
        velkor.buildReducedModel(chain([velkor.JointModelRX]), [-1], np.zeros(1))


@pytest.mark.parametrize("j1,j2,expected", [(6, 6, (6, 6, 6)), (3, 6, (3, 3, 3)), (6, 0, (0, 0, 0)),
                                            (2, 5, (2, 2, 2))])
def test_common_ancestor_in_a_chain(j1, j2, expected):
    assert velkor.findCommonAncestor(velkor.buildSampleModelManipulator(), j1, j2) == expected


def test_common_ancestor_across_limbs():
    m = velkor.buildSampleModelHumanoid()
    a, b = m.getJointId("rleg_elbow_joint"), m.getJointId("larm_wrist1_joint")
    ancestor, i1, i2 = velkor.findCommonAncestor(model=m, joint1_id=a, joint2_id=b)
    assert ancestor == m.getJointId("root_joint")
    assert m.supports[a][i1] == ancestor and m.supports[b][i2] == ancestor


@pytest.mark.parametrize("j1,j2", [(7, 1), (1, 7)])
def test_common_ancestor_out_of_range(j1, j2):
    with pytest.raises(IndexError):
        velkor.findCommonAncestor(velkor.buildSampleModelManipulator(), j1, j2)


def test_transform_joint_into_mimic():
    m = velkor.buildSampleModelManipulator()
    result = velkor.transformJointIntoMimic(m, 5, 6, 2.5, 0.75)
    assert m == velkor.buildSampleModelManipulator()
    assert velkor.buildSampleModelManipulator(mimic=True) == result
    assert (result.nq, result.nv) == (5, 5)
    assert list(result.mimicking_joints) == [6] and list(result.mimicked_joints) == [5]


@pytest.mark.parametrize("mimicked,mimicking,error", [(6, 5, ValueError), (1, 9, IndexError)])
def test_transform_joint_into_mimic_failures(mimicked, mimicking, error):
    with pytest.raises(error):
        velkor.transformJointIntoMimic(velkor.buildSampleModelManipulator(), mimicked, mimicking, 1.0, 0.0)
