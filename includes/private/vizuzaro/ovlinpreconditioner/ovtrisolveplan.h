#ifndef OV_VIZUZARO_OVTRISOLVEPLAN_H
#define OV_VIZUZARO_OVTRISOLVEPLAN_H

// A triangular solve prepared once, when a preconditioner's factors are built, and applied many
// times. It keeps, for each row of the lower or upper triangle of CSR arrays, the entries
// strictly inside the triangle in the order mkl_dcsrsv sums them (stored order in the lower
// triangle, reverse stored order in the upper one; diagonal entries and entries of the other
// triangle dropped, exactly as mkl_dcsrsv ignores them) and the row's pivot as mkl_dcsrsv forms
// it: the sum of the row's stored diagonal entries, 0 when it stores none.
//
// The rows are grouped by level (a row's level is one more than the highest level of the rows
// it reads, 0 when it reads none; for systems with several unknowns per node, the level of a
// group of consecutive rows, solved in order by one thread), so that the rows (groups) of one
// level are independent, and they are stored level after level, each level's rows in sweep
// order, so that a thread streams contiguous memory; columns that come in runs of consecutive
// ones are kept as runs. A group whose rows read the same columns outside it (a node) keeps
// those columns once and their values a column at a time, so that its rows are summed side by
// side (in AVX registers where the processor offers them), each in its own order. The apply
// runs the levels in order: serially, or on the OpenMP team in
// one parallel region, the rows of each wide level split into contiguous blocks of equal work,
// one per thread, and a run of narrow levels given to one thread; between the levels each
// thread waits only for the threads whose rows it reads. The rows are laid out again for the
// team, each thread's blocks of all levels one after another, so that a thread streams one
// stretch of memory: when the plan is built, for the team in force then, and by an apply on
// another team, for that team; a large plan applied on one thread lays its rows out in the
// sweep's own order at its second such apply (since it was built or laid out for a team).
// Rows kept as runs ask for their values ahead of the sums. Every row is computed exactly as the
// serial sweep (and mkl_dcsrsv) computes it, the same products summed in the same order, so the
// result is bit for bit the same at every thread count.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "ovruntime/ovdeviceinfo.h"
#include "vizuzaro/ovlinpreconditioner/ovcsrkernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OV_TRISOLVE_AVX 1
#else
#define OV_TRISOLVE_AVX 0
#endif

namespace ORVANE {
namespace Matrix {

// An allocator whose value-initialised elements are left as they are: for arrays that are filled
// entry by entry right after they are sized (on the team, whose threads then touch their own
// pages first), which a zero fill by the calling thread would only make slower.
template <class U>
struct OvFilledLaterAllocator : std::allocator<U> {
  template <class V>
  struct rebind {
    using other = OvFilledLaterAllocator<V>;
  };
  OvFilledLaterAllocator() = default;
  template <class V>
  OvFilledLaterAllocator(const OvFilledLaterAllocator<V>&) noexcept {}
  template <class V>
  void construct(V* p) noexcept(std::is_nothrow_default_constructible_v<V>) {
    ::new (static_cast<void*>(p)) V;
  }
  template <class V, class... Args>
  void construct(V* p, Args&&... args) {
    ::new (static_cast<void*>(p)) V(std::forward<Args>(args)...);
  }
};

// The rows 0 to n - 1 sorted by level (a counting sort): the rows of level l are
// rows[start[l]] to rows[start[l + 1] - 1], each level's in ascending order, or in descending
// order when `descending`.
template <class I>
struct OvRowsByLevel {
  std::vector<I> start, rows;
  OvRowsByLevel(const std::vector<I>& level, I levels, bool descending)
      : start(static_cast<size_t>(levels) + 1, I(0)), rows(level.size()) {
    const I n = static_cast<I>(level.size());
    for (I i = 0; i < n; ++i) ++start[level[i] + 1];
    for (I l = 0; l < levels; ++l) start[l + 1] += start[l];
    std::vector<I> next(start.begin(), start.end() - 1);
    for (I k = 0; k < n; ++k) {
      const I i = descending ? n - 1 - k : k;
      rows[next[level[i]]++] = i;
    }
  }
};

template <class T, class I>
class OvTriSolvePlan {
  // The arrays of the entries, each of which is written before it is read.
  template <class U>
  using Filled = std::vector<U, OvFilledLaterAllocator<U>>;

 public:
  using View = OvCsrView<T, I>;

  // The team is used only on triangles of at least this many rows, and with at most as many
  // threads as leave each one this many rows of an average level; smaller solves run on the
  // calling thread.
  static constexpr I kMinParallelRows = 20000;
  static constexpr I kMinRowsPerThread = 32;
  // A level is split among the threads when it holds at least this many rows; narrower levels
  // go to one thread.
  static constexpr I kMinSharedRows = 64;

