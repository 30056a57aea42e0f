// Compressed-column matrix: construction, access, storage modes, arithmetic of every value kind,
// products, printing, and the conversions to and from the compressed-row matrix.
#include <climits>
#include <cmath>
#include <complex>
#include <vector>

#include "OvCSCMatrix.h"
#include "OvCSRMatrix.h"
#include "OvDenseVector.h"
#include "sparse_support.h"

using ORVANE::Matrix::OvCSCMatrix;
using ORVANE::Matrix::OvCSRMatrix;
using ORVANE::Matrix::OvDenseVector;
using ovtest::CheckMessageOf;

namespace {

using Csc = OvCSCMatrix<double, int>;
using Complex = std::complex<double>;

// The 3 x 2 matrix (0, 0) = 1, (2, 0) = 0 (stored), (1, 1) = 5.
Csc MakeThreeByTwo() {
  // Column c owns the entries from outer[c] up to but not including outer[c + 1], so column 0
  // holds rows 0 and 2, and column 1 holds row 1 alone.
  const std::vector<int> outer{0, 2, 3}, inner{0, 2, 1};
  const std::vector<double> values{1, 0, 5};
  return Csc(3, 2, 3, outer.data(), inner.data(), values.data());
}

// Reads each position through Coeff on a const reference, so that taking the picture adds no
// entries. Stored and unstored zeros look the same in the result, which is why the tests check
// nonZeros() separately.
template <class M>
std::vector<std::vector<decltype(std::declval<const M&>().Coeff(0, 0))>> Dense(const M& m) {
  std::vector<std::vector<decltype(m.Coeff(0, 0))>> d(m.rows());
  for (OvUInt64 r = 0; r < m.rows(); ++r)
    for (OvUInt64 c = 0; c < m.cols(); ++c) d[r].push_back(m.Coeff(r, c));
  return d;
}

TEST(Csc, ConstructionAndArrays) {
  Csc empty;
  EXPECT_EQ(empty.rows(), 0u);
  EXPECT_EQ(empty.cols(), 0u);
  EXPECT_EQ(empty.nonZeros(), 0u);
  EXPECT_TRUE(empty.isCompressed());
  Csc square(3);
  EXPECT_EQ(square.rows(), 3u);
  EXPECT_EQ(square.outerSize(), 3u);
  EXPECT_EQ(square.nonZeros(), 0u);
  // There is one more column start than there are columns. For three columns, index 3 is the end
  // marker, and it is 0 while nothing is stored.
  EXPECT_EQ(square.outerIndexPtr()[3], 0);

  Csc m = MakeThreeByTwo();  // the arrays are gone: the matrix holds its own copy
  EXPECT_EQ(m.nonZeros(), 3u);
  EXPECT_EQ(Dense(m), (std::vector<std::vector<double>>{{1, 0}, {0, 5}, {0, 0}}));
  EXPECT_EQ(m.innerIndexPtr()[1], 2);  // the explicit zero is an entry
  // In column storage the inner dimension is the row count and the outer one is the column count.
  EXPECT_EQ(m.innerSize(), 3u);
}

TEST(Csc, MalformedArraysAreRefused) {
  // The matrices built here have 3 rows, so the valid row indices are 0 to 2 and the 3 in badRows
  // is one past the end.
  const int rows[] = {0, 1, 0}, badRows[] = {0, 3, 0};
  const double v[] = {1, 2, 3};
  // With starts 0, 2, 1 the second column would begin at entry 2 and end at entry 1.
  const int decreasing[] = {0, 2, 1}, good[] = {0, 2, 3};
  EXPECT_OV_CHECK(Csc(3, 2, 3, decreasing, rows, v), "Invalid input column start array");
  EXPECT_OV_CHECK(Csc(3, 2, 3, good, badRows, v), "Invalid input row index");
  // Column 0 would list row 1 before row 0. This refusal comes from the ordered insertion, and the
  // test looks for its phrase inside a longer message instead of comparing the whole text.
  const int unsorted[] = {1, 0, 0};
  EXPECT_NE(
      CheckMessageOf([&] { Csc(3, 2, 3, good, unsorted, v); }).find("Invalid ordered insertion"),
      std::string::npos);
}

TEST(Csc, ElementAccess) {
  Csc m = MakeThreeByTwo();
  // The const reference selects the reading form of operator(), which returns 0 for the unstored
  // (0, 1) without creating it. The entry count and the storage mode checked below confirm that.
  const Csc& cm = m;
  EXPECT_EQ(cm(0, 1), 0.0);
  EXPECT_EQ(m.Coeff(0, 1), 0.0);
  EXPECT_EQ(m.nonZeros(), 3u);
  EXPECT_TRUE(m.isCompressed());
  // On a non-const matrix operator() inserts a missing entry with value 0 and returns a reference
  // to it. The count goes from 3 to 4 and the matrix leaves compressed mode even before 7 is
  // assigned.
  double& added = m(0, 1);
  EXPECT_EQ(added, 0.0);
  added = 7;
  EXPECT_EQ(m.nonZeros(), 4u);
  EXPECT_FALSE(m.isCompressed());
  EXPECT_EQ(m.Coeff(0, 1), 7.0);
  EXPECT_OV_CHECK(m(3, 0), "Invalid access index");
  EXPECT_OV_CHECK(m(0, 2), "Invalid access index");
  // CoeffReff and Insert both create entries here. Each returned reference is written at once,
  // since a later insertion may move the value array.
  m.CoeffReff(2, 1) = 4;
  m.Insert(1, 0) = 3;
  EXPECT_EQ(Dense(m), (std::vector<std::vector<double>>{{1, 7}, {3, 5}, {0, 4}}));
}

TEST(Csc, CopiesMovesAndSwap) {
  Csc m = MakeThreeByTwo();
  // The source is put in uncompressed mode first, to show that the copy comes out compressed while
  // the source keeps its own mode.
  m.Uncompressed();
  Csc copy(m);
  EXPECT_TRUE(copy.isCompressed());
  EXPECT_FALSE(m.isCompressed());
  EXPECT_EQ(Dense(copy), Dense(m));

  // The move takes the core out of m. From here on copying m still works, but element access on it
  // fails the core check.
  Csc moved(std::move(m));
  EXPECT_EQ(moved.nonZeros(), 3u);
  EXPECT_EQ(Csc(m).rows(), 0u);  // a copy of a matrix without a core is 0 x 0
  EXPECT_OV_CHECK(m.Coeff(0, 0), "this->pimpl->core");
  EXPECT_OV_CHECK(m(0, 0), "this->pimpl->core");
  EXPECT_OV_CHECK(m.CoeffReff(0, 0), "this->pimpl->core");

  Csc target = MakeThreeByTwo();
  target = m;  // from a matrix without a core: the target loses its core
  EXPECT_OV_CHECK(target.Coeff(0, 0), "this->pimpl->core");
  target = copy;  // to a matrix without a core: it gets a new one
  EXPECT_EQ(Dense(target), Dense(copy));
  // Self-assignment must not drop the core before copying from it, so the three entries have to
  // survive.
  target = target;
  EXPECT_EQ(target.nonZeros(), 3u);

  m.Swap(copy);  // the core moves over; copy is left without one
  EXPECT_EQ(m.nonZeros(), 3u);
  EXPECT_OV_CHECK(copy.Coeff(0, 0), "this->pimpl->core");
  // The target has no core at this point, so move assignment has to work without an old one to
  // replace.
  copy = std::move(m);
  EXPECT_EQ(copy.nonZeros(), 3u);
}

TEST(Csc, ResizeClearZerosIdentity) {
  Csc m = MakeThreeByTwo();
  // Asking for the current size keeps the entries, while a different size discards them, even when
  // the matrix grows as from 3 x 2 to 4 x 2.
  m.Resize(3, 2);
  EXPECT_EQ(m.nonZeros(), 3u);
  m.Resize(4, 2);
  EXPECT_EQ(m.rows(), 4u);
  EXPECT_EQ(m.nonZeros(), 0u);
  m.Clear();
  EXPECT_EQ(m.rows(), 0u);
  EXPECT_EQ(m.cols(), 0u);
  m.Clear();  // on 0 x 0
  EXPECT_EQ(m.nonZeros(), 0u);

  Csc wide(4, 5);
  wide.CoeffReff(1, 1) = 2;
  // SetZeros drops the stored entries but keeps the 4 x 5 shape, unlike Clear, which goes down to
  // 0 x 0.
  wide.SetZeros();
  EXPECT_EQ(wide.rows(), 4u);
  EXPECT_EQ(wide.cols(), 5u);
  EXPECT_EQ(wide.nonZeros(), 0u);

  Csc rect(3, 4);
  EXPECT_OV_CHECK(rect.SetIdentity(), "The Matrix size is not squared matrix!");
  Csc sq(3);
  // The entry at (0, 2) must disappear: the identity replaces the old contents, so the count is 3
  // and not 4.
  sq.CoeffReff(0, 2) = 9;
  sq.SetIdentity();
  EXPECT_EQ(sq.nonZeros(), 3u);
  EXPECT_TRUE(sq.isCompressed());
  EXPECT_EQ(Dense(sq), (std::vector<std::vector<double>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
}

TEST(Csc, StorageModes) {
  Csc m = MakeThreeByTwo();
  m.Uncompressed();
  EXPECT_FALSE(m.isCompressed());
  m.makeCompressed();
  EXPECT_TRUE(m.isCompressed());
  EXPECT_EQ(m.nonZeros(), 3u);
  m.Reserve(4);  // compressed mode: room for more, nothing else changes
  EXPECT_TRUE(m.isCompressed());
  // Room given per column needs gaps between the columns, so this form of Reserve switches to
  // uncompressed mode. The values stay where they were, as the dense comparison shows.
  m.Reserve(std::vector<int>{1, 1});
  EXPECT_FALSE(m.isCompressed());
  EXPECT_EQ(Dense(m), Dense(MakeThreeByTwo()));
  // The matrix has two columns, so one count is too few.
  EXPECT_OV_CHECK(m.Reserve(std::vector<int>{1}), "The reserve size vector is shorter than the column count");
  Csc fresh = MakeThreeByTwo();
  // Inserting into a compressed matrix is allowed, but it leaves the matrix uncompressed. Code
  // that reads the raw arrays afterwards must call makeCompressed first.
  fresh.Insert(0, 1) = 1;
  EXPECT_FALSE(fresh.isCompressed());
}

TEST(Csc, NewMatrices) {
  const int outer[] = {0, 1, 2, 3}, inner[] = {0, 1, 0};
  const double v[] = {1, 2, 3};
  Csc a(2, 3, 3, outer, inner, v);  // 2 x 3: (0,0)=1, (1,1)=2, (0,2)=3
  Csc t = a.Transpose();
  EXPECT_EQ(t.rows(), 3u);
  EXPECT_EQ(t.cols(), 2u);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(t.Coeff(j, i), a.Coeff(i, j));
  // For real values conjugation changes nothing, so the adjoint equals the transpose.
  // ComplexInstance covers the case where they differ.
  EXPECT_EQ(Dense(a.Adjoint()), Dense(t));

  // b has 1 at (0, 0) and 2 at (2, 3). Hence p(0, 3) = a(0, 2) * b(2, 3) = 3 * 2 = 6, and p(0, 0)
  // = 1 * 1 = 1.
  Csc b(3, 4);
  b.CoeffReff(2, 3) = 2;
  b.CoeffReff(0, 0) = 1;
  Csc p = a.MultMat(b);
  EXPECT_EQ(p.rows(), 2u);
  EXPECT_EQ(p.cols(), 4u);
  EXPECT_EQ(p.Coeff(0, 3), 6.0);
  EXPECT_EQ(p.Coeff(0, 0), 1.0);
  // A 2 x 3 matrix cannot multiply itself, because its 3 columns do not match its 2 rows.
  EXPECT_NE(CheckMessageOf([&] { a.MultMat(a); }).find("invalid matrix product"), std::string::npos);

  Csc zeros = MakeThreeByTwo();
  Csc twice = zeros * 2.0;
  EXPECT_EQ(twice.nonZeros(), 3u);
  EXPECT_EQ(twice.Coeff(1, 1), 10.0);
  // Scaling by zero keeps the three entries as stored zeros, so the pattern does not depend on the
  // factor.
  EXPECT_EQ((zeros * 0.0).nonZeros(), 3u);
  // Floating-point division by zero is allowed and follows the usual rules: 1 / 0 gives infinity,
  // and the stored 0 at (2, 0) gives NaN.
  Csc inf = zeros / 0.0;
  EXPECT_TRUE(std::isinf(inf.Coeff(0, 0)));
  EXPECT_TRUE(std::isnan(inf.Coeff(2, 0)));

  // The sum covers the union of both patterns: (0, 0), (2, 0), (1, 1) and (0, 1), four entries in
  // all. At (1, 1) the values 5 and -5 cancel.
  Csc other(3, 2);
  other.CoeffReff(1, 1) = -5;
  other.CoeffReff(0, 1) = 1;
  Csc sum = zeros + other;
  EXPECT_EQ(sum.nonZeros(), 4u);  // the cancelled entry stays
  EXPECT_EQ(sum.Coeff(1, 1), 0.0);
  Csc diff = zeros - other;
  EXPECT_EQ(diff.Coeff(1, 1), 10.0);
  zeros += other;
  EXPECT_TRUE(zeros.isCompressed());
  EXPECT_EQ(Dense(zeros), Dense(sum));
  // Subtracting the same matrix brings back the values, 0 - (-5) = 5 at (1, 1) and 1 - 1 = 0 at
  // (0, 1).
  zeros -= other;
  EXPECT_EQ(zeros.Coeff(1, 1), 5.0);
  EXPECT_EQ(zeros.Coeff(0, 1), 0.0);
  // The operands are 3 x 2 and 2 x 3. They hold equally many elements, but the shapes differ, so
  // the sum must throw.
  EXPECT_ANY_THROW(zeros + a);
}

TEST(Csc, ReductionsAndProducts) {
  Csc m = MakeThreeByTwo();
  EXPECT_EQ(m.Sum(), 6.0);
  // The norm is the square root of the summed squares, 1 + 0 + 25 = 26.
  EXPECT_DOUBLE_EQ(m.Norm(), std::sqrt(26.0));
  OvDenseVector<double> x{2.0, 3.0};
  // The product has one element per row: 1 * 2 = 2, 5 * 3 = 15, and 0 for the last row, whose sole
  // stored entry is zero.
  OvDenseVector<double> y = m.MultVec(x);
  ASSERT_EQ(y.size(), 3u);
  EXPECT_EQ(y[0], 2.0);
  EXPECT_EQ(y[1], 15.0);
  EXPECT_EQ(y[2], 0.0);
  EXPECT_EQ((m * x)[1], 15.0);
  OvDenseVector<double> wrong{1.0, 2.0, 3.0};
  EXPECT_OV_CHECK(m.MultVec(wrong), "The Matrix size does not match the vector size!");
  EXPECT_OV_CHECK(m* wrong, "The Matrix size does not match the vector size!");
}

TEST(Csc, ComplexInstance) {
  OvCSCMatrix<Complex, int> m(2, 2);
  m.CoeffReff(0, 1) = Complex(1, 2);
  // The adjoint conjugates the value as it moves it to (1, 0), and the transpose just moves it.
  EXPECT_EQ(m.Adjoint().Coeff(1, 0), Complex(1, -2));
  EXPECT_EQ(m.Transpose().Coeff(1, 0), Complex(1, 2));
  OvCSCMatrix<Complex, int> n(1, 1);
  n.CoeffReff(0, 0) = Complex(3, 4);
  // The norm is returned in the matrix's value type, so the real result |3 + 4i| = 5 arrives as a
  // complex number with imaginary part 0.
  EXPECT_EQ(n.Norm(), Complex(5, 0));
  EXPECT_EQ(m.Sum(), Complex(1, 2));
  OvDenseVector<Complex> x(2, Complex(0, 1));
  OvDenseVector<Complex> y = m.MultVec(x);
  // (1 + 2i) * i = -2 + i. The vector product must not conjugate either factor.
  EXPECT_EQ(y[0], Complex(-2, 1));
  EXPECT_EQ((m * Complex(0, 1)).Coeff(0, 1), Complex(-2, 1));
}

TEST(Csc, IntegerInstance) {
  using IntCsc = OvCSCMatrix<OvInt64, OvInt64>;
  const OvInt64 outer[] = {0, 2, 3}, inner[] = {0, 1, 0};
  const OvInt64 v[] = {7, -7, 2};
  IntCsc m(2, 2, 3, outer, inner, v);
  // Integer division truncates toward zero, so 7 / 2 is 3 and -7 / 2 is -3, not -4.
  IntCsc half = m / 2;
  EXPECT_EQ(half.Coeff(0, 0), 3);
  EXPECT_EQ(half.Coeff(1, 0), -3);
  IntCsc third = m / 3;
  EXPECT_EQ(third.Coeff(0, 0), 2);
  EXPECT_EQ(third.Coeff(1, 0), -2);
  EXPECT_EQ(third.Coeff(0, 1), 0);
  EXPECT_EQ(third.nonZeros(), 3u);  // the quotient 0 stays stored
  EXPECT_OV_CHECK(m / 0, "Division by zero !");
  // This matrix has no entries, so the divisor must be checked up front and not while dividing the
  // entries.
  EXPECT_OV_CHECK(IntCsc(2) / 0, "Division by zero !");
  EXPECT_EQ((m / -1).Coeff(1, 0), 7);
  IntCsc minimum(1, 1);
  // Negating LLONG_MIN gives a value one above LLONG_MAX, so this quotient cannot be represented
  // and has to be refused.
  minimum.CoeffReff(0, 0) = LLONG_MIN;
  EXPECT_OV_CHECK(minimum / -1, "Integer overflow in division !");
  EXPECT_EQ(m.Sum(), 2);

  IntCsc norm(2, 1);
  norm.CoeffReff(0, 0) = 1;
  norm.CoeffReff(1, 0) = 3;
  EXPECT_EQ(norm.Norm(), 3);  // sqrt(10) truncated
  // Both elements of x are 2, giving 7 * 2 + 2 * 2 = 18 in row 0 and -7 * 2 = -14 in row 1.
  OvDenseVector<OvInt64> x(2, 2);
  OvDenseVector<OvInt64> y = m.MultVec(x);
  EXPECT_EQ(y[0], 18);
  EXPECT_EQ(y[1], -14);
}

TEST(Csc, SetFromUpperTriangleCoo) {
  Csc m;
  std::vector<double> values{4, 1};
  // The pairs r0/c0 and r1/c1 name the same positions, counted from 0 and from 1. The off-diagonal
  // 1 is mirrored to (1, 0), while the diagonal 4 is taken once and not doubled.
  std::vector<int> r0{0, 0}, c0{0, 1}, r1{1, 1}, c1{1, 2};
  m.SetFromUpperTriangleCOO(values, r0, c0, 2, 2, 0);
  EXPECT_EQ(Dense(m), (std::vector<std::vector<double>>{{4, 1}, {1, 0}}));
  EXPECT_TRUE(m.isCompressed());
  Csc one;
  one.SetFromUpperTriangleCOO(values, r1, c1, 2, 2, 1);
  EXPECT_EQ(Dense(one), Dense(m));
  EXPECT_OV_CHECK(one.SetFromUpperTriangleCOO(values, r1, c1, 2, 2, 2),
                  "The input start value should be 0 or 1");
  EXPECT_OV_CHECK(one.SetFromUpperTriangleCOO(values, r1, c1, 2, 2, -1),
                  "The input start value should be 0 or 1");
  std::vector<int> outside{0, 2};
  EXPECT_OV_CHECK(one.SetFromUpperTriangleCOO(values, r0, outside, 2, 2, 0),
                  "The input index is out of the matrix range");
  EXPECT_EQ(Dense(one), Dense(m));  // unchanged

  // Both triangles are given here. Each entry is mirrored and equal positions are summed, so (0,
  // 1) and (1, 0) both end at 2 + 3 = 5.
  std::vector<double> both{2, 3};
  std::vector<int> br{0, 1}, bc{1, 0};
  Csc sym;
  sym.SetFromUpperTriangleCOO(both, br, bc, 2, 2, 0);
  EXPECT_EQ(sym.Coeff(0, 1), 5.0);
  EXPECT_EQ(sym.Coeff(1, 0), 5.0);

  std::vector<double> none;
  std::vector<int> ni, nj;
  // Empty lists are valid input: the old 2 x 2 contents are replaced by a 3 x 3 matrix without
  // entries.
  sym.SetFromUpperTriangleCOO(none, ni, nj, 3, 3, 0);
  EXPECT_EQ(sym.rows(), 3u);
  EXPECT_EQ(sym.nonZeros(), 0u);
}

class CscPrint : public ovtest::CapturedOutputTest {};

TEST_F(CscPrint, EigenListingOfTheIdentity) {
  Csc id(2);
  id.SetIdentity();
  id.Print();
  // Each pair is (value, row). The outer pointers list the start of each column without the end
  // marker, and the dense picture follows.
  EXPECT_EQ(Take(), "Nonzero entries:\n(1,0) (1,1) \n\nOuter pointers:\n0 1  $\n\n1 0 \n0 1 \n\n");
}

TEST_F(CscPrint, EigenListingOfAnUncompressedColumn) {
  Csc col(3, 1);
  // Room for two entries with one of them used leaves a free slot, printed as (_,_). The
  // per-column counts appear in this listing because the matrix is uncompressed.
  col.Reserve(std::vector<int>{2});
  col.CoeffReff(1, 0) = 4;
  col.Print();
  EXPECT_EQ(Take(),
            "Nonzero entries:\n(4,1) (_,_) \n\nOuter pointers:\n0  $\nInner non zeros:\n1  "
            "$\n\n0\n4\n0\n\n");
}

TEST_F(CscPrint, ArraysAndDensePicture) {
  Csc m;
  std::vector<double> values{4, 1};
  std::vector<int> r{0, 0}, c{0, 1};
  m.SetFromUpperTriangleCOO(values, r, c, 2, 2, 0);
  // The argument is the field width: each number is padded on the right to 3 characters. Left
  // alignment stays set on std::cout afterwards, which the flag check below records.
  m.Print(3);
  EXPECT_EQ(Take(),
            "\ncolumn index vector: \n0  2  3  \nrow index vector: \n0  1  0  \nnonZero entries "
            "vector: \n"
            "4  1  1  \n\ntotal matrix info:\n4  1  \n1  0  \n\n\n");
  EXPECT_TRUE(std::cout.flags() & std::ios::left);
  Csc empty;
  empty.Print(4);
  // Take returns just the text printed since the previous call. Even a 0 x 0 matrix has one column
  // start, so the first list shows a single 0.
  EXPECT_EQ(Take(),
            "\ncolumn index vector: \n0   \nrow index vector: \n\nnonZero entries vector: "
            "\n\n\ntotal matrix info:\n\n\n");
  OvCSCMatrix<Complex, int> z(1, 1);
  z.CoeffReff(0, 0) = Complex(1, -2);
  z.makeCompressed();
  z.Print(8);
  EXPECT_EQ(Take(),
            "\ncolumn index vector: \n0       1       \nrow index vector: \n0       \nnonZero "
            "entries vector: \n"
            "(1,-2)  \n\ntotal matrix info:\n(1,-2)  \n\n\n");
}

// CSR -> CSC -> CSR keeps every entry, for every pair of instances that converts.
template <class T, class I>
void RoundTrip() {
  // Row 0 has columns 1 and 3, row 1 is empty, and row 2 has columns 0 and 3. The empty row and
  // the empty column 2 check that repeated starts survive both conversions.
  const I outer[] = {0, 2, 2, 4}, inner[] = {1, 3, 0, 3};
  const T values[] = {T(1), T(2), T(3), T(4)};
  OvCSRMatrix<T, I> csr(I(3), I(4), I(4), outer, inner, values);
  OvCSCMatrix<T, I> csc(csr);
  EXPECT_EQ(csc.rows(), 3u);
  EXPECT_EQ(csc.cols(), 4u);
  EXPECT_EQ(csc.nonZeros(), 4u);
  EXPECT_TRUE(csc.isCompressed());
  EXPECT_EQ(csc.innerIndexPtr()[2], I(0));  // column 3 lists rows 0 and 2 in ascending order
  EXPECT_EQ(csc.innerIndexPtr()[3], I(2));
  OvCSRMatrix<T, I> back(csc);
  EXPECT_EQ(back.rows(), 3u);
  EXPECT_EQ(back.cols(), 4u);
  EXPECT_EQ(back.nonZeros(), 4u);
  for (OvUInt64 r = 0; r < 3; ++r)
    for (OvUInt64 c = 0; c < 4; ++c) {
      EXPECT_EQ(csc.Coeff(r, c), csr.Coeff(r, c));
      EXPECT_EQ(back.Coeff(r, c), csr.Coeff(r, c));
    }
  // Comparing the raw arrays also checks the order inside each row, which the element-wise
  // comparison above cannot see.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(back.innerIndexPtr()[k], inner[k]);
    EXPECT_EQ(back.valuePtr()[k], values[k]);
  }
  // Without a core on the far side, either conversion gives a 0 x 0 matrix.
  OvCSRMatrix<T, I> gone(std::move(csr));
  EXPECT_EQ((OvCSCMatrix<T, I>(csr).rows()), 0u);
  OvCSCMatrix<T, I> goneCsc(std::move(csc));
  EXPECT_EQ((OvCSRMatrix<T, I>(csc).rows()), 0u);
}

TEST(CscCsr, RoundTrips) {
  RoundTrip<float, int>();
  RoundTrip<double, int>();
  RoundTrip<double, long>();
  RoundTrip<double, OvInt64>();
  RoundTrip<Complex, int>();
}

}  // namespace

namespace {

// The float matrix with 64-bit indices converts from its compressed-row form as well.
TEST(CscCsr, FloatWideIndexFromCsr) {
  // Row 0 has 1 in column 2, and row 1 has 2 in column 0 and 3 in column 2. Read by columns, the
  // values come in the order 2, 1, 3, and the empty column 1 repeats its start.
  const OvInt64 outer[] = {0, 1, 3}, inner[] = {2, 0, 2};
  const float values[] = {1.f, 2.f, 3.f};
  OvCSRMatrix<float, OvInt64> csr(2, 3, 3, outer, inner, values);
  OvCSCMatrix<float, OvInt64> csc(csr);
  EXPECT_EQ(csc.rows(), 2u);
  EXPECT_EQ(csc.cols(), 3u);
  EXPECT_EQ(std::vector<OvInt64>(csc.outerIndexPtr(), csc.outerIndexPtr() + 4),
            (std::vector<OvInt64>{0, 1, 1, 3}));
  EXPECT_EQ(std::vector<OvInt64>(csc.innerIndexPtr(), csc.innerIndexPtr() + 3),
            (std::vector<OvInt64>{1, 0, 1}));
  EXPECT_EQ(std::vector<float>(csc.valuePtr(), csc.valuePtr() + 3),
            (std::vector<float>{2.f, 1.f, 3.f}));
}

}  // namespace
