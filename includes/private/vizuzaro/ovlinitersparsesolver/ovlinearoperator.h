#ifndef OV_VIZUZARO_OVLINEAROPERATOR_H
#define OV_VIZUZARO_OVLINEAROPERATOR_H

// A square linear operator y = Op x on raw arrays of rows() values: what the Krylov solvers, the
// eigenvalue solvers and the constraint reduction multiply with. Adapters wrap the concrete
// sources (the host's OvMVBaseCore, a CSR core, a preconditioner's inverse), so that an algorithm
// is written once for every source.

#include <omp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "OvLinSolverEnums.h"
#include "OvMVBaseCore.h"
#include "OvTypes.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "matrixlib/ovvectorcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"
#include "vizuzaro/ovlinitersparsesolver/ovparallelvector.h"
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

// The library's own product y = A x of a row-major CSR matrix (compressed or not), parallel over
// rows. Every row is summed in its stored order from 0, exactly as Eigen's sparse * dense product
// sums it, so that y is the same bit for bit at every thread count and equal to Eigen's product.
// The rows are cut into four parts per thread of about equal stored entries, once per operator
// and team size, and the parts handed out to whichever thread is free (on a machine shared with
// other work a fixed split waits for its slowest thread).
// From the second product on, a matrix whose consecutive rows share their columns (the unknowns
// of one node of a mesh) is multiplied a node at a time: the node's columns are read once, as
// runs of consecutive columns, for all its rows, each row keeping its own sum in its own order,
// and the values of a node a few ahead are prefetched (the rows' value streams side by side
// defeat the hardware's prefetch otherwise). That reads about a quarter of the index bytes and
// keeps several independent sums in flight. Matrices without such rows keep the plain row loop.
// Not for concurrent use of one kernel from several threads (the prepared form is built on a
// call).
template <class T, class I>
class OvCsrProductKernel {
 public:
  // Products of fewer stored entries than this run on one thread.
  static constexpr OvInt64 kParallelEntries = 20000;
  // Parts of about equal entries per thread, handed out one at a time to whichever thread is free.
  static constexpr int kPartsPerThread = 4;
  // At most this many rows form a node.
  static constexpr int kMaxNodeRows = 4;
  // The node whose values are asked for while a node is multiplied: this many ahead (on a
  // 3-D elasticity matrix, 3 nodes, about 6 KB, took 10 to 18 % off the product against the
  // next node, at 1 and at 8 threads).
  static constexpr OvInt64 kPrefetchNodes = 3;

  OvCsrProductKernel() = default;
  // outer: rows + 1 row starts; counts: the rows' entry counts of an uncompressed matrix, or null.
  OvCsrProductKernel(OvInt64 rows, const I* outer, const I* counts, const I* inner, const T* values)
      : m_rows(rows), m_outer(outer), m_counts(counts), m_inner(inner), m_values(values) {
    m_threads = Threads();
    m_split = Split(kPartsPerThread * m_threads);
  }

  OvInt64 rows() const { return m_rows; }

