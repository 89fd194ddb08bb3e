"""Rigid-body dynamics: spatial algebra, joints, models, kinematics and dynamics algorithms.

Loads the compiled module ``velkor_pywrap_default`` (which loads ``dornquib`` and the collision module
first) and re-exports its names and submodules.
"""
import velkor_pywrap_default as _module
from velkor_pywrap_default import *  # noqa: F401,F403
from velkor_pywrap_default import __version__, __raw_version__  # noqa: F401

from . import _bridge


def sharedMemory(value=None):
    """Returns whether arrays returned by reference are views of native memory (True) or copies (False).

    With ``value`` given, sets the switch first. The switch is process-wide and applies to later
    conversions only: arrays handed out earlier keep what they are.
    """
    if value is not None:
        _bridge.setSharedMemory(bool(value))
    return _bridge.sharedMemory()


def _export_submodules():
    import types

    for _name in dir(_module):
        _attr = getattr(_module, _name)
        if isinstance(_attr, types.ModuleType):
            globals()[_name] = _attr


_export_submodules()
del _export_submodules
