// The class GeometryObject with its constructors, the dynamics module's CollisionObject, the two material
// classes and the enum GeometryType.
#include <boost/python.hpp>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/multibody/geometry.hpp"
#include "bindings/velkor/utils/submodule.hpp"
#include "bindings/velkor/utils/address.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/velkor/utils/deprecated.hpp"
#include "bindings/common/member-views.hpp"
#include "bindings/common/registered-class.hpp"
#include "bindings/common/member-references.hpp"
#include "velkor/multibody/collision-object.hpp"
#include "velkor/multibody/geometry-object.hpp"
#include "vexil/eigen-register.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_geometry_object {

// Makes GeometryObject, its two material classes, the derived CollisionObject and the GeometryType
// enum usable from Python. Loads share one path: the archive is read into a separate object, and
// acceptObject swaps the result into the instance after success, so a failed load changes nothing.
// Array and material properties refer to storage inside the object, so whatever may change the
// kind of the material first detaches the views of its fields. Pickling reuses the text archive,
// on top of an object built from placeholder constructor arguments. exposeGeometryObject runs the
// registrations.
typedef GeometryObject::CollisionGeometryPtr GeometryPtr;
// The default of geometryObjectIndex in both CollisionObject constructors: 2^64 - 1, or
// 18446744073709551615, a value no real position in a vector reaches.
const std::uint64_t kLargestIndex = std::numeric_limits<std::uint64_t>::max();

// Archives. A geometry object has no default constructor: a load fills a LoadableGeometryObject, which
// replaces the instance's value only on success; an archive without the material leaves the instance's.
typedef serialization::LoadableGeometryObject Loadable;

// Final step of each load. The object keeps its address and changes its value, so Python
// references to the instance stay valid. The old value ends up in loaded and is destroyed with it
// in the calling function.
void acceptObject(GeometryObject& self, Loadable& loaded) {
  // Has to come before the detach, which must be given the material that will really be in place.
  // With an archive that has no material, that is the one the instance already has, and the kind
  // does not change.
  if (!loaded.materialStored) loaded.object.meshMaterial = self.meshMaterial;
  // Has to come before the swap, while the views still show fields of the material that self
  // holds.
  detachMaterialViews(self, loaded.object.meshMaterial);
  using std::swap;
  // The unqualified call picks a swap declared beside GeometryObject if there is one, and
  // std::swap otherwise.
  swap(self, loaded.object);
}
void saveText(const GeometryObject& self, const std::string& filename) { skald::saveToText(self, filename); }
// If loadFromText throws, acceptObject is not reached and self is untouched. The other load
// functions follow the same three steps; keep the load out of self in new ones.
void loadText(GeometryObject& self, const std::string& filename) {
  Loadable loaded;
  skald::loadFromText(loaded, filename);
  acceptObject(self, loaded);
}
// Also produces the pickle state, so a change of this text format affects stored pickles.
std::string saveString(const GeometryObject& self) { return skald::saveToString(self); }
void loadString(GeometryObject& self, const std::string& text) {
  Loadable loaded;
  skald::loadFromString(loaded, text);
  acceptObject(self, loaded);
}
void saveXML(const GeometryObject& self, const std::string& filename, const std::string& tag) {
  skald::saveToXML(self, filename, tag);
}
void loadXML(GeometryObject& self, const std::string& filename, const std::string& tag) {
  Loadable loaded;
  skald::loadFromXML(loaded, filename, tag);
  acceptObject(self, loaded);
}
// Target is const std::string for a file name, or one of the two buffer types. The const matters:
// Target& then becomes const std::string&, which can bind to the temporary that Boost.Python makes
// from a Python str. The buffers are taken by non-const reference, so the call works on the
// caller's buffer itself.
template <typename Target>
void saveBinary(const GeometryObject& self, Target& target) {
  skald::saveToBinary(self, target);
}
// Source follows the rule of Target in saveBinary. A failed load leaves the geometry object alone,
// but what was already read from a buffer is not put back here.
template <typename Source>
void loadBinary(GeometryObject& self, Source& source) {
  Loadable loaded;
  skald::loadFromBinary(loaded, source);
  acceptObject(self, loaded);
}

