// OvCSRMatrix<float, int>: every member.
#include "matrices_csr_members.h"

namespace ORVANE {
namespace Matrix {
template class OvCSRMatrix<float, int>;
}  // namespace Matrix
}  // namespace ORVANE
