// The pardiso routine of the MKL layer: argument checks, input validation, the phases and the
// iterative refinement, over the CHOLMOD and UMFPACK engines.

#include "platform/ovmkl_pardiso.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

#include "platform/ovblasthreads.h"
#include "platform/ovcheck.h"
#include "platform/ovmkl_pardiso_backend.h"

namespace ovmkl {
namespace {

using detail::PardisoEngine;
using detail::PardisoMatrix;

// What phase 11 leaves behind pt[0]; phase 22 adds the values and the factors.
struct PardisoState {
  MKL_INT mtype = 0;
  // A zero-based copy of the caller's one-based pattern, with the values of the latest phase 22.
  PardisoMatrix A;
  std::unique_ptr<PardisoEngine> engine;
  // True only after a successful phase 22; SolvePhase refuses to run without it.
  bool factorised = false;
};

bool IsComplexType(MKL_INT mtype) {
  return mtype == 3 || mtype == 4 || mtype == -4 || mtype == 6 || mtype == 13;
}

bool IsRealType(MKL_INT mtype) { return mtype == 1 || mtype == 2 || mtype == -2 || mtype == 11; }

bool IsSymmetricType(MKL_INT mtype) { return mtype == 2 || mtype == -2; }

// One-based CSR: row starts from 1 and non-decreasing, columns in 1..n and strictly increasing
// within a row, and for the symmetric types no entry below the diagonal. Returns -1 on a
// broken rule, -7 when a symmetric matrix lacks a diagonal entry, else 0.
int ValidateInput(MKL_INT mtype, MKL_INT n, const MKL_INT* ia, const MKL_INT* ja) {
  if (!ia || !ja || ia[0] != 1) return detail::kPardisoInconsistent;
  const bool symmetric = IsSymmetricType(mtype);
  bool diagonalMissing = false;
  for (MKL_INT i = 0; i < n; ++i) {
    // Equal starts are accepted here: they mean an empty row. The loop reads n + 1 entries of ia.
    if (ia[i + 1] < ia[i]) return detail::kPardisoInconsistent;
    bool hasDiagonal = false;
    for (MKL_INT k = ia[i] - 1; k < ia[i + 1] - 1; ++k) {
      const MKL_INT j = ja[k];
      if (j < 1 || j > n) return detail::kPardisoInconsistent;
      // The first test keeps ja[k - 1] within the same row. Equal columns fail as well, so
      // duplicates are rejected.
      if (k > ia[i] - 1 && j <= ja[k - 1]) return detail::kPardisoInconsistent;
      if (symmetric && j < i + 1) return detail::kPardisoInconsistent;
      hasDiagonal = hasDiagonal || j == i + 1;
    }
    diagonalMissing = diagonalMissing || !hasDiagonal;
  }
  // Decided only after the last row, so a broken rule takes precedence over a missing diagonal.
  // With n = 2, ia = {1, 2, 3} and ja = {2, 2}, row 0 holds only column 2: a symmetric type gets
  // -7, an unsymmetric one passes.
  return symmetric && diagonalMissing ? detail::kPardisoDiagonal : detail::kPardisoOk;
}

void CheckSubset(const MKL_INT* maxfct, const MKL_INT* mnum, const MKL_INT* mtype,
                 const MKL_INT* phase, const MKL_INT* n, const MKL_INT* nrhs, const MKL_INT* iparm,
                 const MKL_INT* msglvl, const MKL_INT* error) {
  OV_CHECK(maxfct && mnum && mtype && phase && n && nrhs && iparm && msglvl && error,
           "pardiso: null argument");
  OV_CHECK(*maxfct == 1 && *mnum == 1, "pardiso: only maxfct = 1 and mnum = 1 are supported");
  OV_CHECK(*nrhs == 1, "pardiso: only one right-hand side is supported");
  OV_CHECK(*msglvl == 0, "pardiso: only msglvl = 0 is supported");
  // Phase -1 is absent from the test because pardiso handles it before calling this function.
  OV_CHECK(*phase == 11 || *phase == 22 || *phase == 33,
           "pardiso: only phases 11, 22, 33 and -1 are supported");
  OV_CHECK(!IsComplexType(*mtype), "pardiso: complex matrix types are not supported");
  OV_CHECK(iparm[0] == 1 && iparm[1] == 2 && iparm[4] == 0 && iparm[34] == 0 &&
               (iparm[5] == 0 || iparm[5] == 1),
           "pardiso: only iparm[0] = 1, iparm[1] = 2, iparm[4] = 0, iparm[5] = 0 or 1 and "
           "iparm[34] = 0 are supported");
}

// The first slot of pt holds the pointer to the state. It is returned by reference, so that
// Release can clear it and Analyse can fill it. The slot must be null before the first phase 11,
// because Release deletes whatever it finds there.
PardisoState*& StateOf(_MKL_DSS_HANDLE_t pt) {
  return *reinterpret_cast<PardisoState**>(static_cast<void**>(pt));
}

void Release(_MKL_DSS_HANDLE_t pt) {
  delete StateOf(pt);
  StateOf(pt) = nullptr;
}

int Analyse(_MKL_DSS_HANDLE_t pt, MKL_INT mtype, MKL_INT n, const MKL_INT* ia, const MKL_INT* ja,
            const MKL_INT* iparm) {
  // The old state goes before the new input is looked at, so after a failed phase 11 the handle is
  // empty and phases 22 and 33 report inconsistent input.
  Release(pt);
  if (!IsRealType(mtype) || n <= 0) return detail::kPardisoInconsistent;
  if (const int invalid = ValidateInput(mtype, n, ia, ja)) return invalid;
  auto state = std::make_unique<PardisoState>();
  state->mtype = mtype;
  PardisoMatrix& A = state->A;
  A.n = n;
  A.upperSymmetric = IsSymmetricType(mtype);
  A.rowStart.resize(n + 1);
  // Shifts to zero-based: ia = {1, 3, 4} becomes {0, 2, 3}, two entries in row 0 and one in row 1.
  for (MKL_INT i = 0; i <= n; ++i) A.rowStart[i] = ia[i] - 1;
  A.col.resize(A.rowStart[n]);
  for (size_t k = 0; k < A.col.size(); ++k) A.col[k] = ja[k] - 1;
  // Phase 11 gets no values; the zeros give the array its final size, which Factorise then fills
  // in place.
  A.val.assign(A.col.size(), 0.0);
  // Type 2 goes to CHOLMOD, the other real types to UMFPACK. There iparm[10] turns on row scaling,
  // and types 1 and -2 ask for the symmetric strategy, type 11 for the automatic one.
  state->engine = mtype == 2 ? detail::MakeCholmodEngine()
                             : detail::MakeUmfpackEngine(iparm[10] != 0, mtype != 11);
  if (const int failed = state->engine->Analyse(A)) return failed;
  // Until here the unique_ptr owns the state, so an early return or an exception frees it; from
  // now on Release does.
  StateOf(pt) = state.release();
  return detail::kPardisoOk;
}

int Factorise(PardisoState* state, MKL_INT mtype, MKL_INT n, const double* a, const MKL_INT* ia,
              MKL_INT* iparm) {
  // The call must match the analysis in type, size and entry count. The column pattern itself is
  // not passed to this phase, so the values must come in the order given to phase 11.
  if (!state || mtype != state->mtype || n != state->A.n || !a || !ia ||
      ia[n] - 1 != static_cast<MKL_INT>(state->A.col.size()))
    return detail::kPardisoInconsistent;
  // Cleared first, so that a failed factorisation cannot leave older factors marked as usable.
  state->factorised = false;
  std::copy(a, a + state->A.col.size(), state->A.val.begin());
  if (const int failed = state->engine->Factorise(state->A)) return failed;
  state->factorised = true;
  iparm[17] = static_cast<MKL_INT>(std::llround(state->engine->FactorNonzeros()));
  // Reported in millions: 2.5e9 operations are stored as 2500.
  iparm[18] = static_cast<MKL_INT>(std::llround(state->engine->FactorFlops() / 1e6));
  return detail::kPardisoOk;
}

// r = b - A x on the kept matrix (both triangles of a symmetric one); returns max |r_i|.
double Residual(const PardisoMatrix& A, const double* b, const double* x, double* r) {
  std::copy(b, b + A.n, r);
  for (int i = 0; i < A.n; ++i)
    for (int k = A.rowStart[i]; k < A.rowStart[i + 1]; ++k) {
      const int j = A.col[k];
      r[i] -= A.val[k] * x[j];
      // A stored entry above the diagonal also stands for its mirror. With 2, 1, 3 stored for the
      // matrix (2 1; 1 3), x = (1, 1) and b = (3, 5), r becomes (0, 1) and the result is 1.
      if (A.upperSymmetric && j != i) r[j] -= A.val[k] * x[i];
    }
  double norm = 0;
  for (int i = 0; i < A.n; ++i) norm = std::max(norm, std::fabs(r[i]));
  return norm;
}

// The infinity norm of the kept matrix.
double MatrixNorm(const PardisoMatrix& A) {
  std::vector<double> rowSum(A.n, 0.0);
  for (int i = 0; i < A.n; ++i)
    for (int k = A.rowStart[i]; k < A.rowStart[i + 1]; ++k) {
      rowSum[i] += std::fabs(A.val[k]);
      // The mirror counts in its own row too: the stored values 2, 1, 3 of (2 1; 1 3) give row
      // sums 3 and 4, so the norm is 4.
      if (A.upperSymmetric && A.col[k] != i) rowSum[A.col[k]] += std::fabs(A.val[k]);
    }
  return rowSum.empty() ? 0.0 : *std::max_element(rowSum.begin(), rowSum.end());
}

double MaxAbs(const std::vector<double>& v) {
  double m = 0;
  for (double e : v) m = std::max(m, std::fabs(e));
  return m;
}

// Solve, then refine while the normwise backward error is above a few units of rounding and
// still falls, at most |iparm[7]| steps. The solution goes to b (iparm[5] = 1) or x.
int SolvePhase(PardisoState* state, MKL_INT n, MKL_INT* iparm, double* b, double* x) {
  if (!state || !state->factorised || n != state->A.n || !b || (iparm[5] == 0 && !x))
    return detail::kPardisoInconsistent;
  const PardisoMatrix& A = state->A;
  // The work is done in separate vectors because b must stay intact for the residuals. A failing
  // solve therefore leaves the caller's b and x as they were.
  std::vector<double> solution(n), residual(n), correction(n);
  if (const int failed = state->engine->Solve(b, solution.data())) return failed;
  const int maxSteps = std::abs(iparm[7]);
  int steps = 0;
  if (maxSteps > 0) {
    const double scale = MatrixNorm(A);
    double bNorm = 0;
    for (MKL_INT i = 0; i < n; ++i) bNorm = std::max(bNorm, std::fabs(b[i]));
    // Infinity lets the first step pass the test that the residual has halved.
    double previous = HUGE_VAL;
    while (steps < maxSteps) {
      const double r = Residual(A, b, solution.data(), residual.data());
      const double backward = r / (scale * MaxAbs(solution) + bNorm);
      // The negated comparisons also end the loop on NaN, such as the 0 / 0 of a zero right-hand
      // side. A residual going from 1e-10 to 6e-11 has not halved, so refinement stops there, with
      // the last correction kept.
      if (!(backward > 4 * DBL_EPSILON) || !(r < 0.5 * previous)) break;
      if (const int failed = state->engine->Solve(residual.data(), correction.data())) return failed;
      for (MKL_INT i = 0; i < n; ++i) solution[i] += correction[i];
      previous = r;
      ++steps;
    }
  }
  iparm[6] = steps;
  std::copy(solution.begin(), solution.end(), iparm[5] == 1 ? b : x);
  return detail::kPardisoOk;
}

}  // namespace

void pardiso(_MKL_DSS_HANDLE_t pt, const MKL_INT* maxfct, const MKL_INT* mnum, const MKL_INT* mtype,
             const MKL_INT* phase, const MKL_INT* n, const void* a, const MKL_INT* ia,
             const MKL_INT* ja, MKL_INT* perm, const MKL_INT* nrhs, MKL_INT* iparm,
             const MKL_INT* msglvl, void* b, void* x, MKL_INT* error) {
  OV_CHECK(pt != nullptr && phase != nullptr && error != nullptr, "pardiso: null argument");
  // Releasing reads nothing but the handle, so that a handle is never left behind.
  if (*phase == -1) {
    Release(pt);
    *error = detail::kPardisoOk;
    return;
  }
  CheckSubset(maxfct, mnum, mtype, phase, n, nrhs, iparm, msglvl, error);
  // Declared outside the try block, so the thread settings hold for the whole phase and are
  // restored on return or exception. iparm[2] is the caller's upper limit, and 0 or less sets
  // none.
  ORVANE::Matrix::OvBlasThreadScope threads(ORVANE::Matrix::OvDirectSolverThreads(iparm[2]));
  try {
    switch (*phase) {
      case 11:
        *error = Analyse(pt, *mtype, *n, ia, ja, iparm);
        break;
      case 22:
        *error = Factorise(StateOf(pt), *mtype, *n, static_cast<const double*>(a), ia, iparm);
        break;
      case 33:
        *error = SolvePhase(StateOf(pt), *n, iparm, static_cast<double*>(b), static_cast<double*>(x));
        break;
    }
  } catch (const std::bad_alloc&) {
    // Only a failed analysis empties the handle. In the later phases the analysis survives, so
    // phase 22 can be tried again.
    if (*phase == 11) Release(pt);
    *error = detail::kPardisoNoMemory;
  }
}

}  // namespace ovmkl
