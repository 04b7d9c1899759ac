// The division of a combination that failed: parts halved until they converge and grown
// again after, passes that hold flipping branches, cut corrections or keep turning axes
// stiff, and, where every pass runs out, the strategies past a limit point or the stop.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "analysis/nonlinear_run.h"
#include "analysis/path_end.h"
#include "analysis/path_strategies.h"
#include "assembly/solvers.h"
#include "materials/branch_hold.h"

// A combination whose iterations pass the limit or fail may be divided when its records
// restart from the converged state and only loads and prescribed displacements change in
// it (under arc length, the load factor of its reference increment): no time step, creep
// or shrinkage, or temperature variation. A limit of
// one iteration leaves Newton's method no second step: such a run stops at the limit.
// Returns null, or why the combination cannot be divided.
const char* UndividedBecause(const NonlinearRun& run) {
  if (run.mesh->Main.MaxIterations < 2) return "the iteration limit is 1";
  if (run.transient) return "it is a time step";
  if (run.timeLoads) return "creep and shrinkage load the model";
  if (run.nl.PathBehavior != 1) return "the history is path-dependent";
  for (int e = 1; e <= run.mesh->nElements; e++)
    for (int k = 1; k <= run.mesh->ElemNodeCount[e]; k++)
      if (run.tvIncrement[e][k] != 0.0) return "its temperature varies";
  return nullptr;
}

// The ways a division that ends below 1/1024 takes the rest of the increment again, in
// turn (the first is the plain division).
struct DivisionStage {
  bool holding;          // softening and unloading points that flip are held from the start
  bool damping;          // corrections that raise the out-of-balance force are cut
  bool positiveTurning;  // the shear terms of turning crack axes are positive in the stiffness
};
constexpr DivisionStage kDivisionStages[] = {
    {false, false, false}, {true, false, false}, {false, true, false}, {false, false, true}, {false, true, true}};
constexpr int kDivisionStageCount = sizeof kDivisionStages / sizeof kDivisionStages[0];

// The stage after `stage` (kDivisionStageCount: none). The radius constraint holds for no
// share of a correction but the whole: under it the stages with the line search are left
// out. In a model without points that the holds and the turning terms act on, and without
// cracks, a stage that differs from one already taken only in them would take the same
// attempts again. (A model of cracks gains by such a stage all the same: it starts again
// from the whole rest of the increment, whose larger parts may meet a jump to take.)
static int NextDivisionStage(const NonlinearRun& run, int stage) {
  const bool holds = ModelTakesBranchHolds(run.mesh) || HoldsCracks(run);
  const auto skipped = [&](const DivisionStage& d) {
    if (run.arcPhase && RadiusConstraint(run) && d.damping) return true;
    return !holds && (d.holding || d.positiveTurning);
  };
  int next = stage + 1;
  while (next < kDivisionStageCount && skipped(kDivisionStages[next])) next++;
  return next;
}

