// Path strategy: relax through a snap-back under prescribed displacements, in damped steps
// of a viscous flow to a stable state at the combination's end.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/nonlinear_run.h"
#include "analysis/path_strategies.h"
#include "assembly/solvers.h"
#include "numcore/fault_probe.h"

// The relaxation through a snap-back: the largest number of its steps, the viscosity it
// starts with and its bounds (multiples of the tangent's diagonal at the state reached).
constexpr int kRelaxSteps = 2000;
constexpr double kRelaxEtaStart = 1.0, kRelaxEtaLeast = 1e-4, kRelaxEtaMost = 1e4;
// A step that converges within so many iterations halves the viscosity of the next.
constexpr int kRelaxQuickIterations = 8;
// A step whose viscous force falls by less than this share of it halves it too.
constexpr double kRelaxCreep = 0.1;
// A state the plain iterations failed to settle is tried again once the viscous force has
// fallen to this share of its value then, or after so many steps.
constexpr double kRelaxSettleFall = 0.5;
constexpr int kRelaxSettleSteps = 8;
// Steps that converge only at a viscosity of kRelaxStallEta or more, so many in a row,
// creep without reaching a state: the relaxation ends there.
constexpr int kRelaxStallSteps = 30;
constexpr double kRelaxStallEta = 64.0;
// Steps whose viscous force stays within kRelaxStand of its value at the first of them: so
// many in a row under held loads end the flow (the loads drive the structure on, it finds
// no state); a flow that ends otherwise after kRelaxStandNoted of them says so. (A force
// that falls a little a step, however slowly, is a flow coming to rest.)
constexpr double kRelaxStand = 0.05;
constexpr int kRelaxStandSteps = 30;
constexpr int kRelaxStandNoted = 8;

