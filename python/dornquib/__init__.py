"""Collision detection: shapes, bounding-volume hierarchies, collision and distance queries.

Loads the compiled module ``ostrel_pywrap`` and re-exports its names.
"""
from ostrel_pywrap import *  # noqa: F401,F403
from ostrel_pywrap import __version__, __raw_version__  # noqa: F401
