"""The calls made in loops (rnea, crba, aba, forwardKinematics with q, with q and v, with q, v and a,
computeJointJacobians, integrate) answer a positional call with plain float64 arrays without the general
argument conversion. Whatever form a call takes (positional or keywords, arrays that own their memory or views,
wrong sizes, foreign Data, mimic models), it must give what the keyword call, which always takes the general
path, gives: the same result, the same Data afterwards and the same error. And what it returns is the caller's
alone, as a new NumPy array is."""
import gc
import pickle
import sys
import weakref

import numpy as np
import pytest

import velkor
from algorithm_models import MIMIC_MESSAGE, models, state

MODELS = models("humanoid", "manipulator mimic", "composite")


def positional(name, model, data, q, v, a):
    """The call as users write it in a loop."""
    return {
        "rnea": lambda: velkor.rnea(model, data, q, v, a),
        "crba": lambda: velkor.crba(model, data, q),
        "aba": lambda: velkor.aba(model, data, q, v, a),
        "forwardKinematics": lambda: velkor.forwardKinematics(model, data, q),
        "forwardKinematics(q, v)": lambda: velkor.forwardKinematics(model, data, q, v),
        "forwardKinematics(q, v, a)": lambda: velkor.forwardKinematics(model, data, q, v, a),
        "computeJointJacobians": lambda: velkor.computeJointJacobians(model, data, q),
        "integrate": lambda: velkor.integrate(model, q, v),
    }[name]()


def by_keywords(name, model, data, q, v, a):
    """The same call with keywords, which always takes the general path."""
    return {
        "rnea": lambda: velkor.rnea(model=model, data=data, q=q, v=v, a=a),
        "crba": lambda: velkor.crba(model=model, data=data, q=q),
        "aba": lambda: velkor.aba(model=model, data=data, q=q, v=v, tau=a),
        "forwardKinematics": lambda: velkor.forwardKinematics(model=model, data=data, q=q),
        "forwardKinematics(q, v)": lambda: velkor.forwardKinematics(model=model, data=data, q=q, v=v),
        "forwardKinematics(q, v, a)": lambda: velkor.forwardKinematics(model=model, data=data, q=q, v=v, a=a),
        "computeJointJacobians": lambda: velkor.computeJointJacobians(model=model, data=data, q=q),
        "integrate": lambda: velkor.integrate(model=model, q=q, v=v),
    }[name]()


NAMES = ["rnea", "crba", "aba", "forwardKinematics", "forwardKinematics(q, v)", "forwardKinematics(q, v, a)",
         "computeJointJacobians", "integrate"]
# Members of Data each call writes, compared after both forms: arrays, and vectors of motions or placements.
WRITTEN = {"rnea": ["tau"], "crba": ["M"], "aba": ["ddq"], "forwardKinematics": ["oMi"],
           "forwardKinematics(q, v)": ["oMi", "v"], "forwardKinematics(q, v, a)": ["oMi", "v", "a"],
           "computeJointJacobians": ["J"], "integrate": []}
# The calls that return an array.
RESULTS = ["rnea", "crba", "aba", "computeJointJacobians", "integrate"]


def outcome(call):
    try:
        return "result", call()
    except Exception as error:  # the type and the message are compared
        return "error", (type(error), str(error))


def same_outcome(fast, general):
    """Equal results, or errors of one type and message; Boost.Python's signature mismatch names the arguments
    of a keyword call apart from those of a positional one, so there only the type is compared."""
    if fast[0] != general[0]:
        return False
    if fast[0] == "error" and "did not match C++ signature" in general[1][1]:
        return fast[1][0] is general[1][0]
    return same(fast[1], general[1])


def same(first, second):
    if isinstance(first, tuple) and isinstance(second, tuple):
        return first == second
    if isinstance(first, np.ndarray) or isinstance(second, np.ndarray):
        return type(first) is type(second) and first.shape == second.shape and np.array_equal(first, second)
    return first == second


def assert_as_general(name, model, q, v, a, label):
    """The positional call and the keyword call, each on a new Data, end alike: result or error, and Data."""
    fast_data, general_data = model.createData(), model.createData()
    fast = outcome(lambda: positional(name, model, fast_data, q, v, a))
    general = outcome(lambda: by_keywords(name, model, general_data, q, v, a))
    assert same_outcome(fast, general), (label, fast, general)
    for member in WRITTEN[name]:
        first, second = getattr(fast_data, member), getattr(general_data, member)
        if isinstance(first, np.ndarray):
            assert np.array_equal(first, second), (label, member)
        else:
            assert len(first) == len(second) and all(x == y for x, y in zip(first, second)), (label, member)


