"""The tables of a Data that follow from its model, edited in place from Python within their range (element
setters, slices, the table setters): every algorithm then refuses the Data with a ValueError naming the table
instead of writing outside its arrays, and the Data works again once the table is put back."""
import numpy as np
import pytest

import velkor

MESSAGE = "its table {} differs from the one the model gives"


def _set(table, index, value):
    table[index] = value


def _nvSubtree_setter(d):
    table = list(d.nvSubtree)
    table[2] += 1
    d.nvSubtree = velkor.StdVec_int(table)


# (table named by the error, edit) on the sample humanoid: every entry stays inside the arrays it indexes.
EDITS = [
    ("nvSubtree", lambda d: _set(d.nvSubtree, 2, d.nvSubtree[2] + 1)),
    ("nvSubtree", _nvSubtree_setter),
    ("lastChild", lambda d: _set(d.lastChild, 3, d.lastChild[3] + 1)),
    ("parents_fromRow", lambda d: _set(d.parents_fromRow, 8, 0)),
    ("nvSubtree_fromRow", lambda d: _set(d.nvSubtree_fromRow, slice(6, 8), [1, 1])),
    ("start_idx_v_fromRow", lambda d: _set(d.start_idx_v_fromRow, 7, 0)),
]

CALLS = {
    "crba": lambda m, d, q, v: velkor.crba(m, d, q),
    "rnea": lambda m, d, q, v: velkor.rnea(m, d, q, v, v),
    "rnea by keywords": lambda m, d, q, v: velkor.rnea(model=m, data=d, q=q, v=v, a=v),
    "aba": lambda m, d, q, v: velkor.aba(m, d, q, v, v),
    "computeAllTerms": lambda m, d, q, v: velkor.computeAllTerms(m, d, q, v),
}


def humanoid_state():
    m = velkor.buildSampleModelHumanoid()
    q = velkor.neutral(m)
    v = np.linspace(-0.5, 0.5, m.nv)
    return m, q, v


@pytest.mark.parametrize("call", sorted(CALLS))
@pytest.mark.parametrize("table,edit", EDITS, ids=[f"{t}-{i}" for i, (t, _) in enumerate(EDITS)])
def test_an_edited_table_is_refused_by_name(table, edit, call):
    m, q, v = humanoid_state()
    d = m.createData()
    CALLS[call](m, d, q, v)  # passes once before the edit
    edit(d)
    with pytest.raises(ValueError, match=MESSAGE.format(table)):
        CALLS[call](m, d, q, v)
    with pytest.raises(ValueError, match=MESSAGE.format(table)):
        CALLS[call](m, d.copy(), q, v)


@pytest.mark.parametrize("call", sorted(CALLS))
def test_a_table_put_back_makes_the_data_usable_again(call):
    m, q, v = humanoid_state()
    d = m.createData()
    expected = CALLS[call](m, m.createData(), q, v)
    d.nvSubtree[2] += 1
    with pytest.raises(ValueError, match=MESSAGE.format("nvSubtree")):
        CALLS[call](m, d, q, v)
    d.nvSubtree[2] -= 1
    got = CALLS[call](m, d, q, v)
    if expected is not None:
        assert np.array_equal(np.asarray(got), np.asarray(expected))
