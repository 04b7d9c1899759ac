// Entry points of the smeared-crack models, solid (_NLMM111, _NLMM102) and plane
// (_NLMM104, _NLMM101): the tangent of the sampling point and its stress update. An uncracked point stays elastic until its
// largest principal stress exceeds the tensile strength; a cracked one goes through the
// crack update, which cuts the increment at every crack event.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "materials/crack/plane_cracks.h"
#include "materials/material_slots.h"
#include "numcore/numcore.h"

namespace {

// The uncracked check of the models: the trial stress of the increment stands while its
// largest principal stress stays at or below the tensile strength (false, *t filled);
// stress is the point's stress, only read.
bool UncrackedCheck(const SolidCrackModel& model, const PointContext& at, const MaterialRecord& m, int nCr,
                    const double* stress, double** Dco, const double* dEps, UncrackedTrial* t) {
  // A point that already has cracks skips the trial and returns true with *t unfilled, so a caller
  // may read the trial only after a false result.
  if (nCr > 0) return true;
  const int ns = model.ns;
  double* ds = t->delta;
  double* trial = t->stress;
  double values[4];
  // The trial is the elastic product Dco dEps added to the stored stress. All vectors are 1-based,
  // with ns = 6 components for a solid and 3 for a plane point.
  multd2d1(ds, Dco, dEps, ns, ns);
  for (int i = 1; i <= ns; i++) trial[i] = stress[i] + ds[i];
  if (ns == 6) {
    double** dir;
    allocd2(&dir, 3, 3);
    const bool ok = CalcPrincipalStresses3D(dir, values, trial);
    freed2(dir);
    if (!ok)
      MaterialPointFault(at, "Calculating the principal stresses:\n", model.name,
                         "Unable to calculate the principal stresses.");
  } else {
    // The major stress goes to position 3, where the solid branch also has its largest value, so
    // one test below serves both. values[2] stays unset for a plane point and is not read.
    double angle;
    CalcPrincipalStresses2D(&angle, &values[3], &values[1], trial);
  }
  // A principal stress equal to the strength stays elastic.
  return !(values[3] <= MatSlotValue(m, model.code, model.ft));
}

// The solve of one pass; its failure stops the run with the point.
void SolvePass(const CrackEventContext& x, const CrackView& v, const double* dEps, CrackSolve& s) {
  // Run reports through this code which algorithm it used. It starts at 0, so a failed solve that
  // leaves it unset ends in the internal error below instead of indexing the name table.
  char algorithm = 0;
  bool solved = false;
  try {
    solved = s.Run(x, v, dEps, &algorithm);
  } catch (IterateFailure& f) {
    // The iterations of the crack strains gave up: a point whose cracks lock says so.
    f.message += LockedCracksLines(x.m, v);
    // The bare rethrow passes on the same exception object, now with the added lines in its
    // message.
    throw;
  }
  if (solved) return;
  // Indexed by the algorithm code minus 1: code 2, for example, names _ELASTO_PLASTIC.
  static const char* const kAlgorithms[] = {"_ELASTO_CRACKED", "_ELASTO_PLASTIC", "_ELASTO_PLASTIC_CRACKED"};
  if (algorithm < 1 || algorithm > 3) InternalError(__FILE__, __LINE__);
  PointIterateFault(PointFaultContext(x.at,
                                      "Calculating the delta stress from the current delta strain to\n"
                                      "find the delta stress corresponding to the cracked concrete:\n",
                                      x.p.model->name) +
                        "   -> Iterative algorithm: " + kAlgorithms[algorithm - 1] + "\n",
                    x.at, ("The iterative algorithm did not converge." + LockedCracksLines(x.m, v)).c_str());
}

// The search of a transition point failed; `why` (lines starting with a newline) may say
// what the point's state points at.
[[noreturn]] void TransitionFault(const CrackEventContext& x, const char* step, const std::string& why = "") {
  PointIterateFault(PointFaultContext(x.at, step, x.p.model->name), x.at,
                    ("The iterative process did not converge." + why).c_str());
}

// Both ends belong to the increment: an event may sit exactly at its start (0) or its end (1). A
// NaN fails both comparisons and counts as outside.
bool InRange(double k) { return k >= 0.0 && k <= 1.0; }

// Largest principal stress and its direction at k of the increment.
double LargestAt(const CrackEventContext& x, const CrackView& v, const double* dEps, double k, CrackDir* d) {
  // Seven places hold up to six strain components counted from 1; place 0 is unused.
  double dk[7];
  for (int i = 1; i <= v.model->ns; i++) dk[i] = k * dEps[i];
  // The point is solved anew from its record for k times the increment. The k passed in comes from
  // a transition search that already solved at that k, or within rounding of it, so a failure here
  // is an internal error and not a convergence fault.
  CrackSolve s;
  if (!s.Run(x, v, dk)) InternalError(__FILE__, __LINE__);
  const PrincipalStresses P(x, s.sigma);
  *d = P.Dir(P.m);
  return P.Largest();
}

// Transition point of a new crack; false when the angle test rejects the crack.
bool NewCrackPoint(const CrackEventContext& x, const CrackView& v, const double* dEps, const double* endStress,
                   double* k, int* criterion) {
  // The cracks that exist are 1 to n, and the candidate crack would take slot n + 1, whose
  // strength v.ft[n + 1] the strength tests below use.
  const int n = *v.nCr;
  CrackDir a0Dir;
  double largest;
  {
    // State at the start of the increment: its largest stress decides whether a transition point
    // can exist, and its direction decides whether the angle search makes sense.
    const PrincipalStresses P(x, v.stress);
    a0Dir = P.Dir(P.m);
    largest = P.Largest();
  }
  // The larger of the material's strength and the slot's own strength is used, so the start state
  // is turned away only when it exceeds both.
  const double strength = std::max(MatSlotValue(x.m, x.p.model->code, x.p.model->ft), v.ft[n + 1]);
  // A start state outside the strength (left there by an increment far beyond the law's
  // range) has no transition point: the iterate fails in words.
  if (largest > strength && n > 0 && v.status[n] != kCrInitiating)
    PointIterateFault(
        PointFaultContext(x.at, "Calculating the transition point corresponding to new crack initiation:\n",
                          x.p.model->name),
        x.at,
        "The largest principal stress at the start of the increment already\n"
        "exceeds the tensile strength of a new crack.");
  double k1 = 0.0;
  // A first crack whose strength the start state reaches already (a point whose crack was
  // flagged at the very end of the last step) starts with the increment.
  if (n == 0 && !(largest < v.ft[1])) {
    *k = 0.0;
    *criterion = 1;
    return true;
  }
  // Criterion 1 looks for the k at which the largest principal stress reaches v.ft[n + 1]. This
  // point is required, so a failed search stops the run, whereas a failed angle search further
  // down only leaves k2 at -1.
  if (!CalcTransPointNewCrInit(x, v, dEps, 1, &k1))
    TransitionFault(x, "Calculating the transition point corresponding to new crack initiation\n"
                       "using the tensile strength criterion:\n");
  // Without an existing crack there is no angle to compare, so the strength criterion alone places
  // the first crack.
  if (n == 0) {
    *k = k1;
    *criterion = 1;
  } else {
    const int choice = v.model->newCrackChoice;
    CrackDir d;
    // Each flag tells whether the other criterion holds for a candidate: the angle for k1, the
    // strength for k2. The model's choice decides at which state they are evaluated.
    bool angleAtK1 = false, strengthAtK2 = false;
    if (choice == kChoiceAtEnd) {
      // With this choice both flags are taken from the stress at the end of the increment, not at
      // k1 and k2 themselves.
      const PrincipalStresses P(x, endStress);
      angleAtK1 = CalcDeltaCrAngleOf(v, P.Dir(P.m)) > *v.angle;
      strengthAtK2 = P.Largest() > v.ft[n + 1];
    } else if (choice == kChoiceAtTransitions) {
      // Here the angle is tested at k1 itself; the matching strength test at k2 has to wait until
      // k2 is known.
      LargestAt(x, v, dEps, k1, &d);
      angleAtK1 = CalcDeltaCrAngleOf(v, d) > *v.angle;
    } else if (choice != kChoiceByFactors) {
      InternalError(__FILE__, __LINE__);
    }
    // The value -1 stands for no angle transition. It is below any k1 in [0, 1], so the
    // comparisons below then fall to the strength criterion.
    double k2 = -1.0;
    // The angle can only cross its threshold within the increment if the starting direction is not
    // beyond it yet. Models without thresholds must also pass the direction check before the
    // search is run.
    const bool within = !(CalcDeltaCrAngleOf(v, a0Dir) > *v.angle);
    if (within && (v.model->thresholds || CheckNewCrInitDirection(x, v, dEps))) {
      if (!CalcTransPointNewCrInit(x, v, dEps, 2, &k2)) k2 = -1.0;
      if (choice == kChoiceAtTransitions && k2 >= 0.0) strengthAtK2 = LargestAt(x, v, dEps, k2, &d) > v.ft[n + 1];
    }
    // Choosing by factors takes the later point, where both criteria have been reached: k1 = 0.3
    // and k2 = 0.6 give criterion 2 at 0.6, while k1 = 0.6 and k2 = 0.3 give criterion 1 at 0.6.
    // Equal values go to the strength criterion.
    if (choice == kChoiceByFactors) {
      *criterion = k1 < k2 ? 2 : 1;
      *k = k1 < k2 ? k2 : k1;
    } else if (k1 < k2 && strengthAtK2) {
      *k = k2;
      *criterion = 2;
    } else if (k1 >= k2 && angleAtK1) {
      *k = k1;
      *criterion = 1;
    } else {
      // The later candidate does not meet the other criterion, so the crack is rejected and *k and
      // *criterion keep the caller's values.
      return false;
    }
  }
  if (!InRange(*k)) InternalError(__FILE__, __LINE__);
  return true;
}

}  // namespace

