"""Archives of the requests and results: every medium round trips, crafted and cut archives are refused and
leave the object as it was."""
import re
import warnings

import numpy as np
import pytest

import ostrel_pywrap as ostrel
import velkor  # noqa: F401  (registers StreamBuffer)
from velkor_pywrap_default.serialization import StreamBuffer


def _set_shared(request):
    request.gjk_initial_guess = ostrel.CachedGuess
    request.cached_gjk_guess = np.array([0.1, -2.5, np.inf])
    request.cached_support_func_guess = np.array([-1, 7], dtype=np.int32)
    request.gjk_max_iterations, request.gjk_tolerance = 12, 1e-9
    request.gjk_variant, request.gjk_convergence_criterion = ostrel.PolyakAcceleration, ostrel.DualityGap
    request.gjk_convergence_criterion_type = ostrel.Absolute
    request.epa_max_iterations, request.epa_tolerance, request.enable_timings = 5, np.nan, True
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        request.enable_cached_gjk_guess = True


def collision_request():
    request = ostrel.CollisionRequest(ostrel.DISTANCE_LOWER_BOUND, 5)
    _set_shared(request)
    request.security_margin, request.break_distance, request.distance_upper_bound = -0.5, 0.1, 1e300
    return request


def distance_request():
    request = ostrel.DistanceRequest(False, 0.1, 0.2)
    _set_shared(request)
    request.enable_signed_distance = False
    return request


def _set_guesses(result):
    result.cached_gjk_guess = np.array([0.0, 1.0, -np.inf])
    result.cached_support_func_guess = np.array([3, -4], dtype=np.int32)


def collision_result(geometry=None):
    result = ostrel.CollisionResult()
    _set_guesses(result)
    for i in range(2):
        result.addContact(ostrel.Contact(geometry, geometry, -1 - i, 2 ** 31 - 1, np.array([0.1, 0.2, 0.3]),
                                         np.array([0.0, 0.0, 1.0]), 0.25 * i))
    result.distance_lower_bound = -0.5
    return result


def distance_result():
    result = ostrel.DistanceResult()
    _set_guesses(result)
    result.min_distance, result.b1, result.b2 = np.finfo(float).max, -7, 8
    result.normal = np.array([0.0, 1.0, 0.0])
    return result


OBJECTS = [collision_request, distance_request, collision_result, distance_result]
IDS = [make.__name__ for make in OBJECTS]


def same(a, b):
    """Equal in every archived member (the text archive is written bit for bit)."""
    return a.saveToString() == b.saveToString()


@pytest.mark.parametrize("make", OBJECTS, ids=IDS)
def test_every_medium_round_trips(make, tmp_path):
    obj = make()
    assert not same(obj, type(obj)())
    text, xml, binary = (str(tmp_path / name) for name in ("a.txt", "a.xml", "a.bin"))
    obj.saveToText(text)
    obj.saveToXML(xml, "object")
    obj.saveToBinary(binary)
    buffer = StreamBuffer()
    obj.saveToBuffer(buffer)
    for load in (lambda o: o.loadFromText(text), lambda o: o.loadFromXML(xml, "object"),
                 lambda o: o.loadFromBinary(binary), lambda o: o.loadFromBuffer(buffer),
                 lambda o: o.loadFromString(obj.saveToString())):
        target = type(obj)()
        load(target)
        assert same(target, obj)


def test_hidden_and_deprecated_request_fields_round_trip():
    text = collision_request().saveToString()
    threshold = "1.49011611938476562e-08"
    assert text.count(threshold) == 1
    source = ostrel.CollisionRequest()
    source.loadFromString(text.replace(threshold, "2.50000000000000000e-01"))
    target = ostrel.CollisionRequest()
    target.loadFromString(source.saveToString())
    assert "2.50000000000000000e-01" in target.saveToString()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert target.enable_distance_lower_bound and target.enable_cached_gjk_guess


def test_loaded_contacts_name_no_geometry():
    box = ostrel.Box(1.0, 1.0, 1.0)
    source = collision_result(box)
    assert source.getContact(0).o1 is not None
    target = ostrel.CollisionResult()
    target.addContact(ostrel.Contact())
    target.addContact(ostrel.Contact())
    target.addContact(ostrel.Contact())
    target.loadFromString(source.saveToString())
    assert target.numContacts() == 2
    assert [(c.o1, c.o2, c.b1) for c in target.getContacts()] == [(None, None, -1), (None, None, -2)]


def test_collision_result_xml_layout(tmp_path):
    path = tmp_path / "result.xml"
    collision_result().saveToXML(str(path), "result")
    xml = path.read_text()
    children = re.findall(r"^\t<(\w+)", xml, re.M)
    assert children == ["base", "contacts", "distance_lower_bound", "nearest_points", "normal"]
    swapped = xml.replace("<nearest_points", "<TMP").replace("</nearest_points>", "</TMP>")
    swapped = swapped.replace("<normal", "<nearest_points").replace("</normal>", "</nearest_points>")
    swapped = swapped.replace("<TMP", "<normal").replace("</TMP>", "</normal>")
    path.write_text(swapped)
    kept = collision_result()
    with pytest.raises(RuntimeError):
        kept.loadFromXML(str(path), "result")
    assert same(kept, collision_result())


