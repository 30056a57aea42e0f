// Example host program: the lowest eigenpairs of a solid model through OvIRLM.
//
// It assembles a clamped steel cantilever of 8-node bricks (stiffness K and consistent mass M in
// mm, N and tonnes), builds the shift-invert operator (K - sigma M)^-1 on the library's sparse
// direct solver OvPSolver (factorised once, one back substitution per application), and finds the
// lowest eigenpairs of K x = lambda M x with the implicitly restarted Lanczos solver. Every pair is checked by its residual |K x - lambda M x| / |lambda M x|,
// and the count of eigenvalues below the largest one found by the Sturm sequence check.
//
//   ovmodalexample [--nx NX] [--ny NY] [--nz NZ] [--k K] [--m M] [--tol T] [--sigma S] [--print]
//
// It uses only the public headers and libOvMatrixSolver.so.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "OvMatrixSolver.h"
#include "ov_brick_elasticity.h"
#include "ov_modal_operators.h"

using namespace ORVANE::Matrix;
using ov_modal::MassOperator;
using ov_modal::PSolverShiftInvert;

namespace {

struct Options {
  int nx = 64, ny = 14, nz = 11;  // 34 560 unknowns; --nx 30 --ny 7 --nz 6 gives 5 040
  int k = 10, m = 30;
  double tol = 1e-10;
  double sigma = 0.0;
  bool print = false;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&](double& v) {
      if (i + 1 >= argc) return false;
      v = std::atof(argv[++i]);
      return true;
    };
    double v = 0.0;
    if (a == "--print") {
      o.print = true;
    } else if (a == "--tol" && next(v)) {
      o.tol = v;
    } else if (a == "--sigma" && next(v)) {
      o.sigma = v;
    } else if ((a == "--nx" || a == "--ny" || a == "--nz" || a == "--k" || a == "--m") && next(v)) {
      int& target = a == "--nx" ? o.nx : a == "--ny" ? o.ny : a == "--nz" ? o.nz : a == "--k" ? o.k : o.m;
      target = static_cast<int>(v);
    } else {
      std::cout << "usage: ovmodalexample [--nx NX] [--ny NY] [--nz NZ] [--k K] [--m M] [--tol T] [--sigma S] "
                   "[--print]"
                << std::endl;
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Options o;
  if (!Parse(argc, argv, o)) return 2;
  try {
    auto t0 = std::chrono::steady_clock::now();
    const ov_brick::Model model = ov_brick::AssembleBrick(o.nx, o.ny, o.nz);
    const int n = model.K.n;
    std::printf("brick %d x %d x %d elements: %d unknowns, %d entries (%.2f s)\n", o.nx, o.ny, o.nz, n, model.K.nnz(),
                Seconds(t0));

    t0 = std::chrono::steady_clock::now();
    MassOperator mass(model.M);
    PSolverShiftInvert inverse(model, o.sigma);
    std::printf("OvPSolver factorisation of K - sigma M (type %d), sigma = %g: status %d, %.2f s\n", inverse.Type(),
                o.sigma, inverse.Status(), Seconds(t0));
    if (inverse.Status() != 1) {
      std::printf("factorisation failed: %s\nmodal check FAILED\n", inverse.ErrorText().c_str());
      return 1;
    }

    t0 = std::chrono::steady_clock::now();
    OvIRLM<double, int> irlm(o.sigma, n, o.k, o.m, TwoPassReOrth, o.tol, 500, Magnitude, TridiagQR, ShiftInvert,
                             o.print, &inverse, &mass);
    const int status = irlm.compute();
    OvDenseVector<double> values;
    OvDenseMatrix<double> vectors;
    irlm.eigenValues(values);
    irlm.eigenVectors(vectors, AsComputed);
    const double solveTime = Seconds(t0);
    std::printf("OvIRLM status %d: %d eigenpairs in %.2f s, %ld solves, %ld mass products\n", status,
                static_cast<int>(values.size()), solveTime, inverse.calls, mass.calls);

    bool ok = status == 1 && static_cast<int>(values.size()) == o.k;
    std::vector<double> x(n), kx(n), mx(n);
    double largest = 0.0;
    std::printf("  %3s %16s %12s %12s\n", "i", "lambda [1/s^2]", "f [Hz]", "residual");
    for (OvUInt64 j = 0; j < values.size(); ++j) {
      for (int i = 0; i < n; ++i) x[i] = vectors(static_cast<OvUInt64>(i), j);
      model.K.Multiply(x.data(), kx.data());
      model.M.Multiply(x.data(), mx.data());
      const double lambda = values[j];
      double r = 0.0, s = 0.0;
      for (int i = 0; i < n; ++i) {
        r += (kx[i] - lambda * mx[i]) * (kx[i] - lambda * mx[i]);
        s += (lambda * mx[i]) * (lambda * mx[i]);
      }
      const double residual = std::sqrt(r / s);
      ok = ok && residual < 1e-8;
      largest = std::max(largest, lambda);
      std::printf("  %3d %16.9e %12.5f %12.3e\n", static_cast<int>(j), lambda,
                  std::sqrt(std::max(lambda, 0.0)) / (2.0 * 3.141592653589793), residual);
    }

    // Sylvester: the negative pivots of K - s M count the eigenvalues below s.
    t0 = std::chrono::steady_clock::now();
    const double s = largest * (1.0 + 1e-6);
    const ov_brick::Csr upper = ov_brick::Combine(1.0, model.K, -s, model.M).Upper();
    OvSturmSeqChk<double, int> sturm(upper.values, upper.rowOffsets, upper.colIdx, n, n, upper.nnz(), 0, true);
    std::vector<double> d;
    const int sturmStatus = sturm.VectorDig(d);
    const long below = std::count_if(d.begin(), d.end(), [](double v) { return v < 0.0; });
    std::printf("Sturm check (status %d): %ld eigenvalues below %.9e, %d found (%.2f s)\n", sturmStatus, below, s,
                static_cast<int>(values.size()), Seconds(t0));
    ok = ok && sturmStatus == 1 && below == static_cast<long>(values.size());
    std::printf("%s\n", ok ? "modal check passed" : "modal check FAILED");
    return ok ? 0 : 1;
  } catch (const OvCheckFailure& e) {
    std::printf("check failed: %s\n", e.what());
    return 1;
  }
}
