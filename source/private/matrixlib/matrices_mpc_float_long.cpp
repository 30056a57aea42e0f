// MPC<float, long>: every member.
#include "matrices_mpc_members.h"

namespace ORVANE {
namespace Matrix {
template class MPC<float, long>;
}  // namespace Matrix
}  // namespace ORVANE
