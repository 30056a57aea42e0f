// The lowest eigenpairs of the clamped steel cantilever of the modal example (8-node bricks,
// consistent mass, examples/ov_brick_elasticity.h; 64 x 14 x 11 elements, 34 560 unknowns by
// default) by OvIRLM and, where ARPACK is found, by ARPACK's dsaupd/dseupd (mode 3, bmat 'G',
// which 'LM'), both on the same shift-invert operator: one OvPSolver factorisation of K (sigma 0,
// matrix type 2) that every solve of both methods reuses, and the same mass product.
//
// Both run with nev = k (default 10), ncv = m (default 30) and one relative tolerance (OvIRLM
// converges a Ritz value theta when its residual estimate is below tol |theta|, ARPACK likewise).
// Each method runs OV_BENCH_REPEATS times (default 3), the two alternating. The table gives the
// medians of the total time (iteration, eigenvalues and eigenvectors; the factorisation is timed
// once apart), the time per eigenpair and the time inside the solves, the operator applications
// (solves) and mass products the method asked for, the largest residual
// |K x - lambda M x| / |lambda M x| of its pairs; then the eigenvalues side by side.
//
//   bench_modal_arpack [--nx NX] [--ny NY] [--nz NZ] [--k K] [--m M] [--tol T] [--repeats R]
//
// OV_BENCH_THREADS (default 8: the machine is shared) sets the OpenMP team of the factorisation,
// the back substitutions and the library.

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "OvMatrixSolver.h"
#include "ov_brick_elasticity.h"
#include "ov_modal_operators.h"

#ifdef OV_HAVE_ARPACK
// ARPACK's Fortran entry points (LOGICAL as int, hidden lengths of the character arguments last).
extern "C" void dsaupd_(int* ido, char* bmat, int* n, char* which, int* nev, double* tol, double* resid, int* ncv,
                        double* v, int* ldv, int* iparam, int* ipntr, double* workd, double* workl, int* lworkl,
                        int* info, size_t bmat_len, size_t which_len);
extern "C" void dseupd_(int* rvec, char* howmny, int* select, double* d, double* z, int* ldz, double* sigma,
                        char* bmat, int* n, char* which, int* nev, double* tol, double* resid, int* ncv, double* v,
                        int* ldv, int* iparam, int* ipntr, double* workd, double* workl, int* lworkl, int* info,
                        size_t howmny_len, size_t bmat_len, size_t which_len);
#endif

using namespace ORVANE::Matrix;
using ov_modal::MassOperator;
using ov_modal::PSolverShiftInvert;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string line;
  std::getline(in, line);
  return line;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t h = v.size() / 2;
  return v.size() % 2 == 1 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

struct Run {
  int status = 0;
  double seconds = 0.0, solveSeconds = 0.0;
  long solves = 0, massProducts = 0;
  std::vector<double> values;   // ascending
  std::vector<double> vectors;  // column j at j * n
};

// The largest |K x - lambda M x| / |lambda M x| over the pairs of a run.
double MaxResidual(const ov_brick::Model& model, const Run& run) {
  const int n = model.K.n;
  std::vector<double> kx(n), mx(n);
  double worst = 0.0;
  for (size_t j = 0; j < run.values.size(); ++j) {
    const double* x = run.vectors.data() + j * static_cast<size_t>(n);
    model.K.Multiply(x, kx.data());
    model.M.Multiply(x, mx.data());
    const double lambda = run.values[j];
    double r = 0.0, s = 0.0;
    for (int i = 0; i < n; ++i) {
      r += (kx[i] - lambda * mx[i]) * (kx[i] - lambda * mx[i]);
      s += (lambda * mx[i]) * (lambda * mx[i]);
    }
    const double q = std::sqrt(r / s);
    worst = std::max(worst, std::isnan(q) ? HUGE_VAL : q);
  }
  return worst;
}

