#ifndef OV_MATRIXLIB_APPLYMPCSGAUSSJORDAN_H
#define OV_MATRIXLIB_APPLYMPCSGAUSSJORDAN_H

// The master/slave selections of MPCCore: Gauss-Jordan elimination row by row on the dense
// coefficient matrix, or on the dictionary-of-keys matrix visiting stored entries only. Each row
// with two or more terms gets one pivot column (its slave), eliminated from every other row; its
// other columns become masters. A row left with one term fixes its DOF (SPC, row normalised to
// 1). A row reduced to nothing must read 0 = 0 up to rounding (status 43 otherwise). Included by
// applympcscore.h.

#include <algorithm>
#include <iostream>
#include <vector>

namespace ORVANE {
namespace Matrix {

// Moves, row by row, the column of the row's largest (signed) coefficient to the place of its
// first nonzero column; the DOFs follow their columns.
template <class T, class I>
void MPCCore<T, I>::PreOrderPivots() {
  if (!DenseBuilt()) BuildCoeffMatrix();
  std::vector<size_t> maxima;     // columns recorded as a row maximum
  std::vector<size_t> exchanged;  // columns that received an exchange
  const auto contains = [](const std::vector<size_t>& list, size_t c) {
    return std::find(list.begin(), list.end(), c) != list.end();
  };
  for (size_t i = 0; i < m_C.rows(); ++i) {
    const std::vector<size_t> nz = m_C.nonZerosInRow(i);
    if (nz.empty()) continue;
    size_t a = nz[0];
    T b = m_C(i, a);
    if (contains(exchanged, a)) continue;
    for (size_t c : nz) {
      if (contains(maxima, c)) continue;
      if (m_C(i, c) > b) {
        a = c;
        b = m_C(i, c);
        maxima.push_back(c);
      }
    }
    if (a != nz[0]) {
      m_C.SwapCols(nz[0], a);
      exchanged.push_back(nz[0]);
      std::swap(m_DofList[nz[0]], m_DofList[a]);
      m_DofToCol[m_DofList[nz[0]]] = static_cast<int>(nz[0]);
      m_DofToCol[m_DofList[a]] = static_cast<int>(a);
    }
  }
}

template <class T, class I>
int MPCCore<T, I>::GaussJordanDense(EliminationOrder order) {
  if (!DenseBuilt()) BuildCoeffMatrix();
  OV_CHECK(m_C.rows() == m_RhsVector.size(),
           "this->m_C.rows() == this->m_RhsVector.size() && \"The input right hand side vector size is not valid\"");
  const size_t R = m_C.rows();
  const size_t D = m_C.cols();
  auto& C = m_C.Mat();
  m_ColStatus.assign(D, MPCColStatus::Unassigned);
  RhsRounding rounding(m_RhsVector);
  OvUInt64 eliminations = 0;

  // Fixes the DOF of column h by the one-term row r: u = g / c.
  const auto markSpc = [&](size_t r, size_t h) {
    if (m_ColStatus[h] != MPCColStatus::Spc) m_SPCDof.push_back(m_DofList[h]);
    m_ColStatus[h] = MPCColStatus::Spc;
    rounding.Divide(r, m_C(r, h));
    m_RhsVector[r] /= m_C(r, h);
    m_C(r, h) = static_cast<T>(1);
  };

  for (size_t i = 0; i < R; ++i) {
    const std::vector<size_t> nz = m_C.nonZerosInRow(i);
    if (nz.empty()) {
      if (rounding.Inconsistent(i, m_RhsVector[i])) return OvStatus::MpcInconsistent;
      continue;
    }
    size_t j = order == EliminationOrder::FirstColumn ? nz.front() : nz.back();
    if (!m_PreferredSlave.empty() && m_PreferredSlave[i] != -1)
      j = static_cast<size_t>(m_DofToCol.at(m_PreferredSlave[i]));
    // The pivot must pass the scans' zero test (a preferred DOF need not be in the row).
    if (!(std::abs(static_cast<double>(m_C(i, j))) >= 1e-12)) return OvStatus::InvalidInput;

    const std::vector<size_t> cz = m_C.nonZerosInCol(j);
    for (size_t r : cz) {
      if (r == i) continue;
      OV_CHECK(j < D && i < R && r < R,
               "col_idx < this->cols() && row_idx_src < this->rows() && row_idx_des < this->rows() && \"The input "
               "index is out of the matrix range\"");
      const T f = -(m_C(r, j) / m_C(i, j));
      C.row(static_cast<Eigen::Index>(r)) += f * C.row(static_cast<Eigen::Index>(i));
      m_C(r, j) = static_cast<T>(0);  // eliminated exactly, not left as a rounding residual
      m_RhsVector[r] = f * m_RhsVector[i] + m_RhsVector[r];
      rounding.Combine(i, r, f);
      ++eliminations;

      const std::vector<size_t> rz = m_C.nonZerosInRow(r);
      if (rz.empty()) {
        if (rounding.Inconsistent(r, m_RhsVector[r])) return OvStatus::MpcInconsistent;
        continue;
      }
      const size_t h = rz[0];
      const std::vector<size_t> hz = m_C.nonZerosInCol(h);
      if (rz.size() == 1 && hz.size() == 1) {
        markSpc(r, h);
      } else if (rz.size() >= 2 && m_ColStatus[h] == MPCColStatus::Slave) {
        for (size_t g : rz)
          if (g != h && m_ColStatus[g] == MPCColStatus::Unassigned) m_ColStatus[g] = MPCColStatus::Master;
      }
    }

    if (nz.size() == 1) {
      markSpc(i, j);
    } else {
      m_ColStatus[j] = MPCColStatus::Slave;
      for (size_t g : nz)
        if (g != j) m_ColStatus[g] = MPCColStatus::Master;
    }
  }

  std::cout << "The number of gauss Jordan is : " << eliminations << std::endl;
  for (size_t c = 0; c < D; ++c) {
    if (m_ColStatus[c] == MPCColStatus::Master) m_MasterDof.push_back(m_DofList[c]);
    if (m_ColStatus[c] == MPCColStatus::Slave) m_SlaveDof.push_back(m_DofList[c]);
  }
  return OvStatus::Success;
}

template <class T, class I>
int MPCCore<T, I>::GaussJordanDOK(EliminationOrder order) {
  if (!m_coeff_dok.ifInitialized()) BuildCoeffMatrix();
  OV_CHECK(m_coeff_dok.rows() == m_RhsVector.size(),
           "this->m_coeff_dok.rows() == this->m_RhsVector.size() && \"The input right hand side vector size is not "
           "valid\"");
  const size_t R = m_coeff_dok.rows();
  const size_t D = m_coeff_dok.m_num_cols;
  auto& dok = m_coeff_dok;
  m_ColStatus.assign(D, MPCColStatus::Unassigned);
  RhsRounding rounding(m_RhsVector);
  const T tiny = MPCLimits<T>::kTiny;

  // The stored value (r, c), or null when row r does not hold column c.
  const auto entry = [&dok](size_t r, size_t c) -> T* {
    auto row = dok.m_dok.find(static_cast<int>(r));
    if (row == dok.m_dok.end()) return nullptr;
    auto hit = row->second.find(static_cast<int>(c));
    return hit == row->second.end() ? nullptr : &hit->second;
  };
  const auto markSpc = [&](size_t r, size_t h) {
    if (m_ColStatus[h] != MPCColStatus::Spc) m_SPCDof.push_back(m_DofList[h]);
    m_ColStatus[h] = MPCColStatus::Spc;
    T* v = entry(r, h);
    rounding.Divide(r, *v);
    m_RhsVector[r] /= *v;
    *v = static_cast<T>(1);
  };

  for (size_t c = 0; c < R; ++c) {
    std::vector<int> cols = dok.m_cols_of_row[c];
    std::sort(cols.begin(), cols.end());
    if (cols.empty()) {
      if (rounding.Inconsistent(c, m_RhsVector[c])) return OvStatus::MpcInconsistent;
      continue;
    }
    size_t j = static_cast<size_t>(order == EliminationOrder::FirstColumn ? cols.front() : cols.back());
    if (!m_PreferredSlave.empty() && m_PreferredSlave[c] != -1)
      j = static_cast<size_t>(m_DofToCol.at(m_PreferredSlave[c]));
    // The pivot must be stored and not zero (a host's explicit 0.0 is a stored entry).
    const T* pivot = entry(c, j);
    if (pivot == nullptr || !(std::abs(*pivot) >= tiny)) return OvStatus::InvalidInput;
    const T pivotValue = *pivot;

    const std::vector<int> rowsOfJ = dok.m_rows_of_col[j];
    for (int eIndex : rowsOfJ) {
      const size_t e = static_cast<size_t>(eIndex);
      if (e == c) continue;
      const T* target = entry(e, j);
      if (target == nullptr) continue;
      if (std::abs(*target) < tiny) {  // too small to eliminate with: dropped
        dok.RemoveEntry(eIndex, static_cast<int>(j));
        continue;
      }
      const T f = -(*target / pivotValue);
      dok.EliminateRow(j, c, e, m_tolerance, m_RhsVector);
      rounding.Combine(c, e, f);

      const std::vector<int> colsOfE = dok.m_cols_of_row[e];
      if (colsOfE.empty()) {
        if (rounding.Inconsistent(e, m_RhsVector[e])) return OvStatus::MpcInconsistent;
        continue;
      }
      const size_t h = static_cast<size_t>(colsOfE[0]);
      const size_t rowsOfH = dok.m_rows_of_col[h].size();
      if (colsOfE.size() == 1 && rowsOfH == 1) {
        markSpc(e, h);
      } else if (colsOfE.size() >= 2 && m_ColStatus[h] == MPCColStatus::Slave) {
        int masters = 0;
        int slaves = 1;
        for (size_t k = 1; k < colsOfE.size(); ++k) {
          int& status = m_ColStatus[static_cast<size_t>(colsOfE[k])];
          if (status == MPCColStatus::Master) {
            ++masters;
          } else if (status == MPCColStatus::Unassigned) {
            status = MPCColStatus::Master;
            ++masters;
          } else if (status == MPCColStatus::Slave) {
            ++slaves;
          }
        }
        if (slaves != 1) return OvStatus::MpcSeveralSlaves;
        if (masters < 1) return OvStatus::MpcNoMaster;
      }
    }

    if (cols.size() == 1) {
      markSpc(c, j);
    } else {
      m_ColStatus[j] = MPCColStatus::Slave;
      for (int g : cols)
        if (static_cast<size_t>(g) != j) m_ColStatus[static_cast<size_t>(g)] = MPCColStatus::Master;
    }
  }

  for (size_t c = 0; c < D; ++c) {
    if (m_ColStatus[c] == MPCColStatus::Master) m_MasterDof.push_back(m_DofList[c]);
    if (m_ColStatus[c] == MPCColStatus::Slave) m_SlaveDof.push_back(m_DofList[c]);
  }
  return OvStatus::Success;
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