// A combination that passed the iteration limit, taken again from its start in parts of
// its increment: each part converges and becomes the state the next one starts from, as a
// combination of its own would (its history data accepted, its reactions those of its
// internal forces, its residual carried on only where ADD_THE_UNBALANCED_FORCES carries a
// combination's, the geometry moved to it, and the stiffness moves of a later
// combination); a part that fails is halved and starts again from the state before it,
// the held matrices included. The combination then ends at its full increment and writes
// its records as any other; the parts are not written. A part (or the whole combination)
// whose converged state crosses a point's softening branch at once is refused and halved as
// a failed one, down to the smallest part, which is taken with a warning. A part below
// 1/1024 of the increment is a limit point: the run takes the nearest refused part (the
// structure jumps there, as a snap-back under prescribed displacements must) with a
// warning, unless that state crushes an open crack: then no part is taken as a jump any
// more; with none, the rest of the increment is divided once more from where it
// stands (the whole rest, then, without a jump, the smallest parts at once), its
// attempts watching and holding the reversals of unloading and reloading
// points as well as the softening kinks; where that too ends below 1/1024, once more with
// the line search on the corrections; then with the shear terms of turning crack axes
// positive in the stiffness, without and with the line search (at a crack tip, points
// whose stresses vanish turn their axes freely, and the signed terms leave the
// iterations cycling around the state); where that too ends below 1/1024 the structure
// snaps through if it can (the state the whole combination found, a push along the motion
// of least stiffness, a stride on past the combination), and else the run stops with the
// words of the last failure.
namespace {

// A division under way.
struct Division {
  const CombinationStart& s;
  int* iterations;
  IterateFailure failure;  // of the last attempt that failed
  // Residual carried into the next part, and the reactions of the accepted state.
  double *rF0, *rP0, *R0;
  double done, part;
  // The nearest end of a part refused for a jump (0: none): where no smaller part
  // converges at all, the run takes the part from where it stands to there unguarded.
  double jumpTo;
  bool loadsAlone;
  bool retaken;  // the part under way is that one, taken unguarded
  // That part failed taken so: no part is taken as a jump again (its own refusal would
  // set the same end again, and the division would go round for ever).
  bool jumpSpent;
  int stage;  // of kDivisionStages
  // The motion of the last converged part (at first the combination before), and whether
  // the jump of a limit point has been sought.
  std::vector<double> lastPart;
  bool snapSought;
  // The share of the combination's loads that the converged parts applied (under arc length
  // the sum of their load factors times their shares, else `done`), and the sum of their
  // arc-length radii.
  double loadDone, radiusDone;
  // Where the last pass ran out (-1: it has not, or before any part converged), and the
  // converged motion of the part before.
  double ranOut;
  std::vector<double> pathBefore;
  std::string pass;  // how the part under way is taken, for the words of a path left
  // The failure of the last smallest part that a law's strain limit failed, since the last
  // part that converged (no law named: none).
  IterateFailure atLimit;
  // The pass under way has taken only the whole rest of the increment so far.
  bool restFirst = false;
};

// The division's start: the run back at the combination's start, its residual and reactions
// kept, the whole increment taken first with the flipping points held where the plain
// iterations failed so (a part that fails so is taken again with them held before it is
// halved).
Division BeginDivision(NonlinearRun* run, const CombinationStart& s, int* iterations, IterateFailure failure) {
  NonlinearWorkArrays& nl = run->nl;
  const int nF = run->nF, nP = run->nP;
  BackToConvergedState(run, s.aF, s.R);
  Division d{s, iterations, std::move(failure), nullptr, nullptr, nullptr, 0.0, 0.0, 0.0, false, false, false, 0,
             {}, false, 0.0, 0.0, -1.0, {}, {}, {}};
  allocd1(&d.rF0, nF);
  allocd1(&d.rP0, nP);
  allocd1(&d.R0, nP);
  copyd1(d.rF0, s.rF, nF);
  copyd1(d.rP0, s.rP, nP);
  copyd1(d.R0, s.R, nP);
  run->wholeReference = run->reference;
  run->holding = run->flipped;
  d.part = run->holding ? 1.0 : 0.5;
  d.jumpTo = run->jumped ? 1.0 : 0.0;
  d.loadsAlone = LoadsAlone(*run, s);
  d.lastPart.assign(run->daPrev, run->daPrev + nF + 1);
  // Under arc length only a relaxation at a held control takes the path on; the radius holds
  // no displacement to relax at.
  d.snapSought = run->arcPhase && RadiusConstraint(*run);
  if (!run->jumpAF.empty()) KeepConvergedNLMM_HD(1, &nl.Table, &run->jumpStart, nl.NLMM_HD_Count);
  run->shareDone = 0.0;
  run->relaxNote.clear();
  return d;
}

// The parts ran out below 1/1024 of the increment with no refused jump to take.
bool RanOut(const Division& d) { return d.part < 1.0 / 1024.0 && d.jumpTo == 0.0; }

// Where the parts ran out, the rest of the increment is taken again in the next way
// (kDivisionStages). A model whose points the holds and the turning terms leave alone, and
// that holds no crack, ends its division at the collapse as soon as the parts show it: no
// other pass finds a state of a load that the structure does not carry. (A peak where a
// crack forms is often a local one, which the later passes go past.)
void NextPassWhereRanOut(NonlinearRun* run, Division* d) {
  int nextStage = NextDivisionStage(*run, d->stage);
  PathEndFacts end;
  if (RanOut(*d) && !ModelTakesBranchHolds(run->mesh) && !HoldsCracks(*run) && DivisionEnd(*run, d->failure, &end) &&
      (end.end == PathEnd::kCollapse || end.end == PathEnd::kLimitPoint || end.end == PathEnd::kArcLengthEnd))
    nextStage = kDivisionStageCount;
  if (!RanOut(*d) || nextStage >= kDivisionStageCount) return;
  d->stage = nextStage;
  const DivisionStage& next = kDivisionStages[d->stage];
  // The motion before is that of a converged part of this combination, under the same
  // loads: the increment of the combination before may go another way.
  if (d->done > 0.0) d->ranOut = d->done;
  d->part = 1.0 - d->done;
  d->restFirst = true;
  run->holding = next.holding;
  run->damping = next.damping;
  run->positiveTurning = next.positiveTurning;
}

// Every way of dividing it spent: the structure snaps through, if it can (the strategies of
// a limit point). True where one took the path on to the combination's end.
bool SnapThroughWhereSpent(NonlinearRun* run, Division* d) {
  if (!RanOut(*d) || d->snapSought) return false;
  d->snapSought = true;
  const LastFailure last = KeepLastFailure(*run);
  run->holding = run->damping = run->positiveTurning = false;
  PathSituation situation;
  situation.start = &d->s;
  situation.iterations = d->iterations;
  situation.rF0 = d->rF0;
  situation.rP0 = d->rP0;
  situation.R0 = d->R0;
  situation.done = d->done;
  situation.lastPart = &d->lastPart;
  situation.failedEquation = d->failure.equation;
  situation.loadDone = &d->loadDone;
  if (TakePathOn(PathMoment::kDivisionSpent, run, &situation)) return true;
  GiveBackLastFailure(last, run);
  return false;
}

// The smallest part failed because it took a point past its law's strain limit from a
// converged state within a hundredth of the limit: that state stands at the limit, and no
// pass, smaller step or jump goes past it.
bool StandsAtLawLimit(const Division& d) {
  const LawLimitFacts& l = d.atLimit.lawLimit;
  return RanOut(d) && !l.model.empty() && std::fabs(l.limit - l.from) <= 0.01 * std::fabs(l.limit);
}

// Below the smallest part: the nearest part refused for a jump is taken unguarded, or,
// with none, the run stops with the words of the last failure.
void TakeJumpOrStop(NonlinearRun* run, Division* d) {
  if (d->jumpTo == 0.0) {
    std::string advice = ExhaustedDivisionAdvice(*run, &d->failure);
    if (advice.empty() && MechanismUnderLoad(*run, d->failure)) {
      PathEndFacts end = CollapseFacts(*run);
      end.shown = "Past the last converged state the load forms a mechanism, a motion that nothing holds\n"
                  "and on which the load does work:\n";
      advice = PathEndWords(end);
    }
    CombinationFailed(*run, d->failure, "divided down to 1/1024 of its increment, it still fails there", advice);
  }
  d->part = d->jumpTo - d->done;
  d->jumpTo = 0.0;
  d->retaken = true;
}

// The attempt at the part from `done` to `to` (the share f of the increment), with the
// guards of its size; a state that falls through under loads alone is refused as an
// iterate that ran away. True where it converged on a state the division takes. Its
// attempts run to the iteration limit, stalled or not: a part may converge after a long
// plateau, and a part cut there sends the division onto another path.
bool TakePart(NonlinearRun* run, Division* d, double to, double f) {
  const bool widened = d->stage > 0;  // the attempts hold the reversals too
  const char* search = run->damping ? ", with a line search" : "";
  const char* positive = run->positiveTurning ? "\nand the shear stiffness of turning crack axes kept positive" : "";
  if (run->holding)
    std::printf("Combination %d, from %.6g to %.6g of its increment, taken again with the softening\n"
                "%spoints that flip branch held%s%s\n",
                run->c, d->done, to, widened ? "and unloading " : "", search, positive);
  else
    std::printf("Combination %d divided: from %.6g to %.6g of its increment%s%s\n", run->c, d->done, to, search,
                positive);
  d->pass = run->holding   ? std::string("with the softening ") + (widened ? "and unloading " : "") +
                                 "points that flip branch held"
            : run->damping ? "with a line search"
                           : "in larger parts";
  if (run->positiveTurning) d->pass += "\nand the shear stiffness of turning crack axes kept positive";
  SetPartIncrement(run, d->s, d->rF0, d->rP0, run->arcPhase ? d->loadDone + f : to, f);
  run->holdReversals = widened;
  run->jumpGuard = !d->retaken && d->part >= 2.0 / 1024.0;
  run->crushGuard = !run->jumpGuard;
  const bool converged = IterateToConvergence(run, d->iterations, &d->failure);
  run->crushGuard = false;
  double moved = 0.0, had = 0.0;
  int where = 0;
  if (!converged || run->jumpGuard || !d->loadsAlone || !FallsThrough(*run, run->nl.aFPrev, &moved, &had, &where))
    return converged;
  char text[600];
  std::snprintf(text, sizeof text,
                "\nThe state it reached at the same loads moved the structure by %.6g, %.3g times all it\n"
                "had moved before (largest at %s): the structure falls through there.",
                moved, moved / had, EquationDofText(&run->w, where).c_str());
  std::printf("Combination %d, from %.6g to %.6g of its increment: a jump that falls through; the part is\n"
              "refused%s\n",
              run->c, d->done, to, text);
  NoteFallThrough(run, to, moved, had, where);
  d->failure = IterateFailure{};
  d->failure.message = text;
  d->failure.runaway = true;
  return false;
}

// A converged part from `done` to `to` (the share f): its state checked and left where it is
// not stable, the warnings of a snap-through or a path left, the compliance of the path
// under loads alone, and the part accepted as the start of the next. True where the
// combination's end is reached.
bool AcceptConvergedPart(NonlinearRun* run, Division* d, double to, double f) {
  const int nF = run->nF;
  if (to < 1.0 && SofteningInStep(*run)) {
    char what[120];
    std::snprintf(what, sizeof what, "Combination %d, from %.6g to %.6g of its increment,", run->c, d->done, to);
    int unstable = -1;
    PathSituation situation;
    situation.iterations = d->iterations;
    situation.unstable = &unstable;
    situation.what = what;
    if (!TakePathOn(PathMoment::kUnstableState, run, &situation) && unstable > 0)
      NoteUnstableState(run, unstable, true);
  }
  if (!run->jumpGuard) WarnSnapThrough(*run, d->done, to);
  if (d->ranOut == d->done) {
    WarnLeftPath(*run, d->done, to, d->pathBefore, d->pass.c_str());
    d->ranOut = -1.0;
  }
  d->pathBefore = PartMotion(*run);
  copyd1(d->lastPart.data(), run->daComb, nF);
  if (d->loadsAlone) {
    const double load = f * LargestMagnitude(d->s.dF, nF);
    const double c = load > 0.0 ? LargestMagnitude(run->daComb, nF) / load : 0.0;
    if (run->firstPartCompliance == 0.0) {
      run->firstPartCompliance = c;
      run->firstPartTo = to;
    }
    run->lastPartCompliance = c;
    run->lastPartFrom = d->done;
    run->lastPartTo = to;
  }
  d->restFirst = false;
  d->loadDone = run->arcPhase ? d->loadDone + f * run->eta : to;
  if (run->arcPhase) d->radiusDone += run->radius;
  d->done = to;
  run->shareDone = d->done;
  if (d->jumpTo <= d->done) d->jumpTo = 0.0;
  if (d->done == 1.0) return true;
  AcceptPart(run, d->rF0, d->rP0, d->R0);
  d->part = std::fmin(2.0 * d->part, 1.0 - d->done);
  return false;
}

// A part that failed: a start tangent or a rounding floor stops the run; else the run is
// back at the last accepted state, the part's refused jump kept, and the part taken again
// with the flipping points held or halved.
void PartFailed(NonlinearRun* run, Division* d, double to, bool holdNext) {
  if (run->startTangentFailed) StartTangentFailed(*run, d->failure);
  StopAtRoundingFloor(*run, d->failure);
  BackToConvergedState(run, run->nl.aFPrev, d->R0);
  if (run->jumped && !d->jumpSpent && (d->jumpTo == 0.0 || to < d->jumpTo)) d->jumpTo = to;
  if (holdNext) {
    run->holding = true;
    return;
  }
  d->part *= 0.5;
  // A later pass that fails on the whole rest without a jump meets the point where the
  // pass before ran out before any part between: its attempts go there at once, at the
  // smallest parts, and grow again from where they pass it.
  if (d->restFirst && d->jumpTo == 0.0) d->part = std::fmin(d->part, 2.0 / 1024.0);
  d->restFirst = false;
}

// The division's end: the arc-length values of the whole combination, its increment again
// and the attempts' modes reset.
void EndDivision(NonlinearRun* run, Division* d) {
  NonlinearWorkArrays& nl = run->nl;
  if (run->arcPhase) {
    run->eta = d->loadDone;
    if (RadiusConstraint(*run)) run->radius = d->radiusDone;
  }
  EndPartIncrements(run, d->s);
  run->shareDone = 0.0;
  FreeNLMM_HD(0, &run->jumpStart, nl.NLMM_HD_Count);
  run->laterPart = run->jumpGuard = run->holding = run->holdReversals = run->damping = run->positiveTurning = false;
  run->wholeReference = 0.0;
  freed1(d->R0);
  freed1(d->rP0);
  freed1(d->rF0);
  copyd1(nl.aFPrev, d->s.aF, run->nF);
}

}  // namespace

