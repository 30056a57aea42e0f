// OvCSRMatrix<double, OvInt64>: every member.
#include "matrices_csr_members.h"

namespace ORVANE {
namespace Matrix {
template class OvCSRMatrix<double, OvInt64>;
}  // namespace Matrix
}  // namespace ORVANE
