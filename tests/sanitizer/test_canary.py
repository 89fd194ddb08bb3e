"""The Python tests' sanitizer canary (scripts/sanitize-tests.sh runs it alone, once per kind): a test that
passes although it makes the fault VELKOR_SANITIZER_CANARY in instrumented code, which the run must report."""
import ctypes
import os


def test_canary():
    canaries = ctypes.CDLL(os.environ["VELKOR_SANITIZER_CANARIES"])
    assert canaries.velkorSanitizerCanary(os.environ["VELKOR_SANITIZER_CANARY"].encode()) in (0, 77)
