"""Every benchmark script of benchmarks/python imports as a module, its timings kept for when it runs as a
program: an import that fails (of the modules, or of a name the scripts take from each other) fails here
rather than when someone runs the benchmarks."""
import importlib.util
import pathlib
import sys

import pytest

SCRIPTS = pathlib.Path(__file__).resolve().parents[3] / "benchmarks" / "python"


@pytest.mark.parametrize("script", sorted(p.name for p in SCRIPTS.glob("*.py")))
def test_the_benchmark_script_imports(script, monkeypatch):
    monkeypatch.syspath_prepend(str(SCRIPTS))  # the scripts import each other, as they do when run
    name = "benchmark_" + script[:-3]
    spec = importlib.util.spec_from_file_location(name, SCRIPTS / script)
    module = importlib.util.module_from_spec(spec)
    monkeypatch.setitem(sys.modules, name, module)
    assert 'if __name__ == "__main__":' in (SCRIPTS / script).read_text(), f"{script} times when imported"
    spec.loader.exec_module(module)
