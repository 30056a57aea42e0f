#ifndef OV_OVEIGENSOLVER_OVINVERSEOPERATOR_H
#define OV_OVEIGENSOLVER_OVINVERSEOPERATOR_H

// The host's shift-invert operator as linear operators: y = (K - sigma M)^-1 x with the host's
// own shift (Solve), and with a shift the algorithm chooses (SolveShifted). With the host's mass
// operator wrapped by OvHostOperator, the eigenvalue solvers apply both through one interface.

#include "OvInverseBaseCore.h"
#include "OvTypes.h"
#include "platform/ovcheck.h"
#include "vizuzaro/ovlinitersparsesolver/ovlinearoperator.h"

namespace ORVANE {
namespace Matrix {

// y = (K - sigma M)^-1 x through the host's Solve.
template <class T, class I>
class OvShiftInvertOperator final : public OvLinearOperator<T> {
 public:
  OvShiftInvertOperator(const OvInverseBaseCore<T, I>* op, I n) : m_op(op), m_n(n) {
    OV_CHECK(op != nullptr, "Invalid nullptr of the shift-invert operator!");
    OV_CHECK(n >= 0, "Invalid size of the shift-invert operator!");
  }
  OvInt64 rows() const override { return static_cast<OvInt64>(m_n); }
  void Apply(const T* x, T* y) const override { m_op->Solve(x, m_n, y, m_n); }
  const OvInverseBaseCore<T, I>* host() const { return m_op; }

 private:
  const OvInverseBaseCore<T, I>* m_op;
  I m_n;
};

// y = (K - shift M)^-1 x through the host's SolveShifted, with the shift set before each use.
template <class T, class I>
class OvShiftedInvertOperator final : public OvLinearOperator<T> {
 public:
  OvShiftedInvertOperator(OvInverseBaseCore<T, I>* op, I n) : m_op(op), m_n(n), m_shift(T(0)) {
    OV_CHECK(op != nullptr, "Invalid nullptr of the shift-invert operator!");
    OV_CHECK(n >= 0, "Invalid size of the shift-invert operator!");
  }
  OvInt64 rows() const override { return static_cast<OvInt64>(m_n); }
  void Apply(const T* x, T* y) const override { m_op->SolveShifted(m_shift, x, m_n, y, m_n); }
  void SetShift(T shift) { m_shift = shift; }
  T Shift() const { return m_shift; }
  OvInverseBaseCore<T, I>* host() const { return m_op; }

 private:
  OvInverseBaseCore<T, I>* m_op;
  I m_n;
  T m_shift;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
