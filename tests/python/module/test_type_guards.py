"""The guards that every class and enum of both modules gets from the shared module entry: an unbound
`__init__` refuses a foreign `self`, and an enum refuses a value that does not fit a C int."""
import copy
import pickle

import numpy as np
import pytest

import velkor
import velkor_pywrap_default
import ostrel_pywrap


def binding_classes():
    """Every class of both modules that has a constructor of the bindings, and every enum."""
    classes, enums = {}, {}
    for module in (velkor_pywrap_default, ostrel_pywrap):
        for name, value in vars(module).items():
            if isinstance(value, type) and value.__module__ in (module.__name__, "velkor_pywrap_default"):
                (enums if issubclass(value, int) else classes)[name] = value
    return classes, enums


CLASSES, ENUMS = binding_classes()


def test_every_class_refuses_a_foreign_self():
    assert {"SE3", "Data", "Model", "Force", "Frame", "Inertia", "JointDataRX"} <= set(CLASSES)
    foreign = [-1, None, object(), "x", np.zeros(3), velkor.Motion.Zero()]
    for name, cls in CLASSES.items():
        # A class without constructor keeps the builtin that refuses every call.
        refusal = TypeError if type(vars(cls)["__init__"]).__module__ == "Boost.Python" else RuntimeError
        for self in foreign:
            if isinstance(self, cls):
                continue
            for args in [(), (self,), (self, self)]:
                with pytest.raises(refusal):
                    cls.__init__(self, *args)
                    pytest.fail(f"{name}.__init__ accepted a {type(self).__name__}")
        with pytest.raises(refusal):
            vars(cls)["__init__"](-1)


def test_constructors_still_work_through_instances_and_subclasses():
    assert velkor.SE3(np.eye(3), np.ones(3)).translation.tolist() == [1.0, 1.0, 1.0]
    assert velkor.SE3.Identity() == velkor.SE3(1)  # overloads still chained

    class Shifted(velkor.SE3):
        def __init__(self):
            velkor.SE3.__init__(self, np.eye(3), np.full(3, 2.0))

    assert Shifted().translation.tolist() == [2.0, 2.0, 2.0]
    motion = velkor.Motion.Zero()
    with pytest.raises(TypeError, match="requires a 'SE3' object but received a 'Motion'"):
        velkor.SE3.__init__(motion)
    assert "Copy constructor" in velkor.Model.__init__.__doc__  # the docstrings are the bindings' own


def test_a_refused_self_is_left_as_it_was():
    motion = velkor.Motion(np.ones(6))
    with pytest.raises(TypeError):
        velkor.SE3.__init__(motion, np.eye(3), np.zeros(3))
    assert motion == velkor.Motion(np.ones(6))
    with pytest.raises(TypeError):  # no SE3 was installed into the motion
        velkor.SE3.inverse(motion)


@pytest.mark.parametrize("name", sorted({"ReferenceFrame", "KinematicLevel", "Convention", "ArgumentPosition",
                                         "FrameType"} | set(ENUMS)))
def test_enums_refuse_values_outside_a_c_int(name):
    enum = ENUMS[name] if name in ENUMS else getattr(velkor, name)
    for value in (2**31, -(2**31) - 1, 2**62, 2**200):
        with pytest.raises(OverflowError):
            enum(value)
    for raw in (b"\xff" * 16, b"\x00\x00\x00\x80"):
        with pytest.raises(OverflowError):
            enum.from_bytes(raw, "little")
    with pytest.raises((OverflowError, TypeError)):
        int.__new__(enum, 2**62)
    with pytest.raises(OverflowError):
        enum.__new__(enum, 2**62)
    assert int(enum(2**31 - 1)) == 2**31 - 1 and int(enum(-(2**31))) == -(2**31)
    member = list(enum.values.values())[-1]
    assert enum(int(member)) == member and type(enum(int(member))) is enum
    assert pickle.loads(pickle.dumps(member)) == member and copy.copy(member) == member


def test_out_of_range_enum_values_are_refused_where_they_select_a_branch():
    model = velkor.buildSampleModelManipulator()
    data = model.createData()
    q, v = velkor.neutral(model), np.zeros(model.nv)
    velkor.forwardKinematics(model, data, q, v, v)
    velkor.computeJointJacobians(model, data, q)
    velkor.updateFramePlacements(model, data)
    bad = velkor.ReferenceFrame(7)
    calls = {
        "getJointJacobian": lambda: velkor.getJointJacobian(model, data, 1, bad),
        "getFrameJacobian": lambda: velkor.getFrameJacobian(model, data, 1, bad),
        "getVelocity": lambda: velkor.getVelocity(model, data, 1, bad),
        "getFrameVelocity": lambda: velkor.getFrameVelocity(model, data, 1, bad),
        "computeJointKinematicRegressor": lambda: velkor.computeJointKinematicRegressor(model, data, 1, bad),
        "aba": lambda: velkor.aba(model, data, q, v, v, velkor.Convention(7)),
    }
    for name, call in calls.items():
        with pytest.raises(ValueError, match=r"^Bad (reference frame|convention)\.$"):
            call()
            pytest.fail(f"{name} accepted an unknown value")
