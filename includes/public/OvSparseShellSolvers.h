#ifndef OV_PUBLIC_OVSPARSESHELLSOLVERS_H
#define OV_PUBLIC_OVSPARSESHELLSOLVERS_H

// Sparse solver shells over Eigen for A x = b with A behind OvSparseMatrixI<double, int> (its
// compressed, zero-based arrays, read in place):
//   iterative: OvPCGSolver<double, int, P, S>, OvSparseBiCGSTABSolver<double, int, P, S>,
//              OvSparseGMRESSolver<double, int, P, S> (restart 30)
//              P = 1 no preconditioner, 2 Jacobi; S = 2 the arrays are read column-major (an
//              OvCSCMatrix), 3 row-major (an OvCSRMatrix); PCG reads row-major for P = 1 and
//              column-major for P = 2 whatever S, and uses both stored triangles. The iterative
//              shells keep a view of the host's arrays: keep the matrix alive and unchanged
//              until the last solve.
//   direct:    OvSparseLUSolver<double, int, 4, 2>, OvSparseQRSolver<double, int, 4, 2>,
//              OvSparseLLTSolver<double, int, 4>, OvSparseLDLTSolver<double, int, 4>, COLAMD
//              ordering, arrays read column-major (an OvCSRMatrix gives its transpose; LLT and
//              LDLT use the lower triangle of what they read).
// Solvers come from New(nThreads); copies share one core. A solve before a compute, vectors of
// the wrong length, a non-square matrix where one is needed, arrays that do not describe a
// compressed matrix and sizes beyond the int range fail a check (OvCheckFailure).

#include <memory>

#include "OvSolverShell.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OV_API OvSparseShellCoreI;

// The handle of every sparse shell: forwards the common operations to the core.
template <class Family, class T, class I>
class OV_API OvSparseShell : public Family, public OvShellHandle<OvSparseShellCoreI<T, I>> {
 public:
  using M = OvSparseMatrixI<T, I>;
  using V = OvDenseVectorI<T>;
  void compute(const M& A) override;
  T* Solve(const M& A, const V& b) override;
  T* Solve(const V& b) override;
  const OvDenseVector<T> OvSolve(const M& A, const V& b) const override;
  const OvDenseVector<T> OvSolve(const V& b) const override;

 protected:
  OvSparseShell() {}
  OvSparseShell(const OvSparseShell&) = default;
  OvSparseShell& operator=(const OvSparseShell&) = default;
  // The iterative settings, forwarded by the iterative families.
  void SetMaxIterationStepOf(OvInt64 n);
  int GetMaxIterationStepOf() const;
  void SetToleranceOf(double tol);
  double GetToleranceOf() const;
  const OvDenseVector<T> SolveWithGuessOf(const V& b, const V& x0) const;
  void AnalyzePatternOf(const M& A);
};

template <class T, class I, class M, class V>
class OV_API OvSparsePCGSolverI : public OvSparseSolver<T, I, M, V> {
 public:
  virtual T* Solve(const M& A, const V& b) = 0;
  virtual T* Solve(const V& b) = 0;
  virtual const OvDenseVector<T> OvSolve(const M& A, const V& b) const = 0;
  virtual const OvDenseVector<T> OvSolve(const V& b) const = 0;
  virtual void SetMaxIterationStep(int n) = 0;
  virtual int GetMaxIterationStep() const = 0;
  virtual void SetTolerance(double tol) = 0;
  virtual double GetTolerance() const = 0;
  virtual const OvDenseVector<T> SolveWithGuess(const V& b, const V& x0) const = 0;
  virtual void SetPreconditioner(::OvSparsePreconditioner<T, I>* p) = 0;
};

template <class T, class I, class M, class V>
class OV_API OvSparseBiCGSTABSolverI : public OvSparseSolver<T, I, M, V> {
 public:
  virtual T* Solve(const M& A, const V& b) = 0;
  virtual T* Solve(const V& b) = 0;
  virtual const OvDenseVector<T> OvSolve(const M& A, const V& b) const = 0;
  virtual const OvDenseVector<T> OvSolve(const V& b) const = 0;
  virtual void SetMaxIterationStep(int n) = 0;
  virtual int GetMaxIterationStep() const = 0;
  virtual void SetTolerance(double tol) = 0;
  virtual double GetTolerance() const = 0;
  virtual const OvDenseVector<T> SolveWithGuess(const V& b, const V& x0) const = 0;
  virtual void SetPreconditioner(::OvSparsePreconditioner<T, I>* p) = 0;
};

// No SolveWithGuess here: the concrete GMRES classes add it.
template <class T, class I, class M, class V>
class OV_API OvSparseGMRESSolverI : public OvSparseSolver<T, I, M, V> {
 public:
  virtual T* Solve(const M& A, const V& b) = 0;
  virtual T* Solve(const V& b) = 0;
  virtual const OvDenseVector<T> OvSolve(const M& A, const V& b) const = 0;
  virtual const OvDenseVector<T> OvSolve(const V& b) const = 0;
  virtual void SetMaxIterationStep(int n) = 0;
  virtual int GetMaxIterationStep() const = 0;
  virtual void SetTolerance(double tol) = 0;
  virtual double GetTolerance() const = 0;
  virtual void SetPreconditioner(::OvSparsePreconditioner<T, I>* p) = 0;
};

// The four direct families share one interface shape.
template <class T, class I, class M, class V>
class OV_API OvSparseDirectSolverI : public OvSparseSolver<T, I, M, V> {
 public:
  virtual T* Solve(const M& A, const V& b) = 0;
  virtual T* Solve(const V& b) = 0;
  virtual const OvDenseVector<T> OvSolve(const M& A, const V& b) const = 0;
  virtual const OvDenseVector<T> OvSolve(const V& b) const = 0;
  // Symbolic analysis only; a solve still needs a compute.
  virtual void analyzePattern(const M& A) = 0;
};

