#ifndef OV_MATRIXLIB_CUTHILL_MCKEECORE_H
#define OV_MATRIXLIB_CUTHILL_MCKEECORE_H

// CuthillMckeeCore: reverse Cuthill-McKee orderings of a graph (given as degrees and adjacency
// lists, or as the off-diagonal pattern of a dense matrix) and their application to a dense
// matrix and its right-hand side. The core holds no data: the sort keys of an ordering (the
// nodes' degrees before any marking) live in that ordering's own frame, so orderings may run at
// once on several threads and give the same sequences as one after the other.
//
// Sequences gather: applying s to rows means new row p = old row s[p].

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <vector>

#include "OvMPCEnums.h"
#include "matrixlib/ovdensematrixcore.h"
#include "platform/ovcheck.h"

namespace ORVANE {
namespace Matrix {

class CuthillMckeeCore {
 public:
  using Adjacency = std::vector<std::vector<size_t>>;

  // A node that has been queued or placed carries this mark in the working degree vector.
  static constexpr size_t kMark = std::numeric_limits<size_t>::max();

  // Graph modes: 0, node k has list k (as many lists as nodes); 1 and 2, only the nodes below the
  // list count have lists (the rows of a tall, the columns of a wide matrix).
  static constexpr int kSquareGraph = 0;
  static constexpr int kRowGraph = 1;
  static constexpr int kColumnGraph = 2;

  // The permutations a dense apply used: rows gathered by rowSeq, columns by colSeq.
  struct DenseSequences {
    std::vector<size_t> rowSeq;
    std::vector<size_t> colSeq;
  };

  // True when node a's key is below node b's.
  static bool CompareKeys(const std::vector<size_t>& keys, size_t a, size_t b) { return keys[a] < keys[b]; }

  // Pattern of a matrix with rows >= cols: degree[i] counts the off-diagonal pattern entries of
  // row i, list j holds the rows with a pattern entry in column j (ascending).
  template <class T>
  static void BuildPattern(const OvDenseMatrixCore<T>& A, std::vector<size_t>& degree, Adjacency& adjacency) {
    OV_CHECK(A.rows() >= A.cols(), "The pattern builder is designed for a matrix with at least as many rows as columns.");
    BuildPatternOf(A, true, degree, adjacency);
  }

  // The reverse Cuthill-McKee sequence of A's off-diagonal pattern: max(rows, cols) entries. The
  // nodes are the rows of a tall or square matrix and the columns of a wide one.
  template <class T>
  static std::vector<size_t> CalculateReorderSequence(const OvDenseMatrixCore<T>& A) {
    std::vector<size_t> degree;
    Adjacency adjacency;
    const bool nodesAreRows = A.rows() >= A.cols();
    BuildPatternOf(A, nodesAreRows, degree, adjacency);
    const int mode = A.rows() == A.cols() ? kSquareGraph : nodesAreRows ? kRowGraph : kColumnGraph;
    return CalculateGraphReorderSequence(adjacency, degree, mode);
  }

  // The reverse Cuthill-McKee sequence of a graph of degree.size() nodes. degree is the working
  // copy: every placed node's entry holds kMark on return. Any mode other than 0, 1, 2 gives an
  // empty sequence. Neighbour indices must be below the node count; mode 0 needs one list per
  // node, modes 1 and 2 at most one list per node.
  static std::vector<size_t> CalculateGraphReorderSequence(const Adjacency& adjacency, std::vector<size_t>& degree,
                                                           int graphMode) {
    const std::vector<size_t> keys(degree);  // the degrees before any marking
    std::vector<size_t> seq;
    if (graphMode != kSquareGraph && graphMode != kRowGraph && graphMode != kColumnGraph) return seq;
    const size_t N = degree.size();
    if (graphMode == kSquareGraph)
      OV_CHECK(adjacency.size() == N, "A square graph needs one adjacency list per node.");
    else
      OV_CHECK(adjacency.size() <= N, "The graph has more adjacency lists than nodes.");
    for (const auto& list : adjacency)
      for (size_t w : list) OV_CHECK(w < N, "A neighbour index is out of the graph's range.");

    const size_t L = adjacency.size();
    seq.reserve(N);
    std::vector<size_t> queue;  // first in, first out: the unread part starts at head
    queue.reserve(N);
    std::vector<size_t> neighbours;
    const auto byKey = [&keys](size_t a, size_t b) { return CompareKeys(keys, a, b); };
    while (seq.size() < N) {
      const size_t start = StartNode(degree);
      queue.clear();
      queue.push_back(start);
      degree[start] = kMark;
      for (size_t head = 0; head < queue.size(); ++head) {
        const size_t v = queue[head];
        if (graphMode == kSquareGraph || v < L) {
          neighbours.clear();
          for (size_t w : adjacency[v]) {
            if (w != v && degree[w] != kMark) {
              neighbours.push_back(w);
              degree[w] = kMark;
            }
          }
          std::stable_sort(neighbours.begin(), neighbours.end(), byKey);
          queue.insert(queue.end(), neighbours.begin(), neighbours.end());
        }
        seq.push_back(v);
      }
    }
    std::reverse(seq.begin(), seq.end());
    return seq;
  }

