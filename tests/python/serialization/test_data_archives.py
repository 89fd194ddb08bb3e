"""Save and load methods of Data and its pickling: every route, shape checks, crafted archives."""
import copy
import pickle
import struct

import numpy as np
import pytest

import velkor

from test_model_archives import every_kind_model

S = velkor.serialization


def sample_models():
    return {
        "manipulator with mimic": velkor.buildSampleModelManipulator(True),
        "humanoid": velkor.buildSampleModelHumanoid(),
        "random humanoid with mimic": velkor.buildSampleModelHumanoidRandom(True, True),
        "every kind": every_kind_model(),
    }


def computed_data(model):
    # A configuration near the neutral one: a random configuration between the unbounded default limits
    # lies near the largest double, and a mimic joint's scaling then overflows it to inf and its sine and
    # cosine to nan, which no Data compares equal to, not even itself.
    data = model.createData()
    q = velkor.integrate(model, velkor.neutral(model), np.linspace(-1.5, 2.0, model.nv))
    v = np.linspace(-1.0, 1.0, model.nv)
    try:
        velkor.computeAllTerms(model, data, q, v)
    except RuntimeError:  # models with mimic joints: the kinematics only
        velkor.forwardKinematics(model, data, q, v, v[::-1].copy())
    return data


@pytest.fixture(params=sorted(sample_models()))
def model(request):
    return sample_models()[request.param]


def load_routes(data, tmp_path):
    """Every way of loading the archive of `data` into a target: name -> function of the target."""
    text, xml, binary = str(tmp_path / "d.txt"), str(tmp_path / "d.xml"), str(tmp_path / "d.bin")

    def through_stream_buffer(d):
        buffer = S.StreamBuffer()
        data.saveToBinary(buffer)
        d.loadFromBinary(buffer)

    def through_static_buffer(d):
        size = S.StreamBuffer()
        data.saveToBinary(size)
        buffer = S.StaticBuffer(size.size() + 10)
        data.saveToBinary(buffer)
        d.loadFromBinary(buffer)

    def through_module_functions(d):
        buffer = S.StreamBuffer()
        S.saveToBinary(data, buffer)
        S.loadFromBinary(d, buffer)

    return {
        "string": lambda d: d.loadFromString(data.saveToString()),
        "text": lambda d: (data.saveToText(text), d.loadFromText(text)),
        "xml": lambda d: (data.saveToXML(xml, "data"), d.loadFromXML(xml, "data")),
        "binary file": lambda d: (data.saveToBinary(binary), d.loadFromBinary(binary)),
        "stream buffer": through_stream_buffer,
        "static buffer": through_static_buffer,
        "module functions": through_module_functions,
        "setstate": lambda d: d.__setstate__(data.__getstate__()),
    }


def test_every_route_round_trips(model, tmp_path):
    data = computed_data(model)
    for name, route in load_routes(data, tmp_path).items():
        for target in (velkor.Data(), model.createData()):
            route(target)
            assert target == data and target.saveToString() == data.saveToString(), name
    for protocol in (0, pickle.HIGHEST_PROTOCOL):
        back = pickle.loads(pickle.dumps(data, protocol))
        assert type(back) is velkor.Data and back == data and back.saveToString() == data.saveToString()
    assert copy.deepcopy(data) == data


def test_loaded_data_keeps_its_workspaces_and_unarchived_members():
    model = velkor.buildSampleModelHumanoid()
    data = computed_data(model)
    target = model.createData()
    target.primal_rhs_contact = np.arange(3.0)
    target.loadFromString(data.saveToString())
    assert np.array_equal(target.primal_rhs_contact, np.arange(3.0))
    # The loaded Data still runs the algorithms of its model.
    q = velkor.neutral(model)
    velkor.computeAllTerms(model, target, q, np.zeros(model.nv))
    assert np.allclose(target.M, computed_data_at(model, q).M)


UNARCHIVED = ["ddq_dtau", "primal_rhs_contact", "kineticEnergyRegressor", "potentialEnergyRegressor"]


