"""Rigid constraints from Python: constraint models and datas, the contact Cholesky decomposition of the KKT
matrix, the Delassus operators and the constrained forward dynamics on the humanoid."""
import pickle

import numpy as np
import pytest

import velkor as vk

CONTACT_6D = vk.ContactType.CONTACT_6D
CONTACT_3D = vk.ContactType.CONTACT_3D


@pytest.fixture
def humanoid():
    model = vk.buildSampleModelHumanoid()
    feet = [model.getJointId("rleg_wrist2_joint"), model.getJointId("lleg_wrist2_joint")]
    return model, feet


def vectors(model, constraints):
    cms = vk.StdVec_RigidConstraintModel()
    for c in constraints:
        cms.append(c)
    cds = vk.StdVec_RigidConstraintData()
    for c in cms:
        cds.append(c.createData())
    return cms, cds


def test_constraint_model_members_and_errors(humanoid):
    model, feet = humanoid
    cm = vk.RigidConstraintModel(CONTACT_3D, model, feet[0], vk.SE3.Identity(), feet[1], vk.SE3.Identity())
    assert cm.size() == 3 and cm.reference_frame == vk.ReferenceFrame.LOCAL
    assert len(cm.corrector.Kp) == 3
    assert cm.colwise_joint1_sparsity.dtype == bool and len(cm.colwise_joint1_sparsity) == model.nv
    data = cm.createData()
    assert data == cm.createData()
    assert cm == vk.RigidConstraintModel(cm) and cm.cast() == cm
    with pytest.raises(ValueError, match="reference_frame should be LOCAL or LOCAL_WORLD_ALIGNED"):
        vk.RigidConstraintModel(CONTACT_6D, model, feet[0], vk.ReferenceFrame.WORLD)
    with pytest.raises(IndexError):
        vk.RigidConstraintModel(CONTACT_6D, model, model.njoints)
    corrector = vk.BaumgarteCorrectorParameters(3)
    with pytest.raises(RuntimeError, match="^The number of elements does not fit with the vector type.$"):
        corrector.Kp = np.zeros(7)
    assert len(corrector.Kp) == 3
    with pytest.raises(ValueError):
        vk.BaumgarteCorrectorParameters(7)
    assert repr(vk.ProximalSettings(1e-10, 1e-3, 5)) == "ProximalSettings(1e-10, 1e-10, 0.001, 5)"
    # The formula markers of this docstring are form feeds, as the C string escapes make them.
    assert "Computes the solution of \x0c$ A x = b \x0c$ where" in vk.ContactCholeskyDecomposition.solve.__doc__


@pytest.mark.parametrize("mu", [0.0, 1e-4])
def test_contact_cholesky_solves_the_kkt_system(humanoid, mu):
    model, feet = humanoid
    data = model.createData()
    cms, cds = vectors(model, [
        vk.RigidConstraintModel(CONTACT_6D, model, feet[0], vk.SE3.Random()),
        vk.RigidConstraintModel(CONTACT_3D, model, feet[1], vk.SE3.Random(), vk.ReferenceFrame.LOCAL_WORLD_ALIGNED),
    ])
    q = vk.randomConfiguration(model)
    vk.crba(model, data, q, vk.Convention.WORLD)
    chol = vk.ContactCholeskyDecomposition(model, cms)
    chol.compute(model, data, cms, cds, mu)
    K = chol.matrix()
    m = chol.constraintDim()
    assert m == 9 and chol.size() == m + model.nv
    np.testing.assert_allclose(K[:m, :m], -mu * np.eye(m), atol=1e-12)
    M = np.triu(data.M) + np.triu(data.M, 1).T
    np.testing.assert_allclose(K[m:, m:], M, atol=1e-10)
    b = np.random.rand(chol.size())
    np.testing.assert_allclose(chol.solve(b), np.linalg.solve(K, b), rtol=1e-7, atol=1e-9)
    np.testing.assert_allclose(chol.inverse() @ K, np.eye(chol.size()), atol=1e-8)
    J = K[:m, m:]
    delassus = J @ np.linalg.solve(M, J.T) + mu * np.eye(m)
    np.testing.assert_allclose(chol.getInverseOperationalSpaceInertiaMatrix(), delassus, rtol=1e-8, atol=1e-10)
    expression = chol.getDelassusCholeskyExpression()
    x = np.random.rand(m)
    np.testing.assert_allclose(expression @ x, delassus @ x, rtol=1e-8)
    np.testing.assert_allclose(delassus @ expression.solve(x), x, rtol=1e-6)
    del chol  # the expression keeps the decomposition alive
    assert expression.cholesky().constraintDim() == m
    with pytest.raises(ValueError):
        expression.solve(np.zeros(m + 1))