  // rhs[i] = old rhs[seq[i]].
  template <class T>
  static void ReorderRhs(std::vector<T>& rhs_vec, const std::vector<size_t>& reorderSeq) {
    OV_CHECK(rhs_vec.size() == reorderSeq.size(), kRhsSizeMessage);
    std::vector<T> out(rhs_vec.size());
    for (size_t i = 0; i < reorderSeq.size(); ++i) {
      OV_CHECK(reorderSeq[i] < rhs_vec.size(), "The reorder sequence holds an index beyond the vector.");
      out[i] = rhs_vec[reorderSeq[i]];
    }
    rhs_vec.swap(out);
  }

  // Permutes A (rows and columns) and a right-hand side of one entry per row (or an empty one)
  // in place, and writes the two timing lines. For rows >= cols, A'(p, q) = A(seq[p], short[q]);
  // otherwise A'(p, q) = A(short[p], seq[q]); short holds the entries of seq below min(rows, cols),
  // reversed once more for ReorderType 1. The right-hand side follows the rows, so the reordered
  // system is a permutation of the original one.
  template <class T>
  static void ApplyDirectReorder(OvDenseMatrixCore<T>& A, std::vector<T>& rhs, ReorderType type) {
    ApplyDirectReorderSequences(A, rhs, type);
  }

  // The dense apply, returning the row and column sequences it used.
  template <class T>
  static DenseSequences ApplyDirectReorderSequences(OvDenseMatrixCore<T>& A, std::vector<T>& rhs, ReorderType type) {
    const size_t R = A.rows();
    const size_t C = A.cols();
    const size_t N = std::max(R, C);
    const size_t M = std::min(R, C);
    OV_CHECK(rhs.empty() || rhs.size() == R, kRhsSizeMessage);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    std::vector<size_t> seq = CalculateReorderSequence(A);
    const Clock::time_point t1 = Clock::now();
    std::cout << "Calculate reorder sequence takes: " << Seconds(t1 - t0) << "s" << std::endl;
    OV_CHECK(seq.size() == N, "reorderseqDim1.size() == max_dim && \"Invalid input reorder sequence.\"");

    std::vector<size_t> shortSeq;
    shortSeq.reserve(M);
    for (size_t s : seq)
      if (s < M) shortSeq.push_back(s);
    if (type == ReorderType::ReverseShort) std::reverse(shortSeq.begin(), shortSeq.end());

    DenseSequences used;
    if (R < C) {
      A.Reorder(seq, 1);
      A.Reorder(shortSeq, 0);
      used.rowSeq = std::move(shortSeq);
      used.colSeq = std::move(seq);
    } else {
      A.Reorder(seq, 0);
      A.Reorder(shortSeq, 1);
      used.rowSeq = std::move(seq);
      used.colSeq = std::move(shortSeq);
    }
    if (!rhs.empty()) ReorderRhs(rhs, used.rowSeq);
    const Clock::time_point t2 = Clock::now();
    std::cout << "Perform reorder takes " << Seconds(t2 - t1) << "s" << std::endl;
    return used;
  }

 private:
  static constexpr const char* kRhsSizeMessage =
      "rhs_vec.size() == reorderSeq.size() && \"The dimension does not match!\"";

  // An off-diagonal entry of magnitude 1e-16 or more (a NaN too) is an edge.
  template <class T>
  static bool InPattern(const T& value, size_t i, size_t j) {
    using std::abs;
    return i != j && !(static_cast<double>(abs(value)) < 1e-16);
  }

  // Nodes along one dimension of A, lists along the other: for each node a in ascending order and
  // within it each list b in ascending order, a pattern entry adds 1 to degree[a] and a to list b.
  template <class T>
  static void BuildPatternOf(const OvDenseMatrixCore<T>& A, bool nodesAreRows, std::vector<size_t>& degree,
                             Adjacency& adjacency) {
    const size_t R = A.rows();
    const size_t nodes = nodesAreRows ? R : A.cols();
    const size_t lists = nodesAreRows ? A.cols() : R;
    degree.assign(nodes, 0);
    adjacency.assign(lists, {});
    const T* a = A.data();
    for (size_t n = 0; n < nodes; ++n)
      for (size_t l = 0; l < lists; ++l) {
        const size_t i = nodesAreRows ? n : l;
        const size_t j = nodesAreRows ? l : n;
        if (InPattern(a[i + j * R], i, j)) {
          ++degree[n];
          adjacency[l].push_back(n);
        }
      }
  }

  // The first unmarked position t, or a later one of strictly smaller degree among positions
  // t .. N - t - 1.
  static size_t StartNode(const std::vector<size_t>& degree) {
    const size_t N = degree.size();
    size_t t = 0;
    while (t < N && degree[t] == kMark) ++t;
    size_t m = t;
    for (size_t j = t; j + t < N; ++j)
      if (degree[j] < degree[m]) m = j;
    return m;
  }

  template <class Duration>
  static double Seconds(Duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / 1e9;
  }
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
