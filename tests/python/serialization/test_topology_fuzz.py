"""Every integer of a Model archive and of a Data archive changed, one at a time, in the text and the XML archive:
the parents, supports, subtrees, the nq/nv tables and segments, joint indexes, frames, the Data's tables that
follow from its model (nvSubtree, lastChild, the *_fromRow tables), the counts and sizes between them. Each load
either raises and leaves its target as it was, or gives an object that computes what a fresh one computes:
crba, rnea, aba and the Jacobians agree exactly. The Data archives are read into a Data of their model, and
into a Data of no model, whose first call with the model refuses the tables that are not the model's.

Last, the changes that were seen to load (a raised nvSubtree entry of a chain's Data, a universe with velocity
coordinates in a Model), each refused by name in the text and the XML archive.

The models are a small tree with a branch and joints of several rows (a free flyer, a composite), once with a
mimic joint that has a moving joint below it, so that every table has entries of each kind.
"""
import copy
import pickle
import re

import numpy as np
import pytest

import velkor

# The text of an integer in a text or XML archive: a run of digits between white space or tags, with no point.
INTEGER = re.compile(rb"(?<![0-9.e+\-])-?[0-9]+(?![0-9.e])")
DOUBLE = re.compile(rb"-?[0-9]\.[0-9]+e[-+][0-9]+")


def fuzz_model(mimic):
    model = velkor.Model()
    root = model.addJoint(0, velkor.JointModelFreeFlyer(), velkor.SE3.Random(), "root")
    arm = model.addJoint(root, velkor.JointModelRX(), velkor.SE3.Random(), "arm")
    wrist = velkor.JointModelComposite(velkor.JointModelRY()).addJoint(velkor.JointModelPZ())
    hand = model.addJoint(arm, wrist, velkor.SE3.Random(), "hand")
    leg = model.addJoint(root, velkor.JointModelRY(), velkor.SE3.Random(), "leg")
    if mimic:
        leg = model.addJoint(leg, velkor.JointModelMimic(model.joints[arm], 2.0, 0.5), velkor.SE3.Random(),
                             "follower")
    model.addJoint(leg, velkor.JointModelRZ(), velkor.SE3.Random(), "foot")
    for joint in range(1, model.njoints):
        model.appendBodyToJoint(joint, velkor.Inertia.Random(), velkor.SE3.Identity())
    model.addBodyFrame("palm", hand, velkor.SE3.Random(), -1)
    return model


# The model without a mimic joint runs every call below; the one with, those that take mimic joints.
MODELS = {"tree": fuzz_model(False), "tree with a mimic joint": fuzz_model(True)}
RNG = np.random.default_rng(3)

CALLS = {
    "crba": lambda m, d, q, v, a: velkor.crba(m, d, q),
    "rnea": lambda m, d, q, v, a: velkor.rnea(m, d, q, v, a),
    "aba": lambda m, d, q, v, a: velkor.aba(m, d, q, v, a),
    "nonLinearEffects": lambda m, d, q, v, a: velkor.nonLinearEffects(m, d, q, v),
    "computeJointJacobians": lambda m, d, q, v, a: velkor.computeJointJacobians(m, d, q),
}


def rebuilt(model):
    """The tree of `model` built anew joint by joint: its joints, placements, inertias and armature."""
    tree = velkor.Model()
    for i in range(1, model.njoints):
        tree.addJoint(model.parents[i], model.joints[i], model.jointPlacements[i], model.names[i])
        tree.inertias[i] = model.inertias[i]
    tree.armature = model.armature
    return tree