@pytest.mark.parametrize("mu", [0.0, 1e-3])
def test_contact_cholesky_inverse_mass_matrix(humanoid, mu):
    model, feet = humanoid
    data = model.createData()
    cms, cds = vectors(model, [vk.RigidConstraintModel(CONTACT_6D, model, f, vk.SE3.Random()) for f in feet])
    q = vk.randomConfiguration(model)
    chol = vk.ContactCholeskyDecomposition(model, cms)
    with pytest.raises(ValueError, match="call compute"):
        chol.getInverseMassMatrix()
    vk.crba(model, data, q, vk.Convention.WORLD)
    chol.compute(model, data, cms, cds, mu)
    Minv = chol.getInverseMassMatrix()
    assert Minv.shape == (model.nv, model.nv)
    expected = vk.computeMinverse(model, model.createData(), q)
    expected = np.triu(expected) + np.triu(expected, 1).T
    np.testing.assert_allclose(Minv, expected, rtol=1e-8, atol=1e-10)
    M = np.triu(data.M) + np.triu(data.M, 1).T
    np.testing.assert_allclose(Minv @ M, np.eye(model.nv), atol=1e-8)


def test_contact_cholesky_refuses_a_short_damping(humanoid):
    model, feet = humanoid
    data = model.createData()
    cms, cds = vectors(model, [vk.RigidConstraintModel(CONTACT_6D, model, feet[0])])
    vk.crba(model, data, vk.neutral(model), vk.Convention.WORLD)
    chol = vk.ContactCholeskyDecomposition(model, cms)
    with pytest.raises(ValueError, match="mus.size"):
        chol.compute(model, data, cms, cds, np.zeros(2))


def test_dense_delassus_operator():
    A = np.random.rand(5, 5)
    G = A @ A.T + np.eye(5)
    op = vk.DelassusOperatorDense(G)
    op.updateDamping(0.5)
    x = np.random.rand(5)
    np.testing.assert_allclose(op @ x, (G + 0.5 * np.eye(5)) @ x)
    np.testing.assert_allclose(op.solve(x), np.linalg.solve(G + 0.5 * np.eye(5), x))
    assert op.computeLargestEigenValue(max_it=500, prec=1e-14) == pytest.approx(np.linalg.eigvalsh(G).max() + 0.5)
    with pytest.raises(ValueError):
        vk.DelassusOperatorDense(np.zeros((3, 2)))
    with pytest.raises(ValueError):
        op.updateDamping(np.zeros(3))


def test_constraint_dynamics_holds_both_feet(humanoid):
    model, feet = humanoid
    data = model.createData()
    contact_models = [vk.RigidConstraintModel(CONTACT_6D, model, f, vk.SE3.Identity()) for f in feet]
    contact_datas = [c.createData() for c in contact_models]
    q = vk.randomConfiguration(model)
    v = np.random.rand(model.nv)
    tau = np.random.rand(model.nv)
    vk.initConstraintDynamics(model, data, contact_models)
    settings = vk.ProximalSettings(1e-12, 1e-8, 20)
    ddq = vk.constraintDynamics(model, data, q, v, tau, contact_models, contact_datas, settings)
    assert settings.iter >= 1
    vk.forwardKinematics(model, data, q, v, ddq)
    for f in feet:  # the spatial acceleration of each foot vanishes
        np.testing.assert_allclose(data.a[f].vector, np.zeros(6), atol=1e-6)
    assert np.linalg.norm(contact_datas[0].contact_force.vector) > 0  # written back into the list items
    with pytest.raises(ValueError):
        vk.constraintDynamics(model, data, q, v, tau[:3], contact_models, contact_datas)


def test_contact_cholesky_compute_takes_lists(humanoid):
    # Plain lists, as the free functions take them: the constraint datas are written back into the items.
    model, feet = humanoid
    data = model.createData()
    contact_models = [vk.RigidConstraintModel(CONTACT_6D, model, f, vk.SE3.Random()) for f in feet]
    contact_datas = [c.createData() for c in contact_models]
    vk.crba(model, data, vk.randomConfiguration(model), vk.Convention.WORLD)
    chol = vk.ContactCholeskyDecomposition(model, contact_models)
    chol.compute(model, data, contact_models, contact_datas, 1e-8)
    assert chol.constraintDim() == 12
    placed = data.oMi[feet[0]] * contact_models[0].joint1_placement
    np.testing.assert_allclose(contact_datas[0].oMc1.homogeneous, placed.homogeneous, atol=1e-12)
    with pytest.raises(ValueError):
        chol.compute(model, data, contact_models, contact_datas[:1], 1e-8)


