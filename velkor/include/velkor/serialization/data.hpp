#pragma once
// Data in archives: the 113 members of VELKOR_DATA_ARCHIVED_MEMBERS, in this order, each under its own name
// (the three energies as bare doubles). Scratch members, the contact factorisation and the members no
// archive carries keep what they hold in the target; a target built for no model (the Data that unpickling
// and the loads start from) receives them sized for the model the archive describes, as that model's
// constructor sizes them, so that the loaded Data fits its model.
//
// A loaded Data is accepted only when its sizes agree with one another (validateLoaded), and it replaces
// a Data built for a model only when it has that model's shape: the same joints, of the same kinds, and
// the same numbers of velocity rows and frames, and the model's own tables (VELKOR_DATA_MODEL_TABLES, which
// the algorithms index arrays by) entry for entry, and joint data of the same shapes holding the constants the
// model gives them (acceptLoaded).
// Otherwise the load fails, naming what differs, and the target keeps what it held. A Data loaded into a Data of
// no model is marked unchecked_tables: its tables are compared with the first model it is used with.

#include <boost/serialization/nvp.hpp>
#include <stdexcept>

#include "skald/binary.hpp"
#include "skald/class-version.hpp"
#include "skald/eigen.hpp"
#include "skald/vector.hpp"
#include "velkor/multibody/data.hpp"
#include "velkor/multibody/joint-data-constants.hpp"
#include "velkor/multibody/joint-data-shape.hpp"
#include "velkor/serialization/force.hpp"
#include "velkor/serialization/inertia.hpp"
#include "velkor/serialization/joint-data.hpp"
#include "velkor/serialization/motion.hpp"
#include "velkor/serialization/se3.hpp"
#include "velkor/serialization/serializable.hpp"
#include "velkor/serialization/tensor.hpp"

// The archived members of Data, in archive order.
#define VELKOR_DATA_ARCHIVED_MEMBERS(X)                                                                        \
  X(joints) X(a) X(oa) X(oa_drift) X(oa_augmented) X(a_gf) X(oa_gf) X(v) X(ov) X(f) X(of) X(of_augmented) X(h) \
  X(oh) X(oMi) X(liMi) X(tau) X(nle) X(g) X(oMf) X(Ycrb) X(dYcrb) X(M) X(Minv) X(C) X(dHdq) X(dFdq) X(dFdv)    \
  X(dFda) X(SDinv) X(UDinv) X(IS) X(vxI) X(Ivx) X(B) X(oinertias) X(oYcrb) X(doYcrb) X(ddq) X(Yaba) X(oYaba)  \
  X(oYaba_contact) X(oL) X(oK) X(u) X(Ag) X(dAg) X(hg) X(dhg) X(Ig) X(Fcrb) X(lastChild) X(nvSubtree)         \
  X(start_idx_v_fromRow) X(end_idx_v_fromRow) X(U) X(D) X(Dinv) X(parents_fromRow) X(mimic_parents_fromRow)   \
  X(non_mimic_parents_fromRow) X(idx_vExtended_to_idx_v_fromRow) X(mimic_subtree_joint) X(supports_fromRow)  \
  X(nvSubtree_fromRow) X(J) X(dJ) X(ddJ) X(psid) X(psidd) X(dVdq) X(dAdq) X(dAdv) X(dtau_dq) X(dtau_dv)        \
  X(ddq_dq) X(ddq_dv) X(dvc_dq) X(dac_dq) X(dac_dv) X(dac_da) X(osim) X(dlambda_dq) X(dlambda_dv)             \
  X(dlambda_dtau) X(dlambda_dx_prox) X(drhs_prox) X(iMf) X(com) X(vcom) X(acom) X(mass) X(Jcom)                \
  X(kinetic_energy) X(potential_energy) X(mechanical_energy) X(JMinvJt) X(lambda_c) X(torque_residual)        \
  X(dq_after) X(impulse_c) X(lambda_c_prox) X(diff_lambda_c) X(sDUiJt) X(staticRegressor) X(bodyRegressor)   \
  X(jointTorqueRegressor) X(d2tau_dqdq) X(d2tau_dvdv) X(d2tau_dqdv) X(d2tau_dadq) X(kinematic_hessians)        \
  X(primal_dual_contact_solution)

