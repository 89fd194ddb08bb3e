"""A first look at the two modules: versions, enums, and NumPy arrays crossing into native code."""
import numpy as np

import dornquib
import velkor

print(f"velkor {velkor.__version__} (printVersion('-') -> {velkor.printVersion('-')}),"
      f" collision library {dornquib.__version__}")
print("compiled in:", {name: getattr(velkor, name) for name in dir(velkor) if name.startswith("WITH_")})
print("reference frames:", list(velkor.ReferenceFrame.names))
print("module attribute WORLD is ReferenceFrame.WORLD:", velkor.WORLD is velkor.ReferenceFrame.WORLD)
print("unit axes:", velkor.XAxis, velkor.YAxis, velkor.ZAxis)
print("arrays returned by reference are views:", velkor.sharedMemory())
print("not built yet: spatial algebra, joints, models and algorithms (see README)")
