"""The MJCF reader's schema table (velkor/src/parsers/mjcf-schema.cpp) against MuJoCo's own: for every element,
each of its attributes must be accepted and an unknown one refused, and an element that may appear once must
be refused twice (and one that may appear many times accepted). Development only; needs libmujoco-dev.

    cc -O2 -o WORK_DIR/mujoco_reference scripts/robot-files/mujoco_reference.c -lmujoco
    /usr/bin/python3 scripts/robot-files/check_mjcf_schema.py WORK_DIR [--write]

Prints each disagreement and a count. MuJoCo checks the schema before anything else, so a refusal for
another reason (a missing required attribute, a value out of range) counts as accepted. With --write, MuJoCo's
verdicts go to tests/python/parsers/data/mjcf-schema-mujoco.json, which test_mjcf_schema.py holds the reader
to (no test links MuJoCo)."""
import concurrent.futures
import json
import os
import re
import subprocess
import sys

WORK = os.path.abspath(sys.argv[1])
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..", "velkor", "src", "parsers", "mjcf-schema.cpp")


def table():
    """(path of element names, repeat, attributes) per element, from the table's string literal."""
    text = open(SOURCE).read()
    literal = text[text.index("kSchema =") : text.index(";", text.index("kSchema ="))]
    nodes, stack = [], []
    for line in re.findall(r'"(.*)\\n"', literal):
        indent = (len(line) - len(line.lstrip())) // 2
        words = line.split()
        if words[0] == "+":
            nodes[-1][2].extend(words[1:])
            continue
        stack = stack[:indent] + [words[0]]
        nodes.append((list(stack), words[1], words[2:]))
    return nodes


def document(path, inner):
    for name in reversed(path[:-1]):
        inner = f"<{name}>{inner}</{name}>"
    return inner


def verdict(job):
    name, text = job
    path = os.path.join(WORK, "schema", name + ".xml")
    with open(path, "w") as f:
        f.write(text)
    # The first line says whether MuJoCo loaded the file; what follows (its dynamics) is not needed.
    process = subprocess.Popen([os.path.join(WORK, "mujoco_reference"), path], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    first = process.stdout.readline()
    process.kill()
    process.wait()
    return first


def main():
    os.makedirs(os.path.join(WORK, "schema"), exist_ok=True)
    jobs, expected = [], []
    for path, repeat, attributes in table():
        for attribute in attributes + ["zzUnknown"]:
            jobs.append(("_".join(path) + "__" + attribute, document(path, f'<{path[-1]} {attribute}="0"/>')))
            expected.append(("/".join(path), attribute, "unrecognized" if attribute == "zzUnknown" else "known"))
        if len(path) > 1:
            jobs.append(("_".join(path) + "__twice", document(path, f"<{path[-1]}/><{path[-1]}/>")))
            expected.append(("/".join(path), "(twice)", "unique" if repeat == "?" else "repeatable"))
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        verdicts = list(pool.map(verdict, jobs))
    bad = 0
    for (element, attribute, want), got in zip(expected, verdicts):
        if want in ("unrecognized", "known"):
            ok = ("unrecognized attribute" in got) == (want == "unrecognized")
        else:
            ok = ("unique sub-element" in got) == (want == "unique")
        if not ok:
            bad += 1
            print(f"{element} {attribute}: expected {want}, MuJoCo says: {got[:160]}")
    print(f"{len(jobs)} checks, {bad} disagreements")
    if "--write" in sys.argv:
        # Per check: the element's path, the attribute (or "(twice)") and whether MuJoCo refused the document.
        verdicts = [[element.split("/"), attribute, "unrecognized attribute" in got or "unique sub-element" in got]
                    for (element, attribute, _), got in zip(expected, verdicts)]
        note = ("Computed once by scripts/robot-files/check_mjcf_schema.py --write with MuJoCo 2.2.2 (Debian's "
                "libmujoco-dev 2.2.2-3); rerun it to remake this file.")
        with open(os.path.join(HERE, "..", "..", "tests", "python", "parsers", "data", "mjcf-schema-mujoco.json"),
                  "w") as f:
            json.dump({"note": note, "verdicts": verdicts}, f, separators=(",", ":"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
