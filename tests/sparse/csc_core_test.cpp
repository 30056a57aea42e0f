// The CSC core as the constraint code and the COO conversion use it directly, and the core
// conversions in both directions.
#include <vector>

#include "matrixlib/ovcscmatrixcore.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "sparse_support.h"

using ORVANE::Matrix::OvCSCMatrixCore;
using ORVANE::Matrix::OvCSRMatrixCore;

namespace {

TEST(CscCore, ConstraintCodeUsage) {
  // Default core, Resize, per-column room, triplet fill, compression, raw arrays.
  OvCSCMatrixCore<float, long> core;
  EXPECT_EQ(core.m_m, 0);
  core.Resize(2, 3);
  EXPECT_EQ(core.m_n, 3);
  core.Reserve(std::vector<int>{1, 1, 2});
  std::vector<Eigen::Triplet<float, int>> t{{1, 2, 4.f}, {0, 0, 1.f}, {0, 2, 3.f}, {1, 2, 1.f}};
  core.m_Matrix->setFromTriplets(t.begin(), t.end());
  core.makeCompressed();
  EXPECT_TRUE(core.isCompressed());
  EXPECT_EQ(std::vector<long>(core.outerIndexPtr(), core.outerIndexPtr() + 4),
            (std::vector<long>{0, 1, 1, 3}));
  EXPECT_EQ(std::vector<long>(core.innerIndexPtr(), core.innerIndexPtr() + 3),
            (std::vector<long>{0, 0, 1}));
  EXPECT_EQ(core.valuePtr()[2], 5.f);
  core.Resize(2, 3);  // the current size keeps the entries
  EXPECT_EQ(core.nonZeros(), 3u);
  core.Resize(3, 3);  // any other size, even a larger one, empties it
  EXPECT_EQ(core.nonZeros(), 0u);
  EXPECT_EQ(core.m_m, 3);
}

TEST(CscCore, ClearAndMissingMatrix) {
  OvCSCMatrixCore<double, int> core(2);
  core.CoeffReff(1, 1) = 2;
  core.Clear();
  EXPECT_EQ(core.rows(), 0u);
  EXPECT_EQ(core.m_Matrix->data().allocatedSize(), 0);
  OvCSCMatrixCore<double, int> empty;
  empty.Reserve(5);
  empty.Clear();  // 0 x 0: no resize, the storage still shrinks
  EXPECT_EQ(empty.m_Matrix->data().allocatedSize(), 0);

  OvCSCMatrixCore<double, int> source(2), target(3);
  OvCSCMatrixCore<double, int> moved(std::move(source));
  target = source;  // from a core without a matrix: the target loses its own
  EXPECT_EQ(target.m_Matrix, nullptr);
  EXPECT_OV_CHECK(target.rows(), "this->m_Matrix");
  EXPECT_OV_CHECK(target.Resize(1, 1), "this->m_Matrix");
  EXPECT_OV_CHECK(target.Coeff(0, 0), "this->m_Matrix");
  EXPECT_OV_CHECK(target(0, 0), "Invalid access index");
  target = moved;  // and back: a new copy
  EXPECT_EQ(target.rows(), 2u);
  EXPECT_EQ(target.m_m, 2);
}

TEST(CscCore, ConversionsBetweenCores) {
  const int outer[] = {0, 2, 3}, inner[] = {0, 2, 1};
  const double v[] = {1, 2, 3};
  OvCSRMatrixCore<double, int> csr(2, 3, 3, outer, inner, v);  // (0,0)=1 (0,2)=2 (1,1)=3
  OvCSCMatrixCore<double, int> csc(csr);
  EXPECT_EQ(csc.m_m, 2);
  EXPECT_EQ(csc.m_n, 3);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(csc.Coeff(r, c), csr.coeff(r, c));
  OvCSRMatrixCore<double, int> back(csc);
  EXPECT_EQ(back.rows(), 2);
  EXPECT_EQ(back.cols(), 3);
  EXPECT_TRUE(back.isCompressed());
  EXPECT_EQ(std::vector<int>(back.innerIndexPtr(), back.innerIndexPtr() + 3),
            (std::vector<int>{0, 2, 1}));
}

TEST(CscCore, ArithmeticKeepsThePattern) {
  OvCSCMatrixCore<OvInt64, OvInt64> core(2, 2);
  core.CoeffReff(0, 0) = 7;
  core.CoeffReff(1, 1) = -7;
  core.CoeffReff(0, 1) = 2;
  OvCSCMatrixCore<OvInt64, OvInt64> q = core / 3;
  EXPECT_EQ(q.Coeff(0, 0), 2);
  EXPECT_EQ(q.Coeff(1, 1), -2);
  EXPECT_EQ(q.Coeff(0, 1), 0);
  EXPECT_EQ(q.nonZeros(), 3u);
  EXPECT_EQ((core * 0).nonZeros(), 3u);
  EXPECT_OV_CHECK(core / 0, "Division by zero !");
  ORVANE::Matrix::OvVectorCore<OvInt64> x(3);
  EXPECT_OV_CHECK(core.MultVec(x), "The Matrix size does not match the vector size!");
  OvCSCMatrixCore<double, int> rect(2, 3);
  EXPECT_OV_CHECK(rect.SetIdentity(), "The Matrix size is not squared matrix!");
}

}  // namespace

namespace {

TEST(CscCore, NegativeSizesAreRefused) {
  EXPECT_OV_CHECK(([&] { OvCSCMatrixCore<double, int>(-1, 2); })(), "Invalid matrix size");
  OvCSCMatrixCore<double, int> core(2);
  EXPECT_OV_CHECK(core.Resize(2, -3), "Invalid matrix size");
  EXPECT_EQ(core.m_n, 2);
}

}  // namespace