def test_data_keeps_the_contact_factorisation(humanoid):
    model, feet = humanoid
    data = model.createData()
    assert data.contact_chol.size() == 0
    contact_models = [vk.RigidConstraintModel(CONTACT_6D, model, f) for f in feet]
    contact_datas = [c.createData() for c in contact_models]
    q = vk.randomConfiguration(model)
    vk.constraintDynamics(model, data, q, np.zeros(model.nv), np.zeros(model.nv), contact_models, contact_datas)
    chol = data.contact_chol
    assert isinstance(chol, vk.ContactCholeskyDecomposition) and chol.constraintDim() == 12
    M = np.triu(data.M) + np.triu(data.M, 1).T
    np.testing.assert_allclose(chol.matrix()[12:, 12:], M, atol=1e-10)
    copy = chol.copy()
    data.contact_chol = vk.ContactCholeskyDecomposition(model)
    assert data.contact_chol.size() == model.nv and copy.size() == 12 + model.nv
    del data
    assert chol.size() == model.nv  # the reference keeps its Data alive


def test_sparse_delassus_operator():
    sparse = pytest.importorskip("scipy.sparse")
    # G = diag(0, 2) stores (1, 1) only: semi-definite, accepted, and definite once damped.
    G = sparse.csc_matrix((np.array([2.0]), np.array([1], dtype=np.int32), np.array([0, 0, 1], dtype=np.int32)),
                          shape=(2, 2))
    op = vk.DelassusOperatorSparse(G)
    assert (op.size(), op.rows(), op.cols()) == (2, 2, 2)
    with pytest.raises(ValueError, match="not positive definite"):
        op.solve(np.ones(2))
    op.updateDamping(0.5)
    op.updateDamping(1.0)  # replaces the damping
    damped = op.matrix()
    assert sparse.issparse(damped) and damped.format == "csc" and damped.nnz == 2
    np.testing.assert_array_equal(damped.toarray(), np.diag([1.0, 3.0]))
    x = np.array([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]])
    np.testing.assert_allclose(op @ x, np.diag([1.0, 3.0]) @ x)
    np.testing.assert_allclose(op.solve(op @ x), x)
    np.testing.assert_allclose((op.inverse() @ damped).toarray(), np.eye(2), atol=1e-14)
    assert op.computeLargestEigenValue(max_it=100) == pytest.approx(3.0)
    # Other sparse formats are converted; a rectangular matrix is refused.
    A = np.random.rand(4, 4)
    dense_G = A @ A.T + np.eye(4)
    np.testing.assert_allclose(vk.DelassusOperatorSparse(sparse.csr_matrix(dense_G)).matrix().toarray(), dense_G)
    with pytest.raises(ValueError, match="wrong argument size: expected 3, got 2\nhint: mat.rows"):
        vk.DelassusOperatorSparse(sparse.csc_matrix((2, 3)))
    assert vk.DelassusOperatorSparse(sparse.csc_matrix((0, 0))).computeLargestEigenValue() == 0.0


def malformed(change):
    import scipy.sparse as sparse

    m = sparse.csc_matrix(np.array([[1.0, 0.0, 2.0], [0.0, 3.0, 0.0], [4.0, 0.0, 5.0]]))
    change(m)
    return m


def set_indptr(values):
    def change(m):
        m.indptr = np.array(values, dtype=np.int32)
    return change


@pytest.mark.parametrize("change, error, message", [
    (lambda m: m.indices.__setitem__(0, 3), ValueError, "row index 3 .* outside"),
    (lambda m: m.indices.__setitem__(0, -1), ValueError, "row index -1 .* outside"),
    (set_indptr([0, 2, 1, 5]), ValueError, "indptr decreases"),
    (set_indptr([0, 2, 5]), ValueError, "indptr has 3 entries, expected 4"),
    (set_indptr([1, 2, 3, 5]), ValueError, "indptr should start at 0"),
    (set_indptr([0, 2, 3, 9]), ValueError, "announces 9 entries"),
    (lambda m: setattr(m, "indices", m.indices.astype(float)), TypeError, "kind 'f'"),
    (lambda m: setattr(m, "data", m.data.astype(complex)), TypeError, "kind 'c'"),
])
def test_sparse_converter_refuses_malformed_matrices(change, error, message):
    pytest.importorskip("scipy.sparse")
    with pytest.raises(error, match=message):
        vk.DelassusOperatorSparse(malformed(change))


