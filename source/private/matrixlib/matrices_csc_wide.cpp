// OvCSCMatrix instances with 64-bit index arrays and float or double values.
#include "matrices_csc_members.h"

namespace ORVANE {
namespace Matrix {
OV_INSTANTIATE_CSC_MATRIX(double, OvInt64)
OV_INSTANTIATE_CSC_MATRIX(float, OvInt64)
OV_INSTANTIATE_CSR_FROM_CSC(double, OvInt64)
}  // namespace Matrix
}  // namespace ORVANE
