"""The demo that `make demo` runs first: it runs through and shows each built area, none announced as missing."""
import pathlib

DEMO = pathlib.Path(__file__).resolve().parents[3] / "examples" / "demo.py"


def test_demo_shows_what_is_built(run_python):
    done = run_python(f"import runpy; runpy.run_path({str(DEMO)!r}, run_name='__main__')")
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert not any("not built" in line for line in lines), lines[-1]
    for area in ("derivatives:", "parsers:", "geometry:", "collision library:"):
        assert any(line.startswith(area) for line in lines), f"the demo shows no line on {area}"
    assert "dtau/da equals crba: True" in done.stdout
    assert "parsers: robot.urdf gives 2 joints" in done.stdout
