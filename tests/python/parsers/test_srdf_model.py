"""SRDF readers of the model: reference configurations and rotor parameters, all or nothing."""
import math

import numpy as np
import pytest

import velkor

ROBOT = """<robot name="r">
  <link name="base"/><link name="a"/><link name="b"/><link name="c"/>
  <joint name="ball" type="floating"><parent link="base"/><child link="a"/></joint>
  <joint name="hinge" type="revolute"><parent link="a"/><child link="b"/><axis xyz="0 0 1"/>
    <limit lower="-1" upper="1" effort="1" velocity="1"/></joint>
  <joint name="wheel" type="continuous"><parent link="b"/><child link="c"/><axis xyz="0 1 0"/></joint>
</robot>"""


@pytest.fixture
def model():
    return velkor.buildModelFromXML(ROBOT)


def names(model):
    return [entry.key() for entry in model.referenceConfigurations]


def srdf(*children):
    return '<robot name="r">' + "".join(children) + "</robot>"


def group(name, *joints):
    return f'<group_state name="{name}" group="all">' + "".join(
        f'<joint name="{j}" value="{v}"/>' for j, v in joints) + "</group_state>"


def test_reference_configurations(model, tmp_path, capfd):
    text = srdf(group("home", ("hinge", "0.5"), ("wheel", str(math.pi / 2)), ("ball", "1 2 3 0 0 0 2")),
                group("zero"), group("home", ("hinge", "0.25")), group("x", ("missing", "1")))
    velkor.loadReferenceConfigurationsFromXML(model, text)
    q = model.referenceConfigurations["home"]
    # The second "home" replaces the first; the free flyer's quaternion is normalised.
    assert np.allclose(q, [0, 0, 0, 0, 0, 0, 1, 0.25, 1, 0])
    assert np.allclose(model.referenceConfigurations["zero"], velkor.neutral(model))
    first = names(model)
    velkor.loadReferenceConfigurationsFromXML(model, srdf(group("home", ("hinge", "0.5"), ("wheel", "1.5707963267948966"),
                                                                  ("ball", "1 2 3 0 0 0 2"))))
    assert np.allclose(model.referenceConfigurations["home"][7:], [0.5, 0, 1])
    assert np.allclose(model.referenceConfigurations["home"][:7], [1, 2, 3, 0, 0, 0, 1])
    assert capfd.readouterr().out == ""
    path = tmp_path / "robot.srdf"
    path.write_text(text)
    velkor.loadReferenceConfigurations(model, path, verbose=True)
    out = capfd.readouterr().out
    assert "(hinge , 0.25)" in out and "The Joint missing was not found in model" in out
    assert "The reference configuration home has been defined multiple times." in out
    assert set(first) <= set(names(model))


@pytest.mark.parametrize("value, message", [
    ("0.5 1.0", "expects 1 value(s), got 2"),
    ("0.25abc", "is not a list of numbers"),
    ("nan", "is not a list of numbers"),
])
def test_bad_joint_values_raise_and_change_nothing(model, value, message):
    velkor.loadReferenceConfigurationsFromXML(model, srdf(group("keep")))
    before = names(model)
    with pytest.raises(ValueError) as info:
        velkor.loadReferenceConfigurationsFromXML(model, srdf(group("new"), group("bad", ("hinge", value))))
    assert message in str(info.value) and "'bad'" in str(info.value) and "'hinge'" in str(info.value)
    assert names(model) == before


@pytest.mark.parametrize("name, message", [
    ("robot.SRDF", "does not have the right extension."),
    ("srdf", "does not have the right extension."),
    ("dir.v2/robot", "does not have the right extension."),
    ("nowhere/robot.srdf", "does not seem to be a valid file."),
])
def test_file_checks(model, tmp_path, name, message):
    path = str(tmp_path / name)
    for load in (velkor.loadReferenceConfigurations, velkor.loadRotorParameters):
        with pytest.raises(ValueError) as info:
            load(model, path)
        assert str(info.value) == path + " " + message


def test_malformed_srdf(model):
    with pytest.raises(RuntimeError, match="SRDF SRDF string"):
        velkor.loadReferenceConfigurationsFromXML(model, "<robot><group_state name='a'>")
    with pytest.raises(RuntimeError, match="no attribute 'value'"):
        velkor.loadReferenceConfigurationsFromXML(model, srdf('<group_state name="a"><joint name="hinge"/></group_state>'))


def test_rotor_parameters(model, tmp_path):
    path = tmp_path / "rotors.srdf"
    path.write_text(srdf('<rotor_params><joint name="hinge" mass=" 2.5 " gear_ratio="4"/>'
                         '<joint name="missing" mass="1" gear_ratio="1"/></rotor_params>'))
    k = model.idx_vs[model.getJointId("hinge")]
    for _ in range(2):  # loading twice gives the same armature
        assert velkor.loadRotorParameters(model, path) is True
        assert model.armature[k] == pytest.approx(2.5 * 16)
        assert model.rotorInertia[k] == 2.5 and model.rotorGearRatio[k] == 4
    assert np.count_nonzero(model.armature) == 1

    path.write_text(srdf('<rotor_params><joint name="hinge" mass="1" gear_ratio="1"/>'
                         '<joint name="ball" mass="1" gear_ratio="1"/></rotor_params>'))
    with pytest.raises(ValueError, match=f"^SRDF {path}: " + r"The following check on the input argument has failed: "
                                         r"joint.nv\(\) == 1$"):
        velkor.loadRotorParameters(model, path)
    assert model.rotorInertia[k] == 2.5  # nothing written
    path.write_text(srdf('<rotor_params><joint name="hinge" mass="2.5x" gear_ratio="1"/></rotor_params>'))
    with pytest.raises(RuntimeError):
        velkor.loadRotorParameters(model, path)
    path.write_text(srdf())
    with pytest.raises(ValueError, match=f"^SRDF {path}: no rotor params found in the SRDF file$"):
        velkor.loadRotorParameters(model, path)


@pytest.mark.parametrize("mass, ratio, message", [
    ("-1e308", "1", "the rotor inertia \\(mass\\) is negative"),
    ("-1", "0", "the rotor inertia \\(mass\\) is negative"),
    ("1e300", "1e10", "the armature it gives, rotor inertia times the gear ratio squared, is not finite"),
])
def test_rotor_parameters_that_give_no_armature_are_refused(model, tmp_path, mass, ratio, message):
    path = tmp_path / "rotors.srdf"
    path.write_text(srdf(f'<rotor_params><joint name="hinge" mass="{mass}" gear_ratio="{ratio}"/></rotor_params>'))
    before = (model.armature.copy(), model.rotorInertia.copy(), model.rotorGearRatio.copy())
    with pytest.raises(ValueError, match=f"SRDF {path}: rotor_params joint 'hinge': " + message):
        velkor.loadRotorParameters(model, path)
    for kept, now in zip(before, (model.armature, model.rotorInertia, model.rotorGearRatio)):
        assert np.array_equal(kept, now)
