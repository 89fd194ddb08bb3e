/*
 * Works out which velocity columns of a kinematic tree move the two frames of a rigid constraint,
 * and turns the joint Jacobian data.J into the Jacobian of their relative velocity, body 1 minus
 * body 2. computeSparsity has to come first: its column patterns steer the Jacobian, and its nv
 * and chain depths size the workspaces that createData allocates. After a change of configuration,
 * updatePlacements must run before jacobian, which reads the frame placements from the constraint
 * data without refreshing them. checkAgainst and checkConstraints compare these cached results
 * with the model and throw on a mismatch.
 */
#pragma once
// Sparsity, placements, Jacobian, comparison and workspace sizing of the rigid constraints.

#include <algorithm>

#include "velkor/algorithm/contact-info.hpp"

namespace velkor {

namespace internal {

// The shapes are compared first because Eigen asserts on a coefficient-wise comparison of matrices
// of different sizes. There is no tolerance: a NaN coefficient makes a matrix unequal even to
// itself, while two empty matrices of the same shape are equal.
template <typename D1, typename D2>
bool denseEqualExact(const Eigen::MatrixBase<D1>& a, const Eigen::MatrixBase<D2>& b) {
  return a.rows() == b.rows() && a.cols() == b.cols() && (a.array() == b.array()).all();
}

// The length test has to come first, since the loop indexes b up to a.size(). Two empty lists are
// equal.
template <typename Vector>
bool matrixVectorEqualExact(const Vector& a, const Vector& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!denseEqualExact(a[k], b[k])) return false;
  return true;
}

[[noreturn]] inline void throwConstraintError(const std::string& what) { throw std::invalid_argument(what); }

}  // namespace internal

// Fills the cached patterns, chains and depths from the model's tree. The chain and index lists
// are appended to and not cleared, so they must be empty on entry; colwise_union_sparsity receives
// just its true entries here, so it must already hold nv entries set to false.
template <typename Scalar, int Options>
template <template <typename, int> class JC>
void RigidConstraintModelTpl<Scalar, Options>::computeSparsity(const ModelTpl<Scalar, Options, JC>& model) {
  // One unsigned comparison accepts the enum values 1 and 2: a value of 0 wraps round to the
  // largest unsigned number and is refused in the same way as 3.
  if (unsigned(reference_frame) - 1u >= 2u)
    throw std::invalid_argument("reference_frame should be LOCAL or LOCAL_WORLD_ALIGNED");
  const std::size_t njoints = std::size_t(model.njoints);
  if (joint1_id >= njoints || joint2_id >= njoints)
    throw std::out_of_range("joint index " + std::to_string(std::max(joint1_id, joint2_id)) +
                            " is out of range: the model has " + std::to_string(njoints) + " joints");
  nv = model.nv;
  // The depth is the length of the joint's support list in the model. The data constructor
  // allocates one 6x6 propagator per entry, so it relies on these two values.
  joint1_depth = model.supports[joint1_id].size();
  joint2_depth = model.supports[joint2_id].size();
  colwise_joint1_sparsity.setConstant(nv, false);
  colwise_joint2_sparsity.setConstant(nv, false);
  joint1_chain_ids.reserve(njoints);
  joint2_chain_ids.reserve(njoints);

  auto mark = [&](VectorXb& pattern, JointIndex i) {
    for (int k = 0; k < model.nvs[i]; ++k) pattern[model.idx_vs[i] + k] = true;
  };
  JointIndex c1 = joint1_id, c2 = joint2_id;
  // Climbs from both joints to their closest common ancestor by moving the larger index to its
  // parent, which works because a parent has a smaller index than its child. With parents 4->2,
  // 2->1 and 3->1, joints 4 and 3 go (4,3), (2,3), (2,1), (1,1): chain 1 collects 4 and 2, chain 2
  // collects 3, and joint 1 is left out. Equal joints skip the loop.
  while (c1 != c2) {
    if (c1 > c2) {
      joint1_chain_ids.push_back(c1);
      mark(colwise_joint1_sparsity, c1);
      c1 = model.parents[c1];
    } else {
      joint2_chain_ids.push_back(c2);
      mark(colwise_joint2_sparsity, c2);
      c2 = model.parents[c2];
    }
  }
  // A 6-D constraint leaves these joints out, because they move both bodies as one rigid body and
  // their relative twist is zero. The climb continues from the ancestor found above and stops
  // before joint 0, the root; in the example, joint 1 enters both chains.
  if (type == CONTACT_3D) {
    // A point constraint between two bodies keeps the joints above their common ancestor: they move the
    // two points differently unless the points coincide.
    for (JointIndex c = c1; c != 0; c = model.parents[c]) {
      joint1_chain_ids.push_back(c);
      joint2_chain_ids.push_back(c);
      mark(colwise_joint1_sparsity, c);
      mark(colwise_joint2_sparsity, c);
    }
  }
  // The climb gathered joints from the leaf towards the root; the stored order is root first, so
  // 4, 2, 1 becomes 1, 2, 4.
  std::reverse(joint1_chain_ids.begin(), joint1_chain_ids.end());
  std::reverse(joint2_chain_ids.begin(), joint2_chain_ids.end());
  colwise_span_indexes.reserve(std::size_t(nv));
  colwise_exclusive_indexes.reserve(std::size_t(nv));
  // Scanning the columns in order leaves both index lists sorted and free of duplicates. If joints
  // 1 to 4 of the example have one column each, the 3-D patterns are {0,1,3} and {0,2}: the span
  // is 0, 1, 2, 3, and the exclusive columns are 1, 2, 3, since column 0 moves both points.
  for (int c = 0; c < nv; ++c) {
    if (colwise_joint1_sparsity[c] || colwise_joint2_sparsity[c]) {
      colwise_span_indexes.push_back(c);
      colwise_union_sparsity[c] = true;
    }
    if (colwise_joint1_sparsity[c] != colwise_joint2_sparsity[c]) colwise_exclusive_indexes.push_back(c);
  }
}

