// Reverse Cuthill-McKee orderings: sequences of small patterns, the graph modes, the dense apply
// (permutation of matrix and right-hand side, checks before any change, timing lines), orderings
// on several threads at once, and the bandwidth of a scrambled grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <regex>
#include <thread>

#include "OvCuthillMckeeDense.h"
#include "OvDenseMatrix.h"
#include "constraints_support.h"
#include "matrixlib/cuthill_mckeecore.h"

namespace {

using ORVANE::Matrix::CuthillMckeeCore;
using ORVANE::Matrix::CuthillMckeeDense;
using ORVANE::Matrix::OvDenseMatrix;
using ORVANE::Matrix::OvDenseMatrixCore;
using ORVANE::Matrix::ReorderType;
using Seq = std::vector<size_t>;

// Unit diagonal plus symmetric unit entries at the given positions.
OvDenseMatrixCore<double> SymmetricPattern(size_t n, const std::vector<std::pair<size_t, size_t>>& edges,
                                           double value = 1.0) {
  OvDenseMatrixCore<double> A(n, n, 0.0);
  for (size_t i = 0; i < n; ++i) A(i, i) = 1.0;
  // Values are assigned and not added, so a repeated pair changes nothing, and a pair (i, i)
  // merely sets the diagonal.
  for (auto [i, j] : edges) A(i, j) = A(j, i) = value;
  return A;
}

// A matrix whose entry (i, j) = 10 i + j + 1 tells where each entry came from.
OvDenseMatrixCore<double> Labelled(size_t rows, size_t cols) {
  OvDenseMatrixCore<double> A(rows, cols);
  // Entry (2, 1) holds 22. The labels stay distinct for up to ten columns.
  for (size_t i = 0; i < rows; ++i)
    for (size_t j = 0; j < cols; ++j) A(i, j) = 10.0 * i + j + 1;
  return A;
}

// The largest distance of a nonzero from the diagonal. The indices are unsigned, so the smaller is
// always subtracted from the larger to avoid wrapping around.
size_t Bandwidth(const OvDenseMatrixCore<double>& A) {
  size_t b = 0;
  for (size_t i = 0; i < A.rows(); ++i)
    for (size_t j = 0; j < A.cols(); ++j)
      if (A(i, j) != 0.0) b = std::max(b, i > j ? i - j : j - i);
  return b;
}

// expected[p] is the old number of the node that moves to position p.
struct PatternCase {
  const char* name;
  size_t n;
  std::vector<std::pair<size_t, size_t>> edges;
  Seq expected;
};
// GoogleTest finds this overload by argument lookup and shows the case name in place of the raw
// bytes.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

class CuthillMckeeSequence : public testing::TestWithParam<PatternCase> {};

TEST_P(CuthillMckeeSequence, MatchesTheReverseOrdering) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(CuthillMckeeCore::CalculateReorderSequence(SymmetricPattern(c.n, c.edges)), c.expected);
}

// Path4 is the chain 0-3-1-2. Starting at its end node 0 visits 0, 3, 1, 2, which reversed gives
// the expected 2, 1, 3, 0. In TwoComponents node 4 has fewer neighbours than node 1, yet it lies
// outside the searched positions, so node 1 starts the second component.
INSTANTIATE_TEST_SUITE_P(
    Patterns, CuthillMckeeSequence,
    testing::Values(PatternCase{"Path4", 4, {{0, 3}, {3, 1}, {1, 2}}, {2, 1, 3, 0}},
                    // Node 0 is placed first; the next search looks at positions 1 to 3 only.
                    PatternCase{"TwoComponents", 5, {{1, 2}, {1, 3}, {2, 3}, {3, 4}}, {4, 3, 2, 1, 0}},
                    PatternCase{"Diagonal", 4, {}, {3, 2, 1, 0}}),
    ovtest::NameOfRow());

