#ifndef OV_VIZUZARO_OVCONVERGENCEMONITOR_H
#define OV_VIZUZARO_OVCONVERGENCEMONITOR_H

// The convergence monitor of the iterative solvers: the squared stop threshold formed from the
// tolerances and the criterion, the per-iteration table line, the closing report and its verdict.
// It holds copies of the settings it needs, so the Krylov solvers and later the eigenvalue
// solvers can judge and report a run the same way.

#include <iomanip>
#include <ios>
#include <utility>
#include <vector>

#include "OvLinSolverEnums.h"
#include "OvTypes.h"
#include "ovruntime/overrcheck.h"
#include "ovruntime/ovoutput.h"

namespace ORVANE {
namespace Matrix {

// One line of the per-iteration table: (name, value) pairs, "Absolute Error" first.
template <class T>
using OvIterationEntries = std::vector<std::pair<const char*, T>>;

template <class T>
class OvConvergenceMonitor {
 public:
  struct Settings {
    T absTol;
    T relTol;
    T tiny;            // residuals at or below it count as converged
    OvUInt64 maxIter;  // shown by the report; a run that used all of it ends with 28
    OvTolCriteria criterion;
  };

  explicit OvConvergenceMonitor(const Settings& settings) : m_settings(settings) {}

  // Squared stop threshold: absolute, relative (times |b|^2), the smaller or, for every other
  // criterion value, the larger of the two (the absolute one when they are equal).
  static T Threshold(T absTol, T relTol, T bNormSquared, OvTolCriteria criterion) {
    const T absolute = absTol * absTol;
    const T relative = relTol * bNormSquared * relTol;
    switch (criterion) {
      case OvTolCriteria::Absolute:
        return absolute;
      case OvTolCriteria::Relative:
        return relative;
      case OvTolCriteria::Smaller:
        return relative < absolute ? relative : absolute;
      default:
        return relative > absolute ? relative : absolute;
    }
  }
  T Threshold(T bNormSquared) const {
    return Threshold(m_settings.absTol, m_settings.relTol, bNormSquared, m_settings.criterion);
  }

  // The verdict alone: 1 converged, 21 stopped early without convergence, 28 budget used up.
  int Verdict(OvUInt64 iterations, T error, T threshold) const {
    if (threshold >= error * error || error <= m_settings.tiny) return OvStatus::Success;
    (void)OvErrCheck::GetInstance();
    return iterations < m_settings.maxIter ? OvStatus::NotConverged : OvStatus::MaxIterations;
  }

  // Writes the convergence report and returns its verdict. Standard output is left in
  // scientific notation, precision 3, left adjustment.
  int Report(T bNorm, OvUInt64 iterations, T error, T threshold) const {
    const T relErr = bNorm > m_settings.tiny ? error / bNorm : T(0);
    std::cout.unsetf(std::ios::fixed);
    std::cout.precision(3);
    OvPrint out;
    out << std::left << std::scientific;
    out << "\n Convergence info:   "
        << "\n -Total iterations = " << std::setw(10) << iterations << "\t -Max iterations     = " << m_settings.maxIter
        << "\n -Absolute error   = " << std::setw(10) << error << "\t -Absolute tolerance = " << m_settings.absTol
        << "\n -Relative error   = " << std::setw(10) << relErr << "\t -Relative tolerance = " << m_settings.relTol;
    const int verdict = Verdict(iterations, error, threshold);
    if (verdict == OvStatus::Success)
      out << "\n -Convergence Successfully! Congratulations!" << std::endl;
    else if (verdict == OvStatus::NotConverged)
      out << "\n -Convergence failed, try to other methods!" << std::endl;
    else
      out << "\n -Convergence Failed within maxIterations: " << m_settings.maxIter << ", try more iterations!"
          << std::endl;
    return verdict;
  }

  // One table line; the header goes before lines numbered below 2.
  static void PrintLine(OvUInt64 iteration, const OvIterationEntries<T>& entries) {
    OvPrint out;
    if (iteration < 2) {
      out << "Iteration  ";
      for (const auto& e : entries) out << std::left << std::setw(15) << e.first << " ";
      out << std::endl;
    }
    out << std::left << std::setw(10) << iteration << " ";
    for (const auto& e : entries) out << std::left << std::setw(15) << e.second << " ";
    out << std::endl;
  }

  const Settings& settings() const { return m_settings; }

 private:
  Settings m_settings;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
