#ifndef OV_VIZUZARO_OVMULTIFRONTALSOLVERCORE_H
#define OV_VIZUZARO_OVMULTIFRONTALSOLVERCORE_H

// The multifrontal solver's core over sequential MUMPS: compute initialises an instance (JOB -1),
// analyses (JOB 1) and factorises (JOB 2) an assembled coordinate matrix with one-based indices;
// Solve (JOB 3) overwrites a right-hand side with the solution. A stage report is printed after
// each step on standard output; MUMPS's own output is switched off.
//
// Status: 1 success, 60 compute failed, 61 solve failed; the last one is kept (GetErrFlag) with
// the text of the last error (GetErrorText). The instance is terminated (JOB -2) by the next
// compute and by the destructor.

#include <dmumps_c.h>

#include <memory>
#include <string>

#include "OvMultiFontalSolver.h"
#include "vizuzaro/ovlinpreconditioner/ovfactorizationstate.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvMultiFrontalSolverCore {
  static_assert(sizeof(T) == 0, "OvMultiFrontalSolverCore exists for double values and int indices only");
};

template <>
class OV_API OvMultiFrontalSolverCore<double, int> {
 public:
  static constexpr int kSuccess = 1;
  static constexpr int kComputeFailed = 60;
  static constexpr int kSolveFailed = 61;

  // MUMPS's double-precision control structure, as it is.
  struct LinearMumpsSparseSolverImpl : DMUMPS_STRUC_C {};

  OvMultiFrontalSolverCore();
  ~OvMultiFrontalSolverCore();
  OvMultiFrontalSolverCore(const OvMultiFrontalSolverCore&) = delete;
  OvMultiFrontalSolverCore& operator=(const OvMultiFrontalSolverCore&) = delete;

  void setMatInputType(int type) { m_inputType = type; }
  int compute(double* a, int* irn, int* jcn, int n, int nz);
  int Solve(double* rhs);
  // A compute that fails before MUMPS sees the input: the previous instance goes, the status is
  // 60 and the text says why.
  int Refuse(const std::string& text);

  void SetErrorText(int code);
  void PrintStage(const int& stage) const;

  int GetErrFlag() const { return m_state.Status(); }
  const std::string& GetErrorText() const { return m_errorText; }
  bool IsReady() const { return m_ready; }
  bool IsFactorized() const { return m_state.IsFactorized(); }
  int Order() const { return m_n; }
  int Sym() const { return m_sym; }
  const LinearMumpsSparseSolverImpl& Instance() const { return *m_impl; }

 private:
  int Info(int k) const { return m_impl->info[k - 1]; }
  int& Icntl(int k) { return m_impl->icntl[k - 1]; }
  void Call(int job);
  // JOB -2 on a ready instance; a failure is recorded as text.
  void Terminate();
  // One-based indices within 1..n for every entry; otherwise a text and false.
  bool ValidIndices(const int* irn, const int* jcn, const double* a, int n, int nz);

  std::shared_ptr<LinearMumpsSparseSolverImpl> m_impl;
  int m_myid = 0;
  int m_mpiError = 0;
  int m_sym = 0;
  int m_n = 0;
  bool m_ready = false;
  std::string m_errorText;
  int m_nnzFactors = 0;
  int m_nz = 0;
  int m_inputType = -1;
  OvFactorizationState m_state;  // factorised: the last compute succeeded
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
