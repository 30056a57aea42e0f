// OvDenseMatrix<double>: every method; and the double dense vector's outer product.
#include "matrices_densematrix_members.h"

namespace ORVANE {
namespace Matrix {
template class OvDenseMatrixI<double>;
template class OvDenseMatrix<double>;
template OvDenseMatrix<double> OvDenseVector<double>::CrossProduct(const OvDenseVector<double>&) const;
}  // namespace Matrix
}  // namespace ORVANE
