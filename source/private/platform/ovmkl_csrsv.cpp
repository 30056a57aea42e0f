// The triangular-solve part of the MKL layer: lower or upper, unit or non-unit diagonal,
// zero-based CSR with rows in any column order.

#include "platform/ovmkl_csrsv.h"

#include "platform/ovcheck.h"

namespace ovmkl {
namespace {

bool IsLetter(const char* text, char upper) {
  return text[0] == upper || text[0] == upper - 'A' + 'a';
}

// Every entry read by the solve must lie inside the m x m matrix. The column test of a row has
// no early exit, so that it compiles to a branch-free (vectorised) pass.
bool ValidRows(MKL_INT m, const MKL_INT* indx, const MKL_INT* pntrb, const MKL_INT* pntre) {
  const unsigned int size = static_cast<unsigned int>(m);
  for (MKL_INT i = 0; i < m; ++i) {
    if (pntrb[i] < 0 || pntre[i] < pntrb[i]) return false;
    bool inside = true;
    for (MKL_INT p = pntrb[i]; p < pntre[i]; ++p) inside &= static_cast<unsigned int>(indx[p]) < size;
    if (!inside) return false;
  }
  return true;
}

// Row i of the triangle: y_i = (x_i - sum of the off-diagonal entries of the triangle times y)
// divided by the pivot (1 for a unit diagonal). x_i is read before y_i is written. The triangle
// and the diagonal kind are template arguments, so that each entry costs one test of its column
// against the row's two bounds. A lower row is summed from its first stored entry to its last,
// an upper row from its last to its first: with ascending columns both end at the diagonal, so
// the values solved last (those of the row's own node) enter the sum last and the rest of the
// sum need not wait for them.
template <bool lower, bool unit>
inline double SolveRow(MKL_INT i, const double* val, const MKL_INT* indx, MKL_INT begin, MKL_INT end,
                       const double* x, const double* y) {
  double sum = 0.0;
  double pivot = 0.0;
  for (MKL_INT e = begin; e < end; ++e) {
    const MKL_INT p = lower ? e : end - 1 - (e - begin);
    const MKL_INT j = indx[p];
    if (lower ? j < i : j > i)
      sum += val[p] * y[j];
    else if (!unit && j == i)
      pivot += val[p];
  }
  const double r = x[i] - sum;
  return unit ? r : r / pivot;
}

template <bool lower, bool unit>
void Solve(MKL_INT n, const double* val, const MKL_INT* indx, const MKL_INT* pntrb, const MKL_INT* pntre,
           const double* x, double* y) {
  if (lower) {
    for (MKL_INT i = 0; i < n; ++i) y[i] = SolveRow<lower, unit>(i, val, indx, pntrb[i], pntre[i], x, y);
  } else {
    for (MKL_INT i = n - 1; i >= 0; --i) y[i] = SolveRow<lower, unit>(i, val, indx, pntrb[i], pntre[i], x, y);
  }
}

}  // namespace

void mkl_dcsrsv(const char* transa, const MKL_INT* m, const double* alpha, const char* matdescra,
                const double* val, const MKL_INT* indx, const MKL_INT* pntrb, const MKL_INT* pntre,
                const double* x, double* y) {
  OV_CHECK(transa && m && alpha && matdescra, "csrsv: null argument");
  OV_CHECK(IsLetter(transa, 'N'), "csrsv: only transa 'N' is supported");
  OV_CHECK(*alpha == 1.0, "csrsv: only alpha = 1 is supported");
  OV_CHECK(IsLetter(matdescra, 'T'), "csrsv: only a triangular matrix (matdescra[0] 'T') is supported");
  const bool lower = IsLetter(matdescra + 1, 'L');
  OV_CHECK(lower || IsLetter(matdescra + 1, 'U'), "csrsv: matdescra[1] must be 'L' or 'U'");
  const bool unit = IsLetter(matdescra + 2, 'U');
  OV_CHECK(unit || IsLetter(matdescra + 2, 'N'), "csrsv: matdescra[2] must be 'U' or 'N'");
  OV_CHECK(IsLetter(matdescra + 3, 'C'), "csrsv: only zero-based indexing (matdescra[3] 'C') is supported");
  OV_CHECK(*m >= 0, "csrsv: invalid size");
  const MKL_INT n = *m;
  if (n == 0) return;
  OV_CHECK(val && indx && pntrb && pntre && x && y, "csrsv: null argument");
  OV_CHECK(ValidRows(n, indx, pntrb, pntre), "csrsv: an entry lies outside the matrix");

  if (lower)
    unit ? Solve<true, true>(n, val, indx, pntrb, pntre, x, y) : Solve<true, false>(n, val, indx, pntrb, pntre, x, y);
  else
    unit ? Solve<false, true>(n, val, indx, pntrb, pntre, x, y) : Solve<false, false>(n, val, indx, pntrb, pntre, x, y);
}

}  // namespace ovmkl
