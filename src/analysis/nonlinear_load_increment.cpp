// The load increment of a combination of a nonlinear run: its temperatures and time, the
// totals of its load cases times their factors, with creep and shrinkage, and their
// increment over the combination before (the reference increment of the arc length).
#include <cmath>
#include <cstdio>

#include "analysis/nonlinear_run.h"
#include "analysis/previous_state.h"

// The first arc-length combination: its load increment is the reference increment of the
// method, which must move the free dofs and leave the prescribed displacements alone; it
// is saved unscaled to <job>_al.bin, then scaled by LOAD_FACTOR.
static void SaveArcLengthReference(int nF, int nP, const char* job, const MeshData* mesh, LoadIncrement* inc) {
  double maxF = 0.0, maxA = 0.0;
  for (int i = 1; i <= nF; i++) maxF = std::fmax(maxF, std::fabs(inc->dF[i]));
  for (int i = 1; i <= nP; i++) maxA = std::fmax(maxA, std::fabs(inc->daP[i]));
  if (maxF < 1e-8) {
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    errexit("No variation of the force vector in free dofs.\nArc-length is unavailable in these circumstances.\n"
            "Please remove the arc-length option in the data file.",
            0);
  }
  if (maxA > 1e-8) {
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    errexit("The prescribed displacement vector must be null.\nArc-length is unavailable in these "
            "circumstances.\nPlease remove the arc-length option in the data file.",
            0);
  }
  WriteArcLengthDeltaF(nF, nP, job, inc->dF, inc->dP);
  const double lf = mesh->ArcLength.LoadFactor;
  if (lf != 1.0) {
    for (int i = 1; i <= nF; i++) inc->dF[i] *= lf;
    for (int i = 1; i <= nP; i++) inc->dP[i] *= lf;
  }
  copyd1(inc->savedP, inc->daP, nP);
}

// The loads and prescribed displacements of a combination: beyond 1e150 in magnitude the
// squares in the norms of the convergence test and the internal forces of the iterate
// overflow, and the solver would blame the matrix; such a load (or one not finite) is
// refused before any solve.
static void CheckLoadVectorRange(int c, int nF, int nP, const double* F, const double* FP, const double* aP) {
  double largest = 0.0;
  const auto look = [&largest](const double* v, int n) {
    for (int i = 1; i <= n; i++)
      if (!(std::fabs(v[i]) <= largest)) largest = std::fabs(v[i]);  // a NaN stays
  };
  look(F, nF);
  look(FP, nP);
  look(aP, nP);
  if (largest <= 1e150) return;
  char msg[400];
  std::snprintf(msg, sizeof msg,
                "The loads of combination %d (its load cases times their factors, with the prescribed\n"
                "displacements) reach %g: beyond 1e150, or not a number, the iterations overflow.\n"
                "Check the factors of the combination in <LOAD_CASE_FACTORS> and the values of its load cases.",
                c, largest);
  errexit(msg, 0);
}

void CalcIncrLoadVector_NL(FILE* fp, int c, double dt, double t, const char* job, const char* OutputControl,
                           const MeshData* mesh, NonlinearWorkArrays* nl, const MainWorkArrays* w,
                           const long* positions, double** ElemNodeTemps, const CombinationData* comb,
                           LoadIncrement* inc) {
  const int nF = w->nF, nP = w->nP;
  const MainParameters& m = mesh->Main;
  if (c > m.nCombinations) {
    // Extra arc-length combination: the reference increment of the first one again.
    copyd1(inc->daP, inc->savedP, nP);
    copyd1(inc->deltaP, inc->savedP, nP);
    addd1(nl->extF, inc->dF, nF);
    addd1(nl->extP, inc->dP, nP);
    return;
  }
  double* f;
  allocd1(&f, m.nLoadCases);
  zerod1(f, m.nLoadCases);
  const CombinationData& cd = comb[c];
  for (int k = 1; k <= cd.nFactors; k++) {
    const int lc = cd.Factors[k].Number;
    if (lc < 1 || lc > m.nLoadCases) InternalError(__FILE__, __LINE__);
    f[lc] = cd.Factors[k].Factor;
  }
  for (int i = 1; i <= nF; i++) inc->dF[i] = -nl->extF[i];
  for (int i = 1; i <= nP; i++) inc->dP[i] = -nl->extP[i];
  for (int i = 1; i <= nP; i++) inc->daP[i] = -nl->aP[i];
  zerod1(nl->extF, nF);
  zerod1(nl->extP, nP);
  zerod1(nl->aP, nP);
  double *FF, *FP, *aP;
  allocd1(&FF, nF);
  allocd1(&FP, nP);
  allocd1(&aP, nP);
  for (int lc = 1; lc <= m.nLoadCases; lc++) {
    if (!FactorTakesLoadCase(f[lc])) continue;
    SeekFile(fp, positions[lc]);
    LoadCaseData data;
    ReadLoadCase(fp, lc, mesh, &data);
    Calc_F_NL(lc, dt, t, &nl->Index, OutputControl, &data, mesh, &nl->Table, nl->ElemToHD, w, FF, FP,
              ElemNodeTemps);
    Calc_a_Presc(nP, lc, &data, w->PointDofNumbers, aP, w->PointDofCodes);
    FreeLoadCase(&data);
    for (int i = 1; i <= nF; i++) nl->extF[i] += f[lc] * FF[i];
    for (int i = 1; i <= nP; i++) nl->extP[i] += f[lc] * FP[i];
    for (int i = 1; i <= nP; i++) nl->aP[i] += f[lc] * aP[i];
  }
  freed1(aP);
  freed1(FP);
  freed1(FF);
  freed1(f);
  // Shrinkage, then creep, of time-dependent concrete: total loads of the combination.
  Calc_F_ShrinkLoad_NL(dt, t, &nl->Index, mesh, &nl->Table, nl->ElemToHD, w, nl->extF, nl->extP, ElemNodeTemps);
  Calc_F_CreepLoad_NL(dt, t, &nl->Index, mesh, &nl->Table, nl->ElemToHD, w, nl->extF, nl->extP, ElemNodeTemps);
  Calc_F_FreeMasterSlave(mesh, w->PointDofNumbers, nl->extF, w->PointDofCodes);
  CheckLoadVectorRange(c, nF, nP, nl->extF, nl->extP, nl->aP);
  addd1(inc->dF, nl->extF, nF);
  addd1(inc->dP, nl->extP, nP);
  addd1(inc->daP, nl->aP, nP);
  copyd1(inc->deltaP, inc->daP, nP);
  if (m.ArcLength == 1 && c == m.nCombinations) SaveArcLengthReference(nF, nP, job, mesh, inc);
}