def algorithm_results(model, data):
    """What a few algorithms give from one state, as lists of arrays (each refuses a Data that does not fit)."""
    q = velkor.integrate(model, velkor.neutral(model), np.linspace(-0.5, 0.8, model.nv))
    v, a = np.linspace(-1.0, 1.0, model.nv), np.linspace(0.3, -0.6, model.nv)

    def all_terms():
        velkor.computeAllTerms(model, data, q, v)
        return [data.M, data.nle, data.Jcom]

    def aba_derivatives():
        return list(velkor.computeABADerivatives(model, data, q, v, a)) + [data.ddq_dtau]

    calls = {
        "rnea": lambda: [velkor.rnea(model, data, q, v, a)],
        "aba": lambda: [velkor.aba(model, data, q, v, a)],
        "computeAllTerms": all_terms,
        "computeABADerivatives": aba_derivatives,
        "computeKineticEnergyRegressor": lambda: [velkor.computeKineticEnergyRegressor(model, data, q, v)],
        "computePotentialEnergyRegressor": lambda: [velkor.computePotentialEnergyRegressor(model, data, q)],
    }
    return {name: [np.array(x, copy=True) for x in call()] for name, call in calls.items()}


@pytest.mark.parametrize("make", [velkor.buildSampleModelHumanoid, velkor.buildSampleModelManipulator],
                         ids=["humanoid", "manipulator"])
def test_a_data_loaded_into_an_empty_one_fits_its_model(make, tmp_path):
    # The members no archive carries come back sized for the model the archive describes, on every route.
    model = make()
    fresh = model.createData()
    expected = algorithm_results(model, model.createData())
    routes = load_routes(computed_data(model), tmp_path)
    for route_name in list(routes) + ["pickle"]:
        if route_name == "pickle":
            loaded = pickle.loads(pickle.dumps(computed_data(model)))
        else:
            loaded = velkor.Data()
            routes[route_name](loaded)
        assert model.check(loaded), route_name
        for member in UNARCHIVED:
            assert np.shape(getattr(loaded, member)) == np.shape(getattr(fresh, member)), (route_name, member)
            assert not np.any(getattr(loaded, member)), (route_name, member)
        results = algorithm_results(model, loaded)
        for algorithm, values in expected.items():
            assert all(np.array_equal(x, y) for x, y in zip(results[algorithm], values)), (route_name, algorithm)


def test_an_empty_data_keeps_empty_workspaces_and_drops_views_of_what_it_held():
    empty = velkor.Data()
    empty.loadFromString(velkor.Data().saveToString())
    assert all(np.size(getattr(empty, member)) == 0 for member in UNARCHIVED)
    model = velkor.buildSampleModelManipulator()
    target = velkor.Data()
    target.ddq_dtau = np.ones((2, 2))
    view = target.ddq_dtau
    target.loadFromString(computed_data(model).saveToString())
    assert model.check(target) and target.ddq_dtau.shape == (model.nv, model.nv)
    assert np.array_equal(view, np.ones((2, 2)))  # a detached copy, never freed storage


def computed_data_at(model, q):
    data = model.createData()
    velkor.computeAllTerms(model, data, q, np.zeros(model.nv))
    return data


def test_data_of_another_model_is_refused_and_target_unchanged():
    humanoid = velkor.buildSampleModelHumanoid()
    manipulator = velkor.buildSampleModelManipulator()
    target = computed_data(manipulator)
    before = target.saveToString()
    view = target.tau
    archive = computed_data(humanoid).saveToString()
    with pytest.raises(ValueError, match="another model"):
        target.loadFromString(archive)
    assert target.saveToString() == before
    assert np.array_equal(view, target.tau)


def test_views_survive_a_load():
    model = velkor.buildSampleModelHumanoid()
    target = model.createData()
    view = target.M
    before = view.copy()
    target.loadFromString(computed_data(model).saveToString())
    assert np.array_equal(view, before)  # a detached copy of the old values, never freed storage


