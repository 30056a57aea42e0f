// OvDenseMatrix<std::complex<float>>: only the result of the complex dense vector's outer
// product, so only destruction and the interface's data, rows and cols are instantiated.
#include "matrices_densematrix_members.h"

namespace ORVANE {
namespace Matrix {
using ComplexF = std::complex<float>;
template class OvDenseMatrixI<ComplexF>;
template OvDenseMatrix<ComplexF>::~OvDenseMatrix();
template const ComplexF* OvDenseMatrix<ComplexF>::data() const;
template ComplexF* OvDenseMatrix<ComplexF>::data();
template OvUInt64 OvDenseMatrix<ComplexF>::rows() const;
template OvUInt64 OvDenseMatrix<ComplexF>::cols() const;
template OvDenseMatrix<ComplexF> OvDenseVector<ComplexF>::CrossProduct(const OvDenseVector<ComplexF>&) const;
}  // namespace Matrix
}  // namespace ORVANE
