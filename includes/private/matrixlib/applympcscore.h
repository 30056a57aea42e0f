#ifndef OV_MATRIXLIB_APPLYMPCSCORE_H
#define OV_MATRIXLIB_APPLYMPCSCORE_H

// MPCCore<T, I>: the constraint state behind MPC<T, I>. It keeps the host's constraint rows, the
// distinct DOFs (column j of the coefficient matrix is DOF m_DofList[j]), the coefficient matrix
// in one of two forms (dense m_C or dictionary-of-keys m_coeff_dok, built on first need from the
// rows as they then stand), the right-hand side, and the selection's results.
//
// This header holds the class, its construction and the coefficient-matrix build. The
// selections are in applympcsgaussjordan.h, the reorders and the rebuild in applympcsreorder.h,
// the transformation matrix in applympcstsm.h; all are included at the end.

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "OvLinSolverEnums.h"
#include "OvMPCEnums.h"
#include "matrixlib/cuthill_mckeecore.h"
#include "matrixlib/ovcscmatrixcore.h"
#include "matrixlib/ovcsrmatrixcore.h"
#include "matrixlib/ovdensematrixcore.h"
#include "matrixlib/ovdokmatrixcore.h"
#include "platform/ovcheck.h"
#include "platform/oveigen.h"

namespace ORVANE {
namespace Matrix {

// Column statuses written by the selection.
namespace MPCColStatus {
constexpr int Slave = 0;
constexpr int Master = 1;
constexpr int Spc = 3;
constexpr int Unassigned = 4;
}  // namespace MPCColStatus

// Thresholds of the value type: the pivot guard and drop threshold (100 times the smallest
// normalised value) and the machine epsilon of the consistency test.
template <class T>
struct MPCLimits {
  static constexpr T kTiny = std::is_same<T, float>::value ? static_cast<T>(100 * FLT_MIN) : static_cast<T>(100 * DBL_MIN);
  static constexpr double kEpsilon = std::is_same<T, float>::value ? static_cast<double>(FLT_EPSILON) : DBL_EPSILON;
  static constexpr T kDefaultTolerance = static_cast<T>(1e-10);
};

template <class T, class I>
class MPCCore {
 public:
  using Pair = std::pair<I, T>;
  using Row = std::vector<Pair>;

  std::vector<Row> m_coeffInput;            // the constraint rows; row position = constraint number
  std::vector<int> m_DofList;               // the distinct DOFs; position j is column j
  std::vector<int> m_MasterDof;             // appended by the selection
  std::vector<int> m_SlaveDof;              // appended by the selection
  std::vector<int> m_SPCDof;                // appended by the selection
  std::unordered_map<int, int> m_DofToCol;  // the inverse of m_DofList
  OvDenseMatrixCore<T> m_C;                 // dense form: one row per constraint, one column per DOF
  OvDOKMatrixCore<T, I> m_coeff_dok;        // dictionary-of-keys form, same numbering
  std::vector<int> m_ColStatus;             // per column, written by the selection
  std::vector<T> m_RhsVector;               // one entry per row; reduced by the selection
  int CoeffMatrixType = static_cast<int>(OvMatrixType::Unset);
  int m_Result = OvStatus::Success;
  std::vector<int> m_PreferredSlave;        // empty, or per row a DOF or -1
  T m_tolerance = MPCLimits<T>::kDefaultTolerance;

  MPCCore() = default;

  MPCCore(const std::vector<Row>& rows, const std::vector<T>& rhs, OvMatrixType type,
          const std::vector<int>& preferredSlave)
      : m_coeffInput(rows),
        m_RhsVector(rhs),
        CoeffMatrixType(static_cast<int>(type)),
        m_PreferredSlave(preferredSlave) {
    // The DOFs are ints throughout; a wider DOF type must stay inside that range.
    if constexpr (sizeof(I) > sizeof(int) || std::is_unsigned<I>::value) {
      for (const Row& row : m_coeffInput)
        for (const Pair& p : row)
          OV_CHECK(static_cast<long long>(p.first) >= INT_MIN && static_cast<long long>(p.first) <= INT_MAX &&
                       !(std::is_unsigned<I>::value && static_cast<unsigned long long>(p.first) > INT_MAX),
                   "The DOF number is out of the int range");
    }
    std::unordered_set<int> seen;
    for (const Row& row : m_coeffInput)
      for (const Pair& p : row)
        if (seen.insert(static_cast<int>(p.first)).second) m_DofList.push_back(static_cast<int>(p.first));
    std::sort(m_DofList.begin(), m_DofList.end());
    RebuildDofToCol();
  }

  virtual ~MPCCore() = default;

  // ---- selection entry point (applympcsgaussjordan.h holds the algorithms)

  int MasterSlaveSelection(bool preOrder, EliminationOrder order);
  void PreOrderPivots();
  int GaussJordanDense(EliminationOrder order);
  int GaussJordanDOK(EliminationOrder order);

  // ---- reorders and rebuild (applympcsreorder.h)

