// Test-only module: binds small functions over every converted dense type and the binding helpers, so
// that the tests exercise the conversions exactly as bound functions of the modules meet them.
#include <boost/python.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "bindings/velkor/utils/optional.hpp"
#include "bindings/velkor/utils/path.hpp"
#include "bindings/velkor/utils/reference-frame-default.hpp"
#include "bindings/velkor/utils/submodule.hpp"
#include "velkor/fwd.hpp"
#include "vexil/module.hpp"
#include "vexil/reinit.hpp"
#include "vexil/tracked-views.hpp"
#include "vexil/vexil.hpp"

namespace bp = boost::python;

namespace {

template <typename MatType>
MatType& stored() {
  static MatType value = [] {
    MatType m;
    if (MatType::RowsAtCompileTime == Eigen::Dynamic || MatType::ColsAtCompileTime == Eigen::Dynamic)
      m.resize(MatType::RowsAtCompileTime == Eigen::Dynamic ? 4 : MatType::RowsAtCompileTime,
               MatType::ColsAtCompileTime == Eigen::Dynamic ? 2 : MatType::ColsAtCompileTime);
    for (Eigen::Index k = 0; k < m.size(); ++k) m.data()[k] = static_cast<typename MatType::Scalar>(k + 1);
    return m;
  }();
  return value;
}

/// Functions over one dense type, named <name>_<label>.
template <typename MatType, typename Stride = typename vexil::DefaultRefStride<MatType>::type>
void exposeDense(const std::string& label) {
  typedef Eigen::Ref<MatType, 0, Stride> RefType;
  typedef Eigen::Ref<const MatType, 0, Stride> ConstRefType;
  typedef typename MatType::Scalar Scalar;
  auto name = [&](const char* what) { return std::string(what) + "_" + label; };

  // value in, value out
  bp::def(name("echo").c_str(), +[](const MatType& m) -> MatType { return m; });
  // through the Eigen base classes
  bp::def(name("echo_base").c_str(), +[](const Eigen::MatrixBase<MatType>& m) -> MatType { return m; });
  bp::def(name("echo_eigenbase").c_str(), +[](const Eigen::EigenBase<MatType>& m) -> MatType { return m.derived(); });
  bp::def(name("echo_plainbase").c_str(),
          +[](const Eigen::PlainObjectBase<MatType>& m) -> MatType { return m.derived(); });
  // the shape the function received: (rows, cols)
  bp::def(name("shape").c_str(), +[](const MatType& m) { return bp::make_tuple(m.rows(), m.cols()); });
  // modifiable reference: multiplies every coefficient by `factor` in place; returns the address it saw
  bp::def(name("scale").c_str(), +[](RefType r, Scalar factor) {
    r *= factor;
    return reinterpret_cast<std::size_t>(r.data());
  });
  // modifiable reference: sets coefficient k (in storage order of the native type) to k + 1
  bp::def(name("fill").c_str(), +[](RefType r) {
    for (Eigen::Index j = 0; j < r.cols(); ++j)
      for (Eigen::Index i = 0; i < r.rows(); ++i)
        r(i, j) = static_cast<Scalar>(MatType::IsRowMajor ? i * r.cols() + j + 1 : j * r.rows() + i + 1);
  });
  // constant reference: returns the address it saw and the coefficients as a value
  bp::def(name("const_ref").c_str(),
          +[](ConstRefType r) { return bp::make_tuple(reinterpret_cast<std::size_t>(r.data()), MatType(r)); });
  // references returned to Python, over a static matrix (views need no owner)
  bp::def(name("stored").c_str(), +[]() -> RefType { return RefType(stored<MatType>()); });
  bp::def(name("stored_const").c_str(), +[]() -> ConstRefType { return ConstRefType(stored<MatType>()); });
  bp::def(name("stored_value").c_str(), +[]() -> MatType { return stored<MatType>(); });
  bp::def(name("stored_address").c_str(), +[]() { return reinterpret_cast<std::size_t>(stored<MatType>().data()); });
}

/// The matrix of type MatType and the given size whose coefficient (i, j) is 10 i + j.
template <typename MatType>
MatType indexPattern(Eigen::Index rows, Eigen::Index cols) {
  MatType m(rows, cols);
  for (Eigen::Index i = 0; i < rows; ++i)
    for (Eigen::Index j = 0; j < cols; ++j) m(i, j) = static_cast<typename MatType::Scalar>(10 * i + j);
  return m;
}

/// The bridge's two copies of a matrix into NumPy, fed with a block of indexPattern(rows, cols): into a new
/// array (`block_copy`), and into an existing array of the block's shape (`block_into`). A block's memory
/// is dense only when it spans whole columns of a column-major matrix or whole rows of a row-major one.
template <typename MatType>
void exposeBlockCopies(const std::string& label) {
  bp::def(("block_copy_" + label).c_str(),
          +[](Eigen::Index rows, Eigen::Index cols, Eigen::Index r0, Eigen::Index c0, Eigen::Index nr, Eigen::Index nc) {
            const MatType m = indexPattern<MatType>(rows, cols);
            PyArrayObject* array = vexil::newArrayFromMatrix<MatType>(m.block(r0, c0, nr, nc));
            return bp::object(bp::handle<>(reinterpret_cast<PyObject*>(array)));
          });
  bp::def(("block_into_" + label).c_str(), +[](bp::object array, Eigen::Index rows, Eigen::Index cols, Eigen::Index r0,
                                                Eigen::Index c0, Eigen::Index nr, Eigen::Index nc) {
    if (!vexil::call_PyArray_Check(array.ptr())) throw std::invalid_argument("an array");
    const MatType m = indexPattern<MatType>(rows, cols);
    vexil::copyMatrixToNumpy<MatType>(m.block(r0, c0, nr, nc), reinterpret_cast<PyArrayObject*>(array.ptr()));
  });
}

/// A first registration of velkor::ReferenceFrame, to check that the dynamics module links to it.
void registerReferenceFrame() {
  bp::scope within(bp::import("vexil_probe"));
  bp::enum_<velkor::ReferenceFrame>("ReferenceFrame")
      .value("WORLD", velkor::WORLD)
      .value("LOCAL", velkor::LOCAL)
      .value("LOCAL_WORLD_ALIGNED", velkor::LOCAL_WORLD_ALIGNED);
}

}  // namespace

