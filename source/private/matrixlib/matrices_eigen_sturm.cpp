// Public Sturm sequence check handle (forwards to the core in its shared cell) and the expansion
// of an upper-triangle CSR matrix to the full symmetric pattern.

#include <memory>
#include <utility>

#include "OvSturmSeqChk.h"
#include "matrices_shared_handles.h"
#include "memory/ovmatrixutils.h"
#include "oveigensolver/ovsturmseqchkcore.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {

// Output offsets and columns are zero-based whatever base the input uses. For n = 2 and base 0,
// offsets {0,2,3}, columns {0,1,1} and values {4,1,3} become offsets {0,2,4}, columns {0,1,0,1}
// and values {4,1,1,3}.
template <class T, class I>
void CsrUpperToFull(I n, I base, const std::vector<I>& rowOffsets, const std::vector<I>& colIdx,
                    const std::vector<T>& values, std::vector<I>& csrRowFull, std::vector<I>& colIdxFull,
                    std::vector<T>& valuesFull) {
  const I nnz = static_cast<I>(colIdx.size());
  OV_CHECK(colIdx.size() <= static_cast<size_t>(INT_MAX), "Invalid input array size!");
  detail::OvCheckSymmetricCsr(n, n, nnz, base, rowOffsets, colIdx, values.size(), true);
  OV_CHECK(csrRowFull.size() == static_cast<size_t>(n) + 1, "Invalid output array size!");
  // The counting pass increments these entries in place, so they must start at zero; output arrays
  // left from an earlier call are rejected.
  for (const I count : csrRowFull) OV_CHECK(count == I(0), "The csr full matrix is uninitialized");
  // Each entry off the diagonal appears twice and each of the n diagonal entries once: nnz = 3 and
  // n = 2 give 4. The formula relies on every row having its diagonal entry.
  const size_t fullCount = static_cast<size_t>(2 * nnz - n);
  OV_CHECK(colIdxFull.size() == fullCount && valuesFull.size() == fullCount, "Invalid output array size!");

  // Counts per full row: the own entries, plus one in row c for every entry (j, c) above the diagonal.
  for (I j = 0; j < n; ++j) {
    for (I p = rowOffsets[j] - base; p < rowOffsets[j + 1] - base; ++p) {
      const I c = colIdx[p] - base;
      ++csrRowFull[j];
      if (c > j) ++csrRowFull[c];
    }
  }
  // Turns counts into row starts in place: {2,2,0} becomes {0,2,4}. The extra pass at j = n stores
  // the total in the last slot.
  I start = 0;
  for (I j = 0; j <= n; ++j) {
    const I count = j < n ? csrRowFull[j] : I(0);
    csrRowFull[j] = start;
    start += count;
  }
  // Row k: the entries mirrored from rows above it first, then its own in input order.
  std::vector<I> fill(static_cast<size_t>(n), I(0));
  // Rows must go in ascending order. Entries mirrored into row k come only from earlier rows, so
  // fill[k] is final when row k is reached and its own entries can be placed right behind them.
  for (I k = 0; k < n; ++k) {
    const I begin = rowOffsets[k] - base;
    for (I i = 0; begin + i < rowOffsets[k + 1] - base; ++i) {
      const I c = colIdx[begin + i] - base;
      const T v = values[begin + i];
      const I p = csrRowFull[k] + fill[k] + i;
      colIdxFull[p] = c;
      valuesFull[p] = v;
      if (c != k) {
        // The next free mirrored slot of row c; fill[c] grows only after both arrays have been
        // written.
        const I q = csrRowFull[c] + fill[c];
        colIdxFull[q] = k;
        valuesFull[q] = v;
        ++fill[c];
      }
    }
  }
}

template OV_API void CsrUpperToFull<double, int>(int, int, const std::vector<int>&, const std::vector<int>&,
                                                 const std::vector<double>&, std::vector<int>&,
                                                 std::vector<int>&, std::vector<double>&);

template <class T, class I>
OvSturmSeqChk<T, I>::OvSturmSeqChk(const std::vector<T>& values, const std::vector<I>& rowOffsets,
                                   const std::vector<I>& colIdx, I n, I innerSize, I nnz, I base,
                                   bool upperOnly)
    : pimpl(nullptr) {
  // Holds the core until the cell is allocated, so an exception in between frees it.
  std::unique_ptr<OvSturmSeqChkCore<T, I>> core(
      new OvSturmSeqChkCore<T, I>(values, rowOffsets, colIdx, n, innerSize, nnz, base, upperOnly));
  pimpl = new Cell();
  pimpl->core = core.release();
}

template <class T, class I>
OvSturmSeqChk<T, I>::OvSturmSeqChk(const OvSturmSeqChk& other) : pimpl(Cell::Acquire(other.pimpl)) {}

template <class T, class I>
OvSturmSeqChk<T, I>& OvSturmSeqChk<T, I>::operator=(const OvSturmSeqChk& other) {
  detail::OvShareCell(pimpl, other.pimpl);
  return *this;
}

// Makes the same sharing call as the copy assignment, so no separate transfer of ownership takes
// place here.
template <class T, class I>
OvSturmSeqChk<T, I>& OvSturmSeqChk<T, I>::operator=(OvSturmSeqChk&& other) {
  detail::OvShareCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
OvSturmSeqChk<T, I>::~OvSturmSeqChk() {
  Cell::Release(pimpl);
}

// d is a plain std::vector, so it goes to the core directly, with only this handle's own core to
// unwrap.
template <class T, class I>
int OvSturmSeqChk<T, I>::VectorDig(std::vector<T>& d) {
  return detail::OvCoreOf(*this).VectorDig(d);
}

template class OvSturmSeqChk<double, int>;

}  // namespace Matrix
}  // namespace ORVANE
