// Path strategy: approach a combination through shares of its increment that stay iterates
// of the combination (every point from its start), so that a path-independent state ends
// where the whole step would have ended.
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/nonlinear_run.h"
#include "analysis/path_strategies.h"

// The smallest share of its increment in which a combination is approached from its start.
constexpr double kSmallestApproachPart = 1.0 / 16.0;

// A state the approach of a combination has reached: the share of the increment, the
// displacements, the reactions of its internal forces and its out-of-balance forces.
struct ApproachedState {
  double at;
  std::vector<double> aF, R, rF, rP;
};

static void KeepApproachedState(const NonlinearRun& run, double at, ApproachedState* k) {
  const NonlinearWorkArrays& nl = run.nl;
  k->at = at;
  k->aF.assign(nl.aF, nl.aF + run.nF + 1);
  k->R.assign(nl.R, nl.R + run.nP + 1);
  k->rF.assign(nl.rF, nl.rF + run.nF + 1);
  k->rP.assign(nl.rP, nl.rP + run.nP + 1);
}

// Under path-independent history the state of a combination is the equilibrium in which
// every material point goes from the last converged combination to the end of the
// increment in one step. A combination whose iterations failed on the way there (a
// search direction of the conjugate gradient, a return mapping, the iteration limit) is
// first approached through shares of its increment that are iterates of that same
// combination: every residual takes the points from the combination's start, nothing is
// accepted before its end, and each share starts from the equilibrium of the one before
// (a share that fails is halved, down to 1/16). Where the whole increment converges so,
// the combination ends where it would have ended without the failure, whatever the
// solver: a material whose path bends (plastic flow) is not taken along the straight line
// between the loads of the shares. Not under arc length, and not where the failed attempt
// converged on a state the guards refused or flipped softening branches, nor in a model of
// smeared cracks: those combinations are divided into parts of their own at once. False
// leaves the run at the start of the combination with the flags of the failed attempt, for
// the division.
bool ApproachCombination(NonlinearRun* run, PathSituation* situation) {
  const CombinationStart& s = *situation->start;
  int* iterations = situation->iterations;
  if (run->arcPhase || run->jumped || run->flipped || !run->refused.empty() || HoldsCracks(*run)) return false;
  NonlinearWorkArrays& nl = run->nl;
  const int nF = run->nF, nP = run->nP;
  const double reference = run->reference;
  ApproachedState from{0.0, {}, {}, {}, {}};
  from.aF.assign(s.aF, s.aF + nF + 1);
  from.R.assign(s.R, s.R + nP + 1);
  from.rF.assign(s.rF, s.rF + nF + 1);
  from.rP.assign(s.rP, s.rP + nP + 1);
  BackToConvergedState(run, s.aF, s.R);
  run->wholeReference = reference;
  double part = 0.5;
  bool reached = false;
  while (!reached && part >= kSmallestApproachPart) {
    const double to = from.at + part >= 1.0 ? 1.0 : from.at + part, f = to - from.at;
    std::printf("Combination %d divided: from %.6g to %.6g of its increment, every point from its start\n", run->c,
                from.at, to);
    TotalAt(nF, to, s.extF, s.dF, nl.extF);
    TotalAt(nP, to, s.extP, s.dP, nl.extP);
    TotalAt(nP, to, s.aP, s.daP, nl.aP);
    for (int i = 1; i <= nF; i++) {
      nl.aF[i] = from.aF[static_cast<size_t>(i)];
      nl.rF[i] = from.rF[static_cast<size_t>(i)] + f * s.dF[i];
      run->daComb[i] = nl.aF[i] - s.aF[i];
    }
    for (int j = 1; j <= nP; j++) {
      nl.R[j] = from.R[static_cast<size_t>(j)];
      nl.rP[j] = from.rP[static_cast<size_t>(j)] + f * s.dP[j];
      run->inc.daP[j] = to == 1.0 ? s.daP[j] : to * s.daP[j];
      run->inc.deltaP[j] = f * s.daP[j];
    }
    run->keep = KeepsHeldMatrices(*run);
    run->laterPart = from.at > 0.0;
    run->jumpGuard = true;
    IterateFailure failure;
    const bool converged = IterateToConvergence(run, iterations, &failure);
    run->jumpGuard = false;
    if (converged) {
      reached = to == 1.0;
      ConvergedReactions(&nl);
      KeepApproachedState(*run, to, &from);
      part = std::fmin(2.0 * part, 1.0 - to);
      continue;
    }
    // A state the guards refuse, no smaller share changes.
    if (run->jumped || !run->refused.empty()) break;
    RestoreHistory(&nl);
    part *= 0.5;
  }
  run->laterPart = false;
  run->wholeReference = 0.0;
  if (reached) return true;
  BackToConvergedState(run, s.aF, s.R);
  zerod1(run->daComb, nF);
  run->jumped = run->flipped = false;
  run->refused.clear();
  run->refusedHeld = false;
  run->reference = reference;
  return false;
}
