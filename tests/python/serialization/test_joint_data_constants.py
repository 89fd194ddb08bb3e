"""Every number of the joint data in a Data's archive changed in turn, for a model of each joint kind
(composite and mimic joints included): loaded into a Data of the model, the archive is refused naming the
joint and the part, or the Data computes what a fresh one computes (crba, forward kinematics to the
accelerations, rnea, the joint Jacobians), exactly; a Data of no model takes the archive, and its first call
with the model refuses it the same way or computes as a fresh one. The parts a joint data holds from its model
(the fixed rows of a placement, a mimic joint's scaling and subspace, those inside a composite or a mimic joint)
are each refused by name, in the text, XML and binary archives."""
import re

import numpy as np
import pytest

import velkor

AXIS = np.array([0.48, 0.6, 0.64])


def placement(rng):
    q = rng.normal(size=4)
    q /= np.linalg.norm(q)
    return velkor.SE3(velkor.Quaternion(*q).toRotationMatrix(), rng.uniform(-0.5, 0.5, 3))


def inertia(rng):
    root = rng.uniform(-0.3, 0.3, (3, 3))
    return velkor.Inertia(rng.uniform(0.5, 2.0), rng.uniform(-0.2, 0.2, 3), root @ root.T + 0.1 * np.eye(3))


def chain(*joints):
    """A chain of the joints, each with a body; a function of the model built so far gives a mimic joint."""
    rng = np.random.default_rng(11)
    model = velkor.Model()
    for k, joint in enumerate(joints):
        joint = joint(model) if callable(joint) else joint
        model.addJoint(k, joint, placement(rng), "j%d" % k)
        model.appendBodyToJoint(k + 1, inertia(rng), velkor.SE3.Identity())
    return model


def composite():
    rng = np.random.default_rng(12)
    joint = velkor.JointModelComposite(velkor.JointModelRevoluteUnaligned(AXIS))
    for child in (velkor.JointModelUniversal(np.array([1.0, 0, 0]), np.array([0, 0.6, 0.8])),
                  velkor.JointModelPlanar(), velkor.JointModelSphericalZYX()):
        joint.addJoint(child, placement(rng))
    return joint


MODELS = {
    "aligned kinds": lambda: chain(velkor.JointModelRX(), velkor.JointModelRUBY(), velkor.JointModelPZ(),
                                   velkor.JointModelHX(0.3)),
    "free flyer": lambda: chain(velkor.JointModelFreeFlyer()),
    "planar": lambda: chain(velkor.JointModelPlanar()),
    "spherical": lambda: chain(velkor.JointModelSpherical()),
    "spherical ZYX": lambda: chain(velkor.JointModelSphericalZYX()),
    "translation": lambda: chain(velkor.JointModelTranslation()),
    "unaligned kinds": lambda: chain(velkor.JointModelRevoluteUnaligned(AXIS),
                                     velkor.JointModelRevoluteUnboundedUnaligned(),
                                     velkor.JointModelPrismaticUnaligned(AXIS),
                                     velkor.JointModelHelicalUnaligned(AXIS, -0.4)),
    "universal": lambda: chain(velkor.JointModelUniversal(np.array([0.0, 1, 0]), np.array([0.6, 0, 0.8]))),
    "composite": lambda: chain(composite()),
    "mimic": lambda: chain(velkor.JointModelRevoluteUnaligned(AXIS),
                           lambda m: velkor.JointModelMimic(m.joints[1], 2.0, 0.5)),
}


class Case:
    """A model, a state, and what the calls give on a fresh Data."""

    def __init__(self, model):
        rng = np.random.default_rng(13)
        self.model = model
        self.q = velkor.integrate(model, velkor.neutral(model), rng.uniform(-1, 1, model.nv))
        self.v, self.a = rng.uniform(-1, 1, model.nv), rng.uniform(-1, 1, model.nv)
        self.fresh = self.outcomes(model.createData())

    def outcomes(self, data):
        m, q, v, a = self.model, self.q, self.v, self.a

        def kinematics():
            velkor.forwardKinematics(m, data, q, v, a)
            return [x for i in range(m.njoints) for x in (data.oMi[i].homogeneous, data.v[i].vector,
                                                          data.a[i].vector)]

        calls = {"crba": lambda: [velkor.crba(m, data, q)], "forwardKinematics": kinematics,
                 "rnea": lambda: [velkor.rnea(m, data, q, v, a)],
                 "computeJointJacobians": lambda: [velkor.computeJointJacobians(m, data, q)]}
        found = {}
        for name, call in calls.items():
            try:
                found[name] = [np.array(x, copy=True) for x in call()]
            except (RuntimeError, ValueError) as error:
                found[name] = (type(error), str(error))
        return found

    def same_as_fresh(self, found):
        return all(isinstance(value, tuple) and found[name] == value or
                   not isinstance(value, tuple) and not isinstance(found[name], tuple) and
                   all(np.array_equal(x, y) for x, y in zip(found[name], value))
                   for name, value in self.fresh.items())


DOUBLE = re.compile(r"-?[0-9]\.[0-9]+e[-+][0-9]+")
SENTINEL = "1.23450000000000000e+03"


def joint_data_numbers(case):
    """The text archive of a computed Data of the case's model, and the places of the numbers of its joint
    data: the first member of the archive, so every double before the accelerations' first (a sentinel)."""
    data = case.model.createData()
    velkor.forwardKinematics(case.model, data, case.q, case.v, case.a)
    velkor.crba(case.model, data, case.q)
    data.a[0] = velkor.Motion(np.full(6, 1234.5))
    text = data.saveToString()
    end = text.index(SENTINEL)
    return text, [match for match in DOUBLE.finditer(text) if match.end() <= end]


