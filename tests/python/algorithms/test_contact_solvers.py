"""The contact solvers from Python: the shared base members, the power iteration, the cone-wise functions, the
ADMM and projected Gauss-Seidel solves on a box resting on a plane and on the humanoid's feet."""

import gc
import math

import numpy as np
import pytest

import velkor as vk

MASS, GRAVITY, DT = 2.0, 9.81, 0.01


def box_problem(v, mu):
    """G = J M^-1 J^T and g = J v_free of a box (half sides 0.2, 0.1, 0.05) whose centre moves at v, with
    four point contacts at the corners of its bottom face (contact frames along the world axes)."""
    a, b, c = 0.2, 0.1, 0.05
    Minv = np.diag([1 / MASS] * 3 + list(3 / MASS / np.array([b * b + c * c, a * a + c * c, a * a + b * b])))
    rows = []
    for sx in (-1, 1):
        for sy in (-1, 1):
            p = np.array([sx * a, sy * b, -c])
            skew = np.array([[0, -p[2], p[1]], [p[2], 0, -p[0]], [-p[1], p[0], 0]])
            rows.append(np.hstack([np.eye(3), -skew]))
    J = np.vstack(rows)
    v_free = np.concatenate([np.asarray(v, float) + DT * np.array([0, 0, -GRAVITY]), np.zeros(3)])
    cones = vk.StdVec_CoulombFrictionCone([vk.CoulombFrictionCone(mu)] * 4)
    return J @ Minv @ J.T, J @ v_free, cones


@pytest.mark.parametrize("cls", [vk.ADMMContactSolver, vk.PGSContactSolver])
def test_base_members(cls):
    solver = cls(3)
    assert (solver.getIterationCount(), solver.getMaxIterations()) == (0, 1000)
    assert solver.getAbsolutePrecision() == solver.getRelativePrecision() == 1e-6
    assert solver.getAbsoluteConvergenceResidual() == solver.getRelativeConvergenceResidual() == -1.0
    assert "PGS" in cls.getIterationCount.__doc__
    for setter, bad, message in [
        (solver.setMaxIterations, 0, "max_it should be greater than 0."),
        (solver.setMaxIterations, -5, "max_it should be greater than 0."),
        (solver.setAbsolutePrecision, -1e-12, "absolute_precision should be positive."),
        (solver.setAbsolutePrecision, math.nan, "absolute_precision should be positive."),
        (solver.setRelativePrecision, -1.0, "relative_precision should be positive."),
    ]:
        with pytest.raises(ValueError, match=message):
            setter(bad)
    assert solver.getMaxIterations() == 1000 and solver.getAbsolutePrecision() == 1e-6
    solver.setMaxIterations(1)
    solver.setAbsolutePrecision(math.inf)
    assert solver.getMaxIterations() == 1 and solver.getAbsolutePrecision() == math.inf
    assert isinstance(solver.getCPUTimes().wall, float)


