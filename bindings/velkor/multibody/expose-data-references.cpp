// The members of Data whose types have a Python class (vectors of joint data, motions, forces, placements,
// inertias, 6x6 and 6-row matrices, 3-vectors and integers; a force; an inertia; the contact Cholesky
// decomposition): read as references that keep the Data alive, written as copies.
#include <boost/python.hpp>

#include "bindings/velkor/multibody/expose-data.hpp"
#include "bindings/velkor/multibody/joint/joint-vector-hooks.hpp"
#include "bindings/common/member-references.hpp"
#include "bindings/common/std-vector.hpp"

#include <type_traits>

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_data_references {

// Selects the setter in defReference at compile time; a type that the specialization below does
// not match counts as a single object.
template <typename T>
struct IsVector : std::false_type {};
// Matches a std::vector with any allocator, so vectors with an aligned allocator qualify too. A
// class merely derived from std::vector does not match and would get the plain setter.
template <typename U, typename A>
struct IsVector<std::vector<U, A>> : std::true_type {};

/// Read as a reference into the Data (see member-references.hpp), written as a copy; a vector member is
/// assigned through assignVector, which detaches the views the assignment would leave on moved storage.
template <typename T, T Data::*member>
void defReference(DataClass& cl, const char* name, const char* doc) {
  // Only the setter differs between the branches. A vector can move its elements to other storage
  // when assigned, so it needs the setter that deals with views. Any other member is assigned in
  // place by make_setter: its address inside the Data stays the same, and references read earlier
  // show the new value. The branch not taken is not instantiated, so setMemberVector need not
  // compile for a force or an inertia.
  if constexpr (IsVector<T>::value)
    cl.add_property(name, &referenceGetter<member>, &setMemberVector<Data, T, member>, doc);
  else
    cl.add_property(name, &referenceGetter<member>, bp::make_setter(member), doc);
}

}  // namespace expose_data_references

