// The joint-space inertia matrix by the composite rigid-body algorithm, in either convention. Models with mimic
// joints are accepted; `data` must have been built for `model`. The result is returned as a full symmetric copy,
// and data.M holds the same matrix.
#include <boost/python.hpp>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "bindings/velkor/algorithm/algorithms.hpp"
#include "bindings/velkor/utils/algorithm-policies.hpp"
#include "bindings/velkor/utils/result-copies.hpp"
#include "velkor/algorithm/crba.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

namespace expose_crba {

typedef Eigen::Ref<const Eigen::VectorXd> VectorView;

/// Copies the strictly upper triangle of the square column-major `M` onto the strictly lower one, by 2 x 2
/// tiles: the two columns of a tile are read whole and interleaved into the two columns of its mirror, where
/// the element-wise transpose reads one element per column of the source.
void mirrorUpperTriangle(Data::MatrixXs& M) {
  const Eigen::Index n = M.rows();
  double* const m = M.data();
  Eigen::Index r0 = 0;
  for (; r0 + 2 <= n; r0 += 2) {
    const double* source = m + r0 * n;  // rows c0, c0 + 1 of columns r0 (and r0 + 1 at source + n)
    double* dest = m + r0;              // rows r0, r0 + 1 of columns c0 (and c0 + 1 at dest + n)
    for (Eigen::Index c0 = 0; c0 < r0; c0 += 2, source += 2, dest += 2 * n) {
#ifdef __SSE2__
      const __m128d first = _mm_loadu_pd(source), second = _mm_loadu_pd(source + n);
      _mm_storeu_pd(dest, _mm_unpacklo_pd(first, second));
      _mm_storeu_pd(dest + n, _mm_unpackhi_pd(first, second));
#else
      dest[0] = source[0], dest[1] = source[n], dest[n] = source[1], dest[n + 1] = source[n + 1];
#endif
    }
    M(r0 + 1, r0) = M(r0, r0 + 1);
  }
  if (r0 < n)
    for (Eigen::Index c = 0; c < r0; ++c) M(r0, c) = M(c, r0);
}

const Data::MatrixXs& crbaWrapper(const Model& model, Data& data, const Eigen::VectorXd& q,
                                  const Convention convention) {
  // Every check first, so that a refused call leaves data.M as it was.
  ::velkor::internal::checkCrbaArguments(model, data, VectorView(q), convention);
  // The strictly lower triangle is overwritten by the mirror: only the part crba leaves unwritten is zeroed.
  data.M.triangularView<Eigen::Upper>().setZero();
  crba(model, data, VectorView(q), convention);
  mirrorUpperTriangle(data.M);
  return data.M;
}

}  // namespace expose_crba

void exposeCrba() {
  using namespace expose_crba;
  // The matrix is copied once, into the returned array, as one block: both triangles are stored.
  bp::def("crba", &crbaWrapper, model_data_checked<return_symmetric_copy>(),
          (bp::arg("model"), bp::arg("data"), bp::arg("q"), bp::arg("convention") = Convention::LOCAL),
          "Computes CRBA, store the result in Data and return it.\nParameters:\n\tmodel: model of the kinematic "
          "tree\n\tdata: data related to the model\n\tq: the joint configuration vector (size model.nq)\n\t "
          "convention: Convention to use");
}

}  // namespace python
}  // namespace velkor
