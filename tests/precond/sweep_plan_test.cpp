// The prepared triangular solves of the preconditioners: bit for bit the MKL layer's result on
// every shape of triangle it accepts, the same at every thread count through the public
// preconditioners, and rebuilt with the factors.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <omp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "OvCSRMatrix.h"
#include "OvDenseVector.h"
#include "OvLinSparsePrecond.h"
#include "platform/ovmkl_csrsv.h"
#include "precond/precond_test_util.h"
#include "vizuzaro/ovlinpreconditioner/ovlinilu0sparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsgssparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovtrisolveplan.h"

namespace {

using namespace ORVANE::Matrix;
using namespace ovtest;
using Plan = OvTriSolvePlan<double, int>;
using View = OvCsrView<double, int>;

View ViewOf(const Csr& a) { return {a.rowStart.data(), a.colIndex.data(), a.values.data(), a.rows}; }

// Equal bit for bit (NaNs and the signs of zeros included); names the first entry that is not.
void ExpectSameBits(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    if (std::memcmp(&got[i], &want[i], sizeof(double)) != 0) {
      ADD_FAILURE() << what << ": entry " << i << " is " << got[i] << ", expected " << want[i];
      return;
    }
}

std::vector<double> Rhs(int n) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[i] = std::sin(0.37 * i) + 0.25 * (i % 7) - 0.5;
  return x;
}

// y = T^-1 x through the MKL layer, y starting as `start` (x itself for the in-place form).
std::vector<double> MklSolve(const Csr& a, bool lower, bool unit, const std::vector<double>& x, bool inPlace) {
  std::vector<double> y = inPlace ? x : std::vector<double>(x.size(), -7.0);
  const int m = a.rows;
  const double one = 1.0;
  const char descra[5] = {'T', lower ? 'L' : 'U', unit ? 'U' : 'N', 'C', '\0'};
  ovmkl::mkl_dcsrsv("N", &m, &one, descra, a.values.data(), a.colIndex.data(), a.rowStart.data(),
                    a.rowStart.data() + 1, inPlace ? y.data() : x.data(), y.data());
  return y;
}

std::vector<double> PlanSolve(Plan& plan, bool unit, const std::vector<double>& x, bool inPlace, int threads) {
  std::vector<double> y = inPlace ? x : std::vector<double>(x.size(), -7.0);
  plan.Apply(inPlace ? y.data() : x.data(), y.data(), unit ? OvDiagonal::Unit : OvDiagonal::Stored, threads);
  return y;
}

// A 3-D matrix with the awkward storage the solve must accept: each row's entries rotated (so
// its columns are unsorted), and every third row's diagonal stored as two entries, one at each
// end of the row.
Csr Awkward3D(int m) {
  const Csr a = ConvectionDiffusion3D(m, 0.5, 0.3, 0.2);
  Csr b;
  b.cols = a.cols;
  for (int i = 0; i < a.rows; ++i) {
    const int begin = a.rowStart[i], len = a.rowStart[i + 1] - begin;
    double diagonal = 0.0;
    for (int q = 0; q < len; ++q) {
      const int p = begin + (q + i) % len;
      if (a.colIndex[p] == i && i % 3 == 0)
        diagonal = a.values[p];
      else
        b.Add(a.colIndex[p], a.values[p]);
    }
    if (i % 3 == 0) {
      b.colIndex.insert(b.colIndex.begin() + b.rowStart.back(), i);
      b.values.insert(b.values.begin() + b.rowStart.back(), 0.25 * diagonal);
      b.Add(i, 0.75 * diagonal);
    }
    b.EndRow();
  }
  return b;
}

// Three unknowns per node of the 7-point stencil, coupled by a full 3 x 3 block: rows whose
// columns come in runs of consecutive ones.
Csr BlockPoisson3D(int m) {
  const Csr node = Laplacian3D(m);
  const double block[3][3] = {{4.0, 1.0, 0.5}, {1.0, 5.0, 1.0}, {0.5, 1.0, 6.0}};
  Csr a;
  a.cols = 3 * node.rows;
  for (int i = 0; i < node.rows; ++i)
    for (int c = 0; c < 3; ++c) {
      for (int p = node.rowStart[i]; p < node.rowStart[i + 1]; ++p)
        for (int c2 = 0; c2 < 3; ++c2) a.Add(3 * node.colIndex[p] + c2, node.values[p] * block[c][c2]);
      a.EndRow();
    }
  return a;
}

