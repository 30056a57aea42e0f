// Honest verdicts: a solve reports 1 only when the true residual of the returned x meets the
// tolerance, a NaN or infinite residual ends it with 25, huge and tiny right-hand sides are
// solved without overflow or underflow, and failed checks and size errors are reported alike by
// every solver kind.

#include <cmath>
#include <limits>
#include <memory>

#include "OvMatrixSolver.h"
#include "OvOutput.h"
#include "krylov/krylov_support.h"
#include "support/ovtest_model_problems.h"

namespace krylov_test {
namespace {

using Verdicts = KrylovTest;
using Core = OvLinIterSparseSolverCore<double, int>;

enum class Kind { PCG, BiCGSTAB, GMRES };
const char* Name(Kind k) { return k == Kind::PCG ? "PCG" : k == Kind::BiCGSTAB ? "BiCGSTAB" : "GMRES"; }

std::unique_ptr<Core> Make(Kind k, PrecondI* M = nullptr) {
  if (k == Kind::PCG) return std::make_unique<PCG>(M);
  if (k == Kind::BiCGSTAB) return std::make_unique<BiCGSTAB>(M);
  return std::make_unique<GMRES>(M);
}

const Kind kKinds[] = {Kind::PCG, Kind::BiCGSTAB, Kind::GMRES};

// Collects everything the library prints while it lives.
class Output {
 public:
  Output()
      : m_previous(OvSetOutputSink([this](OvOutputChannel c, const std::string& text) {
          (c == OvOutputChannel::Out ? out : err) += text;
        })) {}
  ~Output() { OvSetOutputSink(std::move(m_previous)); }
  std::string out, err;

