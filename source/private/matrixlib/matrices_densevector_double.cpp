// OvDenseVector<double>: the full method set; the vector type of the solvers.
#include "matrices_densevector_members.h"

namespace ORVANE {
namespace Matrix {
template class OvDenseVector<double>;
}  // namespace Matrix
}  // namespace ORVANE
