#ifndef OV_VIZUZARO_OVDENSEDIRECTCORE_H
#define OV_VIZUZARO_OVDENSEDIRECTCORE_H

// The dense direct shells: one core over an Eigen dense decomposition. What differs between the
// decompositions (square or rectangular input, the solution's length, the factors handed out) is
// in a traits class per decomposition; the core itself is written once.

#include <array>

#include "vizuzaro/ovsolvershell/ovshellcorei.h"
#include "vizuzaro/ovsolvershell/ovshellframe.h"

namespace ORVANE {
namespace Matrix {

template <class Decomp>
struct OvDenseDecompTraits;

// Rank-revealing and least-squares decompositions take rectangular matrices and solve for one
// value per column; the others need a square matrix. Provides says which factor copies exist;
// Copy writes one of them (on a computed decomposition).
template <>
struct OvDenseDecompTraits<Eigen::FullPivLU<Eigen::MatrixXd>> {
  static constexpr bool kSquare = false;
  static bool Provides(OvFactorCopy w) { return w == OvFactorCopy::LU; }
  template <class D>
  static void Copy(const D& d, OvFactorCopy, Eigen::MatrixXd& out) { out = d.matrixLU(); }
};

template <>
struct OvDenseDecompTraits<Eigen::PartialPivLU<Eigen::MatrixXd>> {
  static constexpr bool kSquare = true;
  static bool Provides(OvFactorCopy w) { return w == OvFactorCopy::LU; }
  template <class D>
  static void Copy(const D& d, OvFactorCopy, Eigen::MatrixXd& out) { out = d.matrixLU(); }
};

template <>
struct OvDenseDecompTraits<Eigen::HouseholderQR<Eigen::MatrixXd>> {
  static constexpr bool kSquare = false;
  static bool Provides(OvFactorCopy w) { return w == OvFactorCopy::QR; }
  template <class D>
  static void Copy(const D& d, OvFactorCopy, Eigen::MatrixXd& out) { out = d.matrixQR(); }
};

// The column-pivoting QR hands out its packed factor twice, as QR and as R, in two buffers.
template <>
struct OvDenseDecompTraits<Eigen::ColPivHouseholderQR<Eigen::MatrixXd>> {
  static constexpr bool kSquare = false;
  static bool Provides(OvFactorCopy w) { return w == OvFactorCopy::QR || w == OvFactorCopy::R; }
  template <class D>
  static void Copy(const D& d, OvFactorCopy w, Eigen::MatrixXd& out) {
    if (w == OvFactorCopy::QR)
      out = d.matrixQR();
    else
      out = d.matrixR();
  }
};

template <>
struct OvDenseDecompTraits<Eigen::FullPivHouseholderQR<Eigen::MatrixXd>> {
  static constexpr bool kSquare = false;
  static bool Provides(OvFactorCopy w) { return w == OvFactorCopy::QR || w == OvFactorCopy::Q; }
  template <class D>
  static void Copy(const D& d, OvFactorCopy w, Eigen::MatrixXd& out) {
    if (w == OvFactorCopy::QR)
      out = d.matrixQR();
    else
      out = d.matrixQ();
  }
};

// The Cholesky forms read the lower triangle only; their packed factor keeps the input's strict
// upper part, while L and U are the plain triangles (unit diagonal for LDLT, D only in the
// packed form).
template <>
struct OvDenseDecompTraits<Eigen::LLT<Eigen::MatrixXd, Eigen::Lower>> {
  static constexpr bool kSquare = true;
  static bool Provides(OvFactorCopy w) {
    return w == OvFactorCopy::LLT || w == OvFactorCopy::L || w == OvFactorCopy::U;
  }
  template <class D>
  static void Copy(const D& d, OvFactorCopy w, Eigen::MatrixXd& out) {
    if (w == OvFactorCopy::LLT)
      out = d.matrixLLT();
    else if (w == OvFactorCopy::L)
      out = d.matrixL();
    else
      out = d.matrixU();
  }
};

template <>
struct OvDenseDecompTraits<Eigen::LDLT<Eigen::MatrixXd, Eigen::Lower>> {
  static constexpr bool kSquare = true;
  static bool Provides(OvFactorCopy w) {
    return w == OvFactorCopy::LDLT || w == OvFactorCopy::L || w == OvFactorCopy::U;
  }
  template <class D>
  static void Copy(const D& d, OvFactorCopy w, Eigen::MatrixXd& out) {
    if (w == OvFactorCopy::LDLT) {
      out = d.matrixLDLT();
      return;
    }
    const Eigen::Index n = d.matrixLDLT().rows();
    Eigen::MatrixXd lower = Eigen::MatrixXd::Identity(n, n);
    lower.triangularView<Eigen::StrictlyLower>() = d.matrixLDLT().template triangularView<Eigen::StrictlyLower>();
    if (w == OvFactorCopy::L)
      out = lower;
    else
      out = lower.transpose();
  }
};

template <class Decomp, class Count, OvHandOver kSolveHandOver>
class OvDenseDirectCore : public OvDenseShellCoreI<double> {
  using Traits = OvDenseDecompTraits<Decomp>;

 public:
  explicit OvDenseDirectCore(int nThreads) : m_threads(OvStoreCount<Count>(nThreads)) {}

  void compute(const M& A) override { Factorize(OvReadDense(A)); }

  double* Solve(const M& A, const V& b) override {
    OvHandOverThreads(kSolveHandOver, m_threads);
    const OvDenseMap a = OvReadDense(A);
    const OvVectorMap rhs = OvReadVector(b);
    OvCheckRhs(rhs.size(), a.rows());
    Factorize(a);
    m_result = m_decomp.solve(rhs);
    return m_result.data();
  }

  double* Solve(const V& b) override {
    const OvVectorMap rhs = CheckedRhs(b);
    m_result = m_decomp.solve(rhs);
    return m_result.data();
  }

  OvDenseVector<double> OvSolve(const M& A, const V& b) override {
    const OvDenseMap a = OvReadDense(A);
    const OvVectorMap rhs = OvReadVector(b);
    OvCheckRhs(rhs.size(), a.rows());
    Factorize(a);
    return OvResultVector(m_decomp.solve(rhs));
  }

  OvDenseVector<double> OvSolve(const V& b) override {
    const OvVectorMap rhs = CheckedRhs(b);
    return OvResultVector(m_decomp.solve(rhs));
  }

  double* Factor(OvFactorCopy which) override {
    // A family without this factor answers null at once, computed or not.
    if (!Traits::Provides(which)) return nullptr;
    OvCheckComputed(m_computed);
    Eigen::MatrixXd& buffer = m_factors[static_cast<size_t>(which)];
    Traits::Copy(m_decomp, which, buffer);
    return buffer.data();
  }

 private:
  void Factorize(const OvDenseMap& a) {
    if (Traits::kSquare) OvCheckSquare(a.rows(), a.cols());
    m_decomp.compute(a);
    m_rows = a.rows();
    m_computed = true;
  }
  OvVectorMap CheckedRhs(const V& b) const {
    OvCheckComputed(m_computed);
    const OvVectorMap rhs = OvReadVector(b);
    OvCheckRhs(rhs.size(), m_rows);
    return rhs;
  }

  Decomp m_decomp;
  Eigen::VectorXd m_result;
  std::array<Eigen::MatrixXd, static_cast<size_t>(OvFactorCopy::Count)> m_factors;
  Count m_threads;
  Eigen::Index m_rows = 0;
  bool m_computed = false;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