// Under prescribed displacements a snap-back that neither the pushes nor the strides pass:
// the structure lets go at the state reached and moves, at the combination's end, to a state
// past the snap-back, as a structure pressed by a stiff machine does (dynamically, its
// inertia and damping deciding the way). The run follows a damped way there: steps of an
// implicit viscous flow, each the equilibrium of the internal forces and a viscous force
// eta D (a - a_k) (D the diagonal of the tangent at the state reached, a_k the state of the
// step before), accepted in turn as the parts of a division are, so that the points that
// crush or crack on the way keep their histories. A step that fails is taken again with
// eta four times larger; one that converges in a few iterations halves it, and so does
// one whose viscous force fell by less than kRelaxCreep of it (a soft mode the viscosity
// holds back creeps toward its state by eta over its stiffness a step). Where the
// viscous force has fallen to ten times the tolerance, the iterations without it settle
// the state of equilibrium (where they fail, again once the force has halved, or every
// kRelaxSettleSteps steps; an attempt whose norms stall is cut at once, being only taken
// again at a higher viscosity); a stable one is taken with a warning, and an unstable one is
// left along its unstable motion by the next steps. False where no such state is found in
// kRelaxSteps steps, or where the steps stall at a high viscosity; the run is then back at
// the state reached, its records, the residual carried (rF0, rP0) and the reactions (R0)
// as they were. Under arc length on a displacement or a relative displacement the same
// steps hold the controlled displacement at the combination's end with the load factor of
// the reference increment free: a sudden crack under such a control is a snap-back of the
// control as under a prescribed displacement.
namespace {

// A relaxation under way: the run and the situation of its limit point (the state
// accepted last, whose residual is carried into the next step).
struct Relaxation {
  NonlinearRun* run;
  const PathSituation& at;
  // Under arc length: the controlled displacement is held and the load factor is free.
  bool arc;
};

// The metric of the flow: the diagonal of the tangent of the state reached (in
// run->relaxD, floored at 1e-6 of its largest term); false where it cannot be formed.
bool RelaxationMetric(NonlinearRun* run) {
  const int nF = run->nF;
  SparseRowMatrix K{};
  if (!AssembleTangentAside(run, &K)) return false;
  double largest = 0.0;
  for (int i = 1; i <= nF; i++) largest = std::fmax(largest, std::fabs(K.vals[i][1]));
  run->relaxD.assign(static_cast<size_t>(nF) + 1, 0.0);
  for (int i = 1; i <= nF; i++) run->relaxD[static_cast<size_t>(i)] = std::fmax(std::fabs(K.vals[i][1]), 1e-6 * largest);
  FreeSparseRowMatrix(&K);
  return largest > 0.0;
}

// Under arc length no viscous force acts on the controlled dofs: their motion is the
// control's, as a prescribed one is (a viscous force there, which the load factor would
// have to overcome, loads the rest of the model far beyond its state).
void FreeControlledDofs(NonlinearRun* run) {
  const ArcLengthParameters& al = run->mesh->ArcLength;
  const int k = al.Displ.Dof;
  const auto free = [&](int p) {
    if (p < 1 || p > run->nPoints || k < 1 || k > 6 || run->w.PointDofCodes[p][k] != 'F') return;
    const int e = run->w.PointDofNumbers[p][k];
    if (e >= 1 && e <= run->nF) run->relaxD[static_cast<size_t>(e)] = 0.0;
  };
  if (al.Displ.Active == 1) free(al.Displ.Point);
  if (al.RelDispl.Active == 1) {
    free(al.RelDispl.PointA);
    free(al.RelDispl.PointB);
  }
}

// One attempt from the state accepted last: the share f of the increment still to apply,
// at viscosity eta (0: the plain iterations), its first correction pushed by `push`. An
// attempt whose iterations failed with points flipping between loading and unloading late
// in them is taken again with those points held, as a part of a division is.
bool RelaxAttempt(const Relaxation& rx, double f, double eta, const std::vector<double>& push) {
  NonlinearRun* run = rx.run;
  bool flipped = false;
  const auto once = [&](bool held) {
    BackToConvergedState(run, run->nl.aFPrev, rx.at.R0);
    if (rx.arc)
      SetHeldControlIncrement(run, *rx.at.start, rx.at.rF0, rx.at.rP0, *rx.at.loadDone, f);
    else
      SetPartIncrement(run, *rx.at.start, rx.at.rF0, rx.at.rP0, 1.0, f);
    run->holding = run->holdReversals = held;
    run->relaxEta = eta;
    run->relaxAnchor.assign(run->nl.aF, run->nl.aF + run->nF + 1);
    run->rebuild = true;
    run->firstPush = push;
    run->cutStalls = true;
    IterateFailure failure;
    const bool refused = FaultProbed(FaultSite::kRelaxStep, run->c, held ? 1 : 0);
    const bool converged = !refused && IterateToConvergence(run, rx.at.iterations, &failure);
    flipped = refused || run->flipped;
    run->cutStalls = false;
    run->firstPush.clear();
    run->relaxEta = 0.0;
    run->rebuild = true;
    run->holding = run->holdReversals = false;
    return converged;
  };
  return once(false) || (flipped && once(true));
}

// The state converged on, accepted: the viscous force, now out of balance, is carried into
// the next step. Returns its norm against the model's forces.
double AcceptRelaxStep(const Relaxation& rx, double eta) {
  NonlinearRun* run = rx.run;
  NonlinearWorkArrays& nl = run->nl;
  const int nF = run->nF, nP = run->nP;
  std::vector<double> viscous(static_cast<size_t>(nF) + 1, 0.0);
  for (int i = 1; i <= nF; i++)
    viscous[static_cast<size_t>(i)] =
        eta * run->relaxD[static_cast<size_t>(i)] * (nl.aF[i] - run->relaxAnchor[static_cast<size_t>(i)]);
  AcceptPart(run, rx.at.rF0, rx.at.rP0, rx.at.R0);
  if (rx.arc) *rx.at.loadDone += run->eta;
  const bool carried = run->mesh->Main.AddUnbalancedForces != 0;
  for (int i = 1; i <= nF; i++) rx.at.rF0[i] = viscous[static_cast<size_t>(i)] + (carried ? rx.at.rF0[i] : 0.0);
  zerod1(rx.at.rP0, nP);
  std::vector<double> zeroP(static_cast<size_t>(nP) + 1, 0.0);
  return ForceNorm(nF, nP, nl.extF, nl.extP, nl.R, viscous.data(), zeroP.data(), ScaleOf(nl));
}

// The push along the unstable motion of an equilibrium that is not stable: its largest
// term the largest prescribed increment of the combination.
std::vector<double> UnstablePush(const Relaxation& rx) {
  NonlinearRun* run = rx.run;
  const int nF = run->nF;
  const double step = LargestMagnitude(rx.at.start->daP, run->nP);
  const double largest = LargestMagnitude(run->unstableMode.data(), nF);
  std::vector<double> push(static_cast<size_t>(nF) + 1, 0.0);
  if (largest > 0.0)
    for (int i = 1; i <= nF; i++) push[static_cast<size_t>(i)] = step * run->unstableMode[static_cast<size_t>(i)] / largest;
  return push;
}

// The damped steps, until a stable equilibrium is found (true), the steps run out, stall
// at a high viscosity or fail at the largest. *steps: the steps taken.
// The words of a flow that the held loads drive on: its viscous force stood over `standing`
// steps while the structure moved from `from` (1..nF) to the state accepted last.
std::string DrivenFlowNote(const NonlinearRun& run, int standing, double viscous, const std::vector<double>& from) {
  int eq = 1;
  double moved = 0.0;
  for (int i = 1; i <= run.nF; i++) {
    const double d = std::fabs(run.nl.aFPrev[i] - from[static_cast<size_t>(i)]);
    if (d > moved) {
      moved = d;
      eq = i;
    }
  }
  char text[900];
  std::snprintf(text, sizeof text,
                "A relaxation at the combination's end found no state of equilibrium: over its last %d\n"
                "steps its viscous force stood at %.3g of the model's forces while the structure moved\n"
                "on (most at %s, by %.3g). Under prescribed displacements alone such a\n"
                "motion comes to rest; this one is driven by the loads the model holds, which pass\n"
                "what it carries in the state reached: it collapses under them there (a section or a\n"
                "part that has lost its capacity).\n",
                standing, viscous, EquationDofText(&run.w, eq).c_str(), moved);
  return text;
}

bool RelaxSteps(const Relaxation& rx, int* steps) {
  NonlinearRun* run = rx.run;
  const double tolerance = run->mesh->Main.Tolerance > 0.0 ? run->mesh->Main.Tolerance : 1.0;
  double eta = kRelaxEtaStart, f = 1.0 - rx.at.done, viscousBefore = 0.0;
  double unsettledAt = HUGE_VAL;  // the viscous force where the plain iterations failed last
  int stalled = 0, sinceSettle = 0, standing = 0;
  double standAt = 0.0;  // the viscous force at the first step of the standing run
  std::vector<double> push, standFrom(run->nl.aFPrev, run->nl.aFPrev + run->nF + 1);
  // Under arc length the load is free, not held.
  const bool loaded = !rx.arc && LargestMagnitude(run->nl.extF, run->nF) > 0.0;
  const auto driven = [&]() {
    if (loaded && standing >= kRelaxStandNoted) run->relaxNote = DrivenFlowNote(*run, standing, viscousBefore, standFrom);
    return false;
  };
  while (*steps < kRelaxSteps && stalled < kRelaxStallSteps && !(loaded && standing >= kRelaxStandSteps)) {
    if (!RelaxAttempt(rx, f, eta, push)) {
      eta *= 4.0;
      if (eta > kRelaxEtaMost) break;
      continue;
    }
    (*steps)++;
    stalled = eta >= kRelaxStallEta ? stalled + 1 : 0;
    const bool quick = run->it <= kRelaxQuickIterations;
    push.clear();
    const double viscous = AcceptRelaxStep(rx, eta);
    std::printf("Combination %d, from %.6g of its increment, relaxing: step %d at viscosity %.3g, its viscous\n"
                "force %.3g of the model's\n",
                run->c, rx.at.done, *steps, eta, viscous);
    f = 0.0;
    const bool creeping = viscousBefore > 0.0 && viscous > (1.0 - kRelaxCreep) * viscousBefore;
    if (standAt > 0.0 && std::fabs(viscous - standAt) <= kRelaxStand * standAt) {
      standing++;
    } else {
      standing = 0;
      standAt = viscous;
      standFrom.assign(run->nl.aFPrev, run->nl.aFPrev + run->nF + 1);
    }
    viscousBefore = viscous;
    if (quick || creeping) eta = std::fmax(0.5 * eta, kRelaxEtaLeast);
    // Near a state, the plain iterations settle it; where they failed, the flow goes on
    // until its force has fallen well below that of the failure (a creeping state is no
    // nearer a state in the next step).
    sinceSettle++;
    const bool nearState = viscous < 10.0 * tolerance;
    const bool due = viscous < kRelaxSettleFall * unsettledAt || sinceSettle >= kRelaxSettleSteps;
    if (!nearState || !due) continue;
    sinceSettle = 0;
    if (!RelaxAttempt(rx, 0.0, 0.0, {})) {
      unsettledAt = viscous;
      continue;
    }
    // Under arc length the load factor is free: the tangent alone does not tell the state's
    // stability, and the flow that came to rest there is taken.
    const int eq = rx.arc ? 0 : UnstableEquation(run);
    if (eq == 0 && CrushedOpenCrack(*run).element == 0) {
      // The state settled on: its load factor joins the steps'.
      if (rx.arc) *rx.at.loadDone += run->eta;
      return true;
    }
    // An equilibrium that is not stable: left along its unstable motion.
    if (eq != 0) push = UnstablePush(rx);
  }
  return driven();
}

}  // namespace