// With the edge, the isolated node 1 comes first, then 0 and its neighbour 2, reversed to 2, 0, 1.
// Without it all nodes are isolated and keep their order before the reversal.
TEST(CuthillMckeePattern, AnEntryOfOneEMinus16IsAnEdgeAndNineEMinus17IsNot) {
  EXPECT_EQ(CuthillMckeeCore::CalculateReorderSequence(SymmetricPattern(3, {{0, 2}}, 1e-16)), (Seq{2, 0, 1}));
  EXPECT_EQ(CuthillMckeeCore::CalculateReorderSequence(SymmetricPattern(3, {{0, 2}}, 9e-17)), (Seq{2, 1, 0}));
}

// An unsupported mode is reported by the empty result and not by a failed check, so callers have
// to test for it.
TEST(CuthillMckeeGraph, AnUnknownModeGivesAnEmptySequence) {
  std::vector<size_t> degree{1, 1};
  const CuthillMckeeCore::Adjacency adjacency{{1}, {0}};
  EXPECT_TRUE(CuthillMckeeCore::CalculateGraphReorderSequence(adjacency, degree, 3).empty());
  EXPECT_TRUE(CuthillMckeeCore::CalculateGraphReorderSequence(adjacency, degree, -1).empty());
}

TEST(CuthillMckeeGraph, NodesWithoutListsArePlacedButAddNoNeighbours) {
  // Mode 1: three nodes, one list; node 0's list reaches node 2, node 2 has none of its own.
  std::vector<size_t> degree{1, 0, 1};
  // Node 1 has degree 0 and is placed first, then node 0, whose list brings in node 2. Reversing
  // 1, 0, 2 gives the expected sequence.
  const Seq seq = CuthillMckeeCore::CalculateGraphReorderSequence({{2}}, degree, 1);
  EXPECT_EQ(seq, (Seq{2, 0, 1}));
  // The call uses up the degree vector: every entry ends as kMark, so another ordering needs a
  // fresh copy.
  EXPECT_TRUE(std::all_of(degree.begin(), degree.end(), [](size_t d) { return d == CuthillMckeeCore::kMark; }));
}

TEST(CuthillMckeeGraph, RefusesNeighboursOutsideTheGraph) {
  std::vector<size_t> degree{1, 1};
  EXPECT_OV_CHECK(CuthillMckeeCore::CalculateGraphReorderSequence({{5}, {0}}, degree, 0),
                  "A neighbour index is out of the graph's range.");
  // Mode 0 demands a list for each node, unlike mode 1 in the test above, where one list for three
  // nodes is accepted.
  EXPECT_OV_CHECK(CuthillMckeeCore::CalculateGraphReorderSequence({{1}}, degree, 0),
                  "A square graph needs one adjacency list per node.");
}

// Orderings share nothing: run at once on several threads they give the sequential results.
TEST(CuthillMckeeGraph, OrderingsOnSeveralThreadsGiveTheSequentialSequences) {
  std::vector<OvDenseMatrixCore<double>> matrices;
  std::vector<Seq> expected;
  // The fixed seed makes the patterns the same in each run. Sizes go from 60 to 110 nodes, with 3
  // n random pairs that may repeat or join a node to itself.
  std::mt19937 gen(7);
  for (int k = 0; k < 6; ++k) {
    const size_t n = 60 + 10 * k;
    std::vector<std::pair<size_t, size_t>> edges;
    for (size_t e = 0; e < 3 * n; ++e) edges.push_back({gen() % n, gen() % n});
    matrices.push_back(SymmetricPattern(n, edges));
    expected.push_back(CuthillMckeeCore::CalculateReorderSequence(matrices.back()));
  }
  // Sized before any thread starts, so the outer vector never reallocates while threads append.
  // Each thread touches only its own got[k] and reads the shared matrices.
  std::vector<std::vector<Seq>> got(matrices.size());
  std::vector<std::thread> threads;
  for (size_t k = 0; k < matrices.size(); ++k)
    threads.emplace_back([&, k] {
      for (int rep = 0; rep < 40; ++rep) got[k].push_back(CuthillMckeeCore::CalculateReorderSequence(matrices[k]));
    });
  // The results may be read only after all threads have finished; the comparisons then run on the
  // main thread.
  for (auto& t : threads) t.join();
  for (size_t k = 0; k < matrices.size(); ++k)
    for (const Seq& s : got[k]) EXPECT_EQ(s, expected[k]) << "matrix " << k;
}

