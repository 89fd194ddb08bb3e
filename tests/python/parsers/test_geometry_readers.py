"""Geometry readers as a Python user calls them: URDF (both argument orders), SDF, MJCF and the SRDF
collision pairs."""
import pathlib
import warnings

import dornquib
import pytest

import velkor

MODELS = pathlib.Path(__file__).resolve().parents[3] / "models"
ARM = MODELS / "arm"


@pytest.fixture(scope="module")
def arm():
    return velkor.buildModelFromUrdf(ARM / "arm.urdf")


def names(geom_model):
    return [g.name for g in geom_model.geometryObjects]


def test_urdf_geometry_new_and_in_place(arm):
    collision = velkor.buildGeomFromUrdf(arm, ARM / "arm.urdf", velkor.GeometryType.COLLISION)
    assert names(collision) == ["base_0", "upper_0", "tool_0"]
    visual = velkor.buildGeomFromUrdf(arm, str(ARM / "arm.urdf"), velkor.GeometryType.VISUAL, package_dirs=MODELS)
    assert names(visual) == ["base_0", "tool_0"]
    assert visual.geometryObjects[0].meshPath == str((ARM / "meshes" / "tip.stl").resolve())
    text = (ARM / "arm.urdf").read_text()
    target = velkor.GeometryModel()
    result = velkor.buildGeomFromUrdfString(arm, text, velkor.GeometryType.COLLISION, target)
    assert target.ngeoms == 3 and result.ngeoms == 3
    del target
    assert names(result) == names(collision)


def test_urdf_geometry_older_argument_order(arm):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        visual = velkor.buildGeomFromUrdf(arm, ARM / "arm.urdf", velkor.GeometryType.VISUAL, [MODELS])
    assert visual.ngeoms == 2
    assert "You passed package dir(s) via argument geometry_model" in str(caught[0].message)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with pytest.raises(ValueError, match="^Argument geometry_model should be a GeometryModel"):
            velkor.buildGeomFromUrdf(arm, ARM / "arm.urdf", velkor.GeometryType.VISUAL, [3])
        with pytest.raises(ValueError, match="cannot be both provided"):
            velkor.buildGeomFromUrdf(arm, ARM / "arm.urdf", velkor.GeometryType.VISUAL, [MODELS], [MODELS],
                                     velkor.GeometryType.VISUAL)


@pytest.mark.parametrize("call, message", [
    (lambda m: velkor.buildGeomFromUrdf(m, ARM / "missing.urdf", velkor.GeometryType.VISUAL), "does not seem to be a valid file."),
    (lambda m: velkor.buildGeomFromUrdf(m, ARM / "arm.urdf", velkor.GeometryType.VISUAL), "package://arm/meshes/tip.stl"),
    (lambda m: velkor.buildGeomFromUrdf(velkor.Model(), ARM / "arm.urdf", velkor.GeometryType.COLLISION),
     f"URDF {ARM / 'arm.urdf'}: No link base in model"),
    (lambda m: velkor.buildGeomFromUrdf(m, ARM / "arm.urdf", velkor.GeometryType.VISUAL, package_dirs=(MODELS,)), "is neither a Path nor a str."),
])
def test_urdf_geometry_errors_leave_the_target_unchanged(arm, call, message):
    with pytest.raises(ValueError) as info:
        call(arm)
    assert message in str(info.value)
    target = velkor.GeometryModel()
    with pytest.raises(ValueError):
        velkor.buildGeomFromUrdf(arm, ARM / "arm.urdf", velkor.GeometryType.VISUAL, target)
    assert target.ngeoms == 0