  // Prepares the solve with the lower or upper triangle of a. Arrays with an ill-formed row or
  // an entry outside the a.rows x a.rows matrix (which mkl_dcsrsv refuses) leave the plan
  // unbuilt.
  void Build(const View& a, OvTriangle triangle) {
    Clear();
    const I n = a.rows;
    if (n < 0) return;
    const bool lower = triangle == OvTriangle::Lower;
    std::vector<I> rowEntries(static_cast<size_t>(n)), rowRuns(static_cast<size_t>(n));
    std::vector<T> pivotOfRow(static_cast<size_t>(n));
    // the passes over single rows (or nodes) on the team for a large triangle
    const bool parallel = n >= kMinParallelRows && !omp_in_parallel();
    if (!CountRows(a, lower, rowEntries.data(), rowRuns.data(), pivotOfRow.data(), parallel)) return;

    // Levels of groups of g consecutive rows (the unknowns of a node, whose rows read one another
    // and would each take a level of their own), g the size that at least halves the levels of
    // single rows; 1 otherwise.
    GroupedLevels grouped = GroupLevels(a, lower);
    I levels = grouped.levels[0];
    int chosen = 0;
    for (int c = 1; c < kGroupSizes; ++c) {
      const I count = grouped.levels[c];
      if (2 * count <= levels && (chosen == 0 || count < levels)) {
        levels = count;
        chosen = c;
      }
    }
    m_group = kGroupSize[chosen];
    std::vector<I> level(static_cast<size_t>(n));
    const std::vector<I>& groupLevel = grouped.groupLevel[chosen];
    for (I i = 0; i < n; ++i) level[i] = groupLevel[i / m_group];

    // Positions: level after level, each level's rows in sweep order (so a group's rows stay
    // together).
    OvRowsByLevel<I> byLevel(level, levels, !lower);
    m_levelStart = std::move(byLevel.start);
    m_row = std::move(byLevel.rows);

    // Columns as runs when that reads at most three quarters of the bytes of one index per
    // entry.
    size_t runs = 0, entries = 0;
    for (I i = 0; i < n; ++i) {
      runs += static_cast<size_t>(rowRuns[i]);
      entries += static_cast<size_t>(rowEntries[i]);
    }
    m_runs = 4 * (runs * (sizeof(I) + 1) + sizeof(I) * static_cast<size_t>(n)) <= 3 * sizeof(I) * entries;
    m_descending = !lower;  // the upper triangle's rows are kept and summed last entry first
    // Groups whose rows read the same columns outside the group are solved as nodes.
    m_width.assign(static_cast<size_t>(n), 1);
    if (m_runs && m_group > 1) FindNodes(a, lower, rowEntries.data(), parallel);
    m_avx = AvxOffered();

    // The rows' entries (a node's all at its first position, in its node layout) and pivots in
    // position order.
    m_start.resize(static_cast<size_t>(n) + 1);
    m_pivot.resize(static_cast<size_t>(n));
    m_start[0] = 0;
    for (I k = 0; k < n; ++k) {
      I count = 0;
      for (I m = 0; m < m_width[k]; ++m) count += rowEntries[m_row[k + m]];
      m_start[k + 1] = m_start[k] + count;
      m_pivot[k] = pivotOfRow[m_row[k]];
    }
    m_val.resize(entries);
    if (m_runs) {
      // a node keeps the runs of its shared columns, which are its first row's runs
      m_runStart.resize(static_cast<size_t>(n) + 1);
      m_runStart[0] = 0;
      for (I k = 0; k < n; ++k) m_runStart[k + 1] = m_runStart[k] + (m_width[k] > 0 ? rowRuns[m_row[k]] : I(0));
      m_runCol.resize(static_cast<size_t>(m_runStart[n]));
      m_runLength.resize(static_cast<size_t>(m_runStart[n]));
    } else {
      m_col.resize(entries);
    }
    // The values (and columns or runs) copied row by row, or node by node, in position order.
#pragma omp parallel for schedule(static) if (parallel)
    for (I k = 0; k < n; ++k) {
      if (k + kPrefetchRows < n) PrefetchRow(a, m_row[k + kPrefetchRows]);
      if (m_width[k] == 1)
        CopyRow(a, lower, k);
      else if (m_width[k] > 1)
        CopyNode(a, lower, k);
    }

    // Stages: a wide level alone (shared by the team), or a run of narrow levels (one thread).
    for (I l = 0; l < levels; ++l) {
      const I begin = m_levelStart[l], end = m_levelStart[l + 1];
      const bool shared = end - begin >= kMinSharedRows;
      if (!shared && !m_stages.empty() && !m_stages.back().shared)
        m_stages.back().end = end;
      else
        m_stages.push_back({begin, end, shared});
    }
    m_rows = n;
    const long long perThread = static_cast<long long>(kMinRowsPerThread) * std::max<I>(levels, 1);
    m_maxTeam = static_cast<int>(std::min<long long>(n / perThread, 1024));
    m_parallel = n >= kMinParallelRows && m_maxTeam >= 2;
    m_built = true;
    // A plan for the team lays its rows out now for the team in force, with the rest of the
    // preparation, so that the solves that follow find them ready (an apply on another team lays
    // them out anew).
    const int team = std::min(omp_get_max_threads(), MaxTeam());
    if (m_parallel && team >= 2 && !omp_in_parallel()) LayOutFor(team);
  }

  // Forgets everything (the factors it was built from are gone or about to change).
  void Clear() { *this = OvTriSolvePlan(); }

  bool IsBuilt() const { return m_built; }
  I Rows() const { return m_rows; }
  I Levels() const { return m_levelStart.empty() ? I(0) : static_cast<I>(m_levelStart.size() - 1); }
  // The entries the apply reads (off the diagonal, inside the triangle).
  I Entries() const { return m_start.empty() ? I(0) : m_start.back(); }
  // The rows per group: the rows of a group share a level and are solved by one thread in order.
  I GroupSize() const { return m_group; }
  // Whether the columns are kept as runs of consecutive ones.
  bool StoresRuns() const { return m_runs; }
  // Whether the nodes are summed with AVX instructions (where the processor and the operating
  // system offer them; the results are the same bit for bit either way). Build chooses them
  // where they are offered; off, or on again, for a comparison.
  bool UsesAvx() const { return m_avx; }
  void UseAvx(bool on) { m_avx = on && AvxOffered(); }
  static bool AvxOffered() {
#if OV_TRISOLVE_AVX
    if constexpr (std::is_same_v<T, double>) return OvHostRunsAvx();
#endif
    return false;
  }
  // The rows solved as part of a node (a group whose rows read the same columns outside it).
  I NodeRows() const {
    I rows = 0;
    for (const unsigned char w : m_width) rows += w > 1 ? w : 0;
    return rows;
  }
  // Whether a team of more than one thread would be used, and of how many at most.
  bool RunsParallel() const { return m_parallel; }
  int MaxTeam() const { return m_parallel ? m_maxTeam : 1; }
  // The team the rows are laid out for (1: none; in level order as built, or in the sweep's own
  // order).
  int LaidOutFor() const { return m_layoutTeam; }

  // y = T^-1 x, the diagonal taken as 1 (unit) or the rows' pivots (stored, not tested: a zero
  // pivot yields infinities or NaNs); y may be x itself. The team is the OpenMP team size in
  // force (omp_get_max_threads()). Not to be called on one plan from two threads at once.
  void Apply(const T* x, T* y, OvDiagonal diagonal) { Apply(x, y, diagonal, omp_get_max_threads()); }