CrackChange CalcTransPointChangeCrStatus(const CrackEventContext& x, const CrackView& v, const double* dEps,
                                         const double* endStress, const CrackEvents& ev) {
  CrackChange none;
  // 1.1 lies beyond the increment, so the first transition point found for a kind replaces it in
  // the minimum taken below.
  double kNew = 1.1, kReop = 1.1, kClose = 1.1;
  int criterion = 0;
  if (ev.newCrack && !NewCrackPoint(x, v, dEps, endStress, &kNew, &criterion)) {
    // A new crack that the angle test rejects cancels the pass.
    none.kind = 1;
    return none;
  }
  if (ev.reopening)
    for (int c = 1; c <= *v.nCr; c++) {
      // Reopening flags and ratios are indexed by crack number, unlike the closing flags below.
      if (ev.reopFlag[c] == 0) continue;
      double k = 0.0;
      const bool found = CalcTransPointCrReop(x, v, dEps, c, ev.ratio, &k);
      if (!found && !v.model->thresholds)
        TransitionFault(x, "Calculating the transition point corresponding\nto a closed crack to reopen:\n",
                        LockedCracksLines(x.m, v));
      // A negative ratio cancels the pass in all models, whereas a failed search gets this far
      // only in models with thresholds. One such crack is enough: points already found for a new
      // crack or for other cracks are dropped too.
      if (!found || ev.ratio[c] < 0.0) {
        none.kind = 2;
        return none;
      }
      if (!InRange(k)) InternalError(__FILE__, __LINE__);
      // The cracks of one kind compete first, and only the earliest transition point of the kind
      // goes on to the choice between kinds.
      if (k < kReop) kReop = k;
    }
  if (ev.closing)
    for (int c = 1, j = 0; c <= *v.nCr; c++) {
      // Closed cracks are skipped before j moves on, because closing flags and solved crack
      // strains are stored by position among the active cracks. With crack 1 closed and cracks 2
      // and 3 active, crack 3 has j = 2.
      if (v.status[c] == kCrClosed) continue;
      if (ev.closeFlag[++j] == 0) continue;
      double k = 0.0;
      const bool found = CalcTransPointCrClose(x, v, dEps, j, c, &k);
      if (!found && !v.model->thresholds)
        TransitionFault(x, "Calculating the transition point corresponding\nto the closure of an existing crack:\n",
                        LockedCracksLines(x.m, v));
      if (!found) {
        none.kind = 3;
        return none;
      }
      if (!InRange(k)) InternalError(__FILE__, __LINE__);
      if (k < kClose) kClose = k;
    }
  // Indexed by event kind: 1 new crack, 2 reopening, 3 closing. Place 0 is unused, since kind 0
  // means no event.
  const bool flagged[4] = {false, ev.newCrack, ev.reopening, ev.closing};
  const double at[4] = {0.0, kNew, kReop, kClose};
  // The simple model takes reopenings and closings without a re-check.
  return PickCrackChange(flagged, at, criterion, [&](const CrackChange& ch) {
    return (!v.model->thresholds && ch.kind != 1) || CheckCrEventReallyOccur(x, v, dEps, ev, ch);
  });
}

