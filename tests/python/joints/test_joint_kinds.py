"""Joint-model and joint-data classes of every kind, and the generic JointModel and JointData, as a user
calls them: one table of kinds, each row checked by the same tests.

The expected placement and velocity of each kind are written here from the joint's geometry (rotation
matrices by Rodrigues' formula, translations along the axis), independently of the library.
"""
import pickle
import sys

import numpy as np
import pytest

import velkor

UNSET = 18446744073709551615
SHORTNAME_DOC = (
    "Returns string indicating the joint type (class name):\n"
    "\t- JointModelR[*]: Revolute Joint, with rotation axis [*] \u2208 [X,Y,Z]\n"
    "\t- JointModelRevoluteUnaligned: Revolute Joint, with rotation axis not aligned with X, Y, nor Z\n"
    "\t- JointModelRUB[*]: Unbounded revolute Joint (without position limits), with rotation axis [*] \u2208 [X,Y,Z]\n"
    "\t- JointModelRevoluteUnboundedUnaligned: Unbounded revolute Joint, with rotation axis not aligned with X, Y, "
    "nor Z\n"
    "\t- JointModelP[*]: Prismatic Joint, with rotation axis [*] \u2208 [X,Y,Z]\n"
    "\t- JointModelPlanar: Planar joint\n"
    "\t- JointModelPrismaticUnaligned: Prismatic joint, with translation axis not aligned with X, Y, nor Z\n"
    "\t- JointModelSphericalZYX: Spherical joint (3D rotation)\n"
    "\t- JointModelTranslation: Translation joint (3D translation)\n"
    "\t- JointModelFreeFlyer: Joint enabling 3D rotation and translations."
)

E = np.eye(3)
UNIT_QUATERNION = [0.1, -0.2, 0.3, np.sqrt(0.86)]
AXIS = np.array([1.0, -2.0, 2.0]) / 3.0
AXIS2 = np.array([0.0, 0.6, 0.8])
PITCH = 0.3


def rot(axis, angle):
    axis = np.asarray(axis, float) / np.linalg.norm(axis)
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    return np.eye(3) + np.sin(angle) * k + (1 - np.cos(angle)) * k @ k


