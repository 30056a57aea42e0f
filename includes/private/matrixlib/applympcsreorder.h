#ifndef OV_MATRIXLIB_APPLYMPCSREORDER_H
#define OV_MATRIXLIB_APPLYMPCSREORDER_H

// Reorders of the constraint rows before the selection (a sort by smallest DOF, and reverse
// Cuthill-McKee on the constraint graph or on the dense coefficient matrix), and the rebuild of
// the reduced rows in the host's (DOF, coefficient) form. Rows always move with their
// right-hand sides and preferred slaves. Included by applympcscore.h.

#include <algorithm>
#include <climits>
#include <iostream>
#include <utility>
#include <vector>

namespace ORVANE {
namespace Matrix {

namespace detail {

// out[p] = in[seq[p]].
template <class V>
V OvGather(const V& in, const std::vector<size_t>& seq) {
  V out;
  out.reserve(seq.size());
  for (size_t s : seq) out.push_back(in[s]);
  return out;
}

}  // namespace detail

template <class T, class I>
void MPCCore<T, I>::RowReorder() {
  OV_CHECK(!CoeffMatrixBuilt(), "The constraint rows can only be reordered before the coefficient matrix is built");
  const size_t R = m_coeffInput.size();
  if (!m_RhsVector.empty())
    OV_CHECK(m_RhsVector.size() == R,
             "m_RhsVector.size() == m_coeffInput.size() && \"The size of rhs vector and coefficient matrix does not "
             "match\"");
  // Key: the row's smallest DOF; an empty row has the lowest key and so comes last.
  std::vector<std::pair<long long, size_t>> keys(R);
  for (size_t i = 0; i < R; ++i) {
    long long key = LLONG_MIN;
    for (const Pair& p : m_coeffInput[i]) {
      const long long d = static_cast<long long>(p.first);
      if (key == LLONG_MIN || d < key) key = d;
    }
    keys[i] = {key, i};
  }
  const auto compareRowKeys = [](const std::pair<long long, size_t>& a, const std::pair<long long, size_t>& b) {
    return a.first > b.first;
  };
  std::stable_sort(keys.begin(), keys.end(), compareRowKeys);
  std::vector<size_t> seq(R);
  for (size_t p = 0; p < R; ++p) seq[p] = keys[p].second;

  std::vector<Row> rows = detail::OvGather(m_coeffInput, seq);
  if (!m_RhsVector.empty()) m_RhsVector = detail::OvGather(m_RhsVector, seq);
  if (m_PreferredSlave.size() == R) m_PreferredSlave = detail::OvGather(m_PreferredSlave, seq);
  m_coeffInput.swap(rows);
}

namespace detail {

// The constraint graph of rows over DOF columns: nodes along one side (rows, or columns), one list
// per item of the other side. For each row i and each pair (d, c) in order, with col the column of
// d and col != i: the node gains one degree and is appended to the other side's list. Coefficient
// values take no part; a DOF listed twice in a row counts twice.
template <class Core>
void OvBuildConstraintGraph(const Core& core, bool nodesAreRows, std::vector<size_t>& degree,
                            std::vector<std::vector<size_t>>& adjacency) {
  const size_t num_rows = core.m_coeffInput.size();
  const size_t num_cols = core.m_DofList.size();
  degree.assign(nodesAreRows ? num_rows : num_cols, 0);
  adjacency.assign(nodesAreRows ? num_cols : num_rows, {});
  for (size_t i = 0; i < num_rows; ++i)
    for (const auto& p : core.m_coeffInput[i]) {
      const size_t col = static_cast<size_t>(core.ColOf(p.first));
      if (col == i) continue;
      ++degree[nodesAreRows ? i : col];
      adjacency[nodesAreRows ? col : i].push_back(nodesAreRows ? i : col);
    }
}

}  // namespace detail

// Node k is row k; its neighbours are the rows that use column k.
template <class T, class I>
void MPCCore<T, I>::BuildRowGraph(std::vector<size_t>& degree, std::vector<std::vector<size_t>>& adjacency) const {
  OV_CHECK(m_coeffInput.size() >= m_DofList.size(),
           "num_rows >= num_cols && \"This function is designed for row larger matrix.\"");
  detail::OvBuildConstraintGraph(*this, true, degree, adjacency);
}

// Node k is column k; its neighbours are the columns used by row k.
template <class T, class I>
void MPCCore<T, I>::BuildColumnGraph(std::vector<size_t>& degree,
                                     std::vector<std::vector<size_t>>& adjacency) const {
  OV_CHECK(m_DofList.size() > m_coeffInput.size(),
           "num_cols > num_rows && \"This function is designed for column larger matrix.\"");
  detail::OvBuildConstraintGraph(*this, false, degree, adjacency);
}

// Rows and DOFs gathered by a sequence over max(R, D) nodes: the longer side by seq, the shorter
// by seq's entries below its size, reversed.
template <class T, class I>
void MPCCore<T, I>::ApplyGraphOrder(const std::vector<size_t>& seq) {
  const size_t R = m_coeffInput.size();
  const size_t D = m_DofList.size();
  const size_t M = std::min(R, D);
  std::vector<size_t> shortSeq;
  shortSeq.reserve(M);
  for (size_t s : seq)
    if (s < M) shortSeq.push_back(s);
  std::reverse(shortSeq.begin(), shortSeq.end());
  const std::vector<size_t>& rowSeq = R >= D ? seq : shortSeq;
  const std::vector<size_t>& dofSeq = R >= D ? shortSeq : seq;

  std::vector<Row> rows = detail::OvGather(m_coeffInput, rowSeq);
  std::vector<int> dofs = detail::OvGather(m_DofList, dofSeq);
  if (!m_RhsVector.empty()) m_RhsVector = detail::OvGather(m_RhsVector, rowSeq);
  if (m_PreferredSlave.size() == R) m_PreferredSlave = detail::OvGather(m_PreferredSlave, rowSeq);
  m_coeffInput.swap(rows);
  m_DofList.swap(dofs);
  RebuildDofToCol();
}

template <class T, class I>
void MPCCore<T, I>::CuthillMckeeForCoeffInput(ReorderType /*type*/) {
  OV_CHECK(!CoeffMatrixBuilt(), "The constraint rows can only be reordered before the coefficient matrix is built");
  const size_t R = m_coeffInput.size();
  const size_t D = m_DofList.size();
  if (!m_RhsVector.empty())
    OV_CHECK(m_RhsVector.size() == R,
             "m_RhsVector.size() == m_coeffInput.size() && \"The size of rhs vector and coefficient matrix does not "
             "match\"");
  std::vector<size_t> degree;
  std::vector<std::vector<size_t>> adjacency;
  int mode = CuthillMckeeCore::kSquareGraph;
  if (D < R) {
    BuildRowGraph(degree, adjacency);
    mode = CuthillMckeeCore::kRowGraph;
  } else if (R < D) {
    BuildColumnGraph(degree, adjacency);
    mode = CuthillMckeeCore::kColumnGraph;
  } else {
    BuildRowGraph(degree, adjacency);
  }
  const std::vector<size_t> seq = CuthillMckeeCore::CalculateGraphReorderSequence(adjacency, degree, mode);
  ApplyGraphOrder(seq);
}

template <class T, class I>
void MPCCore<T, I>::CuthillMckeeForDense(ReorderType type) {
  OV_CHECK(IsDense(), "this->CoeffMatrixType == OvMatrixType::Dense && \"This function is used for dense matrix\"");
  if (!DenseBuilt()) BuildCoeffMatrix();
  const size_t R = m_C.rows();
  const CuthillMckeeCore::DenseSequences used = CuthillMckeeCore::ApplyDirectReorderSequences(m_C, m_RhsVector, type);
  // The DOFs follow their columns and the preferred slaves their rows.
  m_DofList = detail::OvGather(m_DofList, used.colSeq);
  RebuildDofToCol();
  if (m_PreferredSlave.size() == R) m_PreferredSlave = detail::OvGather(m_PreferredSlave, used.rowSeq);
}

template <class T, class I>
void MPCCore<T, I>::applyReorder(MPCReorderMethod method) {
  switch (method) {
    case MPCReorderMethod::FastReorder:
      RowReorder();
      std::cout << "The fast-reorder method for master-slave dof selection is selected" << std::endl;
      break;
    case MPCReorderMethod::CuthillMckeeReorder:
      CuthillMckeeForCoeffInput(ReorderType::AsComputed);
      std::cout << "The cuthill-mckee reorder method for master-slave dof selection is selected" << std::endl;
      break;
    case MPCReorderMethod::NoReorder:
      std::cout << "No reorder method for master-slave dof selection is selected" << std::endl;
      break;
    default:
      break;
  }
}

template <class T, class I>
void MPCCore<T, I>::RebuildCoeffMatrix(std::vector<Row>& rows, std::vector<T>& rhs) const {
  if (!rows.empty()) rows.clear();
  if (IsDense()) {
    const size_t num_rows = m_C.rows();
    const size_t num_cols = m_C.cols();
    OV_CHECK(num_rows > 0 && num_cols > 0,
             "num_rows > 0 && num_cols > 0 && \"The coefficient matrix has not been constructed.\"");
    const double tol = static_cast<double>(m_tolerance);
    const auto kept = [&](size_t i, size_t j) { return std::abs(static_cast<double>(m_C(i, j))) >= tol; };
    std::vector<size_t> counts(num_rows, 0);
    size_t K = 0;
    for (size_t i = 0; i < num_rows; ++i) {
      for (size_t j = 0; j < num_cols; ++j) counts[i] += kept(i, j) ? 1 : 0;
      K += counts[i] > 0 ? 1 : 0;
    }
    rows.resize(K);
    rhs.resize(K);
    size_t k = 0;
    for (size_t i = 0; i < num_rows; ++i) {
      if (counts[i] == 0) continue;
      rows[k].reserve(counts[i]);
      for (size_t j = 0; j < num_cols; ++j)
        if (kept(i, j)) rows[k].emplace_back(static_cast<I>(m_DofList[j]), m_C(i, j));
      rhs[k] = m_RhsVector[i];
      ++k;
    }
  } else if (IsDok()) {
    OV_CHECK(m_coeff_dok.ifInitialized(), "this->m_coeff_dok.ifInitialized() && \"The dok matrix has not been initialized.\"");
    const size_t R = m_coeff_dok.rows();
    size_t K = 0;
    for (size_t i = 0; i < R; ++i) K += m_coeff_dok.m_cols_of_row[i].empty() ? 0 : 1;
    rows.resize(K);
    rhs.resize(K);
    size_t k = 0;
    for (size_t i = 0; i < R; ++i) {
      const std::vector<int>& cols = m_coeff_dok.m_cols_of_row[i];
      if (cols.empty()) continue;
      const auto& values = m_coeff_dok.m_dok.at(static_cast<int>(i));
      rows[k].reserve(cols.size());
      for (int c : cols) rows[k].emplace_back(static_cast<I>(m_DofList[static_cast<size_t>(c)]), values.at(c));
      rhs[k] = m_RhsVector[i];
      ++k;
    }
  }
}

}  // namespace Matrix
}  // namespace ORVANE

#endif
