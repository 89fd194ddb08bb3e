"""Data: construction, the table of its properties (class or array, size for the sample models, view or copy,
docstring), lifetimes of what it hands out, copies and equality."""
import copy
import gc

import numpy as np
import pytest

import velkor
from velkor import Data, Model, SE3


def composite_model():
    """universe -> a composite (planar, then RX) -> a mimic of nothing else: one composite joint only."""
    m = Model()
    c = velkor.JointModelComposite()
    c.addJoint(velkor.JointModelPlanar(), SE3.Identity())
    c.addJoint(velkor.JointModelRX(), SE3.Identity())
    m.addJoint(0, c, SE3.Identity(), "composite")
    m.addJoint(1, velkor.JointModelRY(), SE3.Identity(), "ry")
    return m


MODELS = {
    "humanoid": velkor.buildSampleModelHumanoidRandom,
    "manipulator_mimic": lambda: velkor.buildSampleModelManipulator(True),
    "composite": composite_model,
}

# Sizes of a model's workspace: n joints, nv, nvE extended rows, nf frames, nc = 0 constraint rows.
n = lambda m: m.njoints
nv = lambda m: m.nv
nvE = lambda m: m.nvExtended
nf = lambda m: m.nframes
params = lambda m: 10 * (m.njoints - 1)


def ref(cls, length=None):
    return ("ref", cls, length)


def view(shape):
    return ("view", None, shape)


def copied(shape=None):
    return ("copy", None, shape)