// Takes the earliest flagged event that confirm accepts. With a new crack at 0.6 and a reopening
// at 0.3 the reopening is offered first; if it is refused, the new crack at 0.6 is next. Each
// round either returns or strikes out one kind, so confirm is called three times at most.
CrackChange PickCrackChange(const bool* flagged, const double* at, int criterion,
                            const std::function<bool(const CrackChange&)>& confirm) {
  bool struck[4] = {false, false, false, false};
  for (;;) {
    CrackChange ch;
    // The comparison is strict, so at equal k the lower kind wins: a new crack goes before a
    // reopening, and a reopening before a closing.
    for (int kind = 1; kind <= 3; kind++)
      if (flagged[kind] && !struck[kind] && at[kind] < ch.k) {
        ch.k = at[kind];
        ch.kind = kind;
      }
    // Nothing flagged is left, or each candidate was refused: the default change goes back, with
    // no kind set.
    if (ch.kind == 0) return CrackChange{};
    if (!InRange(ch.k)) InternalError(__FILE__, __LINE__);
    ch.apply = true;
    // The criterion has a meaning for a new crack only; the other kinds carry 0.
    ch.criterion = ch.kind == 1 ? criterion : 0;
    if (confirm(ch)) return ch;
    struck[ch.kind] = true;
  }
}

