// Contact patches: the direction enum, ContactPatch, the request and result, their vector classes, the
// function computeContactPatch and the functor ComputeContactPatch, registered in this order.
//
// A patch's `tf` reads as a Transform3s tied to the patch (a copy when the patch is an element of a
// vector, whose storage moves). getUnusedContactPatch hands out a copy of the patch it marks as used, as
// getContactPatch does: the result's storage grows as patches are used, so nothing may point into it.
// The functor keeps its two geometries alive.
#include <boost/python.hpp>
#include <vector>

#include "bindings/ostrel/fwd.hpp"
#include "bindings/ostrel/math/plain-vector.hpp"
#include "bindings/ostrel/query/query-members.hpp"
#include "ostrel/contact-patch/contact-patch-solver.hpp"

namespace bp = boost::python;

namespace ostrel {
namespace python {

namespace expose_contact_patches {

bp::object patchFrame(bp::back_reference<ContactPatch&> self) { return memberReference(self, self.get().tf); }
void setPatchFrame(ContactPatch& self, const Transform3s& tf) { self.tf = tf; }

ContactPatch unusedPatch(ContactPatchResult& self) { return self.getUnusedContactPatch().get(); }

void computeForObjects(const CollisionObject* o1, const CollisionObject* o2, const CollisionResult& collision_result,
                       const ContactPatchRequest& request, ContactPatchResult& result) {
  computeContactPatch(o1, o2, collision_result, request, result);
}

void computeForGeometries(const CollisionGeometry* g1, const Transform3s& tf1, const CollisionGeometry* g2,
                          const Transform3s& tf2, const CollisionResult& collision_result,
                          const ContactPatchRequest& request, ContactPatchResult& result) {
  computeContactPatch(g1, tf1, g2, tf2, collision_result, request, result);
}

void callPatchFunctor(const ComputeContactPatch& self, const Transform3s& tf1, const Transform3s& tf2,
                      const CollisionResult& collision_result, const ContactPatchRequest& request,
                      ContactPatchResult& result) {
  self(tf1, tf2, collision_result, request, result);
}

void exposeContactPatch() {
  if (!linkRegisteredClass<ContactPatch::PatchDirection>())
    bp::enum_<ContactPatch::PatchDirection>("ContactPatchDirection")
        .value("DEFAULT", ContactPatch::DEFAULT)
        .value("INVERTED", ContactPatch::INVERTED)
        .export_values();
  if (!linkRegisteredClass<ContactPatch>()) {
    bp::class_<ContactPatch>("ContactPatch", "",
                             bp::init<std::size_t>((bp::arg("self"), bp::arg("preallocated_size")),
                                                   "ContactPatch constructor."))
        .def(bp::init<>(bp::arg("self"), "ContactPatch constructor."))
        .add_property("tf", &patchFrame, &setPatchFrame, "")
        .def_readwrite("direction", &ContactPatch::direction, "")
        .def_readwrite("penetration_depth", &ContactPatch::penetration_depth, "")
        .def("size", &ContactPatch::size, "")
        .def("getNormal", &ContactPatch::getNormal, "")
        .def("addPoint", &ContactPatch::addPoint, "")
        .def("getPoint", &ContactPatch::getPoint, "")
        .def("getPointShape1", &ContactPatch::getPointShape1, "")
        .def("getPointShape2", &ContactPatch::getPointShape2, "")
        .def("clear", &ContactPatch::clear, "")
        .def("isSame", &ContactPatch::isSame, "");
  }
  exposePlainVector<std::vector<ContactPatch>>("StdVec_ContactPatch");
}

void exposeContactPatchRequest() {
  if (!linkRegisteredClass<ContactPatchRequest>()) {
    const char* doc = "ContactPatchRequest constructor.";
    // The library's constructors raise sample counts below 3 to 3, as every form asks.
    bp::class_<ContactPatchRequest>(
        "ContactPatchRequest", "",
        bp::init<std::size_t, std::size_t, Scalar>(
            (bp::arg("self"), bp::arg("max_num_patch"), bp::arg("num_samples_curved_shapes"), bp::arg("patch_tolerance")),
            doc))
        .def(bp::init<std::size_t, std::size_t>(
            (bp::arg("self"), bp::arg("max_num_patch"), bp::arg("num_samples_curved_shapes")), doc))
        .def(bp::init<std::size_t>((bp::arg("self"), bp::arg("max_num_patch")), doc))
        .def(bp::init<>(bp::arg("self"), doc))
        .def(bp::init<const CollisionRequest&, std::size_t, Scalar>(""))
        .def(bp::init<const CollisionRequest&, std::size_t>(""))
        .def(bp::init<const CollisionRequest&>(""))
        .def_readwrite("max_num_patch", &ContactPatchRequest::max_num_patch, "")
        .def("getNumSamplesCurvedShapes", &ContactPatchRequest::getNumSamplesCurvedShapes, "")
        .def("setNumSamplesCurvedShapes", &ContactPatchRequest::setNumSamplesCurvedShapes, "")
        .def("getPatchTolerance", &ContactPatchRequest::getPatchTolerance, "")
        .def("setPatchTolerance", &ContactPatchRequest::setPatchTolerance, "");
  }
  exposePlainVector<std::vector<ContactPatchRequest>>("StdVec_ContactPatchRequest");
}

void exposeContactPatchResult() {
  if (!linkRegisteredClass<ContactPatchResult>()) {
    bp::class_<ContactPatchResult>("ContactPatchResult", "", bp::init<>(bp::arg("self"), "Default constructor."))
        .def(bp::init<const ContactPatchRequest&>(""))
        .def("numContactPatches", &ContactPatchResult::numContactPatches, "")
        .def("getUnusedContactPatch", &unusedPatch, "")
        .def("getContactPatch", &ContactPatchResult::getContactPatch, bp::return_value_policy<bp::copy_const_reference>(),
             "")
        .def("clear", &ContactPatchResult::clear, "")
        .def("set", &ContactPatchResult::set, "")
        .def("check", &ContactPatchResult::check, "");
  }
  exposePlainVector<std::vector<ContactPatchResult>>("StdVec_ContactPatchResult");
}

}  // namespace expose_contact_patches

void exposeContactPatches() {
  using namespace expose_contact_patches;
  exposeContactPatch();
  exposeContactPatchRequest();
  exposeContactPatchResult();
  bp::def("computeContactPatch", &computeForObjects, "");
  bp::def("computeContactPatch", &computeForGeometries, "");
  if (!linkRegisteredClass<ComputeContactPatch>())
    bp::class_<ComputeContactPatch, OwningFunctor<ComputeContactPatch>>("ComputeContactPatch", "", bp::no_init)
        .def(bp::init<GeometryOwner, GeometryOwner>(""))
        .def("__call__", &callPatchFunctor);
}

}  // namespace python
}  // namespace ostrel