  // The same on at most `threads` threads. Each thread takes its block of every stage; before a
  // block it waits only for the threads that own rows the block reads, until they have solved
  // the rows of the stage those rows lie in that other threads read (a barrier between the
  // levels, narrowed to the threads and rows that matter, so that a late thread holds up only
  // its neighbours, and them only while it solves the rows they read). A block of a shared
  // stage solves those rows first, then tells the others, then solves the rest.
  void Apply(const T* x, T* y, OvDiagonal diagonal, int threads) {
    const bool unit = diagonal == OvDiagonal::Unit;
    const int team = std::min(threads, MaxTeam());
    if (team <= 1 || omp_in_parallel()) {
      // from the second serial apply on (since the plan was built or laid out for a team), the
      // rows in sweep order
      const bool inSweepOrder = m_layoutTeam <= 1 && !m_levelRow.empty();
      if (!inSweepOrder && ++m_serialApplies >= 2 && m_rows >= kMinParallelRows) LayOutInSweepOrder();
      SolveAll(x, y, unit);
      return;
    }
    if (team != m_layoutTeam) LayOutFor(team);
    Schedule& plan = ScheduleFor(team);
    for (int t = 0; t < team; ++t) plan.progress[t].stage.store(-1, std::memory_order_relaxed);
    const size_t stages = m_stages.size();
    // The region has all the threads asked for, those beyond the plan's team idle in it: an
    // OpenMP runtime ends the threads that a smaller team leaves out and starts new ones for the
    // next larger region (the solver's product and vector passes around every sweep), and a new
    // thread inherits the binding of the thread that starts it, so that threads bound to
    // processors would end up sharing the first one's.
#pragma omp parallel num_threads(threads)
    {
      const int t = omp_get_thread_num();
      if (omp_get_num_threads() < team) {
        if (t == 0) SolveAll(x, y, unit);  // a smaller team than the plan needs
      } else if (t < team) {
        for (size_t s = 0; s < stages; ++s) {
          const size_t block = s * static_cast<size_t>(team) + static_cast<size_t>(t);
          const I rows = plan.bound[block + 1] - plan.bound[block];
          if (rows == 0) continue;
          for (I w = plan.waitStart[block]; w < plan.waitStart[block + 1]; ++w)
            WaitFor(plan.progress[plan.waits[w].thread].stage, plan.waits[w].stage);
          // the rows other threads read first; once they are done, the others may go on
          const I begin = m_blockStart[block], exported = plan.exported[block];
          SolveRows(begin, begin + exported, x, y, unit, true);
          plan.progress[t].stage.store(static_cast<I>(s), std::memory_order_release);
          if (exported < rows) SolveRows(begin + exported, begin + rows, x, y, unit, true);
        }
      }
    }
  }

 private:
  // How a team of a given size runs the stages: the block of each thread in each stage, the
  // threads (and stages) each block waits for, and each thread's progress (the last stage it
  // finished), one cache line each.
  struct Wait {
    int thread;
    I stage;
  };
  struct alignas(64) Progress {
    std::atomic<I> stage{-1};
  };
  struct Schedule {
    int team = 0;
    std::vector<I> bound;      // block (s, t) spans [bound[s team + t], bound[s team + t + 1])
    std::vector<I> waitStart;  // block (s, t) waits for waits[waitStart[s team + t] ...]
    std::vector<Wait> waits;
    // The rows of block b that other threads read are its first exported[b] in the layout for
    // the team (all of them in a stage of one thread, whose rows read one another); read marks
    // those rows (level order), from which each layout for the team puts them first.
    std::vector<I> exported;
    std::vector<bool> read;
    std::unique_ptr<Progress[]> progress;
  };

  // Every row on the calling thread: in the order they are stored (level order as built, or the
  // sweep's own order), or, when they are laid out for a team, stage by stage and in each stage
  // the team's blocks in turn (orders that all solve every row after the rows it reads).
  void SolveAll(const T* x, T* y, bool unit) const {
    if (m_layoutTeam <= 1) {
      SolveRows(0, m_rows, x, y, unit);
      return;
    }
    const Schedule& plan = *FindSchedule(m_layoutTeam);
    for (size_t b = 0; b + 1 < plan.bound.size(); ++b) {
      const I rows = plan.bound[b + 1] - plan.bound[b];
      if (rows > 0) SolveRows(m_blockStart[b], m_blockStart[b] + rows, x, y, unit);
    }
  }

