/*
 * Declares the solve interface, a common handle that implements it, and the solver kinds, which
 * differ in the core they install and in their restart settings. A host builds a kind, sets
 * tolerances and the iteration budget, may attach a preconditioner, then calls a solve method;
 * error, step count and status flag are read back afterwards. All of that state sits in the core
 * behind the shared cell, so a setting or solve made through one handle shows in its copies.
 */
#ifndef OV_PUBLIC_OVLINITERSPARSESOLVER_H
#define OV_PUBLIC_OVLINITERSPARSESOLVER_H

// The library's own Krylov solvers (PCG, BiCGSTAB, restarted GMRES) on OvCSRMatrix<double, int>.
// Each solver is a handle over one core; copies share the core (settings and results).

#include "OvCSRMatrix.h"
#include "OvDenseVector.h"
#include "OvLinSolverEnums.h"
#include "OvLinSparsePrecond.h"
#include "OvMVBaseCore.h"
#include "OvSharedCell.h"
#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// Declared only: the handle stores just a pointer to the cell, so hosts compile without the core's
// definition.
template <class T, class I> class OvLinIterSparseSolverCore;

template <class T, class I>
class OV_API OvLinIterSparseSolverI {
 public:
  OvLinIterSparseSolverI() {}
  // The interface has no data members, so copying transfers nothing here; sharing the cell is left
  // to the derived handle.
  OvLinIterSparseSolverI(const OvLinIterSparseSolverI&) {}
  OvLinIterSparseSolverI& operator=(const OvLinIterSparseSolverI&) { return *this; }
  virtual ~OvLinIterSparseSolverI() {}

  virtual void SetMaxIterationStep(int maxIter) = 0;
  virtual OvUInt64 GetMaxIterationStep() const = 0;
  virtual void SetTolerance(const double& absTol, const double& relTol, const double& divTol,
                            OvTolCriteria crit) = 0;
  virtual void GetTolerance(double& absTol, double& relTol, double& divTol,
                            OvTolCriteria& crit) const = 0;
  // With check set, a PCG solver takes only preconditioner codes below 20: SSOR (4) passes, ILU0
  // (23) does not.
  virtual void SetPreconditioner(OvLinSparsePrecond<T, I>* p, bool check) = 0;
  virtual OvPreCondType GetPrecondType() = 0;
  virtual OvLinSolverType GetSolverType() = 0;
  // Returns an OvStatus code, where 1 means converged, so a test against zero is wrong. Codes from
  // 20 up are errors, such as 28 for a used-up iteration budget. No matrix is passed, so the
  // operator must already be set.
  virtual int OvSolve(const OvDenseVector<T>& b, OvDenseVector<T>& x) = 0;
  virtual int OvSolve(const OvCSRMatrix<T, I>& A, const OvDenseVector<T>& b, OvDenseVector<T>& x) = 0;
  virtual int OvSolveWithGuess(const OvDenseVector<T>& b, const OvDenseVector<T>& x0,
                               OvDenseVector<T>& x) = 0;
  virtual int OvSolveWithGuess(const OvCSRMatrix<T, I>& A, const OvDenseVector<T>& b,
                               const OvDenseVector<T>& x0, OvDenseVector<T>& x) = 0;
};

template <class T, class I>
class OV_API OvLinIterSparseSolver : public OvLinIterSparseSolverI<T, I> {
 public:
  using Cell = OvSharedCell<OvLinIterSparseSolverCore<T, I>>;

  OvLinIterSparseSolver(const OvLinIterSparseSolver& other);
  OvLinIterSparseSolver& operator=(const OvLinIterSparseSolver& other);
  ~OvLinIterSparseSolver() override;

  void SetMaxIterationStep(int maxIter) override;
  OvUInt64 GetMaxIterationStep() const override;
  // crit picks the stop threshold. With absTol 1e-8, relTol 1e-6 and |b| = 100 the candidates are
  // 1e-8 and 1e-4: Smaller stops below 1e-8, Larger below 1e-4.
  void SetTolerance(const double& absTol, const double& relTol, const double& divTol,
                    OvTolCriteria crit) override;
  void GetTolerance(double& absTol, double& relTol, double& divTol,
                    OvTolCriteria& crit) const override;
  void SetPreconditioner(OvLinSparsePrecond<T, I>* p, bool check) override;
  OvPreCondType GetPrecondType() override;
  OvLinSolverType GetSolverType() override;
  int OvSolve(const OvDenseVector<T>& b, OvDenseVector<T>& x) override;
  int OvSolve(const OvCSRMatrix<T, I>& A, const OvDenseVector<T>& b, OvDenseVector<T>& x) override;
  int OvSolveWithGuess(const OvDenseVector<T>& b, const OvDenseVector<T>& x0,
                       OvDenseVector<T>& x) override;
  int OvSolveWithGuess(const OvCSRMatrix<T, I>& A, const OvDenseVector<T>& b,
                       const OvDenseVector<T>& x0, OvDenseVector<T>& x) override;
  // Not const, so a const handle has to read the criterion through GetTolerance.
  virtual OvTolCriteria GetTolCriteria();
  virtual bool CheckPrecondSymMatch(OvLinSparsePrecond<T, I>* p) const;
  virtual bool IsPrecondExist() const;
  virtual void SetEquNormalized(bool normalized);
  virtual bool IsEquNormalized() const;
  virtual int OvSolve(int n, T* b, T* x);
  // Symmetric diagonal scaling of the system first when normalize is set (and a preconditioner
  // is attached); the solution is written into x.
  virtual int OvSolve(const OvCSRMatrix<T, I>& A, const OvDenseVector<T>& b, OvDenseVector<T>& x,
                      bool normalize);
  virtual int OvSolveWithGuess(int n, const T* b, const T* x0, T* x);
  // Non-const A, b and x0 select this overload; if one of them is const, or the call goes through
  // the interface, the const form runs instead.
  virtual int OvSolveWithGuess(OvCSRMatrix<T, I>& A, OvDenseVector<T>& b, OvDenseVector<T>& x0,
                               OvDenseVector<T>& x);
  // Kept for the interface: the plain int form changes nothing in any kind.
  virtual void SetRestartNumber(int n);
  // Supplies the matrix-vector product for the solve forms that take no matrix.
  virtual void SetSpmvOp(OvMVBaseCore<T, I>* op);

