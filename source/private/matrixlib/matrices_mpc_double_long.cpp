// MPC<double, long>: every member.
#include "matrices_mpc_members.h"

namespace ORVANE {
namespace Matrix {
template class MPC<double, long>;
}  // namespace Matrix
}  // namespace ORVANE