Run RunIrlm(int n, int k, int m, double tol, PSolverShiftInvert& inverse, MassOperator& mass) {
  Run run;
  inverse.calls = 0;
  inverse.seconds = 0.0;
  mass.calls = 0;
  const auto t0 = std::chrono::steady_clock::now();
  OvIRLM<double, int> irlm(0.0, n, k, m, TwoPassReOrth, tol, 500, Magnitude, TridiagQR, ShiftInvert, false, &inverse,
                           &mass);
  run.status = irlm.compute();
  OvDenseVector<double> values;
  OvDenseMatrix<double> vectors;
  irlm.eigenValues(values);
  irlm.eigenVectors(vectors, AsComputed);
  run.seconds = Seconds(t0);
  run.solves = inverse.calls;
  run.solveSeconds = inverse.seconds;
  run.massProducts = mass.calls;
  std::vector<size_t> order(values.size());
  for (size_t j = 0; j < order.size(); ++j) order[j] = j;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
  for (size_t j : order) {
    run.values.push_back(values[j]);
    for (int i = 0; i < n; ++i) run.vectors.push_back(vectors(static_cast<OvUInt64>(i), j));
  }
  return run;
}

#ifdef OV_HAVE_ARPACK
// Mode 3 of dsaupd for K x = lambda M x: OP = (K - sigma M)^-1 M, B = M, sigma = 0.
Run RunArpack(int n, int nev, int ncv, double tol, PSolverShiftInvert& inverse, MassOperator& mass) {
  Run run;
  inverse.calls = 0;
  inverse.seconds = 0.0;
  mass.calls = 0;
  const auto t0 = std::chrono::steady_clock::now();
  char bmat[] = "G", which[] = "LM", howmny[] = "A";
  int ido = 0, info = 0, ldv = n;
  int lworkl = ncv * (ncv + 8);
  std::vector<double> resid(n), v(static_cast<size_t>(n) * ncv), workd(3 * static_cast<size_t>(n)), workl(lworkl);
  std::vector<double> mx(n);
  int iparam[11] = {}, ipntr[11] = {};
  iparam[0] = 1;    // exact shifts
  iparam[2] = 500;  // restarts, as the library's iteration limit
  iparam[6] = 3;    // shift-invert
  for (;;) {
    dsaupd_(&ido, bmat, &n, which, &nev, &tol, resid.data(), &ncv, v.data(), &ldv, iparam, ipntr, workd.data(),
            workl.data(), &lworkl, &info, 1, 2);
    double* x = workd.data() + ipntr[0] - 1;
    double* y = workd.data() + ipntr[1] - 1;
    if (ido == -1) {
      mass.Apply(x, n, mx.data(), n);
      inverse.Solve(mx.data(), n, y, n);
    } else if (ido == 1) {
      inverse.Solve(workd.data() + ipntr[2] - 1, n, y, n);
    } else if (ido == 2) {
      mass.Apply(x, n, y, n);
    } else {
      break;
    }
  }
  run.status = info;
  if (info >= 0) {
    int rvec = 1, ierr = 0;
    double sigma = 0.0;
    std::vector<int> select(ncv);
    std::vector<double> d(nev);
    run.vectors.assign(static_cast<size_t>(n) * nev, 0.0);
    dseupd_(&rvec, howmny, select.data(), d.data(), run.vectors.data(), &ldv, &sigma, bmat, &n, which, &nev, &tol,
            resid.data(), &ncv, v.data(), &ldv, iparam, ipntr, workd.data(), workl.data(), &lworkl, &ierr, 1, 1, 2);
    if (ierr != 0) run.status = ierr;
    d.resize(static_cast<size_t>(iparam[4]));  // the converged ones, ascending
    run.values = d;
    run.vectors.resize(static_cast<size_t>(n) * d.size());
  }
  run.seconds = Seconds(t0);
  run.solves = inverse.calls;
  run.solveSeconds = inverse.seconds;
  run.massProducts = mass.calls;
  return run;
}
#endif

