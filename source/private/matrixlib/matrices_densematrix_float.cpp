// OvDenseMatrix<float>: every method; and the float dense vector's outer product.
#include "matrices_densematrix_members.h"

namespace ORVANE {
namespace Matrix {
template class OvDenseMatrixI<float>;
template class OvDenseMatrix<float>;
template OvDenseMatrix<float> OvDenseVector<float>::CrossProduct(const OvDenseVector<float>&) const;
}  // namespace Matrix
}  // namespace ORVANE
