#ifndef OV_BENCH_ELASTICITY_LOAD_H
#define OV_BENCH_ELASTICITY_LOAD_H

// Load vectors for the elasticity matrix of bench_elasticity.h, in its unknown numbering.

#include <vector>

namespace ovbench {

// The consistent load of a uniform body force of unit density in -z (gravity) on the e x e x e
// brick mesh: each node receives h^3 / 8 from each brick it belongs to, on its z unknown only.
inline std::vector<double> ElasticityBodyForce(int e) {
  const int p = e + 1;
  const double h = 1.0 / e;
  std::vector<double> f(static_cast<size_t>(3) * p * p * e, 0.0);
  auto bricks = [e](int i) { return (i == 0 || i == e) ? 1 : 2; };  // bricks along one axis
  for (int k = 1; k <= e; ++k)
    for (int j = 0; j < p; ++j)
      for (int i = 0; i < p; ++i) {
        const int node = ((k - 1) * p + j) * p + i;
        f[3 * static_cast<size_t>(node) + 2] = -bricks(i) * bricks(j) * bricks(k) * h * h * h / 8;
      }
  return f;
}

}  // namespace ovbench

#endif
