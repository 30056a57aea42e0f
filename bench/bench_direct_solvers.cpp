// Sparse direct solvers on the stiffness matrix of 3-D linear elasticity (trilinear bricks,
// 3 unknowns per node; 32^3 bricks give 104 544 unknowns, OV_BENCH_BRICKS=e changes the mesh):
//
//   OvPSolver type 2 (pardiso layer over CHOLMOD) and type 11 (over UMFPACK), and the layer's
//   phases 11 / 22 / 33 timed one by one; OvMultiFontalSolver (MUMPS, SYM 1)
//   beside CHOLMOD (supernodal, METIS and its own choice of ordering), UMFPACK (its defaults),
//   MUMPS (SYM 1, its defaults) called directly, and Eigen's SimplicialLDLT and SparseLU (AMD).
//
// Rows marked "scoped" call the library directly inside the thread scope the library's own
// solvers use (its BLAS count, CHOLMOD's OpenMP regions on the calling thread); the others run
// the BLAS at the full thread count. Each benchmark runs at 1 thread and at OV_BENCH_THREADS
// threads (default 8: the machine is shared) and reports the phase times (seconds), the factor nonzeros, the peak of the resident
// set above its level before the solve (MB, VmHWM after resetting it) and the relative residual.

#include <benchmark/benchmark.h>
#include <cholmod.h>
#include <dmumps_c.h>
#include <omp.h>
#include <umfpack.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <vector>

#include "OvMatrixSolver.h"
#include "bench_elasticity.h"
#include "platform/ovblasthreads.h"
#include "platform/oveigen.h"
#include "platform/ovmkl_pardiso.h"
#include "platform/ovprocess.h"
#include "vizuzaro/ovlindirectsolver/ovmultifrontalsolvercore.h"
#include "vizuzaro/ovlindirectsolver/ovpsolvercore.h"

using namespace ORVANE::Matrix;

namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::atoi(v) : fallback;
}

struct Problem {
  ovbench::ElasticityCsr full, upper, upper1, full1;
  std::vector<int> cooRow, cooCol;  // one-based upper triangle
  std::vector<double> rhs;
};

const Problem& TheProblem() {
  static const Problem p = [] {
    Problem p;
    p.full = ovbench::Elasticity3D(EnvInt("OV_BENCH_BRICKS", 32));
    p.upper = ovbench::UpperTriangle(p.full);
    p.upper1 = ovbench::OneBased(p.upper);
    p.full1 = ovbench::OneBased(p.full);
    for (int r = 0; r < p.upper.n; ++r)
      for (int k = p.upper.rowStart[r]; k < p.upper.rowStart[r + 1]; ++k) {
        p.cooRow.push_back(r + 1);
        p.cooCol.push_back(p.upper.colIndex[k] + 1);
      }
    p.rhs.resize(p.full.n);
    for (int i = 0; i < p.full.n; ++i) p.rhs[i] = 1.0 + 0.5 * std::sin(0.01 * i);
    return p;
  }();
  return p;
}

double RelativeResidual(const Problem& p, const std::vector<double>& x) {
  const auto& A = p.full;
  double r2 = 0, b2 = 0;
  for (int i = 0; i < A.n; ++i) {
    double r = p.rhs[i];
    for (int k = A.rowStart[i]; k < A.rowStart[i + 1]; ++k) r -= A.values[k] * x[A.colIndex[k]];
    r2 += r * r;
    b2 += p.rhs[i] * p.rhs[i];
  }
  return std::sqrt(r2 / b2);
}