namespace {

// The crack update of a point for the strain increment dEps: each pass solves the rest of
// the increment, cuts it at the first crack event and applies the event there.
long updateCount = 0;

}  // namespace

void CalcStressCrModel(const CrackEventContext& point, CrackView& v, const double* dEps) {
  // Counts calls, not passes: an increment cut at several events still adds one. CrackUpdateCount
  // returns the running total.
  updateCount++;
  const int ns = v.model->ns;
  CrackEventContext x = point;
  // The floor is taken from the full increment before any cut, so all passes work with the same
  // value although rest shrinks.
  x.p.initiatingFloor = InitiatingCrackFloor(dEps, ns);
  double rest[7], work[7];
  copyd1(rest, dEps, ns);
  for (int pass = 0;;) {
    CrackSolve s;
    SolvePass(x, v, rest, s);
    CrackEvents ev;
    CrackChange ch;
    // The first solve covers all of rest, and its end state shows whether a crack event happened
    // on the way. Without one, that solve is the result of the pass.
    if (CheckChangeCrStatus(x, v, s, ev)) {
      ch = CalcTransPointChangeCrStatus(x, v, rest, s.sigma, ev);
      // The cut is made on a copy, because rest must still hold the uncut increment when the
      // remainder is formed below.
      copyd1(work, rest, ns);
      if (ch.apply && std::fabs(ch.k - 1.0) > kSmall) scaled1(work, ns, ch.k);
      // Solving again replaces the end state in s by the state at the event, which is what the
      // update of the record receives. If no event is to be applied, the solve runs over the uncut
      // rest.
      SolvePass(x, v, work, s);
    }
    UpdateCrModelState(x, v, s, ev, ch);
    // Either no event was applied or it sits at the end of rest, so the whole increment has been
    // used.
    if (!ch.apply || std::fabs(ch.k - 1.0) <= kSmall) return;
    // Each k is a fraction of the current rest, not of the original increment. An event at 0.4
    // leaves 0.6 of dEps, and one at 0.5 of that leaves 0.3. At k = 0 the rest stays as it is and
    // the pass only applies the event.
    scaled1(rest, ns, 1.0 - ch.k);
    // Events at k = 0 use up no strain, so only this count is sure to end the loop. Fifty cuts are
    // allowed; the 51st that leaves a remainder stops the run.
    if (++pass > 50) {
      PointIterateFault(
          PointFaultContext(x.at, "Calculating the delta stress corresponding to the cracked concrete:\n",
                            x.p.model->name),
          x.at,
          "The maximum n. of crack status changes was reached: the point's cracks open, close or reopen\n"
          "more than 50 times within the strain increment.");
    }
  }
}