def owned_and_views(q, v, a):
    """Argument forms: arrays that own their memory, slices of a longer array, strided views, Fortran-ordered
    copies of one-dimensional arrays, float32 arrays, lists, (n, 1) columns."""
    def sliced(x):
        longer = np.concatenate([x, [7.0]])
        return longer[: x.size]

    def strided(x):
        wide = np.repeat(x, 2)
        return wide[::2]

    return {
        "owned": (q, v, a),
        "slices": tuple(sliced(x) for x in (q, v, a)),
        "strided": tuple(strided(x) for x in (q, v, a)),
        "float32": tuple(x.astype(np.float32) for x in (q, v, a)),
        "lists": tuple(list(x) for x in (q, v, a)),
        "columns": tuple(x.reshape(-1, 1) for x in (q, v, a)),
    }


@pytest.mark.parametrize("model_name", sorted(MODELS))
@pytest.mark.parametrize("name", NAMES)
def test_every_argument_form_gives_what_the_general_path_gives(model_name, name):
    model = MODELS[model_name]()
    for form, (q, v, a) in owned_and_views(*state(model, seed=4)).items():
        assert_as_general(name, model, q, v, a, form)


def bad_calls(model):
    """(what is wrong, the arguments) of calls that must fail as the general path fails."""
    q, v, a = state(model)
    return [
        ("q too long", (np.append(q, 0.0), v, a)),
        ("v too short", (q, v[:-1], a)),
        ("a of ints", (q, v, np.zeros(model.nv, dtype=int))),
        ("q a matrix", (np.zeros((model.nq, 2)), v, a)),
        ("q is None", (None, v, a)),
    ]


@pytest.mark.parametrize("name", NAMES)
def test_bad_arguments_raise_what_the_general_path_raises(name):
    model = velkor.buildSampleModelHumanoid()
    for what, (q, v, a) in bad_calls(model):
        assert_as_general(name, model, q, v, a, what)


@pytest.mark.parametrize("name", [name for name in NAMES if name != "integrate"])
def test_a_data_of_another_model_is_refused_and_left_as_it_was(name):
    model = velkor.buildSampleModelManipulator()
    other = velkor.buildSampleModelHumanoid().createData()
    before = {member: np.copy(getattr(other, member)) for member in ["tau", "M", "ddq", "J"]}
    q, v, a = state(model)
    with pytest.raises(ValueError, match="does not fit the Model"):
        positional(name, model, other, q, v, a)
    for member, value in before.items():
        assert np.array_equal(getattr(other, member), value), member


def test_aba_still_refuses_mimic_models():
    model = velkor.buildSampleModelManipulator(True)
    q, v, a = state(model)
    with pytest.raises(RuntimeError, match=MIMIC_MESSAGE):
        velkor.aba(model, model.createData(), q, v, a)


def test_inputs_that_view_what_the_call_writes_are_read_as_they_were_at_the_call():
    # A row of data.M as crba's q (crba clears data.M first) and data.tau as rnea's a; a manipulator has
    # nq == nv.
    model = velkor.buildSampleModelManipulator()
    q, v, a = state(model)
    data, reference = model.createData(), model.createData()
    velkor.crba(model, data, q)
    row = data.M[1]
    expected = velkor.crba(model, reference, np.copy(row))
    assert np.array_equal(velkor.crba(model, data, row), expected)
    velkor.rnea(model, data, q, v, a)
    tau = data.tau
    expected = velkor.rnea(model, reference, q, v, np.copy(tau))
    assert np.array_equal(velkor.rnea(model, data, q, v, tau), expected)


def test_the_other_overloads_and_optional_arguments_still_answer():
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    q, v, a = state(model)
    # External forces (in each joint's frame) take J_i^T f_i off the torques.
    rng = np.random.default_rng(4)
    forces = [velkor.Force(rng.uniform(-1, 1, 6)) for _ in range(model.njoints)]
    velkor.computeJointJacobians(model, data, q)
    pushed = sum(velkor.getJointJacobian(model, data, i, velkor.ReferenceFrame.LOCAL).T @ forces[i].vector
                 for i in range(1, model.njoints))
    assert np.abs(pushed).max() > 0.1
    assert np.allclose(velkor.rnea(model, data, q, v, a, forces), velkor.rnea(model, data, q, v, a) - pushed,
                       rtol=0, atol=1e-10)
    assert np.allclose(velkor.crba(model, data, q, velkor.Convention.WORLD), velkor.crba(model, data, q))
    assert np.allclose(velkor.aba(model, data, q, v, a, velkor.Convention.WORLD), velkor.aba(model, data, q, v, a))
    velkor.forwardKinematics(model, data, q, v)
    assert np.allclose(data.v[1].vector, velkor.getVelocity(model, data, 1).vector)
    velkor.forwardKinematics(model, data, q)
    assert np.array_equal(velkor.computeJointJacobians(model, data), velkor.computeJointJacobians(model, data, q))


