// The multifrontal solver's core over sequential MUMPS.

#include "vizuzaro/ovlindirectsolver/ovmultifrontalsolvercore.h"

#include <mpi.h>

#include <cstdio>

#include "ovruntime/overrcheck.h"
#include "platform/ovblasthreads.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {
namespace {

// MUMPS's marker for MPI_COMM_WORLD in the structure's communicator field.
constexpr int kCommWorld = -987654;

}  // namespace

OvMultiFrontalSolverCore<double, int>::OvMultiFrontalSolverCore()
    : m_impl(std::make_shared<LinearMumpsSparseSolverImpl>()) {}

OvMultiFrontalSolverCore<double, int>::~OvMultiFrontalSolverCore() { Terminate(); }

// Runs one MUMPS step on the shared structure, with the BLAS thread setting held by a scope object
// until the step returns. Nothing is returned: callers read the outcome from Info(1).
void OvMultiFrontalSolverCore<double, int>::Call(int job) {
  m_impl->job = job;
  OvBlasThreadScope threads(OvDirectSolverThreads(0));
  dmumps_c(m_impl.get());
}

// Job -2 releases the MUMPS instance. m_ready guards it, so calling this before a successful
// initialization, or twice in a row, does nothing.
void OvMultiFrontalSolverCore<double, int>::Terminate() {
  if (!m_ready) return;
  Call(-2);
  if (Info(1) != 0) SetErrorText(Info(1));
  m_ready = false;
}

// Checks the one-based coordinates before MUMPS sees them: with n = 3, index 3 passes while 0 and
// 4 are refused. Null arrays are accepted when nz is 0. The message counts entries from one as
// well.
bool OvMultiFrontalSolverCore<double, int>::ValidIndices(const int* irn, const int* jcn,
                                                          const double* a, int n, int nz) {
  if (nz < 0 || (nz > 0 && (!irn || !jcn || !a))) {
    m_errorText = "Invalid coordinate arrays";
    return false;
  }
  for (int k = 0; k < nz; ++k) {
    if (irn[k] < 1 || irn[k] > n || jcn[k] < 1 || jcn[k] > n) {
      m_errorText = "Index of entry " + std::to_string(k + 1) + " is out of range 1.." +
                    std::to_string(n);
      return false;
    }
  }
  return true;
}

// Replaces any earlier factorization: the old instance is released first, then a new one goes
// through initialization, analysis and factorization in that order. The structure receives the
// caller's pointers, so the three arrays must stay alive throughout these steps.
int OvMultiFrontalSolverCore<double, int>::compute(double* a, int* irn, int* jcn, int n, int nz) {
  Terminate();
  m_state.Reset();
  return m_state.RunFactorization([&] {
    if (!ValidIndices(irn, jcn, a, n, nz)) return kComputeFailed;
    if (m_inputType == -1 || m_inputType == 0) m_sym = 0;
    if (m_inputType == 1) m_sym = 1;

    MPI_Init(nullptr, nullptr);
    m_mpiError = MPI_Comm_rank(0, &m_myid);

    // MUMPS reads par, sym and the communicator during job -1, so they have to be set before that
    // call.
    m_impl->par = 1;
    m_impl->comm_fortran = kCommWorld;
    m_impl->sym = m_sym;
    Call(-1);
    if (Info(1) != 0) {
      OvErrCheck::GetInstance();
      SetErrorText(Info(1));
      return kComputeFailed;
    }
    // The first four controls govern MUMPS's own messages, and negative values silence them. They
    // are set after job -1 because initialization fills the controls with defaults.
    for (int k = 1; k <= 4; ++k) Icntl(k) = -1;
    m_n = n;
    // From here an instance exists, so the next Terminate releases it even if analysis or
    // factorization fails.
    m_ready = true;
    PrintStage(0);

    m_impl->n = n;
    m_impl->nz = nz;
    m_impl->nnz = nz;
    m_impl->irn = irn;
    m_impl->jcn = jcn;
    m_impl->a = a;
    m_nz = nz;

    Icntl(5) = 0;
    Icntl(6) = 7;
    Icntl(7) = 5;
    Icntl(8) = 77;
    Icntl(14) = 20;
    Icntl(18) = 0;
    Icntl(24) = 0;
    Icntl(28) = 0;
    Icntl(29) = 2;
    Icntl(30) = 0;
    Call(1);
    if (Info(1) != 0) SetErrorText(Info(1));
    PrintStage(1);

    Icntl(22) = 0;
    Icntl(23) = 0;
    Call(2);
    if (Info(1) != 0) SetErrorText(Info(1));
    m_nnzFactors = Info(27);
    if (Info(1) != 0) {
      OvErrCheck::GetInstance();
      return kComputeFailed;
    }
    PrintStage(2);
    return kSuccess;
  });
}