def refused_as_unfit(found):
    """Every call refused the Data as one whose joint data are not the model's."""
    return all(isinstance(value, tuple) and value[0] is ValueError and
               value[1].startswith("The Data object does not fit the Model: its table joints differs")
               for value in found.values())


@pytest.mark.parametrize("name", sorted(MODELS))
def test_every_number_of_the_joint_data_is_refused_or_computes_as_a_fresh_data(name):
    case = Case(MODELS[name]())
    text, numbers = joint_data_numbers(case)
    counts = {"refused": 0, "refused by a call": 0, "accepted": 0}
    for match in numbers:
        changed = text[:match.start()] + "%.17e" % (float(match.group()) + 0.5) + text[match.end():]
        target = case.model.createData()
        before = target.saveToString()
        try:
            target.loadFromString(changed)
        except ValueError as error:
            assert str(error).startswith("The archive holds the Data of another model: the "), str(error)
            assert target.saveToString() == before
            counts["refused"] += 1
        else:
            assert case.same_as_fresh(case.outcomes(target)), (match.start(), match.group())
        unfit = velkor.Data()
        unfit.loadFromString(changed)
        found = case.outcomes(unfit)
        if refused_as_unfit(found):
            counts["refused by a call"] += 1
        else:
            assert case.same_as_fresh(found), (match.start(), match.group())
            counts["accepted"] += 1
    assert counts["accepted"] > 0
    # Both routes refuse the same numbers: the constant parts.
    assert counts["refused"] == counts["refused by a call"]
    assert (counts["refused"] > 0) == (name not in ("aligned kinds", "free flyer", "translation")), counts


def crafted_xml(xml, occurrence, tags, item, value):
    """The XML archive with one number of a joint data changed: in the `occurrence`-th joint data (nested ones
    counted where they come), the `item`-th number under the tags, or the element itself."""
    at = -1
    for _ in range(occurrence + 1):
        at = xml.index("<base_variant", at + 1)
    for tag in tags:
        at = xml.index("<%s" % tag, at)
    for _ in range(item + 1 if item is not None else 0):
        at = xml.index("<item>", at + 1)
    start = xml.index(">", at) + 1
    return xml[:start] + value + xml[xml.index("<", start):]


# (what, model, joint data occurrence, tags, item, new value, joint, part): the cases and their kin.
REPORTED = [
    ("a mimic's scaling 2 changed to 5", "mimic", 2, ["scaling"], None, "5", 2, "S.scaling"),
    ("a mimic's subspace", "mimic", 2, ["constraint"], 5, "0.25", 2, "S.constraint"),
    ("the revolute joint inside a mimic", "mimic", 3, ["M", "translation"], 0, "0.7", 2, "jdata.M.translation"),
    ("RevoluteUnaligned's translation set to 0.7", "unaligned kinds", 1, ["M", "translation"], 0, "0.7", 1,
     "M.translation"),
    ("RevoluteUnboundedUnaligned's translation", "unaligned kinds", 2, ["M", "translation"], 2, "-0.3", 2,
     "M.translation"),
    ("Universal's translation", "universal", 1, ["M", "translation"], 1, "0.7", 1, "M.translation"),
    ("Planar's rotation", "planar", 1, ["M", "rotation"], 8, "0.5", 1, "M.rotation"),
    ("Planar's height", "planar", 1, ["M", "translation"], 2, "0.5", 1, "M.translation"),
    ("Spherical's translation", "spherical", 1, ["M", "translation"], 0, "0.7", 1, "M.translation"),
    ("SphericalZYX's translation", "spherical ZYX", 1, ["M", "translation"], 2, "0.7", 1, "M.translation"),
    ("a composite's Planar child", "composite", 4, ["M", "rotation"], 2, "0.5", 1, "joints[2].M.rotation"),
]


@pytest.mark.parametrize("what,name,occurrence,tags,item,value,joint,part", REPORTED, ids=[r[0] for r in REPORTED])
def test_constant_parts_of_the_joint_data_are_refused_by_name(what, name, occurrence, tags, item, value, joint,
                                                             part, tmp_path):
    case = Case(MODELS[name]())
    path = str(tmp_path / "data.xml")
    case.model.createData().saveToXML(path, "data")
    with open(path) as f:
        xml = f.read()
    with open(path, "w") as f:
        f.write(crafted_xml(xml, occurrence, tags, item, value))
    crafted = velkor.Data()
    crafted.loadFromXML(path, "data")  # a Data of no model takes it; text and binary archives of it follow
    binary = str(tmp_path / "data.bin")
    crafted.saveToBinary(binary)
    routes = {"XML": lambda d: d.loadFromXML(path, "data"), "text": lambda d: d.loadFromString(crafted.saveToString()),
              "binary": lambda d: d.loadFromBinary(binary)}
    what_differs = "the %s of the data of joint %d" % (part, joint)
    for medium, load in routes.items():
        target = case.model.createData()
        before = target.saveToString()
        with pytest.raises(ValueError) as info:
            load(target)
        assert str(info.value) == ("The archive holds the Data of another model: %s differs from the one this "
                                   "Data's model gives" % what_differs), medium
        assert target.saveToString() == before, medium
        unfit = velkor.Data()
        load(unfit)
        for found in case.outcomes(unfit).values():
            assert found == (ValueError, "The Data object does not fit the Model: its table joints differs from the one "
                                         "the model gives (%s; was it loaded from the Data of another model?)"
                             % what_differs), medium