// A combination that passed the iteration limit, taken again from its start in parts of
// its increment: each part converges and becomes the state the next one starts from, as a
// combination of its own would (its history data accepted, its reactions those of its
// internal forces, its residual carried on only where ADD_THE_UNBALANCED_FORCES carries a
// combination's, the geometry moved to it, and the stiffness moves of a later
// combination); a part that fails is halved and starts again from the state before it,
// the held matrices included. The combination then ends at its full increment and writes
// its records as any other; the parts are not written. A part (or the whole combination)
// whose converged state crosses a point's softening branch at once is refused and halved as
// a failed one, down to the smallest part, which is taken with a warning. A part below
// 1/1024 of the increment is a limit point: the run takes the nearest refused part (the
// structure jumps there, as a snap-back under prescribed displacements must) with a
// warning, unless that state crushes an open crack: then no part is taken as a jump any
// more; with none, the rest of the increment is divided once more from where it
// stands (the whole rest, then, without a jump, the smallest parts at once), its
// attempts watching and holding the reversals of unloading and reloading
// points as well as the softening kinks; where that too ends below 1/1024, once more with
// the line search on the corrections; then with the shear terms of turning crack axes
// positive in the stiffness, without and with the line search (at a crack tip, points
// whose stresses vanish turn their axes freely, and the signed terms leave the
// iterations cycling around the state); where that too ends below 1/1024 the structure
// snaps through if it can (the strategies of a limit point), and else the run stops with
// the words of the last failure. A smallest part that takes a point past its law's strain
// limit from a converged state at that limit ends the run there at once, in words that
// name the point, its strain and the limit.
void DivideCombination(NonlinearRun* run, const CombinationStart& s, int* iterations, IterateFailure failure) {
  Division d = BeginDivision(run, s, iterations, std::move(failure));
  while (d.done < 1.0) {
    if (StandsAtLawLimit(d)) LawLimitStop(*run, d.atLimit);
    NextPassWhereRanOut(run, &d);
    if (SnapThroughWhereSpent(run, &d)) break;
    if (d.part < 1.0 / 1024.0) TakeJumpOrStop(run, &d);
    const double to = d.done + d.part >= 1.0 ? 1.0 : d.done + d.part, f = to - d.done;
    const bool converged = TakePart(run, &d, to, f);
    if (converged)
      d.atLimit = IterateFailure{};
    else if (!d.failure.lawLimit.model.empty() && f <= (1.0 + 1e-9) / 1024.0)
      d.atLimit = d.failure;
    if (d.retaken && !converged) d.jumpSpent = true;
    d.retaken = false;
    const bool holdNext = !converged && !run->holding && run->flipped;
    run->holding = false;
    if (converged && PeakPassedInStep(*run) && LowerForUnstableState(run, nullptr)) {
      // The same part again, with the element lowered.
      BackToConvergedState(run, run->nl.aFPrev, d.R0);
      continue;
    }
    if (converged) {
      if (AcceptConvergedPart(run, &d, to, f)) break;
    } else {
      PartFailed(run, &d, to, holdNext);
    }
  }
  EndDivision(run, &d);
}

// The whole increment taken again from the start of the combination.
void RetakeCombination(NonlinearRun* run, const CombinationStart& s, int* iterations) {
  BackToConvergedState(run, s.aF, s.R);
  SetPartIncrement(run, s, s.rF, s.rP, 1.0, 1.0);
  run->jumpGuard = true;
  IterateFailure failure;
  const bool converged = IterateToConvergence(run, iterations, &failure);
  run->jumpGuard = false;
  if (!converged) {
    if (run->startTangentFailed) StartTangentFailed(*run, failure);
    PathSituation situation;
    situation.start = &s;
    situation.iterations = iterations;
    if (!TakePathOn(PathMoment::kAttemptFailed, run, &situation))
      DivideCombination(run, s, iterations, std::move(failure));
  }
}