 private:
  OvOutputSink m_previous;
};

// The number the report prints after "label".
double Reported(const std::string& out, const std::string& label) {
  const size_t at = out.rfind(label);
  return at == std::string::npos ? -1.0 : std::stod(out.substr(at + label.size()));
}

// Status 1 only with a true residual that meets the threshold; where it cannot be met the
// verdict is the unconverged one, and the report prints the true residual.
TEST_F(Verdicts, ConvergedOnlyOnTheTrueResidual) {
  struct Case {
    const char* name;
    Kind kind;
    int n;
    Triplets A;
    double guess;  // every entry of the start vector (0: no guess)
    bool solvable;  // otherwise b lies outside the range of A
  };
  const Triplets lap = ovtest::Laplacian2D(6).Triplets<Eigen::Triplet<double, int>>();
  const Case cases[] = {
      {"zero matrix, GMRES", Kind::GMRES, 3, {{0, 0, 0.0}}, 0, false},
      {"diag(3,0,0), GMRES", Kind::GMRES, 3, {{0, 0, 3.0}}, 0, false},
      {"diag(3,0,0), PCG", Kind::PCG, 3, {{0, 0, 3.0}}, 0, false},
      {"diag(3,0,0), BiCGSTAB", Kind::BiCGSTAB, 3, {{0, 0, 3.0}}, 0, false},
      {"huge guess, PCG", Kind::PCG, 36, lap, 1e12, true},
      {"huge guess, GMRES", Kind::GMRES, 36, lap, 1e12, true},
      {"huge guess, BiCGSTAB", Kind::BiCGSTAB, 36, lap, 1e12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Csr A = MakeCsr(c.n, c.n, c.A);
    const Vec b(c.n, 1.0), x0 = c.guess != 0 ? Vec(c.n, c.guess) : Vec();
    Vec x(c.n);
    auto s = Make(c.kind);
    s->SetTolerance(1e-12, 1e-8, 1e30, OvTolCriteria::Relative);
    Output output;
    const int status = s->OvSolveWithGuess(A, b, x0, x);
    const double trueResidual = ResidualNorm(c.A, b, x);
    auto* core = static_cast<Core*>(s.get());
    if (c.solvable) {
      EXPECT_EQ(status, 1);
      EXPECT_LE(trueResidual, 1e-8 * Norm(b));
    } else {
      EXPECT_NE(status, 1);
      if (status == 25) continue;  // a division by a vanished curvature: x is not finite
      EXPECT_TRUE(status == 21 || status == 28) << status;
      EXPECT_GE(trueResidual, 0.99 * std::sqrt(2.0));  // b outside the range: at least |(0, 1, 1)|
    }
    // The report and GetError give the residual that decided.
    EXPECT_NEAR(core->GetError(), trueResidual, 1e-6 * (1 + trueResidual));
    EXPECT_NEAR(Reported(output.out, "-Absolute error   = "), trueResidual, 2e-3 * (1e-30 + trueResidual));
  }
}

// A spy preconditioner that divides by a zero diagonal, or a start vector with a NaN, makes the
// residual non-finite: the solve ends at once with 25.
TEST_F(Verdicts, NonFiniteResidualEndsWithDivergence) {
  const Triplets t = {{0, 0, 0.0}, {0, 1, 1.0}, {1, 0, 1.0}, {1, 1, 2.0}, {2, 2, 1.0}};
  const Csr A = MakeCsr(3, 3, t);
  const Vec b(3, 1.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (Kind k : kKinds) {
    for (int variant = 0; variant < 2; ++variant) {
      SCOPED_TRACE(std::string(Name(k)) + (variant == 0 ? " zero-diagonal Jacobi" : " NaN start"));
      SpyPrecond jacobi(OvPreCondType::Jacobi, true);
      auto s = variant == 0 ? Make(k, &jacobi) : Make(k);
      s->SetMaxIterationStep(1000);
      const Vec x0 = variant == 0 ? Vec() : Vec(3, nan);
      Vec x(3);
      Output output;
      EXPECT_EQ(s->OvSolveWithGuess(A, b, x0, x), 25);
      EXPECT_LE(static_cast<Core*>(s.get())->GetIterStep(), 2u);
      EXPECT_EQ(output.out.find("Convergence info"), std::string::npos);
    }
  }
}

// The same through the public classes with a real ILU0 factor whose first pivot is zero.
TEST_F(Verdicts, ZeroPivotUnderIlu0EndsWithDivergence) {
  const std::vector<int> rowStart = {0, 2, 4, 5}, colIndex = {0, 1, 0, 1, 2};
  const std::vector<double> values = {0.0, 1.0, 1.0, 2.0, 1.0};
  OvCSRMatrix<double, int> A(3, 3, 5, rowStart.data(), colIndex.data(), values.data());
  for (const char* name : {"OVPCG", "OVBICGSTAB", "OVGMRES"}) {
    SCOPED_TRACE(name);
    OvLinIterSparseFactory<double, int> factory;
    OvLinIterSparseSolver<double, int>* solver = factory.CreateSolver(name, "ILU0", false);
    ASSERT_NE(solver, nullptr);
    solver->SetMaxIterationStep(1000);
    OvDenseVector<double> b(3, 1.0), x(3, 0.0);
    Output output;
    EXPECT_EQ(solver->OvSolve(A, b, x), 25);
    EXPECT_LE(solver->GetIterStep(), 2u);
  }
}

// A = [2 0; 2 0] stores nothing in column 1: ILU0's last pivot is zero, so x_1 becomes NaN while
// A x never reads it and b - A x is exactly zero. An x with a non-finite entry is no solution:
// no kind reports 1 for it.
TEST_F(Verdicts, NonFiniteEntryInAnUnreadColumnIsNoSolution) {
  const std::vector<int> rowStart = {0, 1, 2}, colIndex = {0, 0};
  const std::vector<double> values = {2.0, 2.0};
  OvCSRMatrix<double, int> A(2, 2, 2, rowStart.data(), colIndex.data(), values.data());
  for (const char* name : {"OVPCG", "OVBICGSTAB", "OVGMRES"}) {
    SCOPED_TRACE(name);
    OvLinIterSparseFactory<double, int> factory;
    OvLinIterSparseSolver<double, int>* solver = factory.CreateSolver(name, "ILU0", false);
    ASSERT_NE(solver, nullptr);
    solver->SetTolerance(1e-9, true);
    solver->SetMaxIterationStep(44);
    OvDenseVector<double> b(2, 4.0), x(2, 0.0);
    Output output;
    const int status = solver->OvSolve(A, b, x);
    const bool finite = std::isfinite(x[0]) && std::isfinite(x[1]);
    if (!finite) {
      EXPECT_EQ(status, 25) << "x = (" << x[0] << ", " << x[1] << ")";
    }
    if (status == 1) {
      EXPECT_NEAR(x[0], 2.0, 1e-8);
    }
    if (std::string(name) == "OVBICGSTAB") {
      EXPECT_EQ(status, 25);  // its x_1 is NaN
    }
  }
}

// b = (1e200, 1e200) and (1e-200, 1e-200), A = 4 I: x = b / 4 and status 1 for every kind, with
// and without a preconditioner, in the matrix and the raw-array form.
TEST_F(Verdicts, HugeAndTinyRightHandSides) {
  const Triplets t = {{0, 0, 4.0}, {1, 1, 4.0}};
  const Csr A = MakeCsr(2, 2, t);
  for (double v : {1e200, 1e-200}) {
    for (Kind k : kKinds) {
      for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(std::string(Name(k)) + " b=" + std::to_string(std::log10(v)) + " form " + std::to_string(form));
        SpyPrecond jacobi(OvPreCondType::Jacobi, true);
        SpyOperator op(2, t);
        auto s = Make(k, form == 1 ? &jacobi : nullptr);
        s->SetTolerance(1e-10, true);
        const Vec b(2, v);
        Vec x(2, 7.0);
        Output output;
        int status;
        if (form < 2) {
          status = s->OvSolve(A, b, x);
        } else if (k != Kind::GMRES) {
          s->SpmvOp() = &op;
          status = s->OvSolve(2, const_cast<double*>(b.data()), x.data());
        } else {
          continue;  // GMRES multiplies only with a matrix
        }
        EXPECT_EQ(status, 1);
        EXPECT_DOUBLE_EQ(x.data()[0], v / 4);
        EXPECT_DOUBLE_EQ(x.data()[1], v / 4);
        EXPECT_EQ(output.out.find("= inf"), std::string::npos) << output.out;
        EXPECT_EQ(output.out.find("nan"), std::string::npos) << output.out;
      }
    }
  }
}

// Size errors give the same code for every kind, and a failed check inside a solve keeps its
// message ahead of the catch-all line.
TEST_F(Verdicts, SizeErrorsAndFailedChecksAlikeForEveryKind) {
  const std::string line = "ViZuzaro::Unknown Exception Catched\n";
  const std::string sizes = "x.size() == b.size() && \"result vector size doesn't match the problem\"";
  const Csr A4 = MakeCsr(4, 4, ovtest::Laplacian2D(2).Triplets<Eigen::Triplet<double, int>>()), A5 = MakeCsr(5, 5, ovtest::Laplacian2D(2).Triplets<Eigen::Triplet<double, int>>());
  const Csr wide = MakeCsr(5, 6, {{0, 0, 1.0}});
  struct Case {
    const char* name;
    std::function<int(Core&)> solve;
    int status;
    const char* message;  // the check's message on standard error, or null for no exception
  };
  const Case cases[] = {
      {"rows differ from the vector size", [&](Core& s) { Vec b(5, 1.0), x(5); return s.OvSolve(A4, b, x); }, 38, nullptr},
      {"operator form without a host operator", [&](Core& s) { Vec b(5, 1.0), x(5); return s.OvSolve(b, x); }, 38,
       nullptr},
      {"x and b sizes", [&](Core& s) { Vec b(5, 1.0), x(4); return s.OvSolve(A5, b, x); }, 37, sizes.c_str()},
      {"columns differ", [&](Core& s) { Vec b(5, 1.0), x(5); return s.OvSolve(wide, b, x); }, 37,
       "The Matrix size does not match the vector size!"},
  };
  for (Kind k : kKinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(k)) + ": " + c.name);
      auto s = Make(k);
      Output output;
      EXPECT_EQ(c.solve(*s), c.status);
      if (c.message) {
        ASSERT_GE(output.err.size(), line.size());
        EXPECT_EQ(output.err.substr(output.err.size() - line.size()), line);
        const std::string first = output.err.substr(0, output.err.size() - line.size());
        EXPECT_NE(first.find(std::string(": ") + c.message + "\n"), std::string::npos) << first;
        EXPECT_NE(first.find(".h:"), std::string::npos) << first;  // with the file and line
      } else {
        EXPECT_EQ(output.err, "");
      }
    }
  }
}

}  // namespace
}  // namespace krylov_test
