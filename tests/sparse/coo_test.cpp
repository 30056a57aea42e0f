// Coordinate matrix: storage and sharing, the index base of every conversion, the raw CSR
// arrays, and printing.
#include <memory>
#include <vector>

#include "OvCOOMatrix.h"
#include "OvCSCMatrix.h"
#include "OvCSRMatrix.h"
#include "matrixlib/ovcoomatrixcore.h"
#include "sparse_support.h"

using ORVANE::Matrix::OvCOOMatrix;
using ORVANE::Matrix::OvCSCMatrix;
using ORVANE::Matrix::OvCSRMatrix;
using ORVANE::Matrix::OvSparseMatrixI;

namespace {

using Coo = OvCOOMatrix<double, int>;
using Table = std::vector<std::vector<double>>;
struct E {
  int r, c;
  double v;
};

Coo Make(int rows, int cols, const std::vector<E>& entries) {
  Coo m(rows, cols);
  for (const E& e : entries) m.push_back(e.r, e.c, e.v);
  return m;
}

template <class M>
Table Dense(const M& m) {
  Table d(m.rows());
  for (OvUInt64 r = 0; r < m.rows(); ++r)
    for (OvUInt64 c = 0; c < m.cols(); ++c) d[r].push_back(m.Coeff(r, c));
  return d;
}

// Every conversion into a matrix class sees the same matrix, whatever the entries' base.
struct BaseCase {
  const char* name;
  int rows, cols;
  std::vector<E> entries;
  Table expected;
};
void PrintTo(const BaseCase& c, std::ostream* os) { *os << c.name; }

class CooConversions : public ::testing::TestWithParam<BaseCase> {};

TEST_P(CooConversions, AllConversionsAgree) {
  const BaseCase& c = GetParam();
  Coo m = Make(c.rows, c.cols, c.entries);
  OvCSRMatrix<double, int> csr(5, 5);
  m.COO2CSR(csr);
  EXPECT_EQ(Dense(csr), c.expected);
  EXPECT_TRUE(csr.isCompressed());
  OvCSCMatrix<double, int> csc(5, 5);
  m.COO2CSC(csc);
  EXPECT_EQ(Dense(csc), c.expected);

  int* rowStarts = nullptr;
  int* colIndices = nullptr;
  double* values = nullptr;
  m.COO2CSR(&rowStarts, &colIndices, &values);
  std::unique_ptr<int[]> a(rowStarts), b(colIndices);
  std::unique_ptr<double[]> v(values);
  // The raw columns keep the entries' base.
  bool zeroBased = false;
  for (const E& e : c.entries) zeroBased = zeroBased || e.r == 0 || e.c == 0;
  const int base = zeroBased ? 0 : 1;
  Table raw(c.rows, std::vector<double>(c.cols, 0.0));
  for (int r = 0; r < c.rows; ++r)
    for (int k = rowStarts[r]; k < rowStarts[r + 1]; ++k) raw[r][colIndices[k] - base] += values[k];
  EXPECT_EQ(raw, c.expected);
  EXPECT_EQ(rowStarts[c.rows], static_cast<int>(c.entries.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Bases, CooConversions,
    ::testing::Values(
        BaseCase{"ZeroBasedDuplicates", 2, 2, {{0, 0, 1}, {1, 1, 2}, {0, 0, 3}}, {{4, 0}, {0, 2}}},
        BaseCase{"OneBasedDuplicates", 2, 2, {{1, 1, 1}, {2, 2, 2}, {1, 1, 3}}, {{4, 0}, {0, 2}}},
        // A zero column index in the first entry makes the whole matrix zero-based.
        BaseCase{"FirstEntryRowOneColumnZero", 2, 2, {{1, 0, 5}, {0, 1, 6}}, {{0, 6}, {5, 0}}},
        // A zero index in a later entry decides as well.
        BaseCase{"ZeroLater",
                 3,
                 3,
                 {{2, 1, 5}, {1, 2, 6}, {0, 2, 7}},
                 {{0, 0, 7}, {0, 0, 6}, {0, 5, 0}}},
        // No zero index anywhere: one-based, also when the first row index is 2.
        BaseCase{
            "OneBasedFirstRowTwo", 3, 3, {{2, 3, 5}, {1, 1, 1}}, {{1, 0, 0}, {0, 0, 5}, {0, 0, 0}}},
        BaseCase{"NoEntries", 2, 3, {}, {{0, 0, 0}, {0, 0, 0}}}),
    ovtest::NameOfRow());

TEST(Coo, LowerTriangleToFullMatrix) {
  OvCSRMatrix<double, int> full;
  Make(2, 2, {{0, 0, 4}, {1, 0, 1}, {1, 1, 5}}).LowerCOO2FullEigenCSR(full);
  EXPECT_EQ(Dense(full), (Table{{4, 1}, {1, 5}}));
  Make(2, 2, {{1, 1, 4}, {2, 1, 1}, {2, 2, 5}}).LowerCOO2FullEigenCSR(full);
  EXPECT_EQ(Dense(full), (Table{{4, 1}, {1, 5}}));
  // The row-one, column-zero first entry that used to be read as one-based.
  Make(2, 2, {{1, 0, 1}, {0, 0, 4}}).LowerCOO2FullEigenCSR(full);
  EXPECT_EQ(Dense(full), (Table{{4, 1}, {1, 0}}));
  // The mirror of (2, 0) lies outside a 3 x 2 matrix.
  EXPECT_OV_CHECK(Make(3, 2, {{2, 0, 1}}).LowerCOO2FullEigenCSR(full),
                  "The mirrored COO entry is out of the matrix range");
}

TEST(Coo, RawCsrArrays) {
  struct RawCase {
    std::vector<E> entries;
    std::vector<int> rowStarts, colIndices;
    std::vector<double> values;
  };
  for (const RawCase& c :
       {RawCase{{{0, 1, 6.0}, {1, 2, 5.0}, {1, 0, 7.0}}, {0, 1, 3}, {1, 0, 2}, {6.0, 7.0, 5.0}},
        RawCase{{{1, 2, 6.0}, {2, 3, 5.0}, {2, 1, 7.0}}, {0, 1, 3}, {2, 1, 3}, {6.0, 7.0, 5.0}},
        // A position stored twice keeps both entries, in storage order.
        RawCase{{{1, 1, 1.0}, {0, 0, 2.0}, {1, 1, 3.0}}, {0, 1, 3}, {0, 1, 1}, {2.0, 1.0, 3.0}}}) {
    Coo m = Make(2, 3, c.entries);
    int* rs = nullptr;
    int* ci = nullptr;
    double* v = nullptr;
    m.COO2CSR(&rs, &ci, &v);
    EXPECT_EQ(std::vector<int>(rs, rs + 3), c.rowStarts);
    EXPECT_EQ(std::vector<int>(ci, ci + 3), c.colIndices);
    EXPECT_EQ(std::vector<double>(v, v + 3), c.values);
    delete[] rs;
    delete[] ci;
    delete[] v;
  }
}

TEST(Coo, IndicesOutsideTheMatrixAreRefused) {
  OvCSRMatrix<double, int> csr(1, 1);
  csr.CoeffReff(0, 0) = 9;
  OvCSCMatrix<double, int> csc(1, 1);
  int* rs = nullptr;
  int* ci = nullptr;
  double* v = nullptr;
  // The message names the entry, the index, the count and the base the entries were read in.
  const std::vector<std::pair<std::vector<E>, std::string>> cases = {
      {{{2, 0, 1}}, "The COO entry 0 has row index 2 outside the 2 rows numbered from 0"},
      {{{1, 1, 1}, {0, 2, 1}}, "The COO entry 1 has column index 2 outside the 2 columns numbered from 0"},
      {{{3, 3, 1}}, "The COO entry 0 has row index 3 outside the 2 rows numbered from 1"},
      {{{0, -1, 1}}, "The COO entry 0 has column index -1 outside the 2 columns numbered from 0"},
  };
  for (const auto& [entries, msg] : cases) {
    SCOPED_TRACE(msg);
    Coo m = Make(2, 2, entries);
    EXPECT_OV_CHECK(m.COO2CSR(csr), msg);
    EXPECT_OV_CHECK(m.COO2CSC(csc), msg);
    EXPECT_OV_CHECK(m.LowerCOO2FullEigenCSR(csr), msg);
    EXPECT_OV_CHECK(m.COO2CSR(&rs, &ci, &v), msg);
    EXPECT_OV_CHECK(m.printBlock(0, 0, 1, 1), msg);
  }
  EXPECT_EQ(rs, nullptr);
  EXPECT_EQ(csr.Coeff(0, 0), 9.0);  // targets are left as they were
}

TEST(Coo, GrowingAndResizing) {
  Coo m;
  m.push_back(1, 0, 1.5);
  m.push_back(0, 1, 2.5);
  m.push_back(0, 0, 3.5);
  EXPECT_EQ(m.nonZeros(), 3u);
  EXPECT_EQ(m.pimpl->core->m_allocatedSize, 3);
  EXPECT_EQ(m.outerIndexPtr()[0], 1);
  EXPECT_EQ(m.innerIndexPtr()[1], 1);
  EXPECT_EQ(m.valuePtr()[2], 3.5);

  m.resize(5);  // new slots are zero
  EXPECT_EQ(m.nonZeros(), 5u);
  EXPECT_EQ(m.valuePtr()[0], 1.5);
  EXPECT_EQ(m.valuePtr()[4], 0.0);
  EXPECT_EQ(m.outerIndexPtr()[4], 0);
  const double* before = m.valuePtr();
  m.resize(5);  // the current length keeps the arrays
  EXPECT_EQ(m.valuePtr(), before);
  m.resize(2);
  EXPECT_EQ(m.nonZeros(), 2u);
  EXPECT_EQ(m.valuePtr()[1], 2.5);

  Coo zero(0);
  EXPECT_EQ(zero.nonZeros(), 0u);
  Coo sized(4);
  EXPECT_EQ(sized.nonZeros(), 4u);
  EXPECT_EQ(sized.rows(), 0u);
  EXPECT_EQ(sized.valuePtr()[3], 0.0);

  m.SetValue(1, 1, 1, 8.0);
  EXPECT_EQ(m(1, 1), 8.0);
  EXPECT_OV_CHECK(m.SetValue(2, 0, 0, 1.0), "Invalid entry position");
}

TEST(Coo, IdentityAndElementAccess) {
  Coo m(3, 3);
  m.setIdentity();
  m.setIdentity();  // a second call keeps the arrays and writes the same entries
  EXPECT_EQ(m.nonZeros(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m.outerIndexPtr()[i], i);
    EXPECT_EQ(m.innerIndexPtr()[i], i);
    EXPECT_EQ(m.valuePtr()[i], 1.0);
  }
  EXPECT_OV_CHECK(Coo(2, 3).setIdentity(), "ONLY FOR SQUARED MATRICES ");

  m.push_back(1, 1, 5.0);  // (1, 1) stored twice: operator() finds the first
  m(1, 1) = 2.0;
  EXPECT_EQ(m.valuePtr()[1], 2.0);
  EXPECT_EQ(m.valuePtr()[3], 5.0);
  double& absent = m(0, 2);
  EXPECT_EQ(absent, 0.0);
  absent = 7.0;  // changes no stored entry
  for (int k = 0; k < 4; ++k) EXPECT_NE(m.valuePtr()[k], 7.0);
  EXPECT_EQ(m(0, 2), 0.0);
}

TEST(Coo, Interface) {
  Coo m = Make(4, 4, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {0, 3, 1}});
  OvSparseMatrixI<double, int>& base = m;
  EXPECT_TRUE(base.isCompressed());
  const int* rowsBefore = base.outerIndexPtr();
  base.makeCompressed();
  EXPECT_EQ(base.outerIndexPtr(), rowsBefore);
  EXPECT_EQ(base.nonZeros(), 5u);
  EXPECT_EQ(base.rows(), 4u);
  EXPECT_EQ(std::vector<int>(rowsBefore, rowsBefore + 5), (std::vector<int>{0, 1, 2, 3, 0}));
  const OvSparseMatrixI<double, int>& cbase = m;
  EXPECT_EQ(cbase.innerIndexPtr()[4], 3);
  std::unique_ptr<OvSparseMatrixI<double, int>> owned(new Coo(2, 2));
  owned.reset();  // destroyed through the interface
}

TEST(Coo, AdoptedArraysStayTheCallers) {
  int rows[] = {0, 1}, cols[] = {0, 1};
  double values[] = {1.0, 2.0};
  {
    Coo m;
    m.push_back(5, 5, 5.0);  // the matrix's own arrays, freed when it ends
    m.SetFromVectors(rows, cols, values, 2, 2, 2);
    m.SetValue(1, 1, 0, 9.0);
    EXPECT_EQ(cols[1], 0);
    EXPECT_EQ(values[1], 9.0);
    Coo copy(m);  // shares the core
    OvCSRMatrix<double, int> csr;
    copy.COO2CSR(csr);
    EXPECT_EQ(Dense(csr), (Table{{1, 0}, {9, 0}}));
  }
  // Still the caller's after the matrix is gone (the stack arrays would upset the allocator
  // otherwise).
  EXPECT_EQ(values[0], 1.0);
  {
    Coo m;
    m.SetFromVectors(rows, cols, values, 2, 2, 2);
    m.push_back(1, 1, 4.0);  // copies into arrays of its own
    EXPECT_NE(m.valuePtr(), values);
    EXPECT_EQ(m.valuePtr()[1], 9.0);
    EXPECT_EQ(m.nonZeros(), 3u);
  }
  EXPECT_EQ(values[1], 9.0);
}

TEST(Coo, CopiesShareOneCore) {
  auto* original = new Coo(2, 2);
  Coo copy(*original);
  Coo assigned(3, 3);
  assigned.push_back(1, 1, 1.0);  // the core assigned over is released
  assigned = *original;
  original->push_back(1, 1, 3.0);
  EXPECT_EQ(copy.nonZeros(), 1u);
  EXPECT_EQ(assigned.rows(), 2u);
  delete original;
  copy.push_back(0, 0, 2.0);
  EXPECT_EQ(assigned.nonZeros(), 2u);
  EXPECT_EQ(assigned.valuePtr()[1], 2.0);
  assigned = assigned;
  EXPECT_EQ(assigned.nonZeros(), 2u);
}

class CooPrint : public ovtest::CapturedOutputTest {};

TEST_F(CooPrint, ArraysAndTriplets) {
  Coo m = Make(2, 2, {{0, 1, 1.5}, {1, 0, 2}});
  m.print();
  EXPECT_EQ(Take(), "i vector: \n0 , 1 , \nj vector: \n1 , 0 , \nvalue vector: \n1.5 , 2 , \n");
  m.printTriplet();
  EXPECT_EQ(Take(), "(0,1): 1.5\n(1,0): 2\n");
}

TEST_F(CooPrint, Block) {
  Coo m = Make(3, 3, {{0, 0, 1}, {1, 2, 2.5}, {2, 1, 3}});
  m.printBlock(0, 0, 2, 3);
  EXPECT_EQ(Take(), "1.000       0.000       0.000       \n0.000       0.000       2.500       \n");
  EXPECT_TRUE(std::cout.flags() & std::ios::fixed);
  EXPECT_EQ(std::cout.precision(), 3);
  // One-based entries and a position stored twice print as the matrix they describe.
  Coo oneBased = Make(2, 2, {{1, 1, 1}, {2, 2, 2}, {1, 1, 3}});
  oneBased.printBlock(0, 0, 2, 2);
  EXPECT_EQ(Take(), "4.000       0.000       \n0.000       2.000       \n");
  oneBased.printBlock(1, 1, 1, 1);
  EXPECT_EQ(Take(), "2.000       \n");
  EXPECT_OV_CHECK(oneBased.printBlock(1, 0, 2, 1), "Invalid access index");
  EXPECT_OV_CHECK(oneBased.printBlock(-1, 0, 1, 1), "Invalid access index");
  EXPECT_EQ(Take(), "");

  OvCOOMatrix<int, OvInt64> ints(2, 2);
  ints.push_back(0, 1, 7);
  ints.printBlock(0, 0, 1, 2);
  EXPECT_EQ(Take(), "0           7           \n");
}

TEST(Coo, WideIndexInstances) {
  OvCOOMatrix<double, OvInt64> m(2, 2);
  m.push_back(1, 2, 4.0);
  m.push_back(2, 1, 5.0);
  OvCSRMatrix<double, OvInt64> csr;
  m.COO2CSR(csr);
  EXPECT_EQ(csr.Coeff(0, 1), 4.0);
  OvCSCMatrix<double, OvInt64> csc;
  m.COO2CSC(csc);
  EXPECT_EQ(csc.Coeff(1, 0), 5.0);
  EXPECT_EQ(m(1, 2), 4.0);
  OvCOOMatrix<float, OvInt64> f(1, 1);
  f.push_back(0, 0, 2.0f);
  OvCSCMatrix<float, OvInt64> fcsc;
  f.COO2CSC(fcsc);
  EXPECT_EQ(fcsc.Coeff(0, 0), 2.0f);
}

}  // namespace
