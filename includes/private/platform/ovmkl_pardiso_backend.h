#ifndef OV_PLATFORM_OVMKL_PARDISO_BACKEND_H
#define OV_PLATFORM_OVMKL_PARDISO_BACKEND_H

// The factorisation engines behind the pardiso layer. The layer validates the input, keeps the
// matrix and refines the solution; an engine analyses, factorises and solves once.

#include <memory>
#include <vector>

namespace ovmkl {
namespace detail {

// The matrix as the layer keeps it: zero-based CSR, the upper triangle only for the symmetric
// types.
struct PardisoMatrix {
  int n = 0;
  bool upperSymmetric = false;
  std::vector<int> rowStart;  // n + 1
  std::vector<int> col;
  std::vector<double> val;
};

// PARDISO's error codes as the engines report them.
enum PardisoError {
  kPardisoOk = 0,
  kPardisoInconsistent = -1,
  kPardisoNoMemory = -2,
  kPardisoReordering = -3,
  kPardisoZeroPivot = -4,
  kPardisoInternal = -5,
  kPardisoPreordering = -6,
  kPardisoDiagonal = -7
};

class PardisoEngine {
 public:
  virtual ~PardisoEngine() = default;
  // Pattern only; returns an error code.
  virtual int Analyse(const PardisoMatrix& A) = 0;
  // Values of A, pattern as analysed; a failure frees the numerical factors.
  virtual int Factorise(const PardisoMatrix& A) = 0;
  // x = A^-1 b with the factors.
  virtual int Solve(const double* b, double* x) = 0;
  virtual double FactorNonzeros() const = 0;
  virtual double FactorFlops() const = 0;
};

// CHOLMOD supernodal LL^T with METIS ordering, for type 2.
std::unique_ptr<PardisoEngine> MakeCholmodEngine();
// UMFPACK with METIS ordering (types 1, 11; -2 expanded to the full matrix); rowScaling selects
// UMFPACK's row scaling, symmetricStrategy its symmetric pivoting strategy.
std::unique_ptr<PardisoEngine> MakeUmfpackEngine(bool rowScaling, bool symmetricStrategy);

}  // namespace detail
}  // namespace ovmkl

#endif
