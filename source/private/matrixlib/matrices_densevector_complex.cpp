// OvDenseVector<std::complex<float>>: the full method set with complex meanings.
#include "matrices_densevector_members.h"

namespace ORVANE {
namespace Matrix {
template class OvDenseVector<std::complex<float>>;
}  // namespace Matrix
}  // namespace ORVANE
