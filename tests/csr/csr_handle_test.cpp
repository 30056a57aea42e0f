// The public CSR matrix: handle semantics, the sparse interface, forwarding and instances.
#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <vector>

#include "OvCSRMatrix.h"
#include "OvDenseVector.h"
#include "csr_test_support.h"

namespace {

using ORVANE::Matrix::OvCSRMatrix;
using ORVANE::Matrix::OvDenseVector;
using ORVANE::Matrix::OvSparseMatrixI;
using M = OvCSRMatrix<double, int>;
using Z = std::complex<double>;

// 2 x 3: (0,2) = a, (1,0) = b, (1,1) = c.
M Small(int nnz = 3) {
  // An nnz of 5 still gives three entries, because the last row start, 3, ends the last row.
  const int outer[] = {0, 1, 3}, inner[] = {2, 0, 1};
  const double values[] = {1, 2, 3, 0, 0};
  return M(2, 3, nnz, outer, inner, values);
}

TEST(CsrHandle, Construction) {
  M e;
  EXPECT_EQ(e.rows(), 0u);
  EXPECT_EQ(e.cols(), 0u);
  EXPECT_EQ(e.nonZeros(), 0u);
  EXPECT_TRUE(e.isCompressed());
  M sq(3);
  EXPECT_EQ(sq.rows(), 3u);
  EXPECT_EQ(sq.cols(), 3u);
  EXPECT_EQ(sq.nonZeros(), 0u);
  M a = Small();
  EXPECT_EQ(a.Coeff(0, 2), 1);
  EXPECT_EQ(a.Coeff(1, 0), 2);
  EXPECT_EQ(a.Coeff(1, 1), 3);
  EXPECT_EQ(a.Coeff(0, 0), 0);
  EXPECT_EQ(a.nonZeros(), 3u);
  M b = Small(5);
  EXPECT_EQ(b.nonZeros(), 3u);
  const int outer[] = {0, 2}, inner[] = {1, 1};
  const double values[] = {1, 2};
  EXPECT_OV_CHECK(M(1, 3, 2, outer, inner, values),
                  "Invalid CSR arrays: the column indices of a row must strictly increase");
}

TEST(CsrHandle, ThroughTheInterface) {
  std::unique_ptr<OvSparseMatrixI<double, int>> p(new M(Small()));
  EXPECT_EQ(p->rows(), 2u);
  EXPECT_EQ(p->cols(), 3u);
  EXPECT_EQ(p->nonZeros(), 3u);
  const int* outer = p->outerIndexPtr();
  EXPECT_EQ(std::vector<int>(outer, outer + 3), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(std::vector<int>(p->innerIndexPtr(), p->innerIndexPtr() + 3), (std::vector<int>{2, 0, 1}));
  p->valuePtr()[0] = 8;  // the matrix's own storage
  EXPECT_EQ(static_cast<M*>(p.get())->Coeff(0, 2), 8);
  p->makeCompressed();
  EXPECT_TRUE(p->isCompressed());
  p.reset();  // destroyed through the interface (the sanitizer build checks for leaks)
}

TEST(CsrHandle, CopiesAreIndependent) {
  M a = Small();
  M b(a);
  b.CoeffReff(0, 2) = 9;
  EXPECT_EQ(a.Coeff(0, 2), 1);
  M c;
  c = b;
  EXPECT_EQ(c.Coeff(0, 2), 9);
  EXPECT_EQ(c.rows(), 2u);
  c = c;
  EXPECT_EQ(c.nonZeros(), 3u);
}

TEST(CsrHandle, MovedFromMatrixHoldsNoCore) {
  M a = Small();
  M b(std::move(a));
  EXPECT_EQ(b.Coeff(1, 1), 3);
  // The moved-from handle still exists but its core pointer is null. The accessors test that
  // pointer first: (0,0) would be a valid position if the core were there.
  EXPECT_OV_CHECK((void)a.Coeff(0, 0), "this->pimpl->core");
  EXPECT_OV_CHECK((void)a(0, 0), "this->pimpl->core");
  EXPECT_OV_CHECK((void)a.CoeffReff(0, 0), "this->pimpl->core");
  EXPECT_OV_CHECK((void)a.rows(), "this->pimpl->core");
  M copy(a);  // copying a matrix without a core gives 0 x 0
  EXPECT_EQ(copy.rows(), 0u);
  EXPECT_EQ(copy.nonZeros(), 0u);
  M target = Small();
  target = a;  // assigning it leaves the target without a core
  EXPECT_OV_CHECK((void)target.Coeff(0, 0), "this->pimpl->core");
  target = b;  // and assigning a matrix with a core gives it a new one
  EXPECT_EQ(target.Coeff(1, 1), 3);
  M none;
  M sink(std::move(none));
  none = std::move(target);  // move-assignment exchanges: none now holds target's core
  EXPECT_EQ(none.Coeff(1, 1), 3);
  EXPECT_OV_CHECK((void)target.Coeff(0, 0), "this->pimpl->core");
}  // destroying matrices without cores works

// The cores change hands whole, sizes and entries together, so each handle then shows the other's
// size and value.
TEST(CsrHandle, SwapAndMoveAssignmentExchangeCores) {
  M two(2), three(3);
  two.CoeffReff(1, 1) = 2;
  three.CoeffReff(2, 2) = 3;
  two.Swap(three);
  EXPECT_EQ(two.rows(), 3u);
  EXPECT_EQ(two.Coeff(2, 2), 3);
  EXPECT_EQ(three.rows(), 2u);
  EXPECT_EQ(three.Coeff(1, 1), 2);
  M a = Small(), b(4);
  // The move constructor leaves its source without a core, but this assignment exchanges two
  // existing ones, so b can still be read afterwards.
  a = std::move(b);
  EXPECT_EQ(a.rows(), 4u);
  EXPECT_EQ(b.rows(), 2u);  // b holds a's former contents
  EXPECT_EQ(b.Coeff(1, 1), 3);
}

TEST(CsrHandle, ElementAccess) {
  M a = Small();
  a.makeCompressed();
  // The const reference selects the operator() that only reads; the same expression on a inserts a
  // stored zero, taking the count from 3 to 4 and ending compressed mode.
  const M& ca = a;
  EXPECT_EQ(ca(0, 0), 0);
  EXPECT_EQ(a.Coeff(0, 0), 0);
  EXPECT_EQ(a.nonZeros(), 3u);
  EXPECT_EQ(a(0, 0), 0);  // the non-const operator() inserts
  EXPECT_EQ(a.nonZeros(), 4u);
  EXPECT_FALSE(a.isCompressed());
  EXPECT_OV_CHECK((void)a(2, 0), "Invalid access index");
  EXPECT_OV_CHECK((void)a.CoeffReff(2, 0), "Invalid access indexs");
  EXPECT_OV_CHECK((void)ca(0, ~0ULL), "Invalid access indexs");
  EXPECT_OV_CHECK((void)a.Coeff(1ULL << 32, 0), "Invalid access indexs");  // not truncated to 0
  a.Insert(0, 1) = 5;
  EXPECT_EQ(a.Coeff(0, 1), 5);
}

TEST(CsrHandle, SizesAndArrays) {
  M a = Small();
  // Storage is by rows, so the outer size is the row count and the inner size the column count.
  EXPECT_EQ(a.outerSize(), 2u);
  EXPECT_EQ(a.innerSize(), 3u);
  // The identity needs a square matrix, hence 3 x 3; SetIdentity then leaves it compressed, which
  // Reserve requires.
  a.Resize(3, 3);
  EXPECT_EQ(a.nonZeros(), 0u);
  a.SetIdentity();
  EXPECT_EQ(a.nonZeros(), 3u);
  a.Reserve(4);
  a.SetZero();
  EXPECT_EQ(a.nonZeros(), 0u);
  a.clear();
  EXPECT_EQ(a.rows(), 0u);
  EXPECT_OV_CHECK(a.Resize(1ULL << 31, 1), "Invalid matrix size");

  std::vector<int> outer{0, 1, 2}, inner{1, 0};
  std::vector<double> values{1, 2};
  M s;
  s.SetFromVector(outer, inner, values);
  EXPECT_EQ(s.rows(), 2u);
  EXPECT_EQ(s.cols(), 2u);
  s.SetFromVector(outer, inner, values, 4);
  EXPECT_EQ(s.cols(), 4u);
  OvDenseVector<int> vo(outer), vi(inner);
  OvDenseVector<double> vv(values);
  // Without a column count the former 4 is not kept: the width is worked out anew as 2.
  s.SetFromVector(vo, vi, vv);
  EXPECT_EQ(s.cols(), 2u);
  EXPECT_EQ(s.Coeff(1, 0), 2);
  s.SetFromVector(vo, vi, vv, 3);
  EXPECT_EQ(s.cols(), 3u);
  s.SetFromVecPtr(outer.data(), inner.data(), values.data(), 2, 5, 2);
  EXPECT_EQ(s.cols(), 5u);
  EXPECT_OV_CHECK(s.SetFromVecPtr(outer.data(), inner.data(), values.data(), 2, 5, 1),
                  "Invalid CSR arrays: the row starts exceed the number of entries");
  EXPECT_OV_CHECK(s.SetFromVector(std::vector<int>{}, inner, values),
                  "Invalid CSR arrays: the row start vector is empty");

  // With base 1 the triples mean (0,0) = 1 and (0,1) = 2. The off-diagonal one is mirrored to
  // (1,0) and the diagonal one is not repeated, which gives the three entries that CSR2COO
  // returns, in rows 0, 0 and 1.
  std::vector<double> tv{1, 2};
  std::vector<int> tr{1, 1}, tc{1, 2};
  s.SetFromUpperTriangleCOO(tv, tr, tc, 2, 2, 1);
  EXPECT_EQ(s.Coeff(0, 1), 2);
  EXPECT_EQ(s.Coeff(1, 0), 2);
  std::vector<int> r, c;
  std::vector<double> v;
  OvUInt64 nnz = 0;
  s.CSR2COO(r, c, v, nnz);
  EXPECT_EQ(nnz, 3u);
  EXPECT_EQ(r, (std::vector<int>{0, 0, 1}));
}

TEST(CsrHandle, NewMatricesAndInPlace) {
  M a = Small();
  M t = a.Transpose();
  EXPECT_EQ(t.rows(), 3u);
  EXPECT_EQ(t.Coeff(2, 0), 1);
  EXPECT_EQ(a.Adjoint().Coeff(0, 1), 2);
  M sq(2);
  sq.CoeffReff(0, 1) = 4;
  sq.CoeffReff(1, 1) = 1;
  // sq stores 4 at (0,1) and 1 at (1,1). Completing from the upper triangle mirrors the 4 to
  // (1,0), while the lower triangle holds only the diagonal entry, so its full form has nothing at
  // (0,1).
  EXPECT_EQ(sq.UpperTri2Full().Coeff(1, 0), 4);
  EXPECT_EQ(sq.LowerTri2Full().Coeff(0, 1), 0);
  EXPECT_EQ(sq.LowerTriangular().nonZeros(), 1u);
  const M& csq = sq;
  EXPECT_EQ(csq.UpperTriangular().nonZeros(), 2u);
  M out;
  csq.LowerTriangular(out);
  EXPECT_EQ(out.rows(), 2u);
  // out held the lower triangle with one entry; its contents are replaced and the same object is
  // returned, which allows chaining.
  EXPECT_EQ(&csq.UpperTriangular(out), &out);
  EXPECT_EQ(out.nonZeros(), 2u);
  EXPECT_EQ(a.block(1, 0, 1, 2).Coeff(0, 1), 3);
  EXPECT_EQ((a * 2.0).Coeff(1, 1), 6);
  EXPECT_EQ((a / 2.0).Coeff(1, 0), 1);
  M s = a + a;
  EXPECT_EQ(s.Coeff(0, 2), 2);
  EXPECT_EQ((s - a).Coeff(0, 2), 1);
  EXPECT_EQ(a.MultMat(t).rows(), 2u);
  // Row 1 of a is 2, 3, 0, and its product with itself is 4 + 9 = 13.
  EXPECT_EQ((a * t).Coeff(1, 1), 13);
  s += a;
  EXPECT_EQ(s.Coeff(1, 1), 9);
  s -= a;
  EXPECT_EQ(s.Coeff(1, 1), 6);
  M d;
  // sq has no stored (0,0), so the diagonal matrix stores a zero there and counts two entries.
  sq.DiagonalMat(d);
  EXPECT_EQ(d.nonZeros(), 2u);
  OvDenseVector<double> diag;
  // A 2 x 3 matrix has a diagonal of min(2, 3) = 2 values.
  a.Diagonal2Vec(diag);
  EXPECT_EQ(diag.size(), 2u);
  EXPECT_EQ(diag.Coeff(1), 3);
  // Only row 1 is kept. The value at (0,2) becomes 0 but its entry stays stored, so the count
  // remains 3.
  s.blockKeep(1, 0, 1, 3);
  EXPECT_EQ(s.Coeff(0, 2), 0);
  EXPECT_EQ(s.nonZeros(), 3u);
  // The 2 x 2 block goes to row 2, column 3, outside the 2 x 3 matrix, which grows to 2 + 2 rows
  // and 3 + 2 columns. The 4 at (0,1) of sq lands at (2,4).
  s.blockfill(2, 3, 2, 2, sq);
  EXPECT_EQ(s.rows(), 4u);
  EXPECT_EQ(s.cols(), 5u);
  EXPECT_EQ(s.Coeff(2, 4), 4);
}

TEST(CsrHandle, VectorProducts) {
  M a = Small();
  OvDenseVector<double> x{1.0, 2.0, 3.0};
  OvDenseVector<double> y = a.MultVec(x);
  EXPECT_EQ(y.size(), 2u);
  EXPECT_EQ(y.Coeff(0), 3);
  EXPECT_EQ(y.Coeff(1), 8);
  OvDenseVector<double> z = a * x;
  EXPECT_EQ(z.Coeff(1), 8);
  OvDenseVector<double> r(2);
  EXPECT_EQ(&a.MultVec(x, r), &r);
  EXPECT_EQ(r.Coeff(1), 8);
  // The filling of -1 shows that the product overwrites the result: adding to it would give 2
  // instead of 3.
  OvDenseVector<double> q(2, -1.0);
  EXPECT_EQ(&a.MultVecSpstd(x, q), &q);
  EXPECT_EQ(q.Coeff(0), 3);
  OvDenseVector<double> x2{1.0, 2.0};
  EXPECT_OV_CHECK(a.MultVec(x2), "The Matrix size does not match the vector size!");
}

TEST(CsrHandle, ComplexInstance) {
  using ZM = OvCSRMatrix<Z, int>;
  const int outer[] = {0, 1}, inner[] = {0};
  const Z values[] = {Z(1, 2)};
  ZM z(1, 1, 1, outer, inner, values);
  EXPECT_EQ(z.Adjoint().Coeff(0, 0), Z(1, -2));
  EXPECT_EQ(z.Transpose().Coeff(0, 0), Z(1, 2));
  // The norms come back in the complex scalar type with a zero imaginary part; the modulus of 1 +
  // 2i is the square root of 1 + 4.
  EXPECT_NEAR(z.Norm().real(), std::sqrt(5.0), 1e-15);
  EXPECT_EQ(z.Norm().imag(), 0);
  EXPECT_EQ(z.SquaredNorm(), Z(5, 0));
  EXPECT_NEAR(z.BlueNorm().real(), std::sqrt(5.0), 1e-15);
  EXPECT_EQ(z.Sum(), Z(1, 2));
  const int o2[] = {0, 2, 3}, i2[] = {0, 1, 1};
  const Z v2[] = {Z(1, 0), Z(2, 3), Z(4, 0)};
  ZM h(2, 2, 3, o2, i2, v2);
  // The mirrored entry is conjugated, so the full matrix is Hermitian rather than merely
  // symmetric.
  EXPECT_EQ(h.UpperTri2Full().Coeff(1, 0), Z(2, -3));
  OvDenseVector<Z> x(2, Z(1, 0));
  OvDenseVector<Z> y = h.MultVec(x);
  EXPECT_EQ(y.size(), 2u);
  EXPECT_EQ(y.data()[0], Z(3, 3));
}

TEST(CsrHandle, OtherInstances) {
  const long long o64[] = {0, 1, 2}, i64[] = {1, 0};
  const double v[] = {1, 2};
  OvCSRMatrix<double, long long> a(2, 2, 2, o64, i64, v);
  EXPECT_EQ(a.Coeff(1, 0), 2);
  EXPECT_EQ(a.Transpose().Coeff(0, 1), 2);
  const long ol[] = {0, 1}, il[] = {0};
  const float fv[] = {3};
  OvCSRMatrix<float, long> f(1, 1, 1, ol, il, fv);
  EXPECT_EQ(f.Norm(), 3.0f);
  const int oi[] = {0, 1}, ii[] = {0};
  OvCSRMatrix<float, int> g(1, 1, 1, oi, ii, fv);
  EXPECT_EQ((g * 2.0f).Coeff(0, 0), 6.0f);
  OvCSRMatrix<double, long> dl(2);
  EXPECT_EQ(dl.rows(), 2u);
  // the thin instances of the coordinate matrix's block print
  const int iv[] = {7};
  // Starting one element in skips column 1, which would be out of range for a 1 x 1 matrix, and
  // reads column 0; only the first two starts of o64 are needed.
  OvCSRMatrix<int, long long> thin(1, 1, 1, o64, i64 + 1, iv);
  EXPECT_EQ(thin(0, 0), 7);
  EXPECT_EQ(thin.nonZeros(), 1u);
  OvCSRMatrix<float, long long> thinf(1, 1, 1, o64, i64 + 1, fv);
  EXPECT_EQ(thinf(0, 0), 3.0f);
}

TEST(CsrHandle, PrintForwards) {
  M id(2);
  id.SetIdentity();
  std::string text;
  {
    ovtest::CoutCapture capture;
    id.Print();
    id.Print(1);
    text = capture.str();
  }
  // The pairs in the first block are Eigen's (value, column), so (1,0) is the value 1 in column 0.
  EXPECT_EQ(text,
            "Nonzero entries:\n(1,0) (1,1) \n\nOuter pointers:\n0 1  $\n\n1 0 \n0 1 \n\n"
            "\nrow index vector::\n0 1 2 \ncolumn index vector::\n0 1 \n\n"
            "nonZero entries vector::\n1 1 \n\ntotal matrix info:\n1 0 \n0 1 \n\n\n");
}

}  // namespace
