#ifndef OV_PUBLIC_OVMPC_H
#define OV_PUBLIC_OVMPC_H

// MPC<T, I>: elimination of linear multi-point constraints between degrees of freedom (DOFs).
// Constraint row i reads sum_k c_ik u(d_ik) = g_i and is given as a list of (DOF, coefficient)
// pairs. MasterSlaveSelection reduces the rows by Gauss-Jordan elimination: each row with two or
// more terms gets one slave DOF, eliminated from every other row; the row's other DOFs become
// masters; a row reduced to one term fixes its DOF (an SPC DOF, row normalised to 1). The
// reduced rows come back through RebuildCoeffMatrix; each then reads
// c_s u_s + sum_m c_m u_m = g, so the slaves are expressed through the masters.
//
// Instances: T = double or float, I = int or long (the DOF type of the pairs and of the returned
// lists; long DOFs must fit an int). Copies share one constraint state, released by the last copy.
//
// Calling order: construct; optionally reorder the rows (applyReorder, RowReorder,
// CuthillMckeeForCoeffInput: only before the coefficient matrix is built); select; read the lists,
// the right-hand side and the reduced rows. A selection that fails (status 34, 41, 42 or 43)
// changes nothing but the stored result.

#include <utility>
#include <vector>

#include "OvMPCEnums.h"
#include "OvSharedCell.h"
#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

template <class T, class I>
class MPCCore;

template <class T, class I>
class OV_API MPC {
 public:
  using Core = MPCCore<T, I>;
  using Cell = OvSharedCell<Core>;
  using Row = std::vector<std::pair<I, T>>;

  // rows: the constraint rows; rhs: one entry per row; type: OvMatrixType::Dense or
  // OvMatrixType::DictionaryOfKeys; preferredSlave: empty, or per row the DOF that should become
  // the row's slave (-1: no preference).
  MPC(const std::vector<Row>& rows, const std::vector<T>& rhs, OvMatrixType type,
      const std::vector<int>& preferredSlave);
  MPC();
  MPC(const MPC& other);
  MPC& operator=(const MPC& other);
  virtual ~MPC();

  // Selects slaves, masters and SPC DOFs and reduces the rows and the right-hand side. Returns
  // 1 (done; also for a type other than Dense and DictionaryOfKeys), 34 (the preferred list's
  // length differs from the row count, an unknown preferred DOF, a pivot whose coefficient is
  // zero, an order other than 0 or 1), 41 or 42 (dictionary-of-keys form: a reduced row holds
  // several slaves, or a slave and no master) or 43 (inconsistent constraints: a row reduced to
  // 0 = g with g not zero). preOrder (dense form only) first moves each row's largest coefficient
  // to its first nonzero column. The dense form prints the number of eliminations.
  int MasterSlaveSelection(bool preOrder, EliminationOrder order);

  // Row reorders before the selection. The rows, their right-hand sides and preferred slaves
  // move together; after the coefficient matrix is built they fail a check.
  void RowReorder();
  void CuthillMckeeForCoeffInput(ReorderType type);
  void applyReorder(MPCReorderMethod method);
  // Dense form: reverse Cuthill-McKee of the coefficient matrix itself (built on the spot); the
  // DOFs follow their columns, the right-hand sides and preferred slaves their rows.
  void CuthillMckeeForDense(ReorderType type);

  // The reduced rows (rows without entries left out) and their right-hand sides.
  void RebuildCoeffMatrix(std::vector<Row>& rows, std::vector<T>& rhs);
  void RebuildCoeffMatrix(std::vector<Row>& rows);

  // S: the n x n block, Tm: room for n x m values; both column-major (entry (i, j) at i + j * n),
  // as is the n x m block B. On return S holds S^-1 and Tm holds S^-1 B. ratio < 1 with n > 10
  // takes a sparse LU (entries at or below the tolerance dropped), otherwise a dense LU. nnzB and
  // nnzS size the sparse path's reservations. Sizes are checked before any work; a singular S
  // fails a check and leaves S and Tm unchanged.
  void buildTsm(const std::vector<double>& B, double ratio, int nnzB, int nnzS, int n, int m,
                std::vector<double>& S, std::vector<double>& Tm);

  void setTolerance(T value);
  T getTolerance();

  std::vector<I> getSlaveDof();
  std::vector<I> getMasterDof();
  std::vector<I> getSPCDof();
  std::vector<T> getRhsVec();

  Cell* pimpl;
};

extern template class MPC<double, int>;
extern template class MPC<double, long>;
extern template class MPC<float, int>;
extern template class MPC<float, long>;

}  // namespace Matrix
}  // namespace ORVANE

#endif
