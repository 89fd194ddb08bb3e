"""Requests, contacts, results and their vector classes, as a Python user handles them."""
import copy
import gc
import warnings
import weakref

import numpy as np
import pytest

import ostrel_pywrap as ostrel
import velkor

CACHED_GUESS_WARNING = ("enable_cached_gjk_guess has been marked as deprecated and will be removed in a future "
                        "release.\nPlease use gjk_initial_guess instead.")
LOWER_BOUND_WARNING = ("enable_distance_lower_bound has been marked as deprecated. A lower bound on distance is "
                       "always computed.\n")
NEAREST_POINTS_WARNING = (
    "enable_nearest_points has been marked as deprecated. Nearest points are always computed when computing "
    "distance. They are the points of the shapes that achieve a distance of DistanceResult::min_distance.\n"
    "Use `enable_signed_distance` if you want to compute a signed minimum distance (and thus its corresponding "
    "nearest points).")


def test_registration_flags_and_classes_without_constructor(argument_error):
    flags = ostrel.CollisionRequestFlag
    assert [(f, int(f)) for f in (flags.CONTACT, flags.DISTANCE_LOWER_BOUND, flags.NO_REQUEST)] == [
        (ostrel.CONTACT, 1), (ostrel.DISTANCE_LOWER_BOUND, 2), (ostrel.NO_REQUEST, 4096)]
    assert ostrel.CONTACT is flags.CONTACT
    combined = ostrel.CONTACT | ostrel.DISTANCE_LOWER_BOUND
    assert combined == 3 and type(combined) is int
    for flag in (combined, 1):
        with argument_error():
            ostrel.CollisionRequest(flag, 3)
    for cls in (ostrel.CPUTimes, ostrel.QueryRequest, ostrel.QueryResult):
        with pytest.raises(RuntimeError, match="cannot be instantiated"):
            cls()
    assert ostrel.GJKConvergenceCriterionType.Absolute == 1 and ostrel.Relative == 0
    assert issubclass(ostrel.CollisionRequest, ostrel.QueryRequest)
    assert issubclass(ostrel.DistanceResult, ostrel.QueryResult)


def test_flag_constructor_sets_the_asked_parts(argument_error):
    for flag, contact in ((ostrel.CONTACT, True), (ostrel.DISTANCE_LOWER_BOUND, False), (ostrel.NO_REQUEST, False)):
        request = ostrel.CollisionRequest(flag, 3)
        assert (request.num_max_contacts, request.enable_contact) == (3, contact)
    with argument_error():
        ostrel.CollisionRequest(flag=ostrel.CONTACT, num_max_contacts=3)


# (property, a value other than the default); every request class has the shared ones.
SHARED = [("gjk_tolerance", 1e-3), ("gjk_max_iterations", 7), ("gjk_variant", ostrel.NesterovAcceleration),
          ("gjk_convergence_criterion", ostrel.Hybrid), ("gjk_convergence_criterion_type", ostrel.Absolute),
          ("gjk_initial_guess", ostrel.BoundingVolumeGuess), ("epa_max_iterations", 9), ("epa_tolerance", 0.5),
          ("enable_timings", True)]
OWN = {ostrel.CollisionRequest: [("num_max_contacts", 4), ("enable_contact", False), ("security_margin", -0.25),
                                 ("break_distance", 0.125), ("distance_upper_bound", 2.0)],
       ostrel.DistanceRequest: [("enable_signed_distance", False), ("rel_err", 0.1), ("abs_err", 0.2)]}


@pytest.mark.parametrize("cls", list(OWN), ids=lambda c: c.__name__)
def test_request_properties_read_back_what_was_set(cls, argument_error):
    request = cls()
    for name, value in SHARED + OWN[cls]:
        assert getattr(request, name) != value, name
        setattr(request, name, value)
        assert getattr(request, name) == value and type(getattr(request, name)) is type(value), name
    for name, bad in [("gjk_variant", 1), ("gjk_initial_guess", ostrel.NesterovAcceleration)]:
        with argument_error():
            setattr(request, name, bad)
    for name in ("gjk_max_iterations", "epa_max_iterations"):
        with pytest.raises(OverflowError):
            setattr(request, name, -1)
        assert getattr(request, name) == dict(SHARED)[name]