def test_sparse_converter_refuses_a_malformed_matrix_of_another_format():
    sparse = pytest.importorskip("scipy.sparse")
    m = sparse.csr_matrix(np.eye(3))
    m.indices[0] = 7
    with pytest.raises(ValueError):
        vk.DelassusOperatorSparse(m)


def test_propagator_lists_are_matrix6_vectors(humanoid):
    model, feet = humanoid
    cd = vk.RigidConstraintModel(CONTACT_6D, model, feet[0]).createData()
    propagators = cd.extended_motion_propagators_joint1
    assert type(propagators) is vk.StdVec_Matrix6 and len(propagators) > 0
    propagators.reserve(100)
    propagators[0][0, 0] = 123.0  # an element read by index is a view
    assert propagators[0][0, 0] == 123.0
    for deep_copy in (False, True):  # tolist gives copies either way
        items = propagators.tolist(deep_copy)
        items[0][0, 0] = -1.0
        assert items[0][0, 0] == -1.0 and propagators[0][0, 0] == 123.0
    assert pickle.loads(pickle.dumps(propagators)).tolist()[0].shape == (6, 6)


@pytest.mark.parametrize("cls", [vk.RigidConstraintModel, vk.BaumgarteCorrectorParameters])
def test_clone_constructor_is_listed_twice_and_copies(humanoid, cls):
    model, feet = humanoid
    source = (vk.RigidConstraintModel(CONTACT_6D, model, feet[0]) if cls is vk.RigidConstraintModel
              else vk.BaumgarteCorrectorParameters(3))
    name = f"{cls.__module__}.{cls.__name__}"
    docs = [line.strip() for line in cls.__init__.__doc__.splitlines() if "Copy constructor from" in line]
    assert docs == [f"Copy constructor from {name} -> {name}"] * 2
    copy = cls(clone=source)
    assert copy == source and copy is not source
    if cls is vk.RigidConstraintModel:
        copy.name = "changed"
    else:
        copy.Kp = np.ones(3)
    assert copy != source


def test_constraint_vector_classes_members():
    for cls in (vk.StdVec_RigidConstraintModel, vk.StdVec_RigidConstraintData):
        v = cls()
        assert v.id() == v.id() and v.id() != cls().id()
        v.reserve(10)
        assert "Returns the std::vector as a Python list." in cls.tolist.__doc__
        assert "Returns the unique identity of an object.\n" in cls.id.__doc__
    # The propagator lists' class is linked again, not created under the name passed.
    assert not hasattr(vk, "StdVec_Matrix6_") and not hasattr(vk.StdVec_Matrix6, "id")
    assert "Increase the capacity of the vector" in vk.StdVec_Matrix6.reserve.__doc__


def delassus_operators(humanoid):
    model, feet = humanoid
    data = model.createData()
    cms, cds = vectors(model, [vk.RigidConstraintModel(CONTACT_6D, model, feet[0])])
    vk.crba(model, data, vk.neutral(model), vk.Convention.WORLD)
    chol = vk.ContactCholeskyDecomposition(model, cms)
    chol.compute(model, data, cms, cds, 1e-6)
    G = chol.getInverseOperationalSpaceInertiaMatrix()
    operators = [chol.getDelassusCholeskyExpression(), vk.DelassusOperatorDense(G)]
    try:
        from scipy import sparse
        operators.append(vk.DelassusOperatorSparse(sparse.csc_matrix(G)))
    except ImportError:
        pass
    return operators


MAX_IT_MESSAGE = "The following check on the input argument has failed: max_it >= 1"
REL_TOL_MESSAGE = "The following check on the input argument has failed: (check_expression_if_real<Scalar, true>(rel_tol > 0))"


@pytest.mark.parametrize("kwargs, message", [
    ({"max_it": 0}, MAX_IT_MESSAGE),
    ({"prec": 0.0}, REL_TOL_MESSAGE),
    ({"prec": -1.0}, REL_TOL_MESSAGE),
    ({"prec": float("nan")}, REL_TOL_MESSAGE),
    ({"max_it": 0, "prec": 0.0}, MAX_IT_MESSAGE),  # the max_it check comes first
])
def test_delassus_eigenvalue_checks_messages(humanoid, kwargs, message):
    for op in delassus_operators(humanoid):
        for method in (op.computeLargestEigenValue, op.computeLowestEigenValue):
            with pytest.raises(ValueError) as info:
                method(**kwargs)
            assert str(info.value) == message
        assert op.computeLargestEigenValue() > 0  # usable afterwards
