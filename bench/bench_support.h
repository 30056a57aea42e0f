#ifndef OV_BENCH_SUPPORT_H
#define OV_BENCH_SUPPORT_H

// Pieces the benchmark programs share: the tests' 3-D model matrices (tests/support), and the
// bandwidth measurement that times a STREAM-style triad beside each product.

#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ovtest_model_problems.h"

namespace ovbench {

using ovtest::CsrArrays;

// Memory traffic of one product y = A x: values and column indices (12 bytes per entry), the
// row starts, one read of x and one write of y. Write-allocate is not counted.
inline double SpmvBytes(const CsrArrays& a) {
  return 12.0 * a.values.size() + 4.0 * (a.rows + 1) + 16.0 * a.rows;
}

// Triad a = b + s c over arrays far larger than the last-level cache, first touched by the
// static schedule; it moves 24 bytes per element.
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
    const auto t0 = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (long i = 0; i < kTriadLength; ++i) pa[i] = pb[i] + 3.0 * pc[i];
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

inline TriadArrays& Triad() {
  static TriadArrays t;
  return t;
}

// Per thread count: the fastest rate of each product and of the triad over all runs (Google
// Benchmark runs each function several times while it sizes the iteration count).
struct BestRates {
  std::map<int, std::map<std::string, double>> product;
  std::map<int, double> triad;

  void Print(int nameWidth) {
    for (const auto& [t, rates] : product)
      for (const auto& [name, rate] : rates)
        std::printf("%2d thread(s): %-*s %6.2f GB/s = %5.1f%% of the triad's %.2f GB/s\n", t, nameWidth,
                    name.c_str(), rate, 100.0 * rate / triad[t], triad[t]);
  }
};

inline BestRates& Best() {
  static BestRates best;
  return best;
}

// Each iteration runs one triad and then one product, so both see the same load on a shared
// machine; the product alone is timed. Reports the mean rate, the rate of the fastest product,
// the fastest triad of the same run, and the share of the one in the other.
template <class Product>
void Measure(benchmark::State& state, const std::string& name, int threads, double bytes, Product&& product) {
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
  state.counters["GB/s"] = benchmark::Counter(bytes * state.iterations() / 1e9, benchmark::Counter::kIsRate);
  state.counters["best_GB/s"] = rate;
  state.counters["triad_GB/s"] = triad;
  state.counters["pct_triad"] = 100.0 * rate / triad;
  BestRates& all = Best();
  all.product[threads][name] = std::max(all.product[threads][name], rate);
  all.triad[threads] = std::max(all.triad[threads], triad);
}

}  // namespace ovbench

#endif
