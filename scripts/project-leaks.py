#!/usr/bin/env python3
"""The sanitizer reports of the Python tests, filtered to this project (scripts/sanitize-tests.sh).

Usage: project-leaks.py REPORT_DIR BUILD_DIR

Every process of the Python run (the interpreter and what it starts) writes its reports into REPORT_DIR (python.PID).
A leak counts when the code that allocated it is the project's: walking its stack from the allocation
outwards, past the sanitizer runtime and the C, C++ and outside libraries that allocate for their caller,
the first frame that is either the project's (a library, module or program of BUILD_DIR) or the
interpreter's or NumPy's decides (the reports give each frame's module: stack_trace_format). The interpreter and NumPy keep their own objects until exit (and free
few of them then): those leaks are theirs. Only direct leaks count: what a leaked block alone refers to is
reported with it. Every other report (a memory error) is printed as it is. Exits 1 when any is found.
"""
import pathlib
import re
import sys

FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ .*\(([^()]*?)(?:\+0x[0-9a-f]+)?\)\s*$")
# The interpreter's, NumPy's and the dynamic loader's own allocations.
THEIRS = re.compile(r"/(ld-linux[^/]*|python3(\.\d+)?|libpython3[^/]*|[^/]*numpy[^/]*/[^/]*\.so|_[a-z_]+\.cpython-[^/]*\.so)$")


def leaks(text):
    """(header, frames) of each leak of a report."""
    record = None
    for line in text.splitlines():
        if line.startswith(("Direct leak of", "Indirect leak of")):
            if record:
                yield record
            record = (line, [])
        elif record and FRAME.match(line):
            record[1].append(line)
        elif record and not line.strip():
            yield record
            record = None
    if record:
        yield record


def ours(frames, build_dir):
    for frame in frames:
        module = FRAME.match(frame).group(1)
        if module.startswith(build_dir):
            return True
        if THEIRS.search(module):
            return False
    return False


def main(report_dir, build_dir):
    build_dir = str(pathlib.Path(build_dir).resolve()) + "/"
    found = 0
    for path in sorted(pathlib.Path(report_dir).glob("python.*")):
        text = path.read_text(errors="replace")
        before_leaks = text.split("ERROR: LeakSanitizer")[0]
        if "runtime error" in before_leaks or "ERROR: AddressSanitizer" in before_leaks or before_leaks == text:
            print("== %s\n%s" % (path.name, before_leaks))
            found += 1
        for header, frames in leaks(text):
            if header.startswith("Direct") and ours(frames, build_dir):
                print("== %s: %s\n%s\n" % (path.name, header, "\n".join(frames)))
                found += 1
    print("project leaks and memory errors of the Python tests: %d" % found)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
