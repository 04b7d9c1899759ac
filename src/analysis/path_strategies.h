// The strategies that take the path of a nonlinear run on where the plain attempts at a
// combination do not: each acts at one moment of a combination, and the table of
// path_strategies.cpp says, row by row and in the order they are tried, which strategies
// act when. Every strategy has the same interface: it works from the situation of the
// combination and either takes the path on (true: the run stands on a converged state it
// may accept) or leaves the run where it found it (false).
#pragma once

#include <string>
#include <vector>

#include "analysis/nonlinear_run.h"

// The moments of a combination at which strategies act.
enum class PathMoment {
  // The whole combination's attempt failed, before it is divided into parts of its own.
  kAttemptFailed,
  // Every pass of the division ran out below 1/1024 of the increment: a limit point of the
  // path under the combination's controls, or iterations that cannot settle.
  kDivisionSpent,
  // A converged state (of the combination or of a part of it) is not stable.
  kUnstableState,
};

// What a strategy works from.
struct PathSituation {
  const CombinationStart* start = nullptr;  // the combination's start and increment
  int* iterations = nullptr;                // the combination's iteration count
  // kDivisionSpent: the residual carried into the next part and the reactions of the state
  // reached, the share of the increment converged, the motion of the last converged part
  // (1..nF) and the equation of the tangent the solver refused in the last failure (0:
  // none; such a tangent is a mechanism of the state, not a snap-back).
  double *rF0 = nullptr, *rP0 = nullptr, *R0 = nullptr;
  double done = 0.0;
  const std::vector<double>* lastPart = nullptr;
  int failedEquation = 0;
  // Under arc length, the share of the reference increment the converged parts applied (the
  // sum of their load factors times their shares); a strategy that takes the path on adds
  // its own.
  double* loadDone = nullptr;
  // kUnstableState: the state's unstable equation (-1: not checked yet; on return that of
  // the state kept, 0: stable) and the words that name the combination or the part.
  int* unstable = nullptr;
  std::string what;
};

// One row of the table: the moment, the strategy's name, whether it is left out where the
// last failure's tangent was refused at a dof nothing holds, and the strategy.
struct PathStrategy {
  PathMoment moment;
  const char* name;
  bool notOnMechanism;
  bool (*take)(NonlinearRun* run, PathSituation* situation);
};

// The first strategy of `moment`, in the table's order, that takes the path on; false where
// none does.
bool TakePathOn(PathMoment moment, NonlinearRun* run, PathSituation* situation);

// The strategies (each in its own file).
bool ApproachCombination(NonlinearRun* run, PathSituation* situation);  // approach_combination.cpp
bool TakeKeptJump(NonlinearRun* run, PathSituation* situation);         // snap_through.cpp
bool SnapThrough(NonlinearRun* run, PathSituation* situation);          // snap_through.cpp
bool StrideThrough(NonlinearRun* run, PathSituation* situation);        // stride_through.cpp
bool RelaxThrough(NonlinearRun* run, PathSituation* situation);         // relax_through.cpp
bool LeaveUnstableState(NonlinearRun* run, PathSituation* situation);   // leave_unstable_state.cpp
