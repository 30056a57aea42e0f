#ifndef OV_PUBLIC_OVLINSOLVERENUMS_H
#define OV_PUBLIC_OVLINSOLVERENUMS_H

// Enumerations and status codes of the library's own iterative solvers and preconditioners.
// Only the numeric values are part of the interface; the solver stores the stop criterion as an
// int, so a criterion outside 0..3 is accepted and behaves as "the larger of the two".

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// How the stop threshold is formed from the absolute and the relative tolerance.
enum class OvTolCriteria : int {
  Absolute = 0,  // |r| < absTol
  Relative = 1,  // |r| < relTol * |b|
  Smaller = 2,   // the smaller of the two thresholds
  Larger = 3     // the larger of the two thresholds (also every other value)
};

// Kind of a Krylov solver.
enum class OvLinSolverType : int { PCG = 1, BICGSTAB = 2, GMRES = 3 };

// Kind of a preconditioner. Codes below 20 are the symmetric kinds: the only ones a checked
// attach lets a PCG solver take.
enum class OvPreCondType : int {
  Identity = 1,
  Jacobi = 3,
  SSOR = 4,
  SGS = 5,
  SOR = 21,
  GS = 22,
  ILU0 = 23,
  ILUT = 26
};

// Status codes of the iterative solvers and preconditioners (plain ints, also stored as the
// object's error flag). Codes below FirstError are success or warnings; codes at or above it are
// errors that end a solve at once.
namespace OvStatus {
constexpr int IlutSolveSuccess = 0;    // success of the ILUT vector solve
constexpr int Success = 1;             // success; converged
constexpr int SmallPivot = 3;          // a diagonal entry or pivot below the guard was met (warning)
constexpr int Breakdown = 4;           // BiCGSTAB breakdown guard hit (warning; replaced by the verdict)
constexpr int FirstError = 20;         // codes from here on are errors
constexpr int NotConverged = 21;       // stopped before the budget without convergence; too many restarts
constexpr int IlutRawSolve = 22;       // ILUT solve on raw arrays: not provided
constexpr int Diverged = 25;           // residual above the divergence bound
constexpr int PrecondNotComputed = 27; // preconditioner applied before it was computed
constexpr int MaxIterations = 28;      // iteration budget used up without convergence
constexpr int IlutZeroPivot = 30;      // zero pivot in the ILUT upper solve
constexpr int NegativeDiagonal = 31;   // negative diagonal entry while normalising the equations
constexpr int InvalidInput = 34;       // invalid input (null operator or arrays, bad sizes)
constexpr int ExceptionCaught = 37;    // an exception was caught during a solve
constexpr int SizeMismatch = 38;       // matrix and vector sizes differ
}  // namespace OvStatus

}  // namespace Matrix
}  // namespace ORVANE

#endif
