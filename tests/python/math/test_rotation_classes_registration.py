"""Quaternion and AngleAxis exist once per process, whichever module registers them first."""
import pytest

CHECK = """
import ostrel_pywrap, velkor_pywrap_default
assert ostrel_pywrap.Quaternion is velkor_pywrap_default.Quaternion
assert ostrel_pywrap.AngleAxis is velkor_pywrap_default.AngleAxis
assert ostrel_pywrap.Quaternion.__name__ == "Quaternion" and ostrel_pywrap.AngleAxis.__name__ == "AngleAxis"
import numpy as np
q = velkor_pywrap_default.Quaternion(velkor_pywrap_default.AngleAxis(0.5, np.array([0.0, 0.0, 1.0])))
assert abs(q.w - np.cos(0.25)) < 1e-15 and [c for c in q][3] == q.w
print(ostrel_pywrap.Quaternion.__module__)
"""

ORDERS = {
    "collision module first": "import ostrel_pywrap\nimport velkor_pywrap_default\n",
    "dynamics module first": "import velkor_pywrap_default\nimport ostrel_pywrap\n",
    # Without the dornquib package, nothing loads the collision module before the dynamics module's body.
    "dynamics module registers": (
        "import sys, types\nsys.modules['dornquib'] = types.ModuleType('dornquib')\n"
        "import velkor_pywrap_default\nimport ostrel_pywrap\n"
    ),
}


@pytest.mark.parametrize("order", sorted(ORDERS))
def test_one_class_whatever_the_import_order(order, run_python):
    result = run_python(ORDERS[order] + CHECK)
    assert result.returncode == 0, result.stderr
    expected = "velkor_pywrap_default" if order == "dynamics module registers" else "ostrel_pywrap"
    assert result.stdout.strip() == expected
