#ifndef OV_VIZUZARO_OVLINEAROPERATOR_H
#define OV_VIZUZARO_OVLINEAROPERATOR_H

// A square linear operator y = Op x on raw arrays of rows() values: what the Krylov solvers, the
// eigenvalue solvers and the constraint reduction multiply with. Adapters wrap the concrete
// sources (the host's OvMVBaseCore here; a CSR core and a preconditioner's inverse beside the
// cores that own them), so that an algorithm is written once for every source.

#include "OvMVBaseCore.h"
#include "OvTypes.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {

template <class T>
class OvLinearOperator {
 public:
  virtual ~OvLinearOperator() = default;
  // The dimension n: Apply reads n values of x and overwrites n values of y.
  virtual OvInt64 rows() const = 0;
  // y = Op x; x and y are distinct arrays of rows() values.
  virtual void Apply(const T* x, T* y) const = 0;
};

// The host's operator: the library borrows it and calls only its Apply.
template <class T, class I>
class OvHostOperator final : public OvLinearOperator<T> {
 public:
  OvHostOperator(const ::OvMVBaseCore<T, I>* op, I n) : m_op(op), m_n(n) {
    OV_CHECK(op != nullptr, "Invalid nullptr of the host operator!");
    OV_CHECK(n >= 0, "Invalid size of the host operator!");
  }
  OvInt64 rows() const override { return static_cast<OvInt64>(m_n); }
  void Apply(const T* x, T* y) const override { m_op->Apply(x, m_n, y, m_n); }
  const ::OvMVBaseCore<T, I>* host() const { return m_op; }

 private:
  const ::OvMVBaseCore<T, I>* m_op;
  I m_n;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
