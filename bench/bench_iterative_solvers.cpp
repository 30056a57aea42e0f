// The library's own Krylov solves beside Eigen's on the same matrices and tolerance:
//   PCG + ILU0        vs  Eigen ConjugateGradient + IncompleteCholesky  (3-D Poisson, SPD)
//   BiCGSTAB + ILUT   vs  Eigen BiCGSTAB + IncompleteLUT                (3-D convection-diffusion)
//   GMRES(30) + ILU0  on the nonsymmetric system, for reference
// Each benchmark reports the time to solution (factorisation included) and the iterations.

#include <benchmark/benchmark.h>

#include <omp.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "OvMatrixSolver.h"
#include "bench_support.h"
#include "support/ovtest_stream_capture.h"
#include "platform/oveigen.h"

using namespace ORVANE::Matrix;

namespace {

constexpr double kTol = 1e-8;

using System = ovbench::CsrArrays;

// The 3-D model matrix with convection c in x; the right-hand side of every solve: all ones.
System Grid3D(int m, double c) {
  System s = ovtest::ConvectionDiffusion3D(m, c);
  s.rhs.assign(s.rows, 1.0);
  return s;
}

const System& Poisson() {
  static const System s = Grid3D(60, 0.0);
  return s;
}
const System& ConvectionDiffusion() {
  static const System s = Grid3D(60, 3.0);
  return s;
}

Eigen::SparseMatrix<double, Eigen::RowMajor, int> EigenMatrix(const System& s) {
  Eigen::Map<const Eigen::SparseMatrix<double, Eigen::RowMajor, int>> map(
      s.rows, s.rows, static_cast<int>(s.values.size()), s.rowStart.data(), s.colIndex.data(), s.values.data());
  return map;
}

// Runs one of the library's solves by name; the solver's console report is swallowed.
void OurSolve(benchmark::State& state, const System& sys, const char* solverName, const char* precondName) {
  OvCSRMatrix<double, int> A(sys.rows, sys.rows, static_cast<int>(sys.values.size()), sys.rowStart.data(),
                             sys.colIndex.data(), sys.values.data());
  OvDenseVector<double> b(sys.rhs);
  OvUInt64 iterations = 0;
  int status = 0;
  for (auto _ : state) {
    // A preconditioner is factorised once per object: a fresh factory per solve keeps the
    // factorisation inside the timed time to solution.
    OvLinIterSparseFactory<double, int> factory;
    OvLinIterSparseSolver<double, int>* solver = factory.CreateSolver(solverName, precondName, false);
    solver->SetTolerance(kTol, true);
    solver->SetNumThreads(static_cast<int>(state.range(0)));
    OvDenseVector<double> x(static_cast<OvUInt64>(sys.rows), 0.0);
    {
      ovtest::StreamCapture quiet;
      status = solver->OvSolve(A, b, x);
    }
    iterations = solver->GetIterStep();
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["iterations"] = static_cast<double>(iterations);
  state.counters["status"] = status;
  state.counters["unknowns"] = sys.rows;
}

template <class Solver>
void EigenSolve(benchmark::State& state, const System& sys) {
  const auto A = EigenMatrix(sys);
  const Eigen::Map<const Eigen::VectorXd> b(sys.rhs.data(), sys.rows);
  Eigen::setNbThreads(static_cast<int>(state.range(0)));
  long iterations = 0;
  int info = 0;
  for (auto _ : state) {
    Solver solver;
    solver.setTolerance(kTol);
    solver.compute(A);
    Eigen::VectorXd x = solver.solve(b);
    iterations = solver.iterations();
    info = static_cast<int>(solver.info());
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["iterations"] = static_cast<double>(iterations);
  state.counters["status"] = info == Eigen::Success ? 1 : 0;
  state.counters["unknowns"] = sys.rows;
}

void Ov_PCG_ILU0_Poisson(benchmark::State& state) { OurSolve(state, Poisson(), "OVPCG", "ILU0"); }
void Eigen_CG_IncompleteCholesky_Poisson(benchmark::State& state) {
  EigenSolve<Eigen::ConjugateGradient<Eigen::SparseMatrix<double, Eigen::RowMajor, int>,
                                      Eigen::Lower | Eigen::Upper, Eigen::IncompleteCholesky<double>>>(state,
                                                                                                     Poisson());
}
void Ov_BiCGSTAB_ILUT_ConvDiff(benchmark::State& state) {
  OurSolve(state, ConvectionDiffusion(), "OVBICGSTAB", "ILUT");
}
void Eigen_BiCGSTAB_IncompleteLUT_ConvDiff(benchmark::State& state) {
  EigenSolve<Eigen::BiCGSTAB<Eigen::SparseMatrix<double, Eigen::RowMajor, int>, Eigen::IncompleteLUT<double>>>(
      state, ConvectionDiffusion());
}
void Ov_GMRES_ILU0_ConvDiff(benchmark::State& state) { OurSolve(state, ConvectionDiffusion(), "OVGMRES", "ILU0"); }

}  // namespace

// Argument: thread count (1, and all of OpenMP's threads).
void ThreadCounts(benchmark::internal::Benchmark* b) {
  b->Arg(1);
  if (omp_get_max_threads() > 1) b->Arg(omp_get_max_threads());
}
#define OV_SOLVER_BENCH(fn) \
  BENCHMARK(fn)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()

OV_SOLVER_BENCH(Ov_PCG_ILU0_Poisson);
OV_SOLVER_BENCH(Eigen_CG_IncompleteCholesky_Poisson);
OV_SOLVER_BENCH(Ov_BiCGSTAB_ILUT_ConvDiff);
OV_SOLVER_BENCH(Eigen_BiCGSTAB_IncompleteLUT_ConvDiff);
OV_SOLVER_BENCH(Ov_GMRES_ILU0_ConvDiff);

BENCHMARK_MAIN();
