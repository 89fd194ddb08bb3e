"""The two compiled modules as Python sees them: attributes, enums, version functions, build flags and
the ways their import can go (in fresh interpreters where the order of imports matters)."""
import glob
import os
import sys

import numpy as np
import pytest

import dornquib
import ostrel_pywrap
import velkor
import velkor_pywrap_default
import vexil_probe


# ---------------------------------------------------------------------------------------------------------
# Dynamics module attributes


@pytest.mark.parametrize("module", [velkor, velkor_pywrap_default], ids=["package", "module"])
def test_version_strings(module):
    assert module.__version__ == "3.8.0"
    assert module.__raw_version__ == module.__version__


def test_version_numbers_are_ints():
    numbers = (velkor.VELKOR_MAJOR_VERSION, velkor.VELKOR_MINOR_VERSION, velkor.VELKOR_PATCH_VERSION)
    assert numbers == (3, 8, 0)
    assert all(type(n) is int for n in numbers)


def test_scalar_type_is_float():
    assert velkor.ScalarType is float


@pytest.mark.parametrize(
    "name, expected", [("XAxis", [1.0, 0.0, 0.0]), ("YAxis", [0.0, 1.0, 0.0]), ("ZAxis", [0.0, 0.0, 1.0])]
)
def test_axes(name, expected):
    axis = getattr(velkor, name)
    assert isinstance(axis, np.ndarray)
    assert axis.dtype == np.float64 and axis.shape == (3,)
    np.testing.assert_array_equal(axis, expected)
    assert getattr(velkor, name) is axis
    assert getattr(velkor_pywrap_default, name) is axis


ENUMS = [
    ("ReferenceFrame", {"WORLD": 0, "LOCAL": 1, "LOCAL_WORLD_ALIGNED": 2}, True),
    ("KinematicLevel", {"POSITION": 0, "VELOCITY": 1, "ACCELERATION": 2}, True),
    ("ArgumentPosition", {"ARG0": 0, "ARG1": 1, "ARG2": 2, "ARG3": 3, "ARG4": 4}, True),
    ("Convention", {"WORLD": 0, "LOCAL": 1}, False),
]


@pytest.mark.parametrize("enum_name, members, exported", ENUMS, ids=[e[0] for e in ENUMS])
def test_enum(enum_name, members, exported):
    enum = getattr(velkor, enum_name)
    assert enum is getattr(velkor_pywrap_default, enum_name)
    assert issubclass(enum, int)
    assert set(enum.names) == set(members)
    assert {int(k): v for k, v in enum.values.items()} == {v: enum.names[k] for k, v in members.items()}
    for name, value in members.items():
        member = getattr(enum, name)
        assert type(member) is enum
        assert member == value and int(member) == value
        assert enum.values[value] is member
        if exported:
            assert getattr(velkor, name) is member
            assert getattr(velkor_pywrap_default, name) is member


@pytest.mark.parametrize("name", ["WORLD", "LOCAL"])
def test_module_level_frame_names_belong_to_reference_frame(name):
    # Convention does not export its values, so these names are the ReferenceFrame members.
    member = getattr(velkor, name)
    assert member is getattr(velkor.ReferenceFrame, name)
    assert type(member) is velkor.ReferenceFrame
    assert member is not getattr(velkor.Convention, name)


@pytest.mark.parametrize(
    "args, kwargs, expected",
    [
        ((), {}, "3.8.0"),
        (("-",), {}, "3-8-0"),
        (("",), {}, "380"),
        ((), {"delimiter": "::"}, "3::8::0"),
    ],
)
def test_print_version(args, kwargs, expected):
    assert velkor.printVersion(*args, **kwargs) == expected


def test_print_version_docstring():
    doc = velkor.printVersion.__doc__
    assert (
        "Returns the current version of Velkor as a string.\n"
        "The user may specify the delimiter between the different semantic numbers." in doc.replace("\n    ", "\n")
    )
    # The module body shows Python signatures and hides C++ ones.
    assert "delimiter" in doc
    assert "C++ signature" not in doc