// The block stencil with a few nodes that cannot be solved as nodes, beside ones that can: in
// node 5 row 17 lacks its entry in column 16 (a row of the node it reads), in node 9 row 28
// lacks its first and its last entry (columns the other rows read), row 37 (node 12) stores its
// first entry last, and a last row of its own reads rows 0 and 3 (a group of one row).
Csr MixedNodes() {
  const Csr a = BlockPoisson3D(20);
  Csr b;
  b.cols = a.cols + 1;
  for (int i = 0; i < a.rows; ++i) {
    const int begin = a.rowStart[i], end = a.rowStart[i + 1];
    for (int p = begin; p < end; ++p) {
      const int j = a.colIndex[p];
      if ((i == 17 && j == 16) || (i == 28 && (p == begin || p == end - 1)) || (i == 37 && p == begin)) continue;
      b.Add(j, a.values[p]);
    }
    if (i == 37) b.Add(a.colIndex[begin], a.values[begin]);
    b.EndRow();
  }
  b.AddRow({0, 3, a.rows}, {-1.0, -0.5, 4.0});
  return b;
}

// A dense 600 x 600 matrix: runs longer than one run may hold.
Csr Dense600() {
  Csr a;
  a.cols = 600;
  for (int i = 0; i < 600; ++i) {
    for (int j = 0; j < 600; ++j) a.Add(j, i == j ? 700.0 : 1.0 / (1 + i + 2 * j));
    a.EndRow();
  }
  return a;
}

// Seven rows with everything at once: unsorted columns, entries of both triangles, a diagonal
// stored twice (row 1), a row without a diagonal (row 3: pivot 0, so infinities and NaNs follow
// in the non-unit solves), empty rows (2 and 6), a zero pivot made of -0.0 (row 5).
Csr Quirks() {
  Csr a;
  a.cols = 7;
  a.AddRow({0, 4, 2}, {2.0, 1.5, -1.0});
  a.AddRow({1, 0, 5, 1}, {1.5, -0.5, 2.0, 2.5});
  a.AddRow({}, {});
  a.AddRow({1, 6, 0}, {3.0, -1.0, 0.5});
  a.AddRow({3, 4, 1, 6}, {0.25, 5.0, -2.0, 1.0});
  a.AddRow({5, 2, 4}, {-0.0, 1.0, 4.0});
  a.AddRow({}, {});
  return a;
}

