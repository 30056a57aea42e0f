// MPC<float, int>: every member.
#include "matrices_mpc_members.h"

namespace ORVANE {
namespace Matrix {
template class MPC<float, int>;
}  // namespace Matrix
}  // namespace ORVANE
