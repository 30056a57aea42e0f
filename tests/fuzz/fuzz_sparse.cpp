// Fuzz target: the sparse matrices built from raw host arrays (CSR, CSC, the triplet list, the
// COO matrix and the dictionary-of-keys core) and their conversions. Arrays are as long as the
// sizes they come with claim (the one contract no check can test); every other property (counts,
// starts, indices, bases, null arrays, values) is the fuzzer's. A refused input must leave the
// object as it was; an accepted one must give consistent storage.
#include <climits>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "OvCOOMatrix.h"
#include "OvCOOVector.h"
#include "OvCSCMatrix.h"
#include "OvCSRMatrix.h"
#include "OvDenseVector.h"
#include "fuzz_input.h"
#include "matrixlib/ovcscmatrixcore.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "matrixlib/ovdokmatrixcore.h"

using namespace ORVANE::Matrix;

namespace {

using Csr = OvCSRMatrix<double, int>;
using Csc = OvCSCMatrix<double, int>;
using IntCsc = OvCSCMatrix<OvInt64, OvInt64>;

// Compressed arrays as a host might pass them: rows + 1 starts and `nnz` entries, each part
// either well formed or perturbed.
struct HostArrays {
  int outerCount = 0, innerCount = 0;
  std::vector<int> outer, inner;
  std::vector<double> values;
  bool nullInner = false, nullValues = false, nullOuter = false;

