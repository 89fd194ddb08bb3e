#pragma once
// Frictional point contacts: the contact impulses of a set of 3-D contacts, each in its own Coulomb friction
// cone, by a proximal fixed-point iteration (every contact updated by itself and projected onto its cone), and
// the inverse dynamics under those contacts.

#include <boost/optional.hpp>

#include "velkor/algorithm/constraint-jacobian.hpp"
#include "velkor/algorithm/friction-cones.hpp"
#include "velkor/algorithm/rnea.hpp"

namespace velkor {

/// The contact impulses (data.impulse_c, problem_size = R.size() = 3 x number of contacts) for the contact
/// velocities c_ref + constraint_correction, the diagonal compliance R and the proximal parameter settings.mu,
/// starting from lambda_guess or zero. Refreshes the placements of the constraint datas from data.oMi; writes
/// settings.iter and settings.relative_residual. Every size is checked before anything is written.
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator,
          class DataAllocator, class Cone, class ConeAllocator>
const typename DataTpl<Scalar, Options, JC>::VectorXs& computeContactForces(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& c_ref,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    const std::vector<Cone, ConeAllocator>& cones, const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& R,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& constraint_correction, ProximalSettingsTpl<Scalar>& settings,
    const boost::optional<Eigen::Matrix<Scalar, Eigen::Dynamic, 1>>& lambda_guess = boost::none);

/// The joint torques (data.tau) of the motion (q, v, a) under the contact forces that computeContactForces
/// gives for the contact velocities of the next step, J (v + dt a), divided by dt (data.lambda_c). The
/// constraint Jacobian is formed from data.oMi and data.J as they stand (computeJointJacobians at q first).
template <typename Scalar, int Options, template <typename, int> class JC, class ModelAllocator,
          class DataAllocator, class Cone, class ConeAllocator>
const typename DataTpl<Scalar, Options, JC>::VectorXs& contactInverseDynamics(
    const ModelTpl<Scalar, Options, JC>& model, DataTpl<Scalar, Options, JC>& data,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& q, const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& v,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& a, const Scalar dt,
    const std::vector<RigidConstraintModelTpl<Scalar, Options>, ModelAllocator>& contact_models,
    std::vector<RigidConstraintDataTpl<Scalar, Options>, DataAllocator>& contact_datas,
    const std::vector<Cone, ConeAllocator>& cones, const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& R,
    const Eigen::Matrix<Scalar, Eigen::Dynamic, 1>& constraint_correction, ProximalSettingsTpl<Scalar>& settings,
    const boost::optional<Eigen::Matrix<Scalar, Eigen::Dynamic, 1>>& lambda_guess = boost::none);

}  // namespace velkor

#include "velkor/algorithm/contact-inverse-dynamics.hxx"

namespace velkor {
extern template const Eigen::VectorXd& computeContactForces(
    const Model&, Data&, const Eigen::VectorXd&, const RigidConstraintModelVector&, RigidConstraintDataVector&,
    const CoulombFrictionConeVector&, const Eigen::VectorXd&, const Eigen::VectorXd&, ProximalSettings&,
    const boost::optional<Eigen::VectorXd>&);
extern template const Eigen::VectorXd& contactInverseDynamics(
    const Model&, Data&, const Eigen::VectorXd&, const Eigen::VectorXd&, const Eigen::VectorXd&, const double,
    const RigidConstraintModelVector&, RigidConstraintDataVector&, const CoulombFrictionConeVector&,
    const Eigen::VectorXd&, const Eigen::VectorXd&, ProximalSettings&, const boost::optional<Eigen::VectorXd>&);
}  // namespace velkor