def test_power_iteration():
    algo = vk.PowerIterationAlgo(2, 100, 1e-8)
    assert algo.it == 0 and algo.largest_eigen_value == 2.2250738585072014e-308
    assert algo.lowest_eigen_value == 1.7976931348623157e308
    np.testing.assert_allclose(algo.principal_eigen_vector, [1 / math.sqrt(2)] * 2)
    algo.run(np.diag([2.0, 1.0]))
    assert algo.it == 14 and algo.largest_eigen_value == pytest.approx(1.9999999972, abs=1e-9)
    assert np.linalg.norm(algo.principal_eigen_vector) == pytest.approx(algo.largest_eigen_value)
    algo.lowest(np.diag([2.0, 1.0]))
    assert algo.lowest_eigen_value == pytest.approx(1.0, abs=1e-6)
    algo.reset()
    assert algo.largest_eigen_value == 2.2250738585072014e-308 and algo.it != 0

    rng = np.random.default_rng(3)
    Q, _ = np.linalg.qr(rng.standard_normal((8, 8)))
    G = Q @ np.diag([0.5, 2, 3, 4, 5, 6, 7, 10]) @ Q.T
    algo = vk.PowerIterationAlgo(8, 2000, 1e-14)
    algo.lowest(G)
    eigenvalues = np.linalg.eigvalsh(G)
    assert algo.largest_eigen_value == pytest.approx(eigenvalues[-1], rel=1e-10)
    assert algo.lowest_eigen_value == pytest.approx(eigenvalues[0], abs=1e-6 * eigenvalues[-1])

    for max_it, rel_tol, message in [(0, 1e-8, "max_it >= 1"), (10, 0.0, "rel_tol > 0"), (0, math.nan, "max_it >= 1")]:
        algo = vk.PowerIterationAlgo(2, 10, 1e-8)
        algo.max_it, algo.rel_tol = max_it, rel_tol
        with pytest.raises(ValueError, match=message):
            algo.run(np.eye(2))
    with pytest.raises(ValueError):
        vk.PowerIterationAlgo(2).run(np.eye(3))  # the operator does not fit the iterate
    with pytest.raises(ValueError):
        vk.PowerIterationAlgo(-1)
    algo = vk.PowerIterationAlgo(2)
    algo.principal_eigen_vector = np.ones(3)  # a guess of another length resizes the iterate
    algo.run(np.eye(3))
    assert algo.largest_eigen_value == pytest.approx(1.0)


def test_cone_wise_functions():
    cones = [vk.CoulombFrictionCone(0.5)]
    np.testing.assert_allclose(vk.computeConeProjection(cones, np.array([1.0, 0, 1])), [0.6, 0, 1.2])
    np.testing.assert_allclose(vk.computeConeProjection(cones, np.array([0.1, 0, -1])), [0, 0, 0])
    assert vk.computePrimalFeasibility(cones, np.array([1.0, 0, 1])) == pytest.approx(math.sqrt(0.2))
    np.testing.assert_allclose(vk.computeDualConeProjection(cones, np.array([1.0, 0, 0])), [0.8, 0, 0.4])
    np.testing.assert_allclose(vk.computeComplementarityShift(cones, np.array([3.0, 4, 7])), [0, 0, 2.5])
    assert vk.computeReprojectionError(cones, np.array([0.0, 0, 1]), np.array([0.0, 0, 1])) == 1.0
    assert vk.computePrimalFeasibility([], np.zeros(0)) == 0.0 and len(vk.computeConeProjection([], np.zeros(0))) == 0
    assert vk.ADMMContactSolver.computeRho(4, 1, 0.5) == 4 and vk.ADMMContactSolver.computeRhoPower(4, 1, 4) == 0.5
    # Stacked vectors hold exactly three entries per cone.
    for f in (vk.computeConeProjection, vk.computeDualConeProjection, vk.computePrimalFeasibility,
              vk.computeComplementarityShift):
        for size in (2, 4):
            with pytest.raises(ValueError, match="wrong argument size"):
                f(cones, np.zeros(size))
    with pytest.raises(ValueError, match="wrong argument size"):
        vk.computeReprojectionError(cones, np.zeros(3), np.zeros(6))


def test_admm_members():
    solver = vk.ADMMContactSolver(3)
    assert solver.getRho() == -1.0 and solver.getTau() == 0.5 and solver.getProximalValue() == 1e-6
    assert (solver.getRhoPower(), solver.getRhoPowerFactor(), solver.getRatioPrimalDual()) == (0.2, 0.05, 10.0)
    assert solver.getCholeskyUpdateCount() == 0 and solver.getStats().size() == 0
    assert solver.getPowerIterationAlgo().max_it == 20 and solver.getPowerIterationAlgo().rel_tol == 1e-8
    np.testing.assert_array_equal(solver.getPrimalSolution(), np.zeros(3))
    for bad in (0.0, -1.0, math.nan):
        with pytest.raises(ValueError, match="The ratio primal/dual should be positive strictly"):
            solver.setRatioPrimalDual(bad)
    assert solver.getRatioPrimalDual() == 10.0
    assert vk.ADMMContactSolver(3, max_it_largest_eigen_value_solver=7).getPowerIterationAlgo().max_it == 7
    stats = vk.SolverStats(5)
    assert stats.size() == 0 and stats.it == 0 and stats.cholesky_update_count == 0
    with pytest.raises(RuntimeError):
        vk.SolverStats(-1)


