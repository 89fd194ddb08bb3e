"""Model: properties, references into the model, look-ups, building, checked setters, equality, cast, copies
and text form."""
import copy
import gc

import numpy as np
import pytest

import velkor
from velkor import Frame, FrameType, Inertia, Model, SE3


def arm():
    """universe -> j1 (RX) -> j2 (PY) and universe -> j3 (free flyer), each with JOINT and BODY frames."""
    m = Model()
    m.name = "arm"
    for parent, joint, name in [(0, velkor.JointModelRX(), "j1"), (1, velkor.JointModelPY(), "j2"),
                                (0, velkor.JointModelFreeFlyer(), "j3")]:
        j = m.addJoint(parent, joint, SE3.Identity(), name)
        m.appendBodyToJoint(j, Inertia(1.0 + j, np.zeros(3), np.eye(3)), SE3.Identity())
        m.addJointFrame(j, -1)
        m.addBodyFrame(name + "_body", j, SE3.Identity(), -1)
    return m


# --- properties ------------------------------------------------------------------------------------------

def test_default_model():
    m = Model()
    assert (m.nq, m.nv, m.nvExtended, m.njoints, m.nbodies, m.nframes) == (0, 0, 0, 1, 1, 1)
    assert list(m.names) == ["universe"] and list(m.parents) == [0]
    assert m.frames[0].name == "universe" and m.frames[0].type == FrameType.FIXED_JOINT


def test_sizes_and_tables_of_a_built_model():
    m = arm()
    assert (m.nq, m.nv, m.njoints, m.nbodies, m.nframes) == (9, 8, 4, 4, 7)
    assert list(m.parents) == [0, 0, 1, 0]
    assert list(m.idx_qs) == [0, 0, 1, 2] and list(m.nqs) == [0, 1, 1, 7]
    assert list(m.idx_vs) == [0, 0, 1, 2] and list(m.nvs) == [0, 1, 1, 6]
    assert [list(c) for c in m.children] == [[1, 3], [2], [], []]
    assert [list(s) for s in m.supports] == [[0], [0, 1], [0, 1, 2], [0, 3]]
    assert [list(s) for s in m.subtrees] == [[0, 1, 2, 3], [1, 2], [2], [3]]
    assert m.armature.shape == (8,) and m.lowerPositionLimit.shape == (9,)
    assert m.inertias[2].mass == 3.0


PROPERTY_CLASSES = [("inertias", "StdVec_Inertia"), ("jointPlacements", "StdVec_SE3"),
                    ("joints", "StdVec_JointModelVector"), ("idx_qs", "StdVec_int"), ("nqs", "StdVec_int"),
                    ("idx_vs", "StdVec_int"), ("nvs", "StdVec_int"), ("idx_vExtendeds", "StdVec_int"),
                    ("nvExtendeds", "StdVec_int"), ("parents", "StdVec_Index"), ("children", "StdVec_IndexVector"),
                    ("names", "StdVec_StdString"), ("referenceConfigurations", "StdMap_String_VectorXd"),
                    ("frames", "StdVec_Frame"), ("supports", "StdVec_IndexVector"),
                    ("mimic_joint_supports", "StdVec_IndexVector"), ("subtrees", "StdVec_IndexVector"),
                    ("mimicking_joints", "StdVec_Index"), ("mimicked_joints", "StdVec_Index"), ("gravity", "Motion")]


@pytest.mark.parametrize("prop,cls", PROPERTY_CLASSES)
def test_reference_properties_keep_the_model_alive(prop, cls):
    m = arm()
    value = getattr(m, prop)
    assert type(value).__name__ == cls
    del m
    gc.collect()
    assert value is not None and (len(value) >= 0 if hasattr(value, "__len__") else True)


@pytest.mark.parametrize("prop", ["nq", "nv", "nvExtended", "njoints", "nbodies", "nframes", "inertias", "joints",
                                  "names", "parents", "children", "idx_qs", "nqs", "idx_vs", "nvs"])
def test_read_only_properties(prop):
    m = arm()
    with pytest.raises(AttributeError):
        setattr(m, prop, getattr(m, prop))


