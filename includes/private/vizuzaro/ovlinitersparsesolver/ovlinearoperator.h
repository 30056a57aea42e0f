#ifndef OV_VIZUZARO_OVLINEAROPERATOR_H
#define OV_VIZUZARO_OVLINEAROPERATOR_H

// A square linear operator y = Op x on raw arrays of rows() values: what the Krylov solvers, the
// eigenvalue solvers and the constraint reduction multiply with. Adapters wrap the concrete
// sources (the host's OvMVBaseCore, a CSR core, a preconditioner's inverse), so that an algorithm
// is written once for every source.

#include <algorithm>

#include "OvLinSolverEnums.h"
#include "OvMVBaseCore.h"
#include "OvTypes.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcorei.h"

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

// A CSR core of n rows and n columns, multiplied as its MultVec does (y = 0, then y += A x). The
// sizes are checked once, with the product's own messages.
template <class T, class I>
class OvCsrOperator final : public OvLinearOperator<T> {
 public:
  using Csr = OvCSRMatrixCore<T, I>;
  using EigenVector = typename Csr::EigenVector;

  OvCsrOperator(const Csr& A, size_t n) : m_A(A), m_n(static_cast<Eigen::Index>(n)) {
    OV_CHECK(A.m_Matrix, "this->m_Matrix");
    OV_CHECK(static_cast<size_t>(A.cols()) == n && static_cast<size_t>(A.m_Matrix->cols()) == n,
             "The Matrix size does not match the vector size!");
    OV_CHECK(static_cast<size_t>(A.rows()) == n, "The two vector size does not match!");
  }
  OvInt64 rows() const override { return static_cast<OvInt64>(m_n); }
  void Apply(const T* x, T* y) const override {
    Eigen::Map<const EigenVector> xm(x, m_n);
    Eigen::Map<EigenVector> ym(y, m_n);
    ym.setZero();
    ym.noalias() += *m_A.m_Matrix * xm;
  }
  const Csr& matrix() const { return m_A; }

 private:
  const Csr& m_A;
  Eigen::Index m_n;
};

// y = M^-1 x for a preconditioner core, by its vector solve applied `times` times (at least once)
// with the same arguments. A code of 20 or above stops the repetitions; the last code stays
// readable through status(). Apply on raw arrays goes through two work vectors of the operator;
// Solve on vector cores goes directly.
template <class T, class I>
class OvPrecondInverseOperator final : public OvLinearOperator<T> {
 public:
  using Vec = OvVectorCore<T>;
  using Precond = OvLinSparsePrecondCoreI<T, I>;

  OvPrecondInverseOperator(Precond* precond, size_t n, int times = 1)
      : m_precond(precond), m_n(n), m_times(std::max(1, times)) {
    OV_CHECK(precond != nullptr, "Invalid nullptr of the preconditioner!");
  }
  OvInt64 rows() const override { return static_cast<OvInt64>(m_n); }
  void Apply(const T* x, T* y) const override {
    if (m_in.size() != m_n) {
      m_in = Vec(m_n);
      m_out = Vec(m_n);
    }
    std::copy(x, x + m_n, m_in.data());
    Solve(m_in, m_out);
    std::copy(m_out.data(), m_out.data() + m_n, y);
  }
  int Solve(const Vec& r, Vec& z) const {
    int code = OvStatus::Success;
    for (int k = 0; k < m_times; ++k) {
      code = m_precond->solve(r, z);
      if (code >= OvStatus::FirstError) break;
    }
    m_status = code;
    return code;
  }
  // The code of the last application (1 before any).
  int status() const { return m_status; }
  Precond* preconditioner() const { return m_precond; }

 private:
  Precond* m_precond;
  size_t m_n;
  int m_times;
  mutable int m_status = OvStatus::Success;
  mutable Vec m_in, m_out;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
