// OvCSRMatrix<double, int>: every member.
#include "matrices_csr_members.h"

namespace ORVANE {
namespace Matrix {
template class OvCSRMatrix<double, int>;
}  // namespace Matrix
}  // namespace ORVANE
