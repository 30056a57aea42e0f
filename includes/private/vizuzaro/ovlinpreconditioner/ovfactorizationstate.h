#ifndef OV_VIZUZARO_OVFACTORIZATIONSTATE_H
#define OV_VIZUZARO_OVFACTORIZATIONSTATE_H

// The state every factorising object keeps (preconditioners, direct solvers): whether the
// pattern is analysed, whether numerical factors exist, and the status of the last step, with
// the one run-and-mark step that every analysis and factorisation goes through.

#include <type_traits>

#include "OvLinSolverEnums.h"

namespace ORVANE {
namespace Matrix {

class OvFactorizationState {
 public:
  // When a step sets its mark: always (a preconditioner counts as factorised even when its
  // build warned or failed, and is not built again), or only when the step returned success.
  enum class MarkPolicy { Always, OnSuccess };

  bool IsAnalyzed() const { return m_analyzed; }
  bool IsFactorized() const { return m_factorized; }
  int Status() const { return m_status; }
  void SetStatus(int status) { m_status = status; }

  void MarkAnalyzed(bool analyzed = true) { m_analyzed = analyzed; }
  void MarkFactorized(bool factorized = true) { m_factorized = factorized; }
  // Forgets the factors and the analysis (a new pattern, a released solver).
  void Reset() {
    m_analyzed = false;
    m_factorized = false;
    m_status = OvStatus::Success;
  }

  // Analysis and factorisation: a clean status, the step itself (which returns its status, or
  // returns nothing and sets it), then the mark under the policy. Returns the step's status.
  template <class Step>
  int RunAnalysis(Step&& step, MarkPolicy policy = MarkPolicy::OnSuccess) {
    return Run(step, policy, m_analyzed);
  }
  template <class Step>
  int RunFactorization(Step&& step, MarkPolicy policy = MarkPolicy::OnSuccess) {
    return Run(step, policy, m_factorized);
  }

 private:
  template <class Step>
  int Run(Step& step, MarkPolicy policy, bool& mark) {
    m_status = OvStatus::Success;
    if constexpr (std::is_void_v<decltype(step())>) {
      step();
    } else {
      m_status = step();
    }
    if (policy == MarkPolicy::Always || m_status == OvStatus::Success) mark = true;
    return m_status;
  }

  bool m_analyzed = false;
  bool m_factorized = false;
  int m_status = OvStatus::Success;
};

}  // namespace Matrix
}  // namespace ORVANE

#endif
