#ifndef OV_PUBLIC_OVSPARSEMATRIXI_H
#define OV_PUBLIC_OVSPARSEMATRIXI_H

// OvSparseMatrixI<T, I>: the abstract base of the compressed-row, compressed-column and
// coordinate matrices. A reader that accepts any of them reads rows(), cols() and nonZeros(),
// then the outer, inner and value arrays, which are the matrix's own storage (never copies).
// What the slots hold differs by class: row starts, column indices and values for CSR; column
// starts, row indices and values for CSC; row indices, column indices and values for COO. The
// arrays describe a CSR or CSC matrix only in compressed form: call makeCompressed() first.

#include <complex>

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class OV_API OvSparseMatrixI {
 public:
  OvSparseMatrixI() {}
  OvSparseMatrixI(const OvSparseMatrixI&) {}
  // The interface holds no data: assignment copies nothing.
  OvSparseMatrixI& operator=(const OvSparseMatrixI&) { return *this; }
  virtual ~OvSparseMatrixI() {}

  virtual bool isCompressed() = 0;
  virtual void makeCompressed() = 0;
  virtual OvUInt64 rows() const = 0;
  virtual OvUInt64 cols() const = 0;
  virtual OvUInt64 nonZeros() const = 0;
  virtual I* outerIndexPtr() = 0;
  virtual const I* outerIndexPtr() const = 0;
  virtual I* innerIndexPtr() = 0;
  virtual const I* innerIndexPtr() const = 0;
  virtual T* valuePtr() = 0;
  virtual const T* valuePtr() const = 0;
};

extern template class OvSparseMatrixI<float, int>;
extern template class OvSparseMatrixI<double, int>;
extern template class OvSparseMatrixI<float, long>;
extern template class OvSparseMatrixI<double, long>;
extern template class OvSparseMatrixI<double, OvInt64>;
extern template class OvSparseMatrixI<std::complex<double>, int>;
extern template class OvSparseMatrixI<float, OvInt64>;
extern template class OvSparseMatrixI<OvInt64, OvInt64>;
extern template class OvSparseMatrixI<int, OvInt64>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