@pytest.mark.parametrize("prop,change,read", [
    ("names", lambda v: v.__setitem__(1, "renamed"), lambda m: m.names[1] == "renamed"),
    ("parents", lambda v: v.__setitem__(2, 0), lambda m: m.parents[2] == 0),
    ("idx_qs", lambda v: v.__setitem__(1, 5), lambda m: m.idx_qs[1] == 5),
    ("frames", lambda v: setattr(v[1], "name", "renamed"), lambda m: m.frames[1].name == "renamed"),
    ("gravity", lambda v: setattr(v, "linear", np.ones(3)), lambda m: np.array_equal(m.gravity.linear, np.ones(3))),
])
def test_changes_through_references_reach_the_model(prop, change, read):
    m = arm()
    change(getattr(m, prop))
    assert read(m)


def test_name_is_a_copy():
    m = arm()
    name = m.name
    m.name = "other"
    assert name == "arm" and m.name == "other"


def test_gravity981():
    for owner in (Model, Model()):
        g = owner.gravity981
        assert np.array_equal(g, [0.0, 0.0, -9.81])
        g[2] = 0.0  # a new array at each read: the next read is unchanged
        assert g[2] == 0.0
    assert Model.gravity981[2] == -9.81
    with pytest.raises(AttributeError):
        Model().gravity981 = np.zeros(3)


def test_std_vec_double_is_std_vec_scalar():
    assert velkor.StdVec_Double is velkor.StdVec_Scalar


# --- parameter vectors: views, checked setters ---------------------------------------------------------

VECTORS = [("armature", "nv"), ("rotorInertia", "nv"), ("rotorGearRatio", "nv"), ("friction", "nv"),
           ("damping", "nv"), ("effortLimit", "nv"), ("velocityLimit", "nv"), ("lowerPositionLimit", "nq"),
           ("upperPositionLimit", "nq")]


@pytest.mark.parametrize("prop,size", VECTORS)
def test_parameter_vector_setters_check_sizes(prop, size):
    m = arm()
    n = getattr(m, size)
    before = getattr(m, prop).copy()
    with pytest.raises(ValueError, match=f"^wrong argument size: expected {n}, got 3\nhint: "):
        setattr(m, prop, np.ones(3))
    assert np.array_equal(getattr(m, prop), before)
    setattr(m, prop, np.arange(n, dtype=float))
    assert np.array_equal(getattr(m, prop), np.arange(n))


@pytest.mark.parametrize("shared", [True, False])
def test_parameter_vector_views(shared):
    velkor.sharedMemory(shared)
    m = arm()
    view = m.lowerPositionLimit
    view[0] = -0.5
    assert bool(m.lowerPositionLimit[0] == -0.5) == shared


def test_views_survive_the_growth_of_the_model():
    m = arm()
    armature, limit = m.armature, m.lowerPositionLimit
    armature[:] = 7.0
    m.addJoint(0, velkor.JointModelRZ(), SE3.Identity(), "j4")
    m.armature = np.zeros(m.nv)
    # The views keep the values they showed and no longer reach the model.
    assert np.array_equal(armature, np.full(8, 7.0)) and limit.shape == (9,)
    with pytest.raises(ValueError, match="read-only"):  # a write would be lost: it raises
        armature[0] = 1.0
    assert m.armature[0] == 0.0 and m.armature.shape == (9,)


def test_reference_configurations_need_nq_entries():
    m = arm()
    configurations = velkor.StdMap_String_VectorXd()
    configurations["zero"] = np.zeros(9)
    m.referenceConfigurations = configurations
    assert np.array_equal(m.referenceConfigurations["zero"], np.zeros(9))
    configurations["short"] = np.zeros(2)
    with pytest.raises(ValueError, match="^wrong argument size: expected 9, got 2"):
        m.referenceConfigurations = configurations
    assert len(m.referenceConfigurations) == 1 and "short" not in m.referenceConfigurations


def test_reference_configurations_grow_with_the_model():
    m = arm()
    m.referenceConfigurations["zero"] = np.ones(9)
    view = m.referenceConfigurations["zero"]
    m.addJoint(0, velkor.JointModelRY(), SE3.Identity(), "j4")
    assert m.referenceConfigurations["zero"].shape == (10,) and view.shape == (9,)


