// Materially (and geometrically) nonlinear static analysis: combination by combination,
// the load increment over the previous combination is applied and Newton-Raphson
// iterations restore equilibrium between the applied loads and the internal forces of
// the elements. The global stiffness is rebuilt, saved or read back as the chosen
// strategy says. After every converged combination the result files, the history files
// and <job>_lcc.aux describe it, so that a run can restart from there. With arc length
// the reference increment is applied from combination NUMBER_OF_COMBINATIONS on with the
// load factor its constraint chooses (arc_length.cpp).
//
// The four drivers share one loop: the geometric variants differ only in the element
// routines (chosen per element group by its behaviour code), the Gaussian-elimination
// and conjugate-gradient variants only in the solver code passed to the solve step.
// The transient drivers run the same loop in time: every combination is a time step of
// its own duration, the time t is the running sum of the durations, and the
// element-node temperatures are the initial temperatures plus the combination's
// temperature variation.
//
// This file holds the run: its set-up, the combination loop (the first attempt, the
// strategies and the division where it fails, the stability of the state reached, its
// acceptance) and its shut-down; the steps live in the files docs/architecture.md names.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "analysis/arc_length.h"
#include "analysis/nonlinear_run.h"
#include "analysis/path_strategies.h"
#include "analysis/previous_state.h"
#include "materials/solid_pattern.h"

double WallSeconds() {
  double wall, cpu;
  gettimes(&wall, &cpu);
  return wall;
}

void FlushHistoryFiles(FILE** files, const int* counts, int slots) {
  for (int k = 1; k <= slots; k++)
    if (counts[k] > 0) FlushFile(files[k]);
}

// What a transient analysis cannot take: arc length, whose extra combinations have no
// step duration, and a step that goes back in time.
static void CheckTransientSetUp(const MeshData* mesh, const CombinationData* comb) {
  if (mesh->Main.ArcLength == 1) {
    std::fflush(stdout);
    std::fprintf(stderr, "\n");
    errexit("Arc-length is unavailable in a transient analysis:\nits extra combinations have no step duration.\n"
            "Please remove the arc-length option in the data file.",
            0);
  }
  for (int c = 1; c <= mesh->Main.nCombinations; c++)
    if (comb[c].Params.StepDuration < 0.0) {
      std::fflush(stdout);
      std::fprintf(stderr, "\n");
      std::fprintf(stderr, "   -> Combination: %d\n", c);
      errexit("The step duration of a combination cannot be negative.", 0);
    }
}

// Per-element ragged arrays, one value per node, zeroed.
static double** AllocElementNodeArray(const MeshData* mesh) {
  double** a;
  allocragd2(&a, mesh->nElements, mesh->ElemNodeCount);
  zeroragd2(a, mesh->nElements, mesh->ElemNodeCount);
  return a;
}

// The driver's vectors over the work vectors of the set-up.
static void SetUpRunVectors(NonlinearRun* run) {
  NonlinearWorkArrays& nl = run->nl;
  run->inc = LoadIncrement{nl.dFref, nl.dPref, nl.workP[1], nl.workP[2], nl.workP[4]};
  run->da = nl.workF[1];
  run->daComb = nl.workF[2];
  run->dR = nl.workP[3];
  run->daI = nl.workF[3];
  run->daII = nl.workF[4];
  run->daPath = run->daComb;
  if (run->arc && nl.PathBehavior == 2) allocd1(&run->daPath, run->nF);
  allocd1(&run->daPrev, run->nF);
  run->eta = 0.0;
  run->etaStep = 0.0;
  run->radius = nl.EP.d1 * run->mesh->ArcLength.RadiusFactor;
  run->arcControl = run->mesh->ArcLength;
}