struct PlanCase {
  std::string name;
  std::function<Csr()> matrix;
  bool parallel;  // large enough for the team
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class SweepPlanMatchesMkl : public ThreadsRestoredTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(SweepPlanMatchesMkl, BitForBitAtEveryThreadCount) {
  const Csr a = GetParam().matrix();
  const std::vector<double> x = Rhs(a.rows);
  for (bool lower : {true, false}) {
    Plan plan;
    plan.Build(ViewOf(a), lower ? OvTriangle::Lower : OvTriangle::Upper);
    ASSERT_TRUE(plan.IsBuilt());
    EXPECT_EQ(plan.RunsParallel(), GetParam().parallel);
    EXPECT_EQ(plan.UsesAvx(), Plan::AvxOffered());
    // the nodes summed in AVX registers and one row at a time (where the processor offers AVX)
    for (bool avx : {Plan::AvxOffered(), false}) {
      plan.UseAvx(avx);
      for (bool unit : {true, false})
        for (bool inPlace : {false, true}) {
          const std::vector<double> want = MklSolve(a, lower, unit, x, inPlace);
          // twice on one thread first (a large plan then lays its rows out in sweep order),
          // then teams of 3 and 8 (each lays the rows out anew), and in the next rounds one
          // thread on the plan laid out for a team, then in sweep order again
          for (int threads : {1, 1, 3, 8}) {
            const std::string what = std::string(lower ? "lower" : "upper") + (unit ? " unit" : " non-unit") +
                                     (inPlace ? " in place" : "") + (avx ? " with AVX" : "") + " on " +
                                     std::to_string(threads) + " threads";
            ExpectSameBits(PlanSolve(plan, unit, x, inPlace, threads), want, what);
          }
        }
    }
    // the parallel applies left the rows laid out for the last team; the serial solves on that
    // layout were among those compared above
    EXPECT_EQ(plan.LaidOutFor(), GetParam().parallel ? std::min(8, plan.MaxTeam()) : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Triangles, SweepPlanMatchesMkl,
                         ::testing::Values(PlanCase{"Quirks", Quirks, false},
                                           PlanCase{"Poisson3D", [] { return Laplacian3D(30); }, true},
                                           PlanCase{"Awkward3D", [] { return Awkward3D(30); }, true},
                                           PlanCase{"BlockPoisson3D", [] { return BlockPoisson3D(20); }, true},
                                           PlanCase{"MixedNodes", MixedNodes, true},
                                           PlanCase{"Dense600", Dense600, false},
                                           PlanCase{"Poisson2DSmall", [] { return Laplacian2D(40); }, false}),
                         [](const ::testing::TestParamInfo<PlanCase>& info) { return info.param.name; });

TEST(SweepPlan, LevelsOfTheSevenPointStencil) {
  // Row (x, y, z) of the m^3 grid reads its three lower neighbours: level x + y + z.
  const Csr a = Laplacian3D(30);
  for (OvTriangle t : {OvTriangle::Lower, OvTriangle::Upper}) {
    Plan plan;
    plan.Build(ViewOf(a), t);
    EXPECT_EQ(plan.Levels(), 3 * 29 + 1);
    EXPECT_EQ(plan.Entries(), 3 * 30 * 30 * 29);
  }
}

TEST(SweepPlan, GroupsTheUnknownsOfANode) {
  const struct {
    const char* name;
    Csr a;
    int group, levels;
  } cases[] = {{"point stencil", Laplacian3D(10), 1, 28}, {"block stencil", BlockPoisson3D(10), 3, 28}};
  for (const auto& c : cases)
    for (OvTriangle t : {OvTriangle::Lower, OvTriangle::Upper}) {
      Plan plan;
      plan.Build(ViewOf(c.a), t);
      EXPECT_EQ(plan.GroupSize(), c.group) << c.name;
      EXPECT_EQ(plan.Levels(), c.levels) << c.name;
    }
}

TEST(SweepPlan, GroupsReadingTheSameColumnsAreSolvedAsNodes) {
  // rows solved as nodes in the lower and in the upper triangle (the dense matrix's groups are
  // of 6 rows, the last of them of 600 mod 6 = 0)
  const struct {
    const char* name;
    Csr a;
    int lower, upper;
  } cases[] = {{"point stencil", Laplacian3D(10), 0, 0},
               {"block stencil", BlockPoisson3D(10), 3000, 3000},
               {"mixed", MixedNodes(), 24000 - 9, 24000 - 3},
               {"dense", Dense600(), 600, 600}};
  for (const auto& c : cases) {
    Plan lower, upper;
    lower.Build(ViewOf(c.a), OvTriangle::Lower);
    upper.Build(ViewOf(c.a), OvTriangle::Upper);
    EXPECT_EQ(lower.NodeRows(), c.lower) << c.name;
    EXPECT_EQ(upper.NodeRows(), c.upper) << c.name;
  }
}

TEST(SweepPlan, ColumnsInRunsAreKeptAsRuns) {
  const struct {
    const char* name;
    Csr a;
    bool runs;
  } cases[] = {{"point stencil", Laplacian3D(10), false},
               {"block stencil", BlockPoisson3D(10), true},
               {"dense", Dense600(), true},
               {"reversed blocks", Reversed(BlockPoisson3D(10)), false}};
  for (const auto& c : cases)
    for (OvTriangle t : {OvTriangle::Lower, OvTriangle::Upper}) {
      Plan plan;
      plan.Build(ViewOf(c.a), t);
      EXPECT_EQ(plan.StoresRuns(), c.runs) << c.name;
    }
}

TEST(SweepPlan, ArraysTheMklLayerRefusesLeaveItUnbuilt) {
  Csr outside;  // column 3 of a 3 x 4 matrix: outside the square
  outside.cols = 4;
  outside.AddRow({0, 3}, {1.0, 2.0});
  outside.AddRow({1}, {1.0});
  outside.AddRow({2}, {1.0});
  for (OvTriangle t : {OvTriangle::Lower, OvTriangle::Upper}) {
    Plan plan;
    plan.Build(ViewOf(outside), t);
    EXPECT_FALSE(plan.IsBuilt());
  }
}

// Large arrays that mkl_dcsrsv refuses: the checks of the rows run before any row is read, and
// a bad row anywhere leaves the plan unbuilt (the rows are counted on the team at this size).
TEST(SweepPlan, LargeArraysWithABadRowLeaveItUnbuilt) {
  const Csr good = Laplacian3D(30);
  const int n = good.rows;
  Csr outside = good;  // the last row reads column n
  outside.colIndex[static_cast<size_t>(outside.rowStart[n] - 1)] = n;
  Csr negative = good;  // a row in the middle reads column -1
  negative.colIndex[static_cast<size_t>(negative.rowStart[n / 2])] = -1;
  Csr backward = good;  // a row in the middle ends before it starts
  backward.rowStart[static_cast<size_t>(n / 2)] = backward.rowStart[static_cast<size_t>(n / 2 + 1)] + 1;
  for (const Csr* a : {&outside, &negative, &backward})
    for (OvTriangle t : {OvTriangle::Lower, OvTriangle::Upper}) {
      Plan plan;
      plan.Build(ViewOf(*a), t);
      EXPECT_FALSE(plan.IsBuilt());
    }
  Plan plan;
  plan.Build(ViewOf(good), OvTriangle::Lower);
  EXPECT_TRUE(plan.IsBuilt());
}

// ---- through the preconditioners ------------------------------------------------------------

using Matrix = OvCSRMatrix<double, int>;
using Vector = OvDenseVector<double>;

// Solves (and back sweeps, where the kind has them) with the kind at 1, 2, 3, 4 and 8 threads.
template <class Kind>
void ExpectThreadCountIndependent(const Csr& a, const std::string& kind, bool backward) {
  const Matrix A = a.As<Matrix>();
  Kind p;
  p.compute(A);
  ASSERT_EQ(p.GetErrFlag(), OvStatus::Success) << kind;
  const std::vector<double> rhs = Rhs(a.rows);
  std::vector<double> first, firstBack;
  for (int threads : {1, 2, 3, 4, 8}) {
    omp_set_num_threads(threads);
    std::vector<double> res(rhs.size(), 0.0);
    ASSERT_EQ(p.solve(rhs.data(), res.data(), a.rows), OvStatus::Success) << kind;
    const std::string what = kind + " on " + std::to_string(threads) + " threads";
    if (first.empty())
      first = res;
    else
      ExpectSameBits(res, first, what);
    if constexpr (std::is_same_v<Kind, OvLinGSSparsePrecond<double, int>> ||
                  std::is_same_v<Kind, OvLinSGSSparsePrecond<double, int>> ||
                  std::is_same_v<Kind, OvLinSORSparsePrecond<double, int>> ||
                  std::is_same_v<Kind, OvLinSSORSparsePrecond<double, int>>) {
      if (!backward) continue;
      Vector back(rhs.size(), 0.0);
      ASSERT_EQ(p.bsolve(Vector(rhs), back), OvStatus::Success) << kind;
      const std::vector<double> b(back.data(), back.data() + rhs.size());
      if (firstBack.empty())
        firstBack = b;
      else
        ExpectSameBits(b, firstBack, what + " backward");
    }
  }
}

using SweepPlanThreads = ThreadsRestoredTest;

// On a point stencil (columns one by one) and a block one (columns in runs), both above the
// threshold of the team.
TEST_F(SweepPlanThreads, PreconditionersGiveTheSameBitsAtEveryThreadCount) {
  for (const Csr& a : {ConvectionDiffusion3D(30, 0.4, 0.2, 0.1), BlockPoisson3D(20)}) {
    Plan plan;
    plan.Build(ViewOf(a), OvTriangle::Lower);
    ASSERT_TRUE(plan.RunsParallel());
    const std::string shape = plan.StoresRuns() ? " (runs)" : " (entries)";
    ExpectThreadCountIndependent<OvLinILU0SparsePrecond<double, int>>(a, "ILU0" + shape, false);
    ExpectThreadCountIndependent<OvLinSSORSparsePrecond<double, int>>(a, "SSOR" + shape, true);
    ExpectThreadCountIndependent<OvLinSGSSparsePrecond<double, int>>(a, "SGS" + shape, true);
    ExpectThreadCountIndependent<OvLinSORSparsePrecond<double, int>>(a, "SOR" + shape, true);
    ExpectThreadCountIndependent<OvLinGSSparsePrecond<double, int>>(a, "GS" + shape, true);
  }
}

// A plan whose team is smaller than the one asked for (a 2-D grid has many levels for its rows)
// keeps the threads of the larger regions around it: alternated with regions of the full team,
// its applies run on the same threads throughout. An OpenMP runtime that ends the threads a
// smaller region leaves out would start new ones for every region after an apply, and a new
// thread starts bound to the processor of the thread that starts it.
TEST_F(SweepPlanThreads, ApplyKeepsTheThreadsOfTheTeam) {
  const Csr a = Laplacian2D(150);
  Plan plan;
  plan.Build(ViewOf(a), OvTriangle::Lower);
  ASSERT_TRUE(plan.RunsParallel());
  ASSERT_LT(plan.MaxTeam(), 8);
  const std::vector<double> x = Rhs(a.rows);
  const std::vector<double> want = PlanSolve(plan, true, x, false, 1);
  std::set<long> threads;
  int team = 0;
  for (int round = 0; round < 6; ++round) {
#pragma omp parallel num_threads(8)
    {
      const long id = static_cast<long>(syscall(SYS_gettid));
#pragma omp critical
      {
        threads.insert(id);
        team = omp_get_num_threads();
      }
    }
    ExpectSameBits(PlanSolve(plan, true, x, false, 8), want, "round " + std::to_string(round));
  }
  ASSERT_GT(team, plan.MaxTeam());  // the runtime gave the regions more threads than the plan uses
  EXPECT_EQ(threads.size(), static_cast<size_t>(team));
}

// The elimination runs level by level on the team for a large matrix: the factors, and the
// warning of a small pivot, are the same bit for bit at every thread count (rows read only
// rows that are final, each row computed as in the sweep from the first row to the last).
TEST_F(SweepPlanThreads, ILU0FactorsAreTheSameAtEveryThreadCount) {
  Csr zeroPivots = ConvectionDiffusion3D(30, 0.4, 0.2, 0.1);  // stored zeros on two diagonals
  for (int i : {0, zeroPivots.rows / 2})
    for (int p = zeroPivots.rowStart[i]; p < zeroPivots.rowStart[i + 1]; ++p)
      if (zeroPivots.colIndex[p] == i) zeroPivots.values[p] = 0.0;
  const struct {
    const char* name;
    Csr a;
    int status;
  } cases[] = {{"convection", ConvectionDiffusion3D(30, 0.4, 0.2, 0.1), OvStatus::Success},
               {"blocks", BlockPoisson3D(20), OvStatus::Success},
               {"zero pivots", zeroPivots, OvStatus::SmallPivot}};
  for (const auto& c : cases) {
    const Core A = c.a.As<Core>();
    std::vector<double> lower, upper;
    for (int threads : {1, 2, 3, 8}) {
      omp_set_num_threads(threads);
      OvLinILU0SparsePrecondCore<double, int> ilu;
      ilu.factorize(A);
      const std::string what = std::string(c.name) + " on " + std::to_string(threads) + " threads";
      EXPECT_EQ(ilu.GetErrFlag(), c.status) << what;
      const Core& L = ilu.GetLowerFactor();
      const Core& U = ilu.GetUpperFactor();
      const std::vector<double> l(L.valuePtr(), L.valuePtr() + L.nonZeros());
      const std::vector<double> u(U.valuePtr(), U.valuePtr() + U.nonZeros());
      if (threads == 1) {
        lower = l;
        upper = u;
        continue;
      }
      ExpectSameBits(l, lower, what + ", L");
      ExpectSameBits(u, upper, what + ", U");
    }
  }
}

// A large plan is laid out for the team in force when it is built, so that the first solve
// finds it ready; on one thread it goes to sweep order at its second apply there, and back to a
// team's layout on a team. The same bits in every layout.
TEST_F(SweepPlanThreads, LaidOutForTheTeamInForceWhenBuilt) {
  const Csr a = BlockPoisson3D(20);
  const std::vector<double> x = Rhs(a.rows);
  omp_set_num_threads(1);
  Plan serial;
  serial.Build(ViewOf(a), OvTriangle::Lower);
  EXPECT_EQ(serial.LaidOutFor(), 1);
  const std::vector<double> want = PlanSolve(serial, true, x, false, 1);

  omp_set_num_threads(4);
  Plan plan;
  plan.Build(ViewOf(a), OvTriangle::Lower);
  ASSERT_TRUE(plan.RunsParallel());
  const int team = std::min(4, plan.MaxTeam());
  EXPECT_EQ(plan.LaidOutFor(), team);
  const struct {
    int threads, laidOutFor;
  } steps[] = {{4, team}, {1, team}, {1, 1}, {1, 1}, {4, team}, {1, team}, {1, 1}};
  for (const auto& step : steps) {
    ExpectSameBits(PlanSolve(plan, true, x, false, step.threads), want, std::to_string(step.threads) + " threads");
    EXPECT_EQ(plan.LaidOutFor(), step.laidOutFor) << step.threads << " threads";
  }
}

// ---- rebuilt with the factors ---------------------------------------------------------------

Csr CsrOfCore(const Core& m) {
  Csr a;
  a.cols = m.cols();
  for (int i = 0; i < m.rows(); ++i) {
    for (int p = m.outerIndexPtr()[i]; p < m.outerIndexPtr()[i + 1]; ++p) a.Add(m.innerIndexPtr()[p], m.valuePtr()[p]);
    a.EndRow();
  }
  return a;
}

// ILU0 and SGS factorised again on a matrix of another pattern (and size) solve with the new
// factors, as mkl_dcsrsv on them does, at 1 and 4 threads; so do the kinds factorised from the
// SetPreCond arrays of that matrix.
TEST_F(SweepPlanThreads, RefactorisationUsesTheNewFactors) {
  const Csr first = Laplacian3D(30);
  const Csr second = ConvectionDiffusion3D(29, 0.3, 0.1, 0.0);
  OvLinILU0SparsePrecondCore<double, int> ilu;
  OvLinSGSSparsePrecondCore<double, int> sgs;
  ilu.factorize(first.As<Core>());
  sgs.factorize(first.As<Core>());
  const std::vector<double> rhs = Rhs(second.rows);
  Vec scratch(static_cast<size_t>(first.rows), 0.0);
  ilu.solve(ToVec(Rhs(first.rows)), scratch);  // solves with the first factors
  sgs.solve(ToVec(Rhs(first.rows)), scratch);
  ilu.factorize(second.As<Core>());
  sgs.factorize(second.As<Core>());

  const Csr iluL = CsrOfCore(ilu.GetLowerFactor()), iluU = CsrOfCore(ilu.GetUpperFactor());
  const std::vector<double> iluWant = MklSolve(iluU, false, false, MklSolve(iluL, true, true, rhs, false), false);
  const Csr sgsL = CsrOfCore(*sgs.GetLowerCore()), sgsU = CsrOfCore(*sgs.GetUpperCore());
  const std::vector<double> sgsWant = MklSolve(sgsU, false, false, MklSolve(sgsL, true, true, rhs, false), false);
  // The same factors built from the SetPreCond arrays (columns ascending, so the same triangles).
  Csr arrays = second;
  OvLinILU0SparsePrecondCore<double, int> iluArrays;
  OvLinSGSSparsePrecondCore<double, int> sgsArrays;
  for (OvLinSparsePrecondCore<double, int>* p : {static_cast<OvLinSparsePrecondCore<double, int>*>(&iluArrays),
                                                 static_cast<OvLinSparsePrecondCore<double, int>*>(&sgsArrays)}) {
    ASSERT_EQ(p->SetPreCond(arrays.rowStart.data(), arrays.colIndex.data(), arrays.values.data(), arrays.rows,
                            arrays.cols, arrays.nnz(), 0, OvSpmvMatType::FullMatrix),
              OvStatus::Success);
    p->compute();
  }
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    const std::string on = " on " + std::to_string(threads) + " threads";
    Vec res(rhs.size(), 0.0);
    ASSERT_EQ(ilu.solve(ToVec(rhs), res), OvStatus::Success);
    ExpectSameBits(ToStd(res), iluWant, "ILU0" + on);
    ASSERT_EQ(iluArrays.solve(ToVec(rhs), res), OvStatus::Success);
    ExpectSameBits(ToStd(res), iluWant, "ILU0 from arrays" + on);
    ASSERT_EQ(sgs.solve(ToVec(rhs), res), OvStatus::Success);
    ExpectSameBits(ToStd(res), sgsWant, "SGS" + on);
    ASSERT_EQ(sgsArrays.solve(ToVec(rhs), res), OvStatus::Success);
    ExpectSameBits(ToStd(res), sgsWant, "SGS from arrays" + on);
  }
}

}  // namespace