  void RowReorder();
  void CuthillMckeeForCoeffInput(ReorderType type);
  void CuthillMckeeForDense(ReorderType type);
  void applyReorder(MPCReorderMethod method);
  void RebuildCoeffMatrix(std::vector<Row>& rows, std::vector<T>& rhs) const;
  void RebuildCoeffMatrix(std::vector<Row>& rows) const {
    std::vector<T> rhs;
    RebuildCoeffMatrix(rows, rhs);
  }
  void BuildRowGraph(std::vector<size_t>& degree, std::vector<std::vector<size_t>>& adjacency) const;
  void BuildColumnGraph(std::vector<size_t>& degree, std::vector<std::vector<size_t>>& adjacency) const;
  void ApplyGraphOrder(const std::vector<size_t>& seq);

  // ---- transformation matrix (applympcstsm.h)

  void buildTsm(const std::vector<double>& B, double ratio, int nnzB, int nnzS, int n, int m,
                std::vector<double>& S, std::vector<double>& Tm) const;

  // ---- settings and results

  void setTolerance(T value) { m_tolerance = value; }
  T getTolerance() const { return m_tolerance; }
  std::vector<I> getSlaveDof() const { return AsDofType(m_SlaveDof); }
  std::vector<I> getMasterDof() const { return AsDofType(m_MasterDof); }
  std::vector<I> getSPCDof() const { return AsDofType(m_SPCDof); }
  std::vector<T> getRhsVec() const { return m_RhsVector; }

  // ---- the coefficient matrix

  bool IsDense() const { return CoeffMatrixType == static_cast<int>(OvMatrixType::Dense); }
  bool IsDok() const { return CoeffMatrixType == static_cast<int>(OvMatrixType::DictionaryOfKeys); }
  bool DenseBuilt() const { return !(m_C.rows() == 0 && m_C.cols() == 0); }
  bool CoeffMatrixBuilt() const { return DenseBuilt() || m_coeff_dok.ifInitialized(); }

  // Builds the form CoeffMatrixType selects from the rows as they stand. A DOF occurring several
  // times in one row has its coefficients summed, in both forms; the dictionary-of-keys form
  // keeps explicit zero coefficients as stored entries.
  void BuildCoeffMatrix() {
    const size_t R = m_coeffInput.size();
    const size_t D = m_DofList.size();
    if (IsDense()) {
      m_C.Resize(R, D);
      m_C.SetZeros();
      for (size_t i = 0; i < R; ++i)
        for (const Pair& p : m_coeffInput[i]) m_C(i, ColOf(p.first)) += p.second;
    } else if (IsDok()) {
      using Triplet = Eigen::Triplet<T, int>;
      std::vector<Triplet> triplets;
      std::vector<int> perRow(R, 0);
      std::vector<int> perCol(D, 0);
      for (size_t i = 0; i < R; ++i)
        for (const Pair& p : m_coeffInput[i]) {
          const int col = ColOf(p.first);
          triplets.emplace_back(static_cast<int>(i), col, p.second);
          ++perRow[i];
          ++perCol[static_cast<size_t>(col)];
        }
      OvCSRMatrixCore<T, int> byRow(static_cast<OvInt64>(R), static_cast<OvInt64>(D));
      byRow.m_Matrix->reserve(perRow);
      byRow.m_Matrix->setFromTriplets(triplets.begin(), triplets.end());
      byRow.m_Matrix->makeCompressed();
      OvCSCMatrixCore<T, int> byCol(static_cast<int>(R), static_cast<int>(D));
      byCol.m_Matrix->reserve(perCol);
      byCol.m_Matrix->setFromTriplets(triplets.begin(), triplets.end());
      byCol.m_Matrix->makeCompressed();
      m_coeff_dok.SetFromCSRCSC(byRow.m_Matrix->outerIndexPtr(), byRow.m_Matrix->innerIndexPtr(),
                                byCol.m_Matrix->innerIndexPtr(), byCol.m_Matrix->outerIndexPtr(),
                                byRow.m_Matrix->valuePtr(), R, D,
                                static_cast<size_t>(byRow.m_Matrix->nonZeros()));
    }
  }

  int ColOf(I dof) const {
    const auto it = m_DofToCol.find(static_cast<int>(dof));
    OV_CHECK(it != m_DofToCol.end(), "The DOF is not a column of the coefficient matrix");
    return it->second;
  }

  void RebuildDofToCol() {
    m_DofToCol.clear();
    m_DofToCol.reserve(m_DofList.size());
    for (size_t j = 0; j < m_DofList.size(); ++j) m_DofToCol[m_DofList[j]] = static_cast<int>(j);
  }

 private:
  // What a selection may change, kept so that a failed selection leaves the object as it was.
  struct Snapshot {
    OvDenseMatrixCore<T> C;
    OvDOKMatrixCore<T, I> dok;
    std::vector<T> rhs;
    std::vector<int> dofList;
    std::vector<int> colStatus;
    size_t spcCount = 0;
  };

