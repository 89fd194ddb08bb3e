"""The sweep of every reachable array and object (array_sweep.py) against the table of what each member gives
(array_kinds.py): a view where the table says view, a writable copy of the caller's own where it says copy,
read-only only where it says read-only; no member is left out of the table, and no write is accepted and then
lost."""
import numpy as np
import pytest

import array_kinds
import array_sweep
import velkor as vk


@pytest.fixture(scope="module")
def swept():
    reached = set()
    return array_sweep.sweep(reached), reached


def test_every_member_gives_the_kind_of_its_table_entry(swept):
    entries, _ = swept
    wrong, unlisted, checked = [], set(), set()
    for entry in entries:
        key, where = f"{entry.owner}.{entry.member}", array_sweep.label(entry.root, entry.path)
        expected = array_kinds.expected(key, entry.through, entry.array)
        if entry.kind == "empty" or (entry.kind == "opaque" and expected is None):  # nothing to tell it by
            continue
        if expected is None:
            unlisted.add(f"{key}: {entry.kind} (at {where})")
            continue
        checked.add(key)
        if entry.kind != expected:
            wrong.append(f"{where}: {entry.kind}, the table says {expected}")
    assert not wrong, "members giving another kind than their table entry:\n" + "\n".join(wrong)
    assert not unlisted, "members without a table entry:\n" + "\n".join(sorted(unlisted))
    unchecked = sorted(set(array_kinds.KINDS) - checked)
    assert not unchecked, "table entries the sweep never checked on a non-empty value:\n" + "\n".join(unchecked)


def test_every_property_of_both_modules_was_read(swept):
    _, reached = swept
    unread = sorted(f"{cls.__name__}.{name}" for cls, name in array_sweep.all_properties() - reached)
    assert not unread, "properties the sweep never read:\n" + "\n".join(unread)


def test_with_shared_memory_off_every_array_is_the_callers_own_copy():
    vk.sharedMemory(False)
    try:
        entries = array_sweep.sweep()
    finally:
        vk.sharedMemory(True)
    others = [f"{array_sweep.label(e.root, e.path)}: {e.kind}" for e in entries
              if e.kind not in ("copy", "empty", "opaque")]
    assert not others, "\n".join(others)
    assert sum(e.kind == "copy" and e.array for e in entries) > 1000


class Holder:
    """A stand-in owner whose members give each kind the sweep tells apart."""

    def __init__(self):
        self.stored = np.arange(3.0)
        self.native = np.frombuffer(bytearray(24), dtype=float)  # memory that no array owns

    view = property(lambda self: self.stored)
    copy = property(lambda self: self.stored.copy())
    read_only = property(lambda self: np.lib.stride_tricks.as_strided(self.stored, writeable=False))
    empty = property(lambda self: self.stored[:0])
    lost = property(lambda self: np.frombuffer(bytearray(self.native.tobytes()), dtype=float))


@pytest.mark.parametrize("member", ["view", "copy", "read_only", "empty", "lost"])
def test_the_sweep_tells_each_kind_from_the_others(member):
    owner = Holder()
    getter = lambda o: getattr(o, member)  # noqa: E731
    assert array_sweep.classify_array(owner, getter, getter(owner)) == member.replace("_", "-")
    assert list(owner.stored) == [0.0, 1.0, 2.0]  # the sweep puts back what it wrote