  // Lays the rows out for a team: each thread's blocks of all stages one after another, so that
  // a thread streams one stretch of the values instead of a short piece at every level. The
  // positions of the schedules (level order) are kept apart: the row, the entries before and the
  // place in the layout of each position.
  void LayOutFor(int team) {
    KeepLevelOrder();
    Schedule& plan = ScheduleFor(team);
    const size_t stages = m_stages.size(), teamSize = static_cast<size_t>(team);
    std::vector<I> order;  // the positions in their new places
    order.reserve(static_cast<size_t>(m_rows));
    m_blockStart.assign(stages * teamSize, I(0));
    plan.exported.assign(stages * teamSize, I(0));
    for (size_t t = 0; t < teamSize; ++t)
      for (size_t st = 0; st < stages; ++st) {
        const size_t b = st * teamSize + t;
        const I begin = plan.bound[b], end = plan.bound[b + 1];
        m_blockStart[b] = static_cast<I>(order.size());
        if (!m_stages[st].shared) {
          for (I k = begin; k < end; ++k) order.push_back(k);
          plan.exported[b] = end - begin;
          continue;
        }
        // the rows of one level are independent: the groups other threads read first, each
        // group's rows together and in order
        for (int pass = 0; pass < 2; ++pass) {
          for (I k = begin; k < end;) {
            I next = k + 1;
            bool read = plan.read[static_cast<size_t>(k)];
            for (; next < end && !GroupStartsAt(next); ++next) read = read || plan.read[static_cast<size_t>(next)];
            if (read == (pass == 0))
              for (I q = k; q < next; ++q) order.push_back(q);
            k = next;
          }
          if (pass == 0) plan.exported[b] = static_cast<I>(order.size()) - m_blockStart[b];
        }
      }
    Permute(order);
    m_layoutTeam = team;
    m_serialApplies = 0;
  }
  // On one thread: the rows in the sweep's own order (ascending rows in the lower triangle,
  // descending in the upper one), which reads the factor and x in one forward pass each.
  void LayOutInSweepOrder() {
    KeepLevelOrder();
    std::vector<I> order(static_cast<size_t>(m_rows));
    for (I k = 0; k < m_rows; ++k) {
      const I i = m_levelRow[k];
      order[m_descending ? m_rows - 1 - i : i] = k;
    }
    Permute(order);
    m_layoutTeam = 1;
  }
  void KeepLevelOrder() {
    if (!m_levelRow.empty()) return;
    m_levelRow = m_row;
    m_levelEntries = m_start;
    m_placeOf.resize(static_cast<size_t>(m_rows));
    for (I k = 0; k < m_rows; ++k) m_placeOf[k] = k;
  }
  // Moves position order[q] to place q.
  void Permute(const std::vector<I>& order) {
    std::vector<I> row(static_cast<size_t>(m_rows)), start(static_cast<size_t>(m_rows) + 1);
    std::vector<T> pivot(static_cast<size_t>(m_rows));
    Filled<T> val(m_val.size());
    std::vector<unsigned char> width(static_cast<size_t>(m_rows));
    std::vector<I> runStart;
    Filled<I> runCol, col;
    Filled<unsigned char> runLength;
    if (m_runs) {
      runStart.resize(static_cast<size_t>(m_rows) + 1);
      runCol.resize(m_runCol.size());
      runLength.resize(m_runLength.size());
      runStart[0] = 0;
    } else {
      col.resize(m_col.size());
    }
    // the new places' starts first, then every place's copy on its own (on the team for a large
    // plan: the copy moves all the values)
    start[0] = 0;
    for (I q = 0; q < m_rows; ++q) {
      const I from = m_placeOf[order[q]];
      start[q + 1] = start[q] + (m_start[from + 1] - m_start[from]);
      if (m_runs) runStart[q + 1] = runStart[q] + (m_runStart[from + 1] - m_runStart[from]);
    }
#pragma omp parallel for schedule(static) if (m_rows >= kMinParallelRows && !omp_in_parallel())
    for (I q = 0; q < m_rows; ++q) {
      const I k = order[q];
      const I from = m_placeOf[k];
      row[q] = m_row[from];
      pivot[q] = m_pivot[from];
      width[q] = m_width[from];
      std::copy(m_val.begin() + m_start[from], m_val.begin() + m_start[from + 1], val.begin() + start[q]);
      if (m_runs) {
        std::copy(m_runCol.begin() + m_runStart[from], m_runCol.begin() + m_runStart[from + 1],
                  runCol.begin() + runStart[q]);
        std::copy(m_runLength.begin() + m_runStart[from], m_runLength.begin() + m_runStart[from + 1],
                  runLength.begin() + runStart[q]);
      } else {
        std::copy(m_col.begin() + m_start[from], m_col.begin() + m_start[from + 1], col.begin() + start[q]);
      }
    }
    // order is a permutation of the positions: each place is written once (after the copy,
    // which reads the old places)
    for (I q = 0; q < m_rows; ++q) m_placeOf[order[q]] = q;
    m_row.swap(row);
    m_start.swap(start);
    m_pivot.swap(pivot);
    m_width.swap(width);
    m_val.swap(val);
    m_runStart.swap(runStart);
    m_runCol.swap(runCol);
    m_runLength.swap(runLength);
    m_col.swap(col);
  }

  // The row, the entries before, and the place in the layout of position k (level order).
  I RowAt(I k) const { return m_levelRow.empty() ? m_row[k] : m_levelRow[k]; }
  I EntriesBefore(I k) const { return m_levelEntries.empty() ? m_start[k] : m_levelEntries[k]; }
  I PlaceOf(I k) const { return m_placeOf.empty() ? k : m_placeOf[k]; }

  static void WaitFor(const std::atomic<I>& stage, I needed) {
    for (int spins = 0; stage.load(std::memory_order_acquire) < needed; ++spins) {
      if (spins < kSpinsBeforeYield) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      } else {
        std::this_thread::yield();  // the thread waited for may have lost its core
      }
    }
  }
  static constexpr int kSpinsBeforeYield = 2000;

  Schedule& ScheduleFor(int team) {
    for (Schedule& s : m_schedules)
      if (s.team == team) return s;
    m_schedules.push_back(MakeSchedule(team));
    return m_schedules.back();
  }
  const Schedule* FindSchedule(int team) const {
    for (const Schedule& s : m_schedules)
      if (s.team == team) return &s;
    return nullptr;
  }

  Schedule MakeSchedule(int team) const {
    Schedule plan;
    plan.team = team;
    const size_t stages = m_stages.size(), teamSize = static_cast<size_t>(team);
    plan.bound.resize(stages * teamSize + 1);
    for (size_t s = 0; s < stages; ++s) {
      // Blocks of equal work (entries plus rows): position k has the work m_start[k] + k before it.
      const Stage& stage = m_stages[s];
      const long long first = static_cast<long long>(EntriesBefore(stage.begin)) + stage.begin;
      const long long work = static_cast<long long>(EntriesBefore(stage.end)) + stage.end - first;
      for (int t = 0; t < team; ++t) {
        I b = t == 0 ? stage.begin : stage.end;
        if (stage.shared && t > 0) {
          const long long target = first + work * t / team;
          I lo = stage.begin, hi = stage.end;  // the first position with at least the target before it
          while (lo < hi) {
            const I mid = lo + (hi - lo) / 2;
            if (static_cast<long long>(EntriesBefore(mid)) + mid < target)
              lo = mid + 1;
            else
              hi = mid;
          }
          b = lo;
        }
        while (b < stage.end && !GroupStartsAt(b)) ++b;  // a group stays with one thread
        plan.bound[s * teamSize + t] = b;
      }
    }
    plan.bound[stages * teamSize] = m_rows;

    // The owner and stage of every position, and the position of every row.
    std::vector<int> owner(static_cast<size_t>(m_rows));
    std::vector<I> stageOf(static_cast<size_t>(m_rows)), positionOf(static_cast<size_t>(m_rows));
    for (size_t b = 0; b < stages * teamSize; ++b)
      for (I k = plan.bound[b]; k < plan.bound[b + 1]; ++k) {
        owner[k] = static_cast<int>(b % teamSize);
        stageOf[k] = static_cast<I>(b / teamSize);
      }
    for (I k = 0; k < m_rows; ++k) positionOf[RowAt(k)] = k;

    // Each block waits for the latest stage of every other thread it reads, unless an earlier
    // block of the same thread already waited for that much.
    plan.waitStart.assign(stages * teamSize + 1, I(0));
    plan.read.assign(static_cast<size_t>(m_rows), false);
    std::vector<I> need(teamSize), waited(teamSize * teamSize, I(-1));
    for (size_t s = 0; s < stages; ++s)
      for (int t = 0; t < team; ++t) {
        const size_t block = s * teamSize + t;
        std::fill(need.begin(), need.end(), I(-1));
        for (I k = plan.bound[block]; k < plan.bound[block + 1]; ++k)
          ForEachColumn(k, [&](I j) {
            const I at = positionOf[j];
            const int u = owner[at];
            if (u != t) {
              need[u] = std::max(need[u], stageOf[at]);
              plan.read[static_cast<size_t>(at)] = true;
            }
          });
        for (int u = 0; u < team; ++u) {
          I& done = waited[static_cast<size_t>(t) * teamSize + u];
          if (need[u] > done) {
            plan.waits.push_back({u, need[u]});
            done = need[u];
          }
        }
        plan.waitStart[block + 1] = static_cast<I>(plan.waits.size());
      }
    plan.progress.reset(new Progress[teamSize]);
    return plan;
  }

