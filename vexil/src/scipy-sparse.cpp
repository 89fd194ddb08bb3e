#include "vexil/scipy-sparse.hpp"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "vexil/numpy.hpp"

namespace bp = boost::python;

namespace vexil {

namespace {

[[noreturn]] void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw bp::error_already_set();
}

/// Member `name` of the matrix as a one-dimensional C-ordered array of `dtype`, after checking that its
/// element kind is one of `kinds` (so that float indices are refused rather than truncated).
bp::object memberArray(const bp::object& matrix, const char* name, const char* kinds, const char* dtype) {
  bp::object numpy = bp::import("numpy");
  bp::object array = numpy.attr("asarray")(bp::object(matrix.attr(name)));
  const int ndim = bp::extract<int>(array.attr("ndim"));
  if (ndim != 1)
    raise(PyExc_ValueError, std::string("the sparse matrix's ") + name + " should be one-dimensional, it has " +
                                std::to_string(ndim) + " dimensions");
  const std::string kind = bp::extract<std::string>(array.attr("dtype").attr("kind"));
  if (kind.size() != 1 || std::strchr(kinds, kind[0]) == nullptr)
    raise(PyExc_TypeError, std::string("the sparse matrix's ") + name + " has elements of kind '" + kind +
                               "', expected one of '" + kinds + "'");
  bp::dict options;
  options["dtype"] = dtype;
  return numpy.attr("ascontiguousarray")(*bp::make_tuple(array), **options);
}

template <typename T>
const T* arrayData(const bp::object& array, npy_intp& length) {
  PyArrayObject* a = reinterpret_cast<PyArrayObject*>(array.ptr());
  length = PyArray_DIM(a, 0);
  return static_cast<const T*>(PyArray_DATA(a));
}

bp::object copyToArray(const void* data, npy_intp length, int type_num, std::size_t element_size) {
  PyArrayObject* array = call_PyArray_SimpleNew(1, &length, type_num);
  if (array == nullptr) bp::throw_error_already_set();
  bp::object result{bp::handle<>(reinterpret_cast<PyObject*>(array))};
  if (length > 0) std::memcpy(PyArray_DATA(array), data, std::size_t(length) * element_size);
  return result;
}

struct SparseToPython {
  static PyObject* convert(const SparseMatrixXd& mat) { return bp::incref(sparseToScipy(mat).ptr()); }
};

void* sparseConvertible(PyObject* obj) { return ScipyType::getInstance().isSparse(obj) ? obj : nullptr; }

void sparseConstruct(PyObject* obj, bp::converter::rvalue_from_python_stage1_data* data) {
  void* storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<SparseMatrixXd>*>(data)->storage.bytes;
  SparseMatrixXd mat = sparseFromScipy(obj);  // checked before anything is placed in the storage
  new (storage) SparseMatrixXd(std::move(mat));
  data->convertible = storage;
}

}  // namespace

ScipyType& ScipyType::getInstance() {
  static ScipyType instance;
  return instance;
}

bp::object ScipyType::sparseModule() {
  if (module == nullptr) module = new bp::object(bp::import("scipy.sparse"));
  return *module;
}

bp::object ScipyType::cscType() { return sparseModule().attr("csc_matrix"); }

bool ScipyType::isSparse(PyObject* obj) {
  if (obj == nullptr || obj == Py_None) return false;
  // A SciPy sparse matrix cannot exist before SciPy's sparse module is loaded.
  if (module == nullptr && PyDict_GetItemString(PyImport_GetModuleDict(), "scipy.sparse") == nullptr) return false;
  PyObject* answer = PyObject_CallMethod(sparseModule().ptr(), "issparse", "O", obj);
  if (answer == nullptr) {
    PyErr_Clear();
    return false;
  }
  const int truth = PyObject_IsTrue(answer);
  Py_DECREF(answer);
  if (truth < 0) PyErr_Clear();
  return truth == 1;
}

