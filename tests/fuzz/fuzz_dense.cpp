// Fuzz target: the dense vector and matrix operations that take host indices, offsets and sizes
// (rows, columns, segments, reorderings, raw arrays). Indices and sizes come from the fuzzer, at
// the edges and far beyond; every call either does what it says inside the object or is refused,
// and nothing is read or written outside the storage (the sanitizers watch).
#include <cstdint>
#include <vector>

#include "OvDenseMatrix.h"
#include "OvDenseVector.h"
#include "fuzz_input.h"
#include "matrixlib/ovdensematrixcore.h"
#include "matrixlib/ovvectorcore.h"

using namespace ORVANE::Matrix;

namespace {

using V = OvDenseVector<double>;
using M = OvDenseMatrix<double>;

// An index or offset: small, at the edge, or far out (2^62, and values that are negative as a
// signed index).
OvUInt64 Offset(ovfuzz::Input& in, OvUInt64 size) {
  // Six of the ten selector values lead to a small index, so that many calls get past the range
  // checks and work on real data.
  switch (in.Range(0, 9)) {
    // 2^62 times the 8 bytes of a double is 2^65, which wraps to 0 in 64 bits. A bound computed in
    // bytes would miss it.
    case 0: return OvUInt64(1) << 62;
    // Gives the values that read as -1, -2 and -3 when signed. Adding a small length wraps them
    // back to a small number, which tests range checks written as a sum.
    case 1: return ~OvUInt64(0) - in.Range(0, 2);
    // Starts at size itself, the first index past the end, which is still valid as the start of an
    // empty range.
    case 2: return size + in.Range(0, 2);
    // One more than the largest 32-bit signed integer, so narrowing it to int changes its value.
    case 3: return OvUInt64(1) << 31;
    default: return static_cast<OvUInt64>(in.Range(0, 4));
  }
}

// A storage size: small, or one no storage could have (refused, never allocated).
OvUInt64 Size(ovfuzz::Input& in) {
  // The large sizes lie between 2^64 - 4 and 2^64 - 1, so computing a byte count from them
  // overflows.
  return in.Range(0, 9) == 0 ? ~OvUInt64(0) - static_cast<OvUInt64>(in.Range(0, 3))
                             : static_cast<OvUInt64>(in.Range(0, 4));
}

M MakeMatrix(ovfuzz::Input& in) {
  const OvUInt64 r = static_cast<OvUInt64>(in.Range(0, 4)), c = static_cast<OvUInt64>(in.Range(0, 4));
  // The extra element keeps data() pointing at real storage when a dimension is zero; the matrix
  // itself reads r * c values.
  std::vector<double> data(static_cast<size_t>(r * c) + 1);
  for (double& d : data) d = in.Value();
  return M(data.data(), r, c);
}

V MakeVector(ovfuzz::Input& in) {
  std::vector<double> data(static_cast<size_t>(in.Range(0, 5)));
  for (double& d : data) d = in.Value();
  return V(data);
}

// Runs one vector operation chosen by the input. Where a call draws several arguments, C++ leaves
// their evaluation order open, so the same input bytes may give different arguments under another
// compiler.
void VectorOps(ovfuzz::Input& in, V& v, V& w) {
  switch (in.Range(0, 9)) {
    case 0: v.SegmentFill(Offset(in, v.size()), Offset(in, v.size()), w, Offset(in, w.size()), Offset(in, w.size())); break;
    case 1: v.segment(Offset(in, v.size()), Offset(in, v.size())); break;
    case 2: v[Offset(in, v.size())] = 1; break;
    case 3: v.Coeff(Offset(in, v.size())); break;
    case 4: { ovfuzz::QuietCout q; v.Print(Offset(in, v.size()), Offset(in, v.size()), in.Bool()); } break;
    // The length stays within the four entries of d, so an accepted call has enough to read. The
    // null pointer is tried with zero and nonzero lengths.
    case 5: { std::vector<double> d(4, 2.0); v.SetFromVector(in.Bool() ? d.data() : nullptr, in.Range(0, 4)); } break;
    // The resizing cases change v for the steps that follow, so later offsets are drawn around the
    // new size.
    case 6: v.Resize(Size(in)); break;
    case 7: v.ConservativeResize(Size(in)); break;
    case 8: v.SetConstant(Size(in), 3.0); break;
    default: v.SetLinSpaced(Size(in), -1.0, 1.0);
  }
}

void MatrixOps(ovfuzz::Input& in, M& x, M& a, V& v) {
  // Sizes are read on each call, since an earlier step may have resized x. Offsets into a use the
  // sizes of a where the edge of a is the one of interest.
  const OvUInt64 r = x.rows(), c = x.cols();
  switch (in.Range(0, 24)) {
    case 0: x.row(Offset(in, r)); break;
    case 1: x.col(Offset(in, c)); break;
    case 2: x.SetRowVec(Offset(in, r), v); break;
    case 3: x.SetColVec(Offset(in, c), v); break;
    // s has exactly one value per row of x, so the column index is the only argument that can be
    // out of range.
    case 4: { std::vector<double> s(static_cast<size_t>(r), 1.0); x.SetColWithVec(s, Offset(in, c)); } break;
    case 5: x.SetCol(a, Offset(in, a.cols()), Offset(in, c)); break;
    case 6: x.SetRow(a, Offset(in, a.rows()), Offset(in, r)); break;
    case 7: x.GetColNorm(Offset(in, c)); break;
    case 8: x.GetRowNorm(Offset(in, r)); break;
    case 9: x.ScaleCol(Offset(in, c), 2.0); break;
    case 10: x.ScaleRow(Offset(in, r), 2.0); break;
    case 11: x.SetColWithScale(a, Offset(in, a.cols()), Offset(in, c), 2.0); break;
    case 12: x.SetRowWithScale(a, Offset(in, a.rows()), Offset(in, r), 2.0); break;
    // The same matrix a supplies both factors, each with its own column index.
    case 13: x.SetColProduct(a, Offset(in, a.cols()), a, Offset(in, a.cols()), Offset(in, r), Offset(in, c)); break;
    case 14: x.SetRowProduct(a, Offset(in, a.rows()), a, Offset(in, a.rows()), Offset(in, r), Offset(in, c)); break;
    case 15: x.GetColProduct(a, Offset(in, a.cols()), Offset(in, c)); break;
    case 16: x.GetRowProduct(a, Offset(in, a.rows()), Offset(in, r)); break;
    case 17: x.ColUpdateWithScale(a, Offset(in, c), 2.0, Offset(in, c)); break;
    case 18: x.RowUpdateWithScale(a, Offset(in, r), 2.0, Offset(in, r)); break;
    case 19: x(Offset(in, r), Offset(in, c)) = 1; break;
    case 20: x.nonZerosInRow(Offset(in, r)); break;
    case 21: x.nonZerosInCol(Offset(in, c)); break;
    case 22: x.Resize(Size(in), Size(in)); break;
    case 23: x.ConservativeResize(Size(in), Size(in)); break;
    // Reached by selector value 24 alone, so a new case needs a wider range above as well.
    default: x.ResizeCols(Size(in));
  }
}

// The solver services on the cores.
void CoreOps(ovfuzz::Input& in, OvDenseMatrixCore<double>& x, const OvDenseMatrixCore<double>& a,
             OvVectorCore<double>& v) {
  const OvUInt64 r = x.rows(), c = x.cols();
  switch (in.Range(0, 8)) {
    case 0: {
      // The length is taken from the rows or the columns, independently of the mode passed below,
      // so it may not fit the dimension being reordered. Entries are drawn one by one and can
      // repeat or fall outside.
      std::vector<size_t> seq(static_cast<size_t>(in.Bool() ? r : c));
      for (size_t& s : seq) s = static_cast<size_t>(Offset(in, seq.size()));
      x.Reorder(seq, static_cast<int>(in.Range(0, 1)));
      break;
    }
    case 1: x.CopyCol(a, static_cast<size_t>(Offset(in, r)), static_cast<size_t>(Offset(in, a.cols())),
                      static_cast<size_t>(Offset(in, a.cols())), static_cast<size_t>(Offset(in, c))); break;
    case 2: x.TopLeftBlock(static_cast<size_t>(Offset(in, r)), static_cast<size_t>(Offset(in, c))); break;
    case 3: x.SwapCols(static_cast<size_t>(Offset(in, c)), static_cast<size_t>(Offset(in, c))); break;
    // The buffer holds r + 1 values, one more than a full column, and a null pointer is passed in
    // the other case.
    case 4: { std::vector<double> d(static_cast<size_t>(r) + 1, 1.0);
              x.SetColVecWithScale(2.0, static_cast<size_t>(Offset(in, c)), in.Bool() ? d.data() : nullptr, static_cast<size_t>(Offset(in, r))); } break;
    case 5: { const size_t w = static_cast<size_t>(Offset(in, r)), l = static_cast<size_t>(Offset(in, c));
              // Buffers are allocated only for sizes below 8; larger sizes get an empty one. The
              // true buffer lengths are passed along, so the call can notice that w or l does not
              // fit.
              std::vector<double> i(w < 8 ? w : 0, 1.0), o(l < 8 ? l : 0);
              x.MultTransposeBlockVec(w, l, i.data(), i.size(), o.data(), o.size()); } break;
    case 6: x.SetColSegment(static_cast<size_t>(Offset(in, r)), static_cast<size_t>(Offset(in, c)),
                            static_cast<size_t>(Offset(in, r)), v, static_cast<size_t>(Offset(in, v.size())), 2.0); break;
    case 7: v.SegmentUpdateWithScale(static_cast<size_t>(Offset(in, v.size())), static_cast<size_t>(Offset(in, r)), 2.0,
                                     static_cast<size_t>(Offset(in, r)), static_cast<size_t>(Offset(in, c)), x); break;
    // v is both source and destination, so the two segments may overlap.
    default: v.SetSegment(static_cast<size_t>(Offset(in, v.size())), static_cast<size_t>(Offset(in, v.size())), v,
                          static_cast<size_t>(Offset(in, v.size())));
  }
}

}  // namespace

