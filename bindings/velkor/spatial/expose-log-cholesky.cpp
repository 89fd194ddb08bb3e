// The class `LogCholeskyParameters` and the vector class `StdVec_Inertia` with its buffer functions.
#include <boost/python.hpp>

#include "bindings/velkor/fwd.hpp"
#include "bindings/velkor/serialization/buffer-serialization.hpp"
#include "bindings/velkor/utils/cast-constructor.hpp"
#include "bindings/common/copyable.hpp"
#include "bindings/common/member-views.hpp"
#include "bindings/velkor/utils/instance-dict-pickle.hpp"
#include "bindings/velkor/utils/printable.hpp"
#include "bindings/common/std-vector.hpp"
#include "velkor/serialization/inertia.hpp"
#include "velkor/spatial/pseudo-inertia.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_log_cholesky {

typedef LogCholeskyParameters::Vector10 Vector10;

// The instance takes ownership of the returned pointer through make_constructor. The argument has
// a run-time length while the stored member is a Vector10, so ten values are expected.
LogCholeskyParameters* makeFromVector(const Eigen::VectorXd& parameters) {
  return new LogCholeskyParameters(parameters);
}
// Serves both the parameters property and the plain __array__ overload. To change one entry from
// Python, read the vector, modify a copy and assign it back through setParameters.
Vector10 getParameters(const LogCholeskyParameters& self) { return self.parameters; }
// Replaces the ten values together. The conversions below take self afresh at each call, so they
// follow the new values.
void setParameters(LogCholeskyParameters& self, const Vector10& parameters) { self.parameters = parameters; }
Vector10 toDynamicParameters(const LogCholeskyParameters& self) { return self.toDynamicParameters(); }
PseudoInertia toPseudoInertia(const LogCholeskyParameters& self) { return self.toPseudoInertia(); }
// In the usual log-Cholesky parametrisation, finite parameters give a positive definite
// pseudo-inertia, so no physical check is needed as in the Inertia constructor. Ten zeros give the
// identity pseudo-inertia: mass 1, center of mass at the origin and rotational inertia 2 on the
// diagonal.
Inertia toInertia(const LogCholeskyParameters& self) { return self.toInertia(); }
Eigen::MatrixXd calculateJacobian(const LogCholeskyParameters& self) { return self.calculateJacobian(); }
// Accepts the dtype and copy arguments of NumPy's __array__ protocol without using them, and
// returns the parameters by value.
Vector10 asArrayTyped(const LogCholeskyParameters& self, bp::object /*dtype*/, bp::object /*copy*/) {
  return self.parameters;
}

struct LogCholeskyPickle : InstanceDictPickleSuite {
  // The one-item tuple matches the constructor made from makeFromVector, so loading passes through
  // __init__ again. The copy into Vector10 gives the tuple a value independent of self.
  static bp::tuple getinitargs(const LogCholeskyParameters& self) { return bp::make_tuple(Vector10(self.parameters)); }
};

}  // namespace expose_log_cholesky

void exposeLogCholeskyParameters() {
  using namespace expose_log_cholesky;
  // The chain registers no default constructor, so pickling has to supply the ten values as
  // constructor arguments; an approach like Inertia's, which first creates an empty object, would
  // not work here.
  bp::class_<LogCholeskyParameters>("LogCholeskyParameters",
                                    "This class represents log Cholesky parameters.\n\nSupported operations ...",
                                    bp::no_init)
      .def("__init__",
           bp::make_constructor(&makeFromVector, bp::default_call_policies(), bp::arg("log_cholesky_parameters")),
           "Initialize from log cholesky parameters.")
      .def(bp::init<const LogCholeskyParameters&>((bp::arg("self"), bp::arg("clone")), "Copy constructor"))
      // A copy, read-only so that a write into it raises instead of being lost.
      .add_property("parameters", &getParameters, &setParameters, "Log Cholesky parameters.")
      .def("toDynamicParameters", &toDynamicParameters, bp::arg("self"),
           "Returns the dynamic parameters representation.")
      .def("toPseudoInertia", &toPseudoInertia, bp::arg("self"), "Returns the Pseudo Inertia representation.")
      .def("toInertia", &toInertia, bp::arg("self"), "Returns the Inertia representation.")
      .def("calculateJacobian", &calculateJacobian, bp::arg("self"),
           "Calculates the Jacobian of the log Cholesky parameters.")
      .def("__array__", &getParameters)
      .def("__array__", &asArrayTyped,
           (bp::arg("self"), bp::arg("dtype") = bp::object(), bp::arg("copy") = bp::object()))
      .def_pickle(LogCholeskyPickle())
      .def(defCopyable<LogCholeskyParameters>())
      .def(defPrintable<LogCholeskyParameters>())
      .def(defCast<LogCholeskyParameters>())
      .def(defCastConstructor<LogCholeskyParameters, LogCholeskyParameters>())
      .def(defCastConstructor<LogCholeskyParameters, LogCholeskyParameters>());
}

// Called last by exposeInertia. Both calls take the same vector type, which ties the buffer
// functions to the class StdVec_Inertia.
void exposeStdVecInertia() {
  using namespace expose_log_cholesky;
  exposeStdVector<serialization::StdVecInertia>("StdVec_Inertia", "");
  defBufferSerialization<serialization::StdVecInertia>();
}

}  // namespace python
}  // namespace velkor
