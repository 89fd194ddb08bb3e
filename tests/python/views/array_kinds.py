"""What each member of the two modules gives, as its documentation states it: "view" (an array over the
object's storage, or an object that refers to the stored one: writing into it changes the object it was read
from), "copy" (a new array or object of the caller's own: writing into it works and leaves the object as it
was) or "read-only" (an array that refuses writes).

Keys are "Class.member" (the class that defines the member, with "dornquib." before the classes of the collision
module); a member is a property, a method that reads without arguments ("matrix()", "getRotation()"),
"__array__()", and for the vector and map classes "[]" (an element read by index), "iter" (an item of
iteration), "tolist()" and "tolist(deep_copy=True)" (an item of the list). Entries
marked "decided" are ones the documentation leaves open: they are what users of such a library expect (a
reference member of a stored object is a view; a value computed for the caller is a new array of its own).
The kinds hold with the shared-memory switch on; with it off every view is a copy.
"""
VIEW, COPY, READ_ONLY = "view", "copy", "read-only"

JOINT_DATA = ["JointData", "JointDataComposite", "JointDataMimic", "JointDataFreeFlyer", "JointDataPlanar",
              "JointDataSpherical", "JointDataSphericalZYX", "JointDataTranslation", "JointDataUniversal",
              "JointDataRevoluteUnaligned", "JointDataRevoluteUnboundedUnalignedTpl", "JointDataPrismaticUnaligned",
              "JointDataHelicalUnaligned"] + [f"JointData{kind}{axis}" for kind in ("R", "RUB", "P", "H")
                                              for axis in "XYZ"]

# Vector classes whose elements are objects: an element by index is a proxy, iteration and tolist() give
# references into the vector, tolist(deep_copy=True) gives copies.
OBJECT_VECTORS = ["StdVec_SE3", "StdVec_Inertia", "StdVec_Force", "StdVec_Motion", "StdVec_Frame",
                  "StdVec_GeometryObject", "StdVec_RigidConstraintModel", "StdVec_RigidConstraintData"]