@pytest.mark.parametrize("v", [(0.0, 0.0, 0.0), (1.0, 0.5, 0.0)], ids=["sticking", "sliding"])
def test_box_on_a_plane(v):
    mu = 0.3
    G, g, cones = box_problem(v, mu)
    solver = vk.ADMMContactSolver(12)
    solver.setAbsolutePrecision(1e-9)
    assert solver.solve(vk.DelassusOperatorDense(G), g, cones, np.zeros(12)) is True
    forces = solver.getPrimalSolution().copy()
    velocity = G @ forces + g
    total = forces.reshape(4, 3).sum(axis=0)
    assert total[2] == pytest.approx(MASS * GRAVITY * DT, rel=1e-6)
    slip = np.array(v[:2])
    expected_t = -mu * total[2] * slip / np.linalg.norm(slip) if np.linalg.norm(slip) > 0 else np.zeros(2)
    np.testing.assert_allclose(total[:2], expected_t, atol=1e-7)
    for i, cone in enumerate(cones):
        f, u = forces[3 * i:3 * i + 3], velocity[3 * i:3 * i + 3]
        assert cone.isInside(f, 1e-9)
        shifted = u + cone.computeNormalCorrection(u)  # complementarity holds with the shifted velocity
        assert u[2] > -1e-7 and abs(f @ shifted) < 1e-7 and abs(f[2] * u[2]) < 1e-7
    assert vk.computePrimalFeasibility(cones, forces) < 1e-9

    x = np.zeros(12)
    pgs = vk.PGSContactSolver(12)
    pgs.setMaxIterations(20000)
    pgs.setRelativePrecision(0.0)
    # Under-relaxed: the full step cycles on the coupled tangential rows of the corners.
    assert pgs.solve(G, g, cones, x, 0.5) is True  # x is written in place
    np.testing.assert_allclose(x.reshape(4, 3).sum(axis=0), total, atol=1e-4)


def test_admm_and_pgs_agree_with_compliance():
    sparse = pytest.importorskip("scipy.sparse")
    G, g, cones = box_problem((0.3, 0.0, 0.0), 0.4)
    R = np.full(12, 1e-3)
    pgs = vk.PGSContactSolver(12)
    pgs.setMaxIterations(100000)
    pgs.setAbsolutePrecision(1e-12)
    pgs.setRelativePrecision(0.0)
    x = np.zeros(12)
    assert pgs.solve(G + np.diag(R), g, list(cones), x)
    x_sparse = np.zeros(12)
    assert pgs.solve(sparse.csc_matrix(G + np.diag(R)), g, cones, x_sparse)
    np.testing.assert_allclose(x_sparse, x, atol=1e-12)
    for delassus in (vk.DelassusOperatorDense(G), vk.DelassusOperatorSparse(sparse.csc_matrix(G))):
        admm = vk.ADMMContactSolver(12)
        admm.setAbsolutePrecision(1e-10)
        assert admm.solve(delassus, g, cones, R)
        np.testing.assert_allclose(admm.getPrimalSolution(), x, atol=1e-7)


