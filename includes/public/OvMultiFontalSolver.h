#ifndef OV_PUBLIC_OVMULTIFONTALSOLVER_H
#define OV_PUBLIC_OVMULTIFONTALSOLVER_H

// OvMultiFontalSolver<double, int>: a sparse direct solver over sequential MUMPS for an
// assembled matrix in coordinate form with one-based row and column indices. compute analyses
// and factorises, Solve overwrites a right-hand side with the solution; each stage prints a
// short report on standard output.
//
// setMatInputType picks the symmetry for the next compute: 1 symmetric positive definite (one
// triangle given), 0 or the initial -1 general (the whole matrix); any other value keeps the
// previous compute's choice.
//
// Status: 1 success, 60 compute failed (invalid entries, a structurally or numerically singular
// matrix, ...), 61 solve failed (also a solve without a successful compute). The last status is
// kept for GetErrFlag(), the last error's text for GetErrorText(). Copies share one core.

#include <string>

#include "OvDenseVector.h"
#include "OvSharedCell.h"
#include "OvSparseMatrixI.h"
#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

enum OvMumpsInputType : int { OvMumpsGeneral = 0, OvMumpsSPD = 1 };

template <class T, class I>
class OvMultiFrontalSolverCore;

template <class T, class I>
class OV_API OvMultiFontalSolver {
 public:
  using Cell = OvSharedCell<OvMultiFrontalSolverCore<T, I>>;

  OvMultiFontalSolver();
  OvMultiFontalSolver(const OvMultiFontalSolver& other);
  OvMultiFontalSolver& operator=(const OvMultiFontalSolver& other);
  virtual ~OvMultiFontalSolver();

  void setMatInputType(OvMumpsInputType t);
  // a, irn, jcn: nz entries of the n x n matrix, one-based; read during the call only. The fifth
  // argument is not read. Returns 1 or 60.
  int compute(T* a, I* irn, I* jcn, I n, I ignored, I nz) const;
  // A must be an OvCOOMatrix (rows and columns one-based); any other form fails with 60.
  void compute(OvSparseMatrixI<T, I>& A) const;
  // rhs (n values) becomes the solution. Returns 1 or 61.
  int Solve(T* rhs) const;
  // b must hold n values.
  void Solve(OvDenseVectorI<T>& b) const;

  int GetErrFlag() const;
  std::string GetErrorText() const;

  Cell* pimpl;
};

extern template class OvMultiFontalSolver<double, int>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
