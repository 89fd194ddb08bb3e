// Mass and centre-of-mass algorithms for double scalars, for whole vectors and for views of them.
#include "velkor/algorithm/center-of-mass.hpp"

namespace velkor {

// The algorithms take Eigen::MatrixBase arguments, so these names fix the two concrete vector
// types: an owned VectorXd, and a read-only Ref that can view a contiguous segment of a larger
// vector without copying it.
typedef Eigen::MatrixBase<Eigen::VectorXd> VectorIn;
typedef Eigen::MatrixBase<Eigen::Ref<const Eigen::VectorXd>> ViewIn;

template double computeTotalMass(const Model&);
template double computeTotalMass(const Model&, Data&);
template void computeSubtreeMasses(const Model&, Data&);
template const Data::Vector3& centerOfMass(const Model&, Data&, const KinematicLevel, const bool);
template const Data::Vector3& centerOfMass(const Model&, Data&, const bool);
// The three overloads take one, two or three vectors, and each is instantiated again below for
// ViewIn. The impl:: qualification is needed because these lines stand in the enclosing namespace.
template const Data::Vector3& impl::centerOfMass(const Model&, Data&, const VectorIn&, const bool);
template const Data::Vector3& impl::centerOfMass(const Model&, Data&, const VectorIn&, const VectorIn&, const bool);
template const Data::Vector3& impl::centerOfMass(const Model&, Data&, const VectorIn&, const VectorIn&,
                                                 const VectorIn&, const bool);
template const Data::Vector3& impl::centerOfMass(const Model&, Data&, const ViewIn&, const bool);
template const Data::Vector3& impl::centerOfMass(const Model&, Data&, const ViewIn&, const ViewIn&, const bool);
template const Data::Vector3& impl::centerOfMass(const Model&, Data&, const ViewIn&, const ViewIn&, const ViewIn&,
                                                 const bool);
template const Data::Matrix3x& impl::jacobianCenterOfMass(const Model&, Data&, const VectorIn&, const bool);
template const Data::Matrix3x& impl::jacobianCenterOfMass(const Model&, Data&, const ViewIn&, const bool);

template const Data::Matrix3x& jacobianCenterOfMass(const Model&, Data&, const bool);
// Output types: an owned 3-row matrix, or a writable Ref through which results land directly in a
// block of the caller's matrix.
typedef Eigen::MatrixBase<Data::Matrix3x> Matrix3xOut;
typedef Eigen::MatrixBase<Eigen::Ref<Data::Matrix3x>> Matrix3xView;
// Inputs and outputs are paired, owned with owned and view with view. An owned vector with a
// matrix view is not among these combinations.
template void impl::jacobianSubtreeCenterOfMass(const Model&, Data&, const VectorIn&, const JointIndex&,
                                                const Matrix3xOut&);
template void impl::jacobianSubtreeCenterOfMass(const Model&, Data&, const ViewIn&, const JointIndex&,
                                                const Matrix3xView&);
// Without a configuration vector only the output type varies, hence one line per matrix type.
template void impl::jacobianSubtreeCenterOfMass(const Model&, Data&, const JointIndex&, const Matrix3xOut&);
template void impl::jacobianSubtreeCenterOfMass(const Model&, Data&, const JointIndex&, const Matrix3xView&);
// Data is const here and nothing is returned, so the matrix argument is the only way out for the
// result, although it is passed by const reference as is usual for Eigen outputs.
template void impl::getJacobianSubtreeCenterOfMass(const Model&, const Data&, const JointIndex&, const Matrix3xOut&);
template void impl::getJacobianSubtreeCenterOfMass(const Model&, const Data&, const JointIndex&, const Matrix3xView&);

}  // namespace velkor