@pytest.mark.parametrize("cls,name,message", [
    (ostrel.CollisionRequest, "enable_cached_gjk_guess", CACHED_GUESS_WARNING),
    (ostrel.CollisionRequest, "enable_distance_lower_bound", LOWER_BOUND_WARNING),
    (ostrel.DistanceRequest, "enable_nearest_points", NEAREST_POINTS_WARNING),
])
def test_deprecated_flags_warn_once_per_access(cls, name, message, argument_error):
    request = cls()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        before = getattr(request, name)
        setattr(request, name, not before)
        assert getattr(request, name) is (not before)
    assert [(w.category, str(w.message)) for w in caught] == [(DeprecationWarning, message)] * 3
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        for access in (lambda: getattr(request, name), lambda: setattr(request, name, before)):
            with pytest.raises(DeprecationWarning, match="^" + message.split(".")[0]):
                access()
        with argument_error():
            setattr(request, name, "not a bool")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert getattr(request, name) is (not before)  # the refused write changed nothing


def test_distance_request_constructor_forms(argument_error):
    cases = [((), {}, (True, 0.0, 0.0)), ((False,), {}, (False, 0.0, 0.0)), ((True, 0.5), {}, (True, 0.5, 0.0)),
             ((True, 0.5, 0.25), {}, (True, 0.5, 0.25)),
             ((), dict(enable_nearest_points=True, rel_err=0.5, abs_err=0.25), (True, 0.5, 0.25))]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        for args, kwargs, (nearest, rel, abs_) in cases:
            request = ostrel.DistanceRequest(*args, **kwargs)
            assert (request.enable_nearest_points, request.rel_err, request.abs_err) == (nearest, rel, abs_)
            assert request.enable_signed_distance is True
    with argument_error():
        ostrel.DistanceRequest(rel_err=0.5)


# Array members: (factory, property, dtype, length).
ARRAYS = [(ostrel.CollisionRequest, "cached_gjk_guess", np.float64, 3),
          (ostrel.DistanceRequest, "cached_support_func_guess", np.int32, 2),
          (ostrel.CollisionResult, "cached_gjk_guess", np.float64, 3),
          (ostrel.DistanceResult, "cached_support_func_guess", np.int32, 2),
          (ostrel.DistanceResult, "normal", np.float64, 3),
          (ostrel.Contact, "normal", np.float64, 3), (ostrel.Contact, "pos", np.float64, 3),
          (lambda: ostrel.Contact(None, None, 1, 2, np.zeros(3), np.zeros(3), 0.0), "pos", np.float64, 3)]


@pytest.mark.parametrize("make,name,dtype,length", ARRAYS, ids=lambda v: getattr(v, "__name__", str(v)))
def test_array_members_are_views_that_keep_their_owner(make, name, dtype, length):
    owner = make()
    array = getattr(owner, name)
    assert array.dtype == dtype and array.shape == (length,)
    array[0] = 2
    assert getattr(owner, name)[0] == 2
    del owner
    gc.collect()
    array[1] = 5  # the owner lives on with the array
    assert array.base is not None and array[1] == 5
    owner = make()
    velkor.sharedMemory(False)
    getattr(owner, name)[0] = 2
    assert getattr(owner, name)[0] != 2
    velkor.sharedMemory(True)
    value = np.arange(length, dtype=dtype) + 1
    setattr(owner, name, value)
    value[0] = 9
    assert list(getattr(owner, name)) == list(range(1, length + 1))


def test_update_guess_takes_the_result_guesses(argument_error):
    request = ostrel.CollisionRequest()
    result = ostrel.CollisionResult()
    result.cached_gjk_guess = np.array([0.0, 2.0, 0.0])
    result.cached_support_func_guess = np.array([4, 5], dtype=np.int32)
    assert request.updateGuess(result) is None
    assert list(request.cached_gjk_guess) == [0, 2, 0] and list(request.cached_support_func_guess) == [4, 5]
    with argument_error():
        request.updateGuess(ostrel.CollisionRequest())


