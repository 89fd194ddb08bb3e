"""Binary archives of the sample humanoid from Python: save to and load from a StaticBuffer and a StreamBuffer,
and a pickle round trip (the text archive)."""
import pickle
import timeit

import velkor

S = velkor.serialization


def _stream_round_trip(model, target, buffer):
    model.saveToBinary(buffer)
    target.loadFromBinary(buffer)


CASES = [
    ("humanoid saveToBinary(StaticBuffer)", "model.saveToBinary(static)"),
    ("humanoid loadFromBinary(StaticBuffer)", "target.loadFromBinary(static)"),
    ("humanoid save+load through a StreamBuffer", "stream_round_trip(model, target, stream)"),
    ("humanoid pickle.dumps + pickle.loads", "pickle.loads(pickle.dumps(model))"),
]

if __name__ == "__main__":
    model = velkor.buildSampleModelHumanoid()
    static = S.StaticBuffer(1 << 20)
    model.saveToBinary(static)
    namespace = {
        "model": model,
        "target": velkor.Model(),
        "static": static,
        "stream": S.StreamBuffer(),
        "stream_round_trip": _stream_round_trip,
        "pickle": pickle,
    }
    for label, statement in CASES:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:50s} {best * 1e6:9.2f} us")
