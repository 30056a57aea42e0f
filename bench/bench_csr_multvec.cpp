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

#include "matrixlib/ovcsrmatrixcore.h"
#include "platform/oveigen.h"

namespace {

using Core = ORVANE::Matrix::OvCSRMatrixCore<double, int>;
using Vector = ORVANE::Matrix::OvVectorCore<double>;

// -u'' on g^3 grid points with Dirichlet boundaries, rows in lexicographic order.
Core BuildLaplacian(int g) {
  const int n = g * g * g;
  std::vector<int> outer{0}, inner;
  std::vector<double> values;
  inner.reserve(7 * static_cast<size_t>(n));
  values.reserve(7 * static_cast<size_t>(n));
  for (int k = 0; k < g; ++k)
    for (int j = 0; j < g; ++j)
      for (int i = 0; i < g; ++i) {
        const int row = (k * g + j) * g + i;
        auto add = [&](int col, double v) {
          inner.push_back(col);
          values.push_back(v);
        };
        if (k > 0) add(row - g * g, -1.0);
        if (j > 0) add(row - g, -1.0);
        if (i > 0) add(row - 1, -1.0);
        add(row, 6.0);
        if (i < g - 1) add(row + 1, -1.0);
        if (j < g - 1) add(row + g, -1.0);
        if (k < g - 1) add(row + g * g, -1.0);
        outer.push_back(static_cast<int>(inner.size()));
      }
  Core a;
  a.SetFromVector(outer, inner, values);
  return a;
}

const Core& Laplacian() {
  static const Core a = BuildLaplacian(100);
  return a;
}

double ProductBytes() {
  const Core& a = Laplacian();
  return 12.0 * a.nonZeros() + 4.0 * (a.rows() + 1) + 16.0 * a.rows();
}

// Triad arrays far larger than the last-level cache, first touched by the static schedule.
constexpr long kTriadLength = 1L << 24;

struct TriadArrays {
  std::unique_ptr<double[]> a{new double[kTriadLength]}, b{new double[kTriadLength]},
      c{new double[kTriadLength]};
  TriadArrays() {
#pragma omp parallel for schedule(static)
    for (long i = 0; i < kTriadLength; ++i) a[i] = 0.0, b[i] = 1.0, c[i] = 2.0;
  }
  double Seconds(int threads) {
    double* pa = a.get();
    const double* pb = b.get();
    const double* pc = c.get();
    const double s = 3.0;
    const auto t0 = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (long i = 0; i < kTriadLength; ++i) pa[i] = pb[i] + s * pc[i];
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

TriadArrays& Triad() {
  static TriadArrays t;
  return t;
}

// The fastest rate of each product and of the triad per thread count, for the closing table.
std::map<int, std::map<std::string, double>> g_bestRate;
std::map<int, double> g_bestTriad;

// Each iteration runs one triad, then one product; only the product is timed.
template <class Product>
void Measure(benchmark::State& state, const std::string& name, int threads, Product&& product) {
  const double bytes = ProductBytes();
  double best = 1e30, bestTriad = 1e30;
  for (auto _ : state) {
    bestTriad = std::min(bestTriad, Triad().Seconds(threads));
    const auto t0 = std::chrono::steady_clock::now();
    product();
    benchmark::ClobberMemory();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t);
    best = std::min(best, t);
  }
  const double rate = bytes / best / 1e9;
  const double triad = 24.0 * kTriadLength / bestTriad / 1e9;
  state.counters["GB/s"] =
      benchmark::Counter(bytes * state.iterations() / 1e9, benchmark::Counter::kIsRate);
  state.counters["best_GB/s"] = rate;
  state.counters["triad_GB/s"] = triad;
  state.counters["pct_triad"] = 100.0 * rate / triad;
  g_bestRate[threads][name] = std::max(g_bestRate[threads][name], rate);
  g_bestTriad[threads] = std::max(g_bestTriad[threads], triad);
}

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
  Measure(state, "MultVec", threads, [&] {
    a.MultVec(x, y);
    benchmark::DoNotOptimize(y.data());
  });
}

void BM_MultVecSpstd(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const Core& a = Laplacian();
  Vector x(static_cast<size_t>(a.cols()), 1.0), y(static_cast<size_t>(a.rows()));
  UseThreads(threads);
  Measure(state, "MultVecSpstd", threads, [&] {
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
  for (const auto& [t, rates] : g_bestRate) {
    for (const auto& [name, rate] : rates)
      std::printf("%2d thread(s): %-13s %6.2f GB/s = %5.1f%% of the triad's %.2f GB/s\n", t,
                  name.c_str(), rate, 100.0 * rate / g_bestTriad[t], g_bestTriad[t]);
  }
  UseThreads(all);
  return 0;
}
