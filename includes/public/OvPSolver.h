#ifndef OV_PUBLIC_OVPSOLVER_H
#define OV_PUBLIC_OVPSOLVER_H

// OvPSolver<double, int>: a sparse direct solver on one-based compressed-row arrays through the
// library's PARDISO layer (CHOLMOD for symmetric positive definite matrices, UMFPACK for the
// others). factorize analyses and factorises once; backSubstitute then solves any number of
// right-hand sides in place. Each successful factorize prints a short report on standard output.
//
// The input type is PARDISO's matrix type: 2 symmetric positive definite and -2 symmetric
// indefinite (upper triangle, diagonal included), 1 structurally symmetric and 11 nonsymmetric
// (the whole matrix). Columns ascend within each row.
//
// Status: 1 success, 2 failure, kept for GetErrFlag() with the text of PARDISO's error for
// GetErrorText(). Copies share one core. Constructing a solver sets OpenMP's team size to the
// OpenMP maximum, which becomes the solver's thread count.

#include <string>
#include <vector>

#include "OvSharedCell.h"
#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// PARDISO's matrix type, passed on unchanged.
enum OvPsolverInputType : int {
  OvPsolverRealStructSym = 1,
  OvPsolverRealSPD = 2,
  OvPsolverRealSymIndefinite = -2,
  OvPsolverRealNonsym = 11
};

template <class T, class I>
class OvPSolverCore;

template <class T, class I>
class OV_API OvPSolver {
 public:
  using Cell = OvSharedCell<OvPSolverCore<T, I>>;

  OvPSolver();
  OvPSolver(const OvPSolver& other);
  OvPSolver& operator=(const OvPSolver& other);
  virtual ~OvPSolver();

  // Returns 1 on success (also for n = 0, which does nothing) and 2 on failure (n < 0 included).
  int factorize(const T* a, const I* ia, const I* ja, I n, I nnz, const OvPsolverInputType& type);
  // The number of values is a.size(); the fifth argument is not read.
  int factorize(std::vector<T>& a, std::vector<I>& ia, std::vector<I>& ja, I n, I ignored,
                OvPsolverInputType type);
  // b (n values) becomes the solution; on failure b is left as it was. Returns 1 or 2.
  int backSubstitute(const T* a, const I* ia, const I* ja, T* b, I n) const;
  int backSubstitute(const std::vector<T>& a, const std::vector<I>& ia, const std::vector<I>& ja,
                     T* b, I n) const;

  // The status of the last factorize or backSubstitute, and the text of the last PARDISO error.
  int GetErrFlag() const;
  std::string GetErrorText() const;

  Cell* pimpl;
};

extern template class OvPSolver<double, int>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
