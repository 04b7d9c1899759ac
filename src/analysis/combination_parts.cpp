// The parts of a combination: the state it starts from, the share of its increment a part
// applies, a converged part accepted as the start of the next, and the states kept aside
// while the way past a limit point is sought.
#include <cmath>
#include <vector>

#include "analysis/nonlinear_run.h"
#include "analysis/previous_state.h"

// Largest magnitude of v[1..n] (0 for n = 0).
double LargestMagnitude(const double* v, int n) {
  double m = 0.0;
  for (int i = 1; i <= n; i++) m = std::fmax(m, std::fabs(v[i]));
  return m;
}

void SaveCombinationStart(const NonlinearRun& run, CombinationStart* s) {
  const int nF = run.nF, nP = run.nP;
  for (double** v : {&s->aF, &s->rF, &s->dF, &s->extF}) allocd1(v, nF);
  for (double** v : {&s->R, &s->rP, &s->dP, &s->daP, &s->extP, &s->aP}) allocd1(v, nP);
  copyd1(s->aF, run.nl.aFPrev, nF);
  copyd1(s->R, run.nl.R, nP);
  copyd1(s->dF, run.inc.dF, nF);
  copyd1(s->dP, run.inc.dP, nP);
  copyd1(s->daP, run.inc.daP, nP);
  copyd1(s->extF, run.nl.extF, nF);
  copyd1(s->extP, run.nl.extP, nP);
  copyd1(s->aP, run.nl.aP, nP);
  // The residual carried into the combination, without its increment.
  for (int i = 1; i <= nF; i++) s->rF[i] = run.nl.rF[i] - run.inc.dF[i];
  for (int j = 1; j <= nP; j++) s->rP[j] = run.nl.rP[j] - run.inc.dP[j];
}

void FreeCombinationStart(CombinationStart* s) {
  for (double* v : {s->aF, s->R, s->rF, s->rP, s->dF, s->dP, s->daP, s->extF, s->extP, s->aP}) freed1(v);
}

// v := end - (1 - to) d, the total at the fraction `to` of the increment d (end at 1).
void TotalAt(int n, double to, const double* end, const double* d, double* v) {
  for (int i = 1; i <= n; i++) v[i] = to == 1.0 ? end[i] : end[i] - (1.0 - to) * d[i];
}

// Strategies 2 and 4 start a combination on the matrices an earlier one left: a divisible
// combination keeps them through each attempt.
bool KeepsHeldMatrices(const NonlinearRun& run) {
  const int strategy = run.mesh->Main.IterativeAlgorithm;
  return strategy == 2 || strategy == 4;
}

// The state an attempt starts from: the displacements aF and reactions R of a converged
// state, whose history the converged records hold.
void BackToConvergedState(NonlinearRun* run, const double* aF, const double* R) {
  copyd1(run->nl.aF, aF, run->nF);
  copyd1(run->nl.R, R, run->nP);
  RestoreHistory(&run->nl);
}

// The loads and prescribed displacements of a part of the combination's increment, the
// share f of it ending at the share `to` of its loads, on the residual rF0, rP0 carried
// into it. Under arc length the part applies f times the reference increment as a
// combination applies the whole, and its constraint asks f of the combination's increment
// of the controlled displacement (or of its radius): its load factor eta then scales that
// share.
void SetPartIncrement(NonlinearRun* run, const CombinationStart& s, const double* rF0, const double* rP0, double to,
                      double f) {
  NonlinearWorkArrays& nl = run->nl;
  const int nF = run->nF, nP = run->nP;
  TotalAt(nF, to, s.extF, s.dF, nl.extF);
  TotalAt(nP, to, s.extP, s.dP, nl.extP);
  TotalAt(nP, to, s.aP, s.daP, nl.aP);
  for (int i = 1; i <= nF; i++) nl.rF[i] = rF0[i] + f * s.dF[i];
  for (int j = 1; j <= nP; j++) {
    nl.rP[j] = rP0[j] + f * s.dP[j];
    run->inc.daP[j] = run->inc.deltaP[j] = f * s.daP[j];
  }
  if (run->arcPhase) {
    for (int i = 1; i <= nF; i++) run->inc.dF[i] = f * s.dF[i];
    for (int j = 1; j <= nP; j++) run->inc.dP[j] = f * s.dP[j];
    run->arcControl = run->mesh->ArcLength;
    run->arcControl.Displ.Increment *= f;
    run->arcControl.RelDispl.Increment *= f;
    run->arcControl.RadiusFactor *= f;
    run->referenceNeeded = true;
  }
  zerod1(run->daComb, nF);
  run->keep = KeepsHeldMatrices(*run);
  run->heldControl = false;
}

