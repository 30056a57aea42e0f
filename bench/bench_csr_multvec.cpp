// The CSR core's two matrix-vector products on a 3-D 7-point Laplacian (100^3 unknowns, about
// 6.9 million stored entries): MultVec (Eigen's sparse times dense product) and MultVecSpstd (the
// library's own static row loop), at one thread and at all threads. Each product reports its
// effective memory traffic in GB/s beside a triad a[i] = b[i] + s c[i] timed in the same
// iterations, so both see the same load on a shared machine.
//
// Traffic per product: values and column indices (12 bytes per entry), the row starts, one read
// of x and one write of y; the triad moves 24 bytes per element. Write-allocate is not counted.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "platform/oveigen.h"

namespace {

using Core = ORVANE::Matrix::OvCSRMatrixCore<double, int>;
using Vector = ORVANE::Matrix::OvVectorCore<double>;

const ovbench::CsrArrays& Arrays() {
  static const ovbench::CsrArrays a = ovtest::Laplacian3D(100);
  return a;
}

const Core& Laplacian() {
  static const Core a = [] {
    Core core;
    core.SetFromVector(Arrays().rowStart, Arrays().colIndex, Arrays().values);
    return core;
  }();
  return a;
}

double ProductBytes() { return ovbench::SpmvBytes(Arrays()); }

// Sets both thread counts the products read: Eigen's (MultVec) and OpenMP's (MultVecSpstd).
void UseThreads(int threads) {
  Eigen::setNbThreads(threads);
  omp_set_num_threads(threads);
}

void BM_MultVec(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const Core& a = Laplacian();
  Vector x(static_cast<size_t>(a.cols()), 1.0), y(static_cast<size_t>(a.rows()));
  UseThreads(threads);
  ovbench::Measure(state, "MultVec", threads, ProductBytes(), [&] {
    a.MultVec(x, y);
    benchmark::DoNotOptimize(y.data());
  });
}

void BM_MultVecSpstd(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const Core& a = Laplacian();
  Vector x(static_cast<size_t>(a.cols()), 1.0), y(static_cast<size_t>(a.rows()));
  UseThreads(threads);
  ovbench::Measure(state, "MultVecSpstd", threads, ProductBytes(), [&] {
    a.MultVecSpstd(x, y);
    benchmark::DoNotOptimize(y.data());
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int all = omp_get_max_threads();
  std::printf("matrix: 3-D 7-point Laplacian, %d rows, %ld stored entries; %d threads at most\n",
              Laplacian().rows(), static_cast<long>(Laplacian().nonZeros()), all);
  std::vector<int> counts{1};
  if (all > 1) counts.push_back(all);
  for (int t : counts) {
    const std::string suffix = "/threads:" + std::to_string(t);
    benchmark::RegisterBenchmark(("MultVec" + suffix).c_str(), BM_MultVec)
        ->Arg(t)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("MultVecSpstd" + suffix).c_str(), BM_MultVecSpstd)
        ->Arg(t)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ovbench::Best().Print(13);
  UseThreads(all);
  return 0;
}