@pytest.mark.parametrize(
    "version, expected",
    [
        ((3, 8, 0), True),
        ((3, 8, 1), False),
        ((3, 9, 0), False),
        ((3, 7, 99), True),
        ((2, 99, 99), True),
        ((4, 0, 0), False),
        ((0, 0, 0), True),
    ],
)
def test_check_version_at_least(version, expected):
    assert velkor.checkVersionAtLeast(*version) is expected
    major, minor, patch = version
    assert velkor.checkVersionAtLeast(major=major, minor=minor, patch=patch) is expected


@pytest.mark.parametrize("version", [(-1, 0, 0), (3, -8, 0), (3, 8, -1)])
def test_check_version_at_least_refuses_negative_numbers(version):
    # The numbers are unsigned: Boost.Python's integer conversion refuses negative values.
    with pytest.raises(OverflowError):
        velkor.checkVersionAtLeast(*version)


@pytest.mark.parametrize("version", [(3.0, 8, 0), ("3", 8, 0), (3, None, 0), (3, 8)])
def test_check_version_at_least_refuses_other_arguments(version, argument_error):
    with argument_error():
        velkor.checkVersionAtLeast(*version)


@pytest.mark.parametrize(
    "name, expected",
    [
        ("WITH_DORN_QUIB", True),
        ("WITH_URDFDOM", True),
        ("WITH_CPPAD", False),
        ("WITH_OPENMP", False),
        ("WITH_SDFORMAT", True),
    ],
)
def test_dependency_flags(name, expected):
    value = getattr(velkor, name)
    assert type(value) is bool
    assert value is expected


def test_shared_memory_switch():
    assert velkor.sharedMemory() is True
    assert velkor.sharedMemory(False) is False
    assert velkor.sharedMemory() is False
    assert velkor.sharedMemory(1) is True  # any value is taken by its truth
    assert velkor.sharedMemory() is True


def test_dynamics_module_loads_the_collision_package():
    assert sys.modules["dornquib"] is dornquib
    assert sys.modules["ostrel_pywrap"] is ostrel_pywrap


def test_docstring_options_end_with_the_module_body():
    # The probe module, imported later, gets Boost.Python's default options back.
    assert "C++ signature" in vexil_probe.frame_value.__doc__


# ---------------------------------------------------------------------------------------------------------
# Collision module attributes


@pytest.mark.parametrize(
    "name, expected",
    [
        ("__name__", "ostrel_pywrap"),
        ("__doc__", None),
        ("__version__", "3.0.1"),
        ("__raw_version__", "3.0.1"),
        ("OSTREL_MAJOR_VERSION", 3),
        ("OSTREL_MINOR_VERSION", 0),
        ("OSTREL_PATCH_VERSION", 1),
        ("WITH_QHULL", False),
        ("WITH_OCTOMAP", True),
    ],
)
def test_collision_attributes(name, expected):
    value = getattr(ostrel_pywrap, name)
    assert type(value) is type(expected)
    assert value == expected


@pytest.mark.parametrize(
    "name",
    ["__version__", "__raw_version__", "checkVersionAtLeast", "checkVersionAtMost", "OSTREL_MINOR_VERSION", "WITH_OCTOMAP"],
)
def test_collision_package_reexports(name):
    assert getattr(dornquib, name) is getattr(ostrel_pywrap, name)


@pytest.mark.parametrize(
    "version, at_least, at_most",
    [
        ((3, 0, 1), True, True),
        ((3, 0, 2), False, True),
        ((3, 1, 0), False, True),
        ((4, 0, 0), False, True),
        ((2, 99, 99), True, False),
        ((3, -1, 50), True, False),
        ((3, 0, 0), True, False),
        ((3, 1, -5), False, True),
        ((4, -1, -1), False, True),
        ((3, 0, 7), False, True),
    ],
)
def test_collision_version_checks(version, at_least, at_most):
    major, minor, patch = version
    assert ostrel_pywrap.checkVersionAtLeast(*version) is at_least
    assert ostrel_pywrap.checkVersionAtMost(*version) is at_most
    assert ostrel_pywrap.checkVersionAtLeast(major=major, minor=minor, patch=patch) is at_least
    assert ostrel_pywrap.checkVersionAtMost(major=major, minor=minor, patch=patch) is at_most


@pytest.mark.parametrize("function", ["checkVersionAtLeast", "checkVersionAtMost"])
def test_collision_version_checks_refuse_non_ints(function, argument_error):
    with argument_error():
        getattr(ostrel_pywrap, function)(3.0, 0, 1)


