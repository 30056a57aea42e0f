// Example host program: uses only the public headers and libOvMatrixSolver.so.
#include <iostream>

#include "OvMatrixSolver.h"

int main() {
  std::cout << "OvMatrixSolver example" << std::endl;
  return 0;
}
