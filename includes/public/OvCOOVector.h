#ifndef OV_PUBLIC_OVCOOVECTOR_H
#define OV_PUBLIC_OVCOOVECTOR_H

// OvCOOVector<T, I>: a growable list of (row, column, value) entries from which a host assembles
// the three arrays of a compressed-row matrix. Entries may come in any order and several may fall
// on one position; COO2CSR sorts them row by row, sums those at one position and writes row
// starts, column indices and values in the index base the host asks for.
//
// Copies and assignments share one list: every object made from another refers to the same
// entries and sees its appends and sorts. The list is released when the last object goes.
//
// Assembling a CSR matrix (zero-based entries, zero-based arrays):
//   OvCOOVector<double, int> list(rows, cols, 0);
//   list.PushBack({r, c, v});                       // as often as needed, duplicates allowed
//   std::vector<int> rowStart, colIndex; std::vector<double> values;
//   list.COO2CSR(0, rowStart, colIndex, values);
//   OvCSRMatrix<double, int> A(rows, cols, (int)values.size(),
//                              rowStart.data(), colIndex.data(), values.data());

#include <vector>

#include "OvTypes.h"

// One entry of a triplet list: row index, column index and value, in this order.
template <class T, class I>
struct COOEntry {
  I row;
  I col;
  T value;
};

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OvCOOVectorCore;

template <class T, class I>
class OV_API OvCOOVector {
 public:
  using Entry = COOEntry<T, I>;
  using Core = OvCOOVectorCore<T, I>;

  // A list holding a copy of entries; nnz is the entry count the conversion reads (> 0 and at
  // most entries.size()); matBase is the base in which the entries are numbered.
  OvCOOVector(const std::vector<Entry>& entries, I rows, I cols, I nnz, int matBase);
  // An empty list of a rows x cols matrix whose entries will be numbered from matBase.
  OvCOOVector(I rows, I cols, int matBase);
  // Copies and moves refer to the source's list.
  OvCOOVector(const OvCOOVector& other);
  OvCOOVector(OvCOOVector&& other);
  ~OvCOOVector();
  OvCOOVector& operator=(const OvCOOVector& other);
  OvCOOVector& operator=(OvCOOVector&& other);

  void PushBack(Entry entry);
  I Rows();
  I Cols();
  I Nonzeros();
  int MatBase();

  // Sorts the entries row by row, by column within a row.
  void SortForCsr();
  // Writes the compressed-row arrays in index base `base`: rows + 1 row starts, and one column
  // index and one value per distinct position, in ascending column order within each row.
  void COO2CSR(int base, std::vector<I>& rowStart, std::vector<I>& colIndex,
               std::vector<T>& values);
  // Prints every entry as "(row,col): value", one per line, between two line ends.
  void Print();

  // The shared cell that holds the list's core.
  OvHandleCell<Core>* pimpl;
};

extern template class OvCOOVector<double, int>;
extern template class OvCOOVector<float, int>;
extern template class OvCOOVector<double, OvUInt64>;
extern template class OvCOOVector<float, OvUInt64>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
