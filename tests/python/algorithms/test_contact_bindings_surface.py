"""What a Python user sees of the constrained-dynamics, impulse, Delassus and friction-cone bindings: the
overloads of each function in registration order with their keyword names, defaults, result types and
docstrings, the members of the cone classes, and the Data members each Jacobian form leaves alone."""
import re

import numpy as np
import pytest

import velkor as vk

PROX = "(ProximalSettings){}=ProximalSettings(1e-12, 1e-12, 0, 1)"
MODELS_DATAS = "(StdVec_RigidConstraintModel)contact_models, (StdVec_RigidConstraintData)contact_datas"
CONTACT_FORCES_DOC = (
    "Compute the inverse dynamics with frictional contacts, store the result in Data and return it.\n\n"
    "Parameters:\n\tmodel: model of the kinematic tree\n\tdata: data related to the model\n{}"
    "\tcontact_models: list of contact models\n\tcontact_datas: list of contact datas\n"
    "\tcones: list of friction cones\n\tR: vector representing the diagonal of the compliance matrix\n"
    "\tconstraint_correction: vector representing the constraint correction\n"
    "\tsettings: the settings of the proximal algorithm\n\tlambda_guess: initial guess for contact forces\n")

# name -> [(parameters as the signature lists them, result type, docstring)], oldest registration first
# (Boost.Python tries the newest first).
FUNCTIONS = {
    "forwardDynamics": [
        ("(Model)model, (Data)data, (numpy.ndarray)q, (numpy.ndarray)v, (numpy.ndarray)tau, "
         "(numpy.ndarray)constraint_jacobian, (numpy.ndarray)constraint_drift [, (float)damping=0]", "numpy.ndarray",
         "Solves the constrained dynamics problem with contacts, puts the result in context::Data::ddq and return "
         "it. The contact forces are stored in data.lambda_c.\nNote: internally, velkor.computeAllTerms is called."),
        ("(Model)model, (Data)data, (numpy.ndarray)tau, (numpy.ndarray)constraint_jacobian, "
         "(numpy.ndarray)constraint_drift [, (float)damping=0]", "numpy.ndarray",
         "Solves the forward dynamics problem with contacts, puts the result in context::Data::ddq and return it. "
         "The contact forces are stored in data.lambda_c.\nNote: this function assumes that velkor.computeAllTerms "
         "has been called first."),
    ],
    "impulseDynamics": [
        ("(Model)model, (Data)data, (numpy.ndarray)q, (numpy.ndarray)v_before, (numpy.ndarray)constraint_jacobian "
         "[, (float)restitution_coefficient=0 [, (float)damping=0]]", "numpy.ndarray",
         "Solves the impact dynamics problem with contacts, store the result in context::Data::dq_after and return "
         "it. The contact impulses are stored in data.impulse_c.\nNote: internally, velkor.crba is called."),
        ("(Model)model, (Data)data, (numpy.ndarray)v_before, (numpy.ndarray)constraint_jacobian "
         "[, (float)restitution_coefficient=0 [, (float)damping=0]]", "numpy.ndarray",
         "Solves the impact dynamics problem with contacts, store the result in context::Data::dq_after and return "
         "it. The contact impulses are stored in data.impulse_c.\nNote: this function assumes that velkor.crba has "
         "been called first."),
        ("(Model)model, (Data)data, (numpy.ndarray)q, (numpy.ndarray)v, " + MODELS_DATAS +
         " [, (float)r_coeff=0 [, " + PROX.format("prox_settings") + "]]", "numpy.ndarray",
         "Computes the impulse dynamics with contact constraints according to a given list of Contact information."
         "\nWhen using impulseDynamics for the first time, you should call first initConstraintDynamics to "
         "initialize the internal memory used in the algorithm.\nThis function returns the after-impulse velocity of "
         "the system. The impulses acting on the contacts are stored in the list data.contact_forces."),
    ],
    "computeKKTContactDynamicMatrixInverse": [
        ("(Model)model, (Data)data, (numpy.ndarray)q, (numpy.ndarray)constraint_jacobian [, (float)damping=0]",
         "numpy.ndarray", "Computes the inverse of the constraint matrix [[M J^T], [J 0]]."),
    ],
    "getKKTContactDynamicMatrixInverse": [
        ("(Model)model, (Data)data, (numpy.ndarray)constraint_jacobian", "numpy.ndarray",
         "Computes the inverse of the constraint matrix [[M Jt], [J 0]].\n forwardDynamics or impulseDynamics must "
         "have been called first.\nNote: the constraint Jacobian should be the same that was provided to "
         "forwardDynamics or impulseDynamics."),
    ],
    "getConstraintJacobian": [
        ("(Model)model, (Data)data, (RigidConstraintModel)contact_model, (RigidConstraintData)contact_data",
         "numpy.ndarray", "Computes the kinematic Jacobian associatied to a given constraint model."),
    ],
    "getConstraintsJacobian": [
        ("(Model)model, (Data)data, " + MODELS_DATAS, "numpy.ndarray",
         "Computes the kinematic Jacobian associatied to a given set of constraint models."),
    ],
    "computeConstraintDynamicsDerivatives": [
        # The Python Data is taken with its object, so that the returned views keep it alive.
        ("(Model)model, (object)data, " + MODELS_DATAS + " [, " + PROX.format("settings") + "]", "tuple",
         "Computes the derivatives of the forward dynamics with kinematic constraints (given in the list of "
         "constraint models).\nAssumes that constraintDynamics has been called first. See constraintDynamics for "
         "more details.\nThis function returns the derivatives of joint acceleration (ddq) and contact forces "
         "(lambda_c) of the system with respect to q, v and tau.\nThe output is a tuple with ddq_dq, ddq_dv, ddq_da, "
         "dlambda_dq, dlambda_dv, dlambda_da."),
    ],
    "computeContactForces": [
        ("(Model)model, (Data)data, (numpy.ndarray)c_ref, " + MODELS_DATAS + ", (StdVec_CoulombFrictionCone)cones, "
         "(numpy.ndarray)R, (numpy.ndarray)constraint_correction, (ProximalSettings)settings "
         "[, (object)lambda_guess=None]", "numpy.ndarray",
         CONTACT_FORCES_DOC.format("\tc_ref: the reference velocity of contact points\n")),
    ],
    "contactInverseDynamics": [
        ("(Model)model, (Data)data, (numpy.ndarray)q, (numpy.ndarray)v, (numpy.ndarray)a, (float)dt, " + MODELS_DATAS +
         ", (StdVec_CoulombFrictionCone)cones, (numpy.ndarray)R, (numpy.ndarray)constraint_correction, "
         "(ProximalSettings)settings [, (object)lambda_guess=None]", "numpy.ndarray",
         CONTACT_FORCES_DOC.format("\tq: the joint configuration vector (size model.nq)\n"
                                   "\tv: the joint velocity vector (size model.nv)\n"
                                   "\ta: the joint acceleration vector (size model.nv)\n\tdt: the time step\n")),
    ],
    "computeDelassusMatrix": [
        ("(Model)model, (Data)data, (numpy.ndarray)q, " + MODELS_DATAS + " [, (float)mu=0]", "numpy.ndarray",
         "Computes the Delassus matrix associated to a set of given constraints."),
    ],
    "computeDampedDelassusMatrixInverse": [
        ("(Model)model, (Data)data, (numpy.ndarray)q, " + MODELS_DATAS + " [, (float)mu=0.0 [, (bool)scaled=False]]",
         "numpy.ndarray", "Computes the inverse of the Delassus matrix associated to a set of given constraints."),
    ],
    "computeImpulseDynamicsDerivatives": [
        ("(Model)model, (Data)data, " + MODELS_DATAS + " [, (float)r_coeff=0 [, " + PROX.format("prox_settings") +
         "]]", "None",
         "Computes the impulse dynamics derivatives with contact constraints according to a given list of Contact "
         "information.\nimpulseDynamics should have been called before."),
    ],
}

