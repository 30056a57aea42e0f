// Creating, caching, looking up and releasing solvers and preconditioners by name.

#include <gtest/gtest.h>

#include <stdexcept>

#include "solvers_support.h"

using namespace ORVANE::Matrix;

namespace {

// Exercises a factory that hands out solvers and preconditioners by name and keeps what it made in
// a cache. Create calls fill the cache and Get calls only read it, so a lookup has to follow a
// creation under the same name. The returned pointers belong to the factory, which is why no test
// deletes them. Tests that care about the failure message capture std::cout and compare it with
// the text below.
const char* kSolverFailed = "solver pointer construct failed, return nullptr!\n";

TEST(Factory, NamesAreMatchedInAnyLetterCaseAndCached) {
  OvLinIterSparseFactory<double, int> factory;
  OvLinIterSparseSolver<double, int>* a = factory.CreateSolver("ovpcg");
  ASSERT_NE(a, nullptr);
  // Comparing addresses is what proves caching: a factory that built a new solver for each
  // spelling would return a different pointer here.
  EXPECT_EQ(factory.CreateSolver("OvPcg"), a);
  EXPECT_EQ(factory.GetSolver("OVPCG"), a);
  EXPECT_EQ(a->GetSolverType(), OvLinSolverType::PCG);
  EXPECT_EQ(factory.CreatePrecond("jacobi"), factory.CreatePrecond("JaCoBi"));
}

TEST(Factory, EveryNameMakesItsKind) {
  OvLinIterSparseFactory<double, int> factory;
  const std::pair<const char*, OvLinSolverType> solvers[] = {
      {"OVPCG", OvLinSolverType::PCG}, {"OVBICGSTAB", OvLinSolverType::BICGSTAB}, {"OVGMRES", OvLinSolverType::GMRES}};
  for (const auto& s : solvers) {
    // The ASSERT stops the test before the next line dereferences a null pointer. The repeated
    // creation there gets the cached object back.
    ASSERT_NE(factory.CreateSolver(s.first), nullptr) << s.first;
    EXPECT_EQ(factory.CreateSolver(s.first)->GetSolverType(), s.second) << s.first;
  }
  const std::pair<const char*, OvPreCondType> preconds[] = {
      {"IDENTITY", OvPreCondType::Identity}, {"JACOBI", OvPreCondType::Jacobi}, {"GS", OvPreCondType::GS},
      {"SGS", OvPreCondType::SGS},           {"SOR", OvPreCondType::SOR},       {"SSOR", OvPreCondType::SSOR},
      {"ILU0", OvPreCondType::ILU0},         {"ILUT", OvPreCondType::ILUT}};
  for (const auto& p : preconds) {
    ASSERT_NE(factory.CreatePrecond(p.first), nullptr) << p.first;
    EXPECT_EQ(factory.CreatePrecond(p.first)->GetPrecondType(), p.second) << p.first;
  }
}

TEST(Factory, UnknownSolverPrintsOnceAndCachesNull) {
  OvLinIterSparseFactory<double, int> factory;
  ovtest::CoutCapture capture;
  EXPECT_EQ(factory.CreateSolver("CG"), nullptr);
  EXPECT_EQ(capture.str(), kSolverFailed);
  // "cg" meets the entry stored for "CG". The captured text accumulates, so finding a single
  // message afterwards shows that the cached null was returned without another attempt.
  EXPECT_EQ(factory.CreateSolver("cg"), nullptr);
  EXPECT_EQ(capture.str(), kSolverFailed);
  EXPECT_EQ(factory.GetSolver("CG"), nullptr);
}

TEST(Factory, UnknownPreconditionerIsSilentAndCachesNone) {
  OvLinIterSparseFactory<double, int> factory;
  ovtest::CoutCapture capture;
  EXPECT_EQ(factory.CreatePrecond("none"), nullptr);
  EXPECT_EQ(factory.CreatePrecond("amg"), nullptr);
  EXPECT_EQ(capture.str(), "");
  // A null result, not an exception, shows that the failed name has an entry in the cache.
  EXPECT_EQ(factory.GetPrecond("NONE"), nullptr);
  EXPECT_EQ(factory.GetPrecond("AMG"), nullptr);
}

TEST(Factory, CombinedCreateAppliesTheSymmetryCheck) {
  OvLinIterSparseFactory<double, int> factory;
  OvLinIterSparseSolver<double, int>* pcg = factory.CreateSolver("OVPCG", "ILU0", true);
  ASSERT_NE(pcg, nullptr);
  // PCG refuses ILU0 under the check, yet the solver itself is still created and returned. The
  // caller must ask IsPrecondExist to learn whether the preconditioner was attached.
  EXPECT_FALSE(pcg->IsPrecondExist());
  OvLinIterSparseSolver<double, int>* gmres = factory.CreateSolver("OVGMRES", "ILU0", true);
  ASSERT_NE(gmres, nullptr);
  EXPECT_TRUE(gmres->IsPrecondExist());
  EXPECT_EQ(gmres->GetPrecondType(), OvPreCondType::ILU0);
  // Identity is refused by every kind when checked.
  EXPECT_FALSE(factory.CreateSolver("OVBICGSTAB", "IDENTITY", true)->IsPrecondExist());
}

TEST(Factory, CombinedCreateWithUnknownSolverPrintsAgainAndKeepsThePreconditioner) {
  OvLinIterSparseFactory<double, int> factory;
  ovtest::CoutCapture capture;
  EXPECT_EQ(factory.CreateSolver("CG", "JACOBI", false), nullptr);
  // One combined call prints the message twice. The std::string wrapper is needed because two
  // plain character pointers cannot be added.
  EXPECT_EQ(capture.str(), std::string(kSolverFailed) + kSolverFailed);
  EXPECT_NE(factory.GetPrecond("JACOBI"), nullptr);
}

TEST(Factory, ConstructorWithNamesCreatesAndAttaches) {
  OvLinIterSparseFactory<double, int> factory("ovbicgstab", "sgs", true);
  // GetSolver never creates, so a non-null result means the constructor already did. The names
  // were given in lower case and are found in upper case.
  OvLinIterSparseSolver<double, int>* solver = factory.GetSolver("OVBICGSTAB");
  ASSERT_NE(solver, nullptr);
  EXPECT_EQ(solver->GetPrecondType(), OvPreCondType::SGS);
}

TEST(Factory, GetOfANameNeverCreatedRaisesOutOfRange) {
  OvLinIterSparseFactory<double, int> factory;
  // A name that was never tried throws, while a name whose creation failed returns null. Callers
  // have to tell the two apart.
  EXPECT_THROW(factory.GetSolver("OVPCG"), std::out_of_range);
  EXPECT_THROW(factory.GetPrecond("JACOBI"), std::out_of_range);
}

TEST(Factory, FreeReleasesEverythingAndStartsAfresh) {
  OvLinIterSparseFactory<double, int> factory;
  ASSERT_NE(factory.CreatePrecond("JACOBI"), nullptr);
  ASSERT_NE(factory.CreateSolver("OVGMRES"), nullptr);
  factory.Free();
  EXPECT_THROW(factory.GetPrecond("JACOBI"), std::out_of_range);
  // The lookup above no longer knows the name after Free, but the same factory can create it
  // again.
  EXPECT_NE(factory.CreatePrecond("JACOBI"), nullptr);
  factory.Free();
  factory.Free();  // a second Free on an empty factory is harmless
}

TEST(Factory, CopiesShareTheObjectsAndReleaseThemOnce) {
  OvLinIterSparseFactory<double, int>* first = new OvLinIterSparseFactory<double, int>();
  OvLinIterSparseSolver<double, int>* solver = first->CreateSolver("OVPCG");
  OvLinIterSparseFactory<double, int> copy(*first);
  OvLinIterSparseFactory<double, int> assigned;
  assigned.CreateSolver("OVGMRES");  // given up by the assignment below
  assigned = *first;
  EXPECT_EQ(copy.GetSolver("OVPCG"), solver);
  EXPECT_EQ(assigned.GetSolver("OVPCG"), solver);
  EXPECT_THROW(assigned.GetSolver("OVGMRES"), std::out_of_range);
  delete first;  // the objects live on in the sharing factories
  // Writes through the raw pointer after its first owner is gone, then reads the 7 back through a
  // copy, which shows that both reach one living object.
  solver->SetMaxIterationStep(7);
  EXPECT_EQ(copy.GetSolver("OVPCG")->GetMaxIterationStep(), 7u);
  // Free through one sharer: the other keeps a valid, empty implementation.
  copy.Free();
  // Free emptied the cache that both factories share, so this one loses the name too. The pointer
  // held in solver must not be used from here on.
  EXPECT_THROW(assigned.GetSolver("OVPCG"), std::out_of_range);
  EXPECT_NE(assigned.CreateSolver("OVPCG"), nullptr);
  assigned = assigned;  // self-assignment keeps the objects
  EXPECT_NE(assigned.GetSolver("OVPCG"), nullptr);
}

}  // namespace
