// Thin instances: results of the complex and 64-bit integer sparse products, and the index
// vectors (int, long) that sparse-matrix methods take as arguments.
#include "matrices_densevector_members.h"

namespace ORVANE {
namespace Matrix {
OV_INSTANTIATE_THIN_DENSE_VECTOR(std::complex<double>)
OV_INSTANTIATE_THIN_DENSE_VECTOR(OvInt64)
OV_INSTANTIATE_THIN_DENSE_VECTOR(int)
OV_INSTANTIATE_THIN_DENSE_VECTOR(long)
}  // namespace Matrix
}  // namespace ORVANE