// PATH_BEHAVIOR _DEPENDENT carries each iterate's history into the next iteration, the
// states that the iterations pass through and leave included: a point that softens or
// yields within the iterations of a combination keeps what it lost there, and the path
// leaves the law's curve. Said once at the start of a run whose laws keep a history.
static void WarnPathDependentHistory(const NonlinearWorkArrays& nl) {
  if (nl.PathBehavior != 2) return;
  int points = 0;
  for (int k = 1; k <= kMaterialKinds; k++) points += nl.NLMM_HD_Count[k];
  for (int k = 1; k <= kSpringMaterialKinds; k++) points += nl.NLSMM_HD_Count[k];
  if (points == 0) return;
  std::fflush(stdout);
  std::fprintf(stderr, "\nVerifying the <MAIN_PARAMETERS> block\n   -> PATH_BEHAVIOR: _DEPENDENT\n");
  warnmsg("With PATH_BEHAVIOR _DEPENDENT every iteration starts from the history of the\n"
          "last iterate, not of the last converged state: a law that softens or yields keeps\n"
          "what the iterations passed through, and the path leaves the law's curve. In the\n"
          "monotonic shortening of one _NLMM121 element the stress runs up to 4 % low before\n"
          "the peak and up to 160 % high past it; a perfectly plastic strip in bending ends\n"
          "10 % low. PATH_BEHAVIOR _INDEPENDENT keeps every law's curve.",
          0);
}

// Set-up: combinations, numbering, history data and result files, restart state.
static void SetUpRun(const DriverInput& in, bool transient, long posAfterMesh, NonlinearRun* run) {
  FILE* fp = in.fp;
  MeshData* mesh = in.mesh;
  const MainParameters& m = mesh->Main;
  if (m.nLoadCases == 0) InternalError(__FILE__, __LINE__);
  *run = NonlinearRun{};
  static_cast<DriverInput&>(*run) = in;
  run->transient = transient;
  run->arc = m.ArcLength == 1;
  if (run->arc && !transient) CheckArcLengthParameters(mesh);

  SeekFile(fp, posAfterMesh);
  OpenCombinationSet(fp, mesh, &run->set);
  if (transient) CheckTransientSetUp(mesh, run->set.comb);
  run->tvCurrent = AllocElementNodeArray(mesh);
  run->tvConverged = AllocElementNodeArray(mesh);
  run->tvIncrement = AllocElementNodeArray(mesh);
  run->nodeTemps = AllocElementNodeArray(mesh);
  run->initialTemps = AllocElementNodeArray(mesh);

  MainWorkArrays& w = run->w;
  InitializeMainWorkArrays(1, mesh, &w);
  run->nF = w.nF;
  run->nP = w.nP;
  run->nPoints = mesh->nPoints;
  run->r = m.nCombBeforeRestart;
  run->geometric = m.GeomNonlinear == 1;
  if (run->geometric) {
    CheckGeometricElementGroups(mesh, w.ElemPropIndex);
    allocd2(&run->prevU, run->nPoints, 6);
    allocd2(&run->prevX, run->nPoints, 3);
    allocd2(&run->Ucur, run->nPoints, 6);
  }

  NonlinearWorkArrays& nl = run->nl;
  InitializeNonlinearAnalysis(run->r, run->nPoints, run->nF, run->nP, 0, in.job, mesh, w.ElemPropIndex, &nl,
                              &run->set);
  run->t = nl.EP.d4;
  WarnPathDependentHistory(nl);
  // A restart continues from the temperature variation of its last converged combination.
  if (run->r > 0)
    CalcElementTempVar(fp, run->r, m.nCombinations, m.nLoadCases, run->set.positions[1], mesh, w.ElemPropIndex,
                       run->tvConverged, run->set.comb);
  NonlinearResultFiles& f = run->files;
  OpenResultFiles_NL(&f.fpDR, &f.fpEP, &f.fpIF, &f.hdFiles, &f.shdFiles, run->r, run->nF, run->nP, 0,
                     nl.NLMM_HD_Count, nl.NLSMM_HD_Count, in.job);
  if (transient) CalcElementInitialTemp(mesh, w.ElemPropIndex, run->initialTemps);

  run->first = run->r + 1;
  // MAXIMUM_NUMBER_OF_ARC_LENGTH_COMBINATIONS may ask for as many as it takes: the last
  // combination's number stops at the largest one a result file holds.
  const int64_t last = static_cast<int64_t>(m.nCombinations) + m.MaxArcLengthCombinations - 1;
  run->last = run->arc ? static_cast<int>(std::min<int64_t>(last, INT32_MAX)) : m.nCombinations;
  SetUpRunVectors(run);
  ResetIterSummaryRecord(&run->matrices.iter);
  run->matrices.dofs = &run->w;
  run->timeLoads = SolidPatternsLoadTheModel(mesh, w.ElemPropIndex);
}

