/*
 * Puts one interface over a family of preconditioner handles: a matrix goes in through
 * analyzePattern or compute, and solve then maps a right-hand side to a result. The middle class
 * holds the pointer to the counted cell, and the kinds add overrides but no data members. The
 * numerical state therefore sits in the core, and a compute made through one handle concerns each
 * handle on the same cell. The symmetric sweep kinds extend their one-sided counterparts, which
 * add a backward solve to the common operations.
 */
#ifndef OV_PUBLIC_OVLINSPARSEPRECOND_H
#define OV_PUBLIC_OVLINSPARSEPRECOND_H

// The library's own preconditioners for its iterative solvers (double values, int indices).
// Each kind is a handle over one core; copies share the core.

#include "OvCSRMatrix.h"
#include "OvDenseVector.h"
#include "OvLinSolverEnums.h"
#include "OvMVBaseCore.h"
#include "OvSharedCell.h"
#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// Declared only, so including code never sees the core's layout. OvSharedCell::Release deletes the
// core, so code that instantiates it needs the full definition.
template <class T, class I> class OvLinSparsePrecondCore;

template <class T, class I>
class OV_API OvLinSparsePrecondI {
 public:
  // The interface has no data, so copying transfers nothing; sharing the cell is left to the class
  // below.
  OvLinSparsePrecondI() {}
  OvLinSparsePrecondI(const OvLinSparsePrecondI&) {}
  OvLinSparsePrecondI& operator=(const OvLinSparsePrecondI&) { return *this; }
  virtual ~OvLinSparsePrecondI() {}

  // Returning a reference allows chained calls, and each derived class narrows the type to its
  // own.
  virtual OvLinSparsePrecondI& analyzePattern(const OvCSRMatrix<T, I>& A) = 0;
  virtual OvLinSparsePrecondI& compute(const OvCSRMatrix<T, I>& A) = 0;
  // Raw pointers carry no length, hence size; the vector form below has its own lengths.
  virtual int solve(const T* rhs, T* res, int size) = 0;
  virtual int solve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res) = 0;
  virtual OvPreCondType GetPrecondType() = 0;
};

template <class T, class I>
class OV_API OvLinSparsePrecond : public OvLinSparsePrecondI<T, I> {
 public:
  using Cell = OvSharedCell<OvLinSparsePrecondCore<T, I>>;

  // Sharing is counted in the cell: one copy raises uses from 1 to 2, the first destructor brings
  // it back to 1 and keeps the core, and the second reaches 0 and deletes core and cell.
  OvLinSparsePrecond(const OvLinSparsePrecond& other);
  // The source's cell has to be acquired before the old one is released: on self-assignment with
  // uses == 1, releasing first would delete the cell still in use.
  OvLinSparsePrecond& operator=(const OvLinSparsePrecond& other);
  // The count is a plain long, so handles on one cell must not be copied or destroyed concurrently
  // without outside locking.
  ~OvLinSparsePrecond() override;

  // Stays pure, as does GetPrecondType, so this class cannot be instantiated and each concrete
  // kind must supply both.
  OvLinSparsePrecond& analyzePattern(const OvCSRMatrix<T, I>& A) override = 0;
  OvLinSparsePrecond& compute(const OvCSRMatrix<T, I>& A) override;
  int solve(const T* rhs, T* res, int size) override;
  int solve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res) override;
  OvPreCondType GetPrecondType() override = 0;
  // Takes no matrix, so it can only work on what the core already holds. A kind that overrides
  // just one compute would hide the other by name, which is why the kinds redeclare both.
  virtual OvLinSparsePrecond& compute();
  virtual int GetErrFlag() const;
  virtual void SetEquNormalized(bool normalized);
  virtual void SetRelaxCoeff(double w);
  // Compressed-row input: rowPtr has rows + 1 entries, so 3 rows need 4, while colIdx and val have
  // nnz each. FullMatrix is the one storage kind accepted.
  virtual int SetPreCond(int* rowPtr, int* colIdx, double* val, int rows, int cols, int nnz,
                         int option, OvSpmvMatType type);

  bool IsFactorized() const;
  bool IsSymmetry() const;
  void SetNumThreads(int n);

  // The cell shared by every copy of this handle; the solvers borrow the core inside it.
  Cell* pimpl;

 protected:
  // Takes ownership of a new core.
  explicit OvLinSparsePrecond(OvLinSparsePrecondCore<T, I>* core);
};

// The overrides every kind makes: the ones that return the object return the kind itself, and
// the vector solve goes to the kind's own core.
#define OV_PRECOND_KIND_OVERRIDES(Kind)                                   \
  Kind& analyzePattern(const OvCSRMatrix<T, I>& A) override;              \
  Kind& compute(const OvCSRMatrix<T, I>& A) override;                     \
  int solve(const T* rhs, T* res, int size) override;                     \
  int solve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res) override; \
  OvPreCondType GetPrecondType() override;                                \
  Kind& compute() override;

template <class T, class I>
class OV_API OvLinIdentitySparsePrecond : public OvLinSparsePrecond<T, I> {
 public:
  OvLinIdentitySparsePrecond();
  OvLinIdentitySparsePrecond(const OvLinIdentitySparsePrecond& other);
  OvLinIdentitySparsePrecond& operator=(const OvLinIdentitySparsePrecond& other);
  ~OvLinIdentitySparsePrecond() override;
  OV_PRECOND_KIND_OVERRIDES(OvLinIdentitySparsePrecond)
};