// Registration only stores the accessors. Several of the vector classes are registered later, by
// exposeDataVectors, which is early enough because the class of a member is needed only when
// Python reads the property.
void defDataReferenceProperties(DataClass& cl) {
  using namespace expose_data_references;
  // BeforeLoad also looks at this vector: when it is empty, the Data counts as having no model,
  // and the views of its model-sized workspaces are detached as well before a load.
  defReference<Data::JointDataVector, &Data::joints>(
      cl, "joints", "Vector of JointData associated to each JointModel stored in the related model.");
  // A MotionVector is matched as a vector, so assigning the whole property goes through
  // setMemberVector, while reading it gives a reference: changes made through that reference land
  // in the Data itself.
  defReference<Data::MotionVector, &Data::a>(cl, "a",
                                             "Vector of joint accelerations expressed in the local frame of the joint.");
  defReference<Data::MotionVector, &Data::oa>(cl, "oa",
                                              "Joint spatial acceleration expressed at the origin of the world frame.");
  defReference<Data::MotionVector, &Data::a_gf>(
      cl, "a_gf", "Joint spatial acceleration containing also the contribution of the gravity acceleration");
  defReference<Data::MotionVector, &Data::oa_gf>(
      cl, "oa_gf",
      "Joint spatial acceleration containing also the contribution of the gravity acceleration, but expressed at "
      "the origin of the world frame.");
  // v and ov describe the same velocities in two frames but are separate storage. Assigning one
  // leaves the other as it was, and the same holds for the other local and world pairs, such as f
  // and of or h and oh.
  defReference<Data::MotionVector, &Data::v>(cl, "v",
                                             "Vector of joint velocities expressed in the local frame of the joint.");
  defReference<Data::MotionVector, &Data::ov>(cl, "ov", "Vector of joint velocities expressed at the origin of the world.");
  defReference<Data::ForceVector, &Data::f>(cl, "f", "Vector of body forces expressed in the local frame of the joint.");
  defReference<Data::ForceVector, &Data::of>(cl, "of", "Vector of body forces expressed at the origin of the world.");
  defReference<Data::ForceVector, &Data::of_augmented>(
      cl, "of_augmented",
      "Vector of body forces expressed at the origin of the world, in the context of lagrangian formulation");
  defReference<Data::ForceVector, &Data::h>(cl, "h", "Vector of spatial momenta expressed in the local frame of the joint.");
  defReference<Data::ForceVector, &Data::oh>(cl, "oh", "Vector of spatial momenta expressed at the origin of the world.");
  // Nothing here ties the placement vectors together: a new liMi does not update oMi, nor does a
  // new oMi update oMf.
  defReference<Data::SE3Vector, &Data::oMi>(cl, "oMi", "Body absolute placement (wrt world)");
  defReference<Data::SE3Vector, &Data::oMf>(cl, "oMf", "frames absolute placement (wrt world)");
  defReference<Data::SE3Vector, &Data::liMi>(cl, "liMi", "Body relative placement (wrt parent)");
  defReference<Data::SE3Vector, &Data::iMf>(cl, "iMf", "Body placement wrt to algorithm end effector.");
  // Two inertia vectors of the same C++ type, told apart only by the member pointer; swapping the
  // pointers would compile and silently exchange the frames.
  defReference<Data::InertiaVector, &Data::Ycrb>(cl, "Ycrb", "Inertia of the sub-tree composit rigid body");
  defReference<Data::InertiaVector, &Data::oYcrb>(
      cl, "oYcrb", "Composite Rigid Body Inertia of the sub-tree expressed in the WORLD coordinate system.");
  // Elements of this vector type are read as tracked NumPy views through StdVec_Matrix6. The fixed
  // 6x6 matrices lie directly in the block of the vector, so a reallocation of that block would
  // move all of them at once.
  defReference<Data::Matrix6Vector, &Data::Yaba>(cl, "Yaba", "Articulated Body Inertia of the sub-tree");
  defReference<Data::Matrix6Vector, &Data::oYaba>(
      cl, "oYaba", "Articulated Body Inertia of the sub-tree expressed in the WORLD coordinate system.");
  defReference<Data::Matrix6Vector, &Data::oL>(cl, "oL", "Acceleration propagator.");
  defReference<Data::Matrix6Vector, &Data::oK>(cl, "oK", "Inverse articulated inertia.");
  defReference<Data::Matrix6Vector, &Data::Ivx>(cl, "Ivx", "Right variation of the inertia matrix.");
  defReference<Data::Matrix6Vector, &Data::vxI>(cl, "vxI", "Left variation of the inertia matrix.");
  defReference<Data::Matrix6Vector, &Data::B>(
      cl, "B", "Combined variations of the inertia matrix consistent with Christoffel symbols.");
  // Each element has a variable number of columns and so owns a separate buffer. Views of elements
  // look at those buffers rather than at the block of the vector, and BeforeLoad detaches them in
  // a step of its own.
  defReference<Data::Matrix6xVector, &Data::Fcrb>(cl, "Fcrb", "Spatial forces set, used in CRBA");
  // The integer vectors share one C++ type and therefore one Python class, StdVec_int. They are
  // tables of indices and sizes, and their setters do not check them against the model or against
  // each other.
  defReference<std::vector<int>, &Data::lastChild>(cl, "lastChild", "Index of the last child (for CRBA)");
  defReference<std::vector<int>, &Data::nvSubtree>(cl, "nvSubtree", "Dimension of the subtree motion space (for CRBA)");
  defReference<std::vector<int>, &Data::start_idx_v_fromRow>(cl, "start_idx_v_fromRow",
                                                             "Starting index of the Joint motion subspace");
  defReference<std::vector<int>, &Data::end_idx_v_fromRow>(cl, "end_idx_v_fromRow",
                                                           "End index of the Joint motion subspace");
  defReference<std::vector<int>, &Data::parents_fromRow>(cl, "parents_fromRow",
                                                         "First previous non-zero row in M (used in Cholesky)");
  defReference<std::vector<int>, &Data::mimic_parents_fromRow>(
      cl, "mimic_parents_fromRow", "First previous non-zero row belonging to a mimic joint in M (used in Jacobian).");
  defReference<std::vector<int>, &Data::non_mimic_parents_fromRow>(
      cl, "non_mimic_parents_fromRow",
      "First previous non-zero row belonging to a non mimic joint in M (used in Jacobian).");
  // Indexed by the extended row: with [0, 1, 0], the extended rows 0 and 2 both map to row 0.
  defReference<std::vector<int>, &Data::idx_vExtended_to_idx_v_fromRow>(
      cl, "idx_vExtended_to_idx_v_fromRow",
      "Extended model mapping of the joint rows (idx_vExtended_to_idx_v_fromRow[idx_vExtended] = idx_v)");
  defReference<std::vector<int>, &Data::nvSubtree_fromRow>(cl, "nvSubtree_fromRow",
                                                           "Subtree of the current row index (used in Cholesky)");
  // The elements are themselves integer vectors, each with a buffer and a length of its own, so
  // rows may list different numbers of indices.
  defReference<std::vector<std::vector<int>>, &Data::supports_fromRow>(
      cl, "supports_fromRow",
      "Each element of this vector corresponds to the ordered list of indexes belonging to the supporting tree of "
      "the given index at the row level. It may be helpful to retrieve the sparsity pattern through it.");
  // std::size_t makes this a different C++ type from the integer vectors above, so StdVec_int does
  // not serve it.
  defReference<std::vector<std::size_t>, &Data::mimic_subtree_joint>(
      cl, "mimic_subtree_joint",
      "When mimic joints are in the tree, this will store the index of the first non mimic child of each mimic "
      "joint. (useful in crba)");
  // A 3-vector of fixed size lies inside the block of the vector, so a view of com[i] depends on
  // that block staying where it is.
  defReference<Data::Vector3Vector, &Data::com>(cl, "com", "CoM position of the subtree starting at joint index i.");
  defReference<Data::Vector3Vector, &Data::vcom>(cl, "vcom", "CoM velocity of the subtree starting at joint index i.");
  defReference<Data::Vector3Vector, &Data::acom>(cl, "acom",
                                                 "CoM acceleration of the subtree starting at joint index i.");
  // The elements are plain doubles: mass[i] gives Python a float, which does not follow later
  // changes.
  defReference<std::vector<double>, &Data::mass>(cl, "mass", "Mass of the subtree starting at joint index i.");
  // A single force stored inside the Data, so it takes the in-place setter: a reference to hg
  // obtained before an assignment shows the new momentum after it.
  defReference<Data::Force, &Data::hg>(
      cl, "hg",
      "Centroidal momentum (expressed in the frame centered at the CoM and aligned with the world frame).");
  defReference<Data::Force, &Data::dhg>(
      cl, "dhg",
      "Centroidal momentum time derivative (expressed in the frame centered at the CoM and aligned with the world "
      "frame).");
  // The getter returns the inertia itself, not a copy, so changing the returned object changes the
  // Data.
  defReference<Data::Inertia, &Data::Ig>(cl, "Ig", "Centroidal Composite Rigid Body Inertia.");
  // Assignment replaces the contents and leaves the object at its address. That matters because
  // Delassus expressions keep the address of this decomposition.
  defReference<Data::ContactCholeskyDecomposition, &Data::contact_chol>(cl, "contact_chol",
                                                                       "Contact Cholesky decomposition.");
}

}  // namespace python
}  // namespace velkor
