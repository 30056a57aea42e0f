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
#include "bench_support.h"
#include "OvDeviceInfo.h"
#include "ovintrinmat/ovcsrmatcore.h"
#include "platform/oveigen.h"

namespace {

using ORVANE::Matrix::ovintrin::OvCsrVariant;

using Laplacian = ovbench::CsrArrays;

const char* const kVariantNames[] = {"Scalar", "SSE2", "SSE2FMA", "AVX", "AVXFMA"};

const Laplacian& Matrix() {
  static const Laplacian a = ovtest::Laplacian3D(100);
  return a;
}

double SpmvBytes() { return ovbench::SpmvBytes(Matrix()); }

void BM_OvCsrSpmv(benchmark::State& state) {
  const auto variant = static_cast<OvCsrVariant>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const Laplacian& a = Matrix();
  std::vector<double> x(a.rows, 1.0), y(a.rows);
  ORVANE::Matrix::OvDeviceInfo info;
  info.detectHost();
  const ORVANE::Matrix::CPUINFO features = info.getCPUInfo();
  ORVANE::Matrix::OvCsrForceVariant(static_cast<int>(variant));
  ovbench::Measure(state, std::string("OvCsrSpmv<") + kVariantNames[state.range(0)] + ">", threads,
          SpmvBytes(), [&] {
            OvCsrSpmv(a.values.data(), a.rowStart.data(), a.colIndex.data(), a.rows, a.rows, 0, x.data(),
                      0, y.data(), features, threads);
            benchmark::DoNotOptimize(y.data());
          });
  ORVANE::Matrix::OvCsrForceVariant(-1);
}

void BM_MKLCsrSpmv(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const Laplacian& a = Matrix();
  std::vector<double> x(a.rows, 1.0), y(a.rows);
  omp_set_num_threads(threads);
  ovbench::Measure(state, "MKLCsrSpmv", threads, SpmvBytes(), [&] {
    ORVANE::Matrix::MKLCsrSpmv(a.values.data(), a.rowStart.data(), a.colIndex.data(), a.rows, a.rows,
                               x.data(), y.data());
    benchmark::DoNotOptimize(y.data());
  });
}

void BM_EigenSpmv(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const Laplacian& a = Matrix();
  const Eigen::Map<const Eigen::SparseMatrix<double, Eigen::RowMajor, int>> m(
      a.rows, a.rows, static_cast<int>(a.values.size()), a.rowStart.data(), a.colIndex.data(),
      a.values.data());
  Eigen::VectorXd x = Eigen::VectorXd::Ones(a.rows), y(a.rows);
  Eigen::setNbThreads(threads);
  ovbench::Measure(state, "EigenSpmv", threads, SpmvBytes(), [&] {
    y.noalias() = m * x;
    benchmark::DoNotOptimize(y.data());
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int all = omp_get_num_procs();
  std::printf("matrix: 3-D 7-point Laplacian, %d rows, %zu stored entries; %d threads at most\n",
              Matrix().rows, Matrix().values.size(), all);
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
  ovbench::Best().Print(20);
  return 0;
}
