"""Arrays read from an object's members write through to it, whatever the object is reached through (an object
of its own, an element of one of a model's vectors, a member of a Data, a member of a constraint model); arrays
that a member computes or copies are the caller's own; a view held while its storage moves is detached: it
keeps the values it showed and refuses writes, which would no longer reach the object (the moves are listed in
test_held_views.py)."""
import gc

import numpy as np
import pytest

import dornquib
import velkor as vk

C6 = vk.ContactType.CONTACT_6D
LOCAL = vk.ReferenceFrame.LOCAL


def humanoid():
    m = vk.buildSampleModelHumanoid()
    d = m.createData()
    q = vk.neutral(m)
    vk.forwardKinematics(m, d, q, np.ones(m.nv))
    vk.centerOfMass(m, d, q)
    vk.computeAllTerms(m, d, q, np.ones(m.nv))
    return m, d


def owners():
    """The objects the cases read from, made anew for each case."""
    m, d = humanoid()
    gm = vk.buildSampleGeometryModelHumanoid(m)
    cm = vk.RigidConstraintModel(C6, m, 5, vk.SE3.Identity(), LOCAL)
    cms = vk.StdVec_RigidConstraintModel()
    cms.append(cm)
    go = vk.GeometryObject("ball", 1, vk.SE3.Identity(), dornquib.Sphere(0.1))
    go.meshMaterial = vk.GeometryPhongMaterial()
    gms = vk.StdVec_GeometryModel()
    gms.append(gm)
    return {"m": m, "d": d, "gm": gm, "gms": gms, "cm": cm, "cms": cms, "cd": cm.createData(), "go": go,
            "M": vk.SE3.Random(), "I": vk.Inertia.Random(), "f": vk.Force.Random(),
            "S": vk.Symmetric3.Random(), "bcp": vk.BaumgarteCorrectorParameters(3)}


# (kind of owner, expression of the array, read from the owners above)
CASES = [
    ("own value", "M.translation"), ("own value", "M.rotation"), ("own value", "I.lever"),
    ("own value", "f.angular"), ("own value", "bcp.Kp"),
    ("element of a model vector", "m.inertias[4].lever"),
    ("element of a model vector", "m.jointPlacements[3].translation"),
    ("element of a model vector", "m.frames[2].placement.translation"),
    ("element of a model vector", "m.frames[2].inertia.lever"),
    ("element of a model vector", "gm.geometryObjects[1].placement.translation"),
    ("element of a model vector", "gm.geometryObjects[1].meshScale"),
    ("Data member", "d.oMi[3].translation"), ("Data member", "d.v[3].linear"), ("Data member", "d.f[2].vector"),
    ("Data member", "d.com[0]"), ("Data member", "d.Yaba[1]"), ("Data member", "d.Fcrb[1]"),
    ("Data member", "d.Ycrb[2].lever"), ("Data member", "d.hg.linear"), ("Data member", "d.tau"),
    ("constraint-model member", "cm.corrector.Kp"), ("constraint-model member", "cm.joint1_placement.translation"),
    ("constraint-model member", "cms[0].corrector.Kd"), ("constraint-model member", "cms[0].colwise_joint1_sparsity"),
    ("constraint-data member", "cd.oMc1.rotation"), ("constraint-data member", "cd.extended_motion_propagators_joint1[0]"),
    ("member of a member's alternative", "go.meshMaterial.meshEmissionColor"),
]


@pytest.mark.parametrize("kind, expression", CASES, ids=[c[1] for c in CASES])
def test_a_write_into_the_array_reaches_the_object(kind, expression):
    objects = owners()
    array = eval(expression, objects)
    assert array.flags.writeable, kind
    changed = ~array.flat[0] if array.dtype == bool else array.flat[0] + 2.0
    array.flat[0] = changed
    assert eval(expression, objects).flat[0] == changed, kind


def test_baumgarte_gains_written_through_the_array_reach_the_constraint():
    m, d = humanoid()
    cm = vk.RigidConstraintModel(C6, m, 5, vk.SE3.Identity(), LOCAL)
    cm.corrector.Kp[:] = 100.0
    cm.corrector.Kd[0] = 2.0
    for record in (cm, vk.RigidConstraintModel(clone=cm), cm.copy()):
        assert list(record.corrector.Kp) == [100.0] * 6 and record.corrector.Kd[0] == 2.0
    # The gains reach the corrector: at rest the constraint's acceleration J ddq is -Kp times its placement
    # error (zero without the gains).
    plain = vk.RigidConstraintModel(C6, m, 5, vk.SE3(np.eye(3), np.array([0.1, 0.0, 0.0])), LOCAL)
    tuned = vk.RigidConstraintModel(clone=plain)
    tuned.corrector.Kp[:] = 100.0
    q, v, tau = vk.neutral(m), np.zeros(m.nv), np.zeros(m.nv)
    for c, gain in ((plain, 0.0), (tuned, 100.0)):
        cd = c.createData()
        vk.initConstraintDynamics(m, d, [c])
        ddq = vk.constraintDynamics(m, d, q, v, tau, [c], [cd])
        error = cd.contact_placement_error.vector
        assert np.abs(error).max() > 0.1
        assert np.allclose(vk.getConstraintJacobian(m, d, c, cd) @ ddq, -gain * error, rtol=0, atol=1e-8)


