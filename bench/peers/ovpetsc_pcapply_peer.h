#ifndef OV_BENCH_PEERS_OVPETSC_PCAPPLY_PEER_H
#define OV_BENCH_PEERS_OVPETSC_PCAPPLY_PEER_H

// One application of a PETSc preconditioner (PCApply) on CSR arrays, one rank: the peer of the
// library's preconditioner applies. Built only where PETSc is installed.

#include <string>
#include <vector>

namespace ovbench {

// The median time in milliseconds of `repeats` PCApply calls with pc "ilu" (ILU(0), natural
// ordering) or "ssor" (one symmetric SOR sweep with the factor omega, zero initial guess), after
// the set-up.
double PetscPcApplyMs(int n, const std::vector<int>& rowStart, const std::vector<int>& colIndex,
                      const std::vector<double>& values, const std::string& pc, double omega, int repeats);

}  // namespace ovbench

#endif
