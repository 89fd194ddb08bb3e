"""FrameType and Frame: construction, properties, deprecated names, comparison, copies, text and pickling."""
import copy
import gc
import pickle
import warnings

import numpy as np
import pytest

import velkor
from velkor import Frame, FrameType, Inertia, SE3

KINDS = [("OP_FRAME", 1), ("JOINT", 2), ("FIXED_JOINT", 4), ("BODY", 8), ("SENSOR", 16)]


def placement():
    return SE3(velkor.exp3(np.array([0.1, -0.2, 0.3])), np.array([1.0, 2.0, 3.0]))


def inertia():
    return Inertia(2.0, np.array([0.1, 0.2, 0.3]), np.diag([1.0, 2.0, 3.0]))


def sample():
    return Frame("base", 1, 2, placement(), FrameType.BODY, inertia())


@pytest.mark.parametrize("name,value", KINDS)
def test_frame_type_values_are_exported(name, value):
    member = getattr(FrameType, name)
    assert int(member) == value and getattr(velkor, name) is member


def test_default_frame():
    f = Frame()
    assert (f.name, f.parentJoint, f.parentFrame, int(f.type)) == ("", 0, 0, 0)
    assert f.inertia == Inertia.Zero()
    assert f.placement == SE3.Identity()


@pytest.mark.parametrize("args,parent_frame,has_inertia", [
    (("a", 1, placement(), FrameType.BODY), 0, False),
    (("a", 1, placement(), FrameType.BODY, inertia()), 0, True),
    (("a", 1, 2, placement(), FrameType.BODY), 2, False),
    (("a", 1, 2, placement(), FrameType.BODY, inertia()), 2, True),
])
def test_value_constructors(args, parent_frame, has_inertia):
    f = Frame(*args)
    assert (f.name, f.parentJoint, f.parentFrame, f.type) == ("a", 1, parent_frame, FrameType.BODY)
    assert f.placement == placement()
    assert f.inertia == (inertia() if has_inertia else Inertia.Zero())


def test_keyword_constructor():
    f = Frame(name="k", parent_joint=3, placement=placement(), type=FrameType.SENSOR)
    assert (f.name, f.parentJoint, f.type) == ("k", 3, FrameType.SENSOR)


@pytest.mark.parametrize("args", [
    ("a", 1, SE3.Identity(), 1),  # a plain int is no FrameType
    ("a", 1, SE3.Identity()),
    (1, 1, SE3.Identity(), FrameType.BODY),
])
def test_constructor_refusals(args, argument_error):
    with argument_error():
        Frame(*args)


@pytest.mark.parametrize("make", [lambda f: Frame(f), lambda f: Frame(other=f), lambda f: Frame(clone=f),
                                  lambda f: f.copy(), copy.copy, copy.deepcopy, lambda f: f.cast(),
                                  lambda f: pickle.loads(pickle.dumps(f))])
def test_copies_are_equal_and_independent(make):
    f = sample()
    g = make(f)
    assert g == f and not (g != f)
    g.name = "other"
    g.placement.translation = np.zeros(3)
    assert f == sample()


def test_negative_index_is_refused():
    f = Frame()
    with pytest.raises(OverflowError):
        f.parentJoint = -1
    assert f.parentJoint == 0


def test_type_accepts_only_frame_types(argument_error):
    f = Frame()
    with argument_error():
        f.type = 8
    f.type = FrameType.JOINT
    assert f.type == FrameType.JOINT


@pytest.mark.parametrize("old,new,field", [("parent", "parentJoint", "parentJoint"),
                                          ("previousFrame", "parentFrame", "parentFrame")])
def test_deprecated_names_warn(old, new, field):
    f = sample()
    message = f"Deprecated member. Use Frame.{new} instead."
    with pytest.warns(UserWarning, match="^" + message.replace(".", r"\.") + "$"):
        assert getattr(f, old) == getattr(f, field)
    with pytest.warns(UserWarning):
        setattr(f, old, 3)
    assert getattr(f, field) == 3


def test_deprecation_turned_into_an_error_stops_the_access():
    f = sample()
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning):
            f.parent = 7
    assert f.parentJoint == 1


