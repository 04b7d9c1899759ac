// Path strategy: stride through a snap-back under prescribed displacements, past the
// combination's end and back along the path found there.
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/nonlinear_run.h"
#include "analysis/path_strategies.h"
#include "numcore/fault_probe.h"

// Where the jump of a limit point is sought from further along the path: the ends, as
// shares of the combination's increment from its start, of the strides that look for a
// stable state there.
constexpr double kStrideEnds[] = {2.0, 3.0, 5.0};
// The stride's way back to the combination's end: its steps, and how far they are halved.
constexpr double kStrideBackSteps = 8.0, kStrideBackSmallest = 1024.0;

// Under prescribed displacements a limit point whose snap-back the pushes along the
// motion of least stiffness do not pass: the structure moves on from the state reached
// past the combination's end, in one stride (the prescribed displacements carried on to
// kStrideEnds times the increment). Where that converges on a stable state, the path past
// the snap-back is found, and it is followed back toward the combination's end, each state
// from the one before (the records still those of the state reached). Where it reaches
// the end stable, the run takes that state as a snap-through. Where it turns before the
// end (no state of that path lies at the combination's end with the history of the state
// reached), the structure that snaps through overshoots: the run takes the nearest stable
// state of that path, and from it the prescribed displacements back to the combination's
// end (unloading). False where neither is found; the run is then back at the state
// reached, its records and the residual carried (rF0, rP0) and reactions (R0) as they were.
namespace {

// A stride under way: the run, the situation of its limit point and the displacements of
// the state reached, from which the motions of the stride are measured.
struct Stride {
  NonlinearRun* run;
  const PathSituation& at;
  std::vector<double> before;
};

// A stable state that crushes no open crack.
bool StableState(NonlinearRun* run) {
  int negatives = 0;
  UnstableEquation(run, &negatives);
  return negatives == 0 && CrushedOpenCrack(*run).element == 0;
}

std::vector<double> MotionFromStart(const Stride& st) {
  const int nF = st.run->nF;
  std::vector<double> m(static_cast<size_t>(nF) + 1, 0.0);
  for (int i = 1; i <= nF; i++) m[static_cast<size_t>(i)] = st.run->nl.aF[i] - st.before[static_cast<size_t>(i)];
  return m;
}

// The attempt from the converged state at `from` of the increment to `to`, its first
// iterate `motion` (empty: the solved correction).
bool StrideAttempt(const Stride& st, double from, double to, const std::vector<double>& motion) {
  NonlinearRun* run = st.run;
  BackToConvergedState(run, run->nl.aFPrev, st.at.R0);
  SetPartIncrement(run, *st.at.start, st.at.rF0, st.at.rP0, to, to - from);
  run->firstMotion = motion;
  IterateFailure failure;
  const bool converged = IterateToConvergence(run, st.at.iterations, &failure);
  run->firstMotion.clear();
  return converged;
}

// The strides on, each to an end of kStrideEnds, until one reaches a stable state; from it
// the path is followed back toward the combination's end. Returns the end of that stride (0:
// none), with the share `at` of the increment and the motion of the nearest stable state
// found back toward the combination's end.
double StrideOn(const Stride& st, double* at, std::vector<double>* atMotion) {
  NonlinearRun* run = st.run;
  for (const double e : kStrideEnds) {
    std::printf("Combination %d, from %.6g of its increment: a stride on to %g times its increment\n", run->c,
                st.at.done, e);
    if (!StrideAttempt(st, st.at.done, e, {}) || !StableState(run)) continue;
    *at = e;
    *atMotion = MotionFromStart(st);
    double stepBack = (e - 1.0) / kStrideBackSteps;
    while (*at > 1.0 && stepBack >= (e - 1.0) / kStrideBackSmallest) {
      const double to = std::fmax(1.0, *at - stepBack);
      std::printf("Combination %d, from %.6g of its increment: from the state at %.6g back to %.6g\n", run->c,
                  st.at.done, *at, to);
      if (!FaultProbed(FaultSite::kStrideBack, run->c) && StrideAttempt(st, st.at.done, to, *atMotion) &&
          StableState(run)) {
        *at = to;
        *atMotion = MotionFromStart(st);
      } else {
        stepBack *= 0.5;
      }
    }
    return e;
  }
  return 0.0;
}

// Overshoot: the nearest stable state of the path past the snap-back (at the share `at`),
// accepted, then the way back to the combination's end in parts. The records, residual and
// reactions of the state reached are kept until that way back converges; false (the run
// back at the state reached) where it does not. *j: the point that crossed the most of its
// branch at the state overshot to.
bool BackFromOvershoot(const Stride& st, double at, const std::vector<double>& atMotion, SofteningJump* j) {
  NonlinearRun* run = st.run;
  ReachedState reached = KeepReachedState(run, st.at.rF0, st.at.rP0, st.at.R0);
  bool back = StrideAttempt(st, st.at.done, at, atMotion) && StableState(run);
  if (back) {
    *j = LargestSofteningSpan(*run);
    AcceptPart(run, st.at.rF0, st.at.rP0, st.at.R0);
    double from = at, part = 1.0 - at;
    while (back && from > 1.0) {
      const double to = std::fmax(1.0, from + part);
      std::printf("Combination %d, from %.6g to %.6g of its increment, back from the overshoot\n", run->c, from,
                  to);
      if (StrideAttempt(st, from, to, {})) {
        if (to > 1.0) AcceptPart(run, st.at.rF0, st.at.rP0, st.at.R0);
        from = to;
        part = 1.0 - from;
      } else {
        part *= 0.5;
        back = part <= -(at - 1.0) / kStrideBackSmallest;
      }
    }
  }
  if (!back) {
    GiveBackReachedState(run, &reached, st.at.rF0, st.at.rP0, st.at.R0);
    return false;
  }
  FreeNLMM_HD(0, &reached.records, run->nl.NLMM_HD_Count);
  return true;
}

// The words of a stride that passed the snap-back: followed back to the combination's end
// from the end of the stride (`end`), or overshooting to `at` and unloaded from there.
void WarnStrideEnd(const NonlinearRun& run, const CombinationStart& s, double done, double end, double at,
                   const SofteningJump& j) {
  const std::string point = CrossedBranchWords(j);
  char text[1200];
  if (at == 1.0)
    std::snprintf(text, sizeof text,
                  ": carried on to %g\n"
                  "times the increment the path reaches a stable state, and followed back from there it\n"
                  "is stable at the end of the combination, where%s.\n"
                  "The states between are passed dynamically.",
                  end, point.c_str());
  else
    std::snprintf(text, sizeof text,
                  " and overshoots: the\n"
                  "path past the snap-back is stable from %.4g times the increment on, where%s.\n"
                  "The run carried the prescribed displacements on\n"
                  "to there and back to the end of the combination: its state is unloaded from that one.\n"
                  "The states between are passed dynamically; how far a real structure overshoots depends\n"
                  "on its inertia and the machine that loads it.",
                  at, point.c_str());
  warnmsg((LimitPointHead(run, s, done) + text).c_str(), 0);
}

}  // namespace

