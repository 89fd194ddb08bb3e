/*
 * Writes joint models and joint data to a stream, picking the text form by overload resolution on
 * the concrete kind. The general model overload prints the common fields, and the mimic overload
 * calls it before adding its own lines. Composites get a list of their children instead, without
 * indexes or sizes. Every function returns the stream it was given, so calls can be chained.
 */
#pragma once
// Text forms of one joint-model kind: its name, indexes and sizes, one per line; a mimic joint adds the
// joint it copies and the affine map it applies.

#include <ostream>

#include "velkor/multibody/joint/joint-generic.hpp"

namespace velkor {

template <typename JM>
inline std::ostream& printJointModelKind(std::ostream& os, const JointModelBase<JM>& jmodel) {
  os << jmodel.derived().shortname() << std::endl;
  os << "  index: " << jmodel.id() << std::endl;
  os << "  index q: " << jmodel.idx_q() << std::endl;
  os << "  index v: " << jmodel.idx_v() << std::endl;
  os << "  index vExtended: " << jmodel.idx_vExtended() << std::endl;
  os << "  nq: " << jmodel.nq() << std::endl;
  os << "  nv: " << jmodel.nv() << std::endl;
  os << "  nvExtended: " << jmodel.nvExtended() << std::endl;
  return os;
}

template <typename S, int O, template <typename, int> class JC>
inline std::ostream& printJointModelKind(std::ostream& os, const JointModelMimicTpl<S, O, JC>& mimic) {
  // The cast to the base selects the general overload. Passing `mimic` uncast would pick this same
  // overload again and recurse without end.
  printJointModelKind(os, static_cast<const JointModelBase<JointModelMimicTpl<S, O, JC>>&>(mimic));
  os << "  Mimicking joint type: " << mimic.jmodel.shortname() << std::endl;
  // This id comes from the wrapped model, whereas the "index" line printed above is the mimic's
  // own.
  os << "  Mimicked joint id: " << mimic.jmodel.id() << std::endl;
  os << "  Mimic scaling: " << mimic.scaling() << std::endl;
  os << "  Mimic offset: " << mimic.offset() << std::endl;
  return os;
}

template <typename S, int O, template <typename, int> class JC>
inline std::ostream& printJointModelKind(std::ostream& os, const JointModelCompositeTpl<S, O, JC>& composite) {
  // The call depends on the template arguments, so the function is found through its argument's
  // namespace at instantiation and need not be declared above this point.
  return printJointModelComposite(os, composite);
}

/// The text form of a joint data of one kind: its name.
template <typename JD>
inline std::ostream& printJointDataKind(std::ostream& os, const JD& jdata) {
  os << jdata.shortname() << std::endl;
  return os;
}

}  // namespace velkor

namespace velkor {

template <typename S, int O, template <typename, int> class JC>
inline std::ostream& printJointDataKind(std::ostream& os, const JointDataCompositeTpl<S, O, JC>& composite) {
  os << "JointDataComposite containing following models:\n";
  // Goes one level deep: a composite nested in this one appears by name only, without its own
  // children.
  for (const auto& jd : composite.joints) os << "  " << jd.shortname() << std::endl;
  return os;
}

template <typename S, int O, template <typename, int> class JC>
inline std::ostream& printJointDataKind(std::ostream& os, const JointDataMimicTpl<S, O, JC>& mimic) {
  os << mimic.shortname() << std::endl;
  os << "  Mimicking joint data: " << mimic.jdata.shortname() << std::endl;
  return os;
}

}  // namespace velkor
