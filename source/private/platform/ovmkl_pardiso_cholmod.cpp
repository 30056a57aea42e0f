// CHOLMOD behind the pardiso layer: supernodal LL^T with METIS ordering. The layer's upper
// triangle in CSR is, read column by column, the lower triangle in CSC, which CHOLMOD takes as
// it is (stype -1), without a copy.

#include <cholmod.h>

#include "platform/ovmkl_pardiso_backend.h"

namespace ovmkl {
namespace detail {
namespace {

// Owns the CHOLMOD settings, the factor and the solve workspace. The order is Analyse once, then
// Factorise for each set of values, then any number of solves.
class CholmodEngine final : public PardisoEngine {
 public:
  CholmodEngine() {
    // Must come first: it fills m_common with defaults, which the lines below then override.
    cholmod_start(&m_common);
    m_common.print = 0;  // CHOLMOD reports through its status only
    // One method only, so CHOLMOD uses the ordering in method[0] and does not compare several.
    m_common.nmethods = 1;
    m_common.method[0].ordering = CHOLMOD_METIS;
    m_common.postorder = 1;
    m_common.supernodal = CHOLMOD_SUPERNODAL;
  }
  ~CholmodEngine() override {
    FreeWorkspace();
    if (m_factor) cholmod_free_factor(&m_factor, &m_common);
    // Last, because the frees above still need m_common.
    cholmod_finish(&m_common);
  }

  int Analyse(const PardisoMatrix& A) override {
    cholmod_sparse view = View(A);
    m_factor = cholmod_analyze(&view, &m_common);
    if (!m_factor) return StatusError(kPardisoReordering);
    m_lnz = m_common.lnz;
    m_fl = m_common.fl;
    return kPardisoOk;
  }

  int Factorise(const PardisoMatrix& A) override {
    if (!m_factor) return kPardisoInconsistent;
    cholmod_sparse view = View(A);
    const int ok = cholmod_factorize(&view, m_factor, &m_common);
    // Both tests are needed: a matrix that is not positive definite is reported through the
    // status, while the return value can still be true.
    if (ok && m_common.status == CHOLMOD_OK) return kPardisoOk;
    const int error = m_common.status == CHOLMOD_NOT_POSDEF ? kPardisoZeroPivot
                                                            : StatusError(kPardisoInternal);
    // Back to the symbolic factor: the numerical values of a failed factorisation are freed.
    cholmod_change_factor(CHOLMOD_PATTERN, 1, 1, 1, 1, m_factor, &m_common);
    FreeWorkspace();
    return error;
  }

  int Solve(const double* b, double* x) override {
    // A pattern-only factor has no numerical values: either Factorise has not run, or it failed
    // and went back to the symbolic factor.
    if (!m_factor || m_factor->xtype == CHOLMOD_PATTERN) return kPardisoInconsistent;
    cholmod_dense rhs = DenseView(const_cast<double*>(b), static_cast<int>(m_factor->n));
    // CHOLMOD allocates m_x, m_y and m_e at the first solve and reuses them later, so refinement
    // steps need no new memory.
    if (!cholmod_solve2(CHOLMOD_A, m_factor, &rhs, nullptr, &m_x, nullptr, &m_y, &m_e, &m_common))
      return StatusError(kPardisoInternal);
    const double* solution = static_cast<const double*>(m_x->x);
    for (size_t i = 0; i < m_factor->n; ++i) x[i] = solution[i];
    return kPardisoOk;
  }

  double FactorNonzeros() const override { return m_lnz; }
  double FactorFlops() const override { return m_fl; }

 private:
  // The view borrows the arrays of A and owns nothing, so it must not be freed or outlive A. The
  // casts are there because the CHOLMOD struct has no const pointers.
  static cholmod_sparse View(const PardisoMatrix& A) {
    cholmod_sparse s{};
    s.nrow = s.ncol = static_cast<size_t>(A.n);
    s.nzmax = A.col.size();
    s.p = const_cast<int*>(A.rowStart.data());
    s.i = const_cast<int*>(A.col.data());
    s.x = const_cast<double*>(A.val.data());
    s.stype = -1;
    s.itype = CHOLMOD_INT;
    s.xtype = CHOLMOD_REAL;
    s.dtype = CHOLMOD_DOUBLE;
    // Holds because ValidateInput demands strictly increasing columns within a row.
    s.sorted = 1;
    // Packed means that column j ends where j + 1 starts, so the nz array can stay null.
    s.packed = 1;
    return s;
  }

  static cholmod_dense DenseView(double* values, int n) {
    cholmod_dense d{};
    d.nrow = d.nzmax = d.d = static_cast<size_t>(n);
    d.ncol = 1;
    d.x = values;
    d.xtype = CHOLMOD_REAL;
    d.dtype = CHOLMOD_DOUBLE;
    return d;
  }

  int StatusError(int otherwise) const {
    // A problem too large for CHOLMOD's integers is reported as lack of memory as well.
    return m_common.status == CHOLMOD_OUT_OF_MEMORY || m_common.status == CHOLMOD_TOO_LARGE
               ? kPardisoNoMemory
               : otherwise;
  }

  void FreeWorkspace() {
    // The free functions also reset the pointers to null, so the next solve allocates afresh and a
    // second call here does nothing.
    if (m_x) cholmod_free_dense(&m_x, &m_common);
    if (m_y) cholmod_free_dense(&m_y, &m_common);
    if (m_e) cholmod_free_dense(&m_e, &m_common);
  }

  cholmod_common m_common;
  cholmod_factor* m_factor = nullptr;
  cholmod_dense* m_x = nullptr;
  cholmod_dense* m_y = nullptr;
  cholmod_dense* m_e = nullptr;
  double m_lnz = 0;
  double m_fl = 0;
};

}  // namespace

std::unique_ptr<PardisoEngine> MakeCholmodEngine() { return std::make_unique<CholmodEngine>(); }

}  // namespace detail
}  // namespace ovmkl