// Write and accept: the converged combination into the result and history files, its
// history data and temperature variation the converged ones.
void AcceptConvergedCombination(NonlinearRun* run) {
  NonlinearWorkArrays& nl = run->nl;
  const MeshData* mesh = run->mesh;
  // The reactions of the converged state: what the supports hold of the internal forces
  // against the loads applied there, R = IP - FP. The sums of K da that the iterations
  // carry predict them only while the tangent holds: past yield, and with temperature,
  // creep or shrinkage loads standing on the prescribed dofs, a norm may stop before the
  // residual corrects them.
  ConvergedReactions(&nl);
  AddConvergedForceScale(&nl);
  const ConvergedCombination cc{run->c,     run->it, run->header, run->start, run->arc ? run->radius : 0.0,
                                run->arc ? run->eta : 0.0, run->t};
  AcceptCombination(cc, mesh, run->job, &run->files, &nl);
  for (int e = 1; e <= mesh->nElements; e++)
    for (int k = 1; k <= mesh->ElemNodeCount[e]; k++) run->tvConverged[e][k] = run->tvCurrent[e][k];
}

// Shut-down: matrices, files and arrays released, the data file back at the combinations.
static void ShutDownRun(NonlinearRun* run) {
  const MeshData* mesh = run->mesh;
  if (run->geometric) {
    freed2(run->Ucur);
    freed2(run->prevX);
    freed2(run->prevU);
  }
  freed1(run->daPrev);
  if (run->daPath != run->daComb) freed1(run->daPath);
  ReleaseGlobalMatrices(StiffnessMatrixSteps(run).release, &run->matrices);
  const NonlinearResultFiles& f = run->files;
  CloseResultFiles_NL(f.fpDR, f.fpEP, f.fpIF, f.hdFiles, f.shdFiles, run->nl.NLMM_HD_Count, run->nl.NLSMM_HD_Count);
  FreeNonlinearWorkArrays(&run->nl);
  FreeMainWorkArrays(&run->w);
  double** arrays[] = {run->initialTemps, run->nodeTemps, run->tvIncrement, run->tvConverged, run->tvCurrent};
  for (double** a : arrays) freeragd2(a, mesh->nElements);
  CloseCombinationSet(run->fp, run->mesh, &run->set);
}

// The combination's first attempt, with its whole increment; where it fails, the strategies
// of a failed attempt and the division (a combination that cannot be divided stops there).
// True where the first attempt or the approach converged (not the division).
static bool TakeCombination(NonlinearRun* run, const CombinationStart& start, const char* undivided,
                            int* iterations) {
  const bool divisible = undivided == nullptr;
  IterateFailure failure;
  run->keep = divisible && KeepsHeldMatrices(*run);
  run->jumpGuard = divisible;
  run->keepJump = divisible && !run->geometric && !run->arcPhase && SpringsKeepNoHistory(*run);
  bool converged = IterateToConvergence(run, iterations, &failure);
  run->jumpGuard = false;
  run->keepJump = false;
  if (converged) return true;
  if (run->startTangentFailed) StartTangentFailed(*run, failure);
  StopAtRoundingFloor(*run, failure);
  if (!divisible) CombinationFailed(*run, failure, (std::string("it cannot be divided: ") + undivided).c_str());
  PathSituation situation;
  situation.start = &start;
  situation.iterations = iterations;
  converged = TakePathOn(PathMoment::kAttemptFailed, run, &situation);
  if (!converged) DivideCombination(run, start, iterations, std::move(failure));
  return converged;
}