SparseMatrixXd sparseFromScipy(PyObject* obj) {
  if (!ScipyType::getInstance().isSparse(obj)) raise(PyExc_TypeError, "expected a SciPy sparse matrix");
  const bp::object source{bp::handle<>(bp::borrowed(obj))};
  // A CSC matrix is read as it is, through the checks below. Another compressed format is checked by SciPy
  // itself before SciPy converts it, as its conversion trusts the index arrays.
  bp::object csc = source;
  if (std::string(bp::extract<std::string>(source.attr("format"))) != "csc") {
    bp::object copy = source.attr("copy")();
    if (PyObject_HasAttrString(copy.ptr(), "check_format")) {
      bp::dict full;
      full["full_check"] = true;
      copy.attr("check_format")(*bp::tuple(), **full);
    }
    csc = copy.attr("tocsc")();
  }
  const bp::object shape = csc.attr("shape");
  if (bp::len(shape) != 2) raise(PyExc_ValueError, "the sparse matrix should have two dimensions");
  const long long rows = bp::extract<long long>(shape[0]), cols = bp::extract<long long>(shape[1]);
  if (rows < 0 || cols < 0 || rows > INT_MAX || cols > INT_MAX)
    raise(PyExc_ValueError, "the sparse matrix's shape (" + std::to_string(rows) + ", " + std::to_string(cols) +
                                ") is outside the range of 32-bit indices");

  const bp::object values = memberArray(csc, "data", "biuf", "float64");
  const bp::object indices = memberArray(csc, "indices", "iu", "int64");
  const bp::object indptr = memberArray(csc, "indptr", "iu", "int64");
  npy_intp nvalues = 0, nindices = 0, nptr = 0;
  const double* value = arrayData<double>(values, nvalues);
  const long long* index = arrayData<long long>(indices, nindices);
  const long long* ptr = arrayData<long long>(indptr, nptr);

  // The whole structure is checked before any entry is read.
  if (nptr != cols + 1)
    raise(PyExc_ValueError, "the sparse matrix's indptr has " + std::to_string(nptr) + " entries, expected " +
                                std::to_string(cols + 1) + " (columns + 1)");
  if (ptr[0] != 0) raise(PyExc_ValueError, "the sparse matrix's indptr should start at 0");
  for (long long c = 0; c < cols; ++c)
    if (ptr[c + 1] < ptr[c])
      raise(PyExc_ValueError, "the sparse matrix's indptr decreases at column " + std::to_string(c));
  const long long nnz = ptr[cols];
  if (nnz > nindices || nnz > nvalues)
    raise(PyExc_ValueError, "the sparse matrix's indptr announces " + std::to_string(nnz) + " entries, but indices has " +
                                std::to_string(nindices) + " and data " + std::to_string(nvalues));
  for (long long k = 0; k < nnz; ++k)
    if (index[k] < 0 || index[k] >= rows)
      raise(PyExc_ValueError, "the sparse matrix's row index " + std::to_string(index[k]) + " (entry " +
                                  std::to_string(k) + ") is outside [0, " + std::to_string(rows) + ")");

  std::vector<Eigen::Triplet<double, int>> entries;
  entries.reserve(std::size_t(nnz));
  for (long long c = 0; c < cols; ++c)
    for (long long k = ptr[c]; k < ptr[c + 1]; ++k) entries.emplace_back(int(index[k]), int(c), value[k]);
  SparseMatrixXd mat(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(cols));
  mat.setFromTriplets(entries.begin(), entries.end());  // sorts each column and sums duplicates
  return mat;
}

bp::object sparseToScipy(const SparseMatrixXd& input) {
  SparseMatrixXd compressed;
  const SparseMatrixXd* mat = &input;
  if (!input.isCompressed()) {
    compressed = input;
    compressed.makeCompressed();
    mat = &compressed;
  }
  const npy_intp nnz = npy_intp(mat->nonZeros()), cols = npy_intp(mat->cols());
  const bp::object data = copyToArray(mat->valuePtr(), nnz, NPY_DOUBLE, sizeof(double));
  const bp::object indices = copyToArray(mat->innerIndexPtr(), nnz, NPY_INT32, sizeof(int));
  const bp::object indptr = copyToArray(mat->outerIndexPtr(), cols + 1, NPY_INT32, sizeof(int));
  bp::dict options;
  options["shape"] = bp::make_tuple(mat->rows(), mat->cols());
  return ScipyType::getInstance().cscType()(*bp::make_tuple(bp::make_tuple(data, indices, indptr)), **options);
}

void registerSparseConverters() {
  const bp::converter::registration* reg = bp::converter::registry::query(bp::type_id<SparseMatrixXd>());
  if (reg != nullptr && reg->m_to_python != nullptr) return;
  bp::to_python_converter<SparseMatrixXd, SparseToPython>();
  bp::converter::registry::push_back(&sparseConvertible, &sparseConstruct, bp::type_id<SparseMatrixXd>());
}

}  // namespace vexil