# (property, how it reads, docstring)
PROPERTIES = [
    ("joints", ref("StdVec_JointDataVector", n),
     "Vector of JointData associated to each JointModel stored in the related model."),
    ("a", ref("StdVec_Motion", n), "Vector of joint accelerations expressed in the local frame of the joint."),
    ("oa", ref("StdVec_Motion", n), "Joint spatial acceleration expressed at the origin of the world frame."),
    ("a_gf", ref("StdVec_Motion", n),
     "Joint spatial acceleration containing also the contribution of the gravity acceleration"),
    ("oa_gf", ref("StdVec_Motion", n),
     "Joint spatial acceleration containing also the contribution of the gravity acceleration, but expressed at "
     "the origin of the world frame."),
    ("v", ref("StdVec_Motion", n), "Vector of joint velocities expressed in the local frame of the joint."),
    ("ov", ref("StdVec_Motion", n), "Vector of joint velocities expressed at the origin of the world."),
    ("f", ref("StdVec_Force", n), "Vector of body forces expressed in the local frame of the joint."),
    ("of", ref("StdVec_Force", n), "Vector of body forces expressed at the origin of the world."),
    ("of_augmented", ref("StdVec_Force", n),
     "Vector of body forces expressed at the origin of the world, in the context of lagrangian formulation"),
    ("h", ref("StdVec_Force", n), "Vector of spatial momenta expressed in the local frame of the joint."),
    ("oh", ref("StdVec_Force", n), "Vector of spatial momenta expressed at the origin of the world."),
    ("oMi", ref("StdVec_SE3", n), "Body absolute placement (wrt world)"),
    ("oMf", ref("StdVec_SE3", nf), "frames absolute placement (wrt world)"),
    ("liMi", ref("StdVec_SE3", n), "Body relative placement (wrt parent)"),
    ("iMf", ref("StdVec_SE3", n), "Body placement wrt to algorithm end effector."),
    ("Ycrb", ref("StdVec_Inertia", n), "Inertia of the sub-tree composit rigid body"),
    ("oYcrb", ref("StdVec_Inertia", n),
     "Composite Rigid Body Inertia of the sub-tree expressed in the WORLD coordinate system."),
    ("Yaba", ref("StdVec_Matrix6", n), "Articulated Body Inertia of the sub-tree"),
    ("oYaba", ref("StdVec_Matrix6", n),
     "Articulated Body Inertia of the sub-tree expressed in the WORLD coordinate system."),
    ("oL", ref("StdVec_Matrix6", n), "Acceleration propagator."),
    ("oK", ref("StdVec_Matrix6", n), "Inverse articulated inertia."),
    ("Ivx", ref("StdVec_Matrix6", n), "Right variation of the inertia matrix."),
    ("vxI", ref("StdVec_Matrix6", n), "Left variation of the inertia matrix."),
    ("B", ref("StdVec_Matrix6", n), "Combined variations of the inertia matrix consistent with Christoffel symbols."),
    ("Fcrb", ref("StdVec_Matrix6x", n), "Spatial forces set, used in CRBA"),
    ("lastChild", ref("StdVec_int", n), "Index of the last child (for CRBA)"),
    ("nvSubtree", ref("StdVec_int", n), "Dimension of the subtree motion space (for CRBA)"),
    ("start_idx_v_fromRow", ref("StdVec_int", nvE), "Starting index of the Joint motion subspace"),
    ("end_idx_v_fromRow", ref("StdVec_int", nvE), "End index of the Joint motion subspace"),
    ("parents_fromRow", ref("StdVec_int", nvE), "First previous non-zero row in M (used in Cholesky)"),
    ("mimic_parents_fromRow", ref("StdVec_int", nvE),
     "First previous non-zero row belonging to a mimic joint in M (used in Jacobian)."),
    ("non_mimic_parents_fromRow", ref("StdVec_int", nvE),
     "First previous non-zero row belonging to a non mimic joint in M (used in Jacobian)."),
    ("idx_vExtended_to_idx_v_fromRow", ref("StdVec_int", nvE),
     "Extended model mapping of the joint rows (idx_vExtended_to_idx_v_fromRow[idx_vExtended] = idx_v)"),
    ("nvSubtree_fromRow", ref("StdVec_int", nvE), "Subtree of the current row index (used in Cholesky)"),
    ("supports_fromRow", ref("StdVec_StdVec_Int", nvE),
     "Each element of this vector corresponds to the ordered list of indexes belonging to the supporting tree of "
     "the given index at the row level. It may be helpful to retrieve the sparsity pattern through it."),
    ("mimic_subtree_joint", ref("StdVec_Index", lambda m: len(m.mimicking_joints)),
     "When mimic joints are in the tree, this will store the index of the first non mimic child of each mimic "
     "joint. (useful in crba)"),
    ("com", ref("StdVec_Vector3", n), "CoM position of the subtree starting at joint index i."),
    ("vcom", ref("StdVec_Vector3", n), "CoM velocity of the subtree starting at joint index i."),
    ("acom", ref("StdVec_Vector3", n), "CoM acceleration of the subtree starting at joint index i."),
    ("mass", ref("StdVec_Scalar", n), "Mass of the subtree starting at joint index i."),
    ("hg", ref("Force"),
     "Centroidal momentum (expressed in the frame centered at the CoM and aligned with the world frame)."),
    ("dhg", ref("Force"),
     "Centroidal momentum time derivative (expressed in the frame centered at the CoM and aligned with the world "
     "frame)."),
    ("Ig", ref("Inertia"), "Centroidal Composite Rigid Body Inertia."),
    ("contact_chol", ref("ContactCholeskyDecomposition"), "Contact Cholesky decomposition."),
    ("tau", view(lambda m: (m.nv,)), "Joint torques (output of RNEA)"),
    ("nle", view(lambda m: (m.nv,)), "Non Linear Effects (output of nle algorithm)"),
    ("ddq", view(lambda m: (m.nv,)), "Joint accelerations (output of ABA)"),
    ("g", view(lambda m: (m.nv,)), "Vector of generalized gravity (dim model.nv)."),
    ("D", view(lambda m: (m.nv,)), "Diagonal of UDUT inertia decomposition"),
    ("lambda_c", view(lambda m: (0,)), "Lagrange Multipliers linked to contact forces"),
    ("impulse_c", view(lambda m: (0,)), "Lagrange Multipliers linked to contact impulses"),
    ("primal_dual_contact_solution", view(lambda m: (m.nv,)),
     "Right hand side vector when solving the contact dynamics KKT problem."),
    ("lambda_c_prox", view(lambda m: (0,)),
     "Proximal Lagrange Multipliers used in the computation of the Forward Dynamics computations."),
    ("primal_rhs_contact", view(lambda m: (m.nv,)), "Primal RHS in contact dynamic equations."),
    ("dq_after", view(lambda m: (m.nv,)), "Generalized velocity after the impact."),
    ("kineticEnergyRegressor", view(lambda m: (params(m),)), "Kinetic energy regressor."),
    ("potentialEnergyRegressor", view(lambda m: (params(m),)), "Potential energy regressor."),
    ("M", view(lambda m: (m.nv, m.nv)), "The joint space inertia matrix"),
    ("C", view(lambda m: (m.nv, m.nv)),
     "The Coriolis C(q,v) matrix such that the Coriolis effects are given by c(q,v) = C(q,v)v"),
    ("U", view(lambda m: (m.nv, m.nv)), "Joint Inertia square root (upper triangle)"),
    ("dvc_dq", view(lambda m: (0, m.nv)),
     "Partial derivative of the constraint velocity vector with respect to the joint configuration."),
    ("dac_dq", view(lambda m: (0, m.nv)),
     "Partial derivative of the contact acceleration vector with respect to the joint configuration."),
    ("dac_dv", view(lambda m: (0, m.nv)),
     "Partial derivative of the contact acceleration vector vector with respect to the joint velocity."),
    ("dac_da", view(lambda m: (0, m.nv)),
     "Partial derivative of the contact acceleration vector vector with respect to the joint acceleration."),
    ("osim", view(lambda m: (0, 0)), "Operational space inertia matrix."),
    ("jointTorqueRegressor", view(lambda m: (m.nv, params(m))), "Joint torque regressor."),
    ("Minv", view(lambda m: (m.nv, m.nv)), "The inverse of the joint space inertia matrix"),
    ("dtau_dq", view(lambda m: (m.nv, m.nv)),
     "Partial derivative of the joint torque vector with respect to the joint configuration."),
    ("dtau_dv", view(lambda m: (m.nv, m.nv)),
     "Partial derivative of the joint torque vector with respect to the joint velocity."),
    ("ddq_dq", view(lambda m: (m.nv, m.nv)),
     "Partial derivative of the joint acceleration vector with respect to the joint configuration."),
    ("ddq_dv", view(lambda m: (m.nv, m.nv)),
     "Partial derivative of the joint acceleration vector with respect to the joint velocity."),
    ("ddq_dtau", view(lambda m: (m.nv, m.nv)),
     "Partial derivative of the joint acceleration vector with respect to the joint torque."),
    ("J", view(lambda m: (6, m.nvExtended)), "Jacobian of joint placement"),
    ("dJ", view(lambda m: (6, m.nvExtended)), "Time variation of the Jacobian of joint placement (data.J)."),
    ("Ag", view(lambda m: (6, m.nv)), "Centroidal matrix which maps from joint velocity to the centroidal momentum."),
    ("dAg", view(lambda m: (6, m.nv)), "Time derivative of the centroidal momentum matrix Ag."),
    ("dAdq", view(lambda m: (6, m.nvExtended)),
     "Variation of the spatial acceleration set with respect to the joint configuration."),
    ("dAdv", view(lambda m: (6, m.nvExtended)),
     "Variation of the spatial acceleration set with respect to the joint velocity."),
    ("dHdq", view(lambda m: (6, m.nv)), "Variation of the spatial momenta set with respect to the joint configuration."),
    ("dFdq", view(lambda m: (6, m.nv)), "Variation of the force set with respect to the joint configuration."),
    ("dFdv", view(lambda m: (6, m.nv)), "Variation of the force set with respect to the joint velocity."),
    ("dFda", view(lambda m: (6, m.nv)), "Variation of the force set with respect to the joint acceleration."),
    ("Jcom", view(lambda m: (3, m.nv)), "Jacobian of center of mass."),
    ("staticRegressor", view(lambda m: (3, 4 * (m.njoints - 1))), "Static regressor."),
    ("kinetic_energy", copied(), "Kinetic energy in [J] computed by computeKineticEnergy"),
    ("potential_energy", copied(), "Potential energy in [J] computed by computePotentialEnergy"),
    ("mechanical_energy", copied(), "Mechanical energy in [J] of the system computed by computeMechanicalEnergy"),
    ("dlambda_dq", copied(lambda m: (0, m.nv)),
     "Partial derivative of the contact force vector with respect to the joint configuration."),
    ("dlambda_dv", copied(lambda m: (0, m.nv)),
     "Partial derivative of the contact force vector with respect to the joint velocity."),
    ("dlambda_dtau", copied(lambda m: (0, m.nv)),
     "Partial derivative of the contact force vector with respect to the torque."),
]
PROPERTY_IDS = [p[0] for p in PROPERTIES]


