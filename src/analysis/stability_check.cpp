// The stability of a converged state: the softening points its step moved and how far, and
// the tangent with the falling slopes as they are, whose negative pivots are motions that
// release energy.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/nonlinear_run.h"
#include "assembly/solvers.h"
#include "model/outputcontrol.h"
#include "materials/branch_hold.h"
#include "materials/strength_trace.h"

std::vector<SofteningPoint> SofteningPoints(const NonlinearRun& run) {
  const MeshData* mesh = run.mesh;
  const NonlinearWorkArrays& nl = run.nl;
  std::vector<SofteningPoint> points;
  const auto visit = [&](int e, int k, int layer, int code, int number, int record) {
    if (record != 0 && SofteningSpanWatched(code))
      points.push_back(SofteningPoint{e, k, layer, AnswerOfPoint(code, MaterialOf(mesh, code, number), &nl.Table,
                                                                 record)});
  };
  for (int e = 1; e <= mesh->nElements; e++) {
    const int prop = run.w.ElemPropIndex[e], i = nl.ElemToHD[e];
    if (prop == 0 || i == 0) continue;
    const ElementProperty& p = mesh->ElemProps[prop];
    const MaterialComposition composition = CompositionOf(p.MaterialKind);
    if (composition == kCompositionNone) {
      for (int k = 1; k <= nl.Index.SingleSlots[i]; k++)
        visit(e, k, 0, p.MaterialKind, p.MaterialNumber, RecordOfSingle_HD(&nl.Index, i, k));
    } else if (composition == kCompositionLayers) {
      const LayerPattern& lp = mesh->LayerPatterns[p.MaterialNumber];
      for (int k = 1; k <= nl.Index.LayeredSlots[i]; k++)
        for (int L = 1; L <= nl.Index.LayeredLayers[i]; L++) {
          const LayerProperty& q = mesh->LayerProps[lp.Layer[L]];
          visit(e, k, L, q.MaterialKind, q.MaterialNumber, RecordOfLayer_HD(&nl.Index, i, k, L));
        }
    }
  }
  return points;
}

// The point whose branch the step (from the converged history to the current one)
// crossed the most of.
SofteningJump LargestSofteningSpan(const NonlinearRun& run) {
  SofteningJump j;
  for (const SofteningPoint& p : SofteningPoints(run))
    if (p.answer.span > j.span) j = SofteningJump{p.element, p.point, p.layer, p.answer.span};
  return j;
}

// The first softening point whose answer meets `test` (element 0: none).
template <class Test>
static SofteningJump FirstPointWhose(const NonlinearRun& run, Test test) {
  for (const SofteningPoint& p : SofteningPoints(run))
    if (test(p.answer)) return SofteningJump{p.element, p.point, p.layer, 1.0};
  return SofteningJump{};
}

// The first point that the step took past the peak of a branch it had not passed.
static SofteningJump NewPeakPassed(const NonlinearRun& run) {
  return FirstPointWhose(run, [](const PointAnswer& a) { return a.peakPassed; });
}

// The tangent KFF of the state the run stands on, assembled aside; false (K freed) where
// its assembly fails.
bool AssembleTangentAside(NonlinearRun* run, SparseRowMatrix* K) {
  SparseRowMatrix KPF{}, KPP{};
  int64_t nK = 0, nPF = 0, nPP = 0;
  IterSummaryRecord iter{};
  bool assembled = true;
  try {
    IterateFaultScope scope;
    AssembGlobalStiffMat_NL(&nK, &nPF, &nPP, run->job, run->OutputControl, &iter, run->mesh, K, &KPF, &KPP, &run->w,
                            &run->s);
  } catch (IterateFailure&) {
    assembled = false;
  }
  FreeSparseRowMatrix(&KPF);
  FreeSparseRowMatrix(&KPP);
  if (!assembled) FreeSparseRowMatrix(K);
  return assembled;
}