class Case:
    """A model, a state, and what each call gives on a fresh Data of it."""

    def __init__(self, model):
        self.model = model
        self.q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
        self.v = RNG.uniform(-1.0, 1.0, model.nv)
        self.a = RNG.uniform(-1.0, 1.0, model.nv)
        self.fresh = self.outcomes(model, model.createData())
        assert any(not isinstance(value, tuple) for value in self.fresh.values())

    def outcomes(self, model, data):
        """What each call gives on (model, data): a copy of its result, or the type and text of its error."""
        found = {}
        for name, call in CALLS.items():
            try:
                found[name] = np.array(call(model, data, self.q, self.v, self.a), copy=True)
            except (RuntimeError, ValueError) as error:
                found[name] = (type(error), str(error))
        return found

    def mismatch(self, found, expected=None):
        """The first call whose outcome differs from the fresh Data's (or from `expected`), or None."""
        for name, value in (expected or self.fresh).items():
            if isinstance(value, tuple) or isinstance(found[name], tuple):
                if not (isinstance(value, tuple) and isinstance(found[name], tuple) and found[name] == value):
                    return name
            elif not np.array_equal(found[name], value):
                return name
        return None


CASES = {name: Case(model) for name, model in MODELS.items()}


def changed_integers(archive):
    """The archive with each integer outside the doubles changed into its successor, its predecessor and itself
    plus 2^32 (a value that an unchecked 32-bit conversion would take for the original)."""
    doubles = set()
    for match in DOUBLE.finditer(archive):
        doubles.update(range(match.start(), match.end()))
    for match in INTEGER.finditer(archive):
        if match.start() in doubles:
            continue
        value = int(match.group())
        for other in (value + 1, value - 1, value + 2**32):
            yield match.start(), archive[:match.start()] + str(other).encode() + archive[match.end():]


def media(obj, tmp_path):
    """(medium, archive, load of a changed archive into a target)."""
    path = str(tmp_path / "changed.xml")
    obj.saveToXML(path, "fuzzed")
    with open(path, "rb") as f:
        xml = f.read()

    def load_xml(target, changed):
        with open(path, "wb") as f:
            f.write(changed)
        target.loadFromXML(path, "fuzzed")

    return [("text", obj.saveToString().encode(), lambda t, changed: t.loadFromString(changed.decode())),
            ("XML", xml, load_xml)]


def accepted_loads(saved, fresh, tmp_path, counts):
    """Loads each changed archive of `saved` into a new `fresh()`: a refusal raises with a message and leaves
    its target as it was (counted in counts["refused"]); yields (medium, at, target) for each accepted load."""
    before = fresh().saveToString()  # every fresh target is alike
    for medium, archive, load in media(saved, tmp_path):
        for at, changed in changed_integers(archive):
            target = fresh()
            try:
                load(target, changed)
            except (RuntimeError, ValueError) as error:
                assert str(error), (medium, at)
                assert target.saveToString() == before, (medium, at)
                counts["refused"] += 1
                continue
            yield medium, at, target


@pytest.mark.parametrize("name", sorted(CASES))
def test_every_integer_of_a_model_archive_is_refused_or_reads_a_working_model(name, tmp_path):
    case = CASES[name]
    counts = {"refused": 0, "accepted": 0}
    for medium, at, target in accepted_loads(case.model, velkor.Model, tmp_path, counts):
        # A changed kind number may give another consistent model (a revolute joint about another axis): the
        # model read computes what the same tree built joint by joint computes.
        counts["accepted"] += 1
        tree = rebuilt(target)
        expected = case.outcomes(tree, tree.createData())
        mismatch = case.mismatch(case.outcomes(target, target.createData()), expected)
        assert mismatch is None, (medium, at, mismatch)
    assert counts["refused"] > 0 and counts["accepted"] > 0


def refused_as_unfit(found, fresh):
    """Whether every call refused the Data as one that does not fit the model, or failed as on a fresh Data."""
    unfit = {name: isinstance(value, tuple) and value[0] is ValueError and "does not fit the Model" in value[1]
             for name, value in found.items()}
    return any(unfit.values()) and all(unfit[name] or found[name] == fresh[name] for name in found)


