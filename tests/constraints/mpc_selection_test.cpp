// Master/slave selection in both forms: the small systems whose results are known, the refusals
// (status 34) and consistency verdicts (status 43) that leave the object unchanged, and the
// details of each form (pre-order, exact elimination, SPC DOFs, dropped tiny entries).

#include <gtest/gtest.h>

#include <climits>

#include "constraints_support.h"
#include "matrixlib/applympcscore.h"

namespace {

using namespace mpctest;
using ORVANE::Matrix::MPCCore;
namespace OvStatus = ORVANE::Matrix::OvStatus;

using Ints = std::vector<int>;
using Values = std::vector<double>;

// The table below fills this by position, so the order of the fields matters: result, slaves,
// masters, SPC DOFs, right-hand side, rebuilt rows. The DOF lists are compared in order, not as
// sets.
struct Outcome {
  int result;
  Ints slaves, masters, spc;
  Values rhs;
  Rows<> rebuilt;
};

struct SelectionCase {
  const char* name;
  Rows<> rows;
  Values rhs;
  EliminationOrder order;
  // One entry for each row, with -1 for a row without a preference; an empty list means no
  // preferences at all. Any other length is refused with 34.
  Ints preferred;
  Outcome expected;
};
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

// Runs one selection without the pre-order and collects what the getters report, so that both
// forms can be held to the same expected values.
Outcome Select(OvMatrixType form, const SelectionCase& c) {
  MPC<double, int> mpc(c.rows, c.rhs, form, c.preferred);
  Outcome out;
  out.result = mpc.MasterSlaveSelection(false, c.order);
  out.slaves = mpc.getSlaveDof();
  out.masters = mpc.getMasterDof();
  out.spc = mpc.getSPCDof();
  // Read whatever the status: after a success this is the reduced right-hand side, after 34 or 43
  // it must still be the one passed to the constructor.
  out.rhs = mpc.getRhsVec();
  // After a refusal there is no matrix, and RebuildCoeffMatrix would fail its own check instead of
  // returning empty rows.
  if (out.result == OvStatus::Success) {
    // The right-hand side written by the rebuild is not compared. The one from getRhsVec keeps an
    // entry for a row reduced to zero, as in the redundant case, where two values stand beside a
    // single rebuilt row.
    Values ignored;
    mpc.RebuildCoeffMatrix(out.rebuilt, ignored);
  }
  return out;
}

class SelectionInBothForms : public testing::TestWithParam<std::tuple<int, SelectionCase>> {};

TEST_P(SelectionInBothForms, GivesTheKnownReduction) {
  const OvMatrixType form = Form(std::get<0>(GetParam()));
  const SelectionCase& c = std::get<1>(GetParam());
  ovtest::StreamCapture capture;
  const Outcome got = Select(form, c);
  EXPECT_EQ(got.result, c.expected.result);
  EXPECT_EQ(got.slaves, c.expected.slaves);
  EXPECT_EQ(got.masters, c.expected.masters);
  EXPECT_EQ(got.spc, c.expected.spc);
  // The sizes must match before the loop, which uses one index for both vectors.
  ASSERT_EQ(got.rhs.size(), c.expected.rhs.size());
  // The elimination rounds: in the closed tie loop 0.1 + 0.2 is not exactly 0.3 in double, so the
  // last right-hand side ends near zero and not at it.
  for (size_t k = 0; k < got.rhs.size(); ++k) EXPECT_NEAR(got.rhs[k], c.expected.rhs[k], 1e-14) << k;
  if (c.expected.result == OvStatus::Success) {
    // The rebuilt rows are compared exactly, coefficients included, and the pivots must come out
    // as 1: 2 u5 = 4 has to be stored as u5 = 2.
    EXPECT_EQ(got.rebuilt, c.expected.rebuilt);
  }
}

// Takes the slave from the lowest column of the row: u1 + u2 = 1 makes DOF 1 the slave and DOF 2
// its master.
const EliminationOrder kFirst = EliminationOrder::FirstColumn;
// Takes the slave from the highest column: u1 + u2 + u3 = 0 makes DOF 3 the slave, with 1 and 2 as
// masters.
const EliminationOrder kLast = EliminationOrder::LastColumn;

// In the first system row 1, u2 - u3 = 1, is subtracted from u1 + u2 = 3, which gives u1 + u3 = 2
// and the right-hand side 2, 1. In ReducedRowBecomesSpc row 1 is subtracted from row 2, leaving 2
// u5 = 4, so DOF 5 becomes an SPC DOF with the value 2. A row whose terms all cancel is dropped if
// its right-hand side vanishes too; otherwise the verdict is 43, as for 1 and 3 on two equal rows.
INSTANTIATE_TEST_SUITE_P(
    KnownSystems, SelectionInBothForms,
    testing::Combine(
        testing::Values(1, 5),
        testing::Values(
            SelectionCase{"SecondRowEliminatesItsSlaveFromTheFirst",
                          {{{1, 1.0}, {2, 1.0}}, {{2, 1.0}, {3, -1.0}}}, {3.0, 1.0}, kFirst, {},
                          {1, {1, 2}, {3}, {}, {2.0, 1.0}, {{{1, 1.0}, {3, 1.0}}, {{2, 1.0}, {3, -1.0}}}}},
            SelectionCase{"OneTermRowFixesItsDof", {{{5, 2.0}}}, {4.0}, kFirst, {},
                          {1, {}, {}, {5}, {2.0}, {{{5, 1.0}}}}},
            SelectionCase{"ReducedRowBecomesSpc",
                          {{{1, 1.0}, {2, 1.0}}, {{3, 1.0}, {4, 1.0}}, {{3, 1.0}, {4, 1.0}, {5, 2.0}}},
                          {1.0, 2.0, 6.0}, kFirst, {},
                          {1, {1, 3}, {2, 4}, {5}, {1.0, 2.0, 2.0},
                           {{{1, 1.0}, {2, 1.0}}, {{3, 1.0}, {4, 1.0}}, {{5, 1.0}}}}},
            SelectionCase{"LastColumnOrder", {{{1, 1.0}, {2, 1.0}, {3, 1.0}}}, {0.0}, kLast, {},
                          {1, {3}, {1, 2}, {}, {0.0}, {{{1, 1.0}, {2, 1.0}, {3, 1.0}}}}},
            SelectionCase{"PreferredSlave", {{{1, 1.0}, {2, 1.0}, {3, 1.0}}}, {0.0}, kFirst, {2},
                          {1, {2}, {1, 3}, {}, {0.0}, {{{1, 1.0}, {2, 1.0}, {3, 1.0}}}}},
            SelectionCase{"RedundantEqualRowsAreAccepted", {{{1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, 1.0}}}, {1.0, 1.0},
                          kFirst, {}, {1, {1}, {2}, {}, {1.0, 0.0}, {{{1, 1.0}, {2, 1.0}}}}},
            SelectionCase{"ClosedTieLoopIsAccepted",
                          {{{1, 1.0}, {2, -1.0}}, {{2, 1.0}, {3, -1.0}}, {{3, 1.0}, {1, -1.0}}}, {0.1, 0.2, -0.3},
                          kFirst, {},
                          {1, {1, 2}, {3}, {}, {0.3, 0.2, 0.0}, {{{1, 1.0}, {3, -1.0}}, {{2, 1.0}, {3, -1.0}}}}},
            SelectionCase{"SpcDofFoundTwiceIsListedOnce",
                          {{{1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, 1.0}, {3, 1.0}}}, {1.0, 3.0}, kFirst, {},
                          {1, {1}, {2}, {3}, {1.0, 2.0}, {{{1, 1.0}, {2, 1.0}}, {{3, 1.0}}}}},
            // Refusals and verdicts leave everything as constructed.
            SelectionCase{"InconsistentRowsGive43", {{{1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, 1.0}}}, {1.0, 3.0},
                          kFirst, {}, {43, {}, {}, {}, {1.0, 3.0}, {}}},
            SelectionCase{"InconsistentTieLoopGives43",
                          {{{1, 1.0}, {2, -1.0}}, {{2, 1.0}, {3, -1.0}}, {{3, 1.0}, {1, -1.0}}},
                          {0.1, 0.2, -0.3 + 1e-9}, kFirst, {}, {43, {}, {}, {}, {0.1, 0.2, -0.3 + 1e-9}, {}}},
            SelectionCase{"ZeroRowWithNonzeroRhsGives43", {{{1, 1.0}, {2, 1.0}}, {}}, {1.0, 2.0}, kFirst, {},
                          {43, {}, {}, {}, {1.0, 2.0}, {}}},
            SelectionCase{"PreferredListOfWrongLengthGives34", {{{1, 1.0}, {2, 1.0}}}, {1.0}, kFirst, {1, 2},
                          {34, {}, {}, {}, {1.0}, {}}},
            SelectionCase{"UnknownPreferredDofGives34", {{{1, 1.0}, {2, 1.0}}}, {1.0}, kFirst, {7},
                          {34, {}, {}, {}, {1.0}, {}}},
            SelectionCase{"PreferredDofOutsideItsRowGives34", {{{1, 1.0}, {2, 1.0}}, {{2, 1.0}, {3, 1.0}}},
                          {1.0, 2.0}, kFirst, {-1, 1}, {34, {}, {}, {}, {1.0, 2.0}, {}}},
            SelectionCase{"OrderOtherThanFirstOrLastGives34", {{{1, 1.0}, {2, 1.0}}}, {1.0},
                          static_cast<EliminationOrder>(2), {}, {34, {}, {}, {}, {1.0}, {}}})),
    [](const testing::TestParamInfo<std::tuple<int, SelectionCase>>& info) {
      // Each system runs once in each form, so the form has to be part of the name to keep the
      // test names unique.
      return std::string(FormName(Form(std::get<0>(info.param)))) + "_" + std::get<1>(info.param).name;
    });

TEST(DenseSelection, PrintsTheEliminationCountOnlyOnSuccess) {
  ovtest::StreamCapture capture;
  MPC<double, int> ok({{{1, 1.0}, {2, 1.0}}, {{2, 1.0}, {3, -1.0}}}, {3.0, 1.0}, OvMatrixType::Dense, {});
  EXPECT_EQ(ok.MasterSlaveSelection(false, kFirst), 1);
  // The count is 1 because only DOF 2, the slave of row 1, has to be removed from another row; DOF
  // 1 does not occur in row 1.
  EXPECT_EQ(capture.Take(), "The number of gauss Jordan is : 1\n");
  MPC<double, int> bad({{{1, 1.0}, {2, 1.0}}, {{1, 1.0}, {2, 1.0}}}, {1.0, 3.0}, OvMatrixType::Dense, {});
  EXPECT_EQ(bad.MasterSlaveSelection(false, kFirst), 43);
  // An inconsistent system prints nothing. This Take() sees only what was written since the one
  // before.
  EXPECT_EQ(capture.Take(), "");
  MPC<double, int> dok({{{1, 1.0}, {2, 1.0}}, {{2, 1.0}, {3, -1.0}}}, {3.0, 1.0}, OvMatrixType::DictionaryOfKeys, {});
  EXPECT_EQ(dok.MasterSlaveSelection(false, kFirst), 1);
  EXPECT_EQ(capture.Take(), "");
}

TEST(DenseSelection, EliminatedEntriesAreExactlyZero) {
  // With a pivot of 3 and factors such as 0.1 and 0.7 the arithmetic rounds, so a plain
  // subtraction could leave a tiny remainder in a pivot column. The comparison below allows none.
  MPCCore<double, int> core({{{1, 3.0}, {2, 1.0}}, {{1, 0.1}, {3, 1.0}}, {{1, 0.7}, {3, 0.3}, {4, 1.0}}},
                            {1.0, 0.0, 2.0}, OvMatrixType::Dense, {});
  ovtest::StreamCapture capture;
  ASSERT_EQ(core.MasterSlaveSelection(false, kFirst), 1);
  // Pivots: DOF 1 in row 0, DOF 2 in row 1, DOF 3 in row 2; each column is zero elsewhere.
  for (size_t j = 0; j < 3; ++j)
    for (size_t i = 0; i < 3; ++i)
      if (i != j) {
        EXPECT_EQ(core.m_C(i, j), 0.0) << i << "," << j;
      }
}

TEST(DenseSelection, ARefusalLeavesTheMatrixUnbuiltAndTheRowsReorderable) {
  // The second preference names DOF 1, but row 1 holds only DOFs 2 and 3, hence the refusal.
  MPCCore<double, int> core({{{1, 1.0}, {2, 1.0}}, {{2, 1.0}, {3, 1.0}}}, {1.0, 2.0}, OvMatrixType::Dense, {-1, 1});
  ovtest::StreamCapture capture;
  EXPECT_EQ(core.MasterSlaveSelection(true, kFirst), 34);
  EXPECT_FALSE(core.CoeffMatrixBuilt());
  EXPECT_TRUE(core.m_ColStatus.empty());
  // The pre-order was requested, yet the columns must be in their constructed order after the
  // refusal.
  EXPECT_EQ(core.m_DofList, (Ints{1, 2, 3}));
  // This would fail its check if a matrix had been left behind. The rows have smallest DOFs 1 and
  // 2, so they swap and the preferences -1, 1 become 1, -1.
  core.RowReorder();
  EXPECT_EQ(core.m_PreferredSlave, (Ints{1, -1}));
}

TEST(DenseSelection, APreferredListOfWrongLengthIsRefusedBeforeThePreOrder) {
  // Two preferences for one row. The 5.0 on DOF 2 would make a pre-order exchange the columns, so
  // the unchanged DOF list at the end shows that none took effect.
  MPCCore<double, int> core({{{1, 1.0}, {2, 5.0}}}, {1.0}, OvMatrixType::Dense, {1, 2});
  EXPECT_EQ(core.MasterSlaveSelection(true, kFirst), 34);
  EXPECT_FALSE(core.DenseBuilt());
  EXPECT_EQ(core.m_DofList, (Ints{1, 2}));
}

TEST(DenseSelection, PreOrderMovesTheLargestCoefficientAndKeepsTheDofMapInStep) {
  MPCCore<double, int> core({{{1, 1.0}, {2, 5.0}, {3, 2.0}}, {{2, 1.0}, {4, 1.0}}}, {0.0, 0.0}, OvMatrixType::Dense, {});
  core.PreOrderPivots();
  // Row 0 has its first nonzero in column 0 and its largest coefficient, 5.0, in column 1. These
  // two columns change places, and DOFs 1 and 2 with them.
  EXPECT_EQ(core.m_DofList, (Ints{2, 1, 3, 4}));
  EXPECT_EQ(core.m_C(0, 0), 5.0);
  EXPECT_EQ(core.m_C(0, 1), 1.0);
  for (size_t j = 0; j < core.m_DofList.size(); ++j) EXPECT_EQ(core.m_DofToCol.at(core.m_DofList[j]), (int)j);
  // Row 1's first nonzero column (0) received the exchange: row 1 is left alone.
  EXPECT_EQ(core.m_C(1, 0), 1.0);

  // The largest coefficient is judged with its sign: -9.0 is not above 1.0, so the columns stay
  // even though its magnitude is greater.
  MPCCore<double, int> signedMax({{{1, 1.0}, {2, -9.0}}}, {0.0}, OvMatrixType::Dense, {});
  signedMax.PreOrderPivots();
  EXPECT_EQ(signedMax.m_DofList, (Ints{1, 2}));
}

TEST(DenseSelection, PreferredSlaveAfterThePreOrderNamesItsOwnDof) {
  // The pre-order moves DOF 1 from column 0 to column 1.
  MPC<double, int> mpc({{{1, 1.0}, {2, 5.0}, {3, 2.0}}}, {0.0}, OvMatrixType::Dense, {1});
  ovtest::StreamCapture capture;
  EXPECT_EQ(mpc.MasterSlaveSelection(true, kFirst), 1);
  // A preference is a DOF and has to be looked up in the column order after the exchange. Keeping
  // the old column, 0, would now select DOF 2.
  EXPECT_EQ(mpc.getSlaveDof(), (Ints{1}));
  EXPECT_EQ(mpc.getMasterDof(), (Ints{2, 3}));
}

TEST(DenseSelection, APreferredColumnBelowTheZeroTestGives34) {
  // DOF 1 is known and stands in its row, so the preference itself is valid. The refusal comes
  // from the pivot: dividing the row by 1e-13 would blow its other coefficients up to 1e13.
  MPC<double, int> mpc({{{1, 1e-13}, {2, 1.0}, {3, 1.0}}}, {1.0}, OvMatrixType::Dense, {1});
  EXPECT_EQ(mpc.MasterSlaveSelection(false, kFirst), 34);
  EXPECT_TRUE(mpc.getSlaveDof().empty());
}

TEST(DokSelection, AnExplicitZeroPivotGives34AndChangesNothing) {
  // This form stores an explicit 0.0, so the first stored column of row 0 is DOF 1 with a zero
  // pivot. The selection refuses and does not move on to DOF 2.
  MPCCore<double, int> core({{{1, 0.0}, {2, 1.0}}, {{1, 1.0}, {3, 1.0}}}, {1.0, 2.0}, OvMatrixType::DictionaryOfKeys,
                            {});
  EXPECT_EQ(core.MasterSlaveSelection(false, kFirst), 34);
  // The status is recorded in m_Result even though the constraint data remain as constructed.
  EXPECT_EQ(core.m_Result, 34);
  EXPECT_FALSE(core.m_coeff_dok.ifInitialized());
  EXPECT_TRUE(core.m_SPCDof.empty());
}

TEST(DokSelection, AStoredZeroAtThePreferredColumnGives34) {
  // The same refusal reached through a preference: DOF 1 counts as part of the row because its
  // zero is stored, but it cannot serve as a pivot.
  MPC<double, int> mpc({{{1, 0.0}, {2, 1.0}, {3, 1.0}}}, {1.0}, OvMatrixType::DictionaryOfKeys, {1});
  EXPECT_EQ(mpc.MasterSlaveSelection(false, kFirst), 34);
}

TEST(DokSelection, ATinyEntryInThePivotColumnIsDroppedWithoutTouchingItsRow) {
  // Eliminating DOF 1 from row 1 in the normal way would subtract 1e-310 times row 0 and bring DOF
  // 2 into the row. The entry is removed instead, which leaves 2 u3 = 5 and so the SPC DOF 3 with
  // the value 2.5.
  MPCCore<double, int> core({{{1, 1.0}, {2, 1.0}}, {{1, 1e-310}, {3, 2.0}}}, {1.0, 5.0},
                            OvMatrixType::DictionaryOfKeys, {});
  ASSERT_EQ(core.MasterSlaveSelection(false, kFirst), 1);
  EXPECT_EQ(core.m_SPCDof, (Ints{3}));
  EXPECT_EQ(core.m_RhsVector, (Values{1.0, 2.5}));
  // Column 2 is DOF 3. A column 1 here would be the fill-in from row 0.
  EXPECT_EQ(core.m_coeff_dok.m_cols_of_row[1], (Ints{2}));
}

TEST(DokSelection, ARefusalKeepsTheReducedStateOfEarlierRowsOut) {
  // Row 1 eliminates DOF 2 from row 0 before row 2 turns out inconsistent: nothing stays.
  MPCCore<double, int> core({{{1, 1.0}, {2, 1.0}}, {{2, 1.0}, {3, 1.0}}, {{2, 1.0}, {3, 1.0}}}, {1.0, 2.0, 4.0},
                            OvMatrixType::DictionaryOfKeys, {});
  EXPECT_EQ(core.MasterSlaveSelection(false, kFirst), 43);
  // Row 1 had already turned the first value into 1 - 2 = -1 when rows 1 and 2, equal on the left
  // with 2 and 4 on the right, contradicted each other. The original values must be seen, not the
  // partly reduced ones.
  EXPECT_EQ(core.m_RhsVector, (Values{1.0, 2.0, 4.0}));
  EXPECT_TRUE(core.m_ColStatus.empty());
  EXPECT_FALSE(core.m_coeff_dok.ifInitialized());
}

TEST(MpcSelection, AnUnsupportedTypeDoesNothingAndReturns1) {
  MPC<double, int> mpc({{{1, 1.0}, {2, 1.0}}}, {1.0}, Form(2), {});
  // Status 1 here says only that nothing was refused: no DOF is classified, so all three lists
  // stay empty.
  EXPECT_EQ(mpc.MasterSlaveSelection(true, kFirst), 1);
  EXPECT_TRUE(mpc.getSlaveDof().empty() && mpc.getMasterDof().empty() && mpc.getSPCDof().empty());
  Rows<> rows{{{9, 9.0}}};
  // Unlike the two supported forms before a build, this one fails no check; it just empties the
  // caller's rows.
  mpc.RebuildCoeffMatrix(rows);
  EXPECT_TRUE(rows.empty());
}

TEST(MpcSelection, ARightHandSideOfTheWrongLengthFailsItsCheck) {
  MPC<double, int> dense({{{1, 1.0}, {2, 1.0}}}, {1.0, 2.0}, OvMatrixType::Dense, {});
  EXPECT_OV_CHECK(dense.MasterSlaveSelection(false, kFirst),
                  "this->m_C.rows() == this->m_RhsVector.size() && \"The input right hand side vector size is not valid\"");
  // An empty right-hand side is not read as zeros by the selection, although RowReorder accepts
  // one.
  MPC<double, int> dok({{{1, 1.0}, {2, 1.0}}}, {}, OvMatrixType::DictionaryOfKeys, {});
  EXPECT_OV_CHECK(dok.MasterSlaveSelection(false, kFirst),
                  "this->m_coeff_dok.rows() == this->m_RhsVector.size() && \"The input right hand side vector size is not " "valid\"");
}

// Float values with long DOFs: the same reduction, and the consistency threshold of float.
TEST(MpcSelection, FloatInstancesReduceAndJudgeConsistencyInFloat) {
  for (OvMatrixType form : {OvMatrixType::Dense, OvMatrixType::DictionaryOfKeys}) {
    ovtest::StreamCapture capture;
    // The three ties close a loop whose offsets add up to zero apart from float rounding, so the
    // last row must still count as redundant.
    MPC<float, long> mpc({{{1L, 1.0f}, {2L, -1.0f}}, {{2L, 1.0f}, {3L, -1.0f}}, {{3L, 1.0f}, {1L, -1.0f}}},
                         {0.1f, 0.2f, -0.3f}, form, {});
    EXPECT_EQ(mpc.MasterSlaveSelection(false, kFirst), 1) << FormName(form);
    EXPECT_EQ(mpc.getSlaveDof(), (std::vector<long>{1, 2}));
    // The second row is the first with its signs reversed, so the sum leaves 1e-5 on the right.
    // That is far above float rounding of values near 0.1 and must give 43.
    MPC<float, long> bad({{{1L, 1.0f}, {2L, -1.0f}}, {{2L, 1.0f}, {1L, -1.0f}}}, {0.1f, -0.1f + 1e-5f}, form, {});
    EXPECT_EQ(bad.MasterSlaveSelection(false, kFirst), 43) << FormName(form);
  }
}

TEST(MpcConstruction, LongDofsOutsideTheIntRangeAreRefused) {
  // The cast comes before the addition, so that the sum is formed in long; INT_MAX + 1 in int
  // would overflow.
  const long big = static_cast<long>(INT_MAX) + 1;
  // The extra parentheses around the lambda keep the commas of its braced lists from being read as
  // separators of macro arguments.
  EXPECT_OV_CHECK(([&] { MPC<double, long> mpc({{{big, 1.0}}}, {1.0}, OvMatrixType::Dense, {}); })(),
                  "The DOF number is out of the int range");
  // -big - 1 is one below the smallest int, so both ends of the range are covered, once with
  // double and once with float values.
  EXPECT_OV_CHECK(([&] { MPC<float, long> mpc({{{-big - 1, 1.0f}}}, {1.0f}, OvMatrixType::Dense, {}); })(),
                  "The DOF number is out of the int range");
}

TEST(MpcConstruction, DofListMapAndBothFormsOfTheCoefficientMatrix) {
  // The DOFs come unsorted, 5 before 2, to show that the columns follow the sorted list 2, 5, 7,
  // 8. Row 2 names DOF 7 twice and gives DOF 8 a zero coefficient.
  const Rows<> rows{{{5, 1.0}, {2, 2.0}}, {{2, 1.0}}, {{7, 1.0}, {7, 3.0}, {8, 0.0}}};
  MPCCore<double, int> dense(rows, {0.0, 0.0, 0.0}, OvMatrixType::Dense, {});
  EXPECT_EQ(dense.m_DofList, (Ints{2, 5, 7, 8}));
  EXPECT_EQ(dense.m_DofToCol.at(2), 0);
  EXPECT_EQ(dense.m_DofToCol.at(5), 1);
  dense.BuildCoeffMatrix();
  EXPECT_EQ(dense.m_C(0, 0), 2.0);
  EXPECT_EQ(dense.m_C(0, 1), 1.0);
  EXPECT_EQ(dense.m_C(1, 0), 1.0);
  EXPECT_EQ(dense.m_C(1, 1), 0.0);
  EXPECT_EQ(dense.m_C(2, 2), 4.0);  // a DOF twice in one row: summed
  MPCCore<double, int> dok(rows, {0.0, 0.0, 0.0}, OvMatrixType::DictionaryOfKeys, {});
  dok.BuildCoeffMatrix();
  // The dictionary is read by row and then by column. The two terms 1.0 and 3.0 on DOF 7 are
  // summed in this form too, so both forms start from the same matrix.
  EXPECT_EQ(dok.m_coeff_dok.m_dok.at(2).at(2), 4.0);
  EXPECT_EQ(dok.m_coeff_dok.m_cols_of_row[2], (Ints{2, 3}));  // the explicit 0.0 is stored
  EXPECT_EQ(dok.m_coeff_dok.m_rows_of_col[0], (Ints{0, 1}));
}

TEST(MpcConstruction, DefaultsBeforeAnySelection) {
  MPC<double, int> mpc({{{1, 1.0}, {2, 1.0}}}, {3.0}, OvMatrixType::Dense, {});
  EXPECT_TRUE(mpc.getSlaveDof().empty() && mpc.getMasterDof().empty() && mpc.getSPCDof().empty());
  EXPECT_EQ(mpc.getRhsVec(), (Values{3.0}));
  EXPECT_EQ(mpc.getTolerance(), 1e-10);
  // The default constructor has to set the tolerance as well, here in float.
  MPC<float, int> f;
  EXPECT_EQ(f.getTolerance(), 1e-10f);
  f.setTolerance(1e-3f);
  EXPECT_EQ(f.getTolerance(), 1e-3f);
  MPCCore<double, int> empty;
  // Without a form passed in, the type is 0, which is neither of the values 1 and 5 that these
  // tests use for the two forms.
  EXPECT_EQ(empty.CoeffMatrixType, 0);
}

TEST(MpcConstruction, CopiesShareOneConstraintState) {
  MPC<double, int> a({{{1, 1.0}, {2, 1.0}}}, {3.0}, OvMatrixType::Dense, {});
  // Copying and assigning share the state instead of duplicating it, so a selection run through c
  // must show up in a, which was never asked to select.
  MPC<double, int> b(a);
  MPC<double, int> c;
  c = b;
  ovtest::StreamCapture capture;
  EXPECT_EQ(c.MasterSlaveSelection(false, kFirst), 1);
  EXPECT_EQ(a.getSlaveDof(), (Ints{1}));
  // The pointers themselves are compared: a and c hold the same object, not two with equal
  // contents. A copy therefore cannot be used to keep the unreduced system.
  EXPECT_EQ(a.pimpl, c.pimpl);
}

}  // namespace
