// Geometry models of appended and reduced models.
#include "velkor/multibody/geometry-composition.hpp"

#include <stdexcept>

#include "velkor/multibody/model-composition.hpp"

namespace velkor {

namespace {

// Throws unless the object's parent joint is an index of the model. The callers run it before they
// use that index to read the reduced-joint map or to renumber joints.
void checkParentJoint(const GeometryObject& object, const Model& model, const char* which) {
  if (object.parentJoint >= static_cast<JointIndex>(model.njoints))
    throw std::invalid_argument(std::string("The geometry object \"") + object.name + "\" of " + which +
                                " hangs on joint " + std::to_string(object.parentJoint) + ", which the model (" +
                                std::to_string(model.njoints) + " joints) does not have");
}

/// `geom_model` with each object moved to the joint that carries its joint in the reduced model.
GeometryModel reduceGeometryModel(const Model& model, const GeometryModel& geom_model,
                                  const internal::ReducedJointMap<double, 0>& map) {
  geom_model.checkConsistency();
  for (const GeometryObject& object : geom_model.geometryObjects) checkParentJoint(object, model, "the geometry model");
  // The work is done on a copy, so the caller's geometry model stays as it was.
  GeometryModel reduced(geom_model);
  for (GeometryObject& object : reduced.geometryObjects) {
    // The old index is kept because parentJoint is overwritten next, while hostM is still looked
    // up by the old joint.
    const JointIndex j = object.parentJoint;
    object.parentJoint = map.host[j];
    // Multiplying on the left by hostM[j] turns a placement relative to joint j into one relative
    // to its host.
    object.placement = map.hostM[j] * object.placement;
  }
  return reduced;
}

}  // namespace

// Both results are built in locals and assigned at the end, so a check that throws leaves the
// outputs untouched, and an output may be the same object as an input.
void appendModel(const Model& modelA, const Model& modelB, const GeometryModel& geomModelA,
                 const GeometryModel& geomModelB, FrameIndex frame_in_modelA, const SE3& aMb, Model& model,
                 GeometryModel& geom_model) {
  geomModelA.checkConsistency();
  geomModelB.checkConsistency();
  for (const GeometryObject& object : geomModelA.geometryObjects) checkParentJoint(object, modelA, "geomModelA");
  for (const GeometryObject& object : geomModelB.geometryObjects) checkParentJoint(object, modelB, "geomModelB");
  Model out = appendModel(modelA, modelB, frame_in_modelA, aMb);  // checks the frame index first

  // B's joint i >= 1 becomes A.njoints + i - 1 and its frame f >= 1 A.nframes + f - 1 (appended in order);
  // B's universe becomes the anchor frame, at aMb in it.
  const Frame& anchor = modelA.frames[frame_in_modelA];
  // Placement of B's universe in the anchor's parent joint, used for the objects that hang on that
  // universe.
  const SE3 pMb = anchor.placement * aMb;
  // With 4 joints in A, universe included, the offset is 3: B's joint 1 becomes joint 4, the first
  // index after A's 0 to 3.
  const JointIndex joint_offset = static_cast<JointIndex>(modelA.njoints) - 1;
  const FrameIndex frame_offset = modelA.frames.size() - 1;
  GeometryModel out_geom(geomModelA);
  // Read before B's objects are added. With 3 objects in A, B's pair (0, 2) becomes (3, 5).
  const GeomIndex geom_offset = out_geom.ngeoms;
  for (const GeometryObject& source : geomModelB.geometryObjects) {
    GeometryObject object(source);
    // B's universe is no joint of the result, so its objects move to the anchor's joint and their
    // placement is rewritten. Other objects keep their placement, since it is relative to a joint
    // that is only renumbered.
    if (source.parentJoint == 0) {
      object.parentJoint = anchor.parentJoint;
      object.placement = pMb * source.placement;
    } else {
      object.parentJoint = source.parentJoint + joint_offset;
    }
    // An index beyond B's frames names nothing to renumber and is copied unchanged.
    if (source.parentFrame < modelB.frames.size())
      object.parentFrame = source.parentFrame == 0 ? frame_in_modelA : source.parentFrame + frame_offset;
    out_geom.addGeometryObject(object);
  }
  for (const CollisionPair& pair : geomModelB.collisionPairs)
    out_geom.addCollisionPair(CollisionPair(pair.first + geom_offset, pair.second + geom_offset));
  model = out;
  geom_model = out_geom;
}

void buildReducedModel(const Model& model, const GeometryModel& geom_model,
                       const std::vector<JointIndex>& list_of_joints_to_lock,
                       const Eigen::VectorXd& reference_configuration, Model& reduced_model,
                       GeometryModel& reduced_geom_model) {
  internal::ReducedJointMap<double, 0> map;
  // Fills map as well as returning the model, so it has to run before the geometry is reduced.
  Model out = internal::buildReducedModel(model, list_of_joints_to_lock, reference_configuration, map);
  GeometryModel out_geom = reduceGeometryModel(model, geom_model, map);
  reduced_model = out;
  reduced_geom_model = out_geom;
}

void buildReducedModel(const Model& model, const GeometryModelVector& list_of_geom_models,
                       const std::vector<JointIndex>& list_of_joints_to_lock,
                       const Eigen::VectorXd& reference_configuration, Model& reduced_model,
                       GeometryModelVector& list_of_reduced_geom_models) {
  // One map serves all the geometry models, since it depends on the joints and not on the
  // geometry.
  internal::ReducedJointMap<double, 0> map;
  Model out = internal::buildReducedModel(model, list_of_joints_to_lock, reference_configuration, map);
  GeometryModelVector out_geoms;
  out_geoms.reserve(list_of_geom_models.size());
  for (const GeometryModel& geom_model : list_of_geom_models)
    out_geoms.push_back(reduceGeometryModel(model, geom_model, map));
  reduced_model = out;
  list_of_reduced_geom_models = out_geoms;
}

}  // namespace velkor
