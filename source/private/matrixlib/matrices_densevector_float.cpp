// OvDenseVector<float>: the full method set.
#include "matrices_densevector_members.h"

namespace ORVANE {
namespace Matrix {
template class OvDenseVector<float>;
}  // namespace Matrix
}  // namespace ORVANE