def test_contact_constructors_fields_and_equality(argument_error):
    box = ostrel.Box(1.0, 2.0, 3.0)
    empty = ostrel.Contact()
    assert (empty.o1, empty.o2) == (None, None)
    named = ostrel.Contact(None, None, 1, 2)
    assert (named.o1, named.o2, named.b1, named.b2) == (None, None, 1, 2)
    full = ostrel.Contact(box, None, 3, 4, np.array([1.0, 0, 0]), np.array([0, 0, 1.0]), 0.5)
    assert list(full.pos) == [1, 0, 0] and list(full.normal) == [0, 0, 1] and full.penetration_depth == 0.5
    # p2 - p1 = -depth * n for overlapping geometries
    assert np.allclose(full.getNearestPoint2() - full.getNearestPoint1(), [0, 0, -0.5])
    first, second = full.o1, full.o1
    assert first is second is box  # the very geometry object, kept alive by the contact
    point = full.getNearestPoint1()
    point[0] = 7
    assert full.getNearestPoint1()[0] == 1
    with argument_error():
        ostrel.Contact(o1=box, o2=box, b1=1, b2=2)
    for bad in (2 ** 31, -2 ** 31 - 1):
        with pytest.raises(OverflowError):
            full.b1 = bad
    assert full.b1 == 3
    twin = ostrel.Contact(box, None, 3, 4, np.array([1.0, 0, 0]), np.array([0, 0, 1.0]), 0.5)
    for a, b, equal in [(full, twin, True), (full, empty, False), (empty, named, False)]:
        assert (a == b, a != b) == (equal, not equal)
    assert (full == 0, full != 0) == (False, True)


def test_contact_nearest_points_convert_as_a_pair(argument_error):
    contact = ostrel.Contact()
    contact.nearest_points = (np.array([1.0, 2, 3]), np.array([4.0, 5, 6]))
    p1, p2 = contact.nearest_points
    assert list(p1) == [1, 2, 3] and list(p2) == [4, 5, 6]
    assert list(contact.getNearestPoint2()) == [4, 5, 6]
    contact.nearest_points = np.zeros((2, 3))
    assert not np.any(contact.getNearestPoint1())
    for bad in ([np.zeros(3)], (np.zeros(3), np.zeros(2)), "ab", None):
        with argument_error():
            contact.nearest_points = bad


def test_contacts_keep_their_geometries_alive():
    sphere = ostrel.Sphere(1.0)
    alive = weakref.ref(sphere)
    contact = ostrel.Contact(sphere, None, 0, 0)
    result = ostrel.CollisionResult()
    result.addContact(contact)
    del sphere
    gc.collect()
    assert isinstance(contact.o1, ostrel.Sphere) and contact.o1.radius == 1.0
    del contact
    gc.collect()
    assert result.getContact(0).o1.radius == 1.0 and alive() is not None
    result.clear()
    gc.collect()
    assert alive() is None


def test_collision_result_contacts():
    result = ostrel.CollisionResult()
    assert (result.isCollision(), result.numContacts()) == (False, 0)
    assert result.distance_lower_bound == np.finfo(float).max
    contacts = [ostrel.Contact(None, None, i, -i) for i in range(3)]
    for contact in contacts:
        result.addContact(contact)
    assert (result.isCollision(), result.numContacts()) == (True, 3)
    assert [result.getContact(i).b1 for i in range(3)] == [0, 1, 2]
    with pytest.raises(IndexError, match="contact index 3 is out of range"):
        result.getContact(3)
    with pytest.raises(OverflowError):
        result.getContact(-1)
    copied = result.getContact(0)
    copied.b1 = 50
    assert result.getContact(0).b1 == 0
    view = result.getContacts()
    assert isinstance(view, ostrel.StdVec_Contact) and len(view) == 3
    view[1].b1 = 10
    assert result.getContact(1).b1 == 10
    filled = ostrel.StdVec_Contact()
    assert result.getContacts(filled) is None and [c.b1 for c in filled] == [0, 10, 2]
    proxy = view[2]
    result.clear()
    assert (result.numContacts(), len(view)) == (0, 0)
    with pytest.raises(IndexError):
        proxy.b1  # its element is gone
    del result
    gc.collect()
    view.append(contacts[0])  # the view keeps the result alive
    assert len(view) == 1


def test_collision_result_getcontacts_refuses_lists(argument_error):
    with argument_error():
        ostrel.CollisionResult().getContacts([])


def test_timings_refer_to_the_result():
    result = ostrel.CollisionResult()
    times = result.timings
    assert (times.wall, times.user, times.system) == (0.0, 0.0, 0.0)
    with pytest.raises(AttributeError):
        times.wall = 1.0
    # A timed query gives times that are not zero, so that copying and clearing them show.
    request, measured = ostrel.DistanceRequest(), ostrel.DistanceResult()
    request.enable_timings = True
    apart = ostrel.Transform3s(np.eye(3), np.array([3.0, 0, 0]))
    ostrel.distance(ostrel.Box(1, 1, 1), ostrel.Transform3s(), ostrel.Sphere(0.5), apart, request, measured)
    other = measured.timings
    assert other.wall > 0.0
    result.timings = other
    assert times.wall == other.wall  # the wrapper reads the result's own times
    times.clear()
    assert (result.timings.wall, other.wall > 0.0) == (0.0, True)
    result.timings = other
    del result
    gc.collect()
    assert times.wall == other.wall > 0.0  # still valid: the wrapper keeps the result alive


