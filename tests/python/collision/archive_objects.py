"""The archivable collision objects that the archive and pickling tests run over: (name, factory, equal)."""
import numpy as np

import ostrel_pywrap as coal


def _transform():
    R = np.array([[0.0, -1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]])
    return coal.Transform3s(R, np.array([0.1, -2.5, 1e300]))


def _same_transform(a, b):
    return np.array_equal(a.getRotation(), b.getRotation()) and np.array_equal(a.getTranslation(), b.getTranslation())


OBJECTS = [("Transform3s", _transform, _same_transform)]