def test_a_view_keeps_its_owner_alive():
    m, d = humanoid()
    translation, lever = d.oMi[3].translation, m.inertias[4].lever
    expected = (translation.copy(), lever.copy())
    del m, d
    gc.collect()
    assert np.array_equal(translation, expected[0]) and np.array_equal(lever, expected[1])
    translation[0] = 1.0  # still attached: the owner lives as long as the view
    assert translation[0] == 1.0


def test_an_element_proxy_and_its_members_follow_the_element():
    m, d = humanoid()
    frame = m.frames[2]
    placement = frame.placement
    for _ in range(64):  # the frames move
        m.addFrame(m.frames[1])
    placement.translation[1] = 4.0
    assert m.frames[2].placement.translation[1] == 4.0
    cms = vk.StdVec_RigidConstraintModel()
    cms.append(vk.RigidConstraintModel(C6, m, 5, vk.SE3.Identity(), LOCAL))
    corrector = cms[0].corrector
    for _ in range(64):
        cms.append(cms[0])
    corrector.Kp[2] = 3.0
    assert cms[0].corrector.Kp[2] == 3.0 and cms[1].corrector.Kp[2] == 0.0


def test_views_of_data_arrays_survive_constraint_calls_of_the_same_size():
    m, d = humanoid()
    one = [vk.RigidConstraintModel(C6, m, 5, vk.SE3.Identity(), LOCAL)]
    two = one + [vk.RigidConstraintModel(C6, m, 9, vk.SE3.Identity(), LOCAL)]
    q, v, tau = vk.neutral(m), np.zeros(m.nv), np.zeros(m.nv)
    vk.initConstraintDynamics(m, d, one)
    vk.constraintDynamics(m, d, q, v, tau, one, [c.createData() for c in one])
    forces = d.lambda_c
    assert forces.shape == (6,) and forces.flags.writeable
    vk.constraintDynamics(m, d, q, np.ones(m.nv), tau, one, [c.createData() for c in one])
    assert np.array_equal(forces, d.lambda_c)  # the same storage: it shows the new multipliers
    before = forces.copy()
    vk.initConstraintDynamics(m, d, two)  # another size: the view keeps the old storage, detached
    assert d.lambda_c.shape == (12,) and np.array_equal(forces, before) and not forces.flags.writeable


def test_an_alternative_that_changed_kind_is_refused():
    go = owners()["go"]
    material = go.meshMaterial
    material.meshShininess = 0.25
    assert go.meshMaterial.meshShininess == 0.25
    go.meshMaterial = vk.GeometryNoMaterial()
    with pytest.raises(TypeError, match="changed kind"):
        material.meshShininess


# Arrays that no object stores as such (computed from the stored values, or copies of them): new arrays of
# the caller's own, which take writes and leave the object as it was.
COPIES = [
    "I.inertia", "I.np", "M.homogeneous", "M.action", "M.actionInverse", "M.dualAction", "M.np",
    "motion.action", "motion.homogeneous", "S.data", "P.h", "P.sigma", "L.parameters",
    "d.joints[1].U", "d.joints[1].S", "d.joints[1].joint_q", "d.joints[1].M.translation", "d.joints[1].v.linear",
    "chol.contact_chol.U", "chol.contact_chol.D", "vk.Model.gravity981",
]


@pytest.mark.parametrize("expression", COPIES)
def test_an_array_that_is_no_member_is_the_callers_own_copy(expression):
    objects = owners()
    m, _ = humanoid()
    chol = m.createData()
    vk.initConstraintDynamics(m, chol, [vk.RigidConstraintModel(C6, m, 5, vk.SE3.Identity(), LOCAL)])
    objects.update(vk=vk, chol=chol, motion=vk.Motion.Random(), P=vk.PseudoInertia(2.0, np.ones(3), np.eye(3)),
                   L=vk.LogCholeskyParameters(np.arange(10.0)))
    array = eval(expression, objects)
    before = array.flat[0]
    array.flat[0] = before + 2.0
    assert array.flat[0] == before + 2.0 and eval(expression, objects).flat[0] == before


def test_the_contacts_of_a_collision_result_give_views():
    result = dornquib.CollisionResult()
    result.addContact(dornquib.Contact())
    result.getContacts()[0].pos[0] = 1.0
    result.getContacts()[0].nearest_points[1][2] = 2.0
    assert result.getContact(0).pos[0] == 1.0 and result.getContact(0).nearest_points[1][2] == 2.0


def test_with_shared_memory_off_reference_results_are_copies():
    objects = owners()
    vk.sharedMemory(False)
    lever = objects["m"].inertias[4].lever
    lever[0] = 123.0
    assert objects["m"].inertias[4].lever[0] != 123.0