  Snapshot TakeSnapshot() const {
    Snapshot s;
    if (IsDense()) s.C = m_C;
    if (IsDok()) s.dok = m_coeff_dok;
    s.rhs = m_RhsVector;
    s.dofList = m_DofList;
    s.colStatus = m_ColStatus;
    s.spcCount = m_SPCDof.size();
    return s;
  }

  void Restore(Snapshot& s) {
    if (IsDense()) m_C = std::move(s.C);
    if (IsDok()) {
      m_coeff_dok.m_dok.swap(s.dok.m_dok);
      m_coeff_dok.m_rows_of_col.swap(s.dok.m_rows_of_col);
      m_coeff_dok.m_cols_of_row.swap(s.dok.m_cols_of_row);
      m_coeff_dok.m_num_rows = s.dok.m_num_rows;
      m_coeff_dok.m_num_cols = s.dok.m_num_cols;
      m_coeff_dok.m_nnz = s.dok.m_nnz;
    }
    m_RhsVector.swap(s.rhs);
    if (m_DofList != s.dofList) {
      m_DofList.swap(s.dofList);
      RebuildDofToCol();
    }
    m_ColStatus.swap(s.colStatus);
    m_SPCDof.resize(s.spcCount);
  }

  // The checks every selection makes before it changes anything: 34 for a preferred list of the
  // wrong length, an order other than 0 or 1, or a preferred DOF that no row holds.
  int CheckSelectionInput(EliminationOrder order) const {
    if (!m_PreferredSlave.empty() && m_PreferredSlave.size() != m_coeffInput.size()) return OvStatus::InvalidInput;
    if (order != EliminationOrder::FirstColumn && order != EliminationOrder::LastColumn) return OvStatus::InvalidInput;
    for (int p : m_PreferredSlave)
      if (p != -1 && m_DofToCol.find(p) == m_DofToCol.end()) return OvStatus::InvalidInput;
    return OvStatus::Success;
  }

  size_t SelectionRows() const {
    if (IsDense() && DenseBuilt()) return m_C.rows();
    if (IsDok() && m_coeff_dok.ifInitialized()) return m_coeff_dok.rows();
    return m_coeffInput.size();
  }

  static std::vector<I> AsDofType(const std::vector<int>& dofs) {
    return std::vector<I>(dofs.begin(), dofs.end());
  }

  // Running bound of the magnitudes summed into each right-hand-side entry, and the number of
  // terms: a row reduced to 0 = g is inconsistent when |g| exceeds what rounding of those terms
  // can leave behind.
  struct RhsRounding {
    std::vector<double> scale;
    std::vector<double> terms;

    explicit RhsRounding(const std::vector<T>& rhs) : scale(rhs.size()), terms(rhs.size(), 1.0) {
      for (size_t k = 0; k < rhs.size(); ++k) scale[k] = std::abs(static_cast<double>(rhs[k]));
    }
    // rhs[des] = f * rhs[src] + rhs[des].
    void Combine(size_t src, size_t des, T f) {
      scale[des] += std::abs(static_cast<double>(f)) * scale[src];
      terms[des] = std::min(terms[des] + terms[src], static_cast<double>(scale.size()) + 1.0);
    }
    void Divide(size_t k, T pivot) { scale[k] /= std::abs(static_cast<double>(pivot)); }
    bool Inconsistent(size_t k, T g) const {
      return std::abs(static_cast<double>(g)) > MPCLimits<T>::kEpsilon * terms[k] * scale[k];
    }
  };
};

template <class T, class I>
int MPCCore<T, I>::MasterSlaveSelection(bool preOrder, EliminationOrder order) {
  m_Result = OvStatus::Success;
  if (!IsDense() && !IsDok()) return m_Result;
  m_Result = CheckSelectionInput(order);
  if (m_Result != OvStatus::Success) return m_Result;
  OV_CHECK(SelectionRows() == m_RhsVector.size(),
           IsDense() ? "this->m_C.rows() == this->m_RhsVector.size() && \"The input right hand side vector size is not valid\""
                     : "this->m_coeff_dok.rows() == this->m_RhsVector.size() && \"The input right hand side vector size is not valid\"");
  // A matrix built only for this selection goes too on failure (the snapshot holds the empty
  // one), so that the rows can still be reordered.
  Snapshot before = TakeSnapshot();
  int result = OvStatus::Success;
  try {
    if (IsDense()) {
      if (preOrder) PreOrderPivots();
      result = GaussJordanDense(order);
    } else {
      result = GaussJordanDOK(order);
    }
  } catch (...) {
    Restore(before);
    throw;
  }
  if (result != OvStatus::Success) Restore(before);
  m_Result = result;
  return m_Result;
}

}  // namespace Matrix
}  // namespace ORVANE

#include "matrixlib/applympcsgaussjordan.h"
#include "matrixlib/applympcsreorder.h"
#include "matrixlib/applympcstsm.h"

#endif