void CalcElementInitialTemp(const MeshData* mesh, const int* ElemPropIndex, double** T0) {
  for (int e = 1; e <= mesh->nElements; e++) {
    if (ElemPropIndex[e] == 0) continue;
    const int n = mesh->ElemNodeCount[e];
    double* v;
    allocd1(&v, n);
    zerod1(v, n);
    // A later record for the same point wins.
    for (int r = 1; r <= mesh->nThermalInitial; r++)
      for (int k = 1; k <= n; k++)
        if (mesh->ElemNodes[e][k] == mesh->ThermalInitial[r].Point) v[k] = mesh->ThermalInitial[r].Value;
    copyd1(T0[e], v, n);
    freed1(v);
  }
}

// The temperature variation of combination c, its increment over the last converged one
// and, in a transient run, the element-node temperatures and the time at its end.
static void AdvanceTemperaturesAndTime(NonlinearRun* run) {
  const MeshData* mesh = run->mesh;
  const MainParameters& m = mesh->Main;
  CalcElementTempVar(run->fp, run->c, m.nCombinations, m.nLoadCases, run->set.positions[1], mesh,
                     run->w.ElemPropIndex, run->tvCurrent, run->set.comb);
  for (int e = 1; e <= mesh->nElements; e++)
    for (int k = 1; k <= mesh->ElemNodeCount[e]; k++) {
      run->tvIncrement[e][k] = run->tvCurrent[e][k] - run->tvConverged[e][k];
      if (run->transient) run->nodeTemps[e][k] = run->initialTemps[e][k] + run->tvCurrent[e][k];
    }
  run->dt = 0.0;
  if (run->transient) {
    run->dt = run->set.comb[run->c].Params.StepDuration;
    run->t += run->dt;
  }
}

// The element state of the combination that assembly and residual read.
static void SetCombinationElementState(NonlinearRun* run) {
  NonlinearWorkArrays& nl = run->nl;
  const bool moved = run->geometric && run->c > 1;
  if (moved) ReadPrevDispl_NLMG(run->c - 1, run->job, run->mesh, &run->w, run->set.comb, run->prevU, run->prevX);
  run->s = NonlinearElementState{run->c,
                                 0,
                                 run->dt,
                                 run->t,
                                 &nl.Index,
                                 &nl.Table,
                                 nl.ElemToHD,
                                 run->tvCurrent,
                                 run->nodeTemps,
                                 &nl.SpringIndex,
                                 &nl.SpringTable,
                                 moved ? run->prevX : nullptr,
                                 moved ? run->prevU : nullptr,
                                 run->tvIncrement};
}

// Load increment: the start of combination c, its temperatures and time, the increment
// of the loads and prescribed displacements, and the right-hand side of iteration 1.
void ApplyLoadIncrement(NonlinearRun* run) {
  NonlinearWorkArrays& nl = run->nl;
  const MainParameters& m = run->mesh->Main;
  const int nF = run->nF, nP = run->nP;
  run->start = BeginCombination(run->c, &nl, run->daComb, run->files.fpEP, &run->header);
  if (run->daPath != run->daComb) zerod1(run->daPath, nF);
  for (int i = 1; i <= nF; i++) run->daPrev[i] = nl.aF[i] - nl.aFPrev[i];
  copyd1(nl.aFPrev, nl.aF, nF);
  run->arcPhase = run->arc && run->c >= m.nCombinations;
  run->referenceNeeded = run->arc;

  AdvanceTemperaturesAndTime(run);
  CalcIncrLoadVector_NL(run->fp, run->c, run->dt, run->t, run->job, run->OutputControl, run->mesh, &nl, &run->w,
                        run->set.positions, run->nodeTemps, run->set.comb, &run->inc);
  if (m.AddUnbalancedForces != 0) {
    addd1(nl.rF, run->inc.dF, nF);
    addd1(nl.rP, run->inc.dP, nP);
  } else {
    copyd1(nl.rF, run->inc.dF, nF);
    copyd1(nl.rP, run->inc.dP, nP);
  }
  SetCombinationElementState(run);
}
