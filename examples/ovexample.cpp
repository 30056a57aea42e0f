// Example host program: a finite-element host's road through OvMatrixSolver.
//
// It assembles the stiffness matrix of the Poisson problem -lap(u) = 1 on the unit cube, meshed
// with n x n x n trilinear hexahedra, with u = 0 on the face x = 0, through a triplet list and a
// CSR matrix; creates a solver and a preconditioner by name through the factory; solves; and
// checks the answer with an independently computed residual.
//
//   ovexample [--solver OVPCG|OVBICGSTAB|OVGMRES] [--precond NAME|NONE] [--n N] [--tol T]
//             [--threads K] [--print]
//
// It uses only the public headers and libOvMatrixSolver.so.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "OvMatrixSolver.h"

using namespace ORVANE::Matrix;

namespace {

struct Options {
  std::string solver = "OVPCG";
  std::string precond = "ILU0";
  int n = 48;  // elements per side: 49^3 nodes, 115 248 unknowns
  double tol = 1e-8;
  int threads = 0;  // 0: the library's thread policy decides
  bool print = false;
};

void Usage() {
  std::cout << "usage: ovexample [--solver OVPCG|OVBICGSTAB|OVGMRES] [--precond IDENTITY|JACOBI|GS|"
               "SGS|SOR|SSOR|ILU0|ILUT|NONE] [--n N] [--tol T] [--threads K] [--print]"
            << std::endl;
}

bool ParseOptions(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--solver" && hasValue) {
      opt.solver = argv[++i];
    } else if (arg == "--precond" && hasValue) {
      opt.precond = argv[++i];
    } else if (arg == "--n" && hasValue) {
      opt.n = std::atoi(argv[++i]);
    } else if (arg == "--tol" && hasValue) {
      opt.tol = std::atof(argv[++i]);
    } else if (arg == "--threads" && hasValue) {
      opt.threads = std::atoi(argv[++i]);
    } else if (arg == "--print") {
      opt.print = true;
    } else {
      return false;
    }
  }
  return opt.n >= 1 && opt.n <= 400 && opt.tol > 0.0 && opt.tol < 1.0;
}

// The Poisson system of the trilinear brick mesh. Node (i, j, k) with i = 0 lies on the fixed
// face and carries no unknown; the others are numbered lexicographically.
struct PoissonSystem {
  int unknowns = 0;
  std::vector<int> rowStart, colIndex;
  std::vector<double> values, rhs;
};

PoissonSystem AssemblePoisson(int n) {
  const int nodesPerSide = n + 1;
  const double h = 1.0 / n;
  auto unknownOf = [&](int i, int j, int k) {
    return i == 0 ? -1 : ((k * nodesPerSide + j) * n + (i - 1));
  };

  PoissonSystem sys;
  sys.unknowns = n * nodesPerSide * nodesPerSide;
  sys.rhs.assign(sys.unknowns, 0.0);

  // Element stiffness of the unit brick: 1/3 on the diagonal, 0 between nodes that share an edge,
  // -1/12 across a face or the body diagonal; a brick of side h scales it by h.
  double ke[8][8];
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) {
      const int differing = ((a ^ b) & 1) + (((a ^ b) >> 1) & 1) + (((a ^ b) >> 2) & 1);
      ke[a][b] = h * (differing == 0 ? 1.0 / 3.0 : differing == 1 ? 0.0 : -1.0 / 12.0);
    }
  }
  const double loadPerNode = h * h * h / 8.0;

  OvCOOVector<double, int> triplets(sys.unknowns, sys.unknowns, 0);
  for (int ek = 0; ek < n; ++ek) {
    for (int ej = 0; ej < n; ++ej) {
      for (int ei = 0; ei < n; ++ei) {
        int dof[8];
        for (int a = 0; a < 8; ++a) dof[a] = unknownOf(ei + (a & 1), ej + ((a >> 1) & 1), ek + ((a >> 2) & 1));
        for (int a = 0; a < 8; ++a) {
          if (dof[a] < 0) continue;
          sys.rhs[dof[a]] += loadPerNode;
          for (int b = 0; b < 8; ++b) {
            // Zero couplings are kept: the pattern is the mesh's, as a host would assemble it.
            if (dof[b] >= 0) triplets.PushBack({dof[a], dof[b], ke[a][b]});
          }
        }
      }
    }
  }
  triplets.COO2CSR(0, sys.rowStart, sys.colIndex, sys.values);
  return sys;
}

