// UMFPACK behind the pardiso layer, with METIS ordering. UMFPACK takes CSC: the layer's CSR is
// transposed once at analysis (and, for the symmetric indefinite type, its upper triangle is
// mirrored into the full matrix, so that UMFPACK may pivot off a zero diagonal). The analysis
// keeps, for every CSC position, the index of the CSR value it takes.

#include <umfpack.h>

#include "platform/ovmkl_pardiso_backend.h"

namespace ovmkl {
namespace detail {
namespace {

int UmfpackError(int status, int otherwise) {
  switch (status) {
    case UMFPACK_OK:
      return kPardisoOk;
    case UMFPACK_ERROR_out_of_memory:
      return kPardisoNoMemory;
    case UMFPACK_WARNING_singular_matrix:
      return kPardisoZeroPivot;
    case UMFPACK_ERROR_ordering_failed:
      return kPardisoPreordering;
    case UMFPACK_ERROR_internal_error:
      return kPardisoInternal;
    case UMFPACK_ERROR_invalid_matrix:
    case UMFPACK_ERROR_n_nonpositive:
      return kPardisoInconsistent;
    default:
      return otherwise;
  }
}

class UmfpackEngine final : public PardisoEngine {
 public:
  UmfpackEngine(bool rowScaling, bool symmetricStrategy) {
    umfpack_di_defaults(m_control);
    m_control[UMFPACK_ORDERING] = UMFPACK_ORDERING_METIS;
    m_control[UMFPACK_SCALE] = rowScaling ? UMFPACK_SCALE_SUM : UMFPACK_SCALE_NONE;
    m_control[UMFPACK_STRATEGY] = symmetricStrategy ? UMFPACK_STRATEGY_SYMMETRIC : UMFPACK_STRATEGY_AUTO;
    m_control[UMFPACK_IRSTEP] = 0;  // the layer refines on its own residual
  }
  ~UmfpackEngine() override {
    FreeNumeric();
    if (m_symbolic) umfpack_di_free_symbolic(&m_symbolic);
  }

  int Analyse(const PardisoMatrix& A) override {
    BuildPattern(A);
    m_values.assign(m_rowIndex.size(), 0.0);
    const int status = umfpack_di_symbolic(m_n, m_n, m_colStart.data(), m_rowIndex.data(), nullptr,
                                           &m_symbolic, m_control, m_info);
    if (status != UMFPACK_OK) {
      m_symbolic = nullptr;
      return UmfpackError(status, kPardisoReordering);
    }
    m_workInt.resize(m_n);
    m_work.resize(5 * static_cast<size_t>(m_n));
    return kPardisoOk;
  }

  int Factorise(const PardisoMatrix& A) override {
    if (!m_symbolic) return kPardisoInconsistent;
    FreeNumeric();
    for (size_t p = 0; p < m_source.size(); ++p) m_values[p] = A.val[m_source[p]];
    const int status = umfpack_di_numeric(m_colStart.data(), m_rowIndex.data(), m_values.data(),
                                          m_symbolic, &m_numeric, m_control, m_info);
    if (status != UMFPACK_OK) {
      FreeNumeric();
      return UmfpackError(status, kPardisoInternal);
    }
    m_lnz = m_info[UMFPACK_LNZ] + m_info[UMFPACK_UNZ] - m_n;
    m_fl = m_info[UMFPACK_FLOPS];
    return kPardisoOk;
  }

  int Solve(const double* b, double* x) override {
    if (!m_numeric) return kPardisoInconsistent;
    const int status = umfpack_di_wsolve(UMFPACK_A, m_colStart.data(), m_rowIndex.data(),
                                         m_values.data(), x, b, m_numeric, m_control, m_info,
                                         m_workInt.data(), m_work.data());
    return UmfpackError(status, kPardisoInternal);
  }

  double FactorNonzeros() const override { return m_lnz; }
  double FactorFlops() const override { return m_fl; }

 private:
  // CSC of A (of the full symmetric matrix for an upper triangle), rows ascending in each
  // column: rows are visited in order, and a mirrored entry (j, i) of row i lands in column i
  // after the entries that rows above i put there.
  void BuildPattern(const PardisoMatrix& A) {
    m_n = A.n;
    m_colStart.assign(m_n + 1, 0);
    auto forEach = [&](auto&& visit) {
      for (int i = 0; i < m_n; ++i)
        for (int k = A.rowStart[i]; k < A.rowStart[i + 1]; ++k) {
          const int j = A.col[k];
          visit(i, j, k);
          if (A.upperSymmetric && j != i) visit(j, i, k);
        }
    };
    forEach([&](int, int j, int) { ++m_colStart[j + 1]; });
    for (int j = 0; j < m_n; ++j) m_colStart[j + 1] += m_colStart[j];
    m_rowIndex.resize(m_colStart[m_n]);
    m_source.resize(m_colStart[m_n]);
    std::vector<int> next(m_colStart.begin(), m_colStart.end() - 1);
    forEach([&](int i, int j, int k) {
      const int p = next[j]++;
      m_rowIndex[p] = i;
      m_source[p] = k;
    });
  }

  void FreeNumeric() {
    if (m_numeric) umfpack_di_free_numeric(&m_numeric);
    m_numeric = nullptr;
  }

  double m_control[UMFPACK_CONTROL];
  double m_info[UMFPACK_INFO];
  int m_n = 0;
  std::vector<int> m_colStart, m_rowIndex, m_source;
  std::vector<double> m_values;
  std::vector<int> m_workInt;
  std::vector<double> m_work;
  void* m_symbolic = nullptr;
  void* m_numeric = nullptr;
  double m_lnz = 0;
  double m_fl = 0;
};

}  // namespace

std::unique_ptr<PardisoEngine> MakeUmfpackEngine(bool rowScaling, bool symmetricStrategy) {
  return std::make_unique<UmfpackEngine>(rowScaling, symmetricStrategy);
}

}  // namespace detail
}  // namespace ovmkl