// The tangent of the state the run stands on, with the falling slopes of its softening
// points as they are (no floor), factorised into f by the direct factor of the run's
// pattern; false (nothing held) where it cannot be formed (a tangent that fails there
// tells nothing) or factorised.
bool FactoredTangent(NonlinearRun* run, DirectFactor* f) {
  OpenBranchHolds(false, false, true);
  SparseRowMatrix K{};
  const bool assembled = AssembleTangentAside(run, &K);
  CloseBranchHolds();
  if (!assembled) return false;
  // No words on negative diagonal terms, which the falling slopes give.
  const int nF = run->nF;
  const char* what = "factorisation of the tangent stiffness matrix (stability check)";
  const std::vector<int> points = EquationPoints(&run->w);
  f->kind = ChooseDirectFactor(nF, K.count, K.cols, &f->sparse, what, points.data());
  const int refused = FactorDirect(f, f->kind, nF, K.count, K.cols, K.vals, kPivotStiffness, what, points.data());
  FreeSparseRowMatrix(&K);
  if (refused == 0) return true;
  FreeDirectFactor(f);
  return false;
}

// Where the tangent of the converged state, with the falling slopes of its softening
// points as they are, has a negative pivot, there is a motion that the loads and the
// prescribed displacements leave free and that releases energy: the structure does not
// stay in that state. Returns the equation where that motion is largest (0: no negative
// pivot; one that vanishes is no such motion), and the number of negative pivots.
int UnstableEquation(NonlinearRun* run, int* negatives) {
  const int nF = run->nF;
  DirectFactor f;
  if (negatives != nullptr) *negatives = 0;
  if (!FactoredTangent(run, &f)) return 0;
  int eq = 0;
  const int negative = DirectNegativePivots(&f);
  if (run->OutputControl[OC_PRINT_GAUSS_ELIM_INFO] == 'Y')
    std::printf("\nStability check of combination %d: %d negative pivots (%s factor)\n", run->c, negative,
                DirectFactorName(f.kind));
  if (negative > 0) {
    // The motion of negative energy from the first negative pivot, named where it is
    // largest: the row itself may lie far from the points that soften.
    std::vector<double>& y = run->unstableMode;
    y.assign(static_cast<size_t>(nF) + 1, 0.0);
    DirectNegativeMode(&f, kUnstableModeSteps, y.data());
    for (int i = 1; i <= nF; i++)
      if (eq == 0 || std::fabs(y[static_cast<size_t>(i)]) > std::fabs(y[static_cast<size_t>(eq)])) eq = i;
  }
  FreeDirectFactor(&f);
  if (negatives != nullptr) *negatives = negative;
  return eq;
}

// A step whose points pass their peak together, as in a part strained uniformly, may
// converge on the state where they soften together: an equilibrium, but not a stable
// one. Which of them go on opening and which unload is then left to the rounding of the
// next iterations, and the path that follows changes with the step. The run decides it
// (LowerForUnstableState) or says so. Watched where a step of a static run under loads
// and prescribed displacements takes a point past a peak, before the state is accepted
// ... Only under Gaussian elimination: the check holds a second profile store of the
// model for the moment, which a model solved by the conjugate gradient may not have room
// for.
bool StabilityChecked(const NonlinearRun& run) {
  return run.solver == SOLVER_GAUSS_ELIM_NCSB && !run.geometric && !run.arcPhase && !run.transient && run.nF >= 1;
}
bool PeakPassedInStep(const NonlinearRun& run) { return StabilityChecked(run) && NewPeakPassed(run).element != 0; }
// ... and so is a step in which points go on softening, of any law that softens: a state
// reached along a path that was stable may stop being so as its cracks open further.
bool SofteningInStep(const NonlinearRun& run) {
  return StabilityChecked(run) && (NewPeakPassed(run).element != 0 || LargestSofteningSpan(run).span > 0.0);
}
// ... and the state reached is checked; eq: the equation of its unstable motion where it
// has been checked already, -1 where it has not (it is then checked on the accepted
// records).
// A state that is not stable, whose motion is largest at equation eq, kept for the note of
// a stop.
void NoteUnstableState(NonlinearRun* run, int eq, bool part) {
  if (part) run->unstableParts = true;
  if (run->unstableFirst == 0) run->unstableFirst = run->c;
  run->unstableLast = run->c;
  run->unstableDof = EquationDofText(&run->w, eq);
}

