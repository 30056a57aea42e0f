#ifndef OV_PUBLIC_OVEIGENSOLVERENUMS_H
#define OV_PUBLIC_OVEIGENSOLVERENUMS_H

// Enumerations that select the variants of the eigenvalue solvers (global namespace, int values),
// and the status codes those solvers return.

#include "OvTypes.h"

// How each new Lanczos vector is re-orthogonalised against the earlier ones; any other value
// runs the process without re-orthogonalisation.
enum ReOrthType : int {
  TwoPassReOrth = 0,    // two passes of classical Gram-Schmidt in the M inner product
  IterativeReOrth = 1   // classical Gram-Schmidt repeated while the projection is not negligible
};

// The sort key of a Ritz value or eigenvalue x; any other value gives every x the key 0.
enum SelectionRule : int {
  NegMagnitude = 0,  // -|x|
  NegAlgebraic = 1,  // -x
  Magnitude = 2,     // |x|
  Algebraic = 3      // x
};

// How the eigenpairs of the projected tridiagonal matrix are computed.
enum TridiagSolverType : int {
  TriOrthoPower = 0,  // orthogonal iteration on the tridiagonal matrix
  TridiagQR = 1       // the tridiagonal record's implicit symmetric QR
};

// How an eigenvalue lambda of K x = lambda M x follows from a Ritz value theta.
enum AnalysisType : int {
  ShiftInvert = 0,  // lambda = 1 / theta + sigma
  IndefiniteB = 1   // lambda = sigma theta / (theta - 1), sigma > 0
};

// Whether returned eigenvectors are scaled to unit 2-norm; every value but 0 returns them as
// computed.
enum OutPutEigenVecType : int {
  Normalized = 0,
  AsComputed = 1
};

// The variant of the power method.
enum PowerMethodType : int {
  FullPowerMethod = 0,    // block orthogonal iteration: all n eigenpairs
  SinglePowerMethod = 1,  // inverse iteration with the fixed shift: one eigenpair
  RayQuoPowerMethod = 2   // Rayleigh-quotient iteration: one eigenpair
};

namespace ORVANE {
namespace Matrix {

// Status codes of the eigenvalue solvers and the Sturm sequence check (plain ints).
namespace OvEigenStatus {
constexpr int Success = 1;              // converged; factorised
constexpr int IterationLimit = 25;      // the iteration limit was reached without convergence
constexpr int ZeroPivot = 30;           // the LDL^T factorisation met a zero pivot
constexpr int FactorizationFailed = 32; // the factorisation reported another failure
constexpr int InvalidInput = 34;        // invalid settings or an empty matrix: nothing was computed
constexpr int VanishedIterate = 39;     // an iterate of (numerically) zero norm
}  // namespace OvEigenStatus

}  // namespace Matrix
}  // namespace ORVANE

#endif