// There is no default constructor, so unpickling needs arguments. These five match the full
// constructor: empty name, parent joint 0, parent frame 0, identity placement, and None, which
// converts to an empty geometry pointer. setstate then replaces the whole value.
bp::tuple getinitargs(const GeometryObject&) {
  return bp::make_tuple(std::string(), JointIndex(0), FrameIndex(0), SE3::Identity(), bp::object());
}
// The tuple has one item, the text archive; setstate insists on that length.
bp::tuple getstate(const GeometryObject& self) { return bp::make_tuple(saveString(self)); }
void setstate(GeometryObject& self, bp::tuple state) {
  // Tested before state[0] is read, so an empty tuple is also reported by this exception and not
  // by an index error.
  if (bp::len(state) != 1)
    throw vexil::Exception(
        "Pickle was not able to reconstruct the object from the loaded data.\nThe pickle data structure "
        "contains too many elements.");
  bp::extract<std::string> text(state[0]);
  // check() tells whether the item converts to a string without raising, which leaves room for the
  // message below.
  if (!text.check())
    throw vexil::Exception(
        "Pickle was not able to reconstruct the model from the loaded data.\nThe entry is not a string.");
  // A material missing from the archive leaves the one that the constructor call of getinitargs
  // gave the instance.
  loadString(self, text());
}

/// The twelve save and load methods and pickling through the text archive.
struct GeometryObjectArchives : bp::def_visitor<GeometryObjectArchives> {
  // Called by Boost.Python when the visitor is passed to def() of the class. It adds to the class
  // and, at its end, to a submodule.
  template <class PyClass>
  void visit(PyClass& cl) const {
    typedef boost::asio::streambuf StreamBuffer;
    typedef skald::StaticBuffer StaticBuffer;
    // saveToBinary and loadFromBinary are each defined three times under one name. Boost.Python
    // picks the overload by argument type: a str goes to the file version, a buffer object to the
    // version for its class.
    cl.def("saveToText", &saveText, (bp::arg("self"), bp::arg("filename")), "Saves *this inside a text file.")
        .def("loadFromText", &loadText, (bp::arg("self"), bp::arg("filename")), "Loads *this from a text file.")
        .def("saveToString", &saveString, bp::arg("self"), "Parses the current object to a string.")
        .def("loadFromString", &loadString, (bp::arg("self"), bp::arg("string")),
             "Parses from the input string the content of the current object.")
        .def("saveToXML", &saveXML, (bp::arg("filename"), bp::arg("tag_name")), "Saves *this inside a XML file.")
        .def("loadFromXML", &loadXML, (bp::arg("self"), bp::arg("filename"), bp::arg("tag_name")),
             "Loads *this from a XML file.")
        .def("saveToBinary", &saveBinary<const std::string>, (bp::arg("self"), bp::arg("filename")),
             "Saves *this inside a binary file.")
        .def("loadFromBinary", &loadBinary<const std::string>, (bp::arg("self"), bp::arg("filename")),
             "Loads *this from a binary file.")
        .def("saveToBinary", &saveBinary<StreamBuffer>, (bp::arg("self"), bp::arg("buffer")),
             "Saves *this inside a binary buffer.")
        .def("loadFromBinary", &loadBinary<StreamBuffer>, (bp::arg("self"), bp::arg("buffer")),
             "Loads *this from a binary buffer.")
        .def("saveToBinary", &saveBinary<StaticBuffer>, (bp::arg("self"), bp::arg("buffer")),
             "Saves *this inside a static binary buffer.")
        .def("loadFromBinary", &loadBinary<StaticBuffer>, (bp::arg("self"), bp::arg("buffer")),
             "Loads *this from a static binary buffer.");
    // Without this call Boost.Python refuses to pickle instances of the class. The argument true
    // makes it accept instances that carry attributes set from Python, which would raise an error
    // otherwise.
    cl.enable_pickling_(true);
    // These three names are what the pickling support of Boost.Python looks up: the first gives
    // the constructor arguments, the second the state, and the third restores it.
    cl.def("__getinitargs__", &getinitargs).def("__getstate__", &getstate).def("__setstate__", &setstate);

    // The four buffer functions of the submodule "serialization".
    bp::scope current;
    // As long as this object lives, bp::def adds to the submodule. Its destructor at the end of
    // visit restores the previous scope, so later registrations land where they did before.
    bp::scope in_submodule(getOrAddSubmodule("serialization"));
    // The same function templates as the methods, so loading through the submodule also leaves the
    // object unchanged on failure. Here the object is the first ordinary argument.
    bp::def("loadFromBinary", &loadBinary<StreamBuffer>, (bp::arg("object"), bp::arg("stream_buffer")),
            "Load an object from a binary buffer.");
    bp::def("saveToBinary", &saveBinary<StreamBuffer>, (bp::arg("object"), bp::arg("stream_buffer")),
            "Save an object to a binary buffer.");
    bp::def("loadFromBinary", &loadBinary<StaticBuffer>, (bp::arg("object"), bp::arg("static_buffer")),
            "Load an object from a static binary buffer.");
    bp::def("saveToBinary", &saveBinary<StaticBuffer>, (bp::arg("object"), bp::arg("static_buffer")),
            "Save an object to a static binary buffer.");
  }
};