@pytest.mark.parametrize("target", ["a Data of the model", "Data()"])
@pytest.mark.parametrize("name", sorted(CASES))
def test_every_integer_of_a_data_archive_is_refused_or_reads_a_working_data(name, target, tmp_path):
    # A Data of no model takes any consistent archive; the first call with the model refuses it, naming the
    # table when one of those the model gives differs, or computes what a fresh Data computes.
    case = CASES[name]
    computed = case.model.createData()
    for call in ("crba", "rnea", "computeJointJacobians"):  # (the calls that take mimic joints)
        CALLS[call](case.model, computed, case.q, case.v, case.a)
    fresh = case.model.createData if target == "a Data of the model" else velkor.Data
    counts = {"refused": 0, "accepted": 0, "refused by a call": 0, "naming a table": 0}
    for medium, at, loaded in accepted_loads(computed, fresh, tmp_path, counts):
        counts["accepted"] += 1
        found = case.outcomes(case.model, loaded)
        if target == "Data()" and refused_as_unfit(found, case.fresh):
            counts["refused by a call"] += 1
            counts["naming a table"] += any("its table" in value[1] for value in found.values()
                                            if isinstance(value, tuple))
            continue
        mismatch = case.mismatch(found)
        assert mismatch is None, (medium, at, mismatch)
    assert counts["refused"] > 0 and counts["accepted"] > 0
    if target == "Data()":
        assert counts["naming a table"] > 0


def chain():
    model = velkor.Model()
    for k in range(3):
        model.addJoint(k, velkor.JointModelRX(), velkor.SE3.Random(), "j%d" % k)
        model.appendBodyToJoint(k + 1, velkor.Inertia.Random(), velkor.SE3.Identity())
    return model


# (what is changed, the change, the table the refusal names); the chain's nvSubtree is (3, 3, 2, 1).
REPORTED = [
    ("a Data's nvSubtree entry raised", "data", lambda m, d: d.nvSubtree.__setitem__(2, 3), "nvSubtree"),
    ("a Data's parents_fromRow entry", "data", lambda m, d: d.parents_fromRow.__setitem__(2, 0), "parents_fromRow"),
    ("a Model's universe with velocity coordinates", "model", lambda m, d: m.nvs.__setitem__(0, 7), "nvs"),
]


@pytest.mark.parametrize("what,kind,change,table", REPORTED, ids=[r[0] for r in REPORTED])
def test_a_changed_table_is_refused_by_name_in_text_and_xml(what, kind, change, table, tmp_path):
    model = chain()
    saved_model, saved_data = velkor.Model(model), model.createData()
    change(saved_model, saved_data)
    saved = saved_data if kind == "data" else saved_model
    path = str(tmp_path / "changed.xml")
    saved.saveToXML(path, "changed")
    for load in (lambda t: t.loadFromString(saved.saveToString()), lambda t: t.loadFromXML(path, "changed")):
        target = model.createData() if kind == "data" else velkor.Model(model)
        before = target.saveToString()
        with pytest.raises(ValueError, match="its table %s " % table):
            load(target)
        assert target.saveToString() == before
        working = (model, target) if kind == "data" else (target, target.createData())
        assert velkor.crba(working[0], working[1], velkor.neutral(model)).shape == (3, 3)


@pytest.mark.parametrize("load", ["loadFromString", "pickle"])
def test_a_data_loaded_without_a_model_is_refused_by_name_when_it_meets_the_model(load):
    # The chain's nvSubtree (3, 3, 2, 1) raised to (3, 3, 3, 1): every entry in range, but crba would write a
    # row past M. Read into a Data of no model, its first call with the model refuses it, and so does a copy's.
    model = chain()
    crafted = model.createData()
    crafted.nvSubtree[2] = 3
    if load == "pickle":
        loaded = pickle.loads(pickle.dumps(crafted))
    else:
        loaded = velkor.Data()
        loaded.loadFromString(crafted.saveToString())
    before = loaded.saveToString()
    q = velkor.neutral(model)
    for data in (loaded, loaded.copy(), copy.deepcopy(loaded)):
        for call in (lambda: velkor.crba(model, data, q), lambda: velkor.rnea(model, data, q, q, q)):
            with pytest.raises(ValueError, match="its table nvSubtree differs from the one the model gives"):
                call()
        assert data.saveToString() == before
    # The model's own tables pass the first call, and the Data computes what a fresh one computes.
    sound = pickle.loads(pickle.dumps(model.createData()))
    assert np.array_equal(velkor.crba(model, sound, q), velkor.crba(model, model.createData(), q))
