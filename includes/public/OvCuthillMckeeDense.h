#ifndef OV_PUBLIC_OVCUTHILLMCKEEDENSE_H
#define OV_PUBLIC_OVCUTHILLMCKEEDENSE_H

// CuthillMckeeDense<double, int>: reverse Cuthill-McKee reordering of a dense system in place.
// The ordering is computed on the matrix's off-diagonal pattern (entries of magnitude 1e-16 or
// more); for a square matrix rows, columns and the right-hand side follow one sequence
// (P A P^T, P b), so the bandwidth of a scrambled banded matrix comes back down. Two timing lines
// are written to standard output. Copies share one (stateless) core. The index type takes no
// part in the work.

#include <vector>

#include "OvDenseMatrix.h"
#include "OvMPCEnums.h"
#include "OvSharedCell.h"
#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

class CuthillMckeeCore;

template <class T, class I>
class OV_API CuthillMckeeDense {
 public:
  using Cell = OvSharedCell<CuthillMckeeCore>;

  CuthillMckeeDense();
  CuthillMckeeDense(const CuthillMckeeDense& other);
  CuthillMckeeDense& operator=(const CuthillMckeeDense& other);
  ~CuthillMckeeDense();

  // Permutes A and rhs in place. rhs is empty (left alone) or holds one entry per row of A; it is
  // checked before anything is permuted and follows the rows. For a rows x cols matrix the
  // sequence has max(rows, cols) entries and the other dimension follows its entries below
  // min(rows, cols); ReorderType::ReverseShort reverses that shorter sequence once more.
  void ApplyCuthillMckeeDirectReorder(OvDenseMatrix<double>& A, std::vector<double>& rhs, ReorderType type);

  Cell* pimpl;
};

extern template class CuthillMckeeDense<double, int>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
