#ifndef OV_VIZUZARO_OVLINPRECONDTYPES_H
#define OV_VIZUZARO_OVLINPRECONDTYPES_H

// What the library knows about a preconditioner kind from its type code alone, and the one
// pivot guard of the factorisations and solves.

#include <limits>

#include "OvLinSolverEnums.h"

namespace ORVANE {
namespace Matrix {

// Whether a kind is symmetric (so that PCG may take it): Identity, Jacobi, SSOR and SGS.
constexpr bool OvIsSymmetricPrecond(OvPreCondType type) {
  switch (type) {
    case OvPreCondType::Identity:
    case OvPreCondType::Jacobi:
    case OvPreCondType::SSOR:
    case OvPreCondType::SGS:
      return true;
    case OvPreCondType::SOR:
    case OvPreCondType::GS:
    case OvPreCondType::ILU0:
    case OvPreCondType::ILUT:
      return false;
  }
  return false;
}

// The pivot and diagonal guard: a value v with kOvPivotGuard > |v| counts as zero. Ten times
// the smallest normalised double, 2.2250738585072014e-307.
constexpr double kOvPivotGuard = 10 * std::numeric_limits<double>::min();

}  // namespace Matrix
}  // namespace ORVANE

#endif