// Builds two vectors and two matrices from the input, then runs a sequence of operations on the
// same objects, so that a later step meets the sizes and values left by earlier ones.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovfuzz::Input in(data, size);
  V v = MakeVector(in), w = MakeVector(in);
  M x = MakeMatrix(in), a = MakeMatrix(in);
  // Declared as an empty matrix first because the assignment sits inside the lambda, and a
  // variable declared there would not outlive it.
  OvDenseMatrixCore<double> xc = OvDenseMatrixCore<double>::FromRowMajor(nullptr, 0, 0);
  ovfuzz::Refused([&] { xc = *x.pimpl->core; });
  OvVectorCore<double> vc(*v.pimpl->core);
  // At most 16 steps are run, and fewer when the input runs out.
  for (int k = 0; k < 16 && !in.empty(); ++k) {
    switch (in.Range(0, 2)) {
      // Each step is wrapped on its own, so a refused call ends that step and not the whole
      // sequence.
      case 0: ovfuzz::Refused([&] { VectorOps(in, v, w); }); break;
      case 1: ovfuzz::Refused([&] { MatrixOps(in, x, a, v); }); break;
      default: ovfuzz::Refused([&] { CoreOps(in, xc, *a.pimpl->core, vc); });
    }
    if (v.size() > 64 || x.rows() * x.cols() > 64) break;  // keep the work per input small
  }
  // libFuzzer expects 0 here; a fault shows up as a crash or a sanitizer report, not through the
  // return value.
  return 0;
}