struct Outcome {
  double analyse = 0, factor = 0, solve = 0, factorNnz = 0, residual = 0;
};

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The library's solvers print their reports; the benchmark's own table stays readable.
struct QuietStdout {
  QuietStdout() : saved(dup(1)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
  int saved;
};

// ---- the library ---------------------------------------------------------------------------

Outcome PSolver(OvPsolverInputType type) {
  const Problem& p = TheProblem();
  const auto& A = type == OvPsolverRealSPD ? p.upper1 : p.full1;
  Outcome o;
  OvPSolver<double, int> solver;
  QuietStdout quiet;
  auto t0 = Clock::now();
  if (solver.factorize(A.values.data(), A.rowStart.data(), A.colIndex.data(), A.n,
                       static_cast<int>(A.values.size()), type) != 1)
    std::abort();
  o.factor = Since(t0);
  o.factorNnz = solver.pimpl->core->Iparm()[17];
  std::vector<double> x = p.rhs;
  t0 = Clock::now();
  if (solver.backSubstitute(A.values.data(), A.rowStart.data(), A.colIndex.data(), x.data(), A.n) != 1)
    std::abort();
  o.solve = Since(t0);
  o.residual = RelativeResidual(p, x);
  return o;
}

// The pardiso layer's phases, with the controls OvPSolver sets.
Outcome PardisoPhases(int mtype) {
  const Problem& p = TheProblem();
  const auto& A = mtype == 2 ? p.upper1 : p.full1;
  void* pt[64] = {};
  int iparm[64] = {};
  iparm[0] = 1, iparm[1] = 2, iparm[2] = omp_get_max_threads(), iparm[5] = 1, iparm[7] = 2;
  iparm[9] = 13, iparm[10] = 1;
  const int one = 1, zero = 0;
  int error = 0;
  std::vector<double> x = p.rhs, scratch(A.n);
  Outcome o;
  auto call = [&](int phase, double* b) {
    const auto t0 = Clock::now();
    ovmkl::pardiso(pt, &one, &one, &mtype, &phase, &A.n, A.values.data(), A.rowStart.data(),
                   A.colIndex.data(), nullptr, &one, iparm, &zero, b, scratch.data(), &error);
    if (error != 0) std::abort();
    return Since(t0);
  };
  o.analyse = call(11, scratch.data());
  o.factor = call(22, scratch.data());
  o.factorNnz = iparm[17];
  o.solve = call(33, x.data());
  call(-1, nullptr);
  o.residual = RelativeResidual(p, x);
  return o;
}

Outcome MultiFrontal() {
  const Problem& p = TheProblem();
  std::vector<double> a = p.upper.values;
  std::vector<int> irn = p.cooRow, jcn = p.cooCol;
  Outcome o;
  OvMultiFontalSolver<double, int> solver;
  solver.setMatInputType(OvMumpsSPD);
  QuietStdout quiet;
  auto t0 = Clock::now();
  if (solver.compute(a.data(), irn.data(), jcn.data(), p.full.n, 0, static_cast<int>(a.size())) != 1)
    std::abort();
  o.factor = Since(t0);
  const int entries = solver.pimpl->core->Instance().info[26];  // INFO(27), millions when < 0
  o.factorNnz = entries >= 0 ? entries : -1e6 * entries;
  std::vector<double> x = p.rhs;
  t0 = Clock::now();
  if (solver.Solve(x.data()) != 1) std::abort();
  o.solve = Since(t0);
  o.residual = RelativeResidual(p, x);
  return o;
}

// ---- direct calls --------------------------------------------------------------------------

Outcome Cholmod(bool metisOnly) {
  const Problem& p = TheProblem();
  const auto& U = p.upper;
  cholmod_common cm;
  cholmod_start(&cm);
  cm.supernodal = CHOLMOD_SUPERNODAL;
  if (metisOnly) {
    cm.nmethods = 1;
    cm.method[0].ordering = CHOLMOD_METIS;
  }
  cholmod_sparse A{};
  A.nrow = A.ncol = U.n;
  A.nzmax = U.values.size();
  A.p = const_cast<int*>(U.rowStart.data());
  A.i = const_cast<int*>(U.colIndex.data());
  A.x = const_cast<double*>(U.values.data());
  A.stype = -1;  // the upper triangle's CSR is the lower triangle's CSC
  A.itype = CHOLMOD_INT, A.xtype = CHOLMOD_REAL, A.dtype = CHOLMOD_DOUBLE, A.sorted = 1, A.packed = 1;
  Outcome o;
  auto t0 = Clock::now();
  cholmod_factor* L = cholmod_analyze(&A, &cm);
  o.analyse = Since(t0);
  t0 = Clock::now();
  cholmod_factorize(&A, L, &cm);
  o.factor = Since(t0);
  o.factorNnz = cm.lnz;
  cholmod_dense* B = cholmod_zeros(U.n, 1, CHOLMOD_REAL, &cm);
  std::copy(p.rhs.begin(), p.rhs.end(), static_cast<double*>(B->x));
  t0 = Clock::now();
  cholmod_dense* X = cholmod_solve(CHOLMOD_A, L, B, &cm);
  o.solve = Since(t0);
  const double* xv = static_cast<double*>(X->x);
  o.residual = RelativeResidual(p, std::vector<double>(xv, xv + U.n));
  cholmod_free_dense(&X, &cm);
  cholmod_free_dense(&B, &cm);
  cholmod_free_factor(&L, &cm);
  cholmod_finish(&cm);
  return o;
}

Outcome Umfpack() {
  const Problem& p = TheProblem();
  const auto& A = p.full;  // symmetric: its CSR arrays are its CSC arrays
  double control[UMFPACK_CONTROL], info[UMFPACK_INFO];
  umfpack_di_defaults(control);
  void *symbolic = nullptr, *numeric = nullptr;
  Outcome o;
  auto t0 = Clock::now();
  umfpack_di_symbolic(A.n, A.n, A.rowStart.data(), A.colIndex.data(), A.values.data(), &symbolic,
                      control, info);
  o.analyse = Since(t0);
  t0 = Clock::now();
  if (umfpack_di_numeric(A.rowStart.data(), A.colIndex.data(), A.values.data(), symbolic, &numeric,
                         control, info) != UMFPACK_OK)
    std::abort();
  o.factor = Since(t0);
  o.factorNnz = info[UMFPACK_LNZ] + info[UMFPACK_UNZ] - A.n;
  std::vector<double> x(A.n);
  t0 = Clock::now();
  umfpack_di_solve(UMFPACK_A, A.rowStart.data(), A.colIndex.data(), A.values.data(), x.data(),
                   p.rhs.data(), numeric, control, info);
  o.solve = Since(t0);
  o.residual = RelativeResidual(p, x);
  umfpack_di_free_numeric(&numeric);
  umfpack_di_free_symbolic(&symbolic);
  return o;
}

Outcome Mumps() {
  const Problem& p = TheProblem();
  std::vector<double> a = p.upper.values;
  std::vector<int> irn = p.cooRow, jcn = p.cooCol;
  DMUMPS_STRUC_C id{};
  id.job = -1, id.par = 1, id.sym = 1, id.comm_fortran = -987654;
  dmumps_c(&id);
  for (int k = 0; k < 4; ++k) id.icntl[k] = -1;
  id.n = p.full.n;
  id.nnz = static_cast<MUMPS_INT8>(a.size());
  id.irn = irn.data(), id.jcn = jcn.data(), id.a = a.data();
  Outcome o;
  auto run = [&](int job) {
    id.job = job;
    const auto t0 = Clock::now();
    dmumps_c(&id);
    if (id.info[0] != 0) std::abort();
    return Since(t0);
  };
  o.analyse = run(1);
  o.factor = run(2);
  o.factorNnz = id.infog[28] >= 0 ? id.infog[28] : -1e6 * id.infog[28];
  std::vector<double> x = p.rhs;
  id.rhs = x.data(), id.nrhs = 1, id.lrhs = id.n;
  o.solve = run(3);
  o.residual = RelativeResidual(p, x);
  id.job = -2;
  dmumps_c(&id);
  return o;
}

Eigen::SparseMatrix<double> EigenMatrix() {
  const auto& A = TheProblem().full;
  return Eigen::Map<const Eigen::SparseMatrix<double>>(A.n, A.n, static_cast<Eigen::Index>(A.values.size()),
                                                       A.rowStart.data(), A.colIndex.data(), A.values.data());
}

template <class Solver, class Count>
Outcome EigenSolve(Count countFactors) {
  const Problem& p = TheProblem();
  static const Eigen::SparseMatrix<double> A = EigenMatrix();
  Solver solver;
  Outcome o;
  auto t0 = Clock::now();
  solver.analyzePattern(A);
  o.analyse = Since(t0);
  t0 = Clock::now();
  solver.factorize(A);
  o.factor = Since(t0);
  if (solver.info() != Eigen::Success) std::abort();
  o.factorNnz = countFactors(solver);
  const Eigen::Map<const Eigen::VectorXd> b(p.rhs.data(), p.full.n);
  t0 = Clock::now();
  Eigen::VectorXd x = solver.solve(b);
  o.solve = Since(t0);
  o.residual = RelativeResidual(p, std::vector<double>(x.data(), x.data() + x.size()));
  return o;
}

using EigenLdlt = Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::AMDOrdering<int>>;
using EigenLu = Eigen::SparseLU<Eigen::SparseMatrix<double>, Eigen::AMDOrdering<int>>;

Outcome EigenLdltRun() {
  return EigenSolve<EigenLdlt>([](const EigenLdlt& s) { return double(s.matrixL().nestedExpression().nonZeros()); });
}
Outcome EigenLuRun() {
  return EigenSolve<EigenLu>([](const EigenLu& s) { return double(s.nnzL() + s.nnzU()); });
}

// A direct call inside the library's thread scope: the BLAS count the library decides, CHOLMOD's
// own OpenMP regions on the calling thread (the best configuration measured here).
std::function<Outcome()> Scoped(std::function<Outcome()> run) {
  return [run] {
    OvBlasThreadScope scope(OvDirectSolverThreads(0));
    return run();
  };
}

// ---- the harness ---------------------------------------------------------------------------

// One thread count for the library, OpenMP, Eigen and the BLAS of the direct calls.
void UseThreads(int n) {
  omp_set_num_threads(n);
  SetNumThreads(n);
  OvBlasSetNumThreads(n);
}

void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

void Measure(benchmark::State& state, const std::function<Outcome()>& run) {
  const int threads = static_cast<int>(state.range(0));
  TheProblem();
  static Eigen::SparseMatrix<double> warm = EigenMatrix();  // built outside every measurement
  UseThreads(threads);
  for (auto _ : state) {
    state.counters["blas_threads"] = OvDirectSolverThreads(0);  // what the library grants now
    ResetPeakMemory();
    const OvUInt64 before = OvQueryProcessMemory().workingSetBytes;
    const Outcome o = run();
    const OvUInt64 peak = OvQueryProcessMemory().peakWorkingSetBytes;
    state.SetIterationTime(o.analyse + o.factor + o.solve);
    state.counters["analyse_s"] = o.analyse;
    state.counters["factor_s"] = o.factor;
    state.counters["solve_s"] = o.solve;
    state.counters["factor_nnz"] = o.factorNnz;
    state.counters["peak_MB"] = (peak > before ? peak - before : 0) / 1048576.0;
    state.counters["relres"] = o.residual;
  }
  state.counters["unknowns"] = TheProblem().full.n;
  state.counters["threads"] = threads;
}

void Register(const char* name, std::function<Outcome()> run, int repetitions) {
  auto* b = benchmark::RegisterBenchmark(name, [run](benchmark::State& s) { Measure(s, run); });
  b->Arg(1)->Arg(EnvInt("OV_BENCH_THREADS", 8))->Iterations(1)->Repetitions(repetitions)
      ->UseManualTime()->Unit(benchmark::kSecond)->ReportAggregatesOnly(repetitions > 1);
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = EnvInt("OV_BENCH_REPS", 3);
  Register("OvPSolver/type2", [] { return PSolver(OvPsolverRealSPD); }, reps);
  Register("OvPSolver/type11", [] { return PSolver(OvPsolverRealNonsym); }, reps);
  Register("PardisoLayerPhases/type2", [] { return PardisoPhases(2); }, reps);
  Register("OvMultiFontalSolver/sym1", MultiFrontal, reps);
  Register("CHOLMOD/supernodal_metis_scoped", Scoped([] { return Cholmod(true); }), reps);
  Register("CHOLMOD/supernodal_default_scoped", Scoped([] { return Cholmod(false); }), reps);
  Register("UMFPACK/default_scoped", Scoped(Umfpack), reps);
  Register("MUMPS/sym1_default_scoped", Scoped(Mumps), reps);
  // The same calls with the BLAS at the full thread count and CHOLMOD's OpenMP left alone.
  Register("CHOLMOD/supernodal_metis", [] { return Cholmod(true); }, reps);
  Register("CHOLMOD/supernodal_default", [] { return Cholmod(false); }, reps);
  Register("UMFPACK/default", Umfpack, reps);
  Register("MUMPS/sym1_default", Mumps, reps);
  const int eigenReps = EnvInt("OV_BENCH_EIGEN_REPS", 1);
  if (eigenReps > 0) {
    Register("Eigen/SimplicialLDLT_amd", EigenLdltRun, eigenReps);
    Register("Eigen/SparseLU_amd", EigenLuRun, eigenReps);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