@pytest.mark.parametrize("name", sorted({name.split("(")[0] for name in NAMES}))
def test_the_functions_keep_their_names_and_docstrings(name):
    function = getattr(velkor, name)
    assert function.__name__ == name
    assert function.__doc__.lstrip().startswith(name + "(")
    assert pickle.loads(pickle.dumps(function)) is function


def test_crba_does_not_depend_on_what_data_m_held():
    model = velkor.buildSampleModelHumanoid()  # branches: entries of M outside every subtree are zero
    q, _, _ = state(model)
    expected = velkor.crba(model, model.createData(), q)
    data = model.createData()
    data.M = np.full((model.nv, model.nv), 3.0)
    assert np.array_equal(velkor.crba(model, data, q), expected)
    assert np.array_equal(data.M, expected)


# What a caller may have done to the result of the previous call before dropping it.
def _kept(result, kept):
    kept.append(result)


def _viewed(result, kept):
    kept.append(result[:1])


def _weakly_referenced(result, kept):
    kept.append(weakref.ref(result))


def _read_only(result, kept):
    result.setflags(write=False)


def _reshaped(result, kept):
    result.shape = (result.size,)


def _retyped(result, kept):
    result.dtype = np.int64


def _byte_swapped(result, kept):
    result.dtype = result.dtype.newbyteorder()


AFTER_USE = [_kept, _viewed, _weakly_referenced, _read_only, _reshaped, _retyped, _byte_swapped]


@pytest.mark.parametrize("use", AFTER_USE, ids=lambda use: use.__name__[1:])
@pytest.mark.parametrize("name", RESULTS)
def test_each_result_is_a_new_writeable_array_whatever_became_of_the_last(name, use):
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    first, second = state(model, seed=1), state(model, seed=2)
    held = []
    result = positional(name, model, data, *first)
    saved = np.copy(result)
    use(result, held)
    del result
    again = positional(name, model, data, *second)
    expected = by_keywords(name, model, model.createData(), *second)
    assert type(again) is np.ndarray and again.dtype == np.float64 and again.flags.writeable
    assert again.flags.c_contiguous and again.shape == expected.shape and np.array_equal(again, expected)
    again[...] = 0.0  # writeable, and no longer what anybody else holds
    for thing in held:
        thing = thing() if callable(thing) else thing
        if thing is not None:  # a weak reference may have died with the array
            assert np.array_equal(thing, saved[: thing.shape[0]]), use.__name__


@pytest.mark.parametrize("name", RESULTS)
def test_a_result_is_held_by_the_caller_alone(name):
    model = velkor.buildSampleModelHumanoid()
    result = positional(name, model, model.createData(), *state(model))
    fresh = np.zeros(3)
    assert sys.getrefcount(result) == sys.getrefcount(fresh)
    assert result.base is None and result.flags.owndata
    saved = np.copy(result)
    result.resize(result.size + 1, refcheck=True)  # no other array or reference holds it
    assert result.shape == (saved.size + 1,) and np.array_equal(result[: saved.size], saved.ravel())
    dropped = []
    weakref.finalize(result, dropped.append, True)
    del result
    assert dropped == [True]


@pytest.mark.parametrize("other_data", [False, True], ids=["same data", "another data"])
@pytest.mark.parametrize("name", RESULTS)
def test_a_call_made_while_a_result_is_dropped_changes_no_other_result(name, other_data):
    """A weakref callback of a dropped result calls the same function, with the same Data or another one."""
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    inner_data = model.createData() if other_data else data
    first, second, third = (state(model, seed=s) for s in (1, 2, 3))
    expected = {s: np.copy(by_keywords(name, model, model.createData(), *x)) for s, x in [(2, second), (3, third)]}
    inner = []
    result = positional(name, model, data, *first)
    watch = weakref.ref(result, lambda _: inner.append(positional(name, model, inner_data, *third)))
    del result
    assert watch() is None and len(inner) == 1  # the callback ran when the caller dropped the result
    again = positional(name, model, data, *second)
    assert np.array_equal(again, expected[2]) and np.array_equal(inner[0], expected[3])


@pytest.mark.parametrize("name", RESULTS)
def test_results_and_the_results_of_calls_from_their_callbacks_are_all_released(name):
    model = velkor.buildSampleModelHumanoid()
    data, inner_data = model.createData(), model.createData()
    q, v, a = state(model)
    released = []  # weak references to every result, outer and inner

    def call_again(_):
        released.append(weakref.ref(positional(name, model, inner_data, q, v, a)))

    watches = []
    for _ in range(200):
        result = positional(name, model, data, q, v, a)
        released.append(weakref.ref(result))
        watches.append(weakref.ref(result, call_again))
        del result
    gc.collect()
    assert len(released) == 400 and all(ref() is None for ref in released)
