// Row reorders before the selection (rows, right-hand sides and preferred slaves move together;
// refused once the coefficient matrix exists), the dense Cuthill-McKee reorder (DOFs follow
// their columns), applyReorder's messages and the rebuild of the reduced rows.

#include <gtest/gtest.h>

#include <algorithm>

#include "constraints_support.h"
#include "matrixlib/applympcscore.h"

namespace {

using namespace mpctest;
using ORVANE::Matrix::MPCCore;
using Ints = std::vector<int>;
using Values = std::vector<double>;

// ReorderAfterBuild holds three different entry points to this one text, so a new wording has to
// reach RowReorder, CuthillMckeeForCoeffInput and applyReorder alike.
const char* const kBuiltMessage = "The constraint rows can only be reordered before the coefficient matrix is built";

TEST(RowReorder, SortsRowsBySmallestDofDescendingWithRhsAndPreferredSlaves) {
  // The smallest DOFs of the rows are 3, 1 and 2, with none for the empty row, so descending order
  // takes rows 0, 2, 1, 3. The terms inside a row are not rearranged.
  const Rows<> rows{{{3, 1.0}, {4, 1.0}}, {{1, 1.0}, {5, 1.0}}, {{2, 1.0}, {6, 1.0}}, {}};
  MPCCore<double, int> core(rows, {10.0, 11.0, 12.0, 13.0}, OvMatrixType::Dense, {4, 5, -1, -1});
  core.RowReorder();
  // The empty row has the lowest key and comes last.
  EXPECT_EQ(core.m_coeffInput, (Rows<>{rows[0], rows[2], rows[1], rows[3]}));
  // Each right-hand side is 10 plus the original row number, so 10, 12, 11, 13 spells out the
  // permutation. The preferred slaves 4, 5, -1, -1 have to follow the same one, where -1 stands
  // for a row without a preference.
  EXPECT_EQ(core.m_RhsVector, (Values{10.0, 12.0, 11.0, 13.0}));
  EXPECT_EQ(core.m_PreferredSlave, (Ints{4, -1, 5, -1}));
}

TEST(RowReorder, WithAnEmptyRhsReordersTheRowsOnly) {
  // No right-hand side at all is accepted here: the rows with smallest DOFs 1 and 2 still swap,
  // and the vector stays empty instead of being filled up to the row count.
  MPCCore<double, int> core({{{1, 1.0}}, {{2, 1.0}}}, {}, OvMatrixType::Dense, {});
  core.RowReorder();
  EXPECT_EQ(core.m_coeffInput[0][0].first, 2);
  EXPECT_TRUE(core.m_RhsVector.empty());
  // One value for two rows is neither empty nor matching, and there would be no value to move
  // along with the second row.
  MPCCore<double, int> bad({{{1, 1.0}}, {{2, 1.0}}}, {1.0}, OvMatrixType::Dense, {});
  EXPECT_OV_CHECK(bad.RowReorder(),
                  "m_RhsVector.size() == m_coeffInput.size() && \"The size of rhs vector and coefficient matrix does not " "match\"");
}

class ReorderAfterBuild : public testing::TestWithParam<int> {};

TEST_P(ReorderAfterBuild, FailsItsCheck) {
  MPC<double, int> mpc({{{1, 1.0}, {2, 1.0}}, {{2, 1.0}, {3, 1.0}}}, {1.0, 2.0}, Form(GetParam()), {});
  ovtest::StreamCapture capture;
  // The selection has to succeed first, since it is what builds the matrix. A refused selection
  // leaves the matrix unbuilt, and the reorders below would then be allowed.
  ASSERT_EQ(mpc.MasterSlaveSelection(false, EliminationOrder::FirstColumn), 1);
  EXPECT_OV_CHECK(mpc.RowReorder(), kBuiltMessage);
  EXPECT_OV_CHECK(mpc.CuthillMckeeForCoeffInput(ReorderType::AsComputed), kBuiltMessage);
  // applyReorder passes through the same check as the direct calls, so choosing the method by its
  // enumerator gives no way around it.
  EXPECT_OV_CHECK(mpc.applyReorder(MPCReorderMethod::FastReorder), kBuiltMessage);
}

INSTANTIATE_TEST_SUITE_P(BothForms, ReorderAfterBuild, testing::Values(1, 5),
                         [](const testing::TestParamInfo<int>& info) { return std::string(FormName(Form(info.param))); });

TEST(CuthillMckeeForCoeffInput, DiagonalRowsSwapAndTheDofsStay) {
  // Both sequence types must give the same result for this system, because its two rows share no
  // DOF and so nothing ties one row's position to the other's.
  for (ReorderType type : {ReorderType::AsComputed, ReorderType::ReverseShort}) {
    MPCCore<double, int> core({{{10, 1.0}}, {{20, 1.0}}}, {1.0, 2.0}, OvMatrixType::Dense, {10, 20});
    core.CuthillMckeeForCoeffInput(type);
    EXPECT_EQ(core.m_coeffInput, (Rows<>{{{20, 1.0}}, {{10, 1.0}}}));
    EXPECT_EQ(core.m_RhsVector, (Values{2.0, 1.0}));
    EXPECT_EQ(core.m_PreferredSlave, (Ints{20, 10}));
    // There are as many rows as DOFs here, and only the rows move. After the swap row 0 holds DOF
    // 20 while column 0 still belongs to DOF 10.
    EXPECT_EQ(core.m_DofList, (Ints{10, 20}));
  }
}

TEST(CuthillMckeeForCoeffInput, WideSystemsRelabelTheDofsAndKeepTheMapInStep) {
  // Two rows over four DOFs: in this wide shape the columns may take a new order too, unlike in
  // the square system above.
  MPCCore<double, int> core({{{1, 1.0}, {2, 1.0}, {3, 1.0}}, {{3, 1.0}, {4, 1.0}}}, {1.0, 2.0},
                            OvMatrixType::DictionaryOfKeys, {});
  core.CuthillMckeeForCoeffInput(ReorderType::AsComputed);
  std::vector<int> sorted = core.m_DofList;
  std::sort(sorted.begin(), sorted.end());
  // The test does not fix the new column order, only that it is a permutation: no DOF is lost or
  // listed twice.
  EXPECT_EQ(sorted, (Ints{1, 2, 3, 4}));
  // m_DofToCol must stay the exact inverse of m_DofList. A stale map would send a DOF's
  // coefficients to another DOF's column when the matrix is built.
  for (size_t j = 0; j < core.m_DofList.size(); ++j) EXPECT_EQ(core.m_DofToCol.at(core.m_DofList[j]), (int)j);
  EXPECT_EQ(core.m_coeffInput.size(), 2u);
  // The two rows differ in length, so the length tells which one came first: the three-term row
  // started with 1.0 and the two-term row with 2.0.
  EXPECT_EQ(core.m_RhsVector[0], core.m_coeffInput[0].size() == 3 ? 1.0 : 2.0);
}

TEST(CuthillMckeeForCoeffInput, TallSystemsKeepRowsWithTheirRhs) {
  // The four rows over two DOFs all differ, so a moved row can be traced back by comparison. They
  // agree on u1 = 1, u2 = 2: the last row gives 2 * 2 + 1 = 5. That is why the selection at the
  // end can return 1.
  const Rows<> rows{{{1, 1.0}}, {{2, 1.0}}, {{1, 1.0}, {2, 1.0}}, {{2, 2.0}, {1, 1.0}}};
  MPCCore<double, int> core(rows, {1.0, 2.0, 3.0, 5.0}, OvMatrixType::DictionaryOfKeys, {});
  std::vector<size_t> degree;
  std::vector<std::vector<size_t>> adjacency;
  core.BuildRowGraph(degree, adjacency);
  EXPECT_EQ(degree, (std::vector<size_t>{0, 0, 2, 2}));  // (1, col 0) and (2, col 1) lie on the diagonal
  // The adjacency is listed by column and leaves out the diagonal entries. Rows 2 and 3 hold both
  // DOFs, so each of the two columns lists them, and the degree of each of these rows is 2.
  EXPECT_EQ(adjacency, (std::vector<std::vector<size_t>>{{2, 3}, {2, 3}}));
  core.CuthillMckeeForCoeffInput(ReorderType::AsComputed);
  for (size_t i = 0; i < rows.size(); ++i) {
    const size_t old = static_cast<size_t>(std::find(rows.begin(), rows.end(), core.m_coeffInput[i]) - rows.begin());
    // A row that matches no original gives old = 4, which would index past the end of the four
    // values below, so the test has to stop here.
    ASSERT_LT(old, rows.size());
    EXPECT_EQ(core.m_RhsVector[i], (Values{1.0, 2.0, 3.0, 5.0})[old]);
  }
  // A right-hand side left behind by its row would make this overdetermined system inconsistent,
  // and the result would be 43 instead of 1.
  EXPECT_EQ(core.MasterSlaveSelection(false, EliminationOrder::FirstColumn), 1);
}

TEST(CuthillMckeeForDense, DofsFollowTheirColumnsAndRowsTheirRhsAndPreferredSlaves) {
  // Rows u1 + u3 = 1 and u2 = 2 over DOFs 1, 2, 3 (wide): rows by the short sequence.
  MPCCore<double, int> core({{{1, 1.0}, {3, 1.0}}, {{2, 1.0}}}, {1.0, 2.0}, OvMatrixType::Dense, {3, -1});
  ovtest::StreamCapture capture;
  core.CuthillMckeeForDense(ReorderType::AsComputed);
  // Every column still carries its own DOF's coefficients, and every row its own rhs.
  for (size_t i = 0; i < 2; ++i) {
    // The right-hand side serves as the row's label: 1.0 belongs to u1 + u3 = 1 and 2.0 to u2 = 2,
    // whichever position each has taken.
    const bool linkRow = core.m_RhsVector[i] == 1.0;
    EXPECT_EQ(core.m_PreferredSlave[i], linkRow ? 3 : -1);
    for (size_t j = 0; j < 3; ++j) {
      const int dof = core.m_DofList[j];
      // The expected coefficient is worked out from the DOF now listed for column j, not from j
      // itself, so any column order passes as long as the list and the matrix agree.
      const double expected = linkRow ? (dof == 2 ? 0.0 : 1.0) : (dof == 2 ? 1.0 : 0.0);
      EXPECT_EQ(core.m_C(i, j), expected) << i << "," << j;
    }
  }
  for (size_t j = 0; j < 3; ++j) EXPECT_EQ(core.m_DofToCol.at(core.m_DofList[j]), (int)j);
  ASSERT_EQ(core.MasterSlaveSelection(false, EliminationOrder::FirstColumn), 1);
  // The preference for DOF 3 has travelled with the link row and still decides its slave. The
  // one-term row fixes DOF 2, which is therefore an SPC DOF and not a slave.
  EXPECT_EQ(core.m_SlaveDof, (Ints{3}));
  EXPECT_EQ(core.m_SPCDof, (Ints{2}));
}

TEST(CuthillMckeeForDense, ATallSystemReordersWithItsRhs) {
  // Rows 0 and 2 are the same equation, u1 + u2 = 3, and u2 = 1 leaves u1 = 2. The duplicate is
  // accepted only while its right-hand side stays with it.
  MPC<double, int> mpc({{{1, 1.0}, {2, 1.0}}, {{2, 1.0}}, {{1, 1.0}, {2, 1.0}}}, {3.0, 1.0, 3.0}, OvMatrixType::Dense,
                       {});
  ovtest::StreamCapture capture;
  mpc.CuthillMckeeForDense(ReorderType::AsComputed);
  EXPECT_EQ(mpc.MasterSlaveSelection(false, EliminationOrder::FirstColumn), 1);
  Rows<> rows;
  Values rhs;
  mpc.RebuildCoeffMatrix(rows, rhs);
  Parametrisation p = Parametrisation::From(mpc);
  EXPECT_NEAR(p.offset.at(1), 2.0, 1e-14);
  EXPECT_NEAR(p.offset.at(2), 1.0, 1e-14);
}

TEST(CuthillMckeeForDense, FloatInstancesReorderAndReduce) {
  MPC<float, long> mpc({{{3L, 1.0f}, {1L, -1.0f}}, {{1L, 2.0f}}, {{2L, 1.0f}, {3L, 1.0f}}}, {0.5f, 4.0f, 1.0f},
                       OvMatrixType::Dense, {});
  ovtest::StreamCapture capture;
  mpc.CuthillMckeeForDense(ReorderType::ReverseShort);
  ASSERT_EQ(mpc.MasterSlaveSelection(false, EliminationOrder::FirstColumn), 1);
  Rows<float, long> rows;
  std::vector<float> rhs;
  mpc.RebuildCoeffMatrix(rows, rhs);
  // u1 = 2, u3 = 2.5, u2 = -1.5, whichever order the rows took.
  std::map<long, float> value;
  // Three independent rows on three DOFs leave one term in each reduced row. Dividing by the
  // coefficient gives the value without assuming that it is 1, and a row with more terms is
  // skipped, so the size check below fails.
  for (size_t k = 0; k < rows.size(); ++k)
    if (rows[k].size() == 1) value[rows[k][0].first] = rhs[k] / rows[k][0].second;
  EXPECT_EQ(value.size(), 3u);
  EXPECT_FLOAT_EQ(value[1], 2.0f);
  EXPECT_FLOAT_EQ(value[3], 2.5f);
  EXPECT_FLOAT_EQ(value[2], -1.5f);
}

TEST(CuthillMckeeForDense, OnTheDictionaryOfKeysFormFailsItsCheck) {
  MPC<double, int> mpc({{{1, 1.0}}}, {1.0}, OvMatrixType::DictionaryOfKeys, {});
  EXPECT_OV_CHECK(mpc.CuthillMckeeForDense(ReorderType::AsComputed),
                  "this->CoeffMatrixType == OvMatrixType::Dense && \"This function is used for dense matrix\"");
}

struct MessageCase {
  const char* name;
  // An int, so that the table can also hold 7, a value for which applyReorder writes nothing.
  int method;
  const char* message;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class ApplyReorder : public testing::TestWithParam<MessageCase> {};

TEST_P(ApplyReorder, WritesItsMessageAfterTheWork) {
  MPC<double, int> mpc({{{1, 1.0}, {2, 1.0}}}, {1.0}, OvMatrixType::Dense, {});
  ovtest::StreamCapture capture;
  mpc.applyReorder(static_cast<MPCReorderMethod>(GetParam().method));
  // The whole captured output is compared, so any additional text from the reorder itself fails
  // the test as well.
  EXPECT_EQ(capture.str(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, ApplyReorder,
    testing::Values(MessageCase{"Fast", 0, "The fast-reorder method for master-slave dof selection is selected\n"},
                    MessageCase{"CuthillMckee", 1,
                                "The cuthill-mckee reorder method for master-slave dof selection is selected\n"},
                    MessageCase{"None", 2, "No reorder method for master-slave dof selection is selected\n"},
                    MessageCase{"Unknown", 7, ""}),
    ovtest::NameOfRow());

TEST(RebuildCoeffMatrix, DenseEntriesAtTheToleranceAreWritten) {
  // The second coefficient, 5e-11, lies between the default tolerance of 1e-10 and the 1e-11 set
  // below, so the tolerance alone decides whether it is written.
  MPC<double, int> mpc({{{1, 1.0}, {2, 5e-11}}}, {1.0}, OvMatrixType::Dense, {});
  ovtest::StreamCapture capture;
  ASSERT_EQ(mpc.MasterSlaveSelection(false, EliminationOrder::FirstColumn), 1);
  // The row put in beforehand must vanish: the rebuild replaces what the caller's container holds
  // and does not append to it.
  Rows<> rows{{{9, 9.0}}};
  mpc.RebuildCoeffMatrix(rows);
  EXPECT_EQ(rows, (Rows<>{{{1, 1.0}}}));
  // No new selection is run. The small entry comes back because the tolerance filters what is
  // written and leaves the stored matrix as it is.
  mpc.setTolerance(1e-11);
  mpc.RebuildCoeffMatrix(rows);
  EXPECT_EQ(rows, (Rows<>{{{1, 1.0}, {2, 5e-11}}}));
}

TEST(RebuildCoeffMatrix, BeforeAnyBuildFailsItsCheck) {
  MPC<double, int> dense({{{1, 1.0}}}, {1.0}, OvMatrixType::Dense, {});
  Rows<> rows;
  EXPECT_OV_CHECK(dense.RebuildCoeffMatrix(rows),
                  "num_rows > 0 && num_cols > 0 && \"The coefficient matrix has not been constructed.\"");
  // Each form has its own sign of a missing matrix: the dense one looks at its dimensions, this
  // one at the initialised flag of its storage.
  MPC<double, int> dok({{{1, 1.0}}}, {1.0}, OvMatrixType::DictionaryOfKeys, {});
  EXPECT_OV_CHECK(dok.RebuildCoeffMatrix(rows),
                  "this->m_coeff_dok.ifInitialized() && \"The dok matrix has not been initialized.\"");
}

}  // namespace