@pytest.fixture(params=sorted(MODELS))
def model(request):
    return MODELS[request.param]()


# --- construction ---------------------------------------------------------------------------------------------

def test_constructors_and_model_methods(model):
    assert type(Data()) is Data and Data().joints.tolist() == []
    d = model.createData()
    assert d == Data(model) == Data(model=model)
    assert model.check(d) and not model.check(Data())
    model.addJoint(0, velkor.JointModelRZ(), SE3.Identity(), "extra")
    assert not model.check(d)
    assert Data.__doc__.startswith("Articulated rigid body data related to a Model.\nIt contains all the data "
                                   "that can be modified by the Velkor algorithms.")


# --- the property table ---------------------------------------------------------------------------------------

def test_the_table_covers_every_property():
    exposed = {k for k, v in vars(Data).items() if isinstance(v, property)}
    assert exposed == set(PROPERTY_IDS) and len(PROPERTY_IDS) == 91


@pytest.mark.parametrize("prop,reads,doc", PROPERTIES, ids=PROPERTY_IDS)
def test_property(model, prop, reads, doc):
    mode, cls, size = reads
    d = model.createData()
    value = getattr(d, prop)
    assert getattr(Data, prop).__doc__ == doc, prop
    if mode == "ref":
        assert type(value).__name__ == cls, prop
        if size is not None:
            assert len(value) == size(model), prop
        if value is not None:
            setattr(d, prop, value)  # a write copies the value in
    elif mode == "view":
        assert value.dtype == np.float64 and value.shape == size(model), (prop, value.shape)
        assert np.shares_memory(value, getattr(d, prop)) or value.size == 0, prop
        setattr(d, prop, np.ones(value.shape))
        assert np.all(getattr(d, prop) == 1.0), prop
    else:
        if size is None:
            assert type(value) is float
            setattr(d, prop, 2)
            assert getattr(d, prop) == 2.0 and type(getattr(d, prop)) is float
        else:
            assert value.shape == size(model), prop
            with pytest.raises(AttributeError):
                setattr(d, prop, value)