template <typename Scalar, int Options>
typename RigidConstraintModelTpl<Scalar, Options>::ConstraintData RigidConstraintModelTpl<Scalar, Options>::createData()
    const {
  return ConstraintData(*this);
}

// Converts the placements, desired motion and corrector to the new scalar, and copies the
// patterns, chains and depths as they are, so the result can be used without the model or another
// computeSparsity. A field added to the struct has to be added here too, or the cast leaves it at
// its default.
template <typename Scalar, int Options>
template <typename NewScalar>
RigidConstraintModelTpl<NewScalar, Options> RigidConstraintModelTpl<Scalar, Options>::cast() const {
  RigidConstraintModelTpl<NewScalar, Options> res;
  res.name = name;
  res.colwise_union_sparsity = colwise_union_sparsity;
  res.colwise_span_indexes = colwise_span_indexes;
  res.type = type;
  res.joint1_id = joint1_id;
  res.joint2_id = joint2_id;
  res.joint1_placement = joint1_placement.template cast<NewScalar>();
  res.joint2_placement = joint2_placement.template cast<NewScalar>();
  res.reference_frame = reference_frame;
  res.desired_contact_placement = desired_contact_placement.template cast<NewScalar>();
  res.desired_contact_velocity = desired_contact_velocity.template cast<NewScalar>();
  res.desired_contact_acceleration = desired_contact_acceleration.template cast<NewScalar>();
  res.corrector = corrector.template cast<NewScalar>();
  res.colwise_joint1_sparsity = colwise_joint1_sparsity;
  res.colwise_joint2_sparsity = colwise_joint2_sparsity;
  res.joint1_chain_ids = joint1_chain_ids;
  res.joint2_chain_ids = joint2_chain_ids;
  res.colwise_exclusive_indexes = colwise_exclusive_indexes;
  res.nv = nv;
  res.joint1_depth = joint1_depth;
  res.joint2_depth = joint2_depth;
  return res;
}

// Exact comparison that includes the cached sparsity results, so a model whose patterns have not
// been computed differs from one whose patterns have. The desired placement, velocity and
// acceleration do not take part.
template <typename Scalar, int Options>
bool RigidConstraintModelTpl<Scalar, Options>::operator==(const RigidConstraintModelTpl& o) const {
  using internal::denseEqualExact;
  return name == o.name && denseEqualExact(colwise_union_sparsity, o.colwise_union_sparsity) &&
         colwise_span_indexes == o.colwise_span_indexes && type == o.type && joint1_id == o.joint1_id &&
         joint2_id == o.joint2_id && joint1_placement == o.joint1_placement &&
         joint2_placement == o.joint2_placement && reference_frame == o.reference_frame &&
         corrector == o.corrector && denseEqualExact(colwise_joint1_sparsity, o.colwise_joint1_sparsity) &&
         denseEqualExact(colwise_joint2_sparsity, o.colwise_joint2_sparsity) &&
         joint1_chain_ids == o.joint1_chain_ids && joint2_chain_ids == o.joint2_chain_ids &&
         colwise_exclusive_indexes == o.colwise_exclusive_indexes && nv == o.nv &&
         joint1_depth == o.joint1_depth && joint2_depth == o.joint2_depth;
}