// --- material variant ---------------------------------------------------------------------------------------

/// A material variant as a new instance of its alternative's class, holding a copy.
struct MaterialToPython {
  // The templated call operator covers each alternative of the variant, so a new material class
  // needs no new code here, only a Python class of its own.
  struct Visitor : boost::static_visitor<PyObject*> {
    template <typename Material>
    PyObject* operator()(const Material& material) const {
      // The temporary bp::object gives up its reference when it goes out of scope; incref leaves
      // one for the caller, as a to-Python converter must return a new reference. The conversion
      // raises an error if the class of the alternative has not been registered by then.
      return bp::incref(bp::object(material).ptr());
    }
  };
  static PyObject* convert(const GeometryMaterial& material) { return boost::apply_visitor(Visitor(), material); }
};

void registerMaterialConversions() {
  // A second to-Python converter for the same type makes Boost.Python warn, hence the test.
  if (!vexil::hasToPython<GeometryMaterial>()) bp::to_python_converter<GeometryMaterial, MaterialToPython>();
  // With these two conversions, arguments declared as const GeometryMaterial&, as in
  // setMeshMaterial and the constructors, accept an instance of either material class.
  bp::implicitly_convertible<GeometryNoMaterial, GeometryMaterial>();
  bp::implicitly_convertible<GeometryPhongMaterial, GeometryMaterial>();
}

// --- GeometryObject properties -------------------------------------------------------------------------------

bp::object getMeshScale(bp::back_reference<GeometryObject&> self) {
  // The array refers to the member inside this object, so the Python object is passed too, as the
  // owner to keep alive.
  return memberToNumpy<Eigen::Vector3d>(self, self.get().meshScale, true);
}
// Vector3d has a fixed size and stores its three numbers inside the object. The assignment
// overwrites them where they are, so no views need detaching here, nor in setMeshColor.
void setMeshScale(GeometryObject& self, const Eigen::Vector3d& value) { self.meshScale = value; }
bp::object getMeshColor(bp::back_reference<GeometryObject&> self) {
  return memberToNumpy<Eigen::Vector4d>(self, self.get().meshColor, true);
}
void setMeshColor(GeometryObject& self, const Eigen::Vector4d& value) { self.meshColor = value; }
// Returns the shared pointer, not a copy of the geometry: changes made to the result in Python are
// seen by each geometry object that shares it. An empty pointer becomes None.
GeometryPtr getGeometry(const GeometryObject& self) { return self.geometry; }
// Makes this object share the given geometry; None is accepted and empties the pointer. To get a
// geometry of its own, an object has to come from clone.
void setGeometry(GeometryObject& self, const GeometryPtr& geometry) { self.geometry = geometry; }
std::string getName(const GeometryObject& self) { return self.name; }
void setName(GeometryObject& self, const std::string& value) { self.name = value; }
JointIndex getParentJoint(const GeometryObject& self) { return self.parentJoint; }
void setParentJoint(GeometryObject& self, JointIndex value) { self.parentJoint = value; }
FrameIndex getParentFrame(const GeometryObject& self) { return self.parentFrame; }
void setParentFrame(GeometryObject& self, FrameIndex value) { self.parentFrame = value; }
// Refers to the member in place, so changing the returned placement changes the geometry object.
bp::object getPlacement(bp::back_reference<GeometryObject&> self) {
  return memberReference<GeometryObject>(self, self.get().placement);
}
// Overwrites the member in place, so a placement read earlier shows the new value.
void setPlacement(GeometryObject& self, const SE3& value) { self.placement = value; }
std::string getMeshPath(const GeometryObject& self) { return self.meshPath; }
void setMeshPath(GeometryObject& self, const std::string& value) { self.meshPath = value; }
bool getOverrideMaterial(const GeometryObject& self) { return self.overrideMaterial; }
void setOverrideMaterial(GeometryObject& self, bool value) { self.overrideMaterial = value; }
std::string getMeshTexturePath(const GeometryObject& self) { return self.meshTexturePath; }
void setMeshTexturePath(GeometryObject& self, const std::string& value) { self.meshTexturePath = value; }
bool getDisableCollision(const GeometryObject& self) { return self.disableCollision; }
void setDisableCollision(GeometryObject& self, bool value) { self.disableCollision = value; }