// A 12 x 9 five-point grid with scrambled numbering: the reordering brings the bandwidth back to
// that of the natural numbering (row by row: 12) or below.
TEST(CuthillMckeeDenseApply, RestoresTheBandwidthOfAScrambledGrid) {
  const size_t nx = 12, ny = 9, n = nx * ny;
  std::vector<size_t> label(n);
  std::iota(label.begin(), label.end(), 0);
  std::shuffle(label.begin(), label.end(), std::mt19937(3));
  OvDenseMatrixCore<double> A(n, n, 0.0);
  std::vector<double> rhs(n);
  for (size_t y = 0; y < ny; ++y)
    for (size_t x = 0; x < nx; ++x) {
      // label maps a grid position to its scrambled number. Storing p itself in rhs[p] lets the
      // permuted vector reveal which old row landed at each position.
      const size_t p = label[y * nx + x];
      A(p, p) = 4.0;
      rhs[p] = static_cast<double>(p);
      // Only the right and the next-row neighbour are linked, so each coupling is set once, in
      // both directions. The bounds keep the last node of a row from linking to the first of the
      // next.
      if (x + 1 < nx) A(p, label[y * nx + x + 1]) = A(label[y * nx + x + 1], p) = -1.0;
      if (y + 1 < ny) A(p, label[(y + 1) * nx + x]) = A(label[(y + 1) * nx + x], p) = -1.0;
    }
  const OvDenseMatrixCore<double> original(A);
  // Guards the test itself: the scrambled bandwidth must exceed 18, otherwise the limit of 12
  // below could hold without any reordering.
  ASSERT_GT(Bandwidth(A), 2 * ny);
  ovtest::StreamCapture capture;
  const auto used = CuthillMckeeCore::ApplyDirectReorderSequences(A, rhs, ReorderType::AsComputed);
  EXPECT_LE(Bandwidth(A), nx);
  // P A P^T and P b.
  for (size_t p = 0; p < n; ++p) {
    EXPECT_EQ(rhs[p], static_cast<double>(used.rowSeq[p]));
    for (size_t q = 0; q < n; ++q) ASSERT_EQ(A(p, q), original(used.rowSeq[p], used.colSeq[q]));
  }
  EXPECT_EQ(used.rowSeq, used.colSeq);
}

TEST(CuthillMckeeDenseApply, WideMatrixGathersColumnsBySequenceAndRowsByTheShortOne) {
  OvDenseMatrixCore<double> A(2, 3, 0.0);
  A(0, 0) = A(0, 1) = A(1, 1) = A(1, 2) = 1.0;
  A(0, 0) = 2.0;  // tells the rows apart
  std::vector<double> rhs{5.0, 6.0};
  ovtest::StreamCapture capture;
  // The right-hand side has one value per row, so it follows the two-entry row sequence: {5, 6}
  // gathered by (1, 0) becomes {6, 5}.
  const auto used = CuthillMckeeCore::ApplyDirectReorderSequences(A, rhs, ReorderType::AsComputed);
  EXPECT_EQ(used.colSeq, (Seq{2, 1, 0}));
  EXPECT_EQ(used.rowSeq, (Seq{1, 0}));
  EXPECT_EQ(rhs, (std::vector<double>{6.0, 5.0}));
  EXPECT_EQ(A(0, 0), 1.0);  // old (1, 2)
  EXPECT_EQ(A(1, 2), 2.0);  // old (0, 0)
}

TEST(CuthillMckeeDenseApply, TallMatrixRightHandSideFollowsItsRows) {
  OvDenseMatrixCore<double> A = Labelled(3, 2);
  A(2, 0) = 0.0;
  std::vector<double> rhs{1.0, 2.0, 3.0};
  const OvDenseMatrixCore<double> original(A);
  ovtest::StreamCapture capture;
  const auto used = CuthillMckeeCore::ApplyDirectReorderSequences(A, rhs, ReorderType::AsComputed);
  ASSERT_EQ(used.rowSeq.size(), 3u);
  for (size_t p = 0; p < 3; ++p) {
    // Old row r started with the value r + 1, so this shows that the vector used the same row
    // sequence as the matrix, without fixing which sequence that is.
    EXPECT_EQ(rhs[p], 1.0 + used.rowSeq[p]);
    for (size_t q = 0; q < 2; ++q) EXPECT_EQ(A(p, q), original(used.rowSeq[p], used.colSeq[q]));
  }
}