void SetHeldControlIncrement(NonlinearRun* run, const CombinationStart& s, const double* rF0, const double* rP0,
                             double loadDone, double f) {
  if (!run->arcPhase || RadiusConstraint(*run)) InternalError(__FILE__, __LINE__);
  if (f > 0.0) {
    SetPartIncrement(run, s, rF0, rP0, loadDone + 1.0, 1.0);
    run->arcControl.Displ.Increment *= f;
    run->arcControl.RelDispl.Increment *= f;
    return;
  }
  // Held: the loads where the steps before left them, the residual carried, and from
  // iteration 1 on the multiple of the reference response that keeps the control.
  SetPartIncrement(run, s, rF0, rP0, loadDone, 0.0);
  copyd1(run->inc.dF, s.dF, run->nF);
  copyd1(run->inc.dP, s.dP, run->nP);
  run->heldControl = true;
}

// The whole combination's increment and constraint again, after its parts.
void EndPartIncrements(NonlinearRun* run, const CombinationStart& s) {
  run->heldControl = false;
  if (!run->arcPhase) return;
  copyd1(run->inc.dF, s.dF, run->nF);
  copyd1(run->inc.dP, s.dP, run->nP);
  run->arcControl = run->mesh->ArcLength;
}

// A part that no smaller part replaces (the smallest, or the one taken where no smaller
// part converges at all) whose converged state still takes a point across its softening
// branch: under prescribed displacements the point snaps through there (a brittle point in
// a stiff surround may, and a structure that snaps back must jump somewhere), and the run
// goes on from it with a warning that names the point.
// Under loads alone (no prescribed displacement in the combination, outside the arc-length
// phase) the state a jump reaches at the same loads is taken only where it lies near the
// path: a crack that forms hands its load to the bars, which stretch elastically by up to
// their yield strain, some 20 times the strain at which concrete cracks (f_y E_c / (f_t E_s)
// at the least reinforcement that holds a crack), and a cracking member or shell moves by
// less. A jump that moves it by more than kFallThrough times all it had moved (its largest
// displacement) falls through: the bars have yielded, and the load is carried only far
// along the path, as by a roof that collapsed and hangs on its yielded bars, a state no
// loading reaches but dynamically. Such a state is refused, and the run ends at the limit
// point of the load-controlled path.
constexpr double kFallThrough = 20.0;
bool LoadsAlone(const NonlinearRun& run, const CombinationStart& s) {
  return !run.arcPhase && !(LargestMagnitude(s.daP, run.nP) > 0.0);
}
// The largest displacement the state moved from `before` (1..nF) and the largest of
// `before`, where the motion falls through; false otherwise.
bool FallsThrough(const NonlinearRun& run, const double* before, double* moved, double* had, int* where) {
  *moved = *had = 0.0;
  *where = 1;
  for (int i = 1; i <= run.nF; i++) {
    const double d = std::fabs(run.nl.aF[i] - before[i]);
    if (d > *moved) {
      *moved = d;
      *where = i;
    }
    *had = std::fmax(*had, std::fabs(before[i]));
  }
  return *had > 0.0 && *moved > kFallThrough * *had;
}
// The motion of the part just converged: its displacement increment at the free dofs, then
// at the prescribed ones (nF + nP terms, entry 0 unused).
std::vector<double> PartMotion(const NonlinearRun& run) {
  std::vector<double> m(static_cast<size_t>(run.nF + run.nP) + 1, 0.0);
  for (int i = 1; i <= run.nF; i++) m[static_cast<size_t>(i)] = run.nl.aF[i] - run.nl.aFPrev[i];
  for (int j = 1; j <= run.nP; j++) m[static_cast<size_t>(run.nF + j)] = run.inc.daP[j];
  return m;
}

