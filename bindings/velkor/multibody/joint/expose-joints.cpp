// exposeJoints: every joint kind's model and data class, the generic JointModel and JointData, and their
// vector classes, in the order later registrations rely on.
#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/multibody/joint/expose-joint-kinds.hpp"
#include "bindings/velkor/multibody/joint/joint-classes.hpp"
#include "bindings/velkor/multibody/joint/joint-vector-hooks.hpp"
#include "bindings/common/std-vector.hpp"

namespace velkor {
namespace python {

namespace expose_joints {

// Registers the joint classes with Python in two passes, models and then data. Each pass goes from
// the single kinds to a converter for the bare variant, then to the generic class and its vector.
// The kinds also register their implicit conversions into the generic class, so a kind's object is
// accepted where the generic one is expected.
typedef JointModelVectorTpl<double, 0, JointCollectionDefaultTpl> JointModelVector;
typedef JointDataVectorTpl<double, 0, JointCollectionDefaultTpl> JointDataVector;

void exposeJointModelClass() {
  bp::class_<JointModel>("JointModel", "Generic Joint Model", bp::no_init)
      .def(bp::init<>(bp::arg("self"), "Default constructor"))
      .def(bp::init<const JointModel&>((bp::arg("self"), bp::arg("other")), "Copy constructor"))
      .def(JointModelMembers<JointModel>())
      .def("__str__", &internal::printedGenericModel)
      .def("__repr__", &internal::printedGenericModel)
      .def("extract", &internal::extractHeld<JointModel>, bp::arg("self"),
           "Returns a reference of the internal joint managed by the JointModel")
      .def_pickle(GenericJointPickleSuite<JointModel>());
}

// With no_init and no init<> here, Python cannot create an empty JointData. The copy constructor
// also takes a single kind's data, through that kind's implicit conversion.
void exposeJointDataClass() {
  bp::class_<JointData>("JointData", "Generic Joint Data", bp::no_init)
      .def(bp::init<const JointData&>((bp::arg("self"), bp::arg("joint_data"))))
      .def(JointDataMembers<JointData>())
      .def("__str__", &internal::printedGenericData)
      .def("__repr__", &internal::printedGenericData)
      .def("extract", &internal::extractHeld<JointData>, bp::arg("self"),
           "Returns a reference of the internal joint managed by the JointData")
      .def_pickle(GenericJointPickleSuite<JointData>());
}

}  // namespace expose_joints

void exposeJoints() {
  using namespace expose_joints;
  // The ranges are half-open, <0, 8>, <8, 16> and <16, 24>, so positions 0 to 23 are each
  // registered once; moving one bound means moving its neighbour.
  exposeJointModelKindsRevoluteToSpherical();
  exposeJointModelKindsPrismaticToUnbounded();
  exposeJointModelKindsHelicalToMimic();
  // A variant returned by value becomes a copy in the held kind's class, whereas extract refers to
  // the value inside its owner.
  bp::to_python_converter<JointModel::JointModelVariant, internal::VariantToPython<JointModel::JointModelVariant>>();
  exposeJointModelClass();
  exposeStdVector<JointModelVector>("StdVec_JointModelVector");

  // The data kinds split at 13 instead. createData can be registered earlier because its result
  // type is looked up when called.
  exposeJointDataKindsRevoluteToTranslation();
  exposeJointDataKindsUnboundedToMimic();
  bp::to_python_converter<JointData::JointDataVariant, internal::VariantToPython<JointData::JointDataVariant>>();
  exposeJointDataClass();
  exposeStdVector<JointDataVector>("StdVec_JointDataVector");
}

}  // namespace python
}  // namespace velkor