@pytest.mark.parametrize("prop,bad,error", [
    ("jointPlacements", lambda m: [SE3.Identity()] * (m.njoints + 1), ValueError),
    ("supports", lambda m: [[0]] * (m.njoints - 1), ValueError),
    ("subtrees", lambda m: [[0]] * (m.njoints - 1) + [[m.njoints]], IndexError),
    ("mimic_joint_supports", lambda m: [[0]] * (m.njoints + 2), ValueError),
    ("mimicking_joints", lambda m: [1], ValueError),
    ("frames", lambda m: list(m.frames) + [Frame("f", m.njoints, SE3.Identity(), FrameType.OP_FRAME)], IndexError),
    ("frames", lambda m: [Frame("f", 0, 5, SE3.Identity(), FrameType.OP_FRAME)], IndexError),
])
def test_table_setters_check_sizes_and_indexes(prop, bad, error):
    m = arm()
    before = Model(m)
    with pytest.raises(error):
        setattr(m, prop, bad(m))
    assert m == before and [list(s) for s in m.supports] == [list(s) for s in before.supports]


def test_table_setters_accept_consistent_values():
    m = arm()
    m.jointPlacements = [SE3.Identity()] * m.njoints
    m.subtrees = m.subtrees
    frames = list(m.frames)[:3]
    m.frames = frames
    assert m.nframes == 3 and len(m.frames) == 3
    m.gravity = velkor.Motion.Zero()
    assert m.gravity == velkor.Motion.Zero()


# --- look-ups --------------------------------------------------------------------------------------------

def twin_frames():
    m = Model()
    m.addFrame(Frame("twin", 0, 0, SE3.Identity(), FrameType.BODY), False)
    m.addFrame(Frame("twin", 0, 0, SE3.Identity(), FrameType.JOINT), False)
    return m


@pytest.mark.parametrize("call,expected", [
    (lambda m: m.getFrameId("twin", FrameType.BODY), 1),
    (lambda m: m.getBodyId("twin"), 1),
    (lambda m: m.getFrameId("twin", FrameType.JOINT), 2),
    (lambda m: m.existFrame("twin", FrameType.SENSOR), False),
    (lambda m: m.existFrame("twin"), True),
    (lambda m: m.existBodyName("twin"), True),
    (lambda m: m.getFrameId("missing"), 3),  # the number of frames
    (lambda m: m.getFrameId("universe", FrameType.SENSOR), 3),
    (lambda m: m.getFrameId("Twin"), 3),
    (lambda m: m.getFrameId(""), 3),
    (lambda m: m.existFrame("missing"), False),
    (lambda m: m.getJointId("missing"), 1),  # the number of joint names
    (lambda m: m.getJointId("universe"), 0),
    (lambda m: m.existJointName("universe"), True),
    (lambda m: m.existJointName("Universe"), False),
])
def test_look_ups(call, expected):
    assert call(twin_frames()) == expected


@pytest.mark.parametrize("call,mask", [(lambda m: m.getFrameId("twin"), 31), (lambda m: m.getBodyId("dup"), 8)])
def test_ambiguous_look_ups(call, mask, raises_exactly):
    m = twin_frames()
    m.addFrame(Frame("dup", 0, 0, SE3.Identity(), FrameType.BODY), False)
    m.addFrame(Frame("dup", 0, 0, SE3.Identity(), FrameType.BODY), False)
    name = "twin" if mask == 31 else "dup"
    with raises_exactly(ValueError, 'Several frames match the filter - please specify the FrameType '
                                    f'(name="{name}", type="{mask}")'):
        call(m)


def test_frames_of_no_kind_are_never_found():
    m = Model()
    m.addFrame(Frame("none", 0, 0, SE3.Identity(), FrameType.BODY), False)
    m.frames[1].__setstate__(("none", 0, 0, SE3.Identity(), 0))
    assert m.getFrameId("none") == m.nframes and not m.existFrame("none") and not m.existBodyName("none")


def test_a_missing_frame_index_is_not_used_as_an_index():
    m = arm()
    f = m.getFrameId("missing")
    assert f == len(m.frames)
    with pytest.raises(IndexError, match="Index out of range"):
        m.frames[f]
    with pytest.raises(IndexError):
        m.addBodyFrame("b", 1, SE3.Identity(), f)


@pytest.mark.parametrize("call", [lambda m: m.getFrameId(3), lambda m: m.getFrameId("a", 8),
                                  lambda m: m.existFrame("a", 1)])
def test_look_up_argument_types(call, argument_error):
    with argument_error():
        call(arm())


# --- building ----------------------------------------------------------------------------------------------