void initProbe() {
  vexil::enableVexil();
  // The dynamics module's own fixed-size types.
  exposeDense<Eigen::Matrix<double, 1, 1>>("1x1");
  exposeDense<Eigen::Matrix<double, 6, 6>>("6x6");
  exposeDense<Eigen::Matrix<double, 6, 1>>("6x1");
  exposeDense<Eigen::Matrix<double, 7, 1>>("7x1");
  exposeDense<Eigen::Matrix<double, 6, Eigen::Dynamic>>("6xN");
  exposeDense<Eigen::Matrix<double, 3, Eigen::Dynamic>>("3xN");
  // The bridge's types.
  exposeDense<Eigen::MatrixXd>("MatrixXd");
  exposeDense<Eigen::VectorXd>("VectorXd");
  exposeDense<vexil::VectorXb>("VectorXb");
  exposeDense<Eigen::Vector3d>("Vector3d");
  exposeDense<Eigen::Vector4d>("Vector4d");
  exposeDense<Eigen::Matrix3d>("Matrix3d");
  exposeDense<vexil::MatrixXld>("MatrixXld");
  exposeDense<vexil::MatrixX3d>("MatrixX3d");
  exposeDense<vexil::MatrixX3l>("MatrixX3l");
  exposeBlockCopies<Eigen::MatrixXd>("MatrixXd");
  exposeBlockCopies<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>("RowMatrixXd");

  bp::def("optional_vector", +[](boost::optional<Eigen::VectorXd> v) -> bp::object {
    if (!v) return bp::object();
    return bp::object(*v);
  });
  bp::def("optional_ref", +[](boost::optional<Eigen::Ref<Eigen::VectorXd>> v) -> bp::object {
    if (!v) return bp::object();
    v->setConstant(7.);
    return bp::object(v->size());
  });
  bp::def("optional_const_ref", +[](boost::optional<Eigen::Ref<const Eigen::VectorXd>> v) -> bp::object {
    if (!v) return bp::object();
    return bp::object(v->sum());
  });
  bp::def("optional_vector_result", +[](bool engaged) -> boost::optional<Eigen::VectorXd> {
    if (!engaged) return boost::none;
    return Eigen::VectorXd(Eigen::VectorXd::Constant(2, 3.));
  });
  bp::def("string_list", +[](const std::vector<std::string>& v) {
    bp::list out;
    for (const auto& s : v) out.append(s);
    return out;
  });
  bp::def("frame_value", +[](velkor::ReferenceFrame rf) { return static_cast<int>(rf); });
  // A keyword default needs the enum's converter, which exists only when the dynamics module came first.
  if (vexil::hasToPython<velkor::ReferenceFrame>())
    bp::def("frame_default", +[](velkor::ReferenceFrame rf) { return static_cast<int>(rf); },
            (velkor::python::setReferenceFrameDefault(bp::arg("reference_frame"), velkor::LOCAL)));
  bp::def("path_to_string", &velkor::python::pathToString, (bp::arg("obj")));
  bp::def("path_list_to_strings", +[](const bp::object& obj) {
    bp::list out;
    for (const auto& s : velkor::python::pathListToStrings(obj)) out.append(s);
    return out;
  });
  bp::def("current_scope_name", &velkor::python::getCurrentScopeName);
  // getOrAddSubmodule with `parent` as the current scope
  bp::def("add_submodule", +[](bp::object parent, const std::string& name) {
    bp::scope within(parent);
    return velkor::python::getOrAddSubmodule(name);
  });
  bp::def("bool_vector", +[]() {
    static vexil::VectorXb v = (vexil::VectorXb(4) << true, false, true, false).finished();
    return vexil::NumpyType::make(vexil::newArrayFromReference<vexil::VectorXb>(v, true));
  });
  bp::def("register_reference_frame", &registerReferenceFrame);
  bp::def("throw_index", +[](long i, long lo, long hi) { throw vexil::ExceptionIndex(i, lo, hi); });
  bp::def("tracked_view_count", &vexil::trackedViewCount);
  bp::def("retired_value_count", &vexil::retiredValueCount);
  // Keyword lists that name the last arguments only: completed at the end of the module body.
  bp::def("trailing_keywords", +[](int a, int b, int c) { return 100 * a + 10 * b + c; }, (bp::arg("b"), bp::arg("c")));
  // A function (a, b) whose list names `b` as given and is not completed yet: it is completed where it is
  // registered (set on a class, or passed to complete_module_keywords).
  bp::def("uncompleted_function", +[](const std::string& keyword) {
    return bp::make_function(+[](bp::object a, int b) { return bp::make_tuple(a, b); }, bp::default_call_policies(),
                             bp::arg(keyword.c_str()));
  });
  bp::def("complete_module_keywords", +[](bp::object module) {
    if (!vexil::completeModuleKeywordNames(module.ptr())) bp::throw_error_already_set();
  });
}

VEXIL_PYTHON_MODULE(vexil_probe, initProbe)