@pytest.mark.parametrize("prop", [p for p, (mode, cls, _), _ in PROPERTIES
                                  if mode == "view" or cls not in ("NoneType",)], ids=str)
def test_results_keep_the_data_alive(prop):
    d = velkor.buildSampleModelHumanoidRandom().createData()
    before = copy.deepcopy(getattr(d, prop)) if prop not in ("hg", "dhg", "Ig") else getattr(d, prop).copy()
    result = getattr(d, prop)
    del d
    gc.collect()
    assert plain(result) == plain(before), prop


def plain(value):
    """Nested lists of what a result holds, for comparison."""
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, velkor.ContactCholeskyDecomposition):
        return [plain(value.U), plain(value.D), value.constraintDim()]
    if hasattr(value, "__len__") and not isinstance(value, str):
        return [plain(e) for e in value]
    return str(value)


# --- views ----------------------------------------------------------------------------------------------------

def test_array_views_share_the_member():
    d = velkor.buildSampleModelHumanoidRandom().createData()
    first, second = d.tau, d.tau
    assert first is not second
    first[3] = 7.0
    assert second[3] == 7.0 and d.tau[3] == 7.0
    d.M = np.eye(2)
    d.Minv = np.eye(2)
    assert d.M.flags.f_contiguous and d.Minv.flags.c_contiguous and d.M.shape == (2, 2)


@pytest.mark.parametrize("prop,value,shape", [
    ("M", np.eye(1), (1, 1)), ("Minv", np.eye(1), (1, 1)), ("dtau_dq", np.eye(1), (1, 1)),
    ("J", np.ones((6, 1)), (6,)), ("Ag", np.ones((6, 1)), (6,)), ("Jcom", np.ones((3, 1)), (3,)),
    ("M", np.ones((1, 3)), (3,)), ("Minv", np.ones((1, 3)), (3,)), ("J", np.zeros((6, 0)), (6, 0)),
    ("kineticEnergyRegressor", np.ones(1), (1,)), ("tau", np.arange(50.0), (50,)),
])
def test_array_shapes(prop, value, shape):
    d = Data()
    setattr(d, prop, value)
    assert getattr(d, prop).shape == shape