template <class T, class I>
class OV_API OvLinJacobiSparsePrecond : public OvLinSparsePrecond<T, I> {
 public:
  OvLinJacobiSparsePrecond();
  OvLinJacobiSparsePrecond(const OvLinJacobiSparsePrecond& other);
  OvLinJacobiSparsePrecond& operator=(const OvLinJacobiSparsePrecond& other);
  ~OvLinJacobiSparsePrecond() override;
  OV_PRECOND_KIND_OVERRIDES(OvLinJacobiSparsePrecond)
};

template <class T, class I>
class OV_API OvLinGSSparsePrecond : public OvLinSparsePrecond<T, I> {
 public:
  OvLinGSSparsePrecond();
  OvLinGSSparsePrecond(const OvLinGSSparsePrecond& other);
  OvLinGSSparsePrecond& operator=(const OvLinGSSparsePrecond& other);
  ~OvLinGSSparsePrecond() override;
  OV_PRECOND_KIND_OVERRIDES(OvLinGSSparsePrecond)
  // The backward sweep of the splitting.
  virtual int bsolve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res);

 protected:
  // Lets the symmetric kind hand its own core up to the base, which takes ownership of it.
  explicit OvLinGSSparsePrecond(OvLinSparsePrecondCore<T, I>* core);
};

// Pass it by reference where the parent kind is expected: a by-value copy into the parent type
// shares this cell but runs the parent's overrides.
template <class T, class I>
class OV_API OvLinSGSSparsePrecond : public OvLinGSSparsePrecond<T, I> {
 public:
  OvLinSGSSparsePrecond();
  OvLinSGSSparsePrecond(const OvLinSGSSparsePrecond& other);
  OvLinSGSSparsePrecond& operator=(const OvLinSGSSparsePrecond& other);
  ~OvLinSGSSparsePrecond() override;
  OV_PRECOND_KIND_OVERRIDES(OvLinSGSSparsePrecond)
  int bsolve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res) override;
};

template <class T, class I>
class OV_API OvLinSORSparsePrecond : public OvLinSparsePrecond<T, I> {
 public:
  OvLinSORSparsePrecond();
  OvLinSORSparsePrecond(const OvLinSORSparsePrecond& other);
  OvLinSORSparsePrecond& operator=(const OvLinSORSparsePrecond& other);
  ~OvLinSORSparsePrecond() override;
  OV_PRECOND_KIND_OVERRIDES(OvLinSORSparsePrecond)
  void SetRelaxCoeff(double w) override;
  // Not part of the common base, so callers need this type or the one derived from it.
  virtual int bsolve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res);

 protected:
  explicit OvLinSORSparsePrecond(OvLinSparsePrecondCore<T, I>* core);
};

// SetRelaxCoeff is not among the macro's overrides, so the version inherited from the parent kind
// applies here.
template <class T, class I>
class OV_API OvLinSSORSparsePrecond : public OvLinSORSparsePrecond<T, I> {
 public:
  OvLinSSORSparsePrecond();
  OvLinSSORSparsePrecond(const OvLinSSORSparsePrecond& other);
  OvLinSSORSparsePrecond& operator=(const OvLinSSORSparsePrecond& other);
  ~OvLinSSORSparsePrecond() override;
  OV_PRECOND_KIND_OVERRIDES(OvLinSSORSparsePrecond)
  int bsolve(const OvDenseVector<T>& rhs, OvDenseVector<T>& res) override;
};

template <class T, class I>
class OV_API OvLinILU0SparsePrecond : public OvLinSparsePrecond<T, I> {
 public:
  OvLinILU0SparsePrecond();
  OvLinILU0SparsePrecond(const OvLinILU0SparsePrecond& other);
  OvLinILU0SparsePrecond& operator=(const OvLinILU0SparsePrecond& other);
  ~OvLinILU0SparsePrecond() override;
  OV_PRECOND_KIND_OVERRIDES(OvLinILU0SparsePrecond)
  // Deep copies of the factors (unit lower, upper with the pivots); 0 x 0 before a
  // factorisation from a matrix.
  void GetLowerFactor(OvCSRMatrix<T, I>& L) const;
  // With the unit diagonal kept in L, the full matrix [4 2; 2 5] splits into L = [1 0; 0.5 1] and
  // U = [4 2; 0 4], the last pivot being 5 - 0.5 * 2 = 4.
  void GetUpperFactor(OvCSRMatrix<T, I>& U) const;
};

template <class T, class I>
class OV_API OvLinILUTSparsePrecond : public OvLinSparsePrecond<T, I> {
 public:
  OvLinILUTSparsePrecond();
  OvLinILUTSparsePrecond(const OvLinILUTSparsePrecond& other);
  OvLinILUTSparsePrecond& operator=(const OvLinILUTSparsePrecond& other);
  ~OvLinILUTSparsePrecond() override;
  OV_PRECOND_KIND_OVERRIDES(OvLinILUTSparsePrecond)
};

#undef OV_PRECOND_KIND_OVERRIDES

extern template class OvLinSparsePrecondI<double, int>;
extern template class OvLinSparsePrecond<double, int>;
extern template class OvLinIdentitySparsePrecond<double, int>;
extern template class OvLinJacobiSparsePrecond<double, int>;
extern template class OvLinGSSparsePrecond<double, int>;
extern template class OvLinSGSSparsePrecond<double, int>;
extern template class OvLinSORSparsePrecond<double, int>;
extern template class OvLinSSORSparsePrecond<double, int>;
extern template class OvLinILU0SparsePrecond<double, int>;
extern template class OvLinILUTSparsePrecond<double, int>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