# ---------------------------------------------------------------------------------------------------------
# Imports in fresh interpreters


def _check(result):
    assert result.returncode == 0, result.stderr
    return result.stdout


@pytest.mark.parametrize(
    "first, second", [("ostrel_pywrap", "velkor_pywrap_default"), ("velkor_pywrap_default", "ostrel_pywrap")]
)
def test_import_orders(run_python, first, second):
    out = _check(
        run_python(
            f"""
            import sys
            import {first}
            import {second}
            import velkor_pywrap_default as v, ostrel_pywrap as o
            print(v.WORLD is v.ReferenceFrame.WORLD, v.checkVersionAtLeast(3, 8, 0), o.checkVersionAtMost(3, 0, 1),
                  "dornquib" in sys.modules)
            """
        )
    )
    assert out.split() == ["True"] * 4


def test_package_imports_with_only_the_build_directory(run_python, build_dirs):
    out = _check(
        run_python(
            """
            import velkor
            print(velkor.__version__, velkor.sharedMemory(), velkor.XAxis.tolist())
            """,
            path=(build_dirs[0],),
        )
    )
    assert out.split() == ["3.8.0", "True", "[1.0,", "0.0,", "0.0]"]


COLLISION_DOCS = """
    import {prefix}ostrel_pywrap as o
    for f in (o.checkVersionAtLeast, o.checkVersionAtMost):
        print(repr(f.__doc__))
"""


@pytest.mark.parametrize(
    "prefix, cpp_signatures",
    [("", True), ("velkor_pywrap_default, ", False), ("velkor, ", False)],
    ids=["alone", "through-module", "through-package"],
)
def test_collision_docstrings_follow_the_importer(run_python, prefix, cpp_signatures):
    lines = _check(run_python(COLLISION_DOCS.format(prefix=prefix))).splitlines()
    assert len(lines) == 2
    for line, word in zip(lines, ["least", "most"]):
        doc = eval(line)
        assert (
            f"Checks if the current version of ostrel is at {word} the version provided by the input arguments."
            in doc
        )
        assert "(int)major, (int)minor, (int)patch" in doc  # Python signature
        assert ("C++ signature" in doc) is cpp_signatures


def _isolated_dynamics_module(tmp_path, build_dirs):
    """A directory holding only the compiled dynamics module (no collision package next to it)."""
    (library,) = glob.glob(os.path.join(build_dirs[0], "velkor_pywrap_default*.so"))
    directory = tmp_path / "isolated"
    directory.mkdir()
    (directory / os.path.basename(library)).symlink_to(library)
    return str(directory)


IMPORT_WITHOUT_COLLISION = """
    import sys
    try:
        import velkor_pywrap_default
    except BaseException as e:
        print(type(e).__name__)
        print(str(e))
        print("velkor_pywrap_default" in sys.modules)
    else:
        print("imported")
"""


def test_import_fails_without_the_collision_package(run_python, tmp_path, build_dirs):
    out = _check(run_python(IMPORT_WITHOUT_COLLISION, path=(_isolated_dynamics_module(tmp_path, build_dirs),)))
    kind, _, registered = out.splitlines()
    assert kind in ("ModuleNotFoundError", "SystemError")
    assert registered == "False"


def test_import_without_the_collision_package_names_it(run_python, tmp_path, build_dirs):
    out = _check(run_python(IMPORT_WITHOUT_COLLISION, path=(_isolated_dynamics_module(tmp_path, build_dirs),)))
    kind, message, _ = out.splitlines()
    assert kind == "ModuleNotFoundError"
    assert "dornquib" in message


def test_enum_registered_by_another_module_is_linked(run_python):
    out = _check(
        run_python(
            """
            import vexil_probe
            vexil_probe.register_reference_frame()
            import velkor_pywrap_default as v
            print(v.ReferenceFrame is vexil_probe.ReferenceFrame)
            print(hasattr(v, "WORLD"), hasattr(v, "LOCAL_WORLD_ALIGNED"))
            print(v.POSITION is v.KinematicLevel.POSITION, v.ARG0 is v.ArgumentPosition.ARG0)
            """
        )
    )
    assert out.split() == ["True", "False", "False", "True", "True"]
