"""Fixtures shared by the Python tests.

The dynamics package is imported here, before any test module imports ``vexil_probe``: the probe's
functions rely on the conversions and enums that the dynamics module registers.
"""
import contextlib
import ctypes
import gc
import os
import random
import re
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import velkor
import velkor_pywrap_default
import vexil_probe


def pytest_collection_finish(session):
    """Moves everything that collection made (the test modules, their tables, the items) out of the cyclic
    collector's reach. Tests call gc.collect() to check that dropped objects are freed; each such call would
    otherwise walk the whole session's heap (about 0.16 s a call late in a full run, against a few ms in a run of
    one file), while what the tests make is still collected as before."""
    gc.collect()
    gc.freeze()


BUILD_PYTHON_DIR = os.path.dirname(os.path.abspath(velkor_pywrap_default.__file__))
BUILD_PROBE_DIR = os.path.dirname(os.path.abspath(vexil_probe.__file__))

_ARGUMENT_ERROR = re.compile(r"^Python argument types in\n.*\ndid not match C\+\+ signature:", re.S)


# The C library of the process: its rand is the generator of the modules' Random members, random
# configurations and sample models, which offer no seed of their own.
_C_LIBRARY = ctypes.CDLL(None)


def _seed_draws():
    """NumPy's global generator, Python's random module and the C library's rand (seeded 1, its state in a fresh
    process) put in the same state."""
    np.random.seed(0)
    random.seed(0)
    _C_LIBRARY.srand(1)


def pytest_collectstart(collector):
    """What a test module draws as it is imported (objects in its tables) does not depend on the modules
    collected before it."""
    if isinstance(collector, pytest.Module):
        _seed_draws()


@pytest.fixture(autouse=True)
def seeded_draws():
    """Every test draws from seeded generators in the same state, whatever ran before it."""
    _seed_draws()


@pytest.fixture(autouse=True)
def shared_memory_on():
    """Every test starts and ends with reference results handed out as views."""
    velkor.sharedMemory(True)
    yield
    velkor.sharedMemory(True)


@contextlib.contextmanager
def _argument_error():
    with pytest.raises(TypeError, match=_ARGUMENT_ERROR) as info:
        yield info
    assert type(info.value).__name__ == "ArgumentError"


@pytest.fixture
def argument_error():
    """Context manager: the call is refused by overload resolution (Boost.Python's ArgumentError)."""
    return _argument_error


@pytest.fixture
def raises_exactly():
    """Context manager: the call raises `exc_type` whose message is exactly `message`."""

    def check(exc_type, message):
        return pytest.raises(exc_type, match="^" + re.escape(message) + "$")

    return check


@pytest.fixture(scope="session")
def build_dirs():
    """(directory of the compiled modules and packages, directory of the probe module)."""
    return BUILD_PYTHON_DIR, BUILD_PROBE_DIR


@pytest.fixture
def run_python(tmp_path):
    """Runs `code` in a fresh interpreter whose PYTHONPATH holds exactly `path` (default: both build dirs).

    The interpreter starts in an empty directory, so that nothing from the source tree can be imported.
    """

    def run(code, path=(BUILD_PYTHON_DIR, BUILD_PROBE_DIR)):
        env = dict(os.environ)
        env["PYTHONPATH"] = os.pathsep.join(path)
        return subprocess.run(
            [sys.executable, "-c", textwrap.dedent(code)],
            env=env,
            cwd=str(tmp_path),
            capture_output=True,
            text=True,
            timeout=120,
        )

    return run
