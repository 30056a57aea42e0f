// The sparse matrix interface, instantiated (vtable and type information exported) for every
// value and index type of the library's sparse classes.
#include "OvSparseMatrixI.h"

namespace ORVANE {
namespace Matrix {

template class OvSparseMatrixI<float, int>;
template class OvSparseMatrixI<double, int>;
template class OvSparseMatrixI<float, long>;
template class OvSparseMatrixI<double, long>;
template class OvSparseMatrixI<double, OvInt64>;
template class OvSparseMatrixI<std::complex<double>, int>;
template class OvSparseMatrixI<float, OvInt64>;
template class OvSparseMatrixI<OvInt64, OvInt64>;
template class OvSparseMatrixI<int, OvInt64>;

}  // namespace Matrix
}  // namespace ORVANE
