#ifndef OV_PUBLIC_OVMATRIXSOLVER_H
#define OV_PUBLIC_OVMATRIXSOLVER_H

// Umbrella header: hosts include this one and link libOvMatrixSolver.so.

#include "OvTypes.h"
#include "OvCheckFailure.h"
#include "OvDenseVector.h"
#include "OvDenseMatrix.h"
#include "OvLinSolverEnums.h"
#include "OvMVBaseCore.h"
#include "OvSparseMatrixI.h"
#include "OvCSRMatrix.h"
#include "OvDeviceInfo.h"
#include "OvThreads.h"
#include "OvOutput.h"
#include "OvCsrSpmv.h"
#include "OvCOOVector.h"
#include "OvCSCMatrix.h"
#include "OvCOOMatrix.h"
#include "OvLinSparsePrecond.h"
#include "OvLinIterSparseSolver.h"
#include "OvLinIterSparseFactory.h"
#include "OvSolverShell.h"
#include "OvDenseSolvers.h"
#include "OvSparseShellSolvers.h"
#include "OvPSolver.h"
#include "OvMultiFontalSolver.h"
#include "OvEigenSolverEnums.h"
#include "OvInverseBaseCore.h"
#include "OvPowerMethod.h"
#include "OvSturmSeqChk.h"
#include "memory/ovmatrixutils.h"
#include "OvMPCEnums.h"
#include "OvCuthillMckeeDense.h"
#include "OvMPC.h"

#endif
