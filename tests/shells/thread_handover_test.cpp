// The thread hand-over of every shell instance and operation in one table: the count a
// solver made with n writes to the process-wide setting, read back through GetNumThreads.

#include <functional>
#include <omp.h>

#include "shells/shells_support.h"

namespace {

using namespace ORVANE::Matrix;
using namespace shelltest;

constexpr int kUnchanged = 1000;  // the sentinel set before each operation

enum class Op { Compute, SolveWithMatrix, Solve, OvSolveWithMatrix, OvSolve, SolveWithGuess };
const char* OpName(Op op) {
  switch (op) {
    case Op::Compute: return "compute";
    case Op::SolveWithMatrix: return "SolveAb";
    case Op::Solve: return "Solveb";
    case Op::OvSolveWithMatrix: return "OvSolveAb";
    case Op::OvSolve: return "OvSolveb";
    case Op::SolveWithGuess: return "SolveWithGuess";
  }
  return "";
}

// Runs one operation on a new solver made with n (computed first where the operation needs it).
using Runner = std::function<void(int n, Op op)>;

const std::vector<double>& SpdValues() { return Spd(); }

template <class S>
Runner Sparse() {
  return [](int n, Op op) {
    auto s = S::New(n);
    const OvCSRMatrix<double, int> A = CsrOf(ToCsr(4, 4, SpdValues()));
    const OvDenseVector<double> b(Rhs4());
    if (op != Op::Compute && op != Op::SolveWithMatrix && op != Op::OvSolveWithMatrix) {
      SetNumThreads(kUnchanged);
      s->compute(A);
    }
    SetNumThreads(kUnchanged);
    switch (op) {
      case Op::Compute: s->compute(A); break;
      case Op::SolveWithMatrix: (void)s->Solve(A, b); break;
      case Op::Solve: (void)s->Solve(b); break;
      case Op::OvSolveWithMatrix: (void)s->OvSolve(A, b); break;
      case Op::OvSolve: (void)s->OvSolve(b); break;
      case Op::SolveWithGuess: (void)s->SolveWithGuess(b, b); break;
    }
  };
}

// The direct shells have no SolveWithGuess.
template <class S, bool kSparse>
Runner Direct() {
  return [](int n, Op op) {
    auto s = S::New(n);
    const OvDenseVector<double> b(Rhs4());
    auto run = [&](const auto& A) {
      if (op == Op::Solve || op == Op::OvSolve) {
        SetNumThreads(kUnchanged);
        s->compute(A);
      }
      SetNumThreads(kUnchanged);
      switch (op) {
        case Op::Compute: s->compute(A); break;
        case Op::SolveWithMatrix: (void)s->Solve(A, b); break;
        case Op::Solve: (void)s->Solve(b); break;
        case Op::OvSolveWithMatrix: (void)s->OvSolve(A, b); break;
        case Op::OvSolve: (void)s->OvSolve(b); break;
        case Op::SolveWithGuess: break;
      }
    };
    if constexpr (kSparse)
      run(CscOf(4, 4, SpdValues()));
    else
      run(Dense(4, 4, SpdValues()));
  };
}

template <class S>
Runner DenseIter() {
  return [](int n, Op op) {
    auto s = S::New(n);
    const OvDenseMatrix<double> A = Dense(4, 4, SpdValues());
    const OvDenseVector<double> b(Rhs4());
    if (op == Op::Solve || op == Op::OvSolve || op == Op::SolveWithGuess) {
      SetNumThreads(kUnchanged);
      s->compute(A);
    }
    SetNumThreads(kUnchanged);
    switch (op) {
      case Op::Compute: s->compute(A); break;
      case Op::SolveWithMatrix: (void)s->Solve(A, b); break;
      case Op::Solve: (void)s->Solve(b); break;
      case Op::OvSolveWithMatrix: (void)s->OvSolve(A, b); break;
      case Op::OvSolve: (void)s->OvSolve(b); break;
      case Op::SolveWithGuess: (void)s->SolveWithGuess(b, b); break;
    }
  };
}

// What a hand-over leaves in the setting: P plain (always n), G guarded in a signed count
// (n when n >= 2), U guarded in an unsigned count (n unless n is 0 or 1), - none.
struct Row {
  const char* name;
  Runner run;
  const char* forms;  // one letter per Op, in Op order
};
void PrintTo(const Row& c, std::ostream* os) { *os << c.name; }


int Expected(char form, int n) {
  switch (form) {
    case 'P': return n;
    case 'G': return n >= 2 ? n : kUnchanged;
    case 'U': return (n == 0 || n == 1) ? kUnchanged : n;
    default: return kUnchanged;
  }
}

class ThreadHandOver : public ::testing::TestWithParam<Row> {};

TEST_P(ThreadHandOver, WritesTheTableCount) {
  ThreadCountGuard guard;
  const Row& row = GetParam();
  for (int n : {-1, 0, 1, 4}) {
    for (int k = 0; k < 6; ++k) {
      const Op op = static_cast<Op>(k);
      if (row.forms[k] == 'x') continue;  // the family has no such operation
      row.run(n, op);
      int expected = Expected(row.forms[k], n);
      if (expected < 1) expected = omp_get_max_threads();  // a value below 1 reads back as the maximum
      EXPECT_EQ(GetNumThreads(), expected) << row.name << " " << OpName(op) << " New(" << n << ")";
    }
  }
}

// Columns: compute, Solve (A, b), Solve (b), OvSolve (A, b), OvSolve (b), SolveWithGuess.
INSTANTIATE_TEST_SUITE_P(
    Table, ThreadHandOver,
    ::testing::Values(
        Row{"DenseLU2", Direct<OvDenseLUSolver<double, 2>, false>(), "-G---x"},
        Row{"DenseLU3", Direct<OvDenseLUSolver<double, 3>, false>(), "-P---x"},
        Row{"DenseQR1", Direct<OvDenseQRSolver<double, 1>, false>(), "-P---x"},
        Row{"DenseQR2", Direct<OvDenseQRSolver<double, 2>, false>(), "-P---x"},
        Row{"DenseQR3", Direct<OvDenseQRSolver<double, 3>, false>(), "-P---x"},
        Row{"DenseLLT", Direct<OvDenseLLTSolver<double, 4>, false>(), "-P---x"},
        Row{"DenseLDLT", Direct<OvDenseLDLTSolver<double, 4>, false>(), "-P---x"},
        Row{"DenseBiCG2", DenseIter<OvDenseBICGSolver<double, 2>>(), "-P---U"},
        Row{"DenseGMRES2", DenseIter<OvDenseGMRESSolver<double, 2>>(), "-P---G"},
        Row{"PCG22", Sparse<OvPCGSolver<double, int, 2, 2>>(), "-----U"},
        Row{"PCG23", Sparse<OvPCGSolver<double, int, 2, 3>>(), "-P---U"},
        Row{"PCG12", Sparse<OvPCGSolver<double, int, 1, 2>>(), "-P---U"},
        Row{"PCG13", Sparse<OvPCGSolver<double, int, 1, 3>>(), "-PPPPP"},
        Row{"BiCG22", Sparse<OvSparseBiCGSTABSolver<double, int, 2, 2>>(), "PP---G"},
        Row{"BiCG13", Sparse<OvSparseBiCGSTABSolver<double, int, 1, 3>>(), "PP---G"},
        Row{"BiCG23", Sparse<OvSparseBiCGSTABSolver<double, int, 2, 3>>(), "PP---G"},
        Row{"GMRES22", Sparse<OvSparseGMRESSolver<double, int, 2, 2>>(), "-P---U"},
        Row{"GMRES23", Sparse<OvSparseGMRESSolver<double, int, 2, 3>>(), "-P---U"},
        Row{"GMRES12", Sparse<OvSparseGMRESSolver<double, int, 1, 2>>(), "-P---U"},
        Row{"GMRES13", Sparse<OvSparseGMRESSolver<double, int, 1, 3>>(), "PP---U"},
        Row{"SparseLU", Direct<OvSparseLUSolver<double, int, 4, 2>, true>(), "-U---x"},
        Row{"SparseQR", Direct<OvSparseQRSolver<double, int, 4, 2>, true>(), "-U---x"},
        Row{"SparseLLT", Direct<OvSparseLLTSolver<double, int, 4>, true>(), "-P---x"},
        Row{"SparseLDLT", Direct<OvSparseLDLTSolver<double, int, 4>, true>(), "-P---x"}),
    ovtest::NameOfRow());

}  // namespace