/// The material in place (a member proxy: it follows the geometry object where it is, and refuses a
/// material that has changed kind since).
bp::object getMeshMaterial(bp::back_reference<GeometryObject&> self) {
  return alternativeReference(self, self.get().meshMaterial);
}
/// Same alternative: the fields are copied in place, so material objects read before stay attached. Another
/// kind takes the place of the old one: the views of its fields keep a copy of their values.
void setMeshMaterial(GeometryObject& self, const GeometryMaterial& material) {
  // Has to precede the assignment: going from GeometryPhongMaterial to GeometryNoMaterial, for
  // example, destroys the two color vectors, and views of them would be left on dead storage.
  detachMaterialViews(self, material);
  self.meshMaterial = material;
}

GeometryObject clone(const GeometryObject& self) { return self.clone(); }

// --- constructors ---------------------------------------------------------------------------------------------

typedef bp::optional<std::string, const Eigen::Vector3d&, bool, const Eigen::Vector4d&, std::string,
                     const GeometryMaterial&>
    OptionalMeshArguments;

// bp::optional turns each init into seven constructors, with zero to six of the trailing mesh
// arguments. The full form thus takes 5 to 11 arguments and the reduced one 4 to 10, not counting
// self; omitted ones get the defaults of the C++ constructor.
void defGeometryObjectConstructors(bp::class_<GeometryObject>& cl) {
  cl.def(bp::init<std::string, JointIndex, FrameIndex, const SE3&, GeometryPtr, OptionalMeshArguments>(
      (bp::arg("self"), bp::arg("name"), bp::arg("parent_joint"), bp::arg("parent_frame"), bp::arg("placement"),
       bp::arg("collision_geometry"), bp::arg("mesh_path"), bp::arg("mesh_scale"), bp::arg("override_material"),
       bp::arg("mesh_color"), bp::arg("mesh_texture_path"), bp::arg("mesh_material")),
      "Full constructor of a GeometryObject."));
  // The third argument separates this form from the full one: a placement here, an integer frame
  // index there.
  cl.def(bp::init<std::string, JointIndex, const SE3&, GeometryPtr, OptionalMeshArguments>(
      (bp::arg("self"), bp::arg("name"), bp::arg("parent_joint"), bp::arg("placement"), bp::arg("collision_geometry"),
       bp::arg("mesh_path"), bp::arg("mesh_scale"), bp::arg("override_material"), bp::arg("mesh_color"),
       bp::arg("mesh_texture_path"), bp::arg("mesh_material")),
      "Reduced constructor of a GeometryObject. This constructor does not require to specify the parent frame "
      "index."));
  // The older orders. The keyword list of the older full form has one entry less than its positions (the last
  // two names are fused), as it always had: keyword calls never select it, positional calls do.
  cl.def(bp::init<std::string, FrameIndex, JointIndex, GeometryPtr, const SE3&, OptionalMeshArguments>(
             (bp::arg("self"), bp::arg("name"), bp::arg("parent_frame"), bp::arg("parent_joint"),
              bp::arg("collision_geometry"), bp::arg("placement"), bp::arg("mesh_path"), bp::arg("mesh_scale"),
              bp::arg("override_material"), bp::arg("mesh_color"), bp::arg("mesh_texture_pathmesh_material")),
             "Deprecated. Full constructor of a GeometryObject.")[deprecated_function<>()]);
  // Differs from the current reduced form in the order of geometry and placement. Boost.Python
  // tries later definitions first, so this one is tried before it, and the types reject it: in
  // GeometryObject("a", 1, M, shape) the placement M does not convert to a geometry pointer, and
  // the search goes on.
  cl.def(bp::init<std::string, JointIndex, GeometryPtr, const SE3&, OptionalMeshArguments>(
             (bp::arg("self"), bp::arg("name"), bp::arg("parent_joint"), bp::arg("collision_geometry"),
              bp::arg("placement"), bp::arg("mesh_path"), bp::arg("mesh_scale"), bp::arg("override_material"),
              bp::arg("mesh_color"), bp::arg("mesh_texture_path"), bp::arg("mesh_material")),
             "Deprecated. Reduced constructor of a GeometryObject. This constructor does not require to specify the "
             "parent frame index.")[deprecated_function<>()]);
  // Being defined last, it is tried first, and calls whose single argument is not a GeometryObject
  // fall through to the other forms.
  cl.def(bp::init<const GeometryObject&>((bp::arg("self"), bp::arg("otherGeometryObject")),
                                         "Copy constructor"));
}

