// The preconditioner core interface compiles on its own (forward declarations only) and is a
// pure interface that the solver cores can delete through.

#include <type_traits>

#include <gtest/gtest.h>

#include "vizuzaro/ovlinpreconditioner/ovlinsparseprecondcorei.h"

namespace {
using Iface = ORVANE::Matrix::OvLinSparsePrecondCoreI<double, int>;
static_assert(std::is_abstract<Iface>::value, "the interface holds no implementation");
static_assert(std::has_virtual_destructor<Iface>::value, "cores are deleted through it");

TEST(PrecondInterface, SymmetricKindsAreTheCodesBelowTwenty) {
  using ORVANE::Matrix::OvPreCondType;
  for (OvPreCondType t : {OvPreCondType::Identity, OvPreCondType::Jacobi, OvPreCondType::SSOR,
                          OvPreCondType::SGS})
    EXPECT_LT(static_cast<int>(t), 20);
  for (OvPreCondType t : {OvPreCondType::SOR, OvPreCondType::GS, OvPreCondType::ILU0,
                          OvPreCondType::ILUT})
    EXPECT_GE(static_cast<int>(t), 20);
}
}  // namespace
