// What every preconditioner kind shares: type codes, the compute protocol (factorised at most
// once, arrays as the fallback), SetPreCond's acceptance rule, 27 before a compute, and the
// error flag reset by every factorisation.

#include <functional>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OvCheckFailure.h"
#include "precond/precond_test_util.h"
#include "vizuzaro/ovlinpreconditioner/ovlinidentitysparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinilu0sparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinilutsparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinjacobisparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinsgssparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinssorsparseprecondcore.h"

namespace {

using namespace ORVANE::Matrix;
using namespace ovtest;
using PrecondCore = OvLinSparsePrecondCore<double, int>;
// Runs the same protocol checks over eight preconditioner kinds, each built by a factory from one
// table and driven through the base-class pointer it returns. The path under test is SetPreCond or
// a matrix, then compute, then solve, with the error flag and IsFactorized read between the steps.
// Kinds that depart from the common behaviour are singled out by type: Identity solves without a
// compute, while ILUT does not factorise from arrays and reports other solve codes. Each test
// builds its own objects, because a factorised one keeps its first factors.
const OvSpmvMatType kFull = OvSpmvMatType::FullMatrix;

// The solver cores hold and delete preconditioners through the interface alone.
static_assert(std::is_abstract<OvLinSparsePrecondCoreI<double, int>>::value, "pure interface");
// Deleting a derived object through an interface pointer is undefined behaviour without a virtual
// destructor.
static_assert(std::has_virtual_destructor<OvLinSparsePrecondCoreI<double, int>>::value, "deletable");

struct Kind {
  const char* name;
  // The caller owns the returned object; the tests hand it straight to a unique_ptr of the base
  // type.
  std::function<PrecondCore*()> make;
  OvPreCondType type;
};

std::vector<Kind> AllKinds() {
  // The order is part of the contract: CheckFailuresNameTheKindsHeader pairs these rows with its
  // header names by index and takes rows 2 to 5 as GS, SGS, SOR and SSOR.
  return {
      {"Identity", [] { return new OvLinIdentitySparsePrecondCore<double, int>(); }, OvPreCondType::Identity},
      {"Jacobi", [] { return new OvLinJacobiSparsePrecondCore<double, int>(); }, OvPreCondType::Jacobi},
      {"GS", [] { return new OvLinGSSparsePrecondCore<double, int>(); }, OvPreCondType::GS},
      {"SGS", [] { return new OvLinSGSSparsePrecondCore<double, int>(); }, OvPreCondType::SGS},
      {"SOR", [] { return new OvLinSORSparsePrecondCore<double, int>(); }, OvPreCondType::SOR},
      {"SSOR", [] { return new OvLinSSORSparsePrecondCore<double, int>(); }, OvPreCondType::SSOR},
      {"ILU0", [] { return new OvLinILU0SparsePrecondCore<double, int>(); }, OvPreCondType::ILU0},
      {"ILUT", [] { return new OvLinILUTSparsePrecondCore<double, int>(); }, OvPreCondType::ILUT},
  };
}

// A small SPD matrix with a symmetric pattern and a full diagonal.
Csr Spd() { return FromDense({{4, -1, 0, -1}, {-1, 4, -1, 0}, {0, -1, 4, -1}, {-1, 0, -1, 4}}); }

TEST(PrecondProtocol, TypeCodesAndSymmetry) {
  for (const Kind& k : AllKinds()) {
    std::unique_ptr<PrecondCore> p(k.make());
    EXPECT_EQ(p->GetPrecondType(), k.type) << k.name;
    // Ties IsSymmetry to the numeric type code: codes below 20 must report symmetry, so a new or
    // renumbered kind has to land on the matching side.
    EXPECT_EQ(p->IsSymmetry(), static_cast<int>(k.type) < 20) << k.name;
    EXPECT_EQ(p->GetErrFlag(), OvStatus::Success) << k.name;
    EXPECT_FALSE(p->IsFactorized()) << k.name;
  }
}

TEST(PrecondProtocol, SolveBeforeComputeReturns27AndWritesNothing) {
  for (const Kind& k : AllKinds()) {
    std::unique_ptr<PrecondCore> p(k.make());
    // The nines are markers: a refused solve must leave all four in place, while Identity
    // overwrites them with the right-hand side.
    Vec rhs = ToVec({1, 2, 3, 4}), res = ToVec({9, 9, 9, 9});
    const int status = p->solve(rhs, res);
    if (k.type == OvPreCondType::Identity) {
      EXPECT_EQ(status, OvStatus::Success);
      EXPECT_EQ(ToStd(res), ToStd(rhs));
    } else {
      EXPECT_EQ(status, OvStatus::PrecondNotComputed) << k.name;
      EXPECT_EQ(p->GetErrFlag(), OvStatus::PrecondNotComputed) << k.name;
      EXPECT_EQ(ToStd(res), std::vector<double>(4, 9.0)) << k.name;
    }
  }
}

TEST(PrecondProtocol, ComputeFactorisesOnceAndThenSolves) {
  const Csr a = Spd();
  const Core A = a.As<Core>();
  for (const Kind& k : AllKinds()) {
    std::unique_ptr<PrecondCore> p(k.make());
    p->compute(A);
    EXPECT_TRUE(p->IsFactorized()) << k.name;
    Vec rhs = ToVec({1, 2, 3, 4}), res(4, 0.0);
    const int status = p->solve(rhs, res);
    // ILUT's vector solve returns 0 where the other kinds return 1, the value of
    // OvStatus::Success, so a caller cannot test every kind against Success.
    EXPECT_EQ(status, k.type == OvPreCondType::ILUT ? 0 : 1) << k.name;

    // A later compute with another matrix keeps the first factors.
    Csr other = a;
    // Factors of the tenfold matrix would shrink the solution about ten times, so equal results
    // show that the second compute was ignored. Identity passes either way, as its solve does not
    // depend on the matrix.
    for (double& v : other.values) v *= 10.0;
    p->compute(other.As<Core>());
    Vec again(4, 0.0);
    p->solve(rhs, again);
    EXPECT_EQ(ToStd(again), ToStd(res)) << k.name;
  }
}

TEST(PrecondProtocol, SetPreCondAcceptanceRule) {
  Csr a = Spd();
  std::vector<int> rp = a.rowStart, ci = a.colIndex;
  OvLinGSSparsePrecondCore<double, int> p;
  // Refused: a null array with option 0 or 1; the earlier arrays stay.
  EXPECT_EQ(p.SetPreCond(rp.data(), ci.data(), a.values.data(), 4, 4, a.nnz(), 0, kFull), OvStatus::Success);
  // The option is still 0, so the missing values array alone causes the refusal; the call with
  // option 1 below does the same with the row starts.
  EXPECT_EQ(p.SetPreCond(rp.data(), ci.data(), nullptr, 4, 4, a.nnz(), 0, kFull), OvStatus::InvalidInput);
  EXPECT_EQ(p.GetErrFlag(), OvStatus::InvalidInput);
  EXPECT_EQ(p.SetPreCond(nullptr, ci.data(), a.values.data(), 4, 4, a.nnz(), 1, kFull),
            OvStatus::InvalidInput);
  p.compute();  // from the arrays given first
  EXPECT_TRUE(p.IsFactorized());
  EXPECT_EQ(p.GetErrFlag(), OvStatus::Success);  // the factorisation starts from a clean status

  // Accepted: option 2 or any negative option lets null pointers through.
  OvLinJacobiSparsePrecondCore<double, int> q;
  EXPECT_EQ(q.SetPreCond(nullptr, nullptr, nullptr, 0, 0, 0, 2, kFull), OvStatus::Success);
  EXPECT_EQ(q.SetPreCond(nullptr, nullptr, nullptr, 0, 0, 0, -1, kFull), OvStatus::Success);
  // Acceptance only postpones the test for null: it is made again when compute needs the arrays,
  // and the throw leaves the object unfactorised.
  EXPECT_OV_CHECK(q.compute(), "Invalid nullptr of input matrix!");
  EXPECT_FALSE(q.IsFactorized());
}

TEST(PrecondProtocol, EmptyMatrixFallsBackToTheArrays) {
  Csr a = Spd();
  const Core A = a.As<Core>();
  const Vec rhs = ToVec({1, -2, 3, 0.5});
  for (const Kind& k : AllKinds()) {
    // Identity has no factors to compare, and ILUT does not factorise from arrays, which
    // IlutArraysLeadNowhere covers.
    if (k.type == OvPreCondType::Identity || k.type == OvPreCondType::ILUT) continue;
    std::unique_ptr<PrecondCore> fromMatrix(k.make()), fromArrays(k.make());
    fromMatrix->compute(A);
    EXPECT_EQ(fromArrays->SetPreCond(a.rowStart.data(), a.colIndex.data(), a.values.data(), 4, 4, a.nnz(), 0, kFull),
              OvStatus::Success);
    // A default-constructed matrix is empty, which sends compute to the arrays stored by
    // SetPreCond.
    fromArrays->compute(Core());
    ASSERT_TRUE(fromArrays->IsFactorized()) << k.name;
    Vec x(4, 0.0), y(4, 0.0);
    EXPECT_EQ(fromMatrix->solve(rhs, x), OvStatus::Success) << k.name;
    EXPECT_EQ(fromArrays->solve(rhs, y), OvStatus::Success) << k.name;
    // The matrix and array routes are held to a tolerance here, not to equal bits.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(x.at(i), y.at(i), 1e-15) << k.name;
  }
}

TEST(PrecondProtocol, IlutArraysLeadNowhere) {
  Csr a = Spd();
  OvLinILUTSparsePrecondCore<double, int> p;
  EXPECT_EQ(p.SetPreCond(a.rowStart.data(), a.colIndex.data(), a.values.data(), 4, 4, a.nnz(), 0, kFull),
            OvStatus::Success);
  // Nothing throws here, so Success from SetPreCond followed by a quiet compute does not prove
  // that ILUT is ready; IsFactorized or the solve status does.
  p.compute();
  EXPECT_FALSE(p.IsFactorized());
  Vec rhs(4, 1.0), res(4, 0.0);
  EXPECT_EQ(p.solve(rhs, res), OvStatus::PrecondNotComputed);
}

TEST(PrecondProtocol, FactorisationResetsAnEarlierErrorCode) {
  const Core A = Spd().As<Core>();
  for (const Kind& k : AllKinds()) {
    std::unique_ptr<PrecondCore> p(k.make());
    // Null pointers with option 0 are refused, which plants InvalidInput for the factorisation to
    // clear.
    EXPECT_EQ(p->SetPreCond(nullptr, nullptr, nullptr, 4, 4, 10, 0, kFull), OvStatus::InvalidInput);
    p->compute(A);
    EXPECT_EQ(p->GetErrFlag(), OvStatus::Success) << k.name;
  }
}

TEST(PrecondProtocol, ArrayFactorisationsRefuseArraysOutsideTheMatrix) {
  Csr a = Spd();
  // Only this column of row 0 is changed. The row starts and the entry count stay consistent, so
  // the column range is what compute has to reject.
  a.colIndex[1] = 7;  // a column beyond the 4 columns
  for (const Kind& k : AllKinds()) {
    if (k.type == OvPreCondType::Identity || k.type == OvPreCondType::ILUT) continue;
    std::unique_ptr<PrecondCore> p(k.make());
    p->SetPreCond(a.rowStart.data(), a.colIndex.data(), a.values.data(), 4, 4, a.nnz(), 0, kFull);
    EXPECT_OV_CHECK(p->compute(), "Invalid CSR arrays of input matrix!") << k.name;
    EXPECT_FALSE(p->IsFactorized()) << k.name;
  }
}

TEST(PrecondProtocol, SolvesCheckTheirArguments) {
  const Core A = Spd().As<Core>();
  for (const Kind& k : AllKinds()) {
    std::unique_ptr<PrecondCore> p(k.make());
    p->compute(A);
    std::vector<double> rhs(4, 1.0), res(4, 0.0);
    // Every kind throws on a null result pointer, ILUT included, although its raw solve otherwise
    // answers with a status code.
    EXPECT_OV_CHECK(p->solve(rhs.data(), nullptr, 4), "input invalid nullptr or size") << k.name;
    Vec r4(4, 1.0), r3(3, 0.0);
    // SGS words its size message differently from the other kinds, so the expected text has to
    // follow each header's exact string.
    const std::string expected = k.type == OvPreCondType::SGS ? "the result vector size doESn't match"
                                                              : "the result vector size doesn't matches";
    EXPECT_OV_CHECK(p->solve(r4, r3), expected) << k.name;
    // Identity solves without a compute, so it has no factor size to hold the length 5 against.
    if (k.type == OvPreCondType::Identity) continue;
    // A raw solve longer than the factors is refused before anything is read or written.
    std::vector<double> rhs5(5, 1.0), res5(5, 7.0);
    if (k.type == OvPreCondType::ILUT) {
      // ILUT reports the oversized raw solve through its return value, so the throw expected from
      // the other kinds does not apply.
      EXPECT_EQ(p->solve(rhs5.data(), res5.data(), 5), OvStatus::IlutRawSolve);
      continue;
    }
    EXPECT_THROW(p->solve(rhs5.data(), res5.data(), 5), OvCheckFailure) << k.name;
    EXPECT_EQ(res5, std::vector<double>(5, 7.0)) << k.name;
  }
}

// A failed check names the header of the kind whose operation made it.
std::string FailureFile(const std::function<void()>& call) {
  try {
    call();
  } catch (const OvCheckFailure& e) {
    const std::string& file = e.file();
    // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so a bare file name is
    // kept whole.
    return file.substr(file.find_last_of('/') + 1);
  }
  // This text matches no header name, so a check that fails to fire shows up as a readable
  // mismatch.
  return "no failure";
}

TEST(PrecondProtocol, CheckFailuresNameTheKindsHeader) {
  // Entry k belongs to row k of AllKinds; a kind inserted or moved there must be inserted or moved
  // here too.
  const char* headers[] = {"ovlinidentitysparseprecondcore.h", "ovlinjacobisparseprecondcore.h",
                           "ovlingssparseprecondcore.h",       "ovlinsgssparseprecondcore.h",
                           "ovlinsorsparseprecondcore.h",      "ovlinssorsparseprecondcore.h",
                           "ovlinilu0sparseprecondcore.h",     "ovlinilutsparseprecondcore.h"};
  const Core A = Spd().As<Core>();
  const std::vector<Kind> kinds = AllKinds();
  for (size_t k = 0; k < kinds.size(); ++k) {
    std::unique_ptr<PrecondCore> p(kinds[k].make());
    p->compute(A);
    std::vector<double> rhs(4, 1.0);
    Vec r4(4, 1.0), r3(3, 0.0);
    EXPECT_EQ(FailureFile([&] { p->solve(rhs.data(), nullptr, 4); }), headers[k]) << kinds[k].name;
    EXPECT_EQ(FailureFile([&] { p->solve(r4, r3); }), headers[k]) << kinds[k].name;
  }
  // The splitting kinds test the SetPreCond arrays in their own factorisations; SGS and SSOR
  // split as GS and SOR do.
  Csr unsymmetric = FromDense({{4, 0, 1}, {0, 4, 0}, {0, 0, 4}});
  for (size_t k = 2; k < 6; ++k) {
    std::unique_ptr<PrecondCore> nulls(kinds[k].make()), counts(kinds[k].make());
    // Option 2 carries the null pointers past SetPreCond, so the failure comes from compute.
    nulls->SetPreCond(nullptr, nullptr, nullptr, 3, 3, 4, 2, kFull);
    // These arrays are well formed, but of their 4 entries the lower triangle with the diagonal
    // holds 3 and the upper holds all 4. The splitter's count of the two triangles rejects that.
    counts->SetPreCond(unsymmetric.rowStart.data(), unsymmetric.colIndex.data(), unsymmetric.values.data(), 3, 3,
                       unsymmetric.nnz(), 0, kFull);
    // Rows 2 and 3 (GS, SGS) must name the GS header, rows 4 and 5 (SOR, SSOR) the SOR header.
    const char* splitter = k < 4 ? headers[2] : headers[4];
    EXPECT_EQ(FailureFile([&] { nulls->compute(); }), splitter) << kinds[k].name;
    EXPECT_EQ(FailureFile([&] { counts->compute(); }), splitter) << kinds[k].name;
  }
}

}  // namespace