void exposeGeometryObjectClass() {
  // A true result skips the material conversions too, as they are registered further down in this
  // function.
  if (linkRegisteredClass<GeometryObject>()) return;
  bp::class_<GeometryObject> cl(
      "GeometryObject",
      "A wrapper on a collision geometry including its parent joint, parent frame, placement in parent joint's "
      "frame.\n\n",
      bp::no_init);
  registerMaterialConversions();
  defGeometryObjectConstructors(cl);
  // Strings, numbers and flags are returned as copies, while the scale, color, placement and
  // material getters refer to the object. staticmethod has to follow the def of CreateCapsule,
  // since it looks up the name in the class and wraps what it finds.
  cl.add_property("meshScale", &getMeshScale, &setMeshScale, "Scaling parameter of the mesh.")
      .add_property("meshColor", &getMeshColor, &setMeshColor, "Color rgba of the mesh.")
      .add_property("geometry", &getGeometry, &setGeometry,
                    "The QUIB CollisionGeometry associated to the given GeometryObject.")
      .add_property("name", &getName, &setName, "Name associated to the given GeometryObject.")
      .add_property("parentJoint", &getParentJoint, &setParentJoint, "Index of the parent joint.")
      .add_property("parentFrame", &getParentFrame, &setParentFrame, "Index of the parent frame.")
      .add_property("placement", &getPlacement, &setPlacement, "Position of geometry object in parent joint's frame.")
      .add_property("meshPath", &getMeshPath, &setMeshPath, "Path to the mesh file.")
      .add_property("overrideMaterial", &getOverrideMaterial, &setOverrideMaterial,
                    "Boolean that tells whether material information is stored inside the given GeometryObject.")
      .add_property("meshTexturePath", &getMeshTexturePath, &setMeshTexturePath, "Path to the mesh texture file.")
      .add_property("disableCollision", &getDisableCollision, &setDisableCollision,
                    "If true, no collision or distance check will be done between the Geometry and any other "
                    "geometry.")
      .def("clone", &clone, bp::arg("self"),
           "Perform a deep copy of this. It will create a copy of the underlying QUIB geometry.")
      .add_property("meshMaterial", &getMeshMaterial, &setMeshMaterial,
                    "Material associated to the mesh (applied only if overrideMaterial is True)")
      .def(bp::self == bp::self)
      .def(bp::self != bp::self)
      .def("CreateCapsule", &GeometryObject::CreateCapsule)
      .staticmethod("CreateCapsule")
      .def(defCopyable<GeometryObject>())
      .def(defAddress<GeometryObject>())
      .def(GeometryObjectArchives());
}

// --- CollisionObject --------------------------------------------------------------------------------------------

const GeometryPtr& requireGeometry(const GeometryPtr& geometry) {
  // None arrives as an empty shared pointer. It is rejected here, before a CollisionObject is
  // built on it.
  if (!geometry) {
    PyErr_SetString(PyExc_TypeError, "CollisionObject: collision_geometry must be a collision geometry, not None.");
    bp::throw_error_already_set();
  }
  // Returns the very reference it was given, so the check can stand inside the argument list of
  // make_shared.
  return geometry;
}

// make_constructor needs a function that returns a smart pointer; the shared_ptr becomes the
// holder of the Python instance and so matches the held type of the class.
std::shared_ptr<CollisionObject> makeCollisionObject(const GeometryPtr& geometry, std::uint64_t index, bool compute) {
  return std::make_shared<CollisionObject>(requireGeometry(geometry), index, compute);
}
// The second argument separates the two constructors: CollisionObject(shape, 3) sets an index,
// CollisionObject(shape, M) with an SE3 sets a placement.
std::shared_ptr<CollisionObject> makePlacedCollisionObject(const GeometryPtr& geometry, const SE3& placement,
                                                           std::uint64_t index, bool compute) {
  return std::make_shared<CollisionObject>(requireGeometry(geometry), placement, index, compute);
}