VECTORS = [(ostrel.StdVec_CollisionRequest, ostrel.CollisionRequest),
           (ostrel.StdVec_DistanceRequest, ostrel.DistanceRequest),
           (ostrel.StdVec_Contact, ostrel.Contact), (ostrel.StdVec_CollisionResult, ostrel.CollisionResult),
           (ostrel.StdVec_DistanceResult, ostrel.DistanceResult)]


@pytest.mark.parametrize("vector_cls,element_cls", VECTORS, ids=lambda c: c.__name__)
def test_vector_classes(vector_cls, element_cls, raises_exactly):
    vector = vector_cls()
    assert len(vector) == 0
    with raises_exactly(IndexError, "Index out of range"):
        vector[0]
    with raises_exactly(TypeError, "Attempting to append an invalid type"):
        vector.append(3)
    with raises_exactly(TypeError, "Incompatible Data Type"):
        vector.extend([element_cls(), 3])
    assert len(vector) == 0 and 3 not in vector and None not in vector
    for _ in range(3):
        vector.append(element_cls())
    with raises_exactly(IndexError, "slice step size not supported."):
        vector[::1]
    with raises_exactly(TypeError, "Invalid index type"):
        vector[1.0]
    with raises_exactly(TypeError, "Invalid assignment"):
        vector[0] = [element_cls()]
    assert vector[0] is vector[0] and vector[-1] is vector[2]
    assert len(vector[10:20]) == 0 and len(vector[-2:]) == 2
    vector.extend(vector)
    assert len(vector) == 6 and element_cls() in vector
    with pytest.raises(RuntimeError, match="Pickling of .* is not enabled"):
        copy.copy(vector)


def test_element_proxies_hand_out_read_only_arrays_and_references_that_follow():
    results = ostrel.StdVec_CollisionResult()
    results.append(ostrel.CollisionResult())
    proxy = results[0]
    guess = proxy.cached_gjk_guess  # the query functions refill these vectors: no view into them
    times = proxy.timings
    contacts = proxy.getContacts()
    for _ in range(100):  # the element moves as the vector grows
        results.append(ostrel.CollisionResult())
    with pytest.raises(ValueError, match="read-only"):
        guess[0] = 3.0
    proxy.addContact(ostrel.Contact())
    assert results[0].cached_gjk_guess[0] == 1.0 and times.wall == 0.0
    assert results[0].numContacts() == 1 and len(contacts) == 1  # the references reach the element where it is
    pos = contacts[0].pos  # the contacts' views follow their result's own rule: detached when the list moves
    pos[0] = 1.0
    assert results[0].getContact(0).pos[0] == 1.0
    for _ in range(100):
        results.append(ostrel.CollisionResult())
    with pytest.raises(ValueError, match="read-only"):
        pos[0] = 2.0
    assert results[0].getContact(0).pos[0] == 1.0


def test_request_vectors_compare_all_fields():
    requests = ostrel.StdVec_CollisionRequest()
    requests.append(ostrel.CollisionRequest())
    probe = ostrel.CollisionRequest()
    probe.security_margin = float("nan")
    assert ostrel.CollisionRequest() in requests and probe not in requests
    requests[0].security_margin = 0.5
    assert requests[0].security_margin == 0.5
    requests[0:1][0].security_margin = 0.75
    assert requests[0].security_margin == 0.5


def test_distance_result_defaults_and_fields():
    result = ostrel.DistanceResult()
    assert result.min_distance == 1.7976931348623157e308
    assert (result.o1, result.o2, result.b1, result.b2) == (None, None, -1, -1)
    p1, p2 = result.nearest_points
    assert not p1.any() and not p2.any()
    with pytest.raises(AttributeError):
        result.nearest_points = (p1, p2)
    result.min_distance, result.b1 = 0.5, 4
    result.clear()
    assert (result.min_distance, result.b1) == (1.7976931348623157e308, -1)