struct Summary {
  const char* name;
  std::vector<Run> runs;
  double Time(double Run::*field) const {
    std::vector<double> t;
    for (const Run& r : runs) t.push_back(r.*field);
    return Median(t);
  }
  double Count(long Run::*field) const {
    std::vector<double> c;
    for (const Run& r : runs) c.push_back(static_cast<double>(r.*field));
    return Median(c);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int nx = 64, ny = 14, nz = 11, repeats = 3, k = 10, m = 30;
  double tol = 1e-10;
  if (const char* r = std::getenv("OV_BENCH_REPEATS")) repeats = std::max(1, std::atoi(r));
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const double v = std::atof(argv[i + 1]);
    if (a == "--nx") nx = static_cast<int>(v);
    else if (a == "--ny") ny = static_cast<int>(v);
    else if (a == "--nz") nz = static_cast<int>(v);
    else if (a == "--k") k = static_cast<int>(v);
    else if (a == "--m") m = static_cast<int>(v);
    else if (a == "--tol") tol = v;
    else if (a == "--repeats") repeats = std::max(1, static_cast<int>(v));
  }
  int threads = 8;
  if (const char* t = std::getenv("OV_BENCH_THREADS")) threads = std::max(1, std::atoi(t));
  omp_set_num_threads(threads);
  SetNumThreads(threads);

  std::printf("load before: %s\n", LoadAverage().c_str());
  auto t0 = std::chrono::steady_clock::now();
  const ov_brick::Model model = ov_brick::AssembleBrick(nx, ny, nz);
  const int n = model.K.n;
  std::printf("brick %d x %d x %d elements: %d unknowns, %d entries (%.2f s); k = nev = %d, m = ncv = %d, tol = %g, "
              "%d threads, %d repeats\n",
              nx, ny, nz, n, model.K.nnz(), Seconds(t0), k, m, tol, threads, repeats);

  t0 = std::chrono::steady_clock::now();
  MassOperator mass(model.M);
  PSolverShiftInvert inverse(model, 0.0);
  std::printf("one OvPSolver factorisation of K (type 2), shared by both: status %d, %.2f s\n", inverse.Status(),
              Seconds(t0));
  if (inverse.Status() != 1) return 1;

  std::vector<Summary> table;
  table.push_back({"OvIRLM", {}});
#ifdef OV_HAVE_ARPACK
  table.push_back({"ARPACK", {}});
#endif
  // The methods alternate within each repeat, so a change of the machine's load reaches both.
  for (int r = 0; r < repeats; ++r) {
    table[0].runs.push_back(RunIrlm(n, k, m, tol, inverse, mass));
#ifdef OV_HAVE_ARPACK
    table[1].runs.push_back(RunArpack(n, k, m, tol, inverse, mass));
#endif
  }

  bool ok = true;
  std::printf("\n%-8s %7s %6s %10s %14s %10s %8s %8s %12s\n", "method", "status", "pairs", "total [s]",
              "per pair [ms]", "solve [s]", "solves", "M x", "max resid");
  for (const Summary& s : table) {
    const Run& last = s.runs.back();
    const double residual = MaxResidual(model, last);
    const size_t pairs = last.values.size();
    const double total = s.Time(&Run::seconds);
    ok = ok && pairs == static_cast<size_t>(k) && residual < 1e-8;
    std::printf("%-8s %7d %6zu %10.3f %14.2f %10.3f %8.0f %8.0f %12.3e\n", s.name, last.status, pairs, total,
                pairs > 0 ? 1e3 * total / static_cast<double>(pairs) : 0.0, s.Time(&Run::solveSeconds),
                s.Count(&Run::solves), s.Count(&Run::massProducts), residual);
  }

  std::printf("\n%3s %18s", "i", "OvIRLM lambda");
#ifdef OV_HAVE_ARPACK
  std::printf(" %18s %12s", "ARPACK lambda", "rel. diff");
#endif
  std::printf("\n");
  double worstDiff = 0.0;
  for (size_t j = 0; j < table[0].runs.back().values.size(); ++j) {
    const double a = table[0].runs.back().values[j];
    std::printf("%3zu %18.10e", j, a);
#ifdef OV_HAVE_ARPACK
    const std::vector<double>& other = table[1].runs.back().values;
    if (j < other.size()) {
      const double diff = std::abs(a - other[j]) / std::abs(other[j]);
      worstDiff = std::max(worstDiff, diff);
      std::printf(" %18.10e %12.3e", other[j], diff);
    }
#endif
    std::printf("\n");
  }
#ifdef OV_HAVE_ARPACK
  std::printf("largest relative difference of the eigenvalues: %.3e\n", worstDiff);
#else
  (void)worstDiff;
  std::printf("ARPACK was not found at configure time: the library's row only\n");
#endif
  std::printf("load after: %s\n", LoadAverage().c_str());
  return ok ? 0 : 1;
}