TEST(CuthillMckeeDenseApply, ReverseShortReversesColumnsOfASquareMatrixOnly) {
  OvDenseMatrixCore<double> A = SymmetricPattern(4, {{0, 3}, {3, 1}, {1, 2}});
  std::vector<double> rhs{0.0, 1.0, 2.0, 3.0};
  ovtest::StreamCapture capture;
  const auto used = CuthillMckeeCore::ApplyDirectReorderSequences(A, rhs, ReorderType::ReverseShort);
  EXPECT_EQ(used.rowSeq, (Seq{2, 1, 3, 0}));
  // The columns get the row sequence read backwards, so matrix rows and columns are numbered
  // differently here. The right-hand side goes with the rows.
  EXPECT_EQ(used.colSeq, (Seq{0, 3, 1, 2}));
  EXPECT_EQ(rhs, (std::vector<double>{2.0, 1.0, 3.0, 0.0}));
}

TEST(CuthillMckeeDenseApply, ARightHandSideOfTheWrongLengthFailsBeforeAnythingChanges) {
  OvDenseMatrixCore<double> A = Labelled(3, 3);
  const OvDenseMatrixCore<double> original(A);
  std::vector<double> rhs{1.0, 2.0};
  ovtest::StreamCapture capture;
  EXPECT_OV_CHECK(CuthillMckeeCore::ApplyDirectReorder(A, rhs, ReorderType::AsComputed),
                  "rhs_vec.size() == reorderSeq.size() && \"The dimension does not match!\"");
  // The matrix, the vector and the captured output are all checked, so the length test has to come
  // before the first swap and before the first timing line.
  EXPECT_TRUE(A.IsApprox(original, 0.0) && A(2, 1) == original(2, 1));
  EXPECT_EQ(rhs, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(capture.str(), "");
}

TEST(CuthillMckeeDenseApply, PrintsBothTimingLinesAlsoForAnEmptyMatrix) {
  OvDenseMatrix<double> A;
  std::vector<double> rhs;
  CuthillMckeeDense<double, int> reorder;
  CuthillMckeeDense<double, int> copy;
  // The copy does the work below, so assignment has to leave a usable object.
  copy = reorder;
  ovtest::StreamCapture capture;
  copy.ApplyCuthillMckeeDirectReorder(A, rhs, ReorderType::AsComputed);
  // regex_match must cover the whole output, so an extra line or a changed order fails. The
  // character class admits plain and exponent notation because the times vary.
  EXPECT_TRUE(std::regex_match(capture.str(),
                               std::regex("Calculate reorder sequence takes: [0-9.e+-]+s\nPerform reorder takes [0-9.e+-]+s\n")))
      << capture.str();
  EXPECT_EQ(A.rows(), 0u);
}

TEST(CuthillMckeeDenseApply, PublicClassPermutesTheMatrixAndLeavesAnEmptyRhsAlone) {
  const double rowMajor[9] = {1, 0, 7, 0, 1, 0, 7, 0, 1};
  OvDenseMatrix<double> A(rowMajor, 3, 3);
  std::vector<double> rhs;
  CuthillMckeeDense<double, int> reorder;
  ovtest::StreamCapture capture;
  reorder.ApplyCuthillMckeeDirectReorder(A, rhs, ReorderType::AsComputed);
  // The sequence is (2, 0, 1): the coupled pair 0-2 ends up adjacent.
  const double* a = A.data();
  // New positions 0 and 1 hold old nodes 2 and 0, so the 7 from old (0, 2) lands at (1, 0), and
  // its mirror at (0, 1).
  EXPECT_EQ(a[1 + 0 * 3], 7.0);
  EXPECT_EQ(a[0 + 1 * 3], 7.0);
  EXPECT_TRUE(rhs.empty());
}

}  // namespace