def test_admm_on_the_humanoid_feet():
    model = vk.buildSampleModelHumanoid()
    data = model.createData()
    feet = [model.getJointId("rleg_wrist2_joint"), model.getJointId("lleg_wrist2_joint")]
    corners = [vk.SE3(np.eye(3), np.array([sx * 0.1, sy * 0.05, -0.1])) for sx in (-1, 1) for sy in (-1, 1)]
    cms = [vk.RigidConstraintModel(vk.ContactType.CONTACT_3D, model, f, M, vk.ReferenceFrame.LOCAL_WORLD_ALIGNED)
           for f in feet for M in corners]
    cds = [c.createData() for c in cms]
    q = vk.neutral(model)
    vk.crba(model, data, q, vk.Convention.WORLD)
    chol = vk.ContactCholeskyDecomposition(model, cms)
    chol.compute(model, data, cms, cds, 1e-8)
    m = chol.constraintDim()
    K = chol.matrix()
    J, M = K[:m, m:], np.triu(K[m:, m:]) + np.triu(K[m:, m:], 1).T
    nle = vk.nonLinearEffects(model, data, q, np.zeros(model.nv))
    g = J @ (-DT * np.linalg.solve(M, nle))
    cones = [vk.CoulombFrictionCone(0.8)] * 8
    R = np.zeros(m)
    expression = chol.getDelassusCholeskyExpression()
    admm = vk.ADMMContactSolver(m)
    assert admm.solve(expression, g, cones, R, stat_record=True)
    stats = admm.getStats()
    assert stats.size() == admm.getIterationCount() == stats.it and stats.cholesky_update_count >= 1
    assert all(r > 0 for r in stats.rho)
    assert admm.getCPUTimes().wall > 0  # the timer ran around the iterations
    # The record's lists refer to the solver's record: they follow the next recorded solve.
    feasibility = stats.primal_feasibility
    del stats
    admm.setMaxIterations(1)
    admm.solve(expression, g, cones, R, stat_record=True)
    assert len(feasibility) == 1 and admm.getStats().it in (1, 2)
    admm.setMaxIterations(1000)
    forces = admm.getPrimalSolution().copy()
    G = J @ np.linalg.solve(M, J.T)
    velocity = G @ forces + g
    assert vk.computePrimalFeasibility(cones, forces) < 1e-6
    assert np.abs(velocity[2::3]).max() < 1e-4 and np.abs(forces @ velocity) < 1e-5
    # The solve damped the decomposition behind the expression.
    np.testing.assert_allclose(np.diag(chol.getInverseOperationalSpaceInertiaMatrix() - G).min(),
                               admm.getRho() * admm.getTau() + admm.getProximalValue(), rtol=1e-6)
    # The same problem on the dense operator agrees up to the tolerance.
    dense = vk.ADMMContactSolver(m)
    assert dense.solve(vk.DelassusOperatorDense(G), g, cones, R)
    np.testing.assert_allclose((dense.getPrimalSolution() - forces).reshape(8, 3).sum(axis=0), 0, atol=1e-5)


def test_admm_warm_start_statistics_and_failure():
    G, g, cones = box_problem((0.5, 0.0, 0.0), 0.3)
    R = np.full(12, 1e-4)
    delassus = vk.DelassusOperatorDense(G)
    solver = vk.ADMMContactSolver(12)
    assert solver.solve(delassus, g, cones, R, stat_record=True)
    cold = solver.getIterationCount()
    stats = solver.getStats()
    assert len(stats.primal_feasibility) == stats.size() == cold and stats.it == cold
    assert solver.solve(delassus, g, cones, R)
    assert solver.getIterationCount() < cold
    assert stats.size() == cold  # not recorded: the record keeps the earlier solve
    # An explicit guess equal to the solution converges at once.
    fresh = vk.ADMMContactSolver(12)
    assert fresh.solve(delassus, g, cones, R, solver.getPrimalSolution().copy(), solver.getDualSolution().copy())
    assert fresh.getIterationCount() < cold

    short = vk.ADMMContactSolver(12)
    short.setMaxIterations(2)
    short.setAbsolutePrecision(1e-14)
    assert short.solve(delassus, g, cones, R, stat_record=True) is False
    assert short.getIterationCount() == 3 and short.getStats().size() == 2 and short.getStats().it == 3
    assert short.getAbsoluteConvergenceResidual() > 1e-14

    pgs = vk.PGSContactSolver(12)
    pgs.setMaxIterations(3)
    pgs.setAbsolutePrecision(1e-14)
    pgs.setRelativePrecision(0.0)
    assert pgs.solve(G, g, cones, np.zeros(12)) is False and pgs.getIterationCount() == 3

    # A NaN in the data never passes for convergence.
    bad = g.copy()
    bad[2] = math.nan
    pgs.setRelativePrecision(1e-6)
    assert pgs.solve(G, bad, cones, np.zeros(12)) is False and math.isnan(pgs.getAbsoluteConvergenceResidual())
    nan_admm = vk.ADMMContactSolver(12)
    nan_admm.setMaxIterations(20)
    assert nan_admm.solve(delassus, bad, cones, R) is False
    assert math.isnan(nan_admm.getAbsoluteConvergenceResidual())


