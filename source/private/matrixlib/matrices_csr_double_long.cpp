// OvCSRMatrix<double, long>: every member.
#include "matrices_csr_members.h"

namespace ORVANE {
namespace Matrix {
template class OvCSRMatrix<double, long>;
}  // namespace Matrix
}  // namespace ORVANE