// |b - A x| / |b|, computed here from the CSR arrays, independently of the library.
double RelativeResidual(const PoissonSystem& sys, const OvDenseVector<double>& x) {
  double rr = 0.0, bb = 0.0;
  for (int i = 0; i < sys.unknowns; ++i) {
    double ax = 0.0;
    for (int p = sys.rowStart[i]; p < sys.rowStart[i + 1]; ++p) ax += sys.values[p] * x[sys.colIndex[p]];
    const double r = sys.rhs[i] - ax;
    rr += r * r;
    bb += sys.rhs[i] * sys.rhs[i];
  }
  return std::sqrt(rr / bb);
}

// A first look at the storage classes: dense vectors and a small CSR matrix.
void StorageTour() {
  OvDenseVector<double> a{3.0, 4.0};
  OvDenseVector<double> b(2, 1.0);
  std::cout << "|a| = " << a.Norm() << ", a . b = " << a.Dot(b) << ", a + b =";
  (a + b).Print(0, 2, false);

  // [4 -1 0; -1 4 -1; 0 -1 4] from CSR arrays, and one product.
  std::vector<int> rowStart{0, 2, 5, 7}, colIndex{0, 1, 0, 1, 2, 1, 2};
  std::vector<double> values{4, -1, -1, 4, -1, -1, 4};
  OvCSRMatrix<double, int> A(3, 3, 7, rowStart.data(), colIndex.data(), values.data());
  OvDenseVector<double> x{1.0, 2.0, 3.0};
  OvDenseVector<double> y = A.MultVec(x);
  std::cout << "A x = (" << y[0] << ", " << y[1] << ", " << y[2] << ")" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    Usage();
    return 2;
  }

  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };

  StorageTour();
  std::cout << "OvMatrixSolver example: Poisson problem on " << opt.n << "^3 trilinear bricks" << std::endl;
  const auto t0 = Clock::now();
  PoissonSystem sys = AssemblePoisson(opt.n);
  OvCSRMatrix<double, int> A(sys.unknowns, sys.unknowns, static_cast<int>(sys.values.size()),
                             sys.rowStart.data(), sys.colIndex.data(), sys.values.data());
  OvDenseVector<double> b(sys.rhs);
  OvDenseVector<double> x(static_cast<OvUInt64>(sys.unknowns), 0.0);
  const auto t1 = Clock::now();
  std::cout << "unknowns: " << sys.unknowns << ", stored entries: " << sys.values.size()
            << ", assembly: " << seconds(t0, t1) << " s" << std::endl;

  OvLinIterSparseFactory<double, int> factory;
  OvLinIterSparseSolver<double, int>* solver = factory.CreateSolver(opt.solver);
  if (!solver) {
    Usage();
    return 2;
  }
  if (opt.precond != "NONE" && opt.precond != "none") {
    OvLinSparsePrecond<double, int>* precond = factory.CreatePrecond(opt.precond);
    if (!precond) {
      std::cout << "unknown preconditioner: " << opt.precond << std::endl;
      Usage();
      return 2;
    }
    solver->SetPreconditioner(precond, false);
  }
  solver->SetTolerance(opt.tol, true);
  solver->SetPrint(opt.print);
  solver->SetNumThreads(opt.threads > 0 ? opt.threads : -1);

  const int status = solver->OvSolve(A, b, x);
  const auto t2 = Clock::now();
  const double residual = RelativeResidual(sys, x);

  std::cout.unsetf(std::ios::floatfield);
  std::cout.precision(6);
  std::cout << "solver " << opt.solver << ", preconditioner " << opt.precond << ": status " << status
            << ", iterations " << solver->GetIterStep() << ", solve " << seconds(t1, t2) << " s"
            << std::endl;
  std::cout << "true relative residual |b - A x| / |b| = " << residual << std::endl;

  const bool ok = status == OvStatus::Success && residual <= 10.0 * opt.tol;
  std::cout << (ok ? "solved to the requested tolerance" : "NOT solved to the requested tolerance") << std::endl;
  return ok ? 0 : 1;
}
