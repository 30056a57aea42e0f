// A host of ten lines: solves a 3 x 3 system with PCG and Jacobi through the umbrella header.
#include <cstdio>
#include "OvMatrixSolver.h"
int main() {
  const int rowStart[] = {0, 2, 5, 7}, colIndex[] = {0, 1, 0, 1, 2, 1, 2};
  const double values[] = {4, -1, -1, 4, -1, -1, 4};  // x = (5, 6, 5) / 14 solves A x = 1
  ORVANE::Matrix::OvCSRMatrix<double, int> A(3, 3, 7, rowStart, colIndex, values);
  ORVANE::Matrix::OvDenseVector<double> b(3, 1.0), x(3, 0.0);
  ORVANE::Matrix::OvLinIterSparseFactory<double, int> factory;
  int status = factory.CreateSolver("OVPCG", "JACOBI", true)->OvSolve(A, b, x);
  std::printf("consumer: OvMatrixSolver %d.%d.%d status %d x1 %.6f\n", OV_VERSION_MAJOR,
              OV_VERSION_MINOR, OV_VERSION_PATCH, status, x[1]);
  return status == 1 && x[1] > 0.428571 && x[1] < 0.428572 ? 0 : 1;
}