@pytest.mark.parametrize("extra", [[], ["e", "v", "lo", "hi"], ["e", "v", "lo", "hi", "f", "d"]])
def test_add_joint_forms(extra):
    m = Model()
    values = {"e": np.full(1, 5.0), "v": np.full(1, 6.0), "lo": np.full(1, -1.0), "hi": np.full(1, 1.0),
              "f": np.full(1, 0.1), "d": np.full(1, 0.2)}
    j = m.addJoint(0, velkor.JointModelRY(), SE3.Identity(), "j", *[values[k] for k in extra])
    assert j == 1 and type(j) is int and m.nq == 1
    if extra:
        assert m.effortLimit[0] == 5.0 and m.upperPositionLimit[0] == 1.0
    if len(extra) == 6:
        assert m.damping[0] == 0.2


def test_add_joint_by_keywords_and_seven_arguments(argument_error):
    m = Model()
    m.addJoint(parent_id=0, joint_model=velkor.JointModelRY(), joint_placement=SE3.Identity(), joint_name="j",
               max_effort=np.ones(1), max_velocity=np.ones(1), min_config=np.zeros(1), max_config=np.ones(1))
    with argument_error():
        m.addJoint(0, velkor.JointModelRY(), SE3.Identity(), "k", np.ones(1), np.ones(1))


@pytest.mark.parametrize("call,error", [
    (lambda m: m.addJoint(9, velkor.JointModelRX(), SE3.Identity(), "x"), IndexError),
    (lambda m: m.addJoint(-1, velkor.JointModelRX(), SE3.Identity(), "x"), OverflowError),
    (lambda m: m.addJoint(0, velkor.JointModelRX(), SE3.Identity(), "x", np.ones(2), np.ones(1), np.ones(1),
                          np.ones(1)), ValueError),
    (lambda m: m.addJoint(0, velkor.JointModelRX(), SE3.Identity(), "x", np.ones(1), np.ones(1), np.ones(1),
                          np.ones(1), np.ones(1), np.ones(3)), ValueError),
    (lambda m: m.addJointFrame(9), IndexError),
    (lambda m: m.addJointFrame(1, 99), IndexError),
    (lambda m: m.appendBodyToJoint(9, Inertia.Zero(), SE3.Identity()), IndexError),
    (lambda m: m.addBodyFrame("b", 9, SE3.Identity(), 0), IndexError),
    (lambda m: m.addFrame(Frame("f", 9, SE3.Identity(), FrameType.OP_FRAME)), IndexError),
    (lambda m: m.addFrame(Frame("f", 0, 99, SE3.Identity(), FrameType.OP_FRAME)), IndexError),
])
def test_bad_edits_leave_the_model_unchanged(call, error):
    m = arm()
    before = Model(m)
    with pytest.raises(error):
        call(m)
    assert m == before

# Supports edited to ones that do not end with their own joint (the setter checks only the indexes): every
# edit checks the entries of the joint it touches.
@pytest.mark.parametrize("supports,call", [
    ([0, 1], lambda m: m.addJoint(2, velkor.JointModelRX(), SE3.Identity(), "x")),
    ([0, 1], lambda m: m.addJointFrame(2)),
    ([0, 1], lambda m: m.addBodyFrame("b", 2, SE3.Identity(), -1)),
])
def test_edits_refuse_supports_that_do_not_fit_their_joint(supports, call):
    m = arm()
    tables = m.supports
    tables[2] = velkor.StdVec_Index(supports)
    m.supports = tables
    before = Model(m)
    with pytest.raises(ValueError, match=r"The joint tables of the model do not match its number of joints "
                                         rf"\(njoints = {m.njoints}\)"):
        call(m)
    assert m == before and m.nframes == before.nframes



def test_editing_results():
    m = arm()
    assert m.appendBodyToJoint(1, Inertia.Zero(), SE3.Identity()) is None
    f = m.addJointFrame(1)
    assert m.frames[f].parentFrame == 0 and m.frames[f].type == FrameType.JOINT
    Y = Inertia(2.0, np.zeros(3), np.eye(3))
    mass = m.inertias[1].mass
    m.addFrame(Frame("op", 1, 0, SE3.Identity(), FrameType.OP_FRAME, Y))
    assert m.inertias[1].mass == mass + 2.0
    m.addFrame(Frame("op2", 1, 0, SE3.Identity(), FrameType.OP_FRAME, Y), append_inertia=False)
    assert m.inertias[1].mass == mass + 2.0 and m.nframes == len(m.frames)


