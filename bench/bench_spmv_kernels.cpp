// CSR matrix-vector kernels on a 3-D 7-point Laplacian (100^3 unknowns, about 6.9 million stored
// entries): every OvCsrSpmv variant the processor has, MKLCsrSpmv and Eigen's own row-major
// sparse times dense product, at one thread and at all threads. Each product reports its memory
// traffic in GB/s and as a share of a STREAM-style triad measured in the same run.
//
// Traffic per product: values and column indices (12 bytes per entry), row starts, one read of
// x and one write of y; the triad moves 24 bytes per element. Neither counts write-allocate.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OvCsrSpmv.h"
#include "OvDeviceInfo.h"
#include "ovintrinmat/ovcsrmatcore.h"
#include "platform/oveigen.h"

namespace {

using ORVANE::Matrix::ovintrin::OvCsrVariant;

struct Laplacian {
  int n = 0;
  std::vector<int> rowStart, colIndex;
  std::vector<double> values;
};

// -u'' on a grid of g^3 points with Dirichlet boundaries, rows in lexicographic order.
Laplacian BuildLaplacian(int g) {
  Laplacian a;
  a.n = g * g * g;
  a.rowStart.reserve(a.n + 1);
  a.colIndex.reserve(7 * static_cast<size_t>(a.n));
  a.values.reserve(7 * static_cast<size_t>(a.n));
  a.rowStart.push_back(0);
  for (int k = 0; k < g; ++k)
    for (int j = 0; j < g; ++j)
      for (int i = 0; i < g; ++i) {
        const int row = (k * g + j) * g + i;
        auto add = [&](int col, double v) {
          a.colIndex.push_back(col);
          a.values.push_back(v);
        };
        if (k > 0) add(row - g * g, -1.0);
        if (j > 0) add(row - g, -1.0);
        if (i > 0) add(row - 1, -1.0);
        add(row, 6.0);
        if (i < g - 1) add(row + 1, -1.0);
        if (j < g - 1) add(row + g, -1.0);
        if (k < g - 1) add(row + g * g, -1.0);
        a.rowStart.push_back(static_cast<int>(a.colIndex.size()));
      }
  return a;
}

const Laplacian& Matrix() {
  static const Laplacian a = BuildLaplacian(100);
  return a;
}

double SpmvBytes() {
  const Laplacian& a = Matrix();
  return 12.0 * a.values.size() + 4.0 * (a.n + 1) + 16.0 * a.n;
}

// Triad a = b + s c over arrays far larger than the last-level cache.
constexpr size_t kTriadLength = size_t(1) << 24;

double TriadSeconds(int threads, double* a, const double* b, const double* c) {
  const auto t0 = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(static) num_threads(threads)
  for (long i = 0; i < static_cast<long>(kTriadLength); ++i) a[i] = b[i] + 3.0 * c[i];
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best of several triads, in GB/s, per thread count, and the best product rate seen.
std::map<int, double> g_triad;
std::map<int, double> g_best;
bool g_isTriad = false;

void MeasureTriad(int threads) {
  std::unique_ptr<double[]> a(new double[kTriadLength]), b(new double[kTriadLength]),
      c(new double[kTriadLength]);
#pragma omp parallel for schedule(static) num_threads(threads)
  for (long i = 0; i < static_cast<long>(kTriadLength); ++i) a[i] = 0.0, b[i] = 1.0, c[i] = 2.0;
  double best = 1e30;
  for (int r = 0; r < 20; ++r)
    best = std::min(best, TriadSeconds(threads, a.get(), b.get(), c.get()));
  g_triad[threads] = 24.0 * kTriadLength / best / 1e9;
}

// Runs one product per iteration and reports the mean rate, the rate of the fastest iteration
// (the triad is also reported by its fastest run, so the share compares like with like on a
// shared machine) and that best rate as a share of the triad.
template <class Product>
void Measure(benchmark::State& state, int threads, double bytes, Product&& product) {
  double best = 1e30;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    product();
    benchmark::ClobberMemory();
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  const double bestRate = bytes / best / 1e9;
  state.counters["GB/s"] =
      benchmark::Counter(bytes * state.iterations() / 1e9, benchmark::Counter::kIsRate);
  state.counters["best_GB/s"] = bestRate;
  state.counters["triad_GB/s"] = g_triad[threads];
  state.counters["pct_triad"] = 100.0 * bestRate / g_triad[threads];
  state.counters["threads"] = threads;
  if (!g_isTriad) g_best[threads] = std::max(g_best[threads], bestRate);
}

void BM_Triad(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  std::unique_ptr<double[]> a(new double[kTriadLength]), b(new double[kTriadLength]),
      c(new double[kTriadLength]);
#pragma omp parallel for schedule(static) num_threads(threads)
  for (long i = 0; i < static_cast<long>(kTriadLength); ++i) a[i] = 0.0, b[i] = 1.0, c[i] = 2.0;
  g_isTriad = true;
  Measure(state, threads, 24.0 * kTriadLength,
          [&] { TriadSeconds(threads, a.get(), b.get(), c.get()); });
  g_isTriad = false;
}

void BM_OvCsrSpmv(benchmark::State& state) {
  const auto variant = static_cast<OvCsrVariant>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const Laplacian& a = Matrix();
  std::vector<double> x(a.n, 1.0), y(a.n);
  ORVANE::Matrix::OvDeviceInfo info;
  info.detectHost();
  const ORVANE::Matrix::CPUINFO features = info.getCPUInfo();
  ORVANE::Matrix::OvCsrForceVariant(static_cast<int>(variant));
  Measure(state, threads, SpmvBytes(), [&] {
    OvCsrSpmv(a.values.data(), a.rowStart.data(), a.colIndex.data(), a.n, a.n, 0, x.data(), 0,
              y.data(), features, threads);
    benchmark::DoNotOptimize(y.data());
  });
  ORVANE::Matrix::OvCsrForceVariant(-1);
}

void BM_MKLCsrSpmv(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const Laplacian& a = Matrix();
  std::vector<double> x(a.n, 1.0), y(a.n);
  omp_set_num_threads(threads);
  Measure(state, threads, SpmvBytes(), [&] {
    ORVANE::Matrix::MKLCsrSpmv(a.values.data(), a.rowStart.data(), a.colIndex.data(), a.n, a.n,
                               x.data(), y.data());
    benchmark::DoNotOptimize(y.data());
  });
}

void BM_EigenSpmv(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const Laplacian& a = Matrix();
  const Eigen::Map<const Eigen::SparseMatrix<double, Eigen::RowMajor, int>> m(
      a.n, a.n, static_cast<int>(a.values.size()), a.rowStart.data(), a.colIndex.data(),
      a.values.data());
  Eigen::VectorXd x = Eigen::VectorXd::Ones(a.n), y(a.n);
  Eigen::setNbThreads(threads);
  Measure(state, threads, SpmvBytes(), [&] {
    y.noalias() = m * x;
    benchmark::DoNotOptimize(y.data());
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int all = omp_get_num_procs();
  const int threadCounts[2] = {1, all};
  for (int t : threadCounts) MeasureTriad(t);
  std::printf(
      "matrix: %d rows, %zu stored entries; triad: %.2f GB/s (1 thread), %.2f GB/s (%d threads)\n",
      Matrix().n, Matrix().values.size(), g_triad[1], g_triad[all], all);

  for (int t : threadCounts) {
    benchmark::RegisterBenchmark("Triad", BM_Triad)
        ->Arg(t)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    for (int v = 0; v < ORVANE::Matrix::ovintrin::OvCsrVariantCount; ++v) {
      if (!ORVANE::Matrix::OvCsrVariantSupported(static_cast<OvCsrVariant>(v))) continue;
      static const char* names[] = {"OvCsrSpmv/Scalar", "OvCsrSpmv/SSE2", "OvCsrSpmv/SSE2FMA",
                                    "OvCsrSpmv/AVX", "OvCsrSpmv/AVXFMA"};
      benchmark::RegisterBenchmark(names[v], BM_OvCsrSpmv)
          ->Args({v, t})
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("MKLCsrSpmv", BM_MKLCsrSpmv)
        ->Arg(t)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("EigenSpmv", BM_EigenSpmv)
        ->Arg(t)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [threads, best] : g_best)
    std::printf("best product at %d thread(s): %.2f GB/s = %.1f%% of the triad's %.2f GB/s\n",
                threads, best, 100.0 * best / g_triad[threads], g_triad[threads]);
  return 0;
}
