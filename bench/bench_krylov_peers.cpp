// The library's Krylov solvers beside PETSc's KSP and Eigen's iterative solvers on the stiffness
// matrix of 3-D linear elasticity (bench_elasticity.h), one right-hand side, relative tolerance
// 1e-8 on |b - A x| / |b| for every solver:
//   library: PCG, BiCGSTAB, GMRES(30)  x  ILU0, SSOR (omega 1), Jacobi   at each thread count
//   PETSc:   cg, bcgs, gmres(30)       x  ilu (0), sor (symmetric, omega 1), jacobi   one rank
//   Eigen:   ConjugateGradient<RowMajor, Lower|Upper> with the diagonal preconditioner (cg-jacobi)
//            and IncompleteCholesky (cg-ic); BiCGSTAB + IncompleteLUT (bicgstab-ilut) on request
// Every row prints the medians over the repeats of the factorisation time, the solve time (the
// iterations alone), their total and the time per iteration, the iterations, the true relative
// residual computed here, and for the library (and Eigen's cg-jacobi) the ratio of its time to
// PETSc's on the same method: per iteration (solve / iterations) and in total (factorisation +
// solve). Each repeat runs PETSc's solve and then the library's at every thread count, so that a
// change in the load of a shared machine falls on both; the last column (paired) is the median
// over the repeats of the library's time per iteration over PETSc's in the same repeat, the
// ratio to go by on a busy machine. With several thread counts, each measurement also prints the
// median gain of each count over the first, beside the gain of a plain memory read timed right
// after each solve at the same count: on a machine whose memory is shared, the most a solve that
// streams its matrix can gain at that moment. A plain program, not Google Benchmark: each solve takes
// seconds, a table reads better.
//
// Flags (all optional):
//   --e=N                 bricks per side: 21 (~30k unknowns), 32 (~105k, default), 44 (~267k)
//   --repeats=N           runs per measurement, medians printed (default 3)
//   --threads=1,2,4,8     thread counts of the library and Eigen (PETSc always runs one rank)
//   --solvers=pcg,bicgstab            the library's and PETSc's Krylov methods; gmres on request
//                                     (the default run takes ~5 min at e=32, with gmres ~12 min)
//   --all                 all three Krylov methods (--solvers=pcg,bicgstab,gmres)
//   --precond=ilu0,ssor,jacobi        the library's and PETSc's preconditioners
//   --eigen=cg-jacobi,cg-ic           Eigen's solvers, or none; bicgstab-ilut on request (its
//                                     factorisation alone takes minutes from e=21 on)
//   --no-lib, --no-petsc              leave the library's or PETSc's runs out
//   --rhs=body|ones       the load: uniform body force in -z (default) or all ones
//   --pin                 bind OpenMP thread i to the i-th allowed CPU (nothing is bound otherwise)
//   --petsc-blas-threads=N  OpenBLAS threads under PETSc's vector operations (default 1)
//   --samples             also print every repeat's ms per iteration (PETSc's, then the library's)
//                         and the memory read rates (GB/s) timed beside the library's solves
// Example: bench_krylov_peers --e=44 --repeats=3 --threads=1,8 --solvers=pcg --eigen=cg-ic

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "OvMatrixSolver.h"
#include "bench_elasticity.h"
#include "bench_elasticity_load.h"
#include "platform/oveigen.h"
#include "support/ovtest_stream_capture.h"
#ifdef OV_HAVE_PETSC
#include "peers/ovpetsc_peer.h"
#endif

using namespace ORVANE::Matrix;

