#ifndef OV_VIZUZARO_OVSHELLFRAME_H
#define OV_VIZUZARO_OVSHELLFRAME_H

// The frame every solver shell over Eigen stands on: the two ways of handing the shell's thread
// count to Eigen, and the in-place reading of the host's matrices and vectors with the checks
// that keep every read inside the host's arrays.

#include <climits>
#include <cstdint>

#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "OvSparseMatrixI.h"
#include "platform/oveigen.h"

namespace ORVANE {
namespace Matrix {

// How an operation writes the process-wide thread count: not at all, always (plain), or only
// when the count is above 1 in the width the core keeps it in (guarded, after initParallel).
enum class OvHandOver { None, Plain, Guarded };

template <class Count>
void OvHandOverThreads(OvHandOver form, Count count) {
  if (form == OvHandOver::Plain) {
    Eigen::setNbThreads(static_cast<int>(count));
  } else if (form == OvHandOver::Guarded && count > Count(1)) {
    Eigen::initParallel();
    Eigen::setNbThreads(static_cast<int>(count));
  }
}

// The thread count as a core keeps it: a signed 32-bit value, or the sign-extended value in an
// unsigned 64-bit one (where a negative count passes the guarded test).
using OvSignedCount = int;
using OvUnsignedCount = OvUInt64;

template <class Count>
Count OvStoreCount(int nThreads) {
  return static_cast<Count>(static_cast<OvInt64>(nThreads));
}

using OvDenseMap = Eigen::Map<const Eigen::MatrixXd>;
using OvVectorMap = Eigen::Map<const Eigen::VectorXd>;

inline Eigen::Index OvShellIndex(OvUInt64 n) {
  OV_CHECK(n <= static_cast<OvUInt64>(PTRDIFF_MAX), "The matrix size exceeds the index range");
  return static_cast<Eigen::Index>(n);
}

inline OvDenseMap OvReadDense(const OvDenseMatrixI<double>& A) {
  const Eigen::Index cols = OvShellIndex(A.cols());
  const Eigen::Index rows = OvShellIndex(A.rows());
  const double* data = A.data();
  OV_CHECK(data != nullptr || rows * cols == 0, "Invalid nullptr of input matrix!");
  return OvDenseMap(data, rows, cols);
}

inline OvVectorMap OvReadVector(const OvDenseVectorI<double>& v) {
  const Eigen::Index n = OvShellIndex(v.size());
  const double* data = v.data();
  OV_CHECK(data != nullptr || n == 0, "Invalid nullptr of input vector!");
  return OvVectorMap(data, n);
}

// The host's compressed arrays as an Eigen sparse map of the given storage order. Sizes must fit
// the int indices, and the arrays must describe a compressed zero-based matrix: the outer starts
// begin at 0, never decrease and end at the stored-entry count, and every inner index lies
// inside the matrix. Nothing is copied.
template <int Order>
Eigen::Map<const Eigen::SparseMatrix<double, Order, int>> OvReadSparse(const OvSparseMatrixI<double, int>& A) {
  const double* values = A.valuePtr();
  const int* inner = A.innerIndexPtr();
  const int* outer = A.outerIndexPtr();
  const OvUInt64 nnz = A.nonZeros();
  const OvUInt64 cols = A.cols();
  const OvUInt64 rows = A.rows();
  OV_CHECK(rows <= INT_MAX && cols <= INT_MAX && nnz <= INT_MAX, "The matrix size exceeds the int range");
  const int outerSize = static_cast<int>(Order == Eigen::RowMajor ? rows : cols);
  const int innerSize = static_cast<int>(Order == Eigen::RowMajor ? cols : rows);
  OV_CHECK(outer != nullptr && (nnz == 0 || (inner != nullptr && values != nullptr)),
           "Invalid nullptr of input matrix!");
  bool valid = outer[0] == 0 && static_cast<OvUInt64>(outer[outerSize]) == nnz;
  for (int j = 0; valid && j < outerSize; ++j) {
    valid = outer[j] <= outer[j + 1] && outer[j + 1] <= static_cast<int>(nnz);
    for (int p = outer[j]; valid && p < outer[j + 1]; ++p) valid = inner[p] >= 0 && inner[p] < innerSize;
  }
  OV_CHECK(valid, "Invalid compressed arrays of input matrix!");
  return Eigen::Map<const Eigen::SparseMatrix<double, Order, int>>(
      static_cast<int>(rows), static_cast<int>(cols), static_cast<int>(nnz), outer, inner, values);
}

// The checks the solves share.
inline void OvCheckComputed(bool computed) { OV_CHECK(computed, "The solver has not been computed"); }
inline void OvCheckRhs(Eigen::Index rhsSize, Eigen::Index rows) {
  OV_CHECK(rhsSize == rows, "The right-hand side size does not match the matrix");
}
inline void OvCheckGuess(Eigen::Index guessSize, Eigen::Index cols) {
  OV_CHECK(guessSize == cols, "The start vector size does not match the matrix");
}
inline void OvCheckSquare(Eigen::Index rows, Eigen::Index cols) {
  OV_CHECK(rows == cols, "The matrix must be square");
}

// A result handed back by value: a new vector with a copy of the values.
inline OvDenseVector<double> OvResultVector(const Eigen::VectorXd& x) {
  return OvDenseVector<double>(x.data(), static_cast<OvUInt64>(x.size()));
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