def test_urdf_meshes_through_links_the_caller_placed(arm, tmp_path):
    # A workspace installed as links: one package folder that is a link to the sources, one whose mesh is a
    # link to a file elsewhere. Containment is judged on the path as the file writes it.
    (tmp_path / "linked").mkdir()
    (tmp_path / "linked" / "arm").symlink_to(ARM, target_is_directory=True)
    (tmp_path / "copied" / "arm" / "meshes").mkdir(parents=True)
    (tmp_path / "copied" / "arm" / "meshes" / "tip.stl").symlink_to(ARM / "meshes" / "tip.stl")
    (tmp_path / "secret.stl").write_bytes((ARM / "meshes" / "tip.stl").read_bytes())
    for folder in ("linked", "copied"):
        visual = velkor.buildGeomFromUrdf(arm, ARM / "arm.urdf", velkor.GeometryType.VISUAL,
                                          package_dirs=[tmp_path / folder])
        assert visual.geometryObjects[0].meshPath == str(tmp_path / folder / "arm" / "meshes" / "tip.stl"), folder
    text = (ARM / "arm.urdf").read_text()
    for escape in ("package://arm/../../secret.stl", "package://arm/meshes/../../../secret.stl", str(tmp_path / "secret.stl")):
        with pytest.raises(ValueError, match="lies outside the allowed folders"):
            velkor.buildGeomFromUrdfString(arm, text.replace("package://arm/meshes/tip.stl", escape),
                                           velkor.GeometryType.VISUAL, package_dirs=[tmp_path / "linked"])


def test_sdf_and_mjcf_geometry(argument_error):
    model, _ = velkor.buildModelFromSdf(ARM / "arm.sdf", "")
    model.name = "mine"
    forms = [
        lambda: velkor.buildGeomFromSdf(model, ARM / "arm.sdf", velkor.GeometryType.COLLISION),
        lambda: velkor.buildGeomFromSdf(model, ARM / "arm.sdf", velkor.GeometryType.COLLISION, "base", MODELS),
        lambda: velkor.buildGeomFromSdf(model, ARM / "arm.sdf", velkor.GeometryType.COLLISION, velkor.GeometryModel(), ""),
    ]
    for build in forms:
        assert sorted(names(build())) == ["base_block", "tool_ball", "upper_rod"]
    assert model.name == "mine"
    visual = velkor.buildGeomFromSdf(model, ARM / "arm.sdf", velkor.GeometryType.VISUAL, "", [MODELS])
    assert sorted(names(visual)) == ["base_shell", "tool_tip"]

    geoms = MODELS / "arm" / "geoms.xml"
    robot = velkor.buildModelFromMJCF(geoms)
    assert velkor.buildGeomFromMJCF(robot, geoms, velkor.GeometryType.VISUAL).ngeoms == 8
    loader = dornquib.CachedMeshLoader()
    first = velkor.buildGeomFromMJCF(robot, geoms, velkor.GeometryType.COLLISION, loader)
    second = velkor.buildGeomFromMJCF(robot, geoms, velkor.GeometryType.COLLISION, loader)
    assert first.ngeoms == second.ngeoms == 7
    # None is no mesh loader: no overload takes it, whatever the file argument.
    for path in (geoms, None):
        with argument_error():
            velkor.buildGeomFromMJCF(robot, path, velkor.GeometryType.COLLISION, None)


def test_srdf_collision_pairs(arm, capfd):
    geom = velkor.buildGeomFromUrdf(arm, ARM / "arm.urdf", velkor.GeometryType.COLLISION)
    geom.addAllCollisionPairs()
    assert len(geom.collisionPairs) == 3
    text = ('<robot name="arm"><disable_collisions link1="base" link2="upper"/>'
            '<disable_collisions link1="ghost" link2="base"/></robot>')
    velkor.removeCollisionPairsFromXML(arm, geom, text, verbose=True)
    assert len(geom.collisionPairs) == 2
    out = capfd.readouterr().out
    assert "Remove collision pair (base,upper)" in out and "It seems that ghost or base do not exist" in out
    with pytest.raises(RuntimeError):
        velkor.removeCollisionPairsFromXML(arm, geom, '<robot><disable_collisions link1="tool" link2="base"/>'
                                                      '<disable_collisions link1="x"/></robot>')
    assert len(geom.collisionPairs) == 2