namespace {

constexpr double kTol = 1e-8;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Options {
  int e = 32;
  int repeats = 3;
  std::vector<int> threads{1, 2, 4, 8};
  std::vector<std::string> solvers{"pcg", "bicgstab"};
  std::vector<std::string> preconds{"ilu0", "ssor", "jacobi"};
  std::vector<std::string> eigen{"cg-jacobi", "cg-ic"};
  bool lib = true;
  bool petsc = true;
  bool pin = false;
  std::string rhs = "body";
  int petscBlasThreads = 1;
  bool samples = false;
};

std::vector<std::string> SplitList(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty() && item != "none") out.push_back(item);
  return out;
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const size_t eq = a.find('=');
    const std::string key = a.substr(0, eq), value = eq == std::string::npos ? "" : a.substr(eq + 1);
    if (key == "--e") {
      o.e = std::atoi(value.c_str());
    } else if (key == "--repeats") {
      o.repeats = std::max(1, std::atoi(value.c_str()));
    } else if (key == "--threads") {
      o.threads.clear();
      for (const std::string& t : SplitList(value)) o.threads.push_back(std::max(1, std::atoi(t.c_str())));
    } else if (key == "--solvers") {
      o.solvers = SplitList(value);
    } else if (key == "--precond") {
      o.preconds = SplitList(value);
    } else if (key == "--eigen") {
      o.eigen = SplitList(value);
    } else if (key == "--all") {
      o.solvers = {"pcg", "bicgstab", "gmres"};
    } else if (key == "--no-lib") {
      o.lib = false;
    } else if (key == "--no-petsc") {
      o.petsc = false;
    } else if (key == "--samples") {
      o.samples = true;
    } else if (key == "--pin") {
      o.pin = true;
    } else if (key == "--rhs" && (value == "body" || value == "ones")) {
      o.rhs = value;
    } else if (key == "--petsc-blas-threads") {
      o.petscBlasThreads = std::max(1, std::atoi(value.c_str()));
    } else {
      std::fprintf(stderr, "unknown flag %s (see the comment at the top of bench_krylov_peers.cpp)\n", a.c_str());
      return false;
    }
  }
  return o.e > 0;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string line;
  std::getline(in, line);
  return line;
}

// Binds OpenMP thread i of a team of `threads` to the i-th CPU of the process's allowed set.
void PinThreads(int threads) {
  static cpu_set_t allowed;
  static const bool read = sched_getaffinity(0, sizeof(allowed), &allowed) == 0;
  if (!read) return;
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
#pragma omp parallel num_threads(threads)
  {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus[static_cast<size_t>(omp_get_thread_num()) % cpus.size()], &one);
    sched_setaffinity(0, sizeof(one), &one);
  }
}