def quat(x, y, z, w):
    n = np.sqrt(x * x + y * y + z * z + w * w)
    x, y, z, w = x / n, y / n, z / n, w / n
    return np.array([
        [1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
        [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
        [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)],
    ])


def se3(R=E, p=(0.0, 0.0, 0.0)):
    return velkor.SE3(np.asarray(R, float), np.asarray(p, float))


def motion(linear=(0.0, 0.0, 0.0), angular=(0.0, 0.0, 0.0)):
    return velkor.Motion(np.asarray(linear, float), np.asarray(angular, float))


def revolute(axis):
    return lambda q, v: (se3(rot(axis, q[0])), motion(angular=v[0] * np.asarray(axis)))


def prismatic(axis):
    return lambda q, v: (se3(p=q[0] * np.asarray(axis)), motion(linear=v[0] * np.asarray(axis)))


def unbounded(axis):
    return lambda q, v: (se3(rot(axis, np.arctan2(q[1], q[0]))), motion(angular=v[0] * np.asarray(axis)))


def helical(axis):
    axis = np.asarray(axis)
    return lambda q, v: (se3(rot(axis, q[0]), PITCH * q[0] * axis), motion(PITCH * v[0] * axis, v[0] * axis))


def free_flyer(q, v):
    return se3(quat(*q[3:]), q[:3]), motion(v[:3], v[3:])


def planar(q, v):
    theta = np.arctan2(q[3], q[2])
    return se3(rot(E[2], theta), [q[0], q[1], 0.0]), motion([v[0], v[1], 0.0], [0.0, 0.0, v[2]])


def spherical(q, v):
    return se3(quat(*q)), motion(angular=v)


def spherical_zyx(q, v):
    return se3(rot(E[2], q[0]) @ rot(E[1], q[1]) @ rot(E[0], q[2])), None


def translation(q, v):
    return se3(p=q), motion(linear=v)


def universal(q, v):
    return se3(rot(E[0], q[0]) @ rot(AXIS2, q[1])), None


def composite(q, v):
    return se3(rot(E[0], q[0]), rot(E[0], q[0]) @ (q[1] * E[1])), None


def mimic(q, v):
    return se3(rot(E[2], 2.0 * q[0] + 0.5)), motion(angular=2.0 * v[0] * E[2])


def make_composite():
    return velkor.JointModelComposite(velkor.JointModelRX()).addJoint(velkor.JointModelPY())


def make_mimic():
    mimicked = velkor.JointModelRZ()
    mimicked.setIndexes(0, 1, 1)
    return velkor.JointModelMimic(mimicked, 2.0, 0.5)


class Kind:
    """One joint kind: how to make its model, its sizes, a (q, v) of the joint's own segments, and the
    placement and velocity that calc must give (None: checked as S v)."""

    def __init__(self, name, make, nq, nv, q, v, expected, data=None, nv_extended=None, limits=None, text=None):
        self.name, self.make, self.nq, self.nv = name, make, nq, nv
        self.q, self.v, self.expected = np.asarray(q, float), np.asarray(v, float), expected
        self.data = data or name.replace("JointModel", "JointData")
        self.nv_extended = nv if nv_extended is None else nv_extended
        self.limits = limits
        self.text = text  # the model's text when it is not the eight lines of name, indexes and sizes

    def __repr__(self):
        return self.name


def simple(name, *args, **kwargs):
    return Kind(name, getattr(velkor, name), *args, **kwargs)


# One constructor docstring of each kind that has constructors of its own.
INIT_DOCS = {
    "JointModelRX": "Init JointModelRX with the X axis ([1, 0, 0]) as rotation axis.",
    "JointModelRZ": "Init JointModelRZ with the Z axis ([0, 0, 1]) as rotation axis",
    "JointModelPY": "Init JointModelPY with the Y axis ([0, 1, 0]) as rotation axis",
    "JointModelRUBX": "Init JointModelRUBX with the X axis ([1, 0, 0]) as rotation axis",
    "JointModelRevoluteUnaligned": "Init JointModelRevoluteUnaligned from the components x, y, z of the axis",
    "JointModelPrismaticUnaligned": "Init JointModelPrismaticUnaligned from an axis with x-y-z components",
    "JointModelHY": "Init JointModelHY with pitch value and the Y axis ([0, 1, 0]) as a rotation axis.",
    "JointModelHelicalUnaligned": "Init JointModelHelicalUnaligned from an axis with x-y-z components and the pitch",
    "JointModelUniversal": "Init JointModelUniversal from two axes with x-y-z components",
    "JointModelComposite": "Init JointModelComposite from a joint and a placement",
    "JointModelMimic": "Init JointModelMimic from an existing joint with scaling and offset.",
}


KINDS = [
    simple("JointModelRX", 1, 1, [0.4], [-2.0], revolute(E[0])),
    simple("JointModelRY", 1, 1, [0.4], [-2.0], revolute(E[1])),
    simple("JointModelRZ", 1, 1, [0.4], [-2.0], revolute(E[2])),
    simple("JointModelFreeFlyer", 7, 6, [1.0, 2.0, 3.0] + UNIT_QUATERNION, [1, 2, 3, 4, 5, 6], free_flyer,
           limits=[True] * 3 + [False] * 4),
    simple("JointModelPlanar", 4, 3, [1.0, -1.0, np.cos(0.7), np.sin(0.7)], [0.5, 0.6, 0.7], planar,
           limits=[True, True, False, False]),
    Kind("JointModelRevoluteUnaligned", lambda: velkor.JointModelRevoluteUnaligned(AXIS), 1, 1, [0.4], [-2.0],
         revolute(AXIS)),
    simple("JointModelSpherical", 4, 3, UNIT_QUATERNION, [1.0, 2.0, 3.0], spherical, limits=[False] * 4),
    simple("JointModelSphericalZYX", 3, 3, [0.1, -0.2, 0.3], [1.0, 2.0, 3.0], spherical_zyx),
    simple("JointModelPX", 1, 1, [0.4], [-2.0], prismatic(E[0])),
    simple("JointModelPY", 1, 1, [0.4], [-2.0], prismatic(E[1])),
    simple("JointModelPZ", 1, 1, [0.4], [-2.0], prismatic(E[2])),
    Kind("JointModelPrismaticUnaligned", lambda: velkor.JointModelPrismaticUnaligned(AXIS), 1, 1, [0.4], [-2.0],
         prismatic(AXIS)),
    simple("JointModelTranslation", 3, 3, [1.0, 2.0, 3.0], [0.1, 0.2, 0.3], translation),
    simple("JointModelRUBX", 2, 1, [np.cos(0.4), np.sin(0.4)], [-2.0], unbounded(E[0]), limits=[False, False]),
    simple("JointModelRUBY", 2, 1, [np.cos(0.4), np.sin(0.4)], [-2.0], unbounded(E[1]), limits=[False, False]),
    simple("JointModelRUBZ", 2, 1, [np.cos(0.4), np.sin(0.4)], [-2.0], unbounded(E[2]), limits=[False, False]),
    simple("JointModelRevoluteUnboundedUnaligned", 2, 1, [np.cos(0.4), np.sin(0.4)], [-2.0], unbounded(E[0]),
           data="JointDataRevoluteUnboundedUnalignedTpl",
         limits=[False, False]),
    Kind("JointModelHX", lambda: velkor.JointModelHX(PITCH), 1, 1, [0.4], [-2.0], helical(E[0])),
    Kind("JointModelHY", lambda: velkor.JointModelHY(PITCH), 1, 1, [0.4], [-2.0], helical(E[1])),
    Kind("JointModelHZ", lambda: velkor.JointModelHZ(PITCH), 1, 1, [0.4], [-2.0], helical(E[2])),
    Kind("JointModelHelicalUnaligned", lambda: velkor.JointModelHelicalUnaligned(AXIS, PITCH), 1, 1, [0.4], [-2.0],
         helical(AXIS)),
    Kind("JointModelUniversal", lambda: velkor.JointModelUniversal(E[0], AXIS2), 2, 2, [0.4, -0.5], [1.0, 2.0],
         universal),
    Kind("JointModelComposite", make_composite, 2, 2, [0.4, 0.7], [1.0, 2.0], composite,
         text="JointModelComposite containing following models:\n  JointModelRX\n  JointModelPY\n"),
    Kind("JointModelMimic", make_mimic, 0, 0, [0.4], [-2.0], mimic, nv_extended=1, limits=[]),
]


@pytest.fixture(params=KINDS, ids=repr)
def kind(request):
    return request.param


def placed(kind):
    """A model of the kind at joint 1, its segments starting at index 1 of q and v."""
    jm = kind.make()
    jm.setIndexes(1, 1, 1)
    return jm


def padded(x):
    return np.concatenate([[9.0], x, [9.0]])


def eight_lines(name, jm):
    values = [jm.id, jm.idx_q, jm.idx_v, jm.idx_vExtended, jm.nq, jm.nv, jm.nvExtended]
    labels = ["index", "index q", "index v", "index vExtended", "nq", "nv", "nvExtended"]
    return name + "\n" + "".join("  %s: %d\n" % (label, value) for label, value in zip(labels, values))


def test_model_class(kind):
    cls = getattr(velkor, kind.name)
    jm = kind.make()
    assert cls.__name__ == kind.name and cls.__doc__ == kind.name
    assert cls.classname() == jm.classname() == jm.shortname() == kind.name
    assert (jm.nq, jm.nv, jm.nvExtended) == (kind.nq, kind.nv, kind.nv_extended)
    limits = [True] * kind.nq if kind.limits is None else kind.limits
    assert list(jm.hasConfigurationLimit) == limits
    assert SHORTNAME_DOC.replace("\n", "\n    ") in cls.shortname.__doc__  # Boost.Python indents continuation lines
    assert "Create data associated to the joint model." in cls.createData.__doc__
    text = str(jm)
    assert text == repr(jm) and text.startswith(kind.text or eight_lines(kind.name, jm))
    if kind.name in INIT_DOCS:
        assert INIT_DOCS[kind.name] in cls.__init__.__doc__
    fresh = cls()
    assert (fresh.id, fresh.idx_q, fresh.idx_v, fresh.idx_vExtended) == (UNSET, -1, -1, -1)


def test_indexes_and_equality(kind):
    a, b = kind.make(), kind.make()
    assert a == b and not a != b and a.hasSameIndexes(b)
    if kind.name != "JointModelMimic":
        a.setIndexes(3, 5, 4)
        assert (a.id, a.idx_q, a.idx_v, a.idx_vExtended) == (3, 5, 4, 4)
        a.setIndexes(3, 5, 4, 7)
        assert a.idx_vExtended == 7
        assert a != b and not a.hasSameIndexes(b)
    assert not (a == 3) and a != "text"
    other = velkor.JointModelRY() if kind.name != "JointModelRY" else velkor.JointModelRX()
    assert velkor.JointModel(a) != velkor.JointModel(other)


def test_data_class(kind):
    jm = kind.make()
    d = jm.createData()
    assert type(d).__name__ == kind.data and type(d).__doc__ == kind.data
    assert d.shortname() == kind.data
    assert str(d) == repr(d) and str(d).split("\n")[0].split(" ")[0] == kind.data
    assert d == jm.createData() and not d != jm.createData()
    assert d is not jm.createData()
    assert d.S.shape[0] == 6 and d.U.shape[0] == 6 and d.UDinv.shape[0] == 6
    u = d.U  # a copy of the caller's own: writing into it leaves the joint data as it was
    u[...] = 1.0
    M = d.M
    M.translation[0] = 1.0
    assert np.all(u == 1.0) and M.translation[0] == 1.0
    assert np.array_equal(d.U, jm.createData().U) and d.M == jm.createData().M
    with pytest.raises(AttributeError):
        d.U = u


def test_calc(kind):
    jm = placed(kind)
    d = jm.createData()
    jm.calc(d, padded(kind.q))
    M, v = kind.expected(kind.q, kind.v)
    assert d.M.isApprox(M, 1e-12), (d.M, M)
    assert np.allclose(d.joint_q, kind.q)
    jm.calc(d, padded(kind.q), padded(kind.v))
    assert d.M.isApprox(M, 1e-12)
    assert np.allclose(d.joint_v, kind.v)
    if v is None:  # the joint velocity is S times the joint's rates
        v = velkor.Motion(np.asarray(d.S).reshape(6, -1) @ kind.v)
    assert d.v.isApprox(v, 1e-12), (d.v, v)


def test_generic_round_trip(kind):
    jm = placed(kind)
    g = velkor.JointModel(jm)
    assert g.shortname() == kind.name and velkor.JointModel.classname() == "JointModel"
    assert g == jm and g.hasSameIndexes(jm)
    assert (g.nq, g.nv, g.nvExtended, g.id, g.idx_q) == (jm.nq, jm.nv, jm.nvExtended, jm.id, jm.idx_q)
    assert str(g) == eight_lines(kind.name, jm)
    held = g.extract()
    assert type(held).__name__ == kind.name and held == jm
    gd = g.createData()
    assert type(gd) is velkor.JointData and gd.shortname() == kind.data
    g.calc(gd, padded(kind.q), padded(kind.v))
    d = jm.createData()
    jm.calc(d, padded(kind.q), padded(kind.v))
    assert type(gd.extract()) is type(d) and gd.extract() == d and gd == velkor.JointData(d)
    assert gd.M == d.M and gd.v == d.v and np.array_equal(gd.joint_q, d.joint_q) and np.array_equal(gd.S, d.S)
    assert str(gd) == kind.data + "\n"
    g2 = velkor.JointModel(g)
    assert g2 == g and g2.extract() is not held


def test_refused_input(kind):
    jm = kind.make()
    d = jm.createData()
    q, v = padded(kind.q), padded(kind.v)
    if kind.name != "JointModelMimic":
        with pytest.raises(ValueError, match="not placed in a model"):
            jm.calc(d, q)
        with pytest.raises(ValueError, match="not placed in a model"):
            velkor.JointModel(jm).calc(velkor.JointData(d), q, v)
    jm = placed(kind)
    before = jm.createData()
    for args in [(q[: kind.nq],), (q, v[: kind.nv]), (q[: kind.nq], v)]:  # each one coordinate short
        with pytest.raises(ValueError, match="wrong argument size"):
            jm.calc(d, *args)
        with pytest.raises(ValueError, match="wrong argument size"):
            velkor.JointModel(jm).calc(velkor.JointData(d), *args)
    assert d == before
    wrong = velkor.JointDataRY() if kind.data != "JointDataRY" else velkor.JointDataRX()
    with pytest.raises(TypeError):
        jm.calc(wrong, q)
    with pytest.raises(Exception, match="bad_get|boost::bad_get|failed value get"):
        velkor.JointModel(jm).calc(velkor.JointData(wrong), q)


def test_hand_built_mimic_and_composite_data_are_checked():
    q = np.array([0.1, 0.2, 0.3])
    unplaced = velkor.JointModelMimic()
    with pytest.raises(ValueError, match="not placed in a model"):
        unplaced.calc(unplaced.createData(), q)
    with pytest.raises(ValueError, match="Mimic joint index is lower than its directing joint. Should never happen"):
        unplaced.setIndexes(1, 0, 0)
    rx = velkor.JointModelRX()
    rx.setIndexes(3, 2, 2)
    mimic = velkor.JointModelMimic(rx, 2.0, 0.5)
    with pytest.raises(ValueError, match="wrong argument size"):
        mimic.calc(mimic.createData(), q[:2])
    with pytest.raises(ValueError, match="(?s)CheckMimicVisitor.*JointModelFreeFlyer.*\nmessage: Type not supported "
                                         "in new variant\n$"):
        velkor.JointModelMimic(velkor.JointModelFreeFlyer(), 1.0, 0.0)
    crafted = (velkor.JointModel(velkor.JointModelFreeFlyer()), 1.0, 0.0, 5, 0, 0, 0, {})
    with pytest.raises(ValueError, match="^the state of a pickled joint is its archive and a dict$"):
        mimic.__setstate__(crafted)
    assert mimic == velkor.JointModelMimic(rx, 2.0, 0.5) and mimic.scaling == 2.0

    composite = velkor.JointModelComposite(velkor.JointModelRX()).addJoint(velkor.JointModelPY())
    composite.setIndexes(1, 0, 0)
    children = [velkor.JointDataRX(), velkor.JointDataPY()]
    check = "^The following check on the input argument has failed: "
    for joints, nq, nv, error, message in [
            (children, 2, 1, ValueError, check + r"data.S.matrix\(\).cols\(\) == model.nv\(\)$"),
            (children, 2, 5, ValueError, check + r"data.S.matrix\(\).cols\(\) == model.nv\(\)$"),
            (children[:1], 2, 2, ValueError, check + r"data.joints.size\(\) == model.joints.size\(\)$"),
            (children[::-1], 2, 2, RuntimeError, "^boost::bad_get: failed value get using boost::get$")]:
        data = velkor.JointDataComposite(joints, nq, nv)
        with pytest.raises(error, match=message):
            composite.calc(data, q[:2], q[:2])
        with pytest.raises(error, match=message):
            velkor.JointModel(composite).calc(velkor.JointData(data), q[:2])
    for nq, nv in [(-1, 2), (2, -1)]:
        with pytest.raises(ValueError, match="must not be negative"):
            velkor.JointDataComposite(children, nq, nv)
    data = velkor.JointDataComposite(children, 2, 2)
    composite.calc(data, q[:2], q[:2])
    assert len(data.joints) == 2 and len(data.iMlast) == 2 and data.StU.shape == (2, 2)
    # Children changed through the views of a composite no longer match its tables: calc refuses them.
    changed = velkor.JointModelComposite(velkor.JointModelRX()).addJoint(velkor.JointModelPY())
    changed.setIndexes(1, 0, 0)
    changed.joints[0] = velkor.JointModelFreeFlyer()
    with pytest.raises(ValueError, match="check on the input argument has failed"):
        changed.calc(changed.createData(), np.zeros(9), np.zeros(9))
    appended = velkor.JointModelComposite(velkor.JointModelRX())
    appended.setIndexes(1, 0, 0)
    appended.joints.append(velkor.JointModelPY())
    with pytest.raises(ValueError, match="check on the input argument has failed"):
        appended.calc(appended.createData(), np.zeros(9), np.zeros(9))


def test_extract_refers_to_the_held_joint():
    jm = velkor.JointModel(velkor.JointModelPX())
    held = jm.extract()
    held.setIndexes(2, 1, 1)
    assert (jm.id, jm.idx_q) == (2, 1)
    del jm
    assert held.id == 2  # the extracted object keeps its JointModel alive
    jd = velkor.JointData(velkor.JointDataRZ())
    data = jd.extract()
    model = velkor.JointModel(velkor.JointModelRZ())
    model.setIndexes(1, 0, 0)
    model.calc(jd, np.array([0.5]))
    assert np.allclose(data.joint_q, [0.5])
    vector = velkor.StdVec_JointModelVector([velkor.JointModelRX()])
    element = vector[0].extract()  # an element of a vector may move: a copy, not a reference
    vector.append(velkor.JointModelRY())
    assert element == velkor.JointModelRX()
    with pytest.raises(TypeError):
        velkor.JointData()


@pytest.mark.parametrize(
    "owner",
    [lambda: velkor.JointModel(velkor.JointModelRX()), lambda: velkor.JointModel(velkor.JointModelRX()).createData()],
    ids=["JointModel", "JointData"],
)
def test_extract_holds_a_reference_to_its_owner(owner):
    owner = owner()
    before = sys.getrefcount(owner)
    held = owner.extract()
    assert sys.getrefcount(owner) == before + 1
    del held
    assert sys.getrefcount(owner) == before
    held = owner.extract()
    del owner
    [np.ones(9) for _ in range(100)]  # reuse of freed memory would show in what `held` reads
    assert held.shortname() in ("JointModelRX", "JointDataRX")
    if held.shortname() == "JointDataRX":
        assert np.array_equal(held.joint_q, [0.0])


@pytest.mark.parametrize("cls", [velkor.JointDataPlanar, velkor.JointDataSphericalZYX])
def test_stu_is_a_writable_view(cls):
    data = cls()
    stu = data.StU
    assert stu.shape == (3, 3) and stu.flags.writeable
    stu[0, 1] = 3.0
    assert data.StU[0, 1] == 3.0
    del data
    assert stu[0, 1] == 3.0  # the array keeps its joint data alive
    velkor.sharedMemory(False)
    data = cls()
    data.StU[0, 1] = 3.0
    assert data.StU[0, 1] == 0.0


@pytest.mark.parametrize("cls", [velkor.JointDataPlanar, velkor.JointDataSphericalZYX])
def test_equality_leaves_stu_out(cls):
    a, b = cls(), cls()
    a.StU[:] = 7.0
    assert a == b and not a != b
    assert velkor.JointData(a) == velkor.JointData(b)
    c = cls()
    c.StU[1, 1] = np.nan
    assert c == cls()


def test_default_mimic_data_has_no_coordinate():
    data = velkor.JointDataMimic()
    assert data.joint_q.shape == (0,) and data.joint_v.shape == (0,) and data.S.shape == (6, 0)
    assert str(data) == "JointDataMimic\n  Mimicking joint data: JointDataRX\n"
    assert data.shortname() == "JointDataMimic" and data == velkor.JointDataMimic()


def test_pickling(kind):
    jm, d = placed(kind), kind.make().createData()
    jm.note = "attributes travel too"
    placed(kind).calc(d, padded(kind.q), padded(kind.v))
    objects = [jm, velkor.JointModel(jm), d, velkor.JointData(d)]
    for obj in objects:
        back = pickle.loads(pickle.dumps(obj))
        assert type(back) is type(obj) and back == obj and str(back) == str(obj)
    assert pickle.loads(pickle.dumps(jm)).note == jm.note
    target = placed(kind)
    for state in [(b"short", {}), (pickle.dumps(0), {}), (), (1, 2, 3, 4, 5, 6, 7, 8, 9)]:
        with pytest.raises(ValueError):
            target.__setstate__(state)
        assert target == placed(kind)
