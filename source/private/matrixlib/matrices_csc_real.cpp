// OvCSCMatrix instances with float and double values and 32-bit indices.
#include "matrices_csc_members.h"

namespace ORVANE {
namespace Matrix {
OV_INSTANTIATE_CSC_MATRIX(float, int)
OV_INSTANTIATE_CSC_MATRIX(double, int)
OV_INSTANTIATE_CSC_MATRIX(double, long)
OV_INSTANTIATE_CSR_FROM_CSC(float, int)
OV_INSTANTIATE_CSR_FROM_CSC(double, int)
OV_INSTANTIATE_CSR_FROM_CSC(double, long)
}  // namespace Matrix
}  // namespace ORVANE