void CalcMat_Decr_NLMM111(const PointContext& at, const MaterialRecord& m, const CrackPart111& r, double** Dco,
                          double** D, const double* share) {
  CalcMat_DecrOfRecord(kModel111, at, m, r, CalcNumActiveCr_NLMM111(r), AssignActCrData_NLMM111, Dco, D, share);
}

void CalcMat_Decr_NLMM102(const PointContext& at, const MaterialRecord& m, const NLMM101_HD& r, double** Dco,
                          double** D) {
  // The buffer lives in this frame because the pointer returned by StepCrackShares is used during
  // the tangent calculation.
  double share[13];
  const auto view = [](NLMM101_HD& x) { return CrackViewOf(x); };
  const auto strain = [](const NLMM101_HD& x) -> const double* { return x.Strain; };
  CalcMat_DecrOfRecord(kModel102, at, m, r, CalcNumActiveCr_NLMM102(r), AssignActCrData_NLMM102, Dco, D,
                       StepCrackShares<NLMM101_HD>(at, r, Dco, share, view, strain));
}

void CalcMat_D_NLMM111(const PointContext& at, const MaterialRecord& m, const NLMM111_HD& r, double** Dco,
                       double** D) {
  // Status 1 returns the elastic matrix unchanged and status 2 the tangent of the cracked point;
  // other values are an internal error.
  switch (r.PointStatus) {
    case 1: copyd2(D, Dco, 6, 6); return;
    case 2: {
      double share[13];
      const auto view = [](NLMM111_HD& x) { return CrackViewOf(x); };
      const auto strain = [](const NLMM111_HD& x) -> const double* { return x.Strain; };
      CalcMat_Decr_NLMM111(at, m, r.Cr, Dco, D, StepCrackShares<NLMM111_HD>(at, r, Dco, share, view, strain));
      return;
    }
    default: InternalError(__FILE__, __LINE__);
  }
}

void CalcMat_D_NLMM102(const PointContext& at, const MaterialRecord& m, const NLMM101_HD& r, double** Dco,
                       double** D) {
  switch (r.PointStatus) {
    case 1: copyd2(D, Dco, 6, 6); return;
    case 2: CalcMat_Decr_NLMM102(at, m, r, Dco, D); return;
    default: InternalError(__FILE__, __LINE__);
  }
}