COPY, DEEP_COPY = "Returns a copy of *this.", "Returns a deep copy of *this."
# (class, member) -> [(parameters, result type, docstring)]
CONE_MEMBERS = {
    ("CoulombFrictionCone", "__init__"): [("(object)self, (float)mu", "None", "Default constructor"),
                                          ("(object)self, (CoulombFrictionCone)other", "None", "Copy constructor")],
    ("CoulombFrictionCone", "isInside"): [("(CoulombFrictionCone)self, (numpy.ndarray)f, (float)tolerance", "bool",
                                           "Check whether a vector x lies within the cone.")],
    ("CoulombFrictionCone", "project"): [("(CoulombFrictionCone)self, (numpy.ndarray)f", "numpy.ndarray",
                                          "Normal projection of a vector f onto the cone.")],
    ("CoulombFrictionCone", "weightedProject"): [
        ("(CoulombFrictionCone)self, (numpy.ndarray)f, (numpy.ndarray)R", "numpy.ndarray",
         "Weighted projection of a vector f onto the cone.")],
    ("CoulombFrictionCone", "computeNormalCorrection"): [
        ("(CoulombFrictionCone)self, (numpy.ndarray)v", "numpy.ndarray",
         "Compute the complementary shift associted to the Coulomb friction cone for complementarity satisfaction "
         "in complementary problems.")],
    ("CoulombFrictionCone", "computeRadialProjection"): [
        ("(CoulombFrictionCone)self, (numpy.ndarray)f", "numpy.ndarray",
         "Compute the radial projection associted to the Coulomb friction cone.")],
    ("CoulombFrictionCone", "dual"): [("(CoulombFrictionCone)self", "DualCoulombFrictionCone",
                                       "Returns the dual cone associated to this")],
    ("CoulombFrictionCone", "dim"): [("", "int", "Returns the dimension of the cone.")],
    ("CoulombFrictionCone", "copy"): [("(CoulombFrictionCone)self", "CoulombFrictionCone", COPY)],
    ("CoulombFrictionCone", "__copy__"): [("(CoulombFrictionCone)self", "CoulombFrictionCone", COPY)],
    ("CoulombFrictionCone", "__deepcopy__"): [("(CoulombFrictionCone)self, (dict)memo", "CoulombFrictionCone",
                                               DEEP_COPY)],
    ("DualCoulombFrictionCone", "__init__"): [("(object)self, (float)mu", "None", "Default constructor"),
                                              ("(object)self, (DualCoulombFrictionCone)other", "None",
                                               "Copy constructor")],
    ("DualCoulombFrictionCone", "isInside"): [("(DualCoulombFrictionCone)self, (numpy.ndarray)v, (float)tolerance",
                                               "bool", "Check whether a vector x lies within the cone.")],
    ("DualCoulombFrictionCone", "project"): [("(DualCoulombFrictionCone)self, (numpy.ndarray)v", "numpy.ndarray",
                                              "Project a vector v onto the cone.")],
    ("DualCoulombFrictionCone", "dual"): [("(DualCoulombFrictionCone)self", "CoulombFrictionCone",
                                           "Returns the dual cone associated to this.")],
    ("DualCoulombFrictionCone", "dim"): [("", "int", "Returns the dimension of the cone.")],
    ("DualCoulombFrictionCone", "copy"): [("(DualCoulombFrictionCone)self", "DualCoulombFrictionCone", COPY)],
    ("DualCoulombFrictionCone", "__copy__"): [("(DualCoulombFrictionCone)self", "DualCoulombFrictionCone", COPY)],
    ("DualCoulombFrictionCone", "__deepcopy__"): [("(DualCoulombFrictionCone)self, (dict)memo",
                                                   "DualCoulombFrictionCone", DEEP_COPY)],
}


