// Path strategy: snap through a limit point, to the state the whole combination converged
// on at first or by a push along the motion of least stiffness of the state reached.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/nonlinear_run.h"
#include "analysis/path_strategies.h"
#include "assembly/solvers.h"
#include "numcore/fault_probe.h"

// At a limit point of the path (below), the state the whole combination converged on at
// its first attempt and that was refused for a jump: a state of equilibrium at the end of
// the combination, far along the path, that the structure may snap through to. It is
// taken where it is stable and crushes no open crack, with a warning; false where there is
// none or it is not taken (the run is then back at the state reached). R0: the reactions
// of the state reached.
bool TakeKeptJump(NonlinearRun* run, PathSituation* situation) {
  const CombinationStart& s = *situation->start;
  const double* R0 = situation->R0;
  const double done = situation->done;
  if (run->jumpAF.empty() || FaultProbed(FaultSite::kSnapThrough, run->c)) return false;
  NonlinearWorkArrays& nl = run->nl;
  const int nF = run->nF, nP = run->nP;
  const std::vector<double> before(nl.aF, nl.aF + nF + 1);
  // The records of the state reached aside, those of the combination's start (kept when
  // the division began) converged again.
  NLMM_HD reached{};
  KeepConvergedNLMM_HD(1, &nl.Table, &reached, nl.NLMM_HD_Count);
  KeepConvergedNLMM_HD(0, &nl.Table, &run->jumpStart, nl.NLMM_HD_Count);
  SetPartIncrement(run, s, s.rF, s.rP, 1.0, 1.0);
  zerod1(run->inc.deltaP, nP);
  copyd1(nl.aF, run->jumpAF.data(), nF);
  copyd1(run->daComb, run->jumpComb.data(), nF);
  copyd1(nl.R, run->jumpR.data(), nP);
  bool taken = false;
  try {
    IterateFaultScope scope;
    EvaluateIterate(run);
    int negatives = 0;
    double moved = 0.0, had = 0.0;
    int at = 0;
    const bool falls = LoadsAlone(*run, s) && FallsThrough(*run, before.data(), &moved, &had, &at);
    if (falls) NoteFallThrough(run, 1.0, moved, had, at);
    taken = CrushedOpenCrack(*run).element == 0 && (UnstableEquation(run, &negatives), negatives == 0) && !falls;
  } catch (IterateFailure&) {
    taken = false;
  }
  if (taken) {
    const SofteningJump j = LargestSofteningSpan(*run);
    char text[800];
    std::snprintf(text, sizeof text,
                  " to the state the\n"
                  "whole combination converged on at first, which is stable, and where%s\n"
                  "crosses %.3g of its softening branch at once. %spasses the states between.",
                  j.element != 0 ? j.Where().c_str() : " no point", j.span, LimitPointPassed(s, run->nP));
    warnmsg((LimitPointHead(*run, s, done) + text).c_str(), 0);
  } else {
    KeepConvergedNLMM_HD(0, &nl.Table, &reached, nl.NLMM_HD_Count);
    BackToConvergedState(run, nl.aFPrev, R0);
  }
  FreeNLMM_HD(0, &reached, nl.NLMM_HD_Count);
  return taken;
}

// Amplitudes of the motion by which the jump of a limit point is sought, in turn: the
// largest displacement of the motion as a multiple of the largest displacement increment
// of the combination.
constexpr double kSnapPushes[] = {1.0, 4.0, 16.0};

