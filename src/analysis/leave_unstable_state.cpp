// Path strategy: leave a converged state that is not stable along its unstable motion, to
// the branch the structure follows.
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/nonlinear_run.h"
#include "analysis/path_strategies.h"
#include "assembly/solvers.h"

// Pushes along the unstable motion of a converged state that is not stable, in turn: the
// largest displacement of the motion as a share of the largest displacement increment of
// the combination.
constexpr double kUnstablePushes[] = {0.25, 1.0, 4.0, 16.0};

// A converged state that is not stable stands on a path that the smallest imperfection
// leaves: past the peak, a symmetric structure whose cracks open alike on both sides of
// its axis, or points that soften together where one of them must unload. A real
// structure leaves it along its unstable motion. The run does the same: from the state,
// pushed along the motion of negative energy of its tangent (with the falling slopes as
// they are), the iterations go on at the combination's loads and prescribed
// displacements, larger pushes in turn, until they converge on a state with fewer
// negative pivots: the branch the structure follows, taken with a warning. Where none
// does, the state is kept as it was (false) and the run warns of it. *unstable: the
// equation of the unstable motion of the state (-1: not checked yet), on return that of
// the state kept (0: stable).
// `what` names the combination, or the part of it, whose state it is.
bool LeaveUnstableState(NonlinearRun* run, PathSituation* situation) {
  int* iterations = situation->iterations;
  int* unstable = situation->unstable;
  const std::string& what = situation->what;
  if (*unstable == 0) return false;
  NonlinearWorkArrays& nl = run->nl;
  const int nF = run->nF, nP = run->nP;
  int negatives = 0;
  const int eq = UnstableEquation(run, &negatives);
  *unstable = eq;
  const double step = LargestMagnitude(run->daComb, nF);
  if (eq == 0 || !(step > 0.0) || negatives <= run->pushesFailedAt) return false;
  const std::vector<double> mode = run->unstableMode;
  const std::string where = EquationDofText(&run->w, eq);
  std::vector<double> aF(nl.aF, nl.aF + nF + 1), daComb(run->daComb, run->daComb + nF + 1), R(nl.R, nl.R + nP + 1);
  const double reference = run->reference;
  const bool holding = run->holding, jumpGuard = run->jumpGuard, crushGuard = run->crushGuard;
  // Back to the state as it converged.
  const auto back = [&] {
    copyd1(nl.aF, aF.data(), nF);
    copyd1(run->daComb, daComb.data(), nF);
    copyd1(nl.R, R.data(), nP);
    EvaluateIterate(run);
    run->reference = reference;
  };
  // The state pushed by `push` along the motion, iterated (holding the softening points
  // that flip branch where `hold`) to convergence at the same loads.
  const auto attempt = [&](double push, bool hold) {
    for (int i = 1; i <= nF; i++) run->da[i] = push * mode[static_cast<size_t>(i)];
    zerod1(run->inc.deltaP, nP);
    try {
      IterateFaultScope scope;
      UpdateIterate(run);
    } catch (IterateFailure& f) {
      std::printf("The pushed state failed:%s%s\n", f.context.c_str(), f.message.c_str());
      return false;
    }
    IterateFailure failure;
    run->referenceFloor = reference;
    run->keep = KeepsHeldMatrices(*run);
    run->holding = hold;
    run->jumpGuard = run->crushGuard = false;  // the state it reaches lies across a branch by nature
    const bool converged = IterateToConvergence(run, iterations, &failure);
    run->holding = holding;
    run->jumpGuard = jumpGuard;
    run->crushGuard = crushGuard;
    run->referenceFloor = 0.0;
    return converged;
  };
  for (const double share : kUnstablePushes) {
    const double push = share * step;
    std::printf("%s converged on a state that is not stable (%d negative pivot%s): pushed\n"
                "along its unstable motion by %.6g, largest at %s, and iterated again\n",
                what.c_str(), negatives, negatives == 1 ? "" : "s", push, where.c_str());
    bool converged = attempt(push, holding);
    if (!converged && !holding && run->flipped) {
      back();
      std::printf("The same push again with the softening points that flip branch held\n");
      converged = attempt(push, true);
    }
    int left = negatives;
    const int next = converged ? UnstableEquation(run, &left) : 0;
    if (converged && left < negatives) {
      char text[1200];
      std::snprintf(text, sizeof text,
                    "%s converged on a state that is not stable: with the falling slopes of its\n"
                    "softening points the stiffness has %d negative pivot%s, a motion that releases energy,\n"
                    "largest at %s. A real structure leaves such a state as the smallest\n"
                    "imperfection decides; the run left it along that motion (pushed by %.3g) and follows\n"
                    "the branch it reached, %s.",
                    what.c_str(), negatives, negatives == 1 ? "" : "s", where.c_str(), push,
                    left == 0 ? "which is stable" : "with fewer negative pivots");
      warnmsg(text, 0);
      *unstable = next;
      return true;
    }
    back();
  }
  run->unstableMode = mode;
  run->pushesFailedAt = negatives;
  return false;
}