// The members that no archive carries but whose sizes follow the model (the rest are empty or fixed-size in
// every Data the model's constructor builds, or sized by the algorithm that uses them).
#define VELKOR_DATA_MODEL_SIZED_WORKSPACE(X) \
  X(workVector) X(ddq_dtau) X(kineticEnergyRegressor) X(potentialEnergyRegressor) X(primal_rhs_contact)

// The archived members that follow from the model alone (the sparsity pattern of M, the rows of the extended
// Jacobian): a Data built for a model holds the model's own, and the algorithms index its arrays by them.
#define VELKOR_DATA_MODEL_TABLES(X)                                                                        \
  X(lastChild) X(nvSubtree) X(start_idx_v_fromRow) X(end_idx_v_fromRow) X(parents_fromRow)                \
  X(mimic_parents_fromRow) X(non_mimic_parents_fromRow) X(idx_vExtended_to_idx_v_fromRow) X(mimic_subtree_joint) \
  X(supports_fromRow) X(nvSubtree_fromRow)

namespace boost {
namespace serialization {

template <class Archive, typename S, int O, template <typename, int> class JC>
void serialize(Archive& ar, velkor::DataTpl<S, O, JC>& data, const unsigned int version) {
  skald::checkClassVersion<Archive>(version, "velkor::DataTpl");
#define VELKOR_ARCHIVE_MEMBER(name) ar& make_nvp(#name, data.name);
  VELKOR_DATA_ARCHIVED_MEMBERS(VELKOR_ARCHIVE_MEMBER)
#undef VELKOR_ARCHIVE_MEMBER
}

}  // namespace serialization
}  // namespace boost

