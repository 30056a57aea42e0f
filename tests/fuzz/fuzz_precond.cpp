// Fuzz target: every preconditioner kind factorised from small systems (singular, indefinite,
// zero-diagonal and non-finite ones included) and from raw host arrays, then applied with right
// and wrong sizes. A status code or a refusal is an answer; a crash, a sanitizer report or an
// exception other than a failed check is a finding.
#include <cstdint>
#include <memory>
#include <vector>

#include "OvLinSparsePrecond.h"
#include "fuzz_input.h"
#include "fuzz_systems.h"

using namespace ORVANE::Matrix;

namespace {

std::unique_ptr<OvLinSparsePrecond<double, int>> MakeKind(int k) {
  switch (k) {
    case 0: return std::make_unique<OvLinIdentitySparsePrecond<double, int>>();
    case 1: return std::make_unique<OvLinJacobiSparsePrecond<double, int>>();
    case 2: return std::make_unique<OvLinGSSparsePrecond<double, int>>();
    case 3: return std::make_unique<OvLinSGSSparsePrecond<double, int>>();
    case 4: return std::make_unique<OvLinSORSparsePrecond<double, int>>();
    case 5: return std::make_unique<OvLinSSORSparsePrecond<double, int>>();
    case 6: return std::make_unique<OvLinILU0SparsePrecond<double, int>>();
    default: return std::make_unique<OvLinILUTSparsePrecond<double, int>>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovfuzz::Input in(data, size);
  ovfuzz::QuietCout quiet;
  const int kind = static_cast<int>(in.Range(0, 7));
  std::unique_ptr<OvLinSparsePrecond<double, int>> p = MakeKind(kind);
  ovfuzz::System s = ovfuzz::MakeSystem(in);
  if (in.Bool()) ovfuzz::Refused([&] { p->SetRelaxCoeff(in.Bool() ? in.Value() : 1.0 + 0.1 * in.Range(-9, 9)); });
  if (in.Range(0, 3) == 0) ovfuzz::Refused([&] { p->SetEquNormalized(true); });

  // Applied before any factorisation: a status, never a read of missing factors.
  std::vector<double> rhs(static_cast<size_t>(s.n), 1.0), res(static_cast<size_t>(s.n), 0.0);
  if (in.Range(0, 3) == 0) ovfuzz::Refused([&] { p->solve(rhs.data(), res.data(), s.n); });

  if (in.Range(0, 3) == 0) {
    // Raw host arrays (copied out of the matrix, then perturbed).
    std::vector<int> outer(s.A.outerIndexPtr(), s.A.outerIndexPtr() + s.n + 1);
    std::vector<int> inner(s.A.innerIndexPtr(), s.A.innerIndexPtr() + s.A.nonZeros());
    std::vector<double> vals(s.A.valuePtr(), s.A.valuePtr() + s.A.nonZeros());
    inner.push_back(0);
    vals.push_back(0.0);
    if (in.Bool()) outer[static_cast<size_t>(in.Range(0, s.n))] = static_cast<int>(in.Index(0, static_cast<long long>(inner.size()) - 1));
    if (in.Bool()) inner[static_cast<size_t>(in.Range(0, static_cast<long long>(inner.size()) - 1))] = static_cast<int>(in.Index(0, s.n - 1));
    // Counts no larger than the arrays (the host's side of the contract), or plainly invalid.
    auto count = [&](int full) {
      switch (in.Range(0, 7)) {
        case 0: return static_cast<int>(in.Range(0, full));
        case 1: return -1;
        case 2: return INT_MIN;
        default: return full;
      }
    };
    const int nnz = count(static_cast<int>(s.A.nonZeros()));
    const int rows = count(s.n);
    const OvSpmvMatType type = in.Bool() ? OvSpmvMatType::FullMatrix : static_cast<OvSpmvMatType>(in.Range(0, 3));
    ovfuzz::Refused([&] {
      p->SetPreCond(outer.data(), inner.data(), vals.data(), rows, rows, nnz, static_cast<int>(in.Range(0, 2)), type);
      p->compute();
    });
  } else {
    ovfuzz::Refused([&] { p->compute(s.A); });
  }
  const int order = in.Range(0, 5) == 0 ? static_cast<int>(in.Index(0, s.n)) : s.n;
  std::vector<double> r2(static_cast<size_t>(order > 0 && order < 16 ? order : 0), 1.0), x2(r2.size(), 0.0);
  ovfuzz::Refused([&] { p->solve(r2.data(), x2.data(), static_cast<int>(r2.size())); });
  OvDenseVector<double> rv(static_cast<OvUInt64>(r2.size()), 1.0), xv(static_cast<OvUInt64>(in.Bool() ? r2.size() : s.n), 0.0);
  ovfuzz::Refused([&] { p->solve(rv, xv); });
  if (auto* gs = dynamic_cast<OvLinGSSparsePrecond<double, int>*>(p.get())) ovfuzz::Refused([&] { gs->bsolve(rv, xv); });
  if (auto* sor = dynamic_cast<OvLinSORSparsePrecond<double, int>*>(p.get())) ovfuzz::Refused([&] { sor->bsolve(rv, xv); });
  // A copy shares or copies the factors; it must apply the same way.
  std::unique_ptr<OvLinSparsePrecond<double, int>> q = MakeKind(kind);
  ovfuzz::Refused([&] { q->compute(s.A); q->solve(rv, xv); });
  return 0;
}