  const int* Outer() const { return nullOuter ? nullptr : outer.data(); }
  const int* Inner() const { return nullInner ? nullptr : inner.data(); }
  const double* Values() const { return nullValues ? nullptr : values.data(); }
  int Nnz() const { return static_cast<int>(inner.size()); }
};

HostArrays MakeArrays(ovfuzz::Input& in, int outerCount, int innerCount) {
  HostArrays a;
  a.outerCount = outerCount;
  a.innerCount = innerCount;
  const int nnz = static_cast<int>(in.Range(0, 12));
  a.inner.resize(static_cast<size_t>(nnz));
  a.values.resize(static_cast<size_t>(nnz));
  a.outer.resize(static_cast<size_t>(outerCount) + 1);
  const int base = in.Range(0, 7) == 0 ? 1 : 0;  // sometimes one-based, as hosts get wrong
  const bool sorted = in.Range(0, 3) != 0;
  int at = 0;
  for (int j = 0; j <= outerCount; ++j) {
    if (sorted) {
      a.outer[static_cast<size_t>(j)] = at + base;
      at = static_cast<int>(std::min<long long>(nnz, at + in.Range(0, 3)));
    } else {
      a.outer[static_cast<size_t>(j)] = static_cast<int>(in.Index(0, nnz));
    }
  }
  if (sorted && outerCount >= 0) a.outer.back() = static_cast<int>(in.Bool() ? nnz : at) + base;
  for (int k = 0; k < nnz; ++k) {
    a.inner[static_cast<size_t>(k)] =
        in.Range(0, 5) == 0 ? static_cast<int>(in.Index(0, innerCount)) : static_cast<int>(in.Range(0, innerCount)) + base - 1;
    a.values[static_cast<size_t>(k)] = in.Value();
  }
  if (sorted) {  // ascending within each vector, so that well-formed arrays occur often
    for (int j = 0; j < outerCount; ++j) {
      const long long b = a.outer[static_cast<size_t>(j)] - base, e = a.outer[static_cast<size_t>(j) + 1] - base;
      if (b >= 0 && e <= nnz && b <= e)
        std::sort(a.inner.begin() + b, a.inner.begin() + e);
    }
  }
  const std::uint8_t nulls = in.Byte();
  a.nullOuter = (nulls & 0x70) == 0x70;
  a.nullInner = (nulls & 0x0f) == 0x01;
  a.nullValues = (nulls & 0x0f) == 0x02;
  return a;
}

// Compressed storage is well formed: starts from 0, never decreasing, indices ascending and in
// range within each vector.
template <class M>
void ExpectWellFormed(const M& handle, OvUInt64 outerCount, OvUInt64 innerCount) {
  M copy(handle);  // a copy is compressed
  const auto* outer = copy.outerIndexPtr();
  const auto* inner = copy.innerIndexPtr();
  if (outer[0] != 0) ovfuzz::Finding("compressed storage does not start at 0");
  for (OvUInt64 j = 0; j < outerCount; ++j) {
    if (outer[j + 1] < outer[j]) ovfuzz::Finding("compressed starts decrease");
    for (auto k = outer[j]; k < outer[j + 1]; ++k) {
      if (inner[k] < 0 || static_cast<OvUInt64>(inner[k]) >= innerCount) ovfuzz::Finding("stored index out of range");
      if (k > outer[j] && inner[k] <= inner[k - 1]) ovfuzz::Finding("stored indices not ascending");
    }
  }
  if (static_cast<OvUInt64>(outer[outerCount]) != copy.nonZeros()) ovfuzz::Finding("entry count differs from the starts");
}

// The CSR matrix of a CSC matrix, through the cores (the conversion the CSR handle's constructor
// makes; the cores are built here, so the target does not depend on how a compiler exports
// that one constructor's explicit instantiation).
Csr ToCsr(const Csc& m) { return Csr(ORVANE::Matrix::OvCSRMatrixCore<double, int>(*m.pimpl->core)); }

std::vector<double> Dense(const Csr& m) {
  std::vector<double> d;
  for (OvUInt64 r = 0; r < m.rows(); ++r)
    for (OvUInt64 c = 0; c < m.cols(); ++c) d.push_back(m.Coeff(r, c));
  return d;
}

void SameOrFinding(const std::vector<double>& a, const std::vector<double>& b, const char* what) {
  if (a.size() != b.size()) ovfuzz::Finding(what);
  for (size_t k = 0; k < a.size(); ++k)
    if (!(a[k] == b[k]) && !(a[k] != a[k] && b[k] != b[k])) ovfuzz::Finding(what);
}

// The counts a host passes (small, negative or far beyond int) and the array extents they allow:
// the given count when it is small, otherwise none.
struct Dims {
  long long rows, cols;
  int r, c;
};

Dims ReadDims(ovfuzz::Input& in) {
  Dims d;
  d.rows = in.Count(6);
  d.cols = in.Count(6);
  d.r = d.rows >= 0 && d.rows <= 6 ? static_cast<int>(d.rows) : 0;
  d.c = d.cols >= 0 && d.cols <= 6 ? static_cast<int>(d.cols) : 0;
  return d;
}

void FuzzCsr(ovfuzz::Input& in) {
  const Dims d = ReadDims(in);
  const long long rows = d.rows, cols = d.cols;
  HostArrays a = MakeArrays(in, d.r, d.c);
  Csr m(2, 2);
  m.CoeffReff(1, 0) = 5;
  const std::vector<double> before = Dense(m);
  const bool refused = ovfuzz::Refused([&] {
    Csr built(static_cast<int>(rows), static_cast<int>(cols), a.Nnz(), a.Outer(), a.Inner(), a.Values());
    ExpectWellFormed(built, built.rows(), built.cols());
    m = built;
  });
  if (refused) SameOrFinding(before, Dense(m), "a refused CSR build changed the target");
  ExpectWellFormed(m, m.rows(), m.cols());

  // Insertions (some at stored positions), then the matrix, a copy and the transpose agree.
  for (int k = in.Range(0, 4); k > 0; --k) {
    const OvUInt64 i = static_cast<OvUInt64>(in.Index(0, static_cast<long long>(m.rows()) - 1));
    const OvUInt64 j = static_cast<OvUInt64>(in.Index(0, static_cast<long long>(m.cols()) - 1));
    const std::vector<double> held = Dense(m);
    if (ovfuzz::Refused([&] { m.Insert(i, j) = 7; }))
      SameOrFinding(held, Dense(m), "a refused Insert changed the matrix");
  }
  ExpectWellFormed(m, m.rows(), m.cols());
  Csr copy(m);
  SameOrFinding(Dense(m), Dense(copy), "a copy differs from its source");
  { ovfuzz::QuietCout quiet; m.Print(3); }

  // Conversions to CSC and back.
  Csc csc(m);
  ExpectWellFormed(csc, csc.cols(), csc.rows());
  Csr back(ToCsr(csc));
  SameOrFinding(Dense(m), Dense(back), "CSR -> CSC -> CSR changed the matrix");

  // The symmetric matrix of one triangle, with indices near the limits and base 0 or 1.
  std::vector<double> vals;
  std::vector<int> ri, ci;
  const int n = static_cast<int>(in.Range(0, 6));
  for (int k = 0; k < n; ++k) {
    ri.push_back(static_cast<int>(in.Index(-1, 4)));
    ci.push_back(static_cast<int>(in.Index(-1, 4)));
    vals.push_back(in.Value());
  }
  const int start = static_cast<int>(in.Range(0, 2));
  const OvUInt64 sr = static_cast<OvUInt64>(in.Range(0, 4)), sc = static_cast<OvUInt64>(in.Range(0, 4));
  ovfuzz::Refused([&] {
    m.SetFromUpperTriangleCOO(vals, ri, ci, sr, sc, start);
    ExpectWellFormed(m, m.rows(), m.cols());
  });
  ovfuzz::Refused([&] {
    csc.SetFromUpperTriangleCOO(vals, ri, ci, sr, sc, start);
    ExpectWellFormed(csc, csc.cols(), csc.rows());
  });
}

void FuzzCsc(ovfuzz::Input& in) {
  const Dims d = ReadDims(in);
  const long long rows = d.rows, cols = d.cols;
  HostArrays a = MakeArrays(in, d.c, d.r);
  Csc m(2, 2);
  ovfuzz::Refused([&] {
    Csc built(static_cast<OvUInt64>(rows), static_cast<OvUInt64>(cols), static_cast<OvUInt64>(a.Nnz()),
              a.Outer(), a.Inner(), a.Values());
    ExpectWellFormed(built, built.cols(), built.rows());
    m = built;
  });
  // Mode changes and reservations, some with negative or short counts.
  for (int k = in.Range(0, 5); k > 0; --k) {
    switch (in.Range(0, 4)) {
      case 0: ovfuzz::Refused([&] { m.Uncompressed(); }); break;
      case 1: ovfuzz::Refused([&] { m.makeCompressed(); }); break;
      case 2: {
        std::vector<int> sizes(static_cast<size_t>(in.Range(0, 7)));
        for (int& s : sizes) {  // negative or small (a reservation of 2^31 entries is valid)
          const long long v = in.Index(-2, 3);
          s = static_cast<int>(v > 3 ? 3 : v);
        }
        ovfuzz::Refused([&] { m.Reserve(sizes); });
        break;
      }
      case 3: {
        const OvUInt64 i = static_cast<OvUInt64>(in.Index(0, static_cast<long long>(m.rows()) - 1));
        const OvUInt64 j = static_cast<OvUInt64>(in.Index(0, static_cast<long long>(m.cols()) - 1));
        ovfuzz::Refused([&] { m.Insert(i, j) = 3; });
        break;
      }
      default: {
        const OvUInt64 i = static_cast<OvUInt64>(in.Index(0, static_cast<long long>(m.rows()) - 1));
        const OvUInt64 j = static_cast<OvUInt64>(in.Index(0, static_cast<long long>(m.cols()) - 1));
        ovfuzz::Refused([&] { m.CoeffReff(i, j) += 1; });
      }
    }
  }
  ExpectWellFormed(m, m.cols(), m.rows());
  { ovfuzz::QuietCout quiet; m.Print(2); }
  Csr csr(ToCsr(m));
  ExpectWellFormed(csr, csr.rows(), csr.cols());
}

// The integer instance: sums, products and norms either fit the value type or are refused (the
// sanitizer reports any signed overflow that slips through).
void FuzzIntegerCsc(ovfuzz::Input& in) {
  auto make = [&](int rows, int cols) {
    IntCsc m(static_cast<OvInt64>(rows), static_cast<OvInt64>(cols));
    for (int k = in.Range(0, 6); k > 0; --k) {
      const OvUInt64 i = static_cast<OvUInt64>(in.Range(0, rows - 1));
      const OvUInt64 j = static_cast<OvUInt64>(in.Range(0, cols - 1));
      const OvInt64 v = in.Bool() ? in.Raw<OvInt64>() : in.Range(-9, 9);
      m.CoeffReff(i, j) = v;
    }
    return m;
  };
  const int n = static_cast<int>(in.Range(1, 3));
  IntCsc a = make(n, n), b = make(n, n);
  const OvInt64 s = in.Bool() ? in.Raw<OvInt64>() : in.Range(-3, 3);
  ovfuzz::Refused([&] { a + b; });
  ovfuzz::Refused([&] { a - b; });
  ovfuzz::Refused([&] { a * s; });
  ovfuzz::Refused([&] { a / s; });
  ovfuzz::Refused([&] { a.MultMat(b); });
  ovfuzz::Refused([&] { a.Sum(); });
  ovfuzz::Refused([&] { a.Norm(); });
  OvDenseVector<OvInt64> x(static_cast<OvUInt64>(n));
  for (OvUInt64 k = 0; k < x.size(); ++k) x[k] = in.Bool() ? in.Raw<OvInt64>() : in.Range(-3, 3);
  ovfuzz::Refused([&] { a.MultVec(x); });
  ovfuzz::Refused([&] { a += b; });
  ovfuzz::Refused([&] { a -= b; });
}

void FuzzCooVector(ovfuzz::Input& in) {
  const int base = static_cast<int>(in.Range(0, 1));
  const long long rows = in.Count(5), cols = in.Count(5);
  std::vector<COOEntry<double, int>> entries;
  for (int k = in.Range(0, 8); k > 0; --k)
    entries.push_back({static_cast<int>(in.Index(-1, 5)), static_cast<int>(in.Index(-1, 5)), in.Value()});
  const long long nnz = in.Range(0, 3) == 0 ? in.Count(10) : static_cast<long long>(entries.size());
  ovfuzz::Refused([&] {
    OvCOOVector<double, int> list(entries, static_cast<int>(rows), static_cast<int>(cols),
                                  static_cast<int>(nnz), base);
    for (int k = in.Range(0, 3); k > 0; --k)
      list.PushBack({static_cast<int>(in.Index(-1, 5)), static_cast<int>(in.Index(-1, 5)), in.Value()});
    std::vector<int> rs, ci;
    std::vector<double> v;
    const int outBase = in.Range(0, 5) == 0 ? static_cast<int>(in.Index(-2, 2)) : static_cast<int>(in.Range(0, 1));
    list.COO2CSR(outBase, rs, ci, v);
    if (outBase == 0) {  // zero-based arrays build a CSR matrix as they are
      Csr m(list.Rows(), list.Cols(), static_cast<int>(v.size()), rs.data(), ci.data(), v.data());
      ExpectWellFormed(m, m.rows(), m.cols());
    }
  });
  ovfuzz::Refused([&] {
    // Counts either small or negative (a row count of 2^31 is valid and would allocate 16 GB).
    auto wideCount = [](long long n) { return static_cast<OvUInt64>(n > 6 ? 6 : n); };
    OvCOOVector<double, OvUInt64> wide(wideCount(rows), wideCount(cols), base);
    for (const auto& e : entries)
      wide.PushBack({static_cast<OvUInt64>(static_cast<long long>(e.row)), static_cast<OvUInt64>(static_cast<long long>(e.col)), e.value});
    std::vector<OvUInt64> rs, ci;
    std::vector<double> v;
    wide.COO2CSR(static_cast<int>(in.Range(0, 1)), rs, ci, v);
  });
}

void FuzzCooMatrix(ovfuzz::Input& in) {
  const long long rows = in.Count(5), cols = in.Count(5);
  const int n = static_cast<int>(in.Range(0, 8));
  std::vector<int> ri(static_cast<size_t>(n)), ci(static_cast<size_t>(n));
  std::vector<double> v(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    ri[static_cast<size_t>(k)] = static_cast<int>(in.Index(0, 5));
    ci[static_cast<size_t>(k)] = static_cast<int>(in.Index(0, 5));
    v[static_cast<size_t>(k)] = in.Value();
  }
  OvCOOMatrix<double, int> coo;
  if (ovfuzz::Refused([&] {
        coo.SetFromVectors(n ? ri.data() : nullptr, n ? ci.data() : nullptr, n ? v.data() : nullptr,
                           static_cast<OvUInt64>(rows), static_cast<OvUInt64>(cols), static_cast<OvUInt64>(n));
      }))
    return;
  Csr csr(1, 1);
  Csc csc(1, 1);
  ovfuzz::Refused([&] {
    coo.COO2CSR(csr);
    ExpectWellFormed(csr, csr.rows(), csr.cols());
  });
  ovfuzz::Refused([&] {
    coo.COO2CSC(csc);
    ExpectWellFormed(csc, csc.cols(), csc.rows());
  });
  ovfuzz::Refused([&] { coo.LowerCOO2FullEigenCSR(csr); });
  int* rs = nullptr;
  int* cs = nullptr;
  double* vs = nullptr;
  if (!ovfuzz::Refused([&] { coo.COO2CSR(&rs, &cs, &vs); })) {
    delete[] rs;
    delete[] cs;
    delete[] vs;
  }
  ovfuzz::QuietCout quiet;
  ovfuzz::Refused([&] {
    coo.printBlock(static_cast<int>(in.Index(0, 3)), static_cast<int>(in.Index(0, 3)),
                   static_cast<int>(in.Range(0, 3)), static_cast<int>(in.Range(0, 3)));
  });
  ovfuzz::Refused([&] { coo.resize(static_cast<OvUInt64>(in.Count(10))); });
}

void FuzzDok(ovfuzz::Input& in) {
  const int rows = static_cast<int>(in.Range(0, 5)), cols = static_cast<int>(in.Range(0, 5));
  HostArrays csr = MakeArrays(in, rows, cols);
  HostArrays csc = MakeArrays(in, cols, rows);
  const size_t nnz = static_cast<size_t>(std::min(csr.Nnz(), csc.Nnz()));
  OvDOKMatrixCore<double, int> dok;
  if (ovfuzz::Refused([&] {
        dok.SetFromCSRCSC(csr.Outer(), csr.Inner(), csc.Inner(), csc.Outer(), csr.Values(),
                          static_cast<size_t>(rows), static_cast<size_t>(cols), nnz);
      })) {
    if (dok.ifInitialized() || dok.rows() != 0) ovfuzz::Finding("a refused DOK fill changed the core");
    return;
  }
  std::vector<double> rhs(in.Bool() ? static_cast<size_t>(rows) : 0, 1.0);
  for (int k = in.Range(0, 6); k > 0; --k) {
    if (in.Bool()) {
      ovfuzz::Refused([&] {
        dok.EliminateRow(static_cast<size_t>(in.Index(0, cols)), static_cast<size_t>(in.Index(0, rows)),
                         static_cast<size_t>(in.Index(0, rows)), 1e-12, rhs);
      });
    } else {
      ovfuzz::Refused([&] { dok.RemoveEntry(static_cast<int>(in.Index(0, rows)), static_cast<int>(in.Index(0, cols))); });
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovfuzz::Input in(data, size);
  switch (in.Range(0, 6)) {
    case 0: FuzzCsr(in); break;
    case 1: FuzzCsc(in); break;
    case 2: FuzzIntegerCsc(in); break;
    case 3: FuzzCooVector(in); break;
    case 4: FuzzCooMatrix(in); break;
    case 5: FuzzDok(in); break;
    default: FuzzCsr(in); FuzzCsc(in);
  }
  return 0;
}
