// The complex OvCSCMatrix instance: Adjoint conjugates, Transpose does not.
#include "matrices_csc_members.h"

namespace ORVANE {
namespace Matrix {
OV_INSTANTIATE_CSC_MATRIX(std::complex<double>, int)
OV_INSTANTIATE_CSR_FROM_CSC(std::complex<double>, int)
}  // namespace Matrix
}  // namespace ORVANE