def test_inconsistent_and_truncated_archives_raise():
    model = velkor.buildSampleModelManipulator()
    data = computed_data(model)
    text = data.saveToString()
    disagreeing = computed_data(model)
    disagreeing.tau = np.zeros(model.nv + 1)
    short = (RuntimeError, "^input stream error$")
    crafted = {"cut %d" % k: (text[: len(text) * k // 8],) + short for k in range(1, 8)}
    crafted["tau longer than nv"] = (disagreeing.saveToString(), ValueError,
                                     "^The archive does not hold a consistent Data: its velocity-sized members "
                                     "disagree with one another$")
    crafted["letters for a count"] = (text.replace(" %d " % len(data.joints), " x ", 1),) + short
    for name, (archive, error, message) in crafted.items():
        assert archive != text, name
        for target in (velkor.Data(), model.createData()):
            before = target.saveToString()
            with pytest.raises(error, match=message):
                target.loadFromString(archive)
            assert target.saveToString() == before, name


def test_energies_and_non_finite_values_round_trip():
    model = velkor.buildSampleModelManipulator()
    data = computed_data(model)
    data.kinetic_energy = float("inf")
    data.tau[0] = float("nan")
    back = pickle.loads(pickle.dumps(data))
    assert back.kinetic_energy == float("inf") and np.isnan(back.tau[0])


def test_joint_data_kinds_pickle_as_their_archive():
    model = every_kind_model()
    data = computed_data(model)
    for joint in data.joints:
        held = joint.extract() if hasattr(joint, "extract") else joint
        back = pickle.loads(pickle.dumps(held))
        assert type(back) is type(held)
        assert back.__getstate__()[0] == held.__getstate__()[0]
        assert velkor.JointData(back) == velkor.JointData(held), type(held).__name__
    with pytest.raises(ValueError):
        velkor.JointDataRX().__setstate__(("not an archive", {}))


PRE = b"\x00" + struct.pack("<I", 0)  # class information of an object type: tracking level and version 0


@pytest.mark.parametrize("make, values, body", [
    (velkor.StdVec_Vector3, [np.array([1.0, 2.0, 3.0]), np.array([4.0, 5.0, 6.0]), np.zeros(3)],
     PRE + struct.pack("<QI", 3, 0) + PRE + struct.pack("<9d", 1, 2, 3, 4, 5, 6, 0, 0, 0)),
    (velkor.StdVec_Matrix6x, [np.arange(12.0).reshape(6, 2), np.ones((6, 3)), np.zeros((6, 0))],
     PRE + struct.pack("<QI", 3, 0) + PRE + struct.pack("<q", 2) + np.arange(12.0).reshape(6, 2).tobytes("F")
     + struct.pack("<q", 3) + np.ones(18).tobytes() + struct.pack("<q", 0)),
    (velkor.StdVec_Matrix6, [np.arange(36.0).reshape(6, 6), np.eye(6), -np.ones((6, 6))],
     PRE + struct.pack("<QI", 3, 0) + PRE + np.arange(36.0).reshape(6, 6).tobytes("F") + np.eye(6).tobytes("F")
     + (-np.ones(36)).tobytes()),
    (velkor.StdVec_int, [7, -1, 1 << 30], struct.pack("<Qiii", 3, 7, -1, 1 << 30)),
], ids=["3-vectors", "6-row matrices", "6x6 matrices", "integers"])
def test_data_vectors_through_binary_buffers(make, values, body):
    saved = make()
    for value in values:
        saved.append(value)
    stream = S.StreamBuffer()
    S.saveToBinary(saved, stream)
    assert stream.tobytes()[40:] == body
    static = S.StaticBuffer(stream.size() + 8)
    S.saveToBinary(object=saved, static_buffer=static)
    for buffer in (stream, static):
        target = make()
        for _ in range(5):
            target.append(values[1])
        S.loadFromBinary(target, buffer)  # replaces: exactly the saved elements, shapes included
        assert len(target) == len(values)
        assert all(np.array_equal(a, b) and np.shape(a) == np.shape(b) for a, b in zip(target, values))
    assert stream.size() == 0
    with pytest.raises(RuntimeError):  # nothing left to read: the target keeps what it holds
        S.loadFromBinary(target, stream)
    assert len(target) == len(values)


def test_integers_into_a_small_static_buffer():
    many = velkor.StdVec_int()
    for k in range(1000):
        many.append(k)
    with pytest.raises(RuntimeError, match="write area exhausted"):
        S.saveToBinary(many, S.StaticBuffer(16))
    with pytest.raises(RuntimeError, match="no write access"):
        S.saveToBinary(many, S.StaticBuffer(0))
    with pytest.raises(TypeError, match=r"did not match C\+\+ signature"):
        S.loadFromBinary(3, S.StreamBuffer())


DATA_ELEMENTS = """joints a oa oa_drift oa_augmented a_gf oa_gf v ov f of of_augmented h oh oMi liMi tau nle g oMf Ycrb
dYcrb M Minv C dHdq dFdq dFdv dFda SDinv UDinv IS vxI Ivx B oinertias oYcrb doYcrb ddq Yaba oYaba oYaba_contact oL oK
u Ag dAg hg dhg Ig Fcrb lastChild nvSubtree start_idx_v_fromRow end_idx_v_fromRow U D Dinv parents_fromRow
mimic_parents_fromRow non_mimic_parents_fromRow idx_vExtended_to_idx_v_fromRow mimic_subtree_joint supports_fromRow
nvSubtree_fromRow J dJ ddJ psid psidd dVdq dAdq dAdv dtau_dq dtau_dv ddq_dq ddq_dv dvc_dq dac_dq dac_dv dac_da osim
dlambda_dq dlambda_dv dlambda_dtau dlambda_dx_prox drhs_prox iMf com vcom acom mass Jcom kinetic_energy
potential_energy mechanical_energy JMinvJt lambda_c torque_residual dq_after impulse_c lambda_c_prox diff_lambda_c
sDUiJt staticRegressor bodyRegressor jointTorqueRegressor d2tau_dqdq d2tau_dvdv d2tau_dqdv d2tau_dadq
kinematic_hessians primal_dual_contact_solution""".split()


def test_xml_layout_of_data(tmp_path):
    import xml.etree.ElementTree as ET
    model = velkor.buildSampleModelManipulator(True)
    data = computed_data(model)
    path = tmp_path / "data.xml"
    data.saveToXML(str(path), "data")
    root = ET.parse(path).getroot()
    assert root.tag == "boost_serialization" and root.get("signature") == "serialization::archive"
    (top,) = list(root)
    assert top.tag == "data" and len(DATA_ELEMENTS) == 113
    assert [child.tag for child in top] == DATA_ELEMENTS
    element = {child.tag: child for child in top}
    # Every member in its own layout: counts and items, matrix sizes, tensor sizes, bare doubles.
    assert int(element["joints"].find("count").text) == model.njoints
    joint = element["joints"].find("item")
    assert [c.tag for c in joint] == ["base_variant"]
    assert [c.tag for c in joint.find("base_variant")] == ["which", "value"]
    assert [c.tag for c in element["tau"]] == ["rows", "data"]
    assert [c.tag for c in element["M"]] == ["rows", "cols", "data"]
    assert [c.tag for c in element["J"]] == ["cols", "data"]  # six rows, fixed
    assert [c.tag for c in element["kinematic_hessians"]] == ["dimensions", "data"]
    # Each tensor with its extents and exactly that many coefficients: the second derivatives of tau are
    # empty in a workspace as the model makes it.
    for name, extents in [("kinematic_hessians", [6, model.nv, model.nv]), ("d2tau_dqdq", [0, 0, 0]),
                          ("d2tau_dvdv", [0, 0, 0]), ("d2tau_dqdv", [0, 0, 0]), ("d2tau_dadq", [0, 0, 0])]:
        stored = [int(i.text) for i in element[name].find("dimensions").find("elems").findall("item")]
        assert stored == extents and len(element[name].find("data")) == int(np.prod(extents)), name
    assert [c.tag for c in element["oMi"].find("item")] == ["translation", "rotation"]
    assert [c.tag for c in element["a"].find("item")] == ["linear", "angular"]
    assert float(element["kinetic_energy"].text) == data.kinetic_energy and len(element["mass"]) > 0