  // The group sizes tried: 1, 2, 3, 4 and 6 rows.
  static constexpr int kGroupSizes = 5;
  static constexpr I kGroupSize[kGroupSizes] = {1, 2, 3, 4, 6};
  // For each size g: the level of every group of g rows (rows g G to g G + g - 1), one more than
  // the highest level of the other groups the group's rows read, and the number of levels.
  struct GroupedLevels {
    std::vector<I> groupLevel[kGroupSizes];
    I levels[kGroupSizes];
  };
  // All sizes in one pass over the arrays (the loops over the sizes unrolled, so that each
  // entry's groups are found by divisions by constants).
  static GroupedLevels GroupLevels(const View& a, bool lower) {
    const I n = a.rows;
    GroupedLevels out;
    I* group[kGroupSizes];
    I highest[kGroupSizes];  // the highest level of each size
    for (int c = 0; c < kGroupSizes; ++c) {
      out.groupLevel[c].assign(static_cast<size_t>(n / kGroupSize[c] + 1), I(0));
      group[c] = out.groupLevel[c].data();
      highest[c] = 0;
    }
    for (I k = 0; k < n; ++k) {
      const I i = lower ? k : n - 1 - k;
      I own[kGroupSizes], l[kGroupSizes];
#pragma GCC unroll 8
      for (int c = 0; c < kGroupSizes; ++c) {
        own[c] = i / kGroupSize[c];
        l[c] = group[c][own[c]];
      }
      for (I p = a.rowPtr[i]; p < a.rowPtr[i + 1]; ++p) {
        const I j = a.colIdx[p];
        if (!(lower ? j < i : j > i)) continue;
#pragma GCC unroll 8
        for (int c = 0; c < kGroupSizes; ++c) {
          const I other = j / kGroupSize[c];
          if (other != own[c]) l[c] = std::max(l[c], static_cast<I>(group[c][other] + 1));
        }
      }
#pragma GCC unroll 8
      for (int c = 0; c < kGroupSizes; ++c) {
        group[c][own[c]] = l[c];
        highest[c] = std::max(highest[c], l[c]);
      }
    }
    for (int c = 0; c < kGroupSizes; ++c) out.levels[c] = n > 0 ? highest[c] + 1 : 0;
    return out;
  }

  // Whether position k begins a group (a block of a level may begin there).
  bool GroupStartsAt(I k) const { return k == 0 || RowAt(k) / m_group != RowAt(k - 1) / m_group; }

  struct Stage {
    I begin, end;  // positions
    bool shared;
  };

