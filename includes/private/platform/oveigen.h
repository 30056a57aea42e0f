#ifndef OV_PLATFORM_OVEIGEN_H
#define OV_PLATFORM_OVEIGEN_H

// The only way the library includes Eigen. Eigen's own checks report through OV_CHECK, so a
// failed dimension or index test in Eigen raises OvCheckFailure like the library's own tests.
// Nothing here may depend on NDEBUG: Eigen's checks and its sparse storage listing need it unset.

#ifdef NDEBUG
#error "OvMatrixSolver is built with its checks on: do not define NDEBUG"
#endif

#include "platform/ovcheck.h"

#ifdef eigen_assert
#error "oveigen.h must be included before any Eigen header"
#endif
#define eigen_assert(x) OV_CHECK(x, #x)

#include <Eigen/Core>
#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <Eigen/SparseCore>
#include <Eigen/OrderingMethods>
#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCholesky>
#include <Eigen/SparseLU>
#include <Eigen/SparseQR>
#include <unsupported/Eigen/IterativeSolvers>

#endif