template <class T, class I, class M, class V>
class OV_API OvSparseLUSolverI : public OvSparseDirectSolverI<T, I, M, V> {};
template <class T, class I, class M, class V>
class OV_API OvSparseQRSolverI : public OvSparseDirectSolverI<T, I, M, V> {};
template <class T, class I, class M, class V>
class OV_API OvSparseLLTSolverI : public OvSparseDirectSolverI<T, I, M, V> {};
template <class T, class I, class M, class V>
class OV_API OvSparseLDLTSolverI : public OvSparseDirectSolverI<T, I, M, V> {};

#define OV_SPARSE_FAMILY(Name) Name<T, I, OvSparseMatrixI<T, I>, OvDenseVectorI<T>>

// The iterative families: settings and SolveWithGuess forwarded to the core.
template <class Family, class T, class I>
class OV_API OvSparseIterShell : public OvSparseShell<Family, T, I> {
  using Base = OvSparseShell<Family, T, I>;

 public:
  using typename Base::V;
  void SetMaxIterationStep(int n) override { Base::SetMaxIterationStepOf(n); }
  int GetMaxIterationStep() const override { return Base::GetMaxIterationStepOf(); }
  void SetTolerance(double tol) override { Base::SetToleranceOf(tol); }
  double GetTolerance() const override { return Base::GetToleranceOf(); }
  // Accepted and never used: the preconditioner is the one the class's P selects.
  void SetPreconditioner(::OvSparsePreconditioner<T, I>*) override {}
  virtual const OvDenseVector<T> SolveWithGuess(const V& b, const V& x0) const {
    return Base::SolveWithGuessOf(b, x0);
  }

 protected:
  OvSparseIterShell() {}
  OvSparseIterShell(const OvSparseIterShell&) = default;
  OvSparseIterShell& operator=(const OvSparseIterShell&) = default;
};

template <class Family, class T, class I>
class OV_API OvSparseDirectShell : public OvSparseShell<Family, T, I> {
  using Base = OvSparseShell<Family, T, I>;

 public:
  using typename Base::M;
  void analyzePattern(const M& A) override { Base::AnalyzePatternOf(A); }

 protected:
  OvSparseDirectShell() {}
  OvSparseDirectShell(const OvSparseDirectShell&) = default;
  OvSparseDirectShell& operator=(const OvSparseDirectShell&) = default;
};

// One concrete class per family: New, the private default constructor, sharing copies.
#define OV_SPARSE_SHELL_CLASS(Name, Shell, FamilyI, ...)                 \
  template <class T, class I, __VA_ARGS__>                              \
  class OV_API Name : public Shell<OV_SPARSE_FAMILY(FamilyI), T, I> {   \
   public:                                                              \
    static std::unique_ptr<Name> New(int nThreads);                     \
    Name(const Name&) = default;                                        \
    Name& operator=(const Name&) = default;                             \
    ~Name() override = default;                                         \
                                                                        \
   private:                                                             \
    Name() {}                                                           \
  };

OV_SPARSE_SHELL_CLASS(OvPCGSolver, OvSparseIterShell, OvSparsePCGSolverI, int P, int S)
OV_SPARSE_SHELL_CLASS(OvSparseBiCGSTABSolver, OvSparseIterShell, OvSparseBiCGSTABSolverI, int P, int S)
OV_SPARSE_SHELL_CLASS(OvSparseGMRESSolver, OvSparseIterShell, OvSparseGMRESSolverI, int P, int S)
OV_SPARSE_SHELL_CLASS(OvSparseLUSolver, OvSparseDirectShell, OvSparseLUSolverI, int O, int S)
OV_SPARSE_SHELL_CLASS(OvSparseQRSolver, OvSparseDirectShell, OvSparseQRSolverI, int O, int S)
OV_SPARSE_SHELL_CLASS(OvSparseLLTSolver, OvSparseDirectShell, OvSparseLLTSolverI, int O)
OV_SPARSE_SHELL_CLASS(OvSparseLDLTSolver, OvSparseDirectShell, OvSparseLDLTSolverI, int O)

#undef OV_SPARSE_SHELL_CLASS

extern template class OvShellHandle<OvSparseShellCoreI<double, int>>;
extern template class OvPCGSolver<double, int, 1, 2>;
extern template class OvPCGSolver<double, int, 1, 3>;
extern template class OvPCGSolver<double, int, 2, 2>;
extern template class OvPCGSolver<double, int, 2, 3>;
extern template class OvSparseBiCGSTABSolver<double, int, 2, 2>;
extern template class OvSparseBiCGSTABSolver<double, int, 1, 3>;
extern template class OvSparseBiCGSTABSolver<double, int, 2, 3>;
extern template class OvSparseGMRESSolver<double, int, 1, 2>;
extern template class OvSparseGMRESSolver<double, int, 1, 3>;
extern template class OvSparseGMRESSolver<double, int, 2, 2>;
extern template class OvSparseGMRESSolver<double, int, 2, 3>;
extern template class OvSparseLUSolver<double, int, 4, 2>;
extern template class OvSparseQRSolver<double, int, 4, 2>;
extern template class OvSparseLLTSolver<double, int, 4>;
extern template class OvSparseLDLTSolver<double, int, 4>;

}  // namespace Matrix
}  // namespace ORVANE

#undef OV_SPARSE_FAMILY

#endif