  // Rows at positions [begin, end): r = x_i - sum of the entries times y in stored order, then
  // y_i = r (unit) or r / pivot. In a team (shared), where the y a node reads was mostly written
  // by other threads' cores, the y of the next node is asked for ahead.
  void SolveRows(I begin, I end, const T* x, T* y, bool unit, bool shared = false) const {
    if (m_runs && m_descending)
      unit ? SolveRuns<true, -1>(begin, end, x, y, shared) : SolveRuns<false, -1>(begin, end, x, y, shared);
    else if (m_runs)
      unit ? SolveRuns<true, 1>(begin, end, x, y, shared) : SolveRuns<false, 1>(begin, end, x, y, shared);
    else
      unit ? SolveEntries<true>(begin, end, x, y) : SolveEntries<false>(begin, end, x, y);
  }
  template <bool unit, int step>
  void SolveRuns(I begin, I end, const T* x, T* y, bool shared) const {
#if OV_TRISOLVE_AVX
    if (m_avx) {
      shared ? SolveRunsAvx<unit, step, true>(begin, end, x, y) : SolveRunsAvx<unit, step, false>(begin, end, x, y);
      return;
    }
#endif
    shared ? SolveRuns<unit, step, true, false>(begin, end, x, y)
           : SolveRuns<unit, step, false, false>(begin, end, x, y);
  }
#if OV_TRISOLVE_AVX
  // The same loop compiled for AVX, with the nodes' shared columns summed in AVX registers.
  template <bool unit, int step, bool prefetch>
  __attribute__((target("avx"), flatten)) void SolveRunsAvx(I begin, I end, const T* x, T* y) const {
    SolveRuns<unit, step, prefetch, true>(begin, end, x, y);
  }
#endif
  template <bool unit>
  void SolveEntries(I begin, I end, const T* x, T* y) const {
    const I* start = m_start.data();
    const I* col = m_col.data();
    const T* val = m_val.data();
    const I* row = m_row.data();
    const T* pivot = m_pivot.data();
    for (I k = begin; k < end; ++k) {
      T sum = 0.0;
      for (I p = start[k]; p < start[k + 1]; ++p) sum += val[p] * y[col[p]];
      const I i = row[k];
      const T r = x[i] - sum;
      y[i] = unit ? r : r / pivot[k];
    }
  }
  // The same over runs of consecutive columns (ascending, or descending in the upper triangle):
  // the values of the rows of a block follow one another, each run's against y from its first
  // column on.
  template <bool unit, int step, bool prefetch, bool avx>
  inline void SolveRuns(I begin, I end, const T* x, T* y) const {
    const T* v = m_val.data() + m_start[begin];
    const I* runStart = m_runStart.data();
    const I* runCol = m_runCol.data();
    const unsigned char* runLength = m_runLength.data();
    const unsigned char* width = m_width.data();
    const I* row = m_row.data();
    const T* pivot = m_pivot.data();
    const I* start = m_start.data();
    AheadOf ahead(v, m_val.data() + m_val.size());
    for (I k = begin; k < end;) {
      const int w = width[k];
      ahead.Fetch(m_val.data() + start[k + (w > 1 ? w : 1)]);
      if (prefetch && w > 1 && k + w < end) PrefetchInputs<step>(k + w, y);
      switch (w) {
        case 2: v = SolveNode<2, unit, step, avx>(k, v, x, y); k += 2; continue;
        case 3: v = SolveNode<3, unit, step, avx>(k, v, x, y); k += 3; continue;
        case 4: v = SolveNode<4, unit, step, avx>(k, v, x, y); k += 4; continue;
        case 5: v = SolveNode<5, unit, step, avx>(k, v, x, y); k += 5; continue;
        case 6: v = SolveNode<6, unit, step, avx>(k, v, x, y); k += 6; continue;
        default: break;
      }
      T sum = 0.0;
      for (I r = runStart[k]; r < runStart[k + 1]; ++r) {
        const int length = runLength[r];
        sum = AddRun<step>(sum, v, y + runCol[r], length);
        v += length;
      }
      const I i = row[k];
      const T res = x[i] - sum;
      y[i] = unit ? res : res / pivot[k];
      ++k;
    }
  }
  // Asks for the values kAheadBytes ahead of the entries being summed: the hardware's own
  // prefetch leaves a core waiting for memory when the other cores (or other work on the
  // machine) load the memory bus. Fetch(e) asks for everything up to e + kAheadBytes, within
  // the array. (Rows kept as runs are long enough to pay for it; the short rows kept entry by
  // entry, such as a 7-point stencil's, run slower with it.)
  static constexpr std::uintptr_t kAheadBytes = 6144;
  class AheadOf {
   public:
    AheadOf(const T* from, const T* arrayEnd) : m_next(Address(from) + kAheadBytes), m_last(Address(arrayEnd)) {}
    [[gnu::always_inline]] inline void Fetch(const T* upTo) {
      const std::uintptr_t want = std::min(Address(upTo) + kAheadBytes, m_last);
      for (; m_next < want; m_next += 64) __builtin_prefetch(reinterpret_cast<const void*>(m_next), 0, 0);
    }

   private:
    static std::uintptr_t Address(const T* p) { return reinterpret_cast<std::uintptr_t>(p); }
    std::uintptr_t m_next, m_last;
  };

  // Asks for the values of y that position k reads, ends of each run.
  template <int step>
  [[gnu::always_inline]] inline void PrefetchInputs(I k, const T* y) const {
    for (I r = m_runStart[k]; r < m_runStart[k + 1]; ++r) {
      const T* yr = y + m_runCol[r];
      __builtin_prefetch(yr, 0, 3);
      __builtin_prefetch(yr + step * (m_runLength[r] - 1), 0, 3);
    }
  }
  // The g rows of the node at position k, whose values start at v; returns the values' end.
  // Each row's sum takes the same terms in the same order as on its own: the shared columns'
  // (all g rows side by side, a value of each per column), then the node's own rows solved
  // before it.
  template <int g, bool unit, int step, bool avx>
  [[gnu::always_inline]] inline const T* SolveNode(I k, const T* v, const T* x, T* y) const {
    T sum[g];
#if OV_TRISOLVE_AVX
    if constexpr (avx && std::is_same_v<T, double>)
      v = SharedSumsAvx<g, step>(k, v, y, sum);
    else
#endif
      v = SharedSums<g, step>(k, v, y, sum);
    T solved[g];
#pragma GCC unroll 8
    for (int m = 0; m < g; ++m) {
#pragma GCC unroll 8
      for (int l = 0; l < m; ++l) sum[m] += v[l] * solved[l];
      v += m;
      const I i = m_row[k + m];
      const T res = x[i] - sum[m];
      solved[m] = unit ? res : res / m_pivot[k + m];
      y[i] = solved[m];
    }
    return v;
  }
  // The sums of the node's rows over its shared columns, from 0, a term of each row per column.
  template <int g, int step>
  [[gnu::always_inline]] inline const T* SharedSums(I k, const T* v, const T* y, T* sum) const {
#pragma GCC unroll 8
    for (int m = 0; m < g; ++m) sum[m] = 0.0;
    for (I r = m_runStart[k]; r < m_runStart[k + 1]; ++r) {
      const T* yr = y + m_runCol[r];
      const int length = m_runLength[r];
      for (int q = 0; q < length; ++q) {
        const T t = yr[step * q];
#pragma GCC unroll 8
        for (int m = 0; m < g; ++m) sum[m] += v[m] * t;
        v += g;
      }
    }
    return v;
  }
#if OV_TRISOLVE_AVX
  // The same sums, the rows' partial sums side by side in the lanes of AVX registers: lane m
  // takes row m's terms in the same order, each product rounded and then added as above. With
  // three rows the fourth lane reads the value after the column's three (the node's own values
  // follow its shared ones) and is dropped.
  template <int g, int step>
  __attribute__((target("avx"))) const T* SharedSumsAvx(I k, const T* v, const T* y, T* sum) const {
    __m256d four = _mm256_setzero_pd();
    __m128d two = _mm_setzero_pd();
    double one = 0.0;
    for (I r = m_runStart[k]; r < m_runStart[k + 1]; ++r) {
      const double* yr = y + m_runCol[r];
      const int length = m_runLength[r];
      for (int q = 0; q < length; ++q) {
        const double* t = yr + step * q;
        if constexpr (g >= 3) four = _mm256_add_pd(four, _mm256_mul_pd(_mm256_loadu_pd(v), _mm256_broadcast_sd(t)));
        if constexpr (g == 2) two = _mm_add_pd(two, _mm_mul_pd(_mm_loadu_pd(v), _mm_set1_pd(*t)));
        if constexpr (g == 6) two = _mm_add_pd(two, _mm_mul_pd(_mm_loadu_pd(v + 4), _mm_set1_pd(*t)));
        if constexpr (g == 5) one += v[4] * *t;
        v += g;
      }
    }
    double lanes[8];
    _mm256_storeu_pd(lanes, four);
    if constexpr (g == 2) _mm_storeu_pd(lanes, two);
    if constexpr (g == 6) _mm_storeu_pd(lanes + 4, two);
    if constexpr (g == 5) lanes[4] = one;
    for (int m = 0; m < g; ++m) sum[m] = lanes[m];
    return v;
  }
#endif

