"""Names that are not UTF-8 are refused by every reader, naming the file (they would load and then raise on
every read of the model's names); UTF-8 names of any script load and read back."""
import pytest

import velkor


def urdf(name):
    return (f'<robot name="r"><link name="base"/><link name="{name}"><inertial><mass value="1"/><inertia ixx="1" '
            'ixy="0" ixz="0" iyy="1" iyz="0" izz="1"/></inertial><collision><geometry><sphere radius="0.1"/>'
            f'</geometry></collision></link><joint name="{name}" type="revolute"><parent link="base"/>'
            f'<child link="{name}"/><axis xyz="0 0 1"/><limit effort="1" velocity="1" lower="-1" upper="1"/>'
            "</joint></robot>")


def sdf(name):
    return (f'<sdf version="1.9"><model name="m"><link name="base"/><link name="{name}"><collision name="c">'
            "<geometry><sphere><radius>0.1</radius></sphere></geometry></collision></link>"
            f'<joint name="{name}_j" type="revolute"><parent>base</parent><child>{name}</child>'
            "<axis><xyz>0 0 1</xyz></axis></joint></model></sdf>")


def mjcf(name):
    return (f'<mujoco model="m"><worldbody><body name="{name}"><joint name="{name}_j"/><geom size="0.1"/></body>'
            "</worldbody></mujoco>")


ROBOT = urdf("arm")


def srdf(name):
    return f'<robot name="r"><group_state name="{name}" group="all"><joint name="arm" value="0.5"/></group_state></robot>'


def srdf_reader(path):
    model = velkor.buildModelFromXML(ROBOT)
    velkor.loadReferenceConfigurations(model, path)
    return model


FORMATS = {
    "urdf": (urdf, [velkor.buildModelFromUrdf,
                    lambda p: velkor.buildGeomFromUrdf(velkor.Model(), p, velkor.COLLISION)]),
    "sdf": (sdf, [lambda p: velkor.buildModelFromSdf(p, "")[0],
                  lambda p: velkor.buildGeomFromSdf(velkor.Model(), p, velkor.COLLISION)]),
    "xml": (mjcf, [velkor.buildModelFromMJCF, lambda p: velkor.buildGeomFromMJCF(velkor.Model(), p, velkor.COLLISION)]),
    "srdf": (srdf, [srdf_reader, lambda p: velkor.removeCollisionPairs(velkor.Model(), velkor.GeometryModel(), p)]),
}


@pytest.mark.parametrize("fmt", FORMATS)
@pytest.mark.parametrize("name", [b"l\x80", b"l\xff", b"l\xed\xa0\x80", b"l\xc0\xaf", b"l\xe2\x82",
                                  b"l\xf4\x90\x80\x80", b"l\xf5\x80\x80\x80"],
                         ids=["continuation", "ff", "surrogate", "overlong", "truncated", "past_10ffff",
                              "lead_byte_past_10ffff"])
def test_a_name_that_is_not_utf8_is_refused_naming_the_file(tmp_path, fmt, name):
    document, readers = FORMATS[fmt]
    path = tmp_path / f"robot.{fmt}"
    placeholder = "NAME"
    path.write_bytes(document(placeholder).encode().replace(placeholder.encode(), name))
    for read in readers:
        try:
            read(str(path))
        except ValueError as error:
            message = str(error)
        else:
            pytest.fail(f"{fmt} {name!r}: loaded")
        assert str(path) in message, message
        assert "line 1: byte 0x" in message and "is not valid UTF-8" in message, message


@pytest.mark.parametrize("name", ["lé", "関節", "ρ_2", "🦾"])
def test_utf8_names_of_any_script_load_and_read_back(tmp_path, name):
    for fmt, read, names in [
            ("urdf", velkor.buildModelFromUrdf, [name]),
            ("sdf", lambda p: velkor.buildModelFromSdf(p, "")[0], [name + "_j"]),
            ("xml", velkor.buildModelFromMJCF, [name + "_j"])]:
        document, _ = FORMATS[fmt]
        path = tmp_path / f"robot.{fmt}"
        path.write_text(document(name), encoding="utf-8")
        model = read(str(path))
        assert list(model.names)[1:] == names, fmt
        assert name in [frame.name for frame in model.frames], fmt
    path = tmp_path / "robot.srdf"
    path.write_text(srdf(name), encoding="utf-8")
    model = srdf_reader(str(path))
    assert [entry.key() for entry in model.referenceConfigurations] == [name]
