// OvCSRMatrix<float, long>: every member.
#include "matrices_csr_members.h"

namespace ORVANE {
namespace Matrix {
template class OvCSRMatrix<float, long>;
}  // namespace Matrix
}  // namespace ORVANE