void exposeCollisionObjectClass() {
  if (linkRegisteredClass<CollisionObject>()) return;
  // The class derives from the collision module's: without that module loaded first there is no base to
  // derive from, and the class is left out.
  const bp::converter::registration* base = bp::converter::registry::query(bp::type_id<ostrel::CollisionObject>());
  // Both tests are needed: query gives null for a type that nothing registered, and a type with
  // converters but no Python class has a null m_class_object. Declaring the base without its class
  // would make Boost.Python raise an error and stop the import; returning lets the remaining
  // registrations go on.
  if (!base || !base->m_class_object) return;
  bp::class_<CollisionObject, std::shared_ptr<CollisionObject>, bp::bases<ostrel::CollisionObject>>(
      "CollisionObject", "A Velkor collision object derived from QUIB CollisionObject.", bp::no_init)
      .def("__init__",
           bp::make_constructor(&makeCollisionObject, bp::default_call_policies(),
                                (bp::arg("collision_geometry"), bp::arg("geometryObjectIndex") = kLargestIndex,
                                 bp::arg("compute_local_aabb") = true)),
           "Constructor")
      .def("__init__",
           bp::make_constructor(&makePlacedCollisionObject, bp::default_call_policies(),
                                (bp::arg("collision_geometry"), bp::arg("placement"),
                                 bp::arg("geometryObjectIndex") = kLargestIndex, bp::arg("compute_local_aabb") = true)),
           "Constructor");
}

// --- materials and the enum -----------------------------------------------------------------------------------

bp::object getEmission(bp::back_reference<GeometryPhongMaterial&> self) {
  // When the material was read from a geometry object, self refers to the material in place, so
  // writing into this array reaches that geometry object.
  return memberToNumpy<Eigen::Vector4d>(self, self.get().meshEmissionColor, true);
}
// The four numbers are overwritten where they are, as in setMeshColor, so arrays read before stay
// valid. setSpecular does the same.
void setEmission(GeometryPhongMaterial& self, const Eigen::Vector4d& value) { self.meshEmissionColor = value; }
bp::object getSpecular(bp::back_reference<GeometryPhongMaterial&> self) {
  return memberToNumpy<Eigen::Vector4d>(self, self.get().meshSpecularColor, true);
}
void setSpecular(GeometryPhongMaterial& self, const Eigen::Vector4d& value) { self.meshSpecularColor = value; }
double getShininess(const GeometryPhongMaterial& self) { return self.meshShininess; }
void setShininess(GeometryPhongMaterial& self, double value) { self.meshShininess = value; }

// Each class is tested on its own, so one that is already registered does not keep the other from
// being defined.
void exposeMaterials() {
  if (!linkRegisteredClass<GeometryNoMaterial>())
    bp::class_<GeometryNoMaterial>("GeometryNoMaterial", bp::init<>()).def(bp::init<const GeometryNoMaterial&>());
  // The three-argument constructor takes its values in the order emission color, specular color,
  // shininess.
  if (!linkRegisteredClass<GeometryPhongMaterial>())
    bp::class_<GeometryPhongMaterial>("GeometryPhongMaterial", bp::init<>())
        .def(bp::init<const GeometryPhongMaterial&>())
        .def(bp::init<Eigen::Vector4d, Eigen::Vector4d, double>())
        .add_property("meshEmissionColor", &getEmission, &setEmission, "RGBA emission (ambient) color value of the mesh")
        .add_property("meshSpecularColor", &getSpecular, &setSpecular, "RGBA specular value of the mesh")
        .add_property("meshShininess", &getShininess, &setShininess,
                      "Shininess associated to the specular lighting model (between 0 and 1)");
}

}  // namespace expose_geometry_object

void exposeGeometryObject() {
  using namespace expose_geometry_object;
  // The material classes may come after the class that uses them, because Boost.Python looks up
  // converters when a property or constructor is called, not when it is defined.
  exposeGeometryObjectClass();
  exposeCollisionObjectClass();
  exposeMaterials();
  // export_values also puts VISUAL and COLLISION into the enclosing module. The submodule scope
  // opened while the archives were registered has ended by now, so they do not land there.
  if (!linkRegisteredClass<GeometryType>())
    bp::enum_<GeometryType>("GeometryType").value("VISUAL", VISUAL).value("COLLISION", COLLISION).export_values();
}

}  // namespace python
}  // namespace velkor
