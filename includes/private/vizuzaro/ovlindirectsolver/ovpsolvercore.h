#ifndef OV_VIZUZARO_OVPSOLVERCORE_H
#define OV_VIZUZARO_OVPSOLVERCORE_H

// The PARDISO solver's core: analyses and factorises a one-based CSR matrix once (phases 11 and
// 22), then solves any number of right-hand sides with the factors (phase 33), and releases
// PARDISO's memory (phase -1) when it goes.
//
// Status: 1 success, 2 failure; the last one is kept (GetErrFlag) with the text of PARDISO's
// error code (GetErrorText).

#include <string>
#include <vector>

#include "OvPSolver.h"
#include "vizuzaro/ovlinpreconditioner/ovfactorizationstate.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvPSolverCore {
  static_assert(sizeof(T) == 0, "OvPSolverCore exists for double values and int indices only");
};

template <>
class OV_API OvPSolverCore<double, int> {
 public:
  static constexpr int kSuccess = 1;
  static constexpr int kFailure = 2;

  OvPSolverCore();
  virtual ~OvPSolverCore();
  OvPSolverCore(const OvPSolverCore&) = delete;
  OvPSolverCore& operator=(const OvPSolverCore&) = delete;

  int factorize(const double* a, const int* ia, const int* ja, int n, int nnz,
                OvPsolverInputType type);
  int backSubstitute(const double* a, const int* ia, const int* ja, double* b, int n);

  // The text of a PARDISO error code; codes outside -7..0 leave the text as it was.
  void SetErrorText(int code);

  int GetErrFlag() const { return m_state.Status(); }
  const std::string& GetErrorText() const { return m_errorText; }
  // True once an analysis succeeded: the destructor then releases PARDISO's memory.
  bool IsAnalyzed() const { return m_state.IsAnalyzed(); }
  bool IsFactorized() const { return m_state.IsFactorized(); }
  int Order() const { return m_n; }
  int PardisoError() const { return m_error; }
  const int* Iparm() const { return m_iparm; }

 private:
  // One PARDISO call with the core's handle and controls; returns m_error.
  int Call(int phase, int n, const double* a, const int* ia, const int* ja, double* b, double* x);
  int Fail();

  OvFactorizationState m_state;  // analysed: phase 11 succeeded; factorised: phase 22 too
  int m_nnz = 0;
  std::string m_errorText;
  void* m_pt[64] = {};
  int m_maxfct = 1;
  int m_mnum = 1;
  int m_mtype = 2;
  int* m_perm = nullptr;
  int m_iparm[64] = {};
  int m_msglvl = 0;
  int m_error = 0;
  int m_inputType = 0;
  int m_n = 0;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
