#ifndef OV_PUBLIC_MEMORY_OVMATRIXUTILS_H
#define OV_PUBLIC_MEMORY_OVMATRIXUTILS_H

// Conversions between storage forms of sparse matrices.

#include <vector>

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// Expands a symmetric matrix of order n given by its diagonal and upper triangle (CSR arrays with
// index base 0 or 1; every row holds exactly one diagonal entry and no entry below it) into the
// full symmetric pattern, zero-based whatever the input base. csrRowFull must hold n + 1 zeros
// (it is the counter array); colIdxFull and valuesFull must hold 2 nnz - n entries. Each full row
// lists the entries mirrored from the rows above it (by increasing row), then its own entries in
// input order, so sorted input rows give sorted full rows. Bad input raises OvCheckFailure before
// anything is written.
template <class T, class I>
OV_API void CsrUpperToFull(I n, I base, const std::vector<I>& rowOffsets, const std::vector<I>& colIdx,
                           const std::vector<T>& values, std::vector<I>& csrRowFull,
                           std::vector<I>& colIdxFull, std::vector<T>& valuesFull);

extern template OV_API void CsrUpperToFull<double, int>(int, int, const std::vector<int>&,
                                                        const std::vector<int>&, const std::vector<double>&,
                                                        std::vector<int>&, std::vector<int>&,
                                                        std::vector<double>&);

}  // namespace Matrix
}  // namespace ORVANE

#endif