// The state the combination converged on, checked where its step took points past a peak or
// went on softening: taken again with one element lowered where points softened together,
// left along its unstable motion where it is not stable; then accepted and written, with
// the warning of a state that stays unstable.
static void SettleCombination(NonlinearRun* run, const CombinationStart& start, bool divisible, bool converged,
                              int* iterations) {
  const bool passed = divisible && PeakPassedInStep(*run);
  int unstable = -1;
  if (converged && passed && LowerForUnstableState(run, &unstable)) RetakeCombination(run, start, iterations);
  const bool softening = passed || (divisible && SofteningInStep(*run));
  bool pushed = false;
  if (softening) {
    PathSituation situation;
    situation.iterations = iterations;
    situation.unstable = &unstable;
    situation.what = "Combination " + std::to_string(run->c);
    pushed = !TakePathOn(PathMoment::kUnstableState, run, &situation) && unstable > 0;
  }
  run->it = *iterations;
  AcceptConvergedCombination(run);
  if (softening) WarnUnstableState(run, unstable, passed, pushed);
}

// One combination of the run.
static void RunCombination(NonlinearRun* run) {
  ApplyLoadIncrement(run);
  run->nl.Restart.driverValue = 0.0;
  run->pushesFailedAt = 0;
  run->fallThrough.clear();
  run->firstPartCompliance = run->lastPartCompliance = 0.0;
  const char* undivided = UndividedBecause(*run);
  const bool divisible = undivided == nullptr;
  CombinationStart start{};
  if (divisible) SaveCombinationStart(*run, &start);
  int iterations = 0;
  const bool converged = TakeCombination(run, start, undivided, &iterations);
  SettleCombination(run, start, divisible, converged, &iterations);
  if (divisible) FreeCombinationStart(&start);
  run->jumpAF.clear();
  run->jumpComb.clear();
  run->jumpR.clear();
}

// transient: the time advances by the step duration of each combination.
static void MainMaterNonlin(int solver, bool transient, FILE* fp, long posAfterMesh, const char* job,
                            const char* OutputControl, MeshData* mesh) {
  NonlinearRun run;
  SetUpRun(DriverInput{solver, fp, job, OutputControl, mesh}, transient, posAfterMesh, &run);
  for (run.c = run.first; run.c <= run.last; run.c++) {
    RunCombination(&run);
    if (run.c == run.last) break;  // no combination number past the largest int
  }
  ShutDownRun(&run);
}

void MainStaticMaterNonlinGaussElimNCSB(FILE* fp, long posAfterMesh, const char* job, const char* OutputControl,
                                        MeshData* mesh) {
  MainMaterNonlin(SOLVER_GAUSS_ELIM_NCSB, false, fp, posAfterMesh, job, OutputControl, mesh);
}
void MainStaticMaterNonlinIterJacPreConjGrad(FILE* fp, long posAfterMesh, const char* job,
                                             const char* OutputControl, MeshData* mesh) {
  MainMaterNonlin(SOLVER_ITER_JPCG, false, fp, posAfterMesh, job, OutputControl, mesh);
}
void MainStaticMaterGeomNonlinGaussElimNCSB(FILE* fp, long posAfterMesh, const char* job, const char* OutputControl,
                                            MeshData* mesh) {
  MainMaterNonlin(SOLVER_GAUSS_ELIM_NCSB, false, fp, posAfterMesh, job, OutputControl, mesh);
}
void MainStaticMaterGeomNonlinIterJacPreConjGrad(FILE* fp, long posAfterMesh, const char* job,
                                                 const char* OutputControl, MeshData* mesh) {
  MainMaterNonlin(SOLVER_ITER_JPCG, false, fp, posAfterMesh, job, OutputControl, mesh);
}
void MainTransientMaterNonlinGaussElimNCSB(FILE* fp, long posAfterMesh, const char* job, const char* OutputControl,
                                           MeshData* mesh) {
  MainMaterNonlin(SOLVER_GAUSS_ELIM_NCSB, true, fp, posAfterMesh, job, OutputControl, mesh);
}
void MainTransientMaterNonlinIterJacPreConjGrad(FILE* fp, long posAfterMesh, const char* job,
                                                const char* OutputControl, MeshData* mesh) {
  MainMaterNonlin(SOLVER_ITER_JPCG, true, fp, posAfterMesh, job, OutputControl, mesh);
}
