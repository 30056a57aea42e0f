// OvCOOVector<T, I>: the public triplet list forwards to its core; copies share the core's cell.
#include "OvCOOVector.h"
#include "matrixlib/ovcoovectorcore.h"

namespace ORVANE {
namespace Matrix {

// Presents a list of triplets, with its shape and index base, whose data lives in a core reached
// through pimpl. Copying and moving both share the cell, so entries pushed or sorted through one
// handle show up in the others. Typical use builds the list, fills it and has the core write CSR
// arrays into the caller's vectors.
template <class T, class I>
OvCOOVector<T, I>::OvCOOVector(const std::vector<Entry>& entries, I rows, I cols, I nnz,
                               int matBase)
    : pimpl(detail::OvNewSharedCell(std::make_unique<Core>(entries, rows, cols, nnz, matBase))) {}

template <class T, class I>
OvCOOVector<T, I>::OvCOOVector(I rows, I cols, int matBase)
    : pimpl(detail::OvNewSharedCell(std::make_unique<Core>(rows, cols, matBase))) {}

template <class T, class I>
OvCOOVector<T, I>::OvCOOVector(const OvCOOVector& other)
    : pimpl(detail::OvShareCell(other.pimpl)) {}

// A move makes the same call as a copy: it shares the cell and does not empty the source.
template <class T, class I>
OvCOOVector<T, I>::OvCOOVector(OvCOOVector&& other) : pimpl(detail::OvShareCell(other.pimpl)) {}

template <class T, class I>
OvCOOVector<T, I>::~OvCOOVector() {
  detail::OvReleaseSharedCell(pimpl);
}

template <class T, class I>
OvCOOVector<T, I>& OvCOOVector<T, I>::operator=(const OvCOOVector& other) {
  detail::OvAssignSharedCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
OvCOOVector<T, I>& OvCOOVector<T, I>::operator=(OvCOOVector&& other) {
  detail::OvAssignSharedCell(pimpl, other.pimpl);
  return *this;
}

template <class T, class I>
void OvCOOVector<T, I>::PushBack(Entry entry) {
  pimpl->core->PushBack(entry);
}

template <class T, class I>
I OvCOOVector<T, I>::Rows() {
  return pimpl->core->m_rows;
}

template <class T, class I>
I OvCOOVector<T, I>::Cols() {
  return pimpl->core->m_cols;
}

template <class T, class I>
I OvCOOVector<T, I>::Nonzeros() {
  return pimpl->core->nnz;
}

template <class T, class I>
int OvCOOVector<T, I>::MatBase() {
  return pimpl->core->matBase;
}

// The sort acts on the shared core and returns nothing, so code that remembers entry positions
// through another copy is affected too.
template <class T, class I>
void OvCOOVector<T, I>::SortForCsr() {
  pimpl->core->SortForCsr();
}

// The base passed here is an argument of its own, separate from the matBase given at construction
// and reported by MatBase.
template <class T, class I>
void OvCOOVector<T, I>::COO2CSR(int base, std::vector<I>& rowStart, std::vector<I>& colIndex,
                                std::vector<T>& values) {
  pimpl->core->COO2CSR(base, rowStart, colIndex, values);
}

template <class T, class I>
void OvCOOVector<T, I>::Print() {
  pimpl->core->Print();
}

// Only these pairs can be linked from other translation units. With OvUInt64 the row, column and
// entry counts are unsigned, so differences of them wrap instead of going negative.
template class OvCOOVector<double, int>;
template class OvCOOVector<float, int>;
template class OvCOOVector<double, OvUInt64>;
template class OvCOOVector<float, OvUInt64>;

}  // namespace Matrix
}  // namespace ORVANE