// Throws at the first mismatch and changes nothing. The joint range is tested before the later
// steps index data.oMi with these ids.
template <typename Scalar, int Options>
template <template <typename, int> class JC>
void RigidConstraintModelTpl<Scalar, Options>::checkAgainst(const ModelTpl<Scalar, Options, JC>& model) const {
  const std::string who = "constraint '" + name + "': ";
  // CONTACT_UNDEFINED is accepted here; jacobian returns for it without writing.
  if (type != CONTACT_3D && type != CONTACT_6D && type != CONTACT_UNDEFINED)
    internal::throwConstraintError(who + "unknown contact type");
  if (reference_frame != LOCAL && reference_frame != LOCAL_WORLD_ALIGNED)
    internal::throwConstraintError(who + "reference_frame should be LOCAL or LOCAL_WORLD_ALIGNED");
  if (joint1_id >= std::size_t(model.njoints) || joint2_id >= std::size_t(model.njoints))
    throw std::out_of_range(who + "joint index out of range: the model has " + std::to_string(model.njoints) +
                            " joints");
  // jacobian reads both patterns at every column below model.nv, so a shorter pattern would be
  // read past its end. The test rests on sizes and does not compare the structure of the tree.
  if (nv != model.nv || colwise_joint1_sparsity.size() != model.nv || colwise_joint2_sparsity.size() != model.nv)
    internal::throwConstraintError(who + "the sparsity patterns were not computed for this model (nv " +
                                   std::to_string(model.nv) + ")");
  // Longer gain vectors pass; the requirement is at least one gain per constraint row.
  if (corrector.Kp.size() < size() || corrector.Kd.size() < size())
    internal::throwConstraintError(who + "the corrector gains are shorter than the constraint size");
}

// Reads data.oMi as it stands, so the joint placements must already be up to date for the
// configuration. For joint 0, the fixed world, the stored placement is already a world placement
// and data.oMi[0] is not read. c1Mc2 is the inverse of oMc1 times oMc2, so both world placements
// have to be set before it.
template <typename Scalar, int Options>
template <template <typename, int> class JC>
void RigidConstraintModelTpl<Scalar, Options>::updatePlacements(const ModelTpl<Scalar, Options, JC>&,
                                                                const DataTpl<Scalar, Options, JC>& data,
                                                                ConstraintData& cdata) const {
  cdata.oMc1 = joint1_id != 0 ? data.oMi[joint1_id] * joint1_placement : joint1_placement;
  cdata.oMc2 = joint2_id != 0 ? data.oMi[joint2_id] * joint2_placement : joint2_placement;
  cdata.c1Mc2 = cdata.oMc1.actInv(cdata.oMc2);
}

