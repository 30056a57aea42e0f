// PCG + Jacobi on the 3-D elasticity matrix at several thread counts: the median time to
// solution of a few repeats, the iterations, where the time went (products, preconditioner
// solves, the rest of the loop: dot products and vector updates) and whether x is the same bit
// for bit at every thread count.
//
//   bench_krylov_threads [edges per side = 44] [repeats = 3] [thread counts... = 1 2 4 8]
// (repeats 0: the kernel timings only)

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_elasticity.h"
#include "OvThreads.h"
#include "support/ovtest_stream_capture.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinpcgsparsesolvercore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinjacobisparseprecondcore.h"

using namespace ORVANE::Matrix;

namespace {

using Csr = OvCSRMatrixCore<double, int>;
using Vec = OvVectorCore<double>;

// The PCG core with its step recorder readable.
class TimedPCG : public OvLinPCGSparseSolverCore<double, int> {
 public:
  using OvLinPCGSparseSolverCore<double, int>::OvLinPCGSparseSolverCore;
  OvStatistics& statistics() { return m_statistics; }
};

double Seconds(const OvStatistics& s, OvStep step) {
  const auto it = s.Records().find(static_cast<int>(step));
  return it == s.Records().end() ? 0.0 : it->second.elapseTime;
}

struct Sample {
  double total = 0, product = 0, precond = 0, iterate = 0;
  OvUInt64 iterations = 0;
  int status = 0;
  std::vector<double> x;
};

Sample SolveOnce(const Csr& A, const Vec& b, int threads) {
  OvLinJacobiSparsePrecondCore<double, int> jacobi;
  TimedPCG pcg(&jacobi);
  pcg.SetTolerance(1e-8, true);
  pcg.SetNumThreads(threads);
  pcg.statistics().SetEnabled(true);
  pcg.statistics().SetMemoryProbe([] { return OvProcessMemory{}; });  // the clock only: no /proc reads
  Vec x(b.size());
  Sample s;
  const auto start = std::chrono::steady_clock::now();
  {
    ovtest::StreamCapture quiet;
    s.status = pcg.OvSolve(A, b, x);
  }
  s.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.iterations = pcg.GetIterStep();
  s.product = Seconds(pcg.statistics(), OvStep::SolverProduct);
  s.precond = Seconds(pcg.statistics(), OvStep::SolverPrecondSolve);
  s.iterate = Seconds(pcg.statistics(), OvStep::SolverIterate);
  s.x.assign(x.data(), x.data() + x.size());
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median seconds of `repeats` calls of f.
template <class F>
double TimeOf(int repeats, F&& f) {
  std::vector<double> t;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return Median(t);
}

// One PCG step's kernels alone, in milliseconds: Eigen's sparse product and serial dot product
// (what the loop used before) beside the library's product and blocked dot product.
void KernelTimes(const Csr& A, const std::vector<int>& counts) {
  const size_t n = static_cast<size_t>(A.rows());
  Vec x(n, 1.0), y(n), z(n, 0.5);
  const OvCsrOperator<double, int> op(A, n);
  std::printf("\nkernels [ms]: %8s %12s %12s %12s %12s %12s %12s\n", "threads", "eigen spmv", "own spmv",
              "spmv+dot", "eigen dot", "blocked dot", "axpy");
  for (const int t : counts) {
    InitMatSolverParallel(t);
    const OvCsrOperator<double, int> opT(A, n);
    double sink = 0;
    double eigenSpmv = 0, ownSpmv = 0, fused = 0;
    for (int round = 0; round < 3; ++round) {  // interleaved, against drifting load
      eigenSpmv += TimeOf(11, [&] {
        y.vec().setZero();
        y.vec().noalias() += *A.m_Matrix * x.vec();
      }) / 3;
      ownSpmv += TimeOf(11, [&] { opT.Apply(x.data(), y.data()); }) / 3;
      fused += TimeOf(11, [&] { sink += opT.ApplyDot(x.data(), y.data(), z.data()); }) / 3;
    }
    const double eigenDot = TimeOf(51, [&] { sink += y.vec().dot(z.vec()); });
    const double blockedDot = TimeOf(51, [&] { sink += OvDot(y.vec(), z.vec()); });
    const double axpy = TimeOf(51, [&] { OvAxpy(1e-3, z.data(), y.data(), static_cast<Eigen::Index>(n)); });
    std::printf("              %8d %12.3f %12.3f %12.3f %12.3f %12.3f %12.3f%s\n", t, 1e3 * eigenSpmv, 1e3 * ownSpmv,
                1e3 * fused, 1e3 * eigenDot, 1e3 * blockedDot, 1e3 * axpy, sink == 0.123 ? " " : "");
  }
  (void)op;
}

}  // namespace

int main(int argc, char** argv) {
  const int edges = argc > 1 ? std::atoi(argv[1]) : 44;
  const int repeats = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
  std::vector<int> counts;
  for (int k = 3; k < argc; ++k) counts.push_back(std::atoi(argv[k]));
  if (counts.empty()) counts = {1, 2, 4, 8};

  const ovbench::ElasticityCsr e = ovbench::Elasticity3D(edges);
  const Csr A(e.n, e.n, static_cast<int>(e.values.size()), e.rowStart.data(), e.colIndex.data(), e.values.data());
  const Vec b(static_cast<size_t>(e.n), 1.0);
  std::printf("elasticity %d^3 bricks: %d unknowns, %zu entries; PCG + Jacobi, relative tolerance 1e-8\n", edges,
              e.n, e.values.size());
  std::printf("%8s %6s %10s %8s %10s %10s %10s %6s\n", "threads", "iters", "total[s]", "speedup", "spmv[s]",
              "jacobi[s]", "vector[s]", "same x");

  std::vector<double> reference;
  double base = 0;
  for (const int t : repeats > 0 ? counts : std::vector<int>{}) {
    std::vector<double> total, product, precond, rest;
    Sample last;
    for (int r = 0; r < repeats; ++r) {
      last = SolveOnce(A, b, t);
      total.push_back(last.total);
      product.push_back(last.product);
      precond.push_back(last.precond);
      rest.push_back(last.iterate - last.product - last.precond);
    }
    if (reference.empty()) reference = last.x;
    const bool same = reference.size() == last.x.size() &&
                      std::memcmp(reference.data(), last.x.data(), reference.size() * sizeof(double)) == 0;
    const double median = Median(total);
    if (base == 0) base = median;
    std::printf("%8d %6llu %10.3f %8.2f %10.3f %10.3f %10.3f %6s\n", t,
                static_cast<unsigned long long>(last.iterations), median, base / median, Median(product),
                Median(precond), Median(rest), same ? "yes" : "no");
  }
  KernelTimes(A, counts);
  return 0;
}