bool StrideThrough(NonlinearRun* run, PathSituation* situation) {
  NonlinearWorkArrays& nl = run->nl;
  const CombinationStart& s = *situation->start;
  const int nF = run->nF, nP = run->nP;
  if (run->arcPhase || !(LargestMagnitude(s.daP, nP) > 0.0) || !StabilityChecked(*run) || !SpringsKeepNoHistory(*run) ||
      FaultProbed(FaultSite::kStrideThrough, run->c))
    return false;
  const Stride st{run, *situation, std::vector<double>(nl.aF, nl.aF + nF + 1)};
  const bool jumpGuard = run->jumpGuard, crushGuard = run->crushGuard;
  run->jumpGuard = run->crushGuard = false;
  double at = 0.0;
  std::vector<double> atMotion;
  const double end = StrideOn(st, &at, &atMotion);
  run->jumpGuard = jumpGuard;
  run->crushGuard = crushGuard;
  if (end == 0.0) {
    BackToConvergedState(run, nl.aFPrev, st.at.R0);
    return false;
  }
  // The last attempt is that state where the path came back to the combination's end.
  SofteningJump j = at == 1.0 ? LargestSofteningSpan(*run) : SofteningJump{};
  if (at != 1.0 && !BackFromOvershoot(st, at, atMotion, &j)) return false;
  WarnStrideEnd(*run, s, st.at.done, end, at, j);
  return true;
}
