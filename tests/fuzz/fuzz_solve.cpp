// Fuzz target: the factory solve, every solver with every preconditioner name (and none), on
// small systems: symmetric positive definite, nonsymmetric, indefinite, singular, with zero
// diagonal entries and with non-finite values, from zero and from far-off starting guesses.
//
// Findings: a crash, a sanitizer report, an exception escaping the solve, a status outside the
// library's codes, and, with OV_FUZZ_STRICT_VERDICT=1 in the environment, status 1 (converged)
// while the true residual |b - A x| of the returned x is far above the requested tolerance and
// above the rounding floor of its evaluation in double (an x with components of 1e10 in the null
// space of a singular matrix cannot be certified below about 1e-5).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "OvLinIterSparseFactory.h"
#include "OvLinSolverEnums.h"
#include "fuzz_input.h"
#include "fuzz_systems.h"

using namespace ORVANE::Matrix;

namespace {

const char* const kSolvers[] = {"OVPCG", "OVBICGSTAB", "OVGMRES"};
const char* const kPreconds[] = {"NONE", "IDENTITY", "JACOBI", "GS", "SGS", "SOR", "SSOR", "ILU0", "ILUT"};

bool StrictVerdict() {
  static const bool strict = [] {
    const char* v = std::getenv("OV_FUZZ_STRICT_VERDICT");
    return v && std::string(v) == "1";
  }();
  return strict;
}

bool KnownStatus(int s) {
  switch (s) {
    case 1: case 3: case 4: case 21: case 22: case 25: case 27: case 28: case 30: case 31:
    case 34: case 37: case 38:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovfuzz::Input in(data, size);
  ovfuzz::QuietCout quiet;
  const char* solverName = kSolvers[in.Range(0, 2)];
  const char* precondName = kPreconds[in.Range(0, 8)];
  ovfuzz::System s = ovfuzz::MakeSystem(in);

  OvLinIterSparseFactory<double, int> factory;
  OvLinIterSparseSolver<double, int>* solver = factory.CreateSolver(solverName, precondName, true);
  if (!solver) ovfuzz::Finding("the factory made no solver for a known name");
  const double tol = std::pow(10.0, -static_cast<double>(in.Range(4, 10)));
  solver->SetTolerance(tol, true);
  solver->SetMaxIterationStep(static_cast<int>(in.Range(1, 60)));
  if (in.Bool()) solver->SetRestartNumber(static_cast<int>(in.Range(1, 8)));
  if (in.Range(0, 3) == 0) solver->SetEquNormalized(true);

  const int n = in.Range(0, 9) == 0 ? s.n + static_cast<int>(in.Range(-1, 1)) : s.n;  // sometimes a size mismatch
  OvDenseVector<double> b(static_cast<OvUInt64>(n > 0 ? n : 0), 0.0), x(static_cast<OvUInt64>(s.n), 0.0);
  for (OvUInt64 k = 0; k < b.size() && k < s.b.size(); ++k) b[k] = s.b[k];
  OvDenseVector<double> x0(static_cast<OvUInt64>(s.n), 0.0);
  const double guessScale = in.Bool() ? 1e6 : 1.0;
  for (OvUInt64 k = 0; k < x0.size(); ++k) x0[k] = guessScale * static_cast<double>(in.Range(-3, 3));

  int status = 0;
  const bool withGuess = in.Bool();
  const bool refused = ovfuzz::Refused([&] {
    status = withGuess ? solver->OvSolveWithGuess(s.A, b, x0, x) : solver->OvSolve(s.A, b, x);
  });
  if (refused) return 0;
  if (!KnownStatus(status)) ovfuzz::Finding("a solve returned a status outside the library's codes");

  if (StrictVerdict() && status == 1 && static_cast<int>(b.size()) == s.n && s.kind != ovfuzz::SystemKind::NonFinite) {
    std::vector<double> xs(x.data(), x.data() + x.size());
    const double bn = ovfuzz::Norm(s.b);
    const double r = ovfuzz::TrueResidual(s, xs);
    // Far above the tolerance, and above what rounding alone leaves in a residual of this x.
    if (!std::isfinite(r) || r > 1e3 * tol * (bn > 0 ? bn : 1.0) + ovfuzz::ResidualFloor(s, xs)) {
      std::cerr << solverName << " + " << precondName << " on a " << ovfuzz::KindName(s.kind) << " system: status 1, true residual "
                << r << ", |b| " << bn << ", tolerance " << tol << std::endl;
      ovfuzz::Finding("status 1 while the true residual is far above the tolerance");
    }
  }
  return 0;
}