// A division that no part below 1/1024 of the increment passes stands at a limit point of
// the path under the combination's controls (a snap-back under prescribed displacements:
// a crack or a crushed zone that softens faster than the structure around it unloads),
// or where the iterations cannot settle. A real structure snaps through there to a state
// far along its path. The rest of the increment is taken from the state reached, its
// first correction pushed along the motion of least stiffness of that state's tangent
// (inverse iteration from the last converged part's motion), in the sense of that motion
// and then against it, larger pushes in turn, until the iterations converge on a stable
// state: the run takes it with a warning. False where none is found; the run is then
// back at the state reached. `lastPart`: the motion of the last converged part (or of the
// combination before), 1..nF.
bool SnapThrough(NonlinearRun* run, PathSituation* situation) {
  const CombinationStart& s = *situation->start;
  const double *rF0 = situation->rF0, *rP0 = situation->rP0, *R0 = situation->R0;
  const double done = situation->done;
  const std::vector<double>& lastPart = *situation->lastPart;
  int* iterations = situation->iterations;
  const int nF = run->nF;
  if (FaultProbed(FaultSite::kSnapThrough, run->c) || run->arcPhase) return false;
  std::vector<double> mode(lastPart);
  double along = 0.0;
  for (int i = 1; i <= nF; i++) along = std::fmax(along, std::fabs(mode[static_cast<size_t>(i)]));
  const double step = std::fmax(LargestMagnitude(s.daP, run->nP), LargestMagnitude(lastPart.data(), nF));
  if (!(along > 0.0) || !(step > 0.0)) return false;
  {
    DirectFactor f;
    if (!FactoredTangent(run, &f)) return false;
    DirectSoftestMode(&f, kUnstableModeSteps, mode.data());
    FreeDirectFactor(&f);
  }
  double dot = 0.0;
  for (int i = 1; i <= nF; i++) dot += mode[static_cast<size_t>(i)] * lastPart[static_cast<size_t>(i)];
  int eq = 1;
  for (int i = 1; i <= nF; i++)
    if (std::fabs(mode[static_cast<size_t>(i)]) > std::fabs(mode[static_cast<size_t>(eq)])) eq = i;
  const std::string where = EquationDofText(&run->w, eq);
  const bool jumpGuard = run->jumpGuard, crushGuard = run->crushGuard;
  const std::vector<double> before(run->nl.aF, run->nl.aF + nF + 1);
  const bool loadsAlone = LoadsAlone(*run, s);
  for (const double amplitude : kSnapPushes)
    for (const double sense : {1.0, -1.0}) {
      const double push = (dot < 0.0 ? -sense : sense) * amplitude * step;
      std::printf("Combination %d, from %.6g to 1 of its increment, its first correction pushed along the\n"
                  "motion of least stiffness by %.6g, largest at %s\n",
                  run->c, done, push, where.c_str());
      SetPartIncrement(run, s, rF0, rP0, 1.0, 1.0 - done);
      run->firstPush.assign(static_cast<size_t>(nF) + 1, 0.0);
      for (int i = 1; i <= nF; i++) run->firstPush[static_cast<size_t>(i)] = push * mode[static_cast<size_t>(i)];
      run->jumpGuard = run->crushGuard = false;
      IterateFailure failure;
      const bool converged = IterateToConvergence(run, iterations, &failure);
      run->firstPush.clear();
      run->jumpGuard = jumpGuard;
      run->crushGuard = crushGuard;
      int negatives = 0;
      if (converged) UnstableEquation(run, &negatives);
      double moved = 0.0, had = 0.0;
      int at = 0;
      const bool falls = converged && loadsAlone && FallsThrough(*run, before.data(), &moved, &had, &at);
      if (falls) NoteFallThrough(run, 1.0, moved, had, at);
      if (converged && negatives == 0 && !falls) {
        const SofteningJump j = LargestSofteningSpan(*run);
        // Under prescribed displacements the structure snaps back there; under loads alone
        // the load has a peak, which a displacement control passes.
        char text[1000];
        std::snprintf(text, sizeof text,
                      ": pushed along the\n"
                      "motion of least stiffness of that state (largest at %s), the iterations\n"
                      "reached a stable state at the end of the combination, where%s.\n"
                      "%spasses the states between.",
                      where.c_str(), CrossedBranchWords(j).c_str(), LimitPointPassed(s, run->nP));
        warnmsg((LimitPointHead(*run, s, done) + text).c_str(), 0);
        return true;
      }
      BackToConvergedState(run, run->nl.aFPrev, R0);
    }
  return false;
}
