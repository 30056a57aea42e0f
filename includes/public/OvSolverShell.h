#ifndef OV_PUBLIC_OVSOLVERSHELL_H
#define OV_PUBLIC_OVSOLVERSHELL_H

// What every solver shell over Eigen shares: the handle (one pointer to a cell that owns the
// core; copies share the cell and the last copy releases the core), the two root interfaces,
// and the preconditioner interfaces a host may implement.

#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "OvSharedCell.h"
#include "OvSparseMatrixI.h"
#include "OvTypes.h"

// A preconditioner written by the host for the dense iterative shells (K = 1). The library calls
// only compute, with a copy of the system matrix, and solve, with a copy of the vector to
// precondition; the vector solve returns must have the length of its input.
template <class T>
class OvDensePreconditioner {
 public:
  virtual ~OvDensePreconditioner() {}
  virtual void analyzePattern(const ORVANE::Matrix::OvDenseMatrix<T>&) {}
  virtual void factorize(const ORVANE::Matrix::OvDenseMatrix<T>&) {}
  virtual void compute(const ORVANE::Matrix::OvDenseMatrix<T>& A) = 0;
  virtual const ORVANE::Matrix::OvDenseVector<T>& solve(const ORVANE::Matrix::OvDenseVector<T>& v) = 0;
};

// Accepted (and ignored) by the sparse iterative shells' SetPreconditioner.
template <class T, class I>
class OvSparsePreconditioner;

namespace ORVANE {
namespace Matrix {

// The handle part of every shell: the cell pointer, shared by copies.
template <class CoreI>
class OV_API OvShellHandle {
 public:
  using Cell = OvSharedCell<CoreI>;
  Cell* pimpl;

 protected:
  OvShellHandle();
  OvShellHandle(const OvShellHandle& other);
  OvShellHandle& operator=(const OvShellHandle& other);
  ~OvShellHandle();
};

// Root of the dense shells: the operations every dense family offers.
template <class T, class M, class V>
class OV_API OvDenseSolverI {
 public:
  OvDenseSolverI() {}
  OvDenseSolverI(const OvDenseSolverI&) {}
  OvDenseSolverI& operator=(const OvDenseSolverI&) { return *this; }
  virtual ~OvDenseSolverI() {}

  virtual void compute(const M& A) = 0;
  // Factorises (or binds) A and solves; the result points into the core's buffer, valid until
  // the next Solve on the same core.
  virtual T* Solve(const M& A, const V& b) = 0;
  virtual T* Solve(const V& b) = 0;
  virtual OvDenseVector<T> OvSolve(const M& A, const V& b) const = 0;
  virtual OvDenseVector<T> OvSolve(const V& b) const = 0;
};

// Root of the sparse shells.
template <class T, class I, class M, class V>
class OV_API OvSparseSolver {
 public:
  OvSparseSolver() {}
  OvSparseSolver(const OvSparseSolver&) {}
  OvSparseSolver& operator=(const OvSparseSolver&) { return *this; }
  virtual ~OvSparseSolver() {}

  virtual void compute(const M& A) = 0;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
