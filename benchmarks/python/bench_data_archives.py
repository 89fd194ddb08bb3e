"""Archives of the sample humanoid's Data (after computeAllTerms) from Python: binary save and load through a
StaticBuffer and a StreamBuffer, the text archive (string) and a pickle round trip."""
import pickle
import timeit

import numpy as np

import velkor

S = velkor.serialization


def _stream_round_trip(data, target, buffer):
    data.saveToBinary(buffer)
    target.loadFromBinary(buffer)


CASES = [
    ("Data saveToBinary(StaticBuffer)", "data.saveToBinary(static)"),
    ("Data loadFromBinary(StaticBuffer)", "target.loadFromBinary(static)"),
    ("Data save+load through a StreamBuffer", "stream_round_trip(data, target, stream)"),
    ("Data saveToString", "data.saveToString()"),
    ("Data loadFromString", "target.loadFromString(text)"),
    ("Data pickle.dumps + pickle.loads", "pickle.loads(pickle.dumps(data))"),
]

if __name__ == "__main__":
    model = velkor.buildSampleModelHumanoid()
    data = model.createData()
    q = velkor.integrate(model, velkor.neutral(model), np.linspace(-1.0, 1.0, model.nv))
    velkor.computeAllTerms(model, data, q, np.linspace(1.0, -1.0, model.nv))
    stream = S.StreamBuffer()
    data.saveToBinary(stream)
    size = stream.size()
    static = S.StaticBuffer(size)
    data.saveToBinary(static)
    text = data.saveToString()
    print(f"humanoid Data: binary archive {size} bytes, text archive {len(text)} characters")
    namespace = {
        "data": data,
        "target": model.createData(),
        "static": static,
        "stream": S.StreamBuffer(),
        "text": text,
        "stream_round_trip": _stream_round_trip,
        "pickle": pickle,
    }
    for label, statement in CASES:
        timer = timeit.Timer(statement, globals=namespace)
        number, _ = timer.autorange()
        best = min(timer.repeat(repeat=5, number=number)) / number
        print(f"{label:50s} {best * 1e6:9.2f} us")