def test_with_sharing_off_reads_are_copies():
    d = velkor.buildSampleModelHumanoidRandom().createData()
    velkor.sharedMemory(False)
    m = d.M
    m[0, 0] = 5.0
    assert d.M[0, 0] == 0.0 and m.flags.c_contiguous


def test_a_view_of_a_replaced_member_keeps_its_values():
    d = velkor.buildSampleModelHumanoidRandom().createData()
    old = d.tau
    old[:] = 3.0
    d.tau = np.arange(5.0)  # new storage: the old view is detached, not left dangling
    assert np.all(old == 3.0) and list(d.tau) == [0, 1, 2, 3, 4]
    old[0] = -1.0
    assert d.tau[0] == 0.0
    same = d.tau
    d.tau = np.ones(5)  # same size: the storage is reused and the view sees the new values
    assert np.all(same == 1.0)


def test_fcrb_element_views_survive_the_replacement_of_fcrb():
    d = velkor.buildSampleModelHumanoidRandom().createData()
    element = d.Fcrb[1]
    element[:] = 2.0
    d.Fcrb = velkor.StdVec_Matrix6x()
    assert len(d.Fcrb) == 0 and np.all(element == 2.0)


def test_edits_through_references_reach_the_data():
    d = velkor.buildSampleModelHumanoidRandom().createData()
    placement = SE3(np.eye(3), np.array([1.0, 2.0, 3.0]))
    d.oMi[2] = placement
    d.hg.linear = np.ones(3)
    d.lastChild[0] = 99
    assert d.oMi[2] == placement and np.all(d.hg.linear == 1.0) and d.lastChild[0] == 99


# --- copies and equality --------------------------------------------------------------------------------------

CHANGES = [
    ("joints", lambda d: d.joints.__setitem__(1, velkor.JointData(velkor.JointDataRX()))),
    ("oMi", lambda d: d.oMi.__setitem__(1, SE3(np.eye(3), np.ones(3)))),
    ("tau", lambda d: d.tau.__setitem__(0, 1.5)),
    ("M", lambda d: d.M.__setitem__((0, 0), 1.5)),
    ("com", lambda d: d.com.__setitem__(0, np.ones(3))),
    ("Fcrb", lambda d: d.Fcrb[1].__setitem__((0, 0), 1.5)),
    ("kinetic_energy", lambda d: setattr(d, "kinetic_energy", 1.5)),
]


@pytest.mark.parametrize("make", [lambda d: d.copy(), copy.copy, copy.deepcopy, lambda d: d.__deepcopy__({id(d): d})],
                         ids=["copy", "shallow", "deep", "memo"])
@pytest.mark.parametrize("what,change", CHANGES, ids=[c[0] for c in CHANGES])
def test_copies_are_equal_and_independent(model, make, what, change):
    source = model.createData()
    duplicate = make(source)
    assert duplicate is not source and duplicate == source
    change(duplicate)
    assert duplicate != source and source == model.createData(), what


def test_a_new_workspace_is_made_once(run_python):
    """createData and the copies raise the peak resident memory by about one workspace, as Data(model) does:
    a workspace handed back by value would be copied into the new instance, two whole copies existing at once
    (a rise of two). Before each step the resident set is raised to the peak so far (an earlier transient
    would hide part of the next rise), and every workspace stays alive."""
    result = run_python("""
        import copy, os, resource
        import numpy as np
        import velkor
        model = velkor.Model()
        parent = 0
        for i in range(300):
            parent = model.addJoint(parent, velkor.JointModelRY(), velkor.SE3(np.eye(3), np.ones(3)), "j%d" % i)
        kept = []
        def peak():
            return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
        def resident():
            with open("/proc/self/statm") as f:
                return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        def rise(make):
            kept.append(b"\\1" * max(0, peak() - resident()))
            before = peak()
            kept.append(make())
            return peak() - before
        one = rise(lambda: velkor.Data(model))
        source = kept[-1]
        for name, make in [("createData", model.createData), ("copy", source.copy),
                           ("copy.copy", lambda: copy.copy(source)), ("copy.deepcopy", lambda: copy.deepcopy(source))]:
            print(name, rise(make) / one)
    """)
    assert result.returncode == 0, result.stderr
    rises = dict(line.split() for line in result.stdout.splitlines())
    assert sorted(rises) == ["copy", "copy.copy", "copy.deepcopy", "createData"], result.stdout
    for name, ratio in rises.items():
        assert float(ratio) < 1.5, (name, ratio)


