// The PARDISO solver's core over the library's pardiso layer.

#include "vizuzaro/ovlindirectsolver/ovpsolvercore.h"

#include <omp.h>

#include <cstdio>
#include <vector>

#include "ovruntime/overrcheck.h"
#include "ovruntime/ovthreadpolicy.h"
#include "platform/ovmkl_pardiso.h"

namespace ORVANE {
namespace Matrix {

// The thread count is taken once, here, and later printed by factorize. A nonzero first entry
// tells PARDISO to use the supplied parameters in place of its defaults.
OvPSolverCore<double, int>::OvPSolverCore() {
  const int threads = omp_get_max_threads();
  OvSetOmpNumThreads(threads);
  m_iparm[0] = 1;
  m_iparm[1] = 2;
  m_iparm[2] = threads;
  m_iparm[5] = 1;
  m_iparm[6] = 16;
  m_iparm[7] = 2;
  m_iparm[9] = 13;
  m_iparm[10] = 1;
  m_iparm[17] = -1;
  m_iparm[18] = -1;
}

// Also a handle whose last factorize failed a check holds the analysis before it.
OvPSolverCore<double, int>::~OvPSolverCore() {
  // Phase -1 frees everything held behind m_pt and needs no matrix, hence the null arrays. The
  // pointers are cleared afterwards because they no longer refer to live data.
  if (m_state.IsAnalyzed() || m_pt[0] != nullptr) {
    Call(-1, m_n, nullptr, nullptr, nullptr, nullptr, nullptr);
    m_state.Reset();
    for (void*& p : m_pt) p = nullptr;
  }
}

// All phases go through here with the same m_pt, which carries the analysis and factors from one
// phase to the next. There is one right-hand side per call.
int OvPSolverCore<double, int>::Call(int phase, int n, const double* a, const int* ia, const int* ja,
                                     double* b, double* x) {
  const int nrhs = 1;
  ovmkl::pardiso(m_pt, &m_maxfct, &m_mnum, &m_mtype, &phase, &n, a, ia, ja, m_perm, &nrhs, m_iparm,
                 &m_msglvl, b, x, &m_error);
  return m_error;
}

// Expects m_error to be set already, and returns kFailure so that callers can use it directly as
// their result.
int OvPSolverCore<double, int>::Fail() {
  OvErrCheck::GetInstance();
  SetErrorText(m_error);
  return kFailure;
}

// Runs analysis (phase 11), then numerical factorization (phase 22), stopping at the first
// failure. An empty system succeeds without any PARDISO call, and a negative size is reported with
// code -1, "Inconsistent input".
int OvPSolverCore<double, int>::factorize(const double* a, const int* ia, const int* ja, int n,
                                          int nnz, OvPsolverInputType type) {
  m_inputType = type;
  if (n == 0) {
    m_state.SetStatus(kSuccess);
    return kSuccess;
  }
  if (n < 0) {
    m_error = -1;
    m_state.SetStatus(Fail());
    return kFailure;
  }
  std::printf("\n\nPARDISO: Intel Sparse Solver\n");
  std::printf("Number of threads : %d\n", m_iparm[2]);
  m_mtype = m_inputType;
  double dummy = 0;
  // A new analysis replaces the old one (the layer releases it), so the marks start afresh.
  m_state.Reset();
  const int analysed = m_state.RunAnalysis([&] {
    return Call(11, n, a, ia, ja, &dummy, &dummy) == 0 ? kSuccess : Fail();
  });
  if (analysed != kSuccess) return analysed;
  m_n = n;
  m_nnz = nnz;
  // These entries are both request and result: -1 asks for the figure and PARDISO writes it back.
  // They are set again because an earlier phase may have replaced the -1, and the lines printed
  // below read them.
  m_iparm[17] = -1;
  m_iparm[18] = -1;
  const int factorised = m_state.RunFactorization([&] {
    return Call(22, n, a, ia, ja, &dummy, &dummy) == 0 ? kSuccess : Fail();
  });
  if (factorised != kSuccess) return factorised;
  std::printf("\nPARDISO: Decomposition completed\n");
  std::printf("Number of nonzeros in Sparse matrix  = %d\n", m_nnz);
  std::printf("Number of nonzeros in factors  = %ld\n", static_cast<long>(m_iparm[17]));
  std::printf("Number of factorization MFLOPS = %ld\n", static_cast<long>(m_iparm[18]));
  return kSuccess;
}

// Needs the matrix given to factorize, since refinement steps read it again. With m_iparm[5] = 1
// the solution is written over b, so x is only the work array PARDISO requires and is dropped on
// return.
int OvPSolverCore<double, int>::backSubstitute(const double* a, const int* ia, const int* ja,
                                               double* b, int n) {
  std::vector<double> x(n > 0 ? n : 0);
  const int status = Call(33, n, a, ia, ja, b, x.data()) == 0 ? kSuccess : Fail();
  m_state.SetStatus(status);
  return status;
}

void OvPSolverCore<double, int>::SetErrorText(int code) {
  switch (code) {
    case 0: m_errorText.clear(); break;
    case -1: m_errorText = "Inconsistent input"; break;
    case -2: m_errorText = "not enough memory"; break;
    case -3: m_errorText = "reordering problem"; break;
    case -4: m_errorText = "zero pivot, factorization or refinement problem"; break;
    case -5: m_errorText = "internal error"; break;
    case -6: m_errorText = "preordering failed"; break;
    case -7: m_errorText = "diagonal matrix problem"; break;
    default: break;
  }
}

}  // namespace Matrix
}  // namespace ORVANE