KINDS = {
    # Spatial values: the stored parts are views, the matrices a property builds are new arrays; NumPy's
    # __array__ of a motion or a force is a read-only view.
    "SE3.rotation": VIEW, "SE3.translation": VIEW,
    "SE3.homogeneous": COPY, "SE3.action": COPY, "SE3.actionInverse": COPY, "SE3.dualAction": COPY, "SE3.np": COPY,
    "SE3.__array__()": COPY,
    "Motion.linear": VIEW, "Motion.angular": VIEW, "Motion.vector": VIEW, "Motion.np": VIEW,
    "Motion.action": COPY, "Motion.dualAction": COPY, "Motion.homogeneous": COPY, "Motion.__array__()": READ_ONLY,
    "Force.linear": VIEW, "Force.angular": VIEW, "Force.vector": VIEW, "Force.np": VIEW,
    "Force.__array__()": READ_ONLY,
    "Inertia.lever": VIEW, "Inertia.inertia": COPY, "Inertia.np": COPY, "Inertia.__array__()": COPY,
    "PseudoInertia.h": COPY, "PseudoInertia.sigma": COPY, "PseudoInertia.__array__()": COPY,
    "LogCholeskyParameters.parameters": COPY, "LogCholeskyParameters.__array__()": COPY,
    "Symmetric3.data": COPY,
    "dornquib.AngleAxis.axis": VIEW,
    # Model and Data: every member by reference, the three derivatives of the contact forces by value.
    "Model.inertias": VIEW, "Model.jointPlacements": VIEW, "Model.frames": VIEW, "Model.gravity": VIEW,
    "Model.referenceConfigurations": VIEW,
    "Model.gravity981": COPY,
    **{f"Model.{name}": VIEW for name in ("armature", "rotorInertia", "rotorGearRatio", "friction", "damping",
                                           "effortLimit", "velocityLimit", "lowerPositionLimit",
                                           "upperPositionLimit")},
    "StdMap_String_VectorXd.[]": VIEW, "StdMap_String_VectorXd.iter": VIEW,
    "map_indexing_suite_StdMap_String_VectorXd_entry.data()": VIEW,
    "Frame.placement": VIEW, "Frame.inertia": VIEW,
    **{f"Data.{name}": VIEW for name in (
        "a", "oa", "a_gf", "oa_gf", "v", "ov", "f", "of", "of_augmented", "h", "oh", "oMi", "oMf", "liMi", "iMf",
        "Ycrb", "oYcrb", "Yaba", "oYaba", "oL", "oK", "Ivx", "vxI", "B", "Fcrb", "com", "vcom", "acom", "hg", "dhg",
        "Ig", "tau", "nle", "ddq", "g", "D", "lambda_c", "impulse_c", "primal_dual_contact_solution",
        "lambda_c_prox", "primal_rhs_contact", "dq_after", "kineticEnergyRegressor", "potentialEnergyRegressor",
        "M", "C", "U", "dvc_dq", "dac_dq", "dac_dv", "dac_da", "osim", "jointTorqueRegressor", "Minv", "dtau_dq",
        "dtau_dv", "ddq_dq", "ddq_dv", "ddq_dtau", "J", "dJ", "Ag", "dAg", "dAdq", "dAdv", "dHdq", "dFdq", "dFdv",
        "dFda", "Jcom", "staticRegressor")},
    "Data.dlambda_dq": COPY, "Data.dlambda_dv": COPY, "Data.dlambda_dtau": COPY,
    # Vector classes.
    **{f"{vector}.{member}": VIEW for vector in OBJECT_VECTORS for member in ("[]", "iter", "tolist()")},
    **{f"{vector}.tolist(deep_copy=True)": COPY for vector in OBJECT_VECTORS},
    "StdVec_Vector3.[]": VIEW, "StdVec_Vector3.iter": VIEW, "StdVec_Vector3.tolist()": VIEW,
    "StdVec_Vector3.tolist(deep_copy=True)": COPY,
    "StdVec_Matrix6x.[]": VIEW, "StdVec_Matrix6x.iter": VIEW, "StdVec_Matrix6x.tolist()": VIEW,
    "StdVec_Matrix6x.tolist(deep_copy=True)": COPY,
    # The contact-info registration's tolist copies whatever deep_copy says.
    "StdVec_Matrix6.[]": VIEW, "StdVec_Matrix6.iter": VIEW, "StdVec_Matrix6.tolist()": COPY,
    "StdVec_Matrix6.tolist(deep_copy=True)": COPY,
    # Joint models and joint data: the axes are views; every member of a joint data is a copy, but for the
    # StU of the planar, ZYX spherical and composite kinds, and the vectors of a composite.
    **{f"JointModel{kind}.axis": VIEW for kind in ("RevoluteUnaligned", "PrismaticUnaligned", "HelicalUnaligned")},
    "JointModelUniversal.axis1": VIEW, "JointModelUniversal.axis2": VIEW,
    **{f"{cls}.{name}": COPY for cls in JOINT_DATA
       for name in ("joint_q", "joint_v", "S", "M", "v", "c", "U", "Dinv", "UDinv")},
    "JointDataPlanar.StU": VIEW, "JointDataSphericalZYX.StU": VIEW, "JointDataComposite.StU": VIEW,
    "JointDataComposite.iMlast": VIEW, "JointDataComposite.pjMi": VIEW,
    # Constraints and solvers.
    "BaumgarteCorrectorParameters.Kp": VIEW, "BaumgarteCorrectorParameters.Kd": VIEW,
    **{f"RigidConstraintModel.{name}": VIEW for name in (
        "joint1_placement", "joint2_placement", "desired_contact_placement", "desired_contact_velocity",
        "desired_contact_acceleration", "corrector", "colwise_joint1_sparsity", "colwise_joint2_sparsity")},
    **{f"RigidConstraintData.{name}": VIEW for name in (
        "contact_force", "oMc1", "oMc2", "c1Mc2", "contact_placement_error", "contact1_velocity",
        "contact2_velocity", "contact_velocity_error", "contact_acceleration", "contact_acceleration_desired",
        "contact_acceleration_error", "contact1_acceleration_drift", "contact2_acceleration_drift",
        "contact_acceleration_deviation", "extended_motion_propagators_joint1", "lambdas_joint1",
        "extended_motion_propagators_joint2")},
    "ContactCholeskyDecomposition.U": COPY, "ContactCholeskyDecomposition.D": COPY,
    "ContactCholeskyDecomposition.Dinv": COPY,
    "PowerIterationAlgo.principal_eigen_vector": VIEW, "PowerIterationAlgo.lowest_eigen_vector": VIEW,
    "LieGroup.neutral": COPY,
    # Geometry of a model.
    "GeometryModel.geometryObjects": VIEW, "GeometryModel.collisionPairMapping": VIEW,
    "GeometryData.oMg": VIEW,
    "GeometryObject.placement": VIEW, "GeometryObject.geometry": VIEW, "GeometryObject.meshScale": VIEW,
    "GeometryObject.meshColor": VIEW,
    "GeometryPhongMaterial.meshEmissionColor": VIEW, "GeometryPhongMaterial.meshSpecularColor": VIEW,
    # The model graph: stored members are views, joints and primitives read as the caller's copies.
    **{f"graph.{joint}.axis": VIEW for joint in ("JointRevolute", "JointRevoluteUnbounded", "JointPrismatic",
                                                  "JointHelical")},
    "graph.JointUniversal.axis1": VIEW, "graph.JointUniversal.axis2": VIEW, "graph.JointFixed.joint_offset": VIEW,
    "graph.JointMimic.secondary_joint": COPY,
    "graph.JointComposite.joints": COPY,  # decided: a list of copies (the composite changes by assignment)
    "graph.JointComposite.jointsPlacements": COPY,  # decided: as joints
    **{f"graph.JointLimits.{name}": VIEW for name in ("armature", "damping", "friction", "maxConfig",
                                                       "maxEffort", "maxVel", "minConfig")},
    "graph.EdgeParameters.source_to_joint": VIEW, "graph.EdgeParameters.joint_to_target": VIEW,
    "graph.EdgeParameters.joint": COPY, "graph.EdgeParameters.jlimit": VIEW, "graph.EdgeParameters.q_ref": COPY,
    "graph.EdgeBuilder.param": VIEW, "graph.BodyFrame.inertia": VIEW,
    "graph.Box.size": VIEW, "graph.Cylinder.size": VIEW, "graph.Capsule.size": VIEW,
    "graph.Geometry.scale": VIEW, "graph.Geometry.color": VIEW, "graph.Geometry.placement": VIEW,
    "graph.Geometry.geometry": COPY,
    # Collision module: shapes, boxes, queries.
    "dornquib.AABB.min_": VIEW, "dornquib.AABB.max_": VIEW,
    "dornquib.CollisionGeometry.aabb_center": VIEW, "dornquib.CollisionGeometry.aabb_local": VIEW,
    "dornquib.Box.halfSide": VIEW, "dornquib.Ellipsoid.radii": VIEW, "dornquib.Plane.n": VIEW,
    "dornquib.Halfspace.n": VIEW, "dornquib.ConvexBase.center": VIEW,
    "dornquib.TriangleP.a": VIEW, "dornquib.TriangleP.b": VIEW, "dornquib.TriangleP.c": VIEW,
    "dornquib.QueryRequest.cached_gjk_guess": VIEW, "dornquib.QueryRequest.cached_support_func_guess": VIEW,
    "dornquib.QueryResult.cached_gjk_guess": VIEW, "dornquib.QueryResult.cached_support_func_guess": VIEW,
    "dornquib.Contact.normal": VIEW, "dornquib.Contact.pos": VIEW,
    "dornquib.Contact.nearest_points": VIEW,  # decided: the pair of points by reference, as the result's
    "dornquib.DistanceResult.normal": VIEW, "dornquib.DistanceResult.nearest_points": VIEW,
    "dornquib.DistanceResult.o1": VIEW,  # decided: the geometry the result refers to
    "dornquib.DistanceResult.o2": VIEW,  # decided: as o1
    "dornquib.GJK.ray": VIEW, "dornquib.GJK.support_hint": VIEW,
    "dornquib.CollisionCallBackDefault.data": VIEW, "dornquib.DistanceCallBackDefault.data": VIEW,
    "dornquib.CollisionData.request": VIEW, "dornquib.CollisionData.result": VIEW,
    "dornquib.DistanceData.request": VIEW, "dornquib.DistanceData.result": VIEW,
    "dornquib.StdVec_Vec3s.[]": VIEW,  # decided: as the items of iteration
    "dornquib.StdVec_Vec3s.iter": VIEW,
    # The 6-vectors of an octree's boxes cross by value, whichever way they are read.
    **{f"dornquib.StdVec_Vec6.{member}": COPY for member in ("[]", "iter", "tolist()", "tolist(deep_copy=True)")},
    # Methods that read without arguments: what a method computes is a new array or object.
    **{f"{cls}.{name}": COPY for cls, names in (
        ("SE3", ("toActionMatrix()", "toActionMatrixInverse()", "toDualActionMatrix()")),
        ("Inertia", ("matrix()", "toDynamicParameters()")), ("Symmetric3", ("matrix()",)),
        ("PseudoInertia", ("toMatrix()", "toDynamicParameters()", "toInertia()")),
        ("LogCholeskyParameters", ("toDynamicParameters()", "toInertia()")),
        ("ContactCholeskyDecomposition", ("matrix()", "getInverseMassMatrix()", "getOperationalSpaceInertiaMatrix()",
                                          "getInverseOperationalSpaceInertiaMatrix()")),
        ("DelassusCholeskyExpression", ("matrix()",)),
        ("dornquib.Quaternion", ("matrix()", "toRotationMatrix()")),
        ("dornquib.AngleAxis", ("matrix()", "toRotationMatrix()")),
        ("dornquib.Transform3s", ("getRotation()", "getTranslation()")),
        ("dornquib.Contact", ("getNearestPoint1()", "getNearestPoint2()")),
        ("dornquib.DistanceResult", ("getNearestPoint1()", "getNearestPoint2()")),
        ("dornquib.ContactPatch", ("getNormal()",)), ("dornquib.GJK", ("getGuessFromSimplex()",)),
        ("CollisionCallBackBase", ("getGeometryModel()",))) for name in names},
    **{f"JointModel{kind}{axis}.getMotionAxis()": COPY for kind in ("R", "RUB", "P", "H") for axis in "XYZ"},
    "dornquib.Quaternion.coeffs()": READ_ONLY,
    "CollisionCallBackBase.getGeometryData()": VIEW,
    "dornquib.CollisionResult.getContacts()": VIEW,
    "dornquib.StdVec_Contact.[]": VIEW, "dornquib.StdVec_Contact.iter": VIEW,
    "dornquib.Contact.o1": VIEW,  # decided: as the result's o1
    "dornquib.Contact.o2": VIEW,  # decided: as o1
    **{f"dornquib.HeightFieldAABB.{name}": COPY for name in ("getHeights()", "getXGrid()", "getYGrid()")},
    "dornquib.CollisionObject.getAABB()": VIEW,
    "dornquib.CollisionObject.getRotation()": COPY, "dornquib.CollisionObject.getTranslation()": COPY,
    "dornquib.BroadPhaseCollisionManager.getObjects()": VIEW,  # a new vector of the same objects: edits reach them
    **{f"StdVec_QUIB_CollisionObjectPointer.{member}": VIEW  # decided: the pointers, copied or not, name the objects
       for member in ("[]", "iter", "tolist()", "tolist(deep_copy=True)")},
    **{f"BroadPhaseManager_NaiveCollisionManager.{name}": VIEW
       for name in ("getModel()", "getGeometryModel()", "getGeometryData()", "getCollisionObjects()")},
    "BroadPhaseManager_NaiveCollisionManager.getCollisionObjectInflation()": READ_ONLY,
    **{f"StdVec_CollisionObject.{member}": VIEW for member in ("[]", "iter", "tolist()")},
    "StdVec_CollisionObject.tolist(deep_copy=True)": COPY,
    "ADMMContactSolver.getPrimalSolution()": READ_ONLY, "ADMMContactSolver.getDualSolution()": READ_ONLY,
    "ADMMContactSolver.getPowerIterationAlgo()": VIEW,
    "DelassusOperatorDense.matrix()": COPY,
}

# Vectors that the native queries refill without telling the views of their elements: a member of an element
# of one of these that would be a view is a read-only copy (it could not follow the element).
REFILLED = {"dornquib.CollisionResult.getContacts()"}


def expected(key, through=(), array=True):
    """The kind that the member `key` gives (an array, or an object when not `array`), reached through the
    members `through`; None when unlisted."""
    kind = KINDS.get(key)
    if kind == VIEW and array and len(through) >= 2 and through[-2] in REFILLED:
        return READ_ONLY
    return kind
