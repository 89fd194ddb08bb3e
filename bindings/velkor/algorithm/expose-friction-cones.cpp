// CoulombFrictionCone, DualCoulombFrictionCone and their vector classes.
#include <boost/python.hpp>

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/algorithm/friction-cones.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_friction_cones {

// Fixed three-component vectors, matching the 3d cones.
typedef Eigen::Vector3d Vector3;

// A free function with fixed argument types gives Boost.Python one plain address to bind for
// either cone class, whatever form the member itself has.
template <typename Cone>
bool isInside(const Cone& self, const Vector3& f, double tolerance) {
  return self.isInside(f, tolerance);
}
template <typename Cone>
Vector3 project(const Cone& self, const Vector3& f) {
  return self.project(f);
}
// Takes CoulombFrictionCone only, not a template like project, and is registered for that class
// alone, as are the next two wrappers. R holds one weight per component of f.
Vector3 weightedProject(const CoulombFrictionCone& self, const Vector3& f, const Vector3& R) {
  return self.weightedProject(f, R);
}
Vector3 normalCorrection(const CoulombFrictionCone& self, const Vector3& v) { return self.computeNormalCorrection(v); }
Vector3 radialProjection(const CoulombFrictionCone& self, const Vector3& f) { return self.computeRadialProjection(f); }

/// A cone pickles as its coefficient, so that vectors of cones pickle too.
template <typename Cone>
struct ConePickle : bp::pickle_suite {
  // Unpickling calls the class with this tuple, so both cones must keep a constructor that takes
  // one number. A cone with mu = 0.5 gives (0.5,) and is rebuilt from 0.5; any state added beside
  // mu would be lost unless it is put here too.
  static bp::tuple getinitargs(const Cone& self) { return bp::make_tuple(self.mu); }
};

/// The members both cone classes share.
template <typename Cone, typename Class>
void defConeMembers(Class& cl, const char* vector_name) {
  // vector_name changes only the Python keyword, "f" for one cone and "v" for the other, so
  // callers write isInside(f=..., tolerance=...) or isInside(v=..., tolerance=...). The tolerance
  // has no default.
  cl.def(bp::init<const Cone&>((bp::arg("self"), bp::arg("other")), "Copy constructor"))
      .def_readwrite("mu", &Cone::mu, "Friction coefficient.")
      .def("isInside", &isInside<Cone>, (bp::arg("self"), bp::arg(vector_name), bp::arg("tolerance")),
           "Check whether a vector x lies within the cone.");
}

}  // namespace expose_friction_cones

void exposeFrictionCones() {
  using namespace expose_friction_cones;
  {
    // The alias is local to its block, so the same name can stand for the other cone type in the
    // second one.
    typedef CoulombFrictionCone Cone;
    bp::class_<Cone> cl("CoulombFrictionCone", "3d Coulomb friction cone.\n",
                        bp::init<double>((bp::arg("self"), bp::arg("mu")), "Default constructor"));
    defConeMembers<Cone>(cl, "f");
    // staticmethod("dim") has to come after the def of "dim", which it looks up and wraps. The
    // class that dual returns may be registered later, since Boost.Python finds the converter when
    // the call is made.
    cl.def("project", &project<Cone>, (bp::arg("self"), bp::arg("f")),
           "Normal projection of a vector f onto the cone.")
        .def("weightedProject", &weightedProject, (bp::arg("self"), bp::arg("f"), bp::arg("R")),
             "Weighted projection of a vector f onto the cone.")
        .def("computeNormalCorrection", &normalCorrection, (bp::arg("self"), bp::arg("v")),
             "Compute the complementary shift associted to the Coulomb friction cone for complementarity "
             "satisfaction in complementary problems.")
        .def("computeRadialProjection", &radialProjection, (bp::arg("self"), bp::arg("f")),
             "Compute the radial projection associted to the Coulomb friction cone.")
        .def("dual", &Cone::dual, bp::arg("self"), "Returns the dual cone associated to this")
        .def("dim", &Cone::dim, "Returns the dimension of the cone.")
        .staticmethod("dim")
        .def(bp::self == bp::self)
        .def(bp::self != bp::self)
        .def(defCopyable<Cone>())
        .def_pickle(ConePickle<Cone>());
    // The cone class is registered by now, so the element type is known when its vector class is
    // exposed.
    exposeStdVector<CoulombFrictionConeVector>("StdVec_CoulombFrictionCone", "");
  }
  {
    typedef DualCoulombFrictionCone Cone;
    bp::class_<Cone> cl("DualCoulombFrictionCone", "Dual cone of the 3d Coulomb friction cone.\n",
                        bp::init<double>((bp::arg("self"), bp::arg("mu")), "Default constructor"));
    defConeMembers<Cone>(cl, "v");
    // This cone gets neither the weighted projection nor the two corrections, whose wrappers
    // accept only CoulombFrictionCone.
    cl.def("project", &project<Cone>, (bp::arg("self"), bp::arg("v")), "Project a vector v onto the cone.")
        .def("dual", &Cone::dual, bp::arg("self"), "Returns the dual cone associated to this.")
        .def("dim", &Cone::dim, "Returns the dimension of the cone.")
        .staticmethod("dim")
        .def(bp::self == bp::self)
        .def(bp::self != bp::self)
        .def(defCopyable<Cone>())
        .def_pickle(ConePickle<Cone>());
    exposeStdVector<DualCoulombFrictionConeVector>("StdVec_DualCoulombFrictionCone", "");
  }
}

}  // namespace python
}  // namespace velkor