def test_admm_refusals_leave_the_solver_unchanged():
    G, g, cones = box_problem((0.0, 0.0, 0.0), 0.3)
    delassus = vk.DelassusOperatorDense(G)
    solver = vk.ADMMContactSolver(12)
    R = np.zeros(12)
    cases = [
        (dict(tau=2.0, mu_prox=-1.0), (g, cones, R), "tau should lie in ]0,1]."),
        (dict(tau=0.0), (g, cones, R), "tau should lie in ]0,1]."),
        (dict(mu_prox=-1e-12), (g, cones, R), "mu_prox should be positive."),
        ({}, (g, cones, np.full(12, -1.0)), "R should be a positive vector."),
        ({}, (g, cones, np.full(5, -1.0)), "R should be a positive vector."),
        ({}, (g, cones, np.zeros(5)), "R.size\\(\\) is different from problem_size"),
        ({}, (g[:6], cones, R), "g.size\\(\\) is different from problem_size"),
        ({}, (g, list(cones)[:3], R), "cones.size\\(\\) is different from problem_size"),
        ({}, (g, cones, R, np.zeros(5)), "x_.size\\(\\) is different from problem_size"),
        ({}, (g, cones, R, None, np.zeros(5)), "z_.size\\(\\) is different from problem_size"),
    ]
    for settings, args, message in cases:
        solver.setTau(settings.get("tau", 0.5))
        solver.setProximalValue(settings.get("mu_prox", 1e-6))
        with pytest.raises(ValueError, match=message):
            solver.solve(delassus, *args)
        assert solver.getCholeskyUpdateCount() == 0 and solver.getIterationCount() == 0, message
    with pytest.raises(ValueError, match="delassus.size"):
        vk.ADMMContactSolver(3).solve(delassus, np.zeros(3), cones[:1], np.zeros(3))
    with pytest.raises(TypeError):
        solver.solve(G, g, cones, R)  # a plain matrix is not a Delassus operator
    # No penalty can be formed from mu_prox + min(R) = 0.
    solver.setTau(0.5)
    solver.setProximalValue(0.0)
    with pytest.raises(ValueError, match="penalty"):
        solver.solve(delassus, g, cones, R)


def test_pgs_refusals_and_views():
    pgs = vk.PGSContactSolver(3)
    cones = [vk.CoulombFrictionCone(0.5)]
    x = np.zeros(3)
    cases = [
        ((np.eye(3), np.zeros(3), cones, x, 2.0), "over_relax should lie in \\]0,2\\[."),
        ((np.eye(3), np.zeros(3), cones, x, math.nan), "over_relax should lie in \\]0,2\\[."),
        ((np.eye(4), np.zeros(2), cones, x), "g.size\\(\\) is different"),
        ((np.eye(4), np.zeros(3), cones, x), "G.rows\\(\\) is different"),
        ((np.eye(3), np.zeros(3), cones, np.zeros(4)), "x_sol.size\\(\\) is different"),
        ((np.eye(3), np.zeros(3), cones * 2, x), "more than the problem size"),
        ((np.diag([1.0, 0.0, 1.0]), np.zeros(3), cones, x), "is not positive"),
    ]
    for args, message in cases:
        with pytest.raises(ValueError, match=message):
            pgs.solve(*args)
    assert pgs.getIterationCount() == 0 and pgs.getAbsoluteConvergenceResidual() == -1.0

    admm = vk.ADMMContactSolver(3)
    view = admm.getPrimalSolution()
    algo = admm.getPowerIterationAlgo()
    del admm
    gc.collect()
    assert view.sum() == 0 and not view.flags.writeable and algo.max_it == 20
