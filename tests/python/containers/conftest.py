"""The vector classes under test come from vector_kinds.VECTOR_KINDS, one row per class."""
import pytest

from vector_kinds import VECTOR_KINDS


@pytest.fixture(params=VECTOR_KINDS, ids=repr)
def kind(request):
    return request.param