// Writes just the columns marked in one of the patterns. The others keep their old content, so the
// caller must pass a block that is zero there, with size() rows and model.nv columns.
template <typename Scalar, int Options>
template <template <typename, int> class JC, typename BlockType>
void RigidConstraintModelTpl<Scalar, Options>::jacobian(const ModelTpl<Scalar, Options, JC>& model,
                                                        const DataTpl<Scalar, Options, JC>& data,
                                                        const ConstraintData& cdata,
                                                        const Eigen::MatrixBase<BlockType>& block_) const {
  typedef Eigen::Matrix<Scalar, 3, 1> Vector3;
  typedef Eigen::Matrix<Scalar, 3, 3> Matrix3;
  // Eigen idiom for an output argument: taking the block by const reference lets callers pass a
  // temporary such as a few rows of a larger matrix.
  BlockType& block = const_cast<BlockType&>(block_.derived());
  if (type != CONTACT_3D && type != CONTACT_6D) return;
  // The throw is reached at the first marked column; a constraint that no column moves returns
  // quietly, with the block untouched.
  if (reference_frame == WORLD) {
    for (int k = 0; k < model.nv; ++k)
      if (colwise_joint1_sparsity[k] || colwise_joint2_sparsity[k])
        internal::throwConstraintError(
            std::string("From file: velkor/algorithm/contact-info.hxx\nin function: "
                        "RigidConstraintModelTpl::jacobian\nat line: ") +
            std::to_string(__LINE__) + "\nmessage: " +
            (type == CONTACT_3D ? "Contact3D in world frame is not managed\n"
                                : "Contact6D in world frame is not managed\n"));
    return;
  }
  const Matrix3& R1 = cdata.oMc1.rotation();
  const Vector3& p1 = cdata.oMc1.translation();
  const Matrix3& R2 = cdata.oMc2.rotation();
  const Vector3& p2 = cdata.oMc2.translation();
  const Matrix3& Rc = cdata.c1Mc2.rotation();
  for (int k = 0; k < model.nv; ++k) {
    const bool s1 = colwise_joint1_sparsity[k], s2 = colwise_joint2_sparsity[k];
    if (!s1 && !s2) continue;
    // Columns of data.J are world-frame twists, linear part first, taken at the world origin. v -
    // p x w, which equals v + w x p, is therefore the velocity of the body point now at p.
    const Vector3 v = data.J.col(k).template head<3>();
    const Vector3 w = data.J.col(k).template tail<3>();
    if (type == CONTACT_6D) {
      // Both twists are taken at the origin of frame 1, so the two bodies share one formula and
      // differ in sign. A column that moves both would cancel, hence 0; the patterns of
      // computeSparsity mark no such column for a 6-D constraint.
      const Scalar sign = (s1 && s2) ? Scalar(0) : (s1 ? Scalar(1) : Scalar(-1));
      if (reference_frame == LOCAL) {
        block.col(k).template head<3>() = sign * (R1.transpose() * (v - p1.cross(w)));
        block.col(k).template tail<3>() = sign * (R1.transpose() * w);
      } else {
        block.col(k).template head<3>() = sign * (v - p1.cross(w));
        block.col(k).template tail<3>() = sign * w;
      }
    } else if (reference_frame == LOCAL) {
      // The two points differ, so each uses its own p. Rc * R2^T equals R1^T, which brings the
      // second velocity into the axes of frame 1 before the subtraction.
      Vector3 col = Vector3::Zero();
      if (s1) col += R1.transpose() * (v - p1.cross(w));
      if (s2) col -= Rc * (R2.transpose() * (v - p2.cross(w)));
      block.col(k) = col;
    } else {
      // For a shared column, (v - p1 x w) - (v - p2 x w) reduces to (p2 - p1) x w. With p1 = 0, p2
      // = (1,0,0) and w = (0,0,1) this gives (0,-1,0). Since v drops out, coincident points give
      // exactly zero without rounding error.
      if (s1 && s2)
        block.col(k) = (p2 - p1).cross(w);
      else if (s1)
        block.col(k) = v - p1.cross(w);
      else
        block.col(k) = -(v - p2.cross(w));
    }
  }
}

// Sizes the workspaces once from the cached model values, so computeSparsity must have run before.
// A constraint model whose nv, depths or size() change later needs new data.
template <typename Scalar, int Options>
RigidConstraintDataTpl<Scalar, Options>::RigidConstraintDataTpl(
    const RigidConstraintModelTpl<Scalar, Options>& cm)
    : extended_motion_propagators_joint1(cm.joint1_depth, Matrix6::Zero()),
      lambdas_joint1(cm.joint1_depth, Matrix6::Zero()),
      extended_motion_propagators_joint2(cm.joint2_depth, Matrix6::Zero()),
      spatial_workspace_1(Matrix6x::Zero(6, cm.nv)),
      spatial_workspace_2(Matrix6x::Zero(6, cm.nv)),
      spatial_workspace_3(Matrix6x::Zero(6, cm.nv)),
      spatial_workspace_4(Matrix6x::Zero(6, cm.nv)),
      spatial_workspace_5(Matrix6x::Zero(6, cm.nv)),
      spatial_workspace_6(Matrix6x::Zero(6, cm.nv)),
      spatial_workspace_7(Matrix6x::Zero(6, cm.nv)),
      spatial_workspace_8(Matrix6x::Zero(6, cm.nv)),
      constraint_workspace_1(MatrixX::Zero(cm.size(), cm.nv)),
      constraint_workspace_2(MatrixX::Zero(cm.size(), cm.nv)),
      constraint_workspace_3(MatrixX::Zero(cm.size(), cm.nv)),
      constraint_workspace_4(MatrixX::Zero(cm.size(), cm.nv)) {
  if (cm.nv < 0) throw std::invalid_argument("the constraint model has a negative nv");
}