  // sum + v[0] y[0] + v[1] y[step] + ... over a run of `length` entries, one term at a time in
  // that order. The usual lengths (up to 12: a few nodes of up to 4 unknowns) are unrolled each
  // on its own, which saves the loop's branches on short runs.
  template <int step>
  [[gnu::always_inline]] static inline T AddRun(T sum, const T* v, const T* y, int length) {
    switch (length) {
      case 1: return AddRunOf<1, step>(sum, v, y);
      case 2: return AddRunOf<2, step>(sum, v, y);
      case 3: return AddRunOf<3, step>(sum, v, y);
      case 4: return AddRunOf<4, step>(sum, v, y);
      case 5: return AddRunOf<5, step>(sum, v, y);
      case 6: return AddRunOf<6, step>(sum, v, y);
      case 7: return AddRunOf<7, step>(sum, v, y);
      case 8: return AddRunOf<8, step>(sum, v, y);
      case 9: return AddRunOf<9, step>(sum, v, y);
      case 10: return AddRunOf<10, step>(sum, v, y);
      case 11: return AddRunOf<11, step>(sum, v, y);
      case 12: return AddRunOf<12, step>(sum, v, y);
      default:
        for (int q = 0; q < length; ++q) sum += v[q] * y[step * q];
        return sum;
    }
  }
  template <int length, int step>
  [[gnu::always_inline]] static inline T AddRunOf(T sum, const T* v, const T* y) {
#pragma GCC unroll 16
    for (int q = 0; q < length; ++q) sum += v[q] * y[step * q];
    return sum;
  }

  // The columns of position k in stored order.
  template <class F>
  void ForEachColumn(I position, F&& f) const {
    const I k = PlaceOf(position);
    if (!m_runs) {
      for (I p = m_start[k]; p < m_start[k + 1]; ++p) f(m_col[p]);
      return;
    }
    for (I r = m_runStart[k]; r < m_runStart[k + 1]; ++r)
      for (int q = 0; q < m_runLength[r]; ++q) f(static_cast<I>(m_runCol[r] + (m_descending ? -q : q)));
    // a node's own rows that its later rows read (the rows after its first hold nothing)
    for (I m = 0; m + 1 < m_width[k]; ++m) f(m_row[k + m]);
  }

  // Rows whose columns come in runs of consecutive ones (the blocks of a system with several
  // unknowns per node; descending ones in the upper triangle) are kept as runs, a first column
  // and a length (at most kMaxRun) per run.
  //
  // One pass over the arrays: whether every row is well formed with its entries inside the
  // square, and for each row its entries inside the triangle, the runs they form and its pivot
  // (its diagonal entries summed in the solve's order: forward in the lower triangle, backward
  // in the upper one). Returns false on an ill-formed row or an entry outside.
  using Unsigned = std::make_unsigned_t<I>;
  static bool CountRows(const View& a, bool lower, I* rowEntries, I* rowRuns, T* pivotOfRow, bool parallel) {
    const I n = a.rows;
    if (n > 0 && a.rowPtr[0] < 0) return false;
    for (I i = 0; i < n; ++i)
      if (a.rowPtr[i + 1] < a.rowPtr[i]) return false;  // every row well formed before any is read
    bool allInside = true;
#pragma omp parallel for schedule(static) reduction(&& : allInside) if (parallel)
    for (I i = 0; i < n; ++i) {
      const I begin = a.rowPtr[i], end = a.rowPtr[i + 1];
      bool inside = true;
      T pivot = 0.0;
      I diagonals = 0, count = 0, runs = 0, last = -2, length = 0;
      for (I p = begin; p < end; ++p) {
        const I j = a.colIdx[p];
        inside &= static_cast<Unsigned>(j) < static_cast<Unsigned>(n);
        if (j == i) {
          pivot += a.val[p];
          ++diagonals;
        } else if (lower ? j < i : j > i) {
          // runs of ascending consecutive columns in stored order; read backward in the upper
          // triangle they are the descending runs, as many of them (a run longer than kMaxRun is
          // cut into as many pieces from either end)
          if (j != last + 1 || length == kMaxRun) {
            ++runs;
            length = 0;
          }
          ++length;
          last = j;
          ++count;
        }
      }
      allInside = allInside && inside;
      if (!inside) continue;
      if (!lower && diagonals > 1) {
        pivot = 0.0;
        for (I p = end; p-- > begin;)
          if (a.colIdx[p] == i) pivot += a.val[p];
      }
      rowEntries[i] = count;
      rowRuns[i] = runs;
      pivotOfRow[i] = pivot;
    }
    return allInside;
  }

  // Copies the entries of row m_row[k] inside the triangle, in the solve's order, to position k.
  void CopyRow(const View& a, bool lower, I k) {
    T* val = m_val.data() + m_start[k];
    if (!m_runs) {
      I* col = m_col.data() + m_start[k];
      ForEachInTriangle(a, lower, m_row[k], [&](I j, T value) {
        *col++ = j;
        *val++ = value;
      });
      return;
    }
    const I step = lower ? 1 : -1;
    I r = m_runStart[k] - 1, last = 0;
    ForEachInTriangle(a, lower, m_row[k], [&](I j, T value) {
      if (r < m_runStart[k] || j != last + step || m_runLength[r] == kMaxRun) {
        ++r;
        m_runCol[r] = j;
        m_runLength[r] = 0;
      }
      ++m_runLength[r];
      last = j;
      *val++ = value;
    });
  }