bool RelaxThrough(NonlinearRun* run, PathSituation* situation) {
  const CombinationStart& s = *situation->start;
  // Under arc length a controlled displacement drives the combination as a prescribed one
  // does; the length of the step (the radius) holds no point still.
  const bool arc = run->arcPhase;
  if (arc ? RadiusConstraint(*run) || situation->loadDone == nullptr
          : !(LargestMagnitude(s.daP, run->nP) > 0.0) || !StabilityChecked(*run))
    return false;
  if (run->geometric || run->transient || !SpringsKeepNoHistory(*run)) return false;
  run->relaxNote.clear();
  if (!RelaxationMetric(run)) return false;
  if (arc) FreeControlledDofs(run);
  const Relaxation rx{run, *situation, arc};
  const double loadDone = arc ? *situation->loadDone : 0.0;
  const bool jumpGuard = run->jumpGuard, crushGuard = run->crushGuard;
  ReachedState reached = KeepReachedState(run, rx.at.rF0, rx.at.rP0, rx.at.R0);
  run->jumpGuard = run->crushGuard = false;
  int steps = 0;
  const bool found = RelaxSteps(rx, &steps);
  run->jumpGuard = jumpGuard;
  run->crushGuard = crushGuard;
  run->relaxD.clear();
  run->relaxAnchor.clear();
  if (!found) {
    GiveBackReachedState(run, &reached, rx.at.rF0, rx.at.rP0, rx.at.R0);
    if (arc) *situation->loadDone = loadDone;
    return false;
  }
  FreeNLMM_HD(0, &reached.records, run->nl.NLMM_HD_Count);
  char text[600];
  if (arc)
    std::snprintf(text, sizeof text,
                  ": held at its\n"
                  "controlled displacement, the structure relaxes in %d damped steps, its load free, to a\n"
                  "state of equilibrium at the end of the combination. The states between are passed\n"
                  "dynamically. The run goes on from the state the relaxation reached, not from the\n"
                  "static path past the snap-back: its cracks may be open further than that path's, and\n"
                  "the loads of the states after it lower.",
                  steps);
  else
    std::snprintf(text, sizeof text,
                  ": let go there, the\n"
                  "structure relaxes in %d damped steps to a stable state at the end of the combination.\n"
                  "The states between are passed dynamically. The run goes on from the state the\n"
                  "relaxation reached, not from the static path past the snap-back: its cracks may be\n"
                  "open further than that path's, and the loads of the states after it lower.",
                  steps);
  warnmsg((LimitPointHead(*run, s, rx.at.done) + text).c_str(), 0);
  return true;
}
