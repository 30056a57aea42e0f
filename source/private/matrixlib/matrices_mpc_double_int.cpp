// MPC<double, int>: every member.
#include "matrices_mpc_members.h"

namespace ORVANE {
namespace Matrix {
template class MPC<double, int>;
}  // namespace Matrix
}  // namespace ORVANE