// |b - A x| / |b| with a plain serial product.
double TrueRelResidual(const ovbench::ElasticityCsr& A, const std::vector<double>& b, const double* x) {
  double rr = 0, bb = 0;
  for (int i = 0; i < A.n; ++i) {
    double s = b[i];
    for (int k = A.rowStart[i]; k < A.rowStart[i + 1]; ++k) s -= A.values[k] * x[A.colIndex[k]];
    rr += s * s;
    bb += b[i] * b[i];
  }
  return std::sqrt(rr / bb);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// One measurement: the medians of its repeats.
struct Row {
  std::string code, solver, precond, peerKey;  // peerKey: the PETSc method it is compared with
  int threads = 1;
  int iterations = 0;
  bool iterationsVaried = false;
  double fact = 0, solve = 0, total = 0;
  double relres = 0;
  std::string status;
  double pairedPerIt = 0;  // median over the repeats of (its time per iteration / PETSc's in that repeat)
};

Row MakeRow(const std::string& code, const std::string& solver, const std::string& precond,
            const std::string& peerKey, int threads) {
  Row row;
  row.code = code;
  row.solver = solver;
  row.precond = precond;
  row.peerKey = peerKey;
  row.threads = threads;
  return row;
}

struct Sample {
  int iterations = 0;
  double fact = 0, solve = 0;
  double relres = 0;
  std::string status;
  double readRate = 0;  // GB/s of a plain read at the solve's thread count, timed right after it
};

// The rate at which `threads` threads (bound as the solve was) read an array far larger than the
// last-level cache: the median of three reads. A solve whose time goes to streaming its matrix
// and factors gains at most the ratio of the rates at two thread counts, taken at the same time.
double MemoryReadRate(int threads) {
  constexpr long kLength = 1L << 25;  // 256 MB
  static const std::vector<double> data(static_cast<size_t>(kLength), 1.0);
  const double* a = data.data();
  std::vector<double> rates;
  for (int k = 0; k < 3; ++k) {
    double sum = 0;
    const auto t0 = Clock::now();
    // eight independent sums per thread, so that one thread is held by memory and not by the
    // latency of one chain of additions
#pragma omp parallel for schedule(static) num_threads(threads) reduction(+ : sum)
    for (long i = 0; i < kLength; i += 8)
      sum += ((a[i] + a[i + 1]) + (a[i + 2] + a[i + 3])) + ((a[i + 4] + a[i + 5]) + (a[i + 6] + a[i + 7]));
    const double seconds = Since(t0);
    if (sum != static_cast<double>(kLength)) std::printf("memory read: wrong sum\n");
    rates.push_back(8.0 * kLength / seconds / 1e9);
  }
  std::sort(rates.begin(), rates.end());
  return rates[1];
}

// The row of the medians of a measurement's samples.
Row Summarise(Row row, const std::vector<Sample>& samples) {
  std::vector<double> fact, solve, total;
  std::vector<int> its;
  for (const Sample& s : samples) {
    fact.push_back(s.fact);
    solve.push_back(s.solve);
    total.push_back(s.fact + s.solve);
    its.push_back(s.iterations);
  }
  const Sample& s = samples.back();
  row.fact = Median(fact);
  row.solve = Median(solve);
  row.total = Median(total);
  row.iterations = s.iterations;
  row.iterationsVaried = *std::min_element(its.begin(), its.end()) != *std::max_element(its.begin(), its.end());
  row.relres = s.relres;
  row.status = s.status;
  return row;
}

template <class RunOnce>
Row Measure(const Options& o, Row row, RunOnce&& runOnce) {
  std::vector<Sample> samples;
  for (int r = 0; r < o.repeats; ++r) samples.push_back(runOnce());
  return Summarise(row, samples);
}

// The median over the repeats of a's time per iteration over b's in the same repeat.
double PairedPerIteration(const std::vector<Sample>& a, const std::vector<Sample>& b) {
  std::vector<double> ratio;
  for (size_t r = 0; r < a.size() && r < b.size(); ++r)
    if (a[r].iterations > 0 && b[r].iterations > 0 && b[r].solve > 0)
      ratio.push_back((a[r].solve / a[r].iterations) / (b[r].solve / b[r].iterations));
  return ratio.empty() ? 0.0 : Median(ratio);
}

// Every repeat's ms per iteration: PETSc's, then the library's at each thread count.
void PrintSamples(const std::vector<Sample>& peer, const std::vector<std::vector<Sample>>& lib,
                  const std::vector<int>& threads) {
  const auto line = [](const char* name, const std::vector<Sample>& v) {
    std::printf("       %-12s", name);
    for (const Sample& s : v) std::printf(" %8.3f", s.iterations > 0 ? 1e3 * s.solve / s.iterations : 0.0);
    std::printf("\n");
  };
  if (!peer.empty()) line("PETSc ms/it", peer);
  for (size_t k = 0; k < lib.size(); ++k) line(("ov " + std::to_string(threads[k]) + " thr").c_str(), lib[k]);
  for (size_t k = 0; k < lib.size(); ++k) {
    std::printf("       %-12s", ("read " + std::to_string(threads[k]) + " thr").c_str());
    for (const Sample& s : lib[k]) std::printf(" %8.2f", s.readRate);
    std::printf("\n");
  }
}

// Per thread count beyond the first: the median over the repeats of the first count's solve time
// over this count's in the same repeat (the gain), and the same ratio of the memory read rates
// timed beside the solves (the most a solve bound by memory can gain at that moment).
void PrintGains(const std::vector<std::vector<Sample>>& lib, const std::vector<int>& threads) {
  for (size_t k = 1; k < lib.size(); ++k) {
    std::vector<double> gain, readGain, base, rate;
    for (size_t r = 0; r < lib[0].size() && r < lib[k].size(); ++r) {
      if (lib[k][r].solve > 0) gain.push_back(lib[0][r].solve / lib[k][r].solve);
      if (lib[0][r].readRate > 0) readGain.push_back(lib[k][r].readRate / lib[0][r].readRate);
      base.push_back(lib[0][r].readRate);
      rate.push_back(lib[k][r].readRate);
    }
    if (gain.empty() || readGain.empty()) continue;
    std::printf("       %d -> %d thr: solve gain %.2f; memory read %.1f -> %.1f GB/s, gain %.2f\n", threads[0],
                threads[k], Median(gain), Median(base), Median(rate), Median(readGain));
  }
}

void PrintHeader() {
  std::printf("%-6s %-9s %-7s %3s %6s %9s %9s %9s %9s %9s  %-14s %8s %8s %8s\n", "code", "solver", "precond", "thr",
              "its", "fact[s]", "solve[s]", "total[s]", "ms/it", "relres", "status", "it/PETSc", "tot/PETSc",
              "paired");
}

void PrintRow(const Row& r, const std::map<std::string, Row>& petsc) {
  const double perIt = r.iterations > 0 ? 1e3 * r.solve / r.iterations : 0.0;
  std::printf("%-6s %-9s %-7s %3d %5d%c %9.4f %9.4f %9.4f %9.4f %9.2e  %-14s", r.code.c_str(), r.solver.c_str(),
              r.precond.c_str(), r.threads, r.iterations, r.iterationsVaried ? '*' : ' ', r.fact, r.solve, r.total,
              perIt, r.relres, r.status.c_str());
  const auto peer = petsc.find(r.peerKey);
  if (r.code != "PETSc" && peer != petsc.end() && peer->second.iterations > 0 && r.iterations > 0) {
    const double peerPerIt = peer->second.solve / peer->second.iterations;
    std::printf(" %8.2f %8.2f", (r.solve / r.iterations) / peerPerIt, r.total / peer->second.total);
    if (r.pairedPerIt > 0) std::printf(" %8.2f", r.pairedPerIt);
  }
  std::printf("\n");
  std::fflush(stdout);
}

// The library's solve: the preconditioner is computed (timed as the factorisation) before the
// solver is given it, so that the solve's own compute finds it factorised and the solve time
// holds the iterations only.
Sample LibrarySolve(const OvCSRMatrix<double, int>& A, const ovbench::ElasticityCsr& csr,
                    const std::vector<double>& rhs, const std::string& solverName, const std::string& precondName,
                    int threads) {
  static const std::map<std::string, std::string> solverNames{
      {"pcg", "OVPCG"}, {"bicgstab", "OVBICGSTAB"}, {"gmres", "OVGMRES"}};
  static const std::map<std::string, std::string> precondNames{
      {"ilu0", "ILU0"}, {"ssor", "SSOR"}, {"jacobi", "JACOBI"}};
  Sample s;
  OvLinIterSparseFactory<double, int> factory;
  OvLinIterSparseSolver<double, int>* solver = factory.CreateSolver(solverNames.at(solverName));
  OvLinSparsePrecond<double, int>* precond = factory.CreatePrecond(precondNames.at(precondName));
  if (precondName == "ssor") precond->SetRelaxCoeff(1.0);
  precond->SetNumThreads(threads);
  solver->SetTolerance(kTol, true);
  solver->SetNumThreads(threads);
  if (auto* gmres = dynamic_cast<OvLinGMRESSparseSolver<double, int>*>(solver))
    gmres->SetRestartNumber(static_cast<OvUInt64>(30));
  InitMatSolverParallel(threads);
  OvDenseVector<double> b(rhs);
  OvDenseVector<double> x(static_cast<OvUInt64>(csr.n), 0.0);
  int status = 0;
  {
    ovtest::StreamCapture quiet;
    const auto t0 = Clock::now();
    precond->compute(A);
    s.fact = Since(t0);
    solver->SetPreconditioner(precond, false);
    const auto t1 = Clock::now();
    status = solver->OvSolve(A, b, x);
    s.solve = Since(t1);
  }
  s.iterations = static_cast<int>(solver->GetIterStep());
  s.relres = TrueRelResidual(csr, rhs, x.data());
  s.status = status == OvStatus::Success ? "converged" : "status " + std::to_string(status);
  return s;
}

using EigenCsr = Eigen::SparseMatrix<double, Eigen::RowMajor, int>;

template <class Solver>
Sample EigenSolve(const EigenCsr& A, const ovbench::ElasticityCsr& csr, const std::vector<double>& rhs, int threads) {
  Sample s;
  Eigen::setNbThreads(threads);
  const Eigen::Map<const Eigen::VectorXd> b(rhs.data(), csr.n);
  Solver solver;
  solver.setTolerance(kTol);
  solver.setMaxIterations(5 * csr.n);
  const auto t0 = Clock::now();
  solver.compute(A);
  s.fact = Since(t0);
  const auto t1 = Clock::now();
  const Eigen::VectorXd x = solver.solve(b);
  s.solve = Since(t1);
  s.iterations = static_cast<int>(solver.iterations());
  s.relres = TrueRelResidual(csr, rhs, x.data());
  s.status = solver.info() == Eigen::Success ? "converged" : "info " + std::to_string(static_cast<int>(solver.info()));
  return s;
}

// The PETSc method a library solver and preconditioner are compared with.
std::string PetscKsp(const std::string& solver) {
  return solver == "pcg" ? "cg" : solver == "bicgstab" ? "bcgs" : "gmres";
}
std::string PetscPc(const std::string& precond) {
  return precond == "ilu0" ? "ilu" : precond == "ssor" ? "sor" : "jacobi";
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) return 2;
  std::printf("load at start: %s\n", LoadAverage().c_str());
  std::printf("OpenMP maximum threads: %d; threads pinned: %s\n", omp_get_max_threads(), o.pin ? "yes" : "no");

  const auto tBuild = Clock::now();
  const ovbench::ElasticityCsr csr = ovbench::Elasticity3D(o.e);
  std::vector<double> rhs =
      o.rhs == "ones" ? std::vector<double>(static_cast<size_t>(csr.n), 1.0) : ovbench::ElasticityBodyForce(o.e);
  std::printf("3-D elasticity e=%d: %d unknowns, %d entries (%.1f s to assemble); load: %s; tolerance %.0e on "
              "|b - A x| / |b|; repeats %d (medians)\n",
              o.e, csr.n, csr.rowStart[csr.n], Since(tBuild), o.rhs == "ones" ? "all ones" : "body force in -z",
              kTol, o.repeats);

  std::map<std::string, Row> petsc;  // by "ksp/pc"
#ifdef OV_HAVE_PETSC
  const bool withPetsc = o.petsc;
#else
  const bool withPetsc = false;
  if (o.petsc) std::printf("\nPETSc: not built (no OV_HAVE_PETSC)\n");
#endif
  const bool withLib = o.lib && !o.solvers.empty() && !o.preconds.empty();
  if (withPetsc || withLib) {
#ifdef OV_HAVE_PETSC
    const bool blasSet = withPetsc && ovbench::PetscBlasThreads(o.petscBlasThreads);
    if (withPetsc)
      std::printf("\nPETSc KSP, 1 rank (OpenBLAS threads under its vector operations: %s)\n",
                  blasSet ? std::to_string(o.petscBlasThreads).c_str() : "not settable");
#endif
    if (withLib) std::printf("the library (OvLinIterSparseFactory; SSOR with omega 1)\n");
    std::printf("each repeat runs PETSc and then the library at every thread count, so that a change of the\n"
                "machine's load falls on both; paired: the median over the repeats of the library's time per\n"
                "iteration over PETSc's in the same repeat\n");
    PrintHeader();
    const OvCSRMatrix<double, int> A(csr.n, csr.n, csr.rowStart[csr.n], csr.rowStart.data(), csr.colIndex.data(),
                                     csr.values.data());
    for (const std::string& solver : o.solvers)
      for (const std::string& precond : o.preconds) {
        const std::string ksp = PetscKsp(solver), pc = PetscPc(precond);
        std::string norm, side;
        std::vector<Sample> peerSamples;
        std::vector<std::vector<Sample>> libSamples(withLib ? o.threads.size() : 0);
        for (int r = 0; r < o.repeats; ++r) {
#ifdef OV_HAVE_PETSC
          if (withPetsc) {
            ovbench::PetscBlasThreads(o.petscBlasThreads);
            if (o.pin) PinThreads(1);
            const ovbench::PetscRun run =
                ovbench::PetscSolve(csr.n, csr.rowStart, csr.colIndex, csr.values, rhs, ksp, pc, kTol, true);
            norm = run.normType;
            side = run.pcSide;
            Sample s;
            s.iterations = run.iterations;
            s.fact = run.setupSeconds;
            s.solve = run.solveSeconds;
            s.relres = TrueRelResidual(csr, rhs, run.x.data());
            s.status = run.reason;
            peerSamples.push_back(s);
            ovbench::PetscBlasThreads(omp_get_max_threads());
          }
#endif
          for (size_t k = 0; k < libSamples.size(); ++k) {
            if (o.pin) PinThreads(o.threads[k]);
            libSamples[k].push_back(LibrarySolve(A, csr, rhs, solver, precond, o.threads[k]));
            libSamples[k].back().readRate = MemoryReadRate(o.threads[k]);
          }
        }
        if (!peerSamples.empty()) {
          const Row row = Summarise(MakeRow("PETSc", ksp, pc, ksp + "/" + pc, 1), peerSamples);
          petsc[row.peerKey] = row;
          PrintRow(row, petsc);
          std::printf("       (norm %s, %s preconditioning)\n", norm.c_str(), side.c_str());
        }
        for (size_t k = 0; k < libSamples.size(); ++k) {
          Row row = Summarise(MakeRow("ov", solver, precond, ksp + "/" + pc, o.threads[k]), libSamples[k]);
          row.pairedPerIt = PairedPerIteration(libSamples[k], peerSamples);
          PrintRow(row, petsc);
        }
        PrintGains(libSamples, o.threads);
        if (o.samples) PrintSamples(peerSamples, libSamples, o.threads);
      }
  }

  if (!o.eigen.empty()) {
    std::printf("\nEigen 3.4 (row-major matrix; CG with Lower|Upper)\n");
    PrintHeader();
    const Eigen::Map<const EigenCsr> map(csr.n, csr.n, csr.rowStart[csr.n], csr.rowStart.data(),
                                         csr.colIndex.data(), csr.values.data());
    const EigenCsr A = map;
    using CgJacobi = Eigen::ConjugateGradient<EigenCsr, Eigen::Lower | Eigen::Upper, Eigen::DiagonalPreconditioner<double>>;
    using CgIc = Eigen::ConjugateGradient<EigenCsr, Eigen::Lower | Eigen::Upper, Eigen::IncompleteCholesky<double>>;
    using BicgstabIlut = Eigen::BiCGSTAB<EigenCsr, Eigen::IncompleteLUT<double>>;
    for (const std::string& name : o.eigen)
      for (int t : o.threads) {
        if (o.pin) PinThreads(t);
        Row row = MakeRow("Eigen", name == "bicgstab-ilut" ? "bicgstab" : "cg",
                          name == "cg-jacobi" ? "jacobi" : name == "cg-ic" ? "ic" : "ilut", "", t);
        if (name == "cg-jacobi") {
          row.peerKey = "cg/jacobi";
          row = Measure(o, row, [&] { return EigenSolve<CgJacobi>(A, csr, rhs, t); });
        } else if (name == "cg-ic") {
          row = Measure(o, row, [&] { return EigenSolve<CgIc>(A, csr, rhs, t); });
        } else if (name == "bicgstab-ilut") {
          row = Measure(o, row, [&] { return EigenSolve<BicgstabIlut>(A, csr, rhs, t); });
        } else {
          std::printf("unknown Eigen solver %s (cg-jacobi, cg-ic, bicgstab-ilut)\n", name.c_str());
          break;
        }
        PrintRow(row, petsc);
      }
  }

  std::printf("\nits: iterations (* where they differed between repeats; the last run's shown); fact: the\n"
              "preconditioner's set-up; solve: the iterations alone; it/PETSc: (solve / its) over PETSc's on the\n"
              "same method; tot/PETSc: (fact + solve) over PETSc's. relres: |b - A x| / |b| computed here.\n");
  std::printf("load at end: %s\n", LoadAverage().c_str());
  return 0;
}