@pytest.mark.parametrize("length", [129, 100000])
def test_xml_tags_longer_than_any_written_are_refused(tmp_path, length):
    path = tmp_path / "result.xml"
    collision_result().saveToXML(str(path), "result")
    path.write_text(path.read_text().replace("</normal>", "</" + "n" * length + ">", 1))
    kept = collision_result()
    with pytest.raises(RuntimeError, match="Invalid XML tag name"):
        kept.loadFromXML(str(path), "result")
    assert same(kept, collision_result())
    # a long archive tag of the caller's own is read back
    collision_result().saveToXML(str(path), "r" * 300)
    kept.loadFromXML(str(path), "r" * 300)
    assert same(kept, collision_result())


# Token positions in the text archive of a request: 3 header tokens, the request's class header (3, 4),
# the base's (5, 6), gjk_initial_guess 7, enable_cached_gjk_guess 8, the 3-vector (header 9, 10), the pair
# (header 14, 15), gjk_max_iterations 18, gjk_tolerance 19, gjk_variant 20, gjk_convergence_criterion 21,
# gjk_convergence_criterion_type 22, epa_max_iterations 23, epa_tolerance 24, collision_distance_threshold
# 25, enable_timings 26, then the request's own fields from 27 on.
CRAFTED_REQUESTS = [(7, "3", ValueError), (7, "-1", ValueError), (8, "2", ValueError), (20, "3", ValueError),
                    (21, "7", ValueError), (22, "2", ValueError), (26, "2", ValueError), (28, "2", ValueError),
                    (4, "1", RuntimeError), (6, "1", RuntimeError), (10, "1", RuntimeError),
                    (15, "1", RuntimeError), (18, "x", RuntimeError), (19, "x", RuntimeError)]


@pytest.mark.parametrize("make", [collision_request, distance_request], ids=["collision", "distance"])
def test_crafted_request_archives_are_refused(make):
    tokens = make().saveToString().split()
    assert tokens[7] == "1" and tokens[20] == "1" and tokens[22] == "1"  # the values set above
    for index, value, error in CRAFTED_REQUESTS:
        crafted = list(tokens)
        crafted[index] = value
        kept = make()
        with pytest.raises(error):
            kept.loadFromString(" ".join(crafted))
        assert same(kept, make()), (index, value)


def test_crafted_and_cut_result_archives_are_refused(tmp_path):
    empty = ostrel.CollisionResult().saveToString().split()
    # 3 header tokens, class headers of the result (3, 4), its base (5, 6), the 3-vector (7, 8), the pair of
    # ints (12, 13), the contact list (16, 17), count 18, item_version 19, distance_lower_bound 20, the pair
    # of points (21, 22) and its count 23.
    assert empty[18] == "0" and empty[23] == "2"
    crafted = []
    for index, value in ((18, "99999999999"), (18, "-1"), (23, "3"), (4, "1"), (6, "1"), (17, "1"), (22, "1")):
        tokens = list(empty)
        tokens[index] = value
        crafted.append(" ".join(tokens))
    binary = tmp_path / "result.bin"
    collision_result().saveToBinary(str(binary))
    whole = binary.read_bytes()
    cuts = []
    for size in (len(whole) - 1, len(whole) // 2, 40):
        path = tmp_path / f"cut{size}.bin"
        path.write_bytes(whole[:size])
        cuts.append(str(path))
    text = collision_result().saveToString()
    loads = ([lambda o, t=t: o.loadFromString(t) for t in crafted]
             + [lambda o, p=p: o.loadFromBinary(p) for p in cuts]
             + [lambda o: o.loadFromString(text[: len(text) // 2])])
    for load in loads:
        kept = collision_result()
        kept.distance_lower_bound = 3.0
        with pytest.raises(RuntimeError):
            load(kept)
        assert kept.distance_lower_bound == 3.0 and kept.numContacts() == 2


def test_crafted_distance_result_keeps_the_object():
    tokens = distance_result().saveToString().split()
    kept = distance_result()
    with pytest.raises(RuntimeError):
        kept.loadFromString(" ".join(tokens[:-1]))
    assert same(kept, distance_result())


@pytest.mark.parametrize("make", OBJECTS, ids=IDS)
def test_corrupted_binary_archives_load_or_raise(make, tmp_path):
    path = tmp_path / "object.bin"
    make().saveToBinary(str(path))
    whole = bytearray(path.read_bytes())
    rng = np.random.default_rng(7)
    for trial in range(150):
        data = bytearray(whole)
        for position in rng.integers(40, len(data), size=1 + trial % 4):  # past the archive header
            data[position] = int(rng.integers(0, 256))
        path.write_bytes(bytes(data))
        target = make()
        try:
            target.loadFromBinary(str(path))
        except (RuntimeError, ValueError):
            assert same(target, make())