def overloads(obj, name):
    """(parameters, result type, docstring) of each overload, as the module's docstring lists them."""
    found = []
    for block in re.split(r"\n\n(?=%s\()" % re.escape(name), obj.__doc__.lstrip("\n")):
        header, _, body = block.partition(" :\n")
        match = re.fullmatch(re.escape(name) + r"\( ?(.*?)\) -> (\S+)", header, re.S)
        assert match, header
        found.append((match.group(1), match.group(2), body[4:].replace("\n    ", "\n")))
    return found


@pytest.mark.parametrize("name", sorted(FUNCTIONS))
def test_function_overloads_keywords_and_docstrings(name):
    assert overloads(getattr(vk, name), name) == FUNCTIONS[name]


@pytest.mark.parametrize("cls, member", sorted(CONE_MEMBERS))
def test_cone_members(cls, member):
    assert overloads(getattr(getattr(vk, cls), member), member) == CONE_MEMBERS[(cls, member)]


def test_cone_classes_and_properties():
    for cls, doc in ((vk.CoulombFrictionCone, "3d Coulomb friction cone.\n"),
                     (vk.DualCoulombFrictionCone, "Dual cone of the 3d Coulomb friction cone.\n")):
        assert cls.__doc__ == doc
        assert cls.mu.__doc__ == "Friction coefficient."
        assert cls.__eq__(cls(0.5), 0.5) is NotImplemented
    for vector in (vk.StdVec_CoulombFrictionCone, vk.StdVec_DualCoulombFrictionCone):
        assert vector.__doc__ in ("", None)


