"""No call from Python kills the interpreter: every public callable of both modules (found by walking the
modules, so that later classes and functions are swept too) is called with bad arguments, positional ones
and then keyword ones only, in batches, each batch in its own process. A batch that dies by a signal or
hangs fails the test with the call it was in. Calls that break the C API's error rules (Python turns them
into SystemError) are reported as warnings."""
import ast
import concurrent.futures
import os
import signal
import subprocess
import sys
import warnings

import sweep_calls

BATCHES = 8
TIMEOUT = 120  # seconds per batch; the whole sweep takes well under a minute on two cores


def run_batch(first, last, directory, mode):
    progress = os.path.join(directory, f"progress-{mode}-{first}")
    command = [sys.executable, sweep_calls.__file__, str(first), str(last), progress, mode]
    try:
        done = subprocess.run(command, cwd=directory, capture_output=True, text=True, timeout=TIMEOUT)
        status = None if done.returncode == 0 else done.returncode
        output = done.stdout + done.stderr
    except subprocess.TimeoutExpired:
        status, output = "timeout", ""
    with open(progress) as lines:
        last_call = ([""] + lines.read().splitlines())[-1]
    return status, last_call, output


def describe(status):
    if status == "timeout":
        return f"did not finish within {TIMEOUT} s"
    if status < 0:
        return f"died by {signal.Signals(-status).name}"
    return f"exited with status {status}"


def sweep(directory, mode):
    """Runs the sweep in batches, two processes at a time; returns the number of calls and the calls that
    broke the C API's error rules, after failing on any batch that died."""
    count = len(sweep_calls.targets())
    assert count > 500, "the walk of the modules found too few callables"
    bounds = [(count * k // BATCHES, count * (k + 1) // BATCHES) for k in range(BATCHES)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda b: run_batch(b[0], b[1], directory, mode), bounds))
    failures = [
        f"targets {first}..{last} {describe(status)} in or after: {last_call}\n{output[-2000:]}"
        for (first, last), (status, last_call, output) in zip(bounds, results)
        if status is not None
    ]
    assert not failures, "\n".join(failures)
    summaries = [next(line for line in output.splitlines() if line.startswith("SWEEP ")) for _, _, output in results]
    calls = sum(int(line.split(" ", 2)[1]) for line in summaries)
    broken = [call for line in summaries for call in ast.literal_eval(line.split(" ", 2)[2])]
    return calls, broken


def warn_broken(broken):
    if broken:  # an error state that Python reports as SystemError: a fault, but not a crash
        kinds = sorted({call.split("(", 1)[0] + ": " + call.rsplit(": ", 1)[-1] for call in broken})
        warnings.warn(f"{len(broken)} calls returned with a broken error state:\n" + "\n".join(kinds))


def test_no_call_kills_the_interpreter(tmp_path):
    calls, broken = sweep(str(tmp_path), "positional")
    assert calls > 50000, f"only {calls} calls were made"
    warn_broken(broken)


def test_no_keyword_call_kills_the_interpreter(tmp_path):
    """Every callable with keyword arguments only, named after its signatures (`self` too): a keyword must
    never stand for an argument that has no name."""
    calls, broken = sweep(str(tmp_path), "keywords")
    assert calls > 20000, f"only {calls} keyword calls were made"
    warn_broken(broken)
