// The table of the path strategies and the one place that chooses among them.
#include "analysis/path_strategies.h"

namespace {

// In the order they are tried at each moment:
// - a failed combination is first approached through shares of its own increment;
// - at a limit point the structure snaps through to the state the whole combination found,
//   or pushed along its motion of least stiffness; under prescribed displacements it
//   strides on past the combination's end and back, or relaxes in damped steps;
// - a converged state that is not stable is left along its unstable motion.
constexpr PathStrategy kPathStrategies[] = {
    {PathMoment::kAttemptFailed, "approach the combination", false, ApproachCombination},
    {PathMoment::kDivisionSpent, "take the jump the whole combination found", false, TakeKeptJump},
    {PathMoment::kDivisionSpent, "snap through along the motion of least stiffness", true, SnapThrough},
    {PathMoment::kDivisionSpent, "stride through a snap-back", true, StrideThrough},
    {PathMoment::kDivisionSpent, "relax through a snap-back", true, RelaxThrough},
    {PathMoment::kUnstableState, "leave an unstable state", false, LeaveUnstableState},
};

}  // namespace

bool TakePathOn(PathMoment moment, NonlinearRun* run, PathSituation* situation) {
  for (const PathStrategy& s : kPathStrategies) {
    if (s.moment != moment || (s.notOnMechanism && situation->failedEquation != 0)) continue;
    if (s.take(run, situation)) return true;
  }
  return false;
}