def configuration(model, seed):
    # Drawn from NumPy, so that the library's shared generator is left to the tests that use it.
    return vk.integrate(model, vk.neutral(model), np.random.default_rng(seed).uniform(-1, 1, model.nv))


def placement(rng):
    return vk.SE3(vk.exp3(rng.uniform(-1, 1, 3)), rng.uniform(-1, 1, 3))


@pytest.fixture
def feet():
    model = vk.buildSampleModelHumanoid()
    joints = [model.getJointId("rleg_wrist2_joint"), model.getJointId("lleg_wrist2_joint")]
    cms = [vk.RigidConstraintModel(vk.ContactType.CONTACT_6D, model, j, vk.SE3.Identity()) for j in joints]
    q = configuration(model, 0)
    data = model.createData()
    vk.computeJointJacobians(model, data, q)
    return model, data, q, cms, joints


def test_jacobian_forms_leave_the_other_results_alone(feet):
    model, data, q, cms, _ = feet
    J = vk.getConstraintsJacobian(model, data, cms, [c.createData() for c in cms])
    v = np.linspace(-1, 1, model.nv)
    vk.forwardDynamics(model, data, q, v, np.zeros(model.nv), J, np.zeros(12))
    kept = {name: getattr(data, name).copy() for name in ("lambda_c", "ddq")}
    vk.impulseDynamics(model, data, q, v, J)  # writes impulse_c and dq_after only
    for name, before in kept.items():
        np.testing.assert_array_equal(getattr(data, name), before, err_msg=name)
    kept = {name: np.array(getattr(data, name)).copy() for name in ("U", "M", "impulse_c", "dq_after")}
    first = vk.getKKTContactDynamicMatrixInverse(model, data, J)
    np.testing.assert_array_equal(vk.getKKTContactDynamicMatrixInverse(model, data, J), first)
    for name, before in kept.items():
        np.testing.assert_array_equal(np.array(getattr(data, name)), before, err_msg=name)


def test_listed_constraint_datas_receive_their_elements(feet):
    model, data, _, cms, joints = feet
    # One object listed twice ends with the element at its last index.
    twice = cms[0].createData()
    vk.getConstraintsJacobian(model, data, cms, [twice, twice])
    np.testing.assert_array_equal(twice.oMc1.translation, data.oMi[joints[1]].translation)
    # Element proxies of a vector class carry the write-back into that vector.
    vector = vk.StdVec_RigidConstraintData([c.createData() for c in cms])
    vk.getConstraintsJacobian(model, data, cms, [vector[0], vector[1]])
    for k, joint in enumerate(joints):
        np.testing.assert_array_equal(vector[k].oMc1.translation, data.oMi[joint].translation)


def size_message(expected, got, hint):
    return "wrong argument size: expected %d, got %d\nhint: %s\n" % (expected, got, hint)