def test_joint_data_equality_in_three_stages():
    m = Model()
    m.addJoint(0, velkor.JointModelRevoluteUnaligned(np.array([1.0, 0.0, 0.0])), SE3.Identity(), "j")
    base = m.createData()
    cases = {
        "dense form": velkor.JointData(velkor.JointDataFreeFlyer()),  # other sizes
        "kind": velkor.JointData(velkor.JointDataRX()),  # same dense form, other kind
        "kind members": velkor.JointData(velkor.JointDataRevoluteUnaligned(np.array([0.0, 1.0, 0.0]))),
    }
    for stage, joint in cases.items():
        other = base.copy()
        other.joints[1] = joint
        assert other != base and not (other == base), stage
    other = base.copy()
    other.joints[1] = velkor.JointData(velkor.JointDataRevoluteUnaligned(np.array([1.0, 0.0, 0.0])))
    assert other == base


def test_equality_of_other_sizes_and_other_types_leaves_both_sides_unchanged():
    small, large = composite_model().createData(), velkor.buildSampleModelHumanoidRandom().createData()
    small_before, large_before = small.copy(), large.copy()
    assert not (small == large) and small != large and not (large == Data())
    assert not (small == 1) and small != 1
    assert small == small_before and large == large_before


# --- bad input ------------------------------------------------------------------------------------------------

@pytest.mark.parametrize("prop", ["joints", "oMi", "hg", "Ig", "Fcrb", "com", "tau", "M", "Minv", "J", "Jcom",
                                  "kineticEnergyRegressor", "kinetic_energy"])
def test_none_is_refused_and_the_data_is_unchanged(prop):
    d = velkor.buildSampleModelHumanoidRandom().createData()
    before = d.copy()
    with pytest.raises(TypeError):
        setattr(d, prop, None)
    assert d == before


def test_an_element_proxy_of_a_replaced_vector_is_checked():
    d = velkor.buildSampleModelHumanoidRandom().createData()
    placement = d.oMi[5]
    d.oMi = velkor.StdVec_SE3()
    with pytest.raises(IndexError):
        str(placement)


def _set(prop, value):
    return lambda d: setattr(d, prop, value)


EQUALITY_CASES = [
    ("nan in tau", lambda d: d.tau.__setitem__(0, np.nan), False),
    ("nan in M", lambda d: d.M.__setitem__((1, 1), np.nan), False),
    ("minus zero", lambda d: d.tau.__setitem__(0, -0.0), True),
    ("B", lambda d: d.B.__setitem__(1, np.ones((6, 6))), True),
    ("ddq_dtau", lambda d: d.ddq_dtau.__setitem__((0, 0), 1.0), True),
    ("primal_rhs_contact", lambda d: d.primal_rhs_contact.__setitem__(0, 1.0), True),
    ("kineticEnergyRegressor", lambda d: d.kineticEnergyRegressor.__setitem__(0, 1.0), True),
    ("potentialEnergyRegressor", lambda d: d.potentialEnergyRegressor.__setitem__(0, 1.0), True),
    ("longer tau", _set("tau", np.zeros(40)), False),
    ("shorter mass", _set("mass", velkor.StdVec_Scalar([0.0])), False),
    ("fewer joints", _set("joints", velkor.StdVec_JointDataVector()), False),
    ("J without columns", _set("J", np.zeros((6, 0))), False),
]


@pytest.mark.parametrize("what,change,equal", EQUALITY_CASES, ids=[c[0] for c in EQUALITY_CASES])
def test_equality_cases(what, change, equal):
    source = velkor.buildSampleModelHumanoidRandom().createData()
    other = source.copy()
    change(other)
    kept = other.copy() if equal else None
    assert (other == source) is equal and (other != source) is (not equal), what
    assert (source == other) is equal and (source != other) is (not equal), what
    if equal:
        assert other == kept


def test_empty_workspaces_are_equal():
    assert Data() == Data() and not (Data() != Data())
    empty = Data()
    empty.J = np.zeros((6, 0))
    assert empty == Data()