namespace velkor {

namespace serialization {
namespace internal {
[[noreturn]] inline void refuseData(const std::string& what) {
  throw std::invalid_argument("The archive does not hold a consistent Data: " + what);
}
}  // namespace internal
}  // namespace serialization

/// Called on a freshly loaded Data before it replaces the target: the members sized by the number of
/// joints, of velocity rows and of extended velocity rows must agree with one another.
template <typename S, int O, template <typename, int> class JC>
void validateLoaded(const DataTpl<S, O, JC>& data) {
  using serialization::internal::refuseData;
  if (data.joints.empty()) {
    // A Data built for no model: only its empty shape is accepted.
    if (data.tau.size() != 0 || !data.oMi.empty() || !data.oMf.empty() || data.kinematic_hessians.size() != 0 ||
        !velkor::internal::secondDerivativesFit(data, 0))
      refuseData("it has no joints but has sizes");
    return;
  }
  const std::size_t n = data.joints.size();
  const bool per_joint = data.a.size() == n && data.oa.size() == n && data.oa_drift.size() == n &&
                         data.oa_augmented.size() == n && data.a_gf.size() == n && data.oa_gf.size() == n &&
                         data.v.size() == n && data.ov.size() == n && data.f.size() == n && data.of.size() == n &&
                         data.of_augmented.size() == n && data.h.size() == n && data.oh.size() == n &&
                         data.oMi.size() == n && data.liMi.size() == n && data.Ycrb.size() == n &&
                         data.dYcrb.size() == n && data.vxI.size() == n && data.Ivx.size() == n && data.B.size() == n &&
                         data.oinertias.size() == n && data.oYcrb.size() == n && data.doYcrb.size() == n &&
                         data.Yaba.size() == n && data.oYaba.size() == n && data.oYaba_contact.size() == n &&
                         data.oL.size() == n && data.oK.size() == n && data.Fcrb.size() == n &&
                         data.lastChild.size() == n && data.nvSubtree.size() == n && data.iMf.size() == n &&
                         data.com.size() == n && data.vcom.size() == n && data.acom.size() == n &&
                         data.mass.size() == n;
  if (!per_joint) refuseData("its per-joint members disagree with its number of joints");
  const auto nv = data.tau.size();
  const bool per_row = data.nle.size() == nv && data.g.size() == nv && data.ddq.size() == nv &&
                       data.u.size() == nv && data.D.size() == nv && data.Dinv.size() == nv &&
                       data.M.rows() == nv && data.M.cols() == nv && data.Minv.rows() == nv &&
                       data.Minv.cols() == nv && data.C.rows() == nv && data.C.cols() == nv && data.U.rows() == nv &&
                       data.U.cols() == nv && data.Ag.cols() == nv && data.dAg.cols() == nv &&
                       data.Jcom.cols() == nv && data.dtau_dq.rows() == nv && data.dtau_dq.cols() == nv &&
                       data.dtau_dv.rows() == nv && data.dtau_dv.cols() == nv && data.ddq_dq.rows() == nv &&
                       data.ddq_dq.cols() == nv && data.ddq_dv.rows() == nv && data.ddq_dv.cols() == nv;
  if (!per_row) refuseData("its velocity-sized members disagree with one another");
  // Every writer stores the kinematic Hessians 6 x nv x nv; the second derivatives of tau either empty or
  // nv x nv x nv, whichever the writer held.
  if (!velkor::internal::hasExtents(data.kinematic_hessians, 6, nv, nv) ||
      !velkor::internal::secondDerivativesFit(data, nv))
    refuseData("its tensors disagree with its number of velocity rows");
  for (const auto& F : data.Fcrb)
    if (F.cols() != data.Fcrb[0].cols()) refuseData("its force sets disagree with one another");
  const auto nvE = data.J.cols();
  const std::size_t rows = static_cast<std::size_t>(nvE);
  const bool per_extended_row = data.dJ.cols() == nvE && data.ddJ.cols() == nvE && data.psid.cols() == nvE &&
                                data.psidd.cols() == nvE && data.dVdq.cols() == nvE && data.dAdq.cols() == nvE &&
                                data.dAdv.cols() == nvE && data.start_idx_v_fromRow.size() == rows &&
                                data.end_idx_v_fromRow.size() == rows && data.parents_fromRow.size() == rows &&
                                data.mimic_parents_fromRow.size() == rows &&
                                data.non_mimic_parents_fromRow.size() == rows &&
                                data.idx_vExtended_to_idx_v_fromRow.size() == rows &&
                                data.supports_fromRow.size() == rows && data.nvSubtree_fromRow.size() == rows;
  if (!per_extended_row) refuseData("its extended-row members disagree with one another");
}

/// Refuses a loaded Data that cannot replace `target`: a target built for a model (it has joints) accepts
/// only a Data of the same shape, the same joints of the same kinds and shapes (joint-data-shape.hpp) and the
/// same numbers of velocity rows, extended rows and frames, whose joint data hold the target's constant parts
/// (joint-data-constants.hpp) and whose tables of VELKOR_DATA_MODEL_TABLES are the target's (those of its model).
template <typename S, int O, template <typename, int> class JC>
void checkLoadedFits(const DataTpl<S, O, JC>& target, const DataTpl<S, O, JC>& loaded) {
  if (target.joints.empty()) return;
  bool same = target.joints.size() == loaded.joints.size() && target.tau.size() == loaded.tau.size() &&
              target.J.cols() == loaded.J.cols() && target.oMf.size() == loaded.oMf.size();
  for (std::size_t i = 0; same && i < target.joints.size(); ++i)
    same = velkor::internal::sameJointDataShape(target.joints[i], loaded.joints[i]);
  if (!same)
    throw std::invalid_argument(
        "The archive holds the Data of another model: its joints or sizes differ from those of this Data");
  // The target's joint data hold the constants its model gave them.
  for (std::size_t i = 0; i < target.joints.size(); ++i) {
    std::string part;
    if (!velkor::internal::sameJointDataConstants(loaded.joints[i], target.joints[i], part))
      throw std::invalid_argument("The archive holds the Data of another model: the " + part + " of the data of joint " +
                                  std::to_string(i) + " differs from the one this Data's model gives");
  }
#define VELKOR_COMPARE_TABLE(name)                                                                     \
  if (loaded.name != target.name)                                                                      \
    throw std::invalid_argument("The archive holds the Data of another model: its table " #name        \
                                " differs from the one this Data's model gives");
  VELKOR_DATA_MODEL_TABLES(VELKOR_COMPARE_TABLE)
#undef VELKOR_COMPARE_TABLE
}

/// Sizes the members of VELKOR_DATA_MODEL_SIZED_WORKSPACE for the shape of a validated Data (its joints and
/// velocity rows), zeroed as the model's constructor leaves them. A Data of no model keeps them empty.
template <typename S, int O, template <typename, int> class JC>
void sizeModelWorkspace(DataTpl<S, O, JC>& data) {
  if (data.joints.empty()) return;
  const Eigen::Index nv = data.tau.size();
  const Eigen::Index bodyParameters = 10 * (Eigen::Index(data.joints.size()) - 1);
  data.workVector.setZero(nv);
  data.ddq_dtau.setZero(nv, nv);
  data.kineticEnergyRegressor.setZero(bodyParameters);
  data.potentialEnergyRegressor.setZero(bodyParameters);
  data.primal_rhs_contact.setZero(nv);
}

/// Puts a loaded Data into the target once it fits (checkLoadedFits): the archived members are moved in,
/// the target's workspaces and the members no archive carries stay as they were. A target of no model
/// takes the loaded shape, so its model-sized workspaces are sized for it first; every allocation happens
/// before the target changes.
template <typename S, int O, template <typename, int> class JC>
void acceptLoaded(DataTpl<S, O, JC>& target, DataTpl<S, O, JC>& loaded) {
  checkLoadedFits(target, loaded);
  const bool takesShape = target.joints.empty();
  if (takesShape) sizeModelWorkspace(loaded);
#define VELKOR_MOVE_MEMBER(name) target.name = std::move(loaded.name);
  VELKOR_DATA_ARCHIVED_MEMBERS(VELKOR_MOVE_MEMBER)
  if (takesShape) {
    VELKOR_DATA_MODEL_SIZED_WORKSPACE(VELKOR_MOVE_MEMBER)
    // No model has checked the loaded tables: the first one it meets does (dataFitsModel).
    target.unchecked_tables = true;
  }
#undef VELKOR_MOVE_MEMBER
}

}  // namespace velkor

// Every archive of a Data is compiled once in velkor_default (src/serialization/data-*.cpp).
extern template void skald::saveToText<velkor::Data>(const velkor::Data&, const std::string&);
extern template void skald::loadFromText<velkor::Data>(velkor::Data&, const std::string&);
extern template std::string skald::saveToString<velkor::Data>(const velkor::Data&);
extern template void skald::loadFromString<velkor::Data>(velkor::Data&, std::string_view);
extern template void skald::saveToXML<velkor::Data>(const velkor::Data&, const std::string&, const std::string&);
extern template void skald::loadFromXML<velkor::Data>(velkor::Data&, const std::string&, const std::string&);
extern template void skald::saveToBinary<velkor::Data>(const velkor::Data&, const std::string&);
extern template void skald::loadFromBinary<velkor::Data>(velkor::Data&, const std::string&);

VELKOR_SERIALIZATION_BINARY_BUFFERS(extern, velkor::Data);