def test_jacobian_forms_size_messages(feet, raises_exactly):
    model, data, q, cms, _ = feet
    nv, nq = model.nv, model.nq
    J = vk.getConstraintsJacobian(model, data, cms, [c.createData() for c in cms])
    v, gamma = np.zeros(nv), np.zeros(12)
    vk.forwardDynamics(model, data, q, v, v, J[:3], gamma[:3])  # the factorisation of 3 rows
    fd, imp = vk.forwardDynamics, vk.impulseDynamics
    cases = [
        (lambda: fd(model, data, q[1:], v, v, J, gamma), nq, nq - 1, "q.size() is different from model.nq"),
        (lambda: fd(model, data, q, v[1:], v, J, gamma), nv, nv - 1, "v.size() is different from model.nv"),
        (lambda: fd(model, data, v[1:], J, gamma), nv, nv - 1, "tau.size() is different from model.nv"),
        (lambda: fd(model, data, v, J[:, 1:], gamma), nv, nv - 1, "J.cols() is different from model.nv"),
        (lambda: fd(model, data, v, J, gamma[1:]), 11, 12, "J.rows() is different from gamma.size()"),
        (lambda: imp(model, data, q[1:], v, J), nq, nq - 1, "q.size() is different from model.nq"),
        (lambda: imp(model, data, v[1:], J, 0.0), nv, nv - 1, "v_before.size() is different from model.nv"),
        (lambda: imp(model, data, v, J[:, 1:], 0.0), nv, nv - 1, "J.cols() is different from model.nv"),
        # The result is sized by the J given, so a J of another row count meets the column check first.
        (lambda: vk.getKKTContactDynamicMatrixInverse(model, data, J[:4]), nv + 3, nv + 4,
         "KKTMatrix_inv.cols() is different from data.JMinvJt.cols() + model.nv"),
    ]
    for call, expected, got, hint in cases:
        with raises_exactly(ValueError, size_message(expected, got, hint)):
            call()


def skew(w):
    return np.array([[0, -w[2], w[1]], [w[2], 0, -w[0]], [-w[1], w[0], 0]])


def expected_column(cm, cd, s, v, w):
    """One column of a constraint Jacobian from the joint Jacobian column (v, w) and the column sign s."""
    R1, p1, R2, p2 = cd.oMc1.rotation, cd.oMc1.translation, cd.oMc2.rotation, cd.oMc2.translation
    local = cm.reference_frame == vk.ReferenceFrame.LOCAL
    if cm.type == vk.ContactType.CONTACT_6D:
        return s * (np.concatenate([R1.T @ (v - skew(p1) @ w), R1.T @ w]) if local
                    else np.concatenate([v - skew(p1) @ w, w]))
    if local:
        u1, u2 = R1.T @ (v - skew(p1) @ w), cd.c1Mc2.rotation @ R2.T @ (v - skew(p2) @ w)
        return {1: u1, 0: u1 - u2, -1: -u2}[s]
    return {1: v - skew(p1) @ w, 0: skew(p2 - p1) @ w, -1: skew(p2) @ w - v}[s]


@pytest.mark.parametrize("kind", [vk.ContactType.CONTACT_3D, vk.ContactType.CONTACT_6D])
@pytest.mark.parametrize("frame", [vk.ReferenceFrame.LOCAL, vk.ReferenceFrame.LOCAL_WORLD_ALIGNED])
def test_two_body_constraint_jacobian_columns(kind, frame):
    # Hand on hand: the chains share the trunk, so the columns carry the signs +1, -1 and (3-D only) 0.
    model = vk.buildSampleModelHumanoid()
    rng = np.random.default_rng(1)
    q = configuration(model, 1)
    data = model.createData()
    vk.computeJointJacobians(model, data, q)
    cm = vk.RigidConstraintModel(kind, model, model.getJointId("rarm_wrist2_joint"), placement(rng),
                                 model.getJointId("larm_wrist2_joint"), placement(rng), frame)
    cd = cm.createData()
    J = vk.getConstraintJacobian(model, data, cm, cd)
    first, second = np.array(cm.colwise_joint1_sparsity), np.array(cm.colwise_joint2_sparsity)
    expected = np.zeros_like(J)
    for c in cm.colwise_span_indexes:
        s = 0 if first[c] == second[c] else (1 if first[c] else -1)
        expected[:, c] = expected_column(cm, cd, s, data.J[:3, c], data.J[3:, c])
    np.testing.assert_allclose(J, expected, atol=1e-12)
    shared = any(first[c] and second[c] for c in cm.colwise_span_indexes)  # the trunk's columns, sign 0
    assert shared == (kind == vk.ContactType.CONTACT_3D)