// The words say whether the run pushed the state along that motion in vain (pushed).
void WarnUnstableState(NonlinearRun* run, int eq, bool passed, bool pushed) {
  if (eq < 0) eq = UnstableEquation(run);
  if (eq == 0) return;
  NoteUnstableState(run, eq);
  const std::string text =
      "Combination " + std::to_string(run->c) + " converged on a state that is not stable: points " +
      (passed ? "passed the peak of their\nsoftening in it" : "went on softening in\nit") +
      ", and with their falling slopes the stiffness has a negative pivot, a\n"
      "motion that releases energy, largest at " +
      EquationDofText(&run->w, eq) + "." +
      (pushed ? "\nPushed along that motion, the iterations found no state with fewer negative pivots\n"
                "near it, and the run goes on from this one."
              : "") +
      "\nThe loads do not decide which points open and which unload, and the path that follows\n"
      "may change with the step. Where a part of the model is strained uniformly, give one of\n"
      "its elements a slightly lower tensile strength (by 1e-5 of it) to decide where the\n"
      "crack forms. Where the model and its loads are symmetric and the motion is not, a real\n"
      "structure leaves the symmetric path: make the model slightly unsymmetric, or tie the\n"
      "points on its axis to hold it there.";
  warnmsg(text.c_str(), 0);
}

// The first point at which the step crushed a crack open at its start (element 0: none).
// Such a state is no snap of the structure: the run never takes it as a jump.
SofteningJump CrushedOpenCrack(const NonlinearRun& run) {
  return FirstPointWhose(run, [](const PointAnswer& a) { return a.openCrackCrushed; });
}

// The element that decides where the points of a step that is not stable open: of the
// elements whose points the step took past a peak, the first that holds the point where
// the motion of the negative pivot is largest, else the first of them.
static int BranchElement(const NonlinearRun& run, int eq) {
  int point = 0, dof = 0;
  EquationPointDof(&run.w, eq, &point, &dof);
  int first = 0, holding = 0;
  for (const SofteningPoint& p : SofteningPoints(run)) {
    const int e = p.element;
    if (holding != 0 || p.layer != 0 || TensileStrengthLoweredAt(e) || !p.answer.peakPassed) continue;
    if (first == 0) first = e;
    const int32_t* nodes = run.mesh->ElemNodes[e];
    for (int n = 1; n <= run.mesh->ElemNodeCount[e]; n++)
      if (nodes[n] == point) holding = e;
  }
  return holding != 0 ? holding : first;
}

// Where a step (or a part of one) that took points past a peak converged on a state that
// is not stable, with two or more motions that release energy, the iterations choose
// among crack patterns, and the choice changes with the step. The tensile strength of
// one element there is then lowered for the rest of the run (by a share far below
// anything a test of the material sees), and the step is taken again: the crack forms
// through that element and the points around it unload, at any step. (With one such
// motion the state leaves along it in one sense or the other, alike at every step: it is
// left to the iterations, with the warning.) One element a combination, kept with its
// restart record so that a restart lowers it again. False where nothing is lowered;
// *unstable then holds the equation of the unstable motion of the state (0: stable), -1
// where it was not checked.
bool LowerForUnstableState(NonlinearRun* run, int* unstable) {
  if (unstable != nullptr) *unstable = -1;
  if (run->nl.Restart.driverValue != 0.0) return false;
  int negatives = 0;
  const int eq = UnstableEquation(run, &negatives);
  if (unstable != nullptr) *unstable = eq;
  if (negatives < 2) return false;
  const int e = BranchElement(*run, eq);
  if (e == 0) return false;
  char text[400];
  std::snprintf(text, sizeof text,
                "Combination %d converged on a state that is not stable: points passed the peak of\n"
                "their softening together, and the loads do not decide which of them open. The tensile\n"
                "strength of element %d is lowered by %g of it for the rest of the run and the step\n"
                "is taken again: the crack forms through that element.",
                run->c, e, kLoweredTensileStrength);
  warnmsg(text, 0);
  LowerTensileStrengthAt(e);
  run->nl.Restart.driverValue = e;
  if (unstable != nullptr) *unstable = -1;
  return true;
}

// The model holds points of a crack law. Past its peak a crack's state is not unique, and the
// state of a whole step from the start may lie on a branch that the loading does not
// follow: such combinations are divided into parts of their own, which follow it.
bool HoldsCracks(const NonlinearRun& run) {
  for (const SofteningPoint& p : SofteningPoints(run))
    if (p.answer.cracks) return true;
  return false;
}