  // y = A x; x and y are distinct arrays.
  void Multiply(const T* x, T* y) const {
    if (m_rows <= 0) return;
    Prepare();
    const int threads = Threads();
    if (threads <= 1) {
      Rows(x, y, 0, m_rows);
      return;
    }
    std::vector<OvInt64> local;
    const std::vector<OvInt64>* split = &m_split;
    if (threads != m_threads) {
      local = Split(kPartsPerThread * threads);
      split = &local;
    }
    const std::vector<OvInt64>& s = *split;
    const int parts = static_cast<int>(s.size()) - 1;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int t = 0; t < parts; ++t) Rows(x, y, s[static_cast<size_t>(t)], s[static_cast<size_t>(t) + 1]);
  }

  // y = A x and returns y . w, the dot product as OvDot takes it (the same blocks and order);
  // each thread multiplies whole blocks of rows and takes their partials while they are in cache.
  T MultiplyDot(const T* x, T* y, const T* w) const {
    Prepare();
    const auto block = [&](Eigen::Index s, Eigen::Index l) {
      Rows(x, y, static_cast<OvInt64>(s), static_cast<OvInt64>(s + l));
      return OvSegment(static_cast<const T*>(y), s, l).dot(OvSegment(w, s, l));
    };
    // the team by the stored entries (a product is worth a region long before a vector pass is)
    return OvBlockedSum<T, OvBlockSchedule::Dynamic>(static_cast<Eigen::Index>(m_rows), block, Threads());
  }

  // The rows per node of the prepared form (0 while the plain row loop is used).
  double RowsPerNode() const {
    return m_nodes && m_nodes->count() > 0 ? static_cast<double>(m_rows) / static_cast<double>(m_nodes->count()) : 0.0;
  }

 private:
  // Nodes: node g spans rows [first[g], first[g + 1]) and reads the runs [runStart[g],
  // runStart[g + 1]), run r covering the columns runCol[r], ..., runCol[r] + runLength[r] - 1.
  struct Nodes {
    std::vector<OvInt64> first{0};
    std::vector<OvInt64> runStart{0};
    std::vector<I> runCol;
    std::vector<unsigned char> runLength;
    OvInt64 count() const { return static_cast<OvInt64>(first.size()) - 1; }
  };
  static constexpr int kMaxRun = 255;

  OvInt64 Begin(OvInt64 i) const { return static_cast<OvInt64>(m_outer[i]); }
  OvInt64 End(OvInt64 i) const {
    return m_counts ? static_cast<OvInt64>(m_outer[i]) + static_cast<OvInt64>(m_counts[i])
                    : static_cast<OvInt64>(m_outer[i + 1]);
  }
  OvInt64 Entries() const { return m_rows > 0 ? Begin(m_rows) - Begin(0) : 0; }

  // The team for one product: 1 for small matrices and inside a parallel region.
  int Threads() const {
    if (m_rows < 2 || Entries() < kParallelEntries || omp_in_parallel()) return 1;
    const int t = omp_get_max_threads();
    return static_cast<int>(std::min<OvInt64>(std::max(t, 1), m_rows));
  }

  // Row boundaries of `parts` parts of about equal stored entries (by the row starts, which
  // also bound the rows of an uncompressed matrix); some parts may be empty.
  std::vector<OvInt64> Split(int parts) const {
    std::vector<OvInt64> split(static_cast<size_t>(parts) + 1, m_rows);
    split[0] = 0;
    const OvInt64 first = m_rows > 0 ? Begin(0) : 0;
    const OvInt64 total = Entries();
    for (int t = 1; t < parts; ++t) {
      const OvInt64 target = first + total * t / parts;
      // the first row starting at or after the target
      OvInt64 lo = split[static_cast<size_t>(t) - 1], hi = m_rows;
      while (lo < hi) {
        const OvInt64 mid = lo + (hi - lo) / 2;
        if (Begin(mid) < target)
          lo = mid + 1;
        else
          hi = mid;
      }
      split[static_cast<size_t>(t)] = lo;
    }
    return split;
  }

  // Builds the node form on the second product (a single product, such as a residual, does not
  // pay for it), or decides that the plain loop stays.
  void Prepare() const {
    if (m_prepared || ++m_products < 2) return;
    m_prepared = true;
    m_nodes = BuildNodes();
  }

  bool SameColumns(OvInt64 a, OvInt64 b) const {
    const OvInt64 length = End(a) - Begin(a);
    return End(b) - Begin(b) == length && std::equal(m_inner + Begin(a), m_inner + End(a), m_inner + Begin(b));
  }

  // Nodes of up to kMaxNodeRows consecutive rows with the same columns, never across a block of
  // the blocked reductions (MultiplyDot multiplies whole blocks); null where nodes average fewer
  // than one and a half rows or the runs would not save half the index bytes.
  std::shared_ptr<const Nodes> BuildNodes() const {
    auto nodes = std::make_shared<Nodes>();
    OvInt64 i = 0;
    while (i < m_rows) {
      OvInt64 end = i + 1;
      while (end < m_rows && end - i < kMaxNodeRows && end % kOvVectorBlock != 0 && SameColumns(i, end)) ++end;
      nodes->first.push_back(end);
      i = end;
    }
    if (3 * nodes->count() > 2 * m_rows) return nullptr;
    // The runs of each node's first row, in one pass: run r starts at column runCol[r] and
    // covers runLength[r] consecutive columns.
    OvInt64 firstEntries = 0;
    for (OvInt64 g = 0; g < nodes->count(); ++g) {
      const OvInt64 row = nodes->first[static_cast<size_t>(g)];
      firstEntries += End(row) - Begin(row);
    }
    nodes->runCol.reserve(static_cast<size_t>(firstEntries));
    nodes->runLength.reserve(static_cast<size_t>(firstEntries));
    nodes->runStart.reserve(nodes->first.size());
    for (OvInt64 g = 0; g < nodes->count(); ++g) {
      const OvInt64 row = nodes->first[static_cast<size_t>(g)];
      for (OvInt64 k = Begin(row), e = End(row); k < e;) {
        const OvInt64 c0 = static_cast<OvInt64>(m_inner[k]);
        OvInt64 length = 1;
        while (k + length < e && length < kMaxRun && static_cast<OvInt64>(m_inner[k + length]) == c0 + length) ++length;
        nodes->runCol.push_back(m_inner[k]);
        nodes->runLength.push_back(static_cast<unsigned char>(length));
        k += length;
      }
      nodes->runStart.push_back(static_cast<OvInt64>(nodes->runCol.size()));
    }
    const OvInt64 runs = static_cast<OvInt64>(nodes->runCol.size());
    if (2 * runs * static_cast<OvInt64>(sizeof(I) + 1) > Entries() * static_cast<OvInt64>(sizeof(I))) return nullptr;
    nodes->runCol.shrink_to_fit();
    nodes->runLength.shrink_to_fit();
    return nodes;
  }

  void Rows(const T* x, T* y, OvInt64 first, OvInt64 last) const {
    if (!m_nodes) {
      PlainRows(x, y, first, last);
      return;
    }
    const Nodes& nodes = *m_nodes;
    // the first node starting at or after `first`; rows before it (a part boundary inside a
    // node) and after the last whole node go through the plain loop
    OvInt64 g = static_cast<OvInt64>(std::lower_bound(nodes.first.begin(), nodes.first.end(), first) - nodes.first.begin());
    const OvInt64 count = nodes.count();
    const OvInt64 lead = std::min(nodes.first[static_cast<size_t>(g)], last);
    PlainRows(x, y, first, lead);
    OvInt64 row = lead;
    for (; g < count && nodes.first[static_cast<size_t>(g) + 1] <= last; ++g) {
      const OvInt64 next = nodes.first[static_cast<size_t>(g) + 1];
      if (g + kPrefetchNodes < count) {
        // the values of the node kPrefetchNodes ahead, from its first row's start to its last
        // row's end (written here: g++ drops a call to a function that only prefetches, taking
        // it for pure)
        const OvInt64 ahead = nodes.first[static_cast<size_t>(g) + kPrefetchNodes];
        const char* p = reinterpret_cast<const char*>(m_values + Begin(ahead));
        const OvInt64 bytes =
            (End(nodes.first[static_cast<size_t>(g) + kPrefetchNodes + 1] - 1) - Begin(ahead)) * static_cast<OvInt64>(sizeof(T));
        for (OvInt64 b = 0; b < bytes; b += 64) __builtin_prefetch(p + b, 0, 0);
      }
      switch (next - row) {
        case 1: NodeRows<1>(nodes, g, x, y); break;
        case 2: NodeRows<2>(nodes, g, x, y); break;
        case 3: NodeRows<3>(nodes, g, x, y); break;
        default: NodeRows<4>(nodes, g, x, y); break;
      }
      row = next;
    }
    PlainRows(x, y, row, last);
  }

  void PlainRows(const T* x, T* y, OvInt64 first, OvInt64 last) const {
    const I* inner = m_inner;
    const T* val = m_values;
    for (OvInt64 i = first; i < last; ++i) {
      T sum(0);
      for (OvInt64 k = Begin(i), e = End(i); k < e; ++k) sum += val[k] * x[inner[k]];
      y[i] = sum;
    }
  }

  // The S rows of node g, each summed from 0 over its values in stored order (the rows written
  // out, which the compiler keeps in registers).
  template <int S>
  void NodeRows(const Nodes& nodes, OvInt64 g, const T* x, T* y) const {
    const OvInt64 row = nodes.first[static_cast<size_t>(g)];
    const T* v0 = m_values + Begin(row);
    const T* v1 = S > 1 ? m_values + Begin(row + 1) : v0;
    const T* v2 = S > 2 ? m_values + Begin(row + 2) : v0;
    const T* v3 = S > 3 ? m_values + Begin(row + 3) : v0;
    T s0(0), s1(0), s2(0), s3(0);
    const I* runCol = nodes.runCol.data();
    const unsigned char* runLength = nodes.runLength.data();
    const OvInt64 e = nodes.runStart[static_cast<size_t>(g) + 1];
    for (OvInt64 r = nodes.runStart[static_cast<size_t>(g)]; r < e; ++r) {
      const T* xr = x + runCol[r];
      const int L = runLength[r];
      for (int q = 0; q < L; ++q) {
        const T xq = xr[q];
        s0 += v0[q] * xq;
        if (S > 1) s1 += v1[q] * xq;
        if (S > 2) s2 += v2[q] * xq;
        if (S > 3) s3 += v3[q] * xq;
      }
      v0 += L;
      if (S > 1) v1 += L;
      if (S > 2) v2 += L;
      if (S > 3) v3 += L;
    }
    y[row] = s0;
    if (S > 1) y[row + 1] = s1;
    if (S > 2) y[row + 2] = s2;
    if (S > 3) y[row + 3] = s3;
  }

  OvInt64 m_rows = 0;
  const I* m_outer = nullptr;
  const I* m_counts = nullptr;
  const I* m_inner = nullptr;
  const T* m_values = nullptr;
  int m_threads = 1;
  std::vector<OvInt64> m_split{0, 0};
  mutable int m_products = 0;
  mutable bool m_prepared = false;
  mutable std::shared_ptr<const Nodes> m_nodes;
};

// A CSR core of n rows and n columns, multiplied as its MultVec does (y = A x, each row summed
// from 0 in stored order). The sizes are checked once, with the product's own messages; the
// matrix must not change while the operator is in use.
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
    const auto& M = *A.m_Matrix;
    m_kernel = OvCsrProductKernel<T, I>(static_cast<OvInt64>(M.rows()), M.outerIndexPtr(), M.innerNonZeroPtr(),
                                        M.innerIndexPtr(), M.valuePtr());
  }
  OvInt64 rows() const override { return static_cast<OvInt64>(m_n); }
  void Apply(const T* x, T* y) const override { m_kernel.Multiply(x, y); }
  // y = A x and y . w in one pass (see OvCsrProductKernel::MultiplyDot).
  T ApplyDot(const T* x, T* y, const T* w) const { return m_kernel.MultiplyDot(x, y, w); }
  const Csr& matrix() const { return m_A; }
  // The rows per node of the product's prepared form (0 for the plain row loop).
  double RowsPerNode() const { return m_kernel.RowsPerNode(); }

 private:
  const Csr& m_A;
  Eigen::Index m_n;
  OvCsrProductKernel<T, I> m_kernel;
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
