"""Loads the two-link arm of robot.urdf, prints the model and where its hand is at a bent configuration."""
import pathlib

import numpy as np

import velkor

model = velkor.buildModelFromUrdf(pathlib.Path(__file__).parent / "robot.urdf")
print(model)
print("frames:", [frame.name for frame in model.frames])
print("position limits:", model.lowerPositionLimit, model.upperPositionLimit)

data = model.createData()
q = np.array([0.5, -1.0])
velkor.framesForwardKinematics(model, data, q)
print("hand at q =", q, ":", data.oMf[model.getFrameId("hand")].translation)