def test_placement_and_inertia_are_references_that_keep_the_frame_alive():
    f = sample()
    p, Y = f.placement, f.inertia
    p.translation = np.array([9.0, 9.0, 9.0])
    Y.mass = 5.0
    assert np.array_equal(f.placement.translation, [9.0, 9.0, 9.0]) and f.inertia.mass == 5.0
    del f
    gc.collect()
    assert p.translation[0] == 9.0 and Y.mass == 5.0


def test_assigned_placement_is_copied():
    f, M = Frame(), placement()
    f.placement = M
    M.translation = np.zeros(3)
    assert f.placement == placement()


@pytest.mark.parametrize("change", [
    lambda f: setattr(f, "name", "x"),
    lambda f: setattr(f, "parentJoint", 9),
    lambda f: setattr(f, "parentFrame", 9),
    lambda f: setattr(f, "type", FrameType.JOINT),
    lambda f: setattr(f.inertia, "mass", 3.5),
    lambda f: setattr(f.placement, "translation", np.array([1.0, 2.0, 3.5])),
    lambda f: setattr(f.placement, "translation", np.array([1.0, 2.0, np.nan])),
])
def test_any_difference_makes_frames_unequal(change):
    f = sample()
    change(f)
    assert f != sample() and not (f == sample())


def test_comparison_with_another_type():
    assert (sample() == 3) is False and (sample() != 3) is True


def test_text_form():
    f = Frame("base", 0, SE3.Identity(), FrameType.BODY)
    text = str(f)
    assert text == repr(f)
    assert text.startswith("Frame name: base paired to (parent joint/ parent frame)(0/0)\n"
                           "with relative placement wrt parent joint:\n")
    assert "containing inertia:\n" in text and text.endswith("\n")


def test_pickle_state():
    f = sample()
    state = f.__getstate__()
    assert state[0] == "base" and state[1:3] == (1, 2) and state[4] == 8 and type(state[4]) is int
    assert f.__getinitargs__() == ()


@pytest.mark.parametrize("kind", [8, FrameType.BODY])
def test_setstate_with_five_items_keeps_the_inertia(kind):
    f = Frame()
    f.__setstate__(("n", 1, 2, placement(), kind))
    assert (f.name, f.parentJoint, f.parentFrame, f.type) == ("n", 1, 2, FrameType.BODY)
    assert f.inertia == Inertia.Zero()


@pytest.mark.parametrize("state,error", [
    (("n", 1, 2, SE3.Identity()), IndexError),
    (("n", -1, 2, SE3.Identity(), 8), OverflowError),
    (("n", 1, 2, "no placement", 8), TypeError),
    (("n", 1, 2, SE3.Identity(), 3), ValueError),  # no frame kind
    (("n", 1, 2, SE3.Identity(), 8, "no inertia"), TypeError),
])
def test_bad_states_leave_the_frame_unchanged(state, error):
    f = sample()
    with pytest.raises(error):
        f.__setstate__(state)
    assert f == sample()


def test_setstate_refuses_a_list(argument_error):
    f = sample()
    with argument_error():
        f.__setstate__(["n", 1, 2, SE3.Identity(), 8])
    assert f == sample()


def test_attributes_are_not_pickled_or_copied():
    f = sample()
    f.extra = 1
    assert not hasattr(pickle.loads(pickle.dumps(f)), "extra")
    assert not hasattr(f.copy(), "extra")


def test_cast_constructor_docstring():
    doc = Frame.__init__.__doc__
    assert doc.count("Copy constructor from velkor_pywrap_default.Frame -> velkor_pywrap_default.Frame") == 2


def test_deepcopy_needs_a_dict(argument_error):
    with argument_error():
        sample().__deepcopy__(None)
    assert sample().__deepcopy__({}) == sample()


def test_frame_inside_a_vector_hands_out_copies_of_its_members():
    frames = velkor.StdVec_Frame([sample()])
    p = frames[0].placement
    frames.extend([sample()] * 20)  # the storage moves; the copy stays valid
    assert p == placement()
    frames[0].placement = SE3.Identity()  # whole-member assignment goes through the proxy
    assert frames[0].placement == SE3.Identity()
