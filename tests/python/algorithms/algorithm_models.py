"""Models and states shared by the algorithm tests: the sample models (with and without mimic joints), small
chains around one joint of each kind, and a random state within unit bounds."""
import numpy as np

import velkor
from velkor import SE3

MIMIC_MESSAGE = "This algorithm does not support Joint Mimic type in the model."


def single_joint_model(joint):
    """`joint` at a random placement with a random body, then a revolute child with its own body."""
    m = velkor.Model()
    j = m.addJoint(0, joint, SE3.Random(), "joint")
    m.appendBodyToJoint(j, velkor.Inertia.Random(), SE3.Random())
    k = m.addJoint(j, velkor.JointModelRY(), SE3.Random(), "child")
    m.appendBodyToJoint(k, velkor.Inertia.Random(), SE3.Random())
    return m


def composite():
    c = velkor.JointModelComposite(velkor.JointModelRX(), SE3.Random())
    c.addJoint(velkor.JointModelSphericalZYX(), SE3.Random())
    return c


ALL_MODELS = {
    "manipulator": lambda: velkor.buildSampleModelManipulator(),
    "manipulator mimic": lambda: velkor.buildSampleModelManipulator(True),
    "humanoid": lambda: velkor.buildSampleModelHumanoid(),
    "humanoidRandom": lambda: velkor.buildSampleModelHumanoidRandom(),
    "humanoidRandom mimic": lambda: velkor.buildSampleModelHumanoidRandom(True, True),
    "free flyer": lambda: single_joint_model(velkor.JointModelFreeFlyer()),
    "planar": lambda: single_joint_model(velkor.JointModelPlanar()),
    "spherical": lambda: single_joint_model(velkor.JointModelSpherical()),
    "spherical ZYX": lambda: single_joint_model(velkor.JointModelSphericalZYX()),
    "universal": lambda: single_joint_model(velkor.JointModelUniversal(np.array([1.0, 0, 0]), np.array([0, 1.0, 0]))),
    "unbounded revolute": lambda: single_joint_model(velkor.JointModelRUBZ()),
    "prismatic unaligned": lambda: single_joint_model(velkor.JointModelPrismaticUnaligned(np.array([0.6, 0, 0.8]))),
    "helical": lambda: single_joint_model(velkor.JointModelHX(0.3)),
    "composite": lambda: single_joint_model(composite()),
}


def models(*names):
    """The named entries of ALL_MODELS, as a table of model builders."""
    return {name: ALL_MODELS[name] for name in names}


def state(model, seed=0):
    """A configuration within unit bounds, and a velocity and an acceleration with entries in [-1, 1]."""
    rng = np.random.default_rng(seed)
    q = velkor.randomConfiguration(model, -np.ones(model.nq), np.ones(model.nq))
    return q, rng.uniform(-1, 1, model.nv), rng.uniform(-1, 1, model.nv)
