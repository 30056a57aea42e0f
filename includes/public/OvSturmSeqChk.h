#ifndef OV_PUBLIC_OVSTURMSEQCHK_H
#define OV_PUBLIC_OVSTURMSEQCHK_H

// OvSturmSeqChk<double, int>: factorises a sparse symmetric matrix A = P^T L D L^T P (simplicial
// LDL^T on an approximate-minimum-degree permutation P) and hands D back. By Sylvester's law of
// inertia the number of negative entries of D is the number of negative eigenvalues of A; for
// A = K - sigma M with M positive definite it is the number of eigenvalues of K x = lambda M x
// below sigma.
//
// The matrix arrives as CSR arrays with index base 0 or 1, complete (upperOnly false) or as its
// diagonal and upper triangle (upperOnly true, expanded by CsrUpperToFull). The constructor
// validates the arrays (square, row starts, column range, exactly one diagonal entry per row,
// nothing below the diagonal for upper input) and copies them; the host's vectors are only read.
// Copies and assignments share one core.

#include <vector>

#include "OvSharedCell.h"
#include "OvTypes.h"
#include "memory/ovmatrixutils.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvSturmSeqChkCore;

template <class T, class I>
class OV_API OvSturmSeqChk {
 public:
  using Cell = OvSharedCell<OvSturmSeqChkCore<T, I>>;

  OvSturmSeqChk(const std::vector<T>& values, const std::vector<I>& rowOffsets, const std::vector<I>& colIdx,
                I n, I innerSize, I nnz, I base, bool upperOnly);
  OvSturmSeqChk(const OvSturmSeqChk& other);
  OvSturmSeqChk& operator=(const OvSturmSeqChk& other);
  OvSturmSeqChk& operator=(OvSturmSeqChk&& other);
  ~OvSturmSeqChk();

  // Factorises and writes D (n entries, in the permuted order) into d; an empty d is sized n.
  // Returns 1; 30 after a zero pivot, 32 when the factorisation fails otherwise, 34 for a matrix
  // of order 0. On a failure d is left as it was.
  int VectorDig(std::vector<T>& d);

  // The cell shared by every copy of this handle.
  Cell* pimpl;
};

extern template class OvSturmSeqChk<double, int>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
