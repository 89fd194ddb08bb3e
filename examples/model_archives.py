"""Saving a model and loading it back: a binary file, an XML file, a byte buffer, and pickling."""
import os
import pickle
import tempfile

import velkor

model = velkor.buildSampleModelHumanoid()
print(f"sample humanoid: {model.njoints} joints, nq={model.nq}, {model.nframes} frames")

with tempfile.TemporaryDirectory() as directory:
    binary = os.path.join(directory, "humanoid.bin")
    model.saveToBinary(binary)
    loaded = velkor.Model()
    loaded.loadFromBinary(binary)
    print(f"binary file: {os.path.getsize(binary)} bytes, loaded back equal: {loaded == model}")

    xml = os.path.join(directory, "humanoid.xml")
    model.saveToXML(xml, "humanoid")
    loaded = velkor.Model()
    loaded.loadFromXML(xml, "humanoid")
    print(f"XML file: {os.path.getsize(xml)} bytes, loaded back equal: {loaded == model}")

buffer = velkor.serialization.StreamBuffer()
model.saveToBinary(buffer)
print(f"StreamBuffer: {buffer.size()} bytes")
loaded = velkor.Model()
loaded.loadFromBinary(buffer)
print(f"loaded from the buffer, equal: {loaded == model}, bytes left: {buffer.size()}")

pickled = pickle.dumps(model)
print(f"pickle: {len(pickled)} bytes, unpickled equal: {pickle.loads(pickled) == model}")

try:
    velkor.Model().loadFromString(model.saveToString()[:1000])
except RuntimeError as error:
    print(f"a truncated archive is refused: {error}")
