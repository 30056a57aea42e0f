#ifndef OV_OVEIGENSOLVER_OVSTURMSEQCHKCORE_H
#define OV_OVEIGENSOLVER_OVSTURMSEQCHKCORE_H

// The core of the Sturm sequence check: the validated, zero-based full CSR arrays of a sparse
// symmetric matrix, and the simplicial LDL^T factorisation (approximate-minimum-degree ordering)
// whose diagonal D it hands back.

#include <climits>
#include <cstddef>
#include <vector>

#include "OvEigenSolverEnums.h"
#include "OvTypes.h"
#include "memory/ovmatrixutils.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"

namespace ORVANE {
namespace Matrix {
namespace detail {

// Checks CSR arrays of a symmetric matrix of order n with index base 0 or 1 before anything reads
// them through their indices: a square shape, nnz >= n (and the expanded count 2 nnz - n within
// the index range for upper input), n + 1 row starts from base rising to nnz + base, nnz column
// indices and values, every column inside the matrix, exactly one diagonal entry per row, and for
// upper input no entry below the diagonal.
template <class I>
void OvCheckSymmetricCsr(I n, I innerSize, I nnz, I base, const std::vector<I>& rowOffsets,
                         const std::vector<I>& colIdx, size_t valueCount, bool upperOnly) {
  OV_CHECK(base == I(0) || base == I(1), "Invalid index base: the arrays must be zero- or one-based!");
  OV_CHECK(n >= I(0), "Invalid matrix order!");
  OV_CHECK(innerSize == n, "The matrix must be square!");
  OV_CHECK(nnz >= n, "Invalid number of stored entries: every row needs its diagonal entry!");
  OV_CHECK(!upperOnly || 2 * static_cast<OvInt64>(nnz) - static_cast<OvInt64>(n) <= static_cast<OvInt64>(INT_MAX),
           "Invalid number of stored entries: the full matrix exceeds the index range!");
  OV_CHECK(rowOffsets.size() == static_cast<size_t>(n) + 1 && colIdx.size() == static_cast<size_t>(nnz) &&
               valueCount == static_cast<size_t>(nnz),
           "Invalid input array size!");
  OV_CHECK(rowOffsets[0] == base && rowOffsets[static_cast<size_t>(n)] - base == nnz, "Invalid row offsets!");
  for (I row = 0; row < n; ++row) {
    const I begin = rowOffsets[static_cast<size_t>(row)] - base;
    const I end = rowOffsets[static_cast<size_t>(row) + 1] - base;
    OV_CHECK(begin <= end && end <= nnz, "Invalid row offsets!");
    I diagonals = 0;
    for (I p = begin; p < end; ++p) {
      const I col = colIdx[static_cast<size_t>(p)] - base;
      OV_CHECK(col >= I(0) && col < n, "Invalid column index!");
      OV_CHECK(!upperOnly || col >= row, "The upper input holds an entry below the diagonal!");
      if (col == row) ++diagonals;
    }
    OV_CHECK(diagonals == I(1), "Every row needs exactly one diagonal entry!");
  }
}

}  // namespace detail

template <class T, class I>
class OvSturmSeqChkCore {
 public:
  using SparseMatrix = Eigen::SparseMatrix<T, Eigen::ColMajor, I>;
  // Slice k of the arrays is column k; the factorisation reads the entries with index <= k.
  using Factorization = Eigen::SimplicialLDLT<SparseMatrix, Eigen::Upper, Eigen::AMDOrdering<I>>;

  std::vector<I> m_rowOffsets;  // n + 1 zero-based row starts
  std::vector<I> m_colIdx;      // m_nnzFull column indices
  std::vector<T> m_values;      // m_nnzFull values
  I m_n;                        // order of A
  I m_innerSize;                // the other dimension (equal to n)
  I m_nnz;                      // entries the host gave
  I m_base;                     // the host's index base
  I m_nnzFull;                  // entries handed to the factorisation
  Factorization m_ldlt;

  OvSturmSeqChkCore(const std::vector<T>& values, const std::vector<I>& rowOffsets, const std::vector<I>& colIdx,
                    I n, I innerSize, I nnz, I base, bool upperOnly)
      : m_n(n), m_innerSize(innerSize), m_nnz(nnz), m_base(base), m_nnzFull(nnz) {
    detail::OvCheckSymmetricCsr(n, innerSize, nnz, base, rowOffsets, colIdx, values.size(), upperOnly);
    if (upperOnly) {
      m_nnzFull = 2 * nnz - n;
      m_values.assign(static_cast<size_t>(m_nnzFull), T(0));
      m_colIdx.assign(static_cast<size_t>(m_nnzFull), I(0));
      m_rowOffsets.assign(static_cast<size_t>(n) + 1, I(0));
      CsrUpperToFull(n, base, rowOffsets, colIdx, values, m_rowOffsets, m_colIdx, m_values);
    } else {
      m_values = values;
      m_rowOffsets = rowOffsets;
      m_colIdx = colIdx;
      for (I& r : m_rowOffsets) r -= base;
      for (I& c : m_colIdx) c -= base;
    }
  }

  // Factorises the stored matrix and writes D into d (sized n when empty). Returns 1, or 34 for an
  // empty matrix, 30 after a zero pivot, 32 on another failure; d is written only on success.
  int VectorDig(std::vector<T>& d) {
    if (m_n == I(0)) return OvEigenStatus::InvalidInput;
    OV_CHECK(d.empty() || d.size() == static_cast<size_t>(m_n), "Invalid output vector size!");
    m_ldlt.compute(Assemble());
    if (m_ldlt.info() == Eigen::NumericalIssue) return OvEigenStatus::ZeroPivot;
    if (m_ldlt.info() != Eigen::Success) return OvEigenStatus::FactorizationFailed;
    const auto D = m_ldlt.vectorD();
    d.resize(static_cast<size_t>(m_n));
    for (I k = 0; k < m_n; ++k) d[static_cast<size_t>(k)] = D(k);
    return OvEigenStatus::Success;
  }

 private:
  // The arrays as a compressed matrix, inserted in order: indices must rise strictly in a slice.
  SparseMatrix Assemble() const {
    SparseMatrix A(m_innerSize, m_n);
    A.reserve(static_cast<Eigen::Index>(m_nnzFull));
    for (I k = 0; k < m_n; ++k) {
      A.startVec(k);
      I previous = -1;
      for (I p = m_rowOffsets[static_cast<size_t>(k)]; p < m_rowOffsets[static_cast<size_t>(k) + 1]; ++p) {
        const I index = m_colIdx[static_cast<size_t>(p)];
        OV_CHECK(index > previous, "Invalid ordered insertion (invalid inner index)");
        A.insertBack(index, k) = m_values[static_cast<size_t>(p)];
        previous = index;
      }
    }
    A.finalize();
    return A;
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