bool CheckUncrackedElastic_NLMM111(const PointContext& at, const MaterialRecord& m, const NLMM111_HD& r,
                                   double** Dco, const double* dEps, UncrackedTrial* trial) {
  return UncrackedCheck(kModel111, at, m, r.Cr.nCr, r.Stress, Dco, dEps, trial);
}

bool CheckUncrackedElastic_NLMM102(const PointContext& at, const MaterialRecord& m, const NLMM101_HD& r,
                                   double** Dco, const double* dEps, UncrackedTrial* trial) {
  return UncrackedCheck(kModel102, at, m, r.nCr, r.Stress, Dco, dEps, trial);
}

// To be called only after the uncracked check returned false, since the trial is not filled for a
// point with cracks. deltaStress may be null when the model keeps no stress increment.
void StoreUncrackedTrial(const UncrackedTrial& trial, int ns, double* stress, double* deltaStress) {
  copyd1(stress, trial.stress, ns);
  if (deltaStress != nullptr) copyd1(deltaStress, trial.delta, ns);
}

long CrackUpdateCount() { return updateCount; }

void CalcStressCrModel_NLMM111(const PointContext& at, const MaterialRecord& m, NLMM111_HD& r, double** Dco,
                               const double* dEps) {
  CrackView v = CrackViewOf(r);
  CalcStressCrModel(CrackEventContextOf(kModel111, at, m, Dco), v, dEps);
}

void CalcStressCrModel_NLMM102(const PointContext& at, const MaterialRecord& m, NLMM101_HD& r, double** Dco,
                               const double* dEps) {
  CrackView v = CrackViewOf(r);
  CalcStressCrModel(CrackEventContextOf(kModel102, at, m, Dco), v, dEps);
}

void CalcStress_NLMM111(const PointContext& at, const MaterialRecord& m, NLMM111_HD& r, double** Dco,
                        const double* dEps, double* stress) {
  // The total strain takes the whole increment once, whichever branch then forms the stress.
  // Calling again with the same dEps on the same record would add it twice.
  addd1(r.Strain, dEps, 6);
  UncrackedTrial trial;
  // True sends the point to the crack update, which writes its record through the view; false
  // means that the elastic trial stands and only has to be stored. Here the stress increment is
  // stored too, in StrainAux.
  if (CheckUncrackedElastic_NLMM111(at, m, r, Dco, dEps, &trial))
    CalcStressCrModel_NLMM111(at, m, r, Dco, dEps);
  else
    StoreUncrackedTrial(trial, 6, r.Stress, r.StrainAux);
  copyd1(stress, r.Stress, 6);
}

void CalcStress_NLMM102(const PointContext& at, const MaterialRecord& m, NLMM101_HD& r, double** Dco,
                        const double* dEps, double* stress) {
  addd1(r.Strain, dEps, 6);
  UncrackedTrial trial;
  if (CheckUncrackedElastic_NLMM102(at, m, r, Dco, dEps, &trial))
    CalcStressCrModel_NLMM102(at, m, r, Dco, dEps);
  else
    StoreUncrackedTrial(trial, 6, r.Stress);
  // Both branches leave the result in the record, so the caller's vector is copied from there and
  // the two agree on return.
  copyd1(stress, r.Stress, 6);
}

// ---- plane members ----------------------------------------------------------------------------

void CalcMat_D_NLMM104(const PointContext& at, const MaterialRecord& m, const NLMM104_HD& r, double** De,
                       double** D) {
  switch (r.PointStatus) {
    case 1: copyd2(D, De, 3, 3); return;
    case 2: {
      double share[13];
      const auto view = [](NLMM104_HD& x) { return CrackViewOf(x); };
      const auto strain = [](const NLMM104_HD& x) -> const double* { return x.Strain; };
      CalcMat_Decr_NLMM104(at, m, r.Cr, De, D, StepCrackShares<NLMM104_HD>(at, r, De, share, view, strain));
      return;
    }
    default: InternalError(__FILE__, __LINE__);
  }
}

