/*
 * Pins selected enumerators of the solver header to literal integers through casts, so renumbering
 * one of them fails here without running a solver.
 */
#include <gtest/gtest.h>

#include "OvMatrixSolver.h"

using namespace ORVANE::Matrix;

// The numeric values are the interface: hosts and stored settings use them as plain ints.
TEST(KrylovEnums, ValuesAreFixed) {
  EXPECT_EQ(static_cast<int>(OvTolCriteria::Absolute), 0);
  EXPECT_EQ(static_cast<int>(OvTolCriteria::Larger), 3);
  EXPECT_EQ(static_cast<int>(OvLinSolverType::GMRES), 3);
  // Paired by index with the expected values below: SSOR at index 2 must equal 4. A new entry
  // needs both arrays and the loop bound extended.
  const int precond[] = {static_cast<int>(OvPreCondType::Identity), static_cast<int>(OvPreCondType::Jacobi),
                         static_cast<int>(OvPreCondType::SSOR),     static_cast<int>(OvPreCondType::SGS),
                         static_cast<int>(OvPreCondType::SOR),      static_cast<int>(OvPreCondType::GS),
                         static_cast<int>(OvPreCondType::ILU0),     static_cast<int>(OvPreCondType::ILUT)};
  const int expected[] = {1, 3, 4, 5, 21, 22, 23, 26};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(precond[k], expected[k]);
}
