// One preconditioner apply (the two triangular sweeps) of ILU0 and of SSOR on the 3-D elasticity
// stiffness matrix, through the prepared level-scheduled solves at 1, 2, 4 and 8 threads, beside
// the same two sweeps through the MKL layer's mkl_dcsrsv on the same factors (one thread, the
// rows validated on every call), as the applies ran before, and (where PETSc is installed) beside
// PETSc's PCApply with the same preconditioners.
//   bench_triangular_sweeps --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Arguments: e (the mesh has e^3 bricks: 21 gives about 30k unknowns, 44 about 267k) and the
// thread count.

#include <benchmark/benchmark.h>

#include <omp.h>

#include <map>
#include <memory>
#include <vector>

#include "bench_elasticity.h"
#ifdef OV_HAVE_PETSC
#include "peers/ovpetsc_peer.h"
#endif
#include "platform/ovmkl_csrsv.h"
#include "vizuzaro/ovlinpreconditioner/ovlinilu0sparseprecondcore.h"
#include "vizuzaro/ovlinpreconditioner/ovlinssorsparseprecondcore.h"

using namespace ORVANE::Matrix;

namespace {

using Core = OvCSRMatrixCore<double, int>;
using View = OvCsrView<double, int>;
using Triangles = OvLinSparseTriangles<double, int>;

// The SSOR core with its triangles (and their prepared solves) in reach.
class OpenSSOR : public OvLinSSORSparsePrecondCore<double, int> {
 public:
  Triangles& Parts() { return m_parts; }
};

// The triangles of a core's factors, and the views of them.
struct Factors {
  View lower, upper;
  OvTriSolvePlan<double, int>* lowerPlan;
  OvTriSolvePlan<double, int>* upperPlan;
};

struct Problem {
  int n = 0;
  ovbench::ElasticityCsr a;
  OvLinILU0SparsePrecondCore<double, int> ilu0;
  OpenSSOR ssor;
  std::vector<double> rhs, res, work;
  Factors iluFactors{}, ssorFactors{};
};

Problem& ProblemOf(int e) {
  static std::map<int, std::unique_ptr<Problem>> problems;
  std::unique_ptr<Problem>& p = problems[e];
  if (!p) {
    p.reset(new Problem);
    p->a = ovbench::Elasticity3D(e);
    const ovbench::ElasticityCsr& a = p->a;
    const Core A(a.n, a.n, static_cast<int>(a.values.size()), a.rowStart.data(), a.colIndex.data(), a.values.data());
    p->n = a.n;
    p->ilu0.factorize(A);
    p->ssor.factorize(A);
    p->rhs.assign(a.n, 1.0);
    p->res.assign(a.n, 0.0);
    p->work.assign(a.n, 0.0);
    p->iluFactors = {OvCsrViewOf(p->ilu0.GetLowerFactor()), OvCsrViewOf(p->ilu0.GetUpperFactor()), nullptr, nullptr};
    Triangles& t = p->ssor.Parts();
    p->ssorFactors = {t.Lower(), t.Upper(), &t.m_lowerPlan, &t.m_upperPlan};
  }
  return *p;
}

void MklSolve(const View& t, bool lower, bool unit, const double* x, double* y) {
  const double one = 1.0;
  const char descra[5] = {'T', lower ? 'L' : 'U', unit ? 'U' : 'N', 'C', '\0'};
  ovmkl::mkl_dcsrsv("N", &t.rows, &one, descra, t.val, t.colIdx, t.rowPtr, t.rowPtr + 1, x, y);
}

void Counters(benchmark::State& state, const OvTriSolvePlan<double, int>& plan, int n) {
  state.counters["rows"] = n;
  state.counters["levels"] = plan.Levels();
  state.counters["rowsPerLevel"] = static_cast<double>(n) / plan.Levels();
  state.counters["maxTeam"] = plan.MaxTeam();
  state.counters["runs"] = plan.StoresRuns();
  state.counters["group"] = plan.GroupSize();
}

// The preconditioners' own applies, at the thread count of the second argument.
void BM_Ilu0Apply(benchmark::State& state) {
  Problem& p = ProblemOf(static_cast<int>(state.range(0)));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    p.ilu0.solve(p.rhs.data(), p.res.data(), p.n);
    benchmark::ClobberMemory();
  }
  Triangles parts;  // the levels of the factors' lower triangle
  parts.m_lowerPlan.Build(p.iluFactors.lower, OvTriangle::Lower);
  Counters(state, parts.m_lowerPlan, p.n);
}
void BM_SsorApply(benchmark::State& state) {
  Problem& p = ProblemOf(static_cast<int>(state.range(0)));
  omp_set_num_threads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    p.ssor.solve(p.rhs.data(), p.res.data(), p.n);
    benchmark::ClobberMemory();
  }
  Counters(state, *p.ssorFactors.lowerPlan, p.n);
}

// The same two sweeps through mkl_dcsrsv (one thread whatever the team).
void BM_Ilu0ApplyMklLayer(benchmark::State& state) {
  Problem& p = ProblemOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    MklSolve(p.iluFactors.lower, true, true, p.rhs.data(), p.work.data());
    MklSolve(p.iluFactors.upper, false, false, p.work.data(), p.res.data());
    benchmark::ClobberMemory();
  }
}
void BM_SsorApplyMklLayer(benchmark::State& state) {
  Problem& p = ProblemOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    MklSolve(p.ssorFactors.lower, true, true, p.rhs.data(), p.work.data());
    MklSolve(p.ssorFactors.upper, false, false, p.work.data(), p.res.data());
    benchmark::ClobberMemory();
  }
}

#ifdef OV_HAVE_PETSC
// PETSc's PCApply with ILU(0) and with one symmetric SOR sweep (the factor of the SSOR core) on
// the same matrix, one thread; its own median of 15 applies is the iteration time.
void PetscApply(benchmark::State& state, const char* pc) {
  Problem& p = ProblemOf(static_cast<int>(state.range(0)));
  for (auto _ : state)
    state.SetIterationTime(
        ovbench::PetscPcApplyMs(p.n, p.a.rowStart, p.a.colIndex, p.a.values, pc, p.ssor.GetRelaxCoeff(), 15) / 1e3);
}
void BM_Ilu0ApplyPetsc(benchmark::State& state) { PetscApply(state, "ilu"); }
void BM_SsorApplyPetsc(benchmark::State& state) { PetscApply(state, "ssor"); }
#endif

void ThreadArgs(benchmark::internal::Benchmark* b) {
  for (int e : {21, 44})
    for (int t : {1, 2, 4, 8}) b->Args({e, t});
  b->Unit(benchmark::kMillisecond);
}
void SizeArgs(benchmark::internal::Benchmark* b) {
  for (int e : {21, 44}) b->Args({e, 1});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Ilu0ApplyMklLayer)->Apply(SizeArgs);
BENCHMARK(BM_Ilu0Apply)->Apply(ThreadArgs);
BENCHMARK(BM_SsorApplyMklLayer)->Apply(SizeArgs);
BENCHMARK(BM_SsorApply)->Apply(ThreadArgs);
#ifdef OV_HAVE_PETSC
BENCHMARK(BM_Ilu0ApplyPetsc)->Apply(SizeArgs)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SsorApplyPetsc)->Apply(SizeArgs)->UseManualTime()->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