// Same status scheme as the solid models, but with 3 x 3 matrices for the three plane stress
// components.
void CalcMat_D_NLMM101(const PointContext& at, const MaterialRecord& m, const NLMM101_HD& r, double** De,
                       double** D) {
  switch (r.PointStatus) {
    case 1: copyd2(D, De, 3, 3); return;
    case 2: CalcMat_Decr_NLMM101(at, m, r, De, D); return;
    default: InternalError(__FILE__, __LINE__);
  }
}

bool CheckUncrackedState_NLMM104(const PointContext& at, const MaterialRecord& m, const NLMM104_HD& r,
                                 double** De, const double* dEps, UncrackedTrial* trial) {
  return UncrackedCheck(kModel104, at, m, r.Cr.nCr, r.Stress, De, dEps, trial);
}

bool CheckUncrackedState_NLMM101(const PointContext& at, const MaterialRecord& m, const NLMM101_HD& r,
                                 double** De, const double* dEps, UncrackedTrial* trial) {
  return UncrackedCheck(kModel101, at, m, r.nCr, r.Stress, De, dEps, trial);
}

void CalcStressCrConcrete_NLMM104(const PointContext& at, const MaterialRecord& m, NLMM104_HD& r, double** De,
                                  const double* dEps) {
  CrackView v = CrackViewOf(r);
  CalcStressCrModel(CrackEventContextOf(kModel104, at, m, De), v, dEps);
}

void CalcStressCrConcrete_NLMM101(const PointContext& at, const MaterialRecord& m, NLMM101_HD& r, double** De,
                                  const double* dEps) {
  // The model is named explicitly because NLMM101_HD serves both the plane _NLMM101 and the solid
  // _NLMM102, so the record type alone does not tell which one is meant.
  CrackView v = CrackViewOf(r, kModel101);
  CalcStressCrModel(CrackEventContextOf(kModel101, at, m, De), v, dEps);
}

void CalcStress_NLMM104(const PointContext& at, const MaterialRecord& m, NLMM104_HD& r, double** De,
                        const double* dEps, double* stress) {
  addd1(r.Strain, dEps, 3);
  UncrackedTrial trial;
  if (CheckUncrackedState_NLMM104(at, m, r, De, dEps, &trial))
    CalcStressCrConcrete_NLMM104(at, m, r, De, dEps);
  else
    StoreUncrackedTrial(trial, 3, r.Stress);
  copyd1(stress, r.Stress, 3);
}

void CalcStress_NLMM101(const PointContext& at, const MaterialRecord& m, NLMM101_HD& r, double** De,
                        const double* dEps, double* stress) {
  addd1(r.Strain, dEps, 3);
  UncrackedTrial trial;
  if (CheckUncrackedState_NLMM101(at, m, r, De, dEps, &trial))
    CalcStressCrConcrete_NLMM101(at, m, r, De, dEps);
  else
    StoreUncrackedTrial(trial, 3, r.Stress);
  copyd1(stress, r.Stress, 3);
}

// The material code and the record's status and crack part go to a routine that takes no other
// model data. The record is only read here, whereas the stress counterpart below takes it as
// writable.
void CalcMat_Ds_NLMM104(const MaterialRecord& m, const NLMM104_HD& r, double** Ds, double** D) {
  CalcMat_Ds_OP(MAT_NLMM104, m, r.PointStatus, r.Cr, Ds, D);
}

void CalcShearStress_OP_NLMM104(const MaterialRecord& m, NLMM104_HD& r, double** Ds, const double* g, double* tau) {
  CalcShearStress_OP(MAT_NLMM104, m, r.PointStatus, r.Cr, Ds, g, tau);
}