// Turns a request down and drops the previous factors too. The text is set after Terminate, which
// may itself write m_errorText.
int OvMultiFrontalSolverCore<double, int>::Refuse(const std::string& text) {
  Terminate();
  m_state.Reset();
  m_errorText = text;
  m_state.SetStatus(kComputeFailed);
  return kComputeFailed;
}

// Solves with the existing factors, so one compute can serve many right-hand sides. The solution
// overwrites rhs, which must hold m_n values.
int OvMultiFrontalSolverCore<double, int>::Solve(double* rhs) {
  OV_CHECK(rhs != nullptr, "Invalid nullptr of the right-hand side!");
  if (!m_state.IsFactorized()) {
    m_errorText = "The matrix is not factorized";
    m_state.SetStatus(kSolveFailed);
    return kSolveFailed;
  }
  m_impl->rhs = rhs;
  m_impl->nrhs = 1;
  // These controls select A x = b and not the transposed system, no iterative refinement, a dense
  // right-hand side and a solution returned in that same array.
  Icntl(9) = 1;
  Icntl(10) = 0;
  Icntl(20) = 0;
  Icntl(21) = 0;
  Call(3);
  if (Info(1) != 0) {
    OvErrCheck::GetInstance();
    m_state.SetStatus(kSolveFailed);
    return kSolveFailed;
  }
  m_ready = true;
  PrintStage(3);
  m_state.SetStatus(kSuccess);
  return kSuccess;
}

// Info(2) carries the detail belonging to the code in Info(1): -6 with 4 becomes "Matrix is
// singular in structure 4". Codes without a case get a general text, and 0 clears the message.
void OvMultiFrontalSolverCore<double, int>::SetErrorText(int code) {
  const std::string info2 = std::to_string(Info(2));
  switch (code) {
    case 0: m_errorText.clear(); break;
    case -1: m_errorText = "An error occurred on processor " + info2; break;
    case -2: m_errorText = "NZ " + info2 + " is out of range "; break;
    case -3: m_errorText = "Mumps was called with a invalid value for JOB " + std::to_string(m_impl->job); break;
    case -6: m_errorText = "Matrix is singular in structure " + info2; break;
    case -7: m_errorText = "Problem of INTEGER workspace allocation of size " + info2 + " during analysis"; break;
    case -10: m_errorText = "Numerically singular matrix "; break;
    case -16: m_errorText = "N " + info2 + " is out of range "; break;
    default: m_errorText = "Error in mumps"; break;
  }
}

// Each stage must be printed after its own MUMPS step, since that step fills the Info values
// shown. Stage 2 also needs m_nz and m_nnzFactors stored beforehand.
void OvMultiFrontalSolverCore<double, int>::PrintStage(const int& stage) const {
  switch (stage) {
    case 0:
      std::printf("\n\nMumps: Mumps Sparse Solver\n");
      std::printf("Number of processors = %d\n", 1);
      break;
    case 1:
      std::printf("\nMumps: Analyse completed\n");
      std::printf("Estimated maximum front size on the processor: %d\n", Info(5));
      std::printf("Estimated size of all working space to run the numerical phases: %dMB\n", Info(15));
      std::printf("Estimated integer space for factors: %d\n", Info(4));
      break;
    case 2:
      std::printf("\nMumps: Decomposition completed\n");
      std::printf("Number of nonzeros in factors  = %d\n", m_nnzFactors);
      std::printf("Number of nonzeros in Sparse matrix: %d\n", m_nz);
      std::printf("Size of integer space to store the factor matrices: %d\n", Info(10));
      std::printf("Order of the largest frontal matrix processed on the processor: %d\n", Info(11));
      std::printf("Memory effectively used during factorization: %dMB\n", Info(22));
      break;
    case 3:
      std::printf("\nMumps: Solution completed\n");
      std::printf("Effective size of all working space to run the solution phase = %dMB\n", Info(26));
      break;
    default:
      break;
  }
}

}  // namespace Matrix
}  // namespace ORVANE