  // f(column, value) for the entries of row i inside the triangle, in the solve's order.
  template <class F>
  [[gnu::always_inline]] static inline void ForEachInTriangle(const View& a, bool lower, I i, F&& f) {
    const I begin = a.rowPtr[i], end = a.rowPtr[i + 1];
    for (I e = begin; e < end; ++e) {
      const I p = lower ? e : end - 1 - (e - begin);
      const I j = a.colIdx[p];
      if (j != i && (lower ? j < i : j > i)) f(j, a.val[p]);
    }
  }

  // Marks the nodes: groups of at least two rows (at consecutive positions, r_0, r_1, ... in
  // sweep order) in which row r_m reads the same columns outside the group as r_0, in the same
  // order, followed by r_0 to r_(m-1) and nothing else. Their first position gets the width,
  // the others 0.
  void FindNodes(const View& a, bool lower, const I* rowEntries, bool parallel) {
    const I n = static_cast<I>(m_row.size());
    std::vector<I> groupStart;  // the first position of every group, and n
    for (I k = 0; k < n; ++k)
      if (GroupStartsAt(k)) groupStart.push_back(k);
    groupStart.push_back(n);
    const I groups = static_cast<I>(groupStart.size()) - 1;
    // a scratch row per thread, made before the team starts (nothing is allocated inside it)
    I widest = 0;
    for (I i = 0; i < n; ++i) widest = std::max(widest, rowEntries[i]);
    const size_t team = parallel ? static_cast<size_t>(omp_get_max_threads()) : 1;
    std::vector<I> scratch(team * static_cast<size_t>(widest) + 1);
#pragma omp parallel for schedule(static) if (parallel)
    for (I G = 0; G < groups; ++G) {
      const I k = groupStart[G], g = groupStart[G + 1] - k;
      bool node = g > 1;
      const I shared = rowEntries[m_row[k]];
      for (I m = 1; node && m < g; ++m) node = rowEntries[m_row[k + m]] == shared + m;
      if (node) {
        I* first = scratch.data() + static_cast<size_t>(omp_get_thread_num()) * static_cast<size_t>(widest);
        I count = 0;
        ForEachInTriangle(a, lower, m_row[k], [&](I j, T) { first[count++] = j; });
        // each later row's columns against the first row's, then against the node's rows
        for (I m = 1; node && m < g; ++m) {
          I q = 0;
          ForEachInTriangle(a, lower, m_row[k + m], [&](I j, T) {
            node = node && j == (q < shared ? first[q] : m_row[k + q - shared]);
            ++q;
          });
        }
      }
      if (node) {
        m_width[k] = static_cast<unsigned char>(g);
        for (I m = 1; m < g; ++m) m_width[k + m] = 0;
      }
    }
  }

  // Copies the node at position k: the runs of its shared columns (its first row's), their
  // values a column at a time (a value of each row in turn), then for each later row its values
  // in the node's own columns.
  void CopyNode(const View& a, bool lower, I k) {
    const I g = m_width[k];
    CopyRow(a, lower, k);  // the first row's runs (and its values, overwritten below)
    T* out = m_val.data() + m_start[k];
    const I shared = (m_start[k + 1] - m_start[k] - g * (g - 1) / 2) / g;  // columns outside the node
    for (I m = 0; m < g; ++m) {
      T* own = out + g * shared + m * (m - 1) / 2;  // row m's values in the node's own columns
      I q = 0;
      ForEachInTriangle(a, lower, m_row[k + m], [&](I, T value) {
        if (q < shared)
          out[g * q + m] = value;
        else
          own[q - shared] = value;
        ++q;
      });
    }
  }

  // Rows are copied in position order, which jumps about the arrays: the copy asks for a row's
  // indices and values this many rows ahead.
  static constexpr I kPrefetchRows = 4;
  static void PrefetchRow(const View& a, I i) {
    const I begin = a.rowPtr[i], end = a.rowPtr[i + 1];
    const char* col = reinterpret_cast<const char*>(a.colIdx + begin);
    const char* val = reinterpret_cast<const char*>(a.val + begin);
    const std::ptrdiff_t colBytes = static_cast<std::ptrdiff_t>(end - begin) * static_cast<std::ptrdiff_t>(sizeof(I));
    for (std::ptrdiff_t b = 0; b < colBytes; b += 64) __builtin_prefetch(col + b, 0, 0);
    for (std::ptrdiff_t b = 0; b < colBytes * static_cast<std::ptrdiff_t>(sizeof(T) / sizeof(I)); b += 64)
      __builtin_prefetch(val + b, 0, 0);
  }
  static constexpr int kMaxRun = 255;

  I m_rows = 0;
  bool m_built = false;
  bool m_parallel = false;
  int m_maxTeam = 1;
  I m_group = 1;                           // rows per group (each group is one thread's)
  std::vector<I> m_row;                    // the row at each position
  std::vector<I> m_start;                  // the entries of position k: [m_start[k], m_start[k + 1])
  Filled<I> m_col;                         // the entries' columns, or
  bool m_descending = false;               // the upper triangle: rows kept last entry first
  bool m_runs = false;                     // ... runs of consecutive columns:
  std::vector<I> m_runStart;               // the runs of position k: [m_runStart[k], m_runStart[k + 1])
  Filled<I> m_runCol;                      // first column
  Filled<unsigned char> m_runLength;       // 1 to kMaxRun
  Filled<T> m_val;
  std::vector<T> m_pivot;                  // by position
  // By position: 1 for a row solved on its own; for a node of g rows, g at its first position
  // (which holds the whole node's runs and values) and 0 at the others.
  std::vector<unsigned char> m_width;
  bool m_avx = false;  // the nodes summed with AVX
  std::vector<I> m_levelStart;             // the positions of level l: [m_levelStart[l], m_levelStart[l + 1])
  std::vector<Stage> m_stages;
  // Laid out for a team (m_layoutTeam > 1): the arrays above hold the rows in that order, block
  // b of the team's schedule from m_blockStart[b] on; the positions' level-order rows and
  // entries before, and their places.
  int m_layoutTeam = 1;
  int m_serialApplies = 0;
  std::vector<I> m_blockStart;
  std::vector<I> m_levelRow, m_levelEntries, m_placeOf;
  std::vector<Schedule> m_schedules;  // by team size, made on first use
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