// Forces, motions and placements are compared through their vectors and matrices, with no
// tolerance. The scratch workspaces count as well, so two datas with the same results can still
// differ by what earlier computations left in them.
template <typename Scalar, int Options>
bool RigidConstraintDataTpl<Scalar, Options>::operator==(const RigidConstraintDataTpl& o) const {
  using internal::denseEqualExact;
  using internal::matrixVectorEqualExact;
  return denseEqualExact(contact_force.toVector(), o.contact_force.toVector()) &&
         denseEqualExact(oMc1.rotation(), o.oMc1.rotation()) &&
         denseEqualExact(oMc1.translation(), o.oMc1.translation()) &&
         denseEqualExact(oMc2.rotation(), o.oMc2.rotation()) &&
         denseEqualExact(oMc2.translation(), o.oMc2.translation()) &&
         denseEqualExact(c1Mc2.rotation(), o.c1Mc2.rotation()) &&
         denseEqualExact(c1Mc2.translation(), o.c1Mc2.translation()) &&
         denseEqualExact(contact_placement_error.toVector(), o.contact_placement_error.toVector()) &&
         denseEqualExact(contact1_velocity.toVector(), o.contact1_velocity.toVector()) &&
         denseEqualExact(contact2_velocity.toVector(), o.contact2_velocity.toVector()) &&
         denseEqualExact(contact_velocity_error.toVector(), o.contact_velocity_error.toVector()) &&
         denseEqualExact(contact_acceleration.toVector(), o.contact_acceleration.toVector()) &&
         denseEqualExact(contact_acceleration_desired.toVector(), o.contact_acceleration_desired.toVector()) &&
         denseEqualExact(contact_acceleration_error.toVector(), o.contact_acceleration_error.toVector()) &&
         denseEqualExact(contact1_acceleration_drift.toVector(), o.contact1_acceleration_drift.toVector()) &&
         denseEqualExact(contact2_acceleration_drift.toVector(), o.contact2_acceleration_drift.toVector()) &&
         denseEqualExact(contact_acceleration_deviation.toVector(), o.contact_acceleration_deviation.toVector()) &&
         matrixVectorEqualExact(extended_motion_propagators_joint1, o.extended_motion_propagators_joint1) &&
         matrixVectorEqualExact(lambdas_joint1, o.lambdas_joint1) &&
         matrixVectorEqualExact(extended_motion_propagators_joint2, o.extended_motion_propagators_joint2) &&
         denseEqualExact(spatial_workspace_1, o.spatial_workspace_1) &&
         denseEqualExact(spatial_workspace_2, o.spatial_workspace_2) &&
         denseEqualExact(spatial_workspace_3, o.spatial_workspace_3) &&
         denseEqualExact(spatial_workspace_4, o.spatial_workspace_4) &&
         denseEqualExact(spatial_workspace_5, o.spatial_workspace_5) &&
         denseEqualExact(spatial_workspace_6, o.spatial_workspace_6) &&
         denseEqualExact(spatial_workspace_7, o.spatial_workspace_7) &&
         denseEqualExact(spatial_workspace_8, o.spatial_workspace_8) &&
         denseEqualExact(constraint_workspace_1, o.constraint_workspace_1) &&
         denseEqualExact(constraint_workspace_2, o.constraint_workspace_2) &&
         denseEqualExact(constraint_workspace_3, o.constraint_workspace_3) &&
         denseEqualExact(constraint_workspace_4, o.constraint_workspace_4);
}

// The list lengths are compared first, because callers index both lists with the same position. An
// empty pair passes. The sizes inside the constraint datas are not examined.
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator, class DataAllocator>
void checkConstraints(const ModelTpl<Scalar, Options, JC>& model,
                      const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& cmodels,
                      const std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& cdatas) {
  if (cmodels.size() != cdatas.size())
    throw std::invalid_argument("contact_models and contact_datas do not have the same size (" +
                                std::to_string(cmodels.size()) + " and " + std::to_string(cdatas.size()) + ")");
  for (const auto& cm : cmodels) cm.checkAgainst(model);
}

// Stops other translation units from instantiating the double versions again; they link to one
// explicit instantiation instead.
extern template struct RigidConstraintModelTpl<double, 0>;
extern template struct RigidConstraintDataTpl<double, 0>;
// Instantiating the class does not instantiate its member templates, so the templated constructor,
// checkAgainst and updatePlacements need their own declarations.
extern template RigidConstraintModel::RigidConstraintModelTpl(ContactType, const Model&, JointIndex, const SE3&,
                                                              JointIndex, const SE3&, ReferenceFrame);
extern template void RigidConstraintModel::checkAgainst(const Model&) const;
extern template void RigidConstraintModel::updatePlacements(const Model&, const Data&, RigidConstraintData&) const;

}  // namespace velkor
