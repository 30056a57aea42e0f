// Thin instances <float, OvInt64> and <int, OvInt64>: what the coordinate matrix's block print
// needs (array constructor, destructor, interface operations, non-const element access).
#include "matrices_csr_members.h"

namespace ORVANE {
namespace Matrix {
OV_INSTANTIATE_THIN_CSR_MATRIX(float, OvInt64)
OV_INSTANTIATE_THIN_CSR_MATRIX(int, OvInt64)
}  // namespace Matrix
}  // namespace ORVANE
