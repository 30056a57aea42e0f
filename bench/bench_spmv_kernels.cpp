// CSR matrix-vector kernels on a 3-D 7-point Laplacian (100^3 unknowns, about 6.9 million stored
// entries): every OvCsrSpmv variant the processor has, MKLCsrSpmv and Eigen's own row-major
// sparse times dense product, at one thread, half the threads and all threads. Each product
// reports its memory traffic in GB/s and as a share of a STREAM-style triad timed in the same
// iterations.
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

const char* const kVariantNames[] = {"Scalar", "SSE2", "SSE2FMA", "AVX", "AVXFMA"};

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

// Triad arrays, allocated and first touched once.
struct TriadArrays {
  std::unique_ptr<double[]> a{new double[kTriadLength]}, b{new double[kTriadLength]},
      c{new double[kTriadLength]};
  TriadArrays() {
#pragma omp parallel for schedule(static)
    for (long i = 0; i < static_cast<long>(kTriadLength); ++i) a[i] = 0.0, b[i] = 1.0, c[i] = 2.0;
  }
  double Seconds(int threads) { return TriadSeconds(threads, a.get(), b.get(), c.get()); }
};

TriadArrays& Triad() {
  static TriadArrays t;
  return t;
}

// Per thread count: the fastest rate of each product and of the triad over all runs (Google
// Benchmark runs each function several times while it sizes the iteration count).
std::map<int, std::map<std::string, double>> g_bestRate;
std::map<int, double> g_bestTriad;

// Each iteration runs one triad and then one product, so both see the same load on a shared
// machine; the product alone is timed. Reports the mean rate, the rate of the fastest product,
// the fastest triad of the same run, and the share of the one in the other.
template <class Product>
void Measure(benchmark::State& state, const std::string& name, int threads, double bytes,
             Product&& product) {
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

void BM_OvCsrSpmv(benchmark::State& state) {
  const auto variant = static_cast<OvCsrVariant>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const Laplacian& a = Matrix();
  std::vector<double> x(a.n, 1.0), y(a.n);
  ORVANE::Matrix::OvDeviceInfo info;
  info.detectHost();
  const ORVANE::Matrix::CPUINFO features = info.getCPUInfo();
  ORVANE::Matrix::OvCsrForceVariant(static_cast<int>(variant));
  Measure(state, std::string("OvCsrSpmv<") + kVariantNames[state.range(0)] + ">", threads,
          SpmvBytes(), [&] {
            OvCsrSpmv(a.values.data(), a.rowStart.data(), a.colIndex.data(), a.n, a.n, 0, x.data(),
                      0, y.data(), features, threads);
            benchmark::DoNotOptimize(y.data());
          });
  ORVANE::Matrix::OvCsrForceVariant(-1);
}

void BM_MKLCsrSpmv(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const Laplacian& a = Matrix();
  std::vector<double> x(a.n, 1.0), y(a.n);
  omp_set_num_threads(threads);
  Measure(state, "MKLCsrSpmv", threads, SpmvBytes(), [&] {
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
  Measure(state, "EigenSpmv", threads, SpmvBytes(), [&] {
    y.noalias() = m * x;
    benchmark::DoNotOptimize(y.data());
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int all = omp_get_num_procs();
  std::printf("matrix: 3-D 7-point Laplacian, %d rows, %zu stored entries; %d threads at most\n",
              Matrix().n, Matrix().values.size(), all);
  for (int t : {1, std::max(1, all / 2), all}) {
    const std::string threads = "/threads:" + std::to_string(t);
    for (int v = 0; v < ORVANE::Matrix::ovintrin::OvCsrVariantCount; ++v) {
      if (!ORVANE::Matrix::OvCsrVariantSupported(static_cast<OvCsrVariant>(v))) continue;
      benchmark::RegisterBenchmark(
          ("OvCsrSpmv<" + std::string(kVariantNames[v]) + ">" + threads).c_str(), BM_OvCsrSpmv)
          ->Args({v, t})
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("MKLCsrSpmv" + threads).c_str(), BM_MKLCsrSpmv)
        ->Arg(t)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("EigenSpmv" + threads).c_str(), BM_EigenSpmv)
        ->Arg(t)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [t, rates] : g_bestRate) {
    for (const auto& [name, rate] : rates)
      std::printf("%2d thread(s): %-20s %6.2f GB/s = %5.1f%% of the triad's %.2f GB/s\n", t,
                  name.c_str(), rate, 100.0 * rate / g_bestTriad[t], g_bestTriad[t]);
  }
  return 0;
}