@pytest.mark.parametrize("joint,config,tangent", [
    (lambda: velkor.JointModelFreeFlyer(), [True] * 3 + [False] * 4, [True] * 3 + [False] * 3),
    (lambda: velkor.JointModelHX(), [True], [True]),
    (lambda: velkor.JointModelUniversal(np.array([1.0, 0, 0]), np.array([0, 1.0, 0])), [True] * 2, [True] * 2),
    (lambda: velkor.JointModelRUBZ(), [False, False], [False]),
    (lambda: velkor.JointModelSpherical(), [False] * 4, [False] * 3),
    (lambda: velkor.JointModelPlanar(), [True, True, False, False], [True, True, False]),
])
def test_configuration_limit_flags(joint, config, tangent):
    m = Model()
    assert list(m.hasConfigurationLimit()) == [] and list(m.hasConfigurationLimitInTangent()) == []
    m.addJoint(0, joint(), SE3.Identity(), "j")
    flags = m.hasConfigurationLimit()
    assert type(flags).__name__ == "StdVec_Bool"
    assert list(flags) == config and list(m.hasConfigurationLimitInTangent()) == tangent


# --- equality, cast, copies, text --------------------------------------------------------------------------

@pytest.mark.parametrize("make", [lambda m: m.cast(), lambda m: Model(m), lambda m: Model(clone=m),
                                  lambda m: m.copy(), copy.copy, copy.deepcopy, lambda m: m.__deepcopy__({})])
def test_copies_are_equal_and_independent(make):
    m = arm()
    c = make(m)
    assert c == m and not (c != m) and type(c) is Model
    c.name = "changed"
    c.armature[:] = 3.0
    c.addJoint(0, velkor.JointModelRX(), SE3.Identity(), "extra")
    assert m == arm()


@pytest.mark.parametrize("change,equal", [
    (lambda m: m.supports.__setitem__(1, velkor.StdVec_Index([0, 1, 1])), True),
    (lambda m: setattr(m.jointPlacements[0], "translation", np.ones(3)), True),
    (lambda m: setattr(m.inertias[0], "mass", 3.0), True),
    (lambda m: setattr(m, "name", "other"), False),
    (lambda m: m.armature.__setitem__(0, np.nan), False),
    (lambda m: setattr(m.inertias[1], "mass", 30.0), False),
    (lambda m: setattr(m.frames[2], "name", "x"), False),
])
def test_equality_rules(change, equal):
    m = arm()
    change(m)
    assert (m == arm()) is equal and (m != arm()) is (not equal)


def test_reference_configuration_names_are_not_compared():
    a, b = arm(), arm()
    a.referenceConfigurations["a"] = np.zeros(9)
    b.referenceConfigurations["b"] = np.zeros(9)
    assert a == b
    b.referenceConfigurations["b"] = np.ones(9)
    assert a != b


def test_comparison_with_another_type():
    assert (Model() == 1) is False and (Model() != 1) is True


def test_text_form():
    assert str(Model()) == repr(Model()) == "Nb joints = 1 (nq=0,nv=0)\n  Joint 0 universe: parent=0\n"
    text = str(arm())
    assert text.startswith("Nb joints = 4 (nq=9,nv=8)\n") and text.count("\n") == 5
    assert "  Joint 3 j3: parent=0\n" in text


def test_cast_constructor_docstring():
    assert Model.__init__.__doc__.count(
        "Copy constructor from velkor_pywrap_default.Model -> velkor_pywrap_default.Model") == 2


def test_copy_drops_instance_attributes(argument_error):
    m = arm()
    m.extra = 1
    assert not hasattr(m.copy(), "extra")
    with argument_error():
        m.__deepcopy__(None)


def test_equality_compares_the_joints_parameters():
    def single(joint):
        model = Model()
        model.addJoint(0, joint, SE3.Identity(), "j")
        return model

    def mimicking(scaling, offset):
        model = single(velkor.JointModelRZ())
        model.addJoint(1, velkor.JointModelMimic(model.joints[1], scaling, offset),
                       SE3.Identity(), "m")
        return model

    assert single(velkor.JointModelHX(0.1)) == single(velkor.JointModelHX(0.1))
    assert single(velkor.JointModelHX(0.1)) != single(velkor.JointModelHX(0.2))
    assert mimicking(2.0, 0.5) == mimicking(2.0, 0.5)
    assert mimicking(1.0, 0.5) != mimicking(2.0, 0.5)
    assert mimicking(2.0, 0.0) != mimicking(2.0, 0.5)
