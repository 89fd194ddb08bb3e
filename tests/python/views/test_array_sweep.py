"""The sweep of every reachable array (array_sweep.py): each one writes through to its object or refuses the
write; none accepts a write that is then lost."""
import collections

import array_sweep


def test_every_reachable_array_writes_through_or_is_read_only():
    reached = set()
    entries = array_sweep.sweep(reached)
    lost = [array_sweep.label(root, path) for root, path, _, _, kind in entries if kind == "lost"]
    assert not lost, "writes accepted and lost:\n" + "\n".join(lost)
    kinds = collections.Counter(kind for *_, kind in entries)
    owners = {owner for _, _, owner, _, kind in entries if kind == "view"}
    # The walk reached the objects the issue names, through their owners.
    assert {"SE3", "Inertia", "Motion", "Force", "BaumgarteCorrectorParameters", "Data"} <= owners
    assert kinds["view"] > 300 and kinds["read-only"] > 300, kinds
    # Every property of every class of both modules was read on at least one object.
    unread = sorted(f"{cls.__name__}.{name}" for cls, name in array_sweep.all_properties() - reached)
    assert not unread, "properties the sweep never read:\n" + "\n".join(unread)
