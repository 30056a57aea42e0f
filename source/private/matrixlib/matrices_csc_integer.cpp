// The integer-valued OvCSCMatrix instance: integer sums, integer division, truncated norm.
#include "matrices_csc_members.h"

namespace ORVANE {
namespace Matrix {
OV_INSTANTIATE_CSC_MATRIX(OvInt64, OvInt64)
}  // namespace Matrix
}  // namespace ORVANE