  void Init();
  // The second argument is a flag, not a tolerance: a call with two numbers still compiles, and
  // any nonzero second number converts to true.
  void SetTolerance(const double& v, bool relative);
  void SetTolerance(const double& absTol, const double& relTol, OvTolCriteria crit);
  void SetTolCriteria(const OvTolCriteria& crit);
  OvTolCriteria GetTolCriteria(int v);
  double GetError() const;
  OvUInt64 GetIterStep() const;
  int GetErrFlag() const;
  void InitializeParallel();
  void SetNumThreads(int n);
  int GetNumThreads() const;
  int GetMaxNumThreads() const;
  void SetPrint(bool print);
  void SetPrecondInnerIters(int n);
  int GetPrecondInnerIters() const;

  // The cell shared by every copy of this handle.
  Cell* pimpl;

 protected:
  // An empty cell; the kinds put their core into it.
  OvLinIterSparseSolver();
};

// Conjugate gradients assume a symmetric positive definite matrix, which is why a checked attach
// restricts the preconditioner.
template <class T, class I>
class OV_API OvLinPCGSparseSolver : public OvLinIterSparseSolver<T, I> {
 public:
  OvLinPCGSparseSolver();
  // explicit keeps a bare preconditioner pointer from turning silently into a solver.
  explicit OvLinPCGSparseSolver(OvLinSparsePrecond<T, I>* p);
  OvLinPCGSparseSolver(OvLinSparsePrecond<T, I>* p, int maxIter, int numThreads);
  OvLinPCGSparseSolver(const OvLinPCGSparseSolver& other);
  OvLinPCGSparseSolver& operator=(const OvLinPCGSparseSolver& other);
  ~OvLinPCGSparseSolver() override;
};

template <class T, class I>
class OV_API OvLinBICGSTABSparseSolver : public OvLinIterSparseSolver<T, I> {
 public:
  OvLinBICGSTABSparseSolver();
  // The lone number is the restart limit; an iteration budget needs the four-argument form.
  OvLinBICGSTABSparseSolver(OvLinSparsePrecond<T, I>* p, OvUInt64 restart);
  OvLinBICGSTABSparseSolver(OvLinSparsePrecond<T, I>* p, int maxIter, int numThreads, int restart);
  OvLinBICGSTABSparseSolver(const OvLinBICGSTABSparseSolver& other);
  OvLinBICGSTABSparseSolver& operator=(const OvLinBICGSTABSparseSolver& other);
  ~OvLinBICGSTABSparseSolver() override;

  using OvLinIterSparseSolver<T, I>::SetRestartNumber;
  // The restart limit (no test: 0 is accepted).
  virtual void SetRestartNumber(OvUInt64 n);
  // Not const here, unlike the GMRES counterpart, so it cannot be called on a const handle.
  virtual OvUInt64 GetRestartNumber();
};

// Here restart is a cycle length: the Krylov basis grows by one vector per step until the restart,
// so a larger value costs more memory and orthogonalisation work.
template <class T, class I>
class OV_API OvLinGMRESSparseSolver : public OvLinIterSparseSolver<T, I> {
 public:
  OvLinGMRESSparseSolver();
  OvLinGMRESSparseSolver(OvLinSparsePrecond<T, I>* p, OvUInt64 restart);
  OvLinGMRESSparseSolver(OvLinSparsePrecond<T, I>* p, int maxIter, int numThreads, int restart);
  OvLinGMRESSparseSolver(const OvLinGMRESSparseSolver& other);
  OvLinGMRESSparseSolver& operator=(const OvLinGMRESSparseSolver& other);
  ~OvLinGMRESSparseSolver() override;

  using OvLinIterSparseSolver<T, I>::SetRestartNumber;
  // The restart length; a value below 1 as a 32-bit int is ignored.
  virtual void SetRestartNumber(OvUInt64 n);
  // Reads back the length in force, which shows whether a set call took effect:
  // SetRestartNumber(30) selects the int form and changes nothing, while OvUInt64(30) reaches the
  // setter above.
  virtual OvUInt64 GetRestartNumber() const;
};

// Base and derived classes are listed separately because explicitly instantiating a derived class
// does not instantiate its base's members.
extern template class OvLinIterSparseSolverI<double, int>;
extern template class OvLinIterSparseSolver<double, int>;
extern template class OvLinPCGSparseSolver<double, int>;
extern template class OvLinBICGSTABSparseSolver<double, int>;
extern template class OvLinGMRESSparseSolver<double, int>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