// A converged part of a divided combination becomes the state the next part starts from,
// as a combination of its own would: its history data accepted, its reactions those of its
// internal forces, its residual carried on (rF0, rP0) only where ADD_THE_UNBALANCED_FORCES
// carries a combination's, its reactions kept (R0) and the geometry moved to it.
void AcceptPart(NonlinearRun* run, double* rF0, double* rP0, double* R0) {
  NonlinearWorkArrays& nl = run->nl;
  const int nF = run->nF, nP = run->nP;
  AcceptHistory(&nl);
  ConvergedReactions(&nl);
  AddConvergedForceScale(&nl);
  if (run->mesh->Main.AddUnbalancedForces != 0) {
    copyd1(rF0, nl.rF, nF);
    copyd1(rP0, nl.rP, nP);
  } else {
    zerod1(rF0, nF);
    zerod1(rP0, nP);
  }
  copyd1(nl.aFPrev, nl.aF, nF);
  copyd1(R0, nl.R, nP);
  if (run->geometric) {
    CalcConfiguration_NLMG(run->mesh, &run->w, nl.aF, nl.aP, run->prevU, run->prevX);
    run->s.PrevPointCoord = run->prevX;
    run->s.PrevPointDispl = run->prevU;
  }
  run->laterPart = true;
}

ReachedState KeepReachedState(NonlinearRun* run, const double* rF0, const double* rP0, const double* R0) {
  const int nF = run->nF, nP = run->nP;
  ReachedState k;
  KeepConvergedNLMM_HD(1, &run->nl.Table, &k.records, run->nl.NLMM_HD_Count);
  k.aFPrev.assign(run->nl.aFPrev, run->nl.aFPrev + nF + 1);
  k.R0.assign(R0, R0 + nP + 1);
  k.rF0.assign(rF0, rF0 + nF + 1);
  k.rP0.assign(rP0, rP0 + nP + 1);
  return k;
}

// The run back at the state kept (its records freed).
void GiveBackReachedState(NonlinearRun* run, ReachedState* k, double* rF0, double* rP0, double* R0) {
  NonlinearWorkArrays& nl = run->nl;
  KeepConvergedNLMM_HD(0, &nl.Table, &k->records, nl.NLMM_HD_Count);
  FreeNLMM_HD(0, &k->records, nl.NLMM_HD_Count);
  copyd1(nl.aFPrev, k->aFPrev.data(), run->nF);
  copyd1(R0, k->R0.data(), run->nP);
  copyd1(rF0, k->rF0.data(), run->nF);
  copyd1(rP0, k->rP0.data(), run->nP);
  BackToConvergedState(run, nl.aFPrev, R0);
}
LastFailure KeepLastFailure(const NonlinearRun& run) {
  return LastFailure{run.refused, run.refusedHeld, run.forces,
                     std::vector<double>(run.nl.rF, run.nl.rF + run.nF + 1),
                     std::vector<double>(run.nl.rP, run.nl.rP + run.nP + 1),
                     std::vector<double>(run.inc.daP, run.inc.daP + run.nP + 1)};
}
void GiveBackLastFailure(const LastFailure& f, NonlinearRun* run) {
  run->refused = f.refused;
  run->refusedHeld = f.refusedHeld;
  run->forces = f.forces;
  copyd1(run->nl.rF, f.rF.data(), run->nF);
  copyd1(run->nl.rP, f.rP.data(), run->nP);
  copyd1(run->inc.daP, f.daP.data(), run->nP);
}

// No spring keeps a history: the history of the materials alone makes the state.
bool SpringsKeepNoHistory(const NonlinearRun& run) {
  for (int k = 1; k <= 4; k++)
    if (run.nl.NLSMM_HD_Count[k] > 0) return false;
  return true;
}
