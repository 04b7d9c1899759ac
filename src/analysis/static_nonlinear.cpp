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
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "analysis/arc_length.h"
#include "analysis/drivers.h"
#include "analysis/entry.h"
#include "analysis/newton_steps.h"
#include "analysis/nonlinear_control.h"
#include "analysis/path_end.h"
#include "analysis/previous_state.h"
#include "analysis/restart.h"
#include "analysis/results.h"
#include "analysis/solution_control.h"
#include "analysis/static_nonlinear.h"
#include "assembly/assembly.h"
#include "assembly/linear_solver.h"
#include "assembly/mechanisms.h"
#include "assembly/residual.h"
#include "assembly/solution_check.h"
#include "assembly/solvers.h"
#include "assembly/sparse_rows.h"
#include "assembly/summary.h"
#include "assembly/topology.h"
#include "history/history.h"
#include "loads/loads.h"
#include "materials/branch_hold.h"
#include "materials/material_table.h"
#include "materials/softening_span.h"
#include "materials/strength_trace.h"
#include "materials/solid_pattern.h"
#include "model/fileio.h"
#include "model/loadcase.h"
#include "model/mesh.h"
#include "model/outputcontrol.h"
#include "numcore/fault_probe.h"
#include "numcore/numcore.h"

void IterationHistoryTag(const char* prefix, int c, int it, int lastCombination, int maxIterations, char* tag,
                         int size) {
  char digits[16];
  const int w1 = std::snprintf(digits, sizeof digits, "%d", lastCombination);
  const int w2 = std::snprintf(digits, sizeof digits, "%d", maxIterations);
  if (std::snprintf(tag, static_cast<size_t>(size), "%sComb%*.*d_Iter%*.*d", prefix, w1, w1, c, w2, w2, it) >= size)
    InternalError(__FILE__, __LINE__);
}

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
    if (!(std::fabs(f[lc]) >= 1e-8)) continue;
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

// The head of a stop of the iterations of combination c: <job>_ep.bin and the console
// flushed, then the context on the error stream.
static void NewtonStopHead(int c, FILE* fpEP) {
  FlushFile(fpEP);
  std::fflush(stdout);
  std::fprintf(stderr, "\n");
  std::fprintf(stderr, "Main Newton-Raphson algorithm:\n");
  std::fprintf(stderr, "   -> Combination: %d\n", c);
}

[[noreturn]] void IterationLimitReached(int c, int limit, FILE* fpEP, const std::string& note) {
  NewtonStopHead(c, fpEP);
  std::fprintf(stderr, "   -> Iteration: %d\n", limit);
  std::fprintf(stderr, "The maximum n. of iterations was reached without convergence.\n");
  std::fputs(note.c_str(), stderr);
  errexit("Execution cannot proceed.", 0);
}

double WallSeconds() {
  double wall, cpu;
  gettimes(&wall, &cpu);
  return wall;
}

void FlushHistoryFiles(FILE** files, const int* counts, int slots) {
  for (int k = 1; k <= slots; k++)
    if (counts[k] > 0) FlushFile(files[k]);
}

namespace {

// The global matrices held when an attempt at a combination (or at a part of one) begins,
// with their solver form: strategies 2 and 4 start a combination on matrices that an
// earlier one left, and an attempt that fails after replacing them gives them back, so
// that the next part starts as a new combination would.
struct KeptMatrices {
  bool kept;  // the attempt under way has replaced them
  SparseRowMatrix KFF, KPF, KPP;
  int64_t nKFF, nKPF, nKPP;
  IterSummaryRecord iter;
  LinearSolverStep solverStep;
  bool prepared;
};

// What the steps of a nonlinear static (or transient) run share.
struct NonlinearRun : DriverInput {
  bool transient;  // the time advances by the step duration of each combination
  CombinationSet set;
  MainWorkArrays w;
  NonlinearWorkArrays nl;  // state vectors and history data
  NonlinearResultFiles files;
  int nF, nP, nPoints;
  int r;            // combinations before the restart
  int first, last;  // combination range
  bool arc;         // arc length on
  bool geometric;   // geometric nonlinearity
  bool timeLoads;   // creep and shrinkage of time-dependent concrete load the model
  // Temperature variation of the combination, of the last converged one, its increment,
  // the element-node temperatures (zero in a static run) and the initial temperatures.
  double **tvCurrent, **tvConverged, **tvIncrement, **nodeTemps, **initialTemps;
  // Geometric nonlinearity: the converged configuration, read once per combination, and
  // the point displacements of the current iterate, at which the tangent is taken.
  double **prevU, **prevX, **Ucur;
  // The driver's vectors (see NonlinearWorkArrays): the load increment lives in dFref.
  LoadIncrement inc;
  double* da;      // solution of the iteration
  double* daComb;  // displacement increment of the combination
  double* dR;      // reaction increment of the iteration
  // Arc length: the correction for the out-of-balance forces, the response to the
  // reference increment, and (path-dependent history) the combination's increment so far,
  // since the displacement update keeps only the last correction there.
  double *daI, *daII, *daPath;
  double* daPrev;  // converged displacement increment of the previous combination
  double eta, radius;
  // The arc-length constraint of the attempt under way: the data file's, its increment or
  // radius scaled down to the share of a part where the combination is divided.
  ArcLengthParameters arcControl;
  double etaStep;  // the change of eta in the correction under way (iterations >= 2)
  // The global matrices.
  SparseRowMatrix KFF, KPF, KPP;
  int64_t nKFF, nKPF, nKPP;
  NewtonMatrixState matrices;
  KeptMatrices kept;
  bool keep;         // the attempt under way keeps the held matrices when it replaces them
  bool holdPending;  // matrices to be held into the next combination were assembled
  // The combination.
  int c;
  double dt, t;          // time step and time (a static run keeps the restart point's)
  double start;          // wall-clock start
  long header;           // its header in <job>_ep.bin
  bool arcPhase;         // arc length applies to it
  bool referenceNeeded;  // the response to the reference increment is still to solve
  NonlinearElementState s;
  double reference;      // convergence reference
  // While a combination is divided, the reference of its undivided attempt (0 outside a
  // division, or where that attempt's iteration 1 did not get as far): a part that reaches
  // the iteration limit is accepted where its last iterate meets the accuracy asked of the
  // whole combination.
  double wholeReference = 0.0;
  // A part of a divided combination that starts where another part converged: its
  // stiffness moves are those of a combination that is neither the run's first nor the
  // first after its restart point, as if the parts were combinations of their own.
  bool laterPart;
  // The iteration.
  int it;
  bool replaced;  // the matrices were assembled or read in it
  bool rebuild;   // an iterate failed in the assembly: the next one assembles anew
  // The last attempt failed in the tangent of its iteration 1, or in its solve: that
  // tangent is the one of the converged start, which no smaller step changes.
  bool startTangentFailed;
  // The norm of the out-of-balance forces at the free dofs after each iterate of the last
  // attempt, and the norm of its convergence test.
  std::vector<double> forces, norms;
  SlowModeStretch stretch;
  // The attempt under way is refused where its converged state crosses a point's
  // softening branch at once (a part that can still be halved above the smallest).
  bool jumpGuard = false;
  bool jumped = false;  // the last attempt converged and was refused for a jump
  // The last attempt converged on a state that was refused: a held branch the law does not
  // take, or a crushed open crack (its words; empty: it was not refused so).
  std::string refused;
  bool refusedHeld = false;  // ... for a held branch
  // The attempt refuses a state that crushes an open crack (a part the run would take
  // unguarded, as a snap-through).
  bool crushGuard = false;
  // The attempt holds softening branches that flip; the last attempt saw such flips.
  bool holding = false;
  bool holdReversals = false;  // the attempt takes the reversals of unloading rules as kinks
  // The attempt cuts a correction that raises the out-of-balance force (a line search);
  // the iterate under way was reached by a cut correction.
  bool damping = false;
  bool cut = false;
  // The correction of the iterate under way was solved from the out-of-balance force of
  // the state before held branches changed: the change moved the stresses at once (a
  // branch held past its kink goes on along its slope there, and the iterate may stand far
  // past the kink; turned axes move them as well), and that correction did not see it.
  bool heldBranchesChanged = false;
  // The attempt's stiffness takes the shear terms of turning crack axes by their magnitude.
  bool positiveTurning = false;
  bool flipped = false;
  bool rigidMotionsChecked;
  // The combinations accepted on a state that is not stable (0: none), the first and the
  // last, and where the last one's motion is largest.
  int unstableFirst = 0, unstableLast = 0;
  std::string unstableDof;
  // The share of the combination's increment that the last converged part of its division
  // carries (0 outside a division, and before its first part converged).
  double shareDone = 0.0;
  bool unstableParts = false;  // some of them were parts of a divided combination, not warned of
  // The motion of negative energy of the last state checked and found not stable (1..nF).
  std::vector<double> unstableMode;
  // While the run leaves such a state: the reference of the convergence norm that the
  // iterations from the pushed state keep at least (the combination's own).
  double referenceFloor = 0.0;
  // The negative pivots of the last state of the combination that no push left (0: none):
  // its later parts push again only from a state with more.
  int pushesFailedAt = 0;
  // A motion added to the correction of iteration 1 of the attempt under way (empty: none).
  std::vector<double> firstPush;
  // The correction of iteration 1 of the attempt under way, in place of the solved one
  // (empty: none).
  std::vector<double> firstMotion;
  // The attempt under way keeps the first state it converged on and refused for a jump
  // (the whole combination's first attempt); the state kept (displacements, their
  // increment and the reactions; empty: none).
  bool keepJump = false;
  std::vector<double> jumpAF, jumpComb, jumpR;
  NLMM_HD jumpStart{};  // while a combination with such a state is divided: its start's records
  // Under loads alone, the words of the nearest fall-through the combination refused (empty:
  // none), and the displacement per unit of load of the first and the last part of its
  // division that converged (0: none yet).
  std::string fallThrough;
  double fallThroughTo = 0.0;
  double firstPartCompliance = 0.0, lastPartCompliance = 0.0;
  double firstPartTo = 0.0, lastPartFrom = 0.0, lastPartTo = 0.0;
  // While the structure relaxes through a snap-back (RelaxThrough): a viscous force
  // relaxEta D (a - relaxAnchor) added to the internal forces of the free dofs and relaxEta D
  // to the tangent's diagonal (relaxEta 0: none).
  double relaxEta = 0.0;
  std::vector<double> relaxD, relaxAnchor;
  StepSummaryRecord step;
};

// Per-element ragged arrays, one value per node, zeroed.
double** AllocElementNodeArray(const MeshData* mesh) {
  double** a;
  allocragd2(&a, mesh->nElements, mesh->ElemNodeCount);
  zeroragd2(a, mesh->nElements, mesh->ElemNodeCount);
  return a;
}

// The driver's vectors over the work vectors of the set-up.
void SetUpRunVectors(NonlinearRun* run) {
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

// Set-up: combinations, numbering, history data and result files, restart state.
void SetUpRun(const DriverInput& in, bool transient, long posAfterMesh, NonlinearRun* run) {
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
  // A restart continues from the temperature variation of its last converged combination.
  if (run->r > 0)
    CalcElementTempVar(fp, run->r, m.nCombinations, m.nLoadCases, run->set.positions[1], mesh, w.ElemPropIndex,
                       run->tvConverged, run->set.comb);
  NonlinearResultFiles& f = run->files;
  OpenResultFiles_NL(&f.fpDR, &f.fpEP, &f.fpIF, &f.hdFiles, &f.shdFiles, run->r, run->nF, run->nP, 0,
                     nl.NLMM_HD_Count, nl.NLSMM_HD_Count, in.job);
  if (transient) CalcElementInitialTemp(mesh, w.ElemPropIndex, run->initialTemps);

  run->first = run->r + 1;
  run->last = run->arc ? m.nCombinations + m.MaxArcLengthCombinations - 1 : m.nCombinations;
  SetUpRunVectors(run);
  ResetIterSummaryRecord(&run->matrices.iter);
  run->matrices.dofs = &run->w;
  run->timeLoads = SolidPatternsLoadTheModel(mesh, w.ElemPropIndex);
}

// The temperature variation of combination c, its increment over the last converged one
// and, in a transient run, the element-node temperatures and the time at its end.
void AdvanceTemperaturesAndTime(NonlinearRun* run) {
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
void SetCombinationElementState(NonlinearRun* run) {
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

// The held matrices and their solver form move aside, in place of their release, when an
// attempt that keeps them replaces them for the first time.
void KeepHeldMatrices(NonlinearRun* run) {
  NewtonMatrixState& ms = run->matrices;
  run->kept = KeptMatrices{true,      run->KFF, run->KPF,      run->KPP,       run->nKFF,
                           run->nKPF, run->nKPP, ms.iter, ms.solverStep, ms.prepared};
  run->KFF = run->KPF = run->KPP = SparseRowMatrix{};
  ms.solverStep = LinearSolverStep{};
  ms.prepared = false;
}

// An attempt that converged: the matrices it kept aside are released.
void DropKeptMatrices(NonlinearRun* run) {
  KeptMatrices& k = run->kept;
  if (!k.kept) return;
  if (k.prepared) ReleaseLinearSolver(&k.solverStep);
  FreeGlobalStiffMat(&k.KFF, &k.KPF, &k.KPP);
  k.kept = false;
}

// An attempt that failed: the matrices it replaced (whole or in part) are released and
// the kept ones held again with their solver form.
void GiveBackKeptMatrices(NonlinearRun* run) {
  KeptMatrices& k = run->kept;
  if (!k.kept) return;
  NewtonMatrixState& ms = run->matrices;
  if (ms.prepared) ReleaseLinearSolver(&ms.solverStep);
  if (ms.held) FreeGlobalStiffMat(&run->KFF, &run->KPF, &run->KPP);
  run->KFF = k.KFF;
  run->KPF = k.KPF;
  run->KPP = k.KPP;
  run->nKFF = k.nKFF;
  run->nKPF = k.nKPF;
  run->nKPP = k.nKPP;
  ms.iter = k.iter;
  ms.solverStep = k.solverStep;
  ms.prepared = k.prepared;
  ms.held = true;
  run->rebuild = false;
  k.kept = false;
}

// The matrices to be held into the next combination (strategy 4) go to the held-matrix
// file once the attempt that assembled them has converged, so that a failed attempt
// leaves there nothing of its own. The elimination has emptied the row lists of KFF by
// then: its solver form keeps them whole.
void WritePendingHeldMatrices(NonlinearRun* run) {
  if (!run->holdPending) return;
  run->holdPending = false;
  const SparseRowMatrix* kff = run->solver == SOLVER_GAUSS_ELIM_NCSB ? &run->matrices.solverStep.K : &run->KFF;
  WriteHeldMatrices(run->c, run->job, [run, kff](FILE* fp) {
    WriteGlobalStiffMatStream(fp, run->nKFF, run->nKPF, run->nKPP, run->nF, run->nP, kff, &run->KPF, &run->KPP);
  }, &run->nl);
}

// The end of an attempt at a combination or at a part of one.
void EndAttempt(NonlinearRun* run, bool converged) {
  if (converged) {
    WritePendingHeldMatrices(run);
    DropKeptMatrices(run);
  } else {
    run->holdPending = false;
    GiveBackKeptMatrices(run);
  }
  run->keep = false;
}

// The global stiffness KFF, KPF, KPP of the run as the stiffness update moves it.
GlobalMatrixSteps StiffnessMatrixSteps(NonlinearRun* run) {
  NonlinearRun& u = *run;
  GlobalMatrixSteps steps;
  steps.release = [&u] {
    if (u.keep && !u.kept.kept)
      KeepHeldMatrices(&u);
    else
      FreeGlobalStiffMat(&u.KFF, &u.KPF, &u.KPP);
  };
  steps.assemble = [&u](IterSummaryRecord* iter) {
    const MainWorkArrays& w = u.w;
    if (u.geometric) {
      // The tangent of the iterate: in iteration 1 the converged state, whose prescribed
      // displacements the increment of the combination has not moved yet.
      double* aP;
      allocd1(&aP, u.nP);
      for (int j = 1; j <= u.nP; j++) aP[j] = u.nl.aP[j] - u.inc.deltaP[j];
      CalcPointDispl(0, u.mesh, w.PointDofCodes, w.PointDofNumbers, u.nl.aF, aP, w.PointSpecialCS, w.PointTypes,
                     w.ElemPropIndex, w.PointElemAdjacency, u.Ucur);
      freed1(aP);
      u.s.PointDispl = u.Ucur;
    }
    AssembGlobalStiffMat_NL(&u.nKFF, &u.nKPF, &u.nKPP, u.job, u.OutputControl, iter, u.mesh, &u.KFF, &u.KPF, &u.KPP,
                            &u.w, &u.s);
    if (u.relaxEta > 0.0)
      for (int i = 1; i <= u.nF; i++) u.KFF.vals[i][1] += u.relaxEta * u.relaxD[static_cast<size_t>(i)];
    // A rigid motion that the supports leave free is a null vector of the tangent of the
    // unloaded model; the conjugate gradient does not see it when the loads are in
    // equilibrium.
    if (!u.rigidMotionsChecked && u.r == 0) {
      u.rigidMotionsChecked = true;
      CheckRigidMotionsStopped(u.mesh, &u.w, &u.KFF);
    }
  };
  steps.write = [&u] { WriteGlobalStiffMat(u.nKFF, u.nKPF, u.nKPP, u.nF, u.nP, &u.KFF, &u.KPF, &u.KPP, u.job); };
  steps.hold = [&u] { u.holdPending = true; };
  steps.read = [&u](int64_t n[3]) {
    // Strategy 4 takes the stiffness the run held at the end of the restart point; without
    // one (the earlier run kept no stiffness into a next combination) the saved first one.
    const bool held = u.mesh->Main.IterativeAlgorithm == 4 && ReadHeldMatrices(u.r, u.job, [&u](FILE* fp) {
      ReadGlobalStiffMatStream(fp, &u.nKFF, &u.nKPF, &u.nKPP, u.nF, u.nP, &u.KFF, &u.KPF, &u.KPP);
    });
    if (!held) ReadGlobalStiffMat(&u.nKFF, &u.nKPF, &u.nKPP, u.nF, u.nP, &u.KFF, &u.KPF, &u.KPP, u.job);
    n[0] = u.nKFF;
    n[1] = u.nKPF;
    n[2] = u.nKPP;
  };
  steps.solved = [&u] { return &u.KFF; };
  return steps;
}

// Iterate, first part: the tangent of the iteration (assembled, read or kept).
void UpdateStiffness(NonlinearRun* run) {
  run->s.Iteration = run->it;
  // A later part moves as combination r + 2 would: neither combination 1 nor r + 1.
  const int c = run->laterPart ? run->r + 2 : run->c;
  StiffnessMoves moves = StiffnessMovesOf(c, run->r, run->it, run->mesh->Main.IterativeAlgorithm);
  if (run->rebuild && !moves.update && !moves.read) moves = StiffnessMoves{true, false, false, false};
  run->replaced = UpdateGlobalMatrices(moves, run->solver, run->nF, run->OutputControl, StiffnessMatrixSteps(run),
                                       &run->matrices, run->files.fpEP);
  run->rebuild = false;
}

// Arc length: iteration 1 scales the reference increment to the radius; later ones
// split the correction into the out-of-balance and the reference responses.
void ArcLengthStep(NonlinearRun* run, char* tag, int tagSize) {
  NonlinearWorkArrays& nl = run->nl;
  const MainParameters& m = run->mesh->Main;
  const MainWorkArrays& w = run->w;
  LoadIncrement& inc = run->inc;
  if (run->it == 1) {
    ApplyArcLengthEta(run->c, m.nCombinations, run->nF, run->nP, run->nPoints, &nl.EP, &run->eta, &run->radius,
                      w.PointDofNumbers, run->da, inc.dF, inc.dP, nl.extF, nl.extP, nl.rP, w.PointDofCodes,
                      &run->arcControl, run->daPrev);
    return;
  }
  copyd1(run->daI, run->da, run->nF);
  if (run->referenceNeeded || run->replaced) {
    run->referenceNeeded = false;
    copyd1(run->daII, inc.dF, run->nF);
    StepSummaryRecord reference2;
    ResetStepSummaryRecord(&reference2);
    IterationHistoryTag("_AL2_", run->c, run->it, run->last, m.MaxIterations, tag, tagSize);
    SolveLinearSystem(&run->matrices.solverStep, m.PrecondResidualDecay, run->job, tag, run->OutputControl, &run->KFF,
                      run->daII, &reference2, true);
  }
  const double etaBefore = run->eta;
  CalcArcLengthData(run->c, m.nCombinations, run->it, run->nF, run->nP, &nl.EP, &run->radius, &run->eta,
                    w.PointDofNumbers, run->daPath, run->daII, run->da, run->daI, inc.dF, inc.dP, nl.extF, nl.extP,
                    nl.rP, w.PointDofCodes, &run->arcControl);
  run->etaStep = run->eta - etaBefore;
}

// The scales the convergence norms of the iterate measure against.
ConvergenceScale ScaleOf(const NonlinearWorkArrays& nl) {
  return ConvergenceScale{nl.aF, nl.aP, nl.fIntF, nl.fIntP, nl.forceScale2};
}

// Iterate, second part: the correction of the iteration, KFF da = rF - KPF^T deltaP.
void SolveIteration(NonlinearRun* run) {
  const MainParameters& m = run->mesh->Main;
  SubtractSparseMatTransVecProduct(run->nF, run->nP, run->KPF.count, run->KPF.cols, run->inc.deltaP, run->nl.rF,
                                   run->KPF.vals);
  copyd1(run->da, run->nl.rF, run->nF);
  ResetStepSummaryRecord(&run->step);
  char tag[64];
  IterationHistoryTag(run->arcPhase && run->it > 1 ? "_AL1_" : "_", run->c, run->it, run->last, m.MaxIterations, tag,
                      static_cast<int>(sizeof tag));
  // An indefinite tangent the conjugate gradient solves as the elimination does.
  SolveLinearSystem(&run->matrices.solverStep, m.PrecondResidualDecay, run->job, tag, run->OutputControl, &run->KFF,
                    run->da, &run->step, true);
  if (run->it == 1 && !run->firstPush.empty())
    for (int i = 1; i <= run->nF; i++) run->da[i] += run->firstPush[static_cast<size_t>(i)];
  if (run->it == 1 && !run->firstMotion.empty())
    for (int i = 1; i <= run->nF; i++) run->da[i] = run->firstMotion[static_cast<size_t>(i)];
  if (run->arcPhase) {
    ArcLengthStep(run, tag, static_cast<int>(sizeof tag));
  } else if (run->nl.PathBehavior == 1 && !run->transient) {
    if (run->it == 1) ResetSlowModeStretch(&run->stretch);
    StretchSlowMode(run->it, run->nF, run->da, &run->stretch);
  }
}

void EvaluateIterate(NonlinearRun* run);

// Iterate, last part: reactions and displacements updated, the history data restored
// (path-independent) and the residual of the new iterate.
void UpdateIterate(NonlinearRun* run) {
  NonlinearWorkArrays& nl = run->nl;
  const MainWorkArrays& w = run->w;
  const int nF = run->nF, nP = run->nP;
  CalcResidKaMinusF(nP, run->KPF.count, run->KPP.count, run->KPF.cols, run->KPP.cols, run->da, run->inc.deltaP, nl.rP,
                    run->KPF.vals, run->KPP.vals, run->dR);
  Calc_a_FreeMasterSlave(run->mesh, w.PointDofNumbers, run->da, w.PointDofCodes);
  UpdateDisplReact(nF, nP, nl.PathBehavior, nl.aF, run->daComb, run->da, run->dR, nl.R);
  if (run->daPath != run->daComb) addd1(run->daPath, run->da, nF);
  EvaluateIterate(run);
}

// The history and the residual of the iterate as it stands.
void EvaluateIterate(NonlinearRun* run) {
  const WorkArrayFrame work;  // Utot
  NonlinearWorkArrays& nl = run->nl;
  const MainWorkArrays& w = run->w;
  CalcPointDispl(0, run->mesh, w.PointDofCodes, w.PointDofNumbers, run->daComb, run->inc.daP, w.PointSpecialCS,
                 w.PointTypes, w.ElemPropIndex, w.PointElemAdjacency, nl.PointValues);
  double** Utot;
  allocd2(&Utot, run->nPoints, 6);
  CalcPointDispl(0, run->mesh, w.PointDofCodes, w.PointDofNumbers, nl.aF, nl.aP, w.PointSpecialCS, w.PointTypes,
                 w.ElemPropIndex, w.PointElemAdjacency, Utot);
  RestoreIterateHistory(&nl);
  CalcResid(run->OutputControl, run->mesh, &w, &run->s, nl.extF, nl.extP, nl.R, nl.PointValues, Utot, nl.fIntF,
            nl.fIntP, nl.rF, nl.rP);
  freed2(Utot);
  if (run->relaxEta > 0.0)
    for (int i = 1; i <= run->nF; i++)
      nl.rF[i] -= run->relaxEta * run->relaxD[static_cast<size_t>(i)] *
                  (nl.aF[i] - run->relaxAnchor[static_cast<size_t>(i)]);
}

// After iteration 1, which has applied the prescribed displacements of the increment, the
// next iterations go on without them.
void ForgetPrescribedStep(NonlinearRun* run) {
  zerod1(run->inc.deltaP, run->nP);
  if (run->nl.PathBehavior == 2) zerod1(run->inc.daP, run->nP);
}

// Convergence check of the iteration; an unconverged iteration 1 hands over to the next
// without the prescribed displacement, which it has applied.
bool CheckIterationConvergence(NonlinearRun* run) {
  NonlinearWorkArrays& nl = run->nl;
  const MeshData* mesh = run->mesh;
  double norm;
  const ConvergenceScale scale = ScaleOf(nl);
  bool converged = CheckConvergence(run->it, run->nF, run->nP, &run->reference, &norm, mesh, run->da,
                                    run->inc.deltaP, nl.extF, nl.extP, nl.R, nl.rF, nl.rP, scale);
  // Iterations from a state pushed off its path measure their corrections against the
  // combination's own first correction, not against the first from the pushed state.
  if (run->it == 1 && run->referenceFloor > run->reference) {
    norm = NormAgainst(mesh, norm, run->reference, run->referenceFloor);
    run->reference = run->referenceFloor;
    converged = norm < mesh->Main.Tolerance;
  }
  ReportIterationNorm(norm, &run->step, run->files.fpEP);
  // A cut correction is no measure of convergence: the next full one is. Nor is one that
  // did not see the forces of held branches changed before it.
  if (run->cut || run->heldBranchesChanged) converged = false;
  // A stiffness with the shear terms of turning axes positive may hold a mode that the
  // law leaves free: a small correction there is no balance. The forces must be too.
  auto forceNorm = [&] { return ForceNorm(run->nF, run->nP, nl.extF, nl.extP, nl.R, nl.rF, nl.rP, scale); };
  if (converged && run->positiveTurning && !(forceNorm() < mesh->Main.Tolerance)) converged = false;
  // A part's own first correction shrinks with the part, and with it the accuracy that its
  // norm asks: at the limit, the accuracy asked of the whole combination is enough. So is
  // the balance of forces to the tolerance, where the corrections still creep along a mode
  // that the softening points leave with next to no stiffness (their strains settled by
  // a force far below the rounding of the model's own).
  if (!converged && !run->cut && !run->heldBranchesChanged && run->wholeReference > 0.0 &&
      run->it == mesh->Main.MaxIterations) {
    const double whole = NormAgainst(mesh, norm, run->reference, run->wholeReference);
    if (whole < mesh->Main.Tolerance) {
      std::printf("Residual norm against the whole combination = %20.12le: the part is converged\n", whole);
      converged = true;
    } else if (const double force = forceNorm(); force < mesh->Main.Tolerance) {
      std::printf("Out-of-balance force against the model's largest = %20.12le: the part is converged\n", force);
      converged = true;
    }
  }
  if (run->it == 1) {
    run->forces.clear();
    run->norms.clear();
  }
  run->forces.push_back(std::sqrt(SquaredNorm(nl.rF, run->nF)));
  run->norms.push_back(norm);
  // The first arc-length combination of a constant radius sets its radius in iteration 2.
  const bool ignored =
      run->arc && mesh->ArcLength.ConstantRadius == 1 && run->c == mesh->Main.nCombinations && run->it == 1;
  if (converged && !ignored && !FaultProbed(FaultSite::kConvergence)) return true;
  if (run->it == 1) ForgetPrescribedStep(run);
  return false;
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
void ShutDownRun(NonlinearRun* run) {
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

// A converged state that takes a point across (most of) its softening branch in one step
// may be one that no path of smaller steps reaches: past the peak the equilibrium of a
// softening structure is not unique, and Newton's method may settle on a far branch (a
// net section softened to nothing, a band crushed on one side and open on the other)
// rather than on the one the loading follows. Such a step is divided as a failed one;
// a point that still crosses its branch in the smallest part snaps through there. A
// healthy path moves a point along its branch over several steps: the guard leaves its
// converged states as they are.
constexpr double kJumpSpan = 0.9;

struct SofteningJump {
  int element = 0, point = 0, layer = 0;  // layer: of a layered shell (0 for other elements)
  double span = 0.0;                      // share of the branch crossed
  std::string Where() const { return PointPlace(element, point, layer); }
};

// Calls watch(element, point, layer, code, number, record) for every point of a
// single-material element and every layer at a point of a layered shell that keeps a
// record of a watched softening kind.
template <class Watch>
void ForEachSofteningPoint(const NonlinearRun& run, Watch watch) {
  const MeshData* mesh = run.mesh;
  const NonlinearWorkArrays& nl = run.nl;
  const auto visit = [&](int e, int k, int layer, int code, int number, int record) {
    if (record != 0 && SofteningSpanWatched(code)) watch(e, k, layer, code, number, record);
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
}

// The point whose branch the step (from the converged history to the current one)
// crossed the most of.
SofteningJump LargestSofteningSpan(const NonlinearRun& run) {
  SofteningJump j;
  ForEachSofteningPoint(run, [&](int e, int k, int layer, int code, int number, int record) {
    const double span = SofteningSpanOfStep(code, MaterialOf(run.mesh, code, number), &run.nl.Table, record);
    if (span > j.span) j = SofteningJump{e, k, layer, span};
  });
  return j;
}

// The first softening point whose step records meet `step` (element 0: none).
using StepTest = bool (*)(int code, const MaterialRecord& m, const NLMM_HD* hd, int record);
SofteningJump FirstPointWhose(const NonlinearRun& run, StepTest step) {
  SofteningJump j;
  ForEachSofteningPoint(run, [&](int e, int k, int layer, int code, int number, int record) {
    if (j.element == 0 && step(code, MaterialOf(run.mesh, code, number), &run.nl.Table, record))
      j = SofteningJump{e, k, layer, 1.0};
  });
  return j;
}

// The first point that the step took past the peak of a branch it had not passed.
SofteningJump NewPeakPassed(const NonlinearRun& run) { return FirstPointWhose(run, BranchPeakPassedInStep); }

// Passes of inverse iteration that turn the motion of a negative pivot into the unstable
// motion of the structure.
constexpr int kUnstableModeSteps = 6;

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
int UnstableEquation(NonlinearRun* run, int* negatives = nullptr) {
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
void NoteUnstableState(NonlinearRun* run, int eq, bool part = false) {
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
SofteningJump CrushedOpenCrack(const NonlinearRun& run) { return FirstPointWhose(run, OpenCrackCrushedInStep); }

const char* UndividedBecause(const NonlinearRun& run);

// The arc-length constraint is the radius: no displacement or relative displacement control.
bool RadiusConstraint(const NonlinearRun& run) {
  const ArcLengthParameters& al = run.mesh->ArcLength;
  return al.Displ.Active != 1 && al.RelDispl.Active != 1;
}

// Smallest share of a correction the line search takes.
constexpr double kSmallestCorrectionShare = 1.0 / 16.0;

// A line search on the correction of iteration it >= 2, after the iterate has been
// evaluated at the full correction: where the out-of-balance force at the free dofs has
// grown above that of the iterate before, the correction is halved (the iterate evaluated
// again from the converged records) until it falls, down to 1/16. Newton's method on a
// response that flattens out (the stresses of a point whose principal strains are nearly
// equal, their axes swinging with the shear strain) overshoots and may cycle between two
// iterates for good; part of the correction lands between them. Under a displacement or
// relative displacement control the correction keeps the controlled displacement, and so
// does any share of it: its change of the load factor and the loads is cut with it.
// Returns the share kept; da then holds the correction taken.
double CutCorrection(NonlinearRun* run) {
  const int nF = run->nF, nP = run->nP;
  if (run->it < 2 || run->forces.empty() || run->nl.PathBehavior != 1) return 1.0;
  if (run->arcPhase && RadiusConstraint(*run)) InternalError(__FILE__, __LINE__);
  const double before = run->forces.back();
  double now = std::sqrt(SquaredNorm(run->nl.rF, nF));
  if (!(now > before)) return 1.0;
  std::vector<double> full(static_cast<size_t>(nF) + 1);
  for (int i = 1; i <= nF; i++) full[static_cast<size_t>(i)] = run->da[i];
  double share = 1.0;
  while (now > before && share > kSmallestCorrectionShare) {
    const double next = 0.5 * share;
    for (int i = 1; i <= nF; i++) run->da[i] = (next - share) * full[static_cast<size_t>(i)];
    if (run->arcPhase) {
      const double deta = (next - share) * run->etaStep;
      run->eta += deta;
      for (int i = 1; i <= nF; i++) run->nl.extF[i] += deta * run->inc.dF[i];
      for (int j = 1; j <= nP; j++) run->nl.extP[j] += deta * run->inc.dP[j];
    }
    UpdateIterate(run);
    share = next;
    now = std::sqrt(SquaredNorm(run->nl.rF, nF));
  }
  for (int i = 1; i <= nF; i++) run->da[i] = share * full[static_cast<size_t>(i)];
  std::printf("Iteration %d: the out-of-balance force grew, the correction is cut to %g of it\n", run->it, share);
  return share;
}

// Newton-Raphson iterations of the combination, or of a part of it, from iteration 1;
// false when the iteration limit passes or an iterate fails (an element inverted, a
// material return that does not converge, a singular local or global system): `failure`
// then holds the words of the fault, empty at the limit. A failed iterate leaves no record in
// <job>_ep.bin and is not counted in `iterations`, which counts every other one. An
// attempt that fails leaves the held matrices as it found them (strategies 2 and 4).
bool IterateToConvergence(NonlinearRun* run, int* iterations, IterateFailure* failure) {
  const int maxIterations = run->mesh->Main.MaxIterations;
  *failure = IterateFailure{};
  run->startTangentFailed = false;
  run->jumped = false;
  run->refused.clear();
  run->refusedHeld = false;
  run->reference = 0.0;
  IterateFaultScope scope;
  // Softening points whose branch flips between iterates are held on one branch for the
  // rest of the attempt, where the iterates restart from the converged records.
  const bool holds = UndividedBecause(*run) == nullptr;
  struct HoldScope {
    NonlinearRun* run;
    HoldScope(NonlinearRun* r, bool open) : run(r) {
      run->flipped = false;
      run->heldBranchesChanged = false;
      if (open) OpenBranchHolds(run->holding, run->holdReversals, false, run->positiveTurning);
    }
    ~HoldScope() {
      run->flipped = LateBranchFlips();
      CloseBranchHolds();
    }
  } holdScope(run, holds);
  for (run->it = 1; run->it <= maxIterations; run->it++) {
    FaultProbed(FaultSite::kIterate, run->c, run->it);
    const int64_t records = TellFile(run->files.fpEP);
    bool assembling = true, solving = false;
    run->cut = false;
    try {
      UpdateStiffness(run);
      assembling = false;
      solving = true;
      SolveIteration(run);
      solving = false;
      UpdateIterate(run);
      if (run->damping) run->cut = CutCorrection(run) < 1.0;
    } catch (IterateFailure& f) {
      std::printf("Iteration %d failed:%s%s\n", run->it, f.context.c_str(), f.message.c_str());
      *failure = std::move(f);
      SeekFile(run->files.fpEP, records);
      // The matrices of a broken assembly are held (to be released) but not used.
      if (assembling) {
        run->matrices.held = true;
        run->rebuild = true;
      }
      run->startTangentFailed = run->it == 1 && (assembling || solving);
      EndAttempt(run, false);
      return false;
    }
    (*iterations)++;
    const bool converged = CheckIterationConvergence(run);
    run->heldBranchesChanged = false;
    if (converged) {
      if (holds) {
        std::string where;
        int held = CheckBranchHolds(&where);
        if (held >= 0 && FaultProbed(FaultSite::kHeldBranch, run->c)) held = -1;
        if (held > 0) {
          std::printf("Iteration %d converged with held softening branches on the other side of their\n"
                      "kinks: they change branch, the iterations go on\n",
                      run->it);
          if (run->it == 1) ForgetPrescribedStep(run);
          run->heldBranchesChanged = true;
          continue;
        }
        if (held < 0) {
          std::printf("Iteration %d converged with a held softening branch the law does not take:%s;\n"
                      "the step is refused and divided\n",
                      run->it, where.c_str());
          run->refused = "with a held softening branch the law does not take";
          if (!where.empty()) run->refused += ":\n" + where.substr(1);
          run->refusedHeld = true;
          EndAttempt(run, false);
          return false;
        }
      }
      if (run->crushGuard) {
        const SofteningJump c = CrushedOpenCrack(*run);
        if (c.element != 0) {
          std::printf("Iteration %d converged on a state that crushes an open crack:%s went from\n"
                      "tension past its cracking strain to past its compressive peak at once; the step\n"
                      "is refused and divided\n",
                      run->it, c.Where().c_str());
          run->refused = "on a state that crushes an open crack:\n" + c.Where().substr(1) +
                         " went from tension past its cracking strain to past its\ncompressive peak at once";
          EndAttempt(run, false);
          return false;
        }
      }
      if (run->jumpGuard) {
        const SofteningJump j = LargestSofteningSpan(*run);
        if (j.span >= kJumpSpan) {
          std::printf("Iteration %d converged on a jump:%s crossed %.3g of its\n"
                      "softening branch at once; the step is refused and divided\n",
                      run->it, j.Where().c_str(), j.span);
          run->jumped = true;
          if (run->keepJump && run->jumpAF.empty()) {
            run->jumpAF.assign(run->nl.aF, run->nl.aF + run->nF + 1);
            run->jumpComb.assign(run->daComb, run->daComb + run->nF + 1);
            run->jumpR.assign(run->nl.R, run->nl.R + run->nP + 1);
          }
          EndAttempt(run, false);
          return false;
        }
      }
      EndAttempt(run, true);
      return true;
    }
  }
  EndAttempt(run, false);
  return false;
}

// The element that decides where the points of a step that is not stable open: of the
// elements whose points the step took past a peak, the first that holds the point where
// the motion of the negative pivot is largest, else the first of them.
int BranchElement(const NonlinearRun& run, int eq) {
  int point = 0, dof = 0;
  EquationPointDof(&run.w, eq, &point, &dof);
  int first = 0, holding = 0;
  ForEachSofteningPoint(run, [&](int e, int, int layer, int code, int number, int record) {
    if (holding != 0 || layer != 0 || TensileStrengthLoweredAt(e) ||
        !BranchPeakPassedInStep(code, MaterialOf(run.mesh, code, number), &run.nl.Table, record))
      return;
    if (first == 0) first = e;
    const int32_t* nodes = run.mesh->ElemNodes[e];
    for (int n = 1; n <= run.mesh->ElemNodeCount[e]; n++)
      if (nodes[n] == point) holding = e;
  });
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
bool LowerForUnstableState(NonlinearRun* run, int* unstable = nullptr) {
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

// Largest magnitude of v[1..n] (0 for n = 0).
double LargestMagnitude(const double* v, int n) {
  double m = 0.0;
  for (int i = 1; i <= n; i++) m = std::fmax(m, std::fabs(v[i]));
  return m;
}

// The collapse of the structure in combination c: where the run stands, the last converged
// state and the load-case factors there (under arc length the load factor of the reference
// increment decides the loads: no factors).
PathEndFacts CollapseFacts(const NonlinearRun& run) {
  PathEndFacts end;
  end.end = PathEnd::kCollapse;
  end.combination = run.c;
  end.share = run.shareDone;
  if (!run.arcPhase)
    end.factors = FactorsAtShare(run.set.comb, run.mesh->Main.nLoadCases, run.c, run.shareDone);
  return end;
}

// Where the prescribed displacements of the combination move one point alone, and that
// point belongs to plane or solid elements of a law that softens, the words that name it: under a point the
// stresses of such elements have no bound (they grow as the mesh is refined), and the
// cracks and the crushing it starts there, or the concrete it leaves without support
// around the crack it opens, may end the path of the model where the structure goes on.
// Empty otherwise.
std::string SingleLoadedPointNote(const NonlinearRun& run) {
  const MeshData* mesh = run.mesh;
  const MainWorkArrays& w = run.w;
  int point = 0, dof = 0;
  for (int p = 1; p <= mesh->nPoints; p++)
    for (int d = 1; d <= 6; d++) {
      if (w.PointDofCodes[p][d] != 'P') continue;
      const int e = w.PointDofNumbers[p][d];
      if (e < 1 || e > run.nP || run.inc.daP[e] == 0.0) continue;
      if (point != 0 && point != p) return "";
      point = p;
      dof = d;
    }
  if (point == 0) return "";
  const PointList& adj = w.PointElemAdjacency[point];
  // Plane or solid elements of a law that cracks or crushes meet at the point (elastic or
  // steel ones around it are a plate that spreads the load).
  bool continuum = false;
  for (int i = 1; i <= adj.count; i++) {
    const int prop = w.ElemPropIndex[adj.items[i].element];
    if (prop == 0) continue;
    const ElementProperty& ep = mesh->ElemProps[prop];
    if (!SofteningSpanWatched(ep.MaterialKind)) continue;
    switch (ep.ElementType) {
      case _PLANE_STRESS_TRIANG: case _PLANE_STRESS_QUAD: case _PLANE_STRAIN_TRIANG: case _PLANE_STRAIN_QUAD:
      case _AXIS_TRIANG: case _AXIS_QUAD: case _SOLID_TETRA: case _SOLID_HEXA:
        continuum = true;
        break;
      default: break;
    }
  }
  if (!continuum) return "";
  static const char* const names[] = {"", "u1", "u2", "u3", "r1", "r2", "r3"};
  char text[600];
  std::snprintf(text, sizeof text,
                "The load comes in at one point alone (dof %s of point n. %d is pushed, nothing else\n"
                "moves by a given displacement): under a single point the stresses of plane and solid\n"
                "elements have no bound, and the cracks and the crushing the point starts around it\n"
                "may end the path of the model where the structure goes on. Bring the load in through\n"
                "a plate (elastic elements over a few elements' width, or points tied together) and\n"
                "run again.\n",
                names[dof], point);
  return text;
}

// Plane concrete crushed past its compressive peak in the state reached: its compression
// curve falls alike in elements of any size, so the crushing gathers in one row of
// elements and spends little, and the member's load falls abruptly. Named where the run
// stops; empty where no point of a plane element crushed, or where the load comes in at a
// single point (whose note names the crushing around it).
std::string CrushingNote(const NonlinearRun& run) {
  if (!SingleLoadedPointNote(run).empty()) return "";
  int count = 0, spalled = 0;
  SofteningJump worst;
  ForEachSofteningPoint(run, [&](int e, int k, int layer, int code, int number, int record) {
    if (layer != 0) return;
    bool gone = false;
    const double ratio = CrushedPastPeak(code, MaterialOf(run.mesh, code, number), &run.nl.Table, record, &gone);
    if (!(ratio > 1.0)) return;
    count++;
    if (gone) spalled++;
    if (ratio > worst.span) worst = SofteningJump{e, k, 0, ratio};
  });
  if (count == 0) return "";
  char text[1400];
  std::snprintf(text, sizeof text,
                "Concrete crushes in the state reached: %d point%s of plane elements past the compressive\n"
                "peak, the furthest at%s (%.3g times the strain of the\n"
                "peak). Past its peak the compression curve of the concrete falls alike in every element,\n"
                "whatever its size: the crushing gathers in one row or column of elements and spends the\n"
                "less the smaller they are, and a member that crushes drops its load abruptly; under\n"
                "prescribed displacements its path may snap back there. The path past the crushing depends\n"
                "on the size of the elements that crush, not on the concrete alone.\n",
                count, count == 1 ? "" : "s", worst.Where().c_str(), worst.span);
  // Spalled concrete is the end of the law: pressed further it carries nothing.
  if (spalled > 0) {
    char end[400];
    const bool one = spalled == 1;
    std::snprintf(end, sizeof end,
                  "%d of them ha%s passed the end of the compression curve (spalled): pressed further\n"
                  "%s nothing, and where nothing else holds the points beside %s the path of\n"
                  "the model ends there.\n",
                  spalled, one ? "s" : "ve", one ? "it carries" : "they carry", one ? "it" : "them");
    return std::string(text) + end;
  }
  return text;
}

// Where a combination divided down to its smallest part still fails: under prescribed
// displacements alone, no equilibrium state was found near the last converged one, which
// is where the structure snaps back (its load and the displacement of its loaded points
// must fall together to follow its path), where the model's own stiffness against a
// mode vanishes (a limit point that no control passes: loaded points free to move apart
// over a crack), or where the iterations cannot settle points that switch branch (the
// arc-length control tells the snap-back from the other two), and a single pushed point
// of plane or solid elements of a softening law is named. Under loads, where the smallest
// part adds a sliver of the load already carried and the iterations reached their limit or
// ran away (not a point whose own iterations failed at a sound strain, nor iterations
// that balanced the forces to the tolerance), the load-controlled path has a limit point
// there (a peak of the load: the collapse, or a local peak as at cracking), which smaller
// steps do not pass. Elsewhere, at the iteration limit, an out-of-balance force that did
// not fall in the iterations and stands along the load is a load beyond what the structure
// carries. A matrix that the solver refused (a dof named: no pivot, or a direction of no
// positive curvature) is the cause its words give. False where the failure points at none
// of these.
bool DivisionEnd(const NonlinearRun& run, const IterateFailure& f, PathEndFacts* end) {
  if (f.equation > 0) return false;
  const bool limit = f.message.empty();
  const double forces = std::fmax(LargestMagnitude(run.inc.dF, run.nF), LargestMagnitude(run.inc.dP, run.nP));
  const double scale = std::fmax(LargestMagnitude(run.nl.extF, run.nF), LargestMagnitude(run.nl.fIntP, run.nP));
  if (LargestMagnitude(run.inc.daP, run.nP) > 0.0 && !(forces > 1e-12 * scale)) {
    *end = PathEndFacts{};
    end->end = PathEnd::kSnapBack;
    end->shown = SingleLoadedPointNote(run);
    if (end->shown.empty()) end->shown = CrushingNote(run);
    return true;
  }
  // The out-of-balance force of the later half of the iterations against that of the
  // earlier half, and the angle of the last one to the load increment; a force at the
  // rounding of the internal forces stands along nothing.
  bool alongLoad = false;
  if (limit && run.forces.size() >= 2) {
    const size_t half = run.forces.size() / 2;
    double early = HUGE_VAL, late = HUGE_VAL;
    for (size_t k = 0; k < run.forces.size(); k++) {
      double& least = k < half ? early : late;
      least = std::fmin(least, run.forces[k]);
    }
    double along = 0.0, load = 0.0;
    for (int i = 1; i <= run.nF; i++) {
      along += run.nl.rF[i] * run.inc.dF[i];
      load += run.inc.dF[i] * run.inc.dF[i];
    }
    const double last = run.forces.back();
    const NonlinearWorkArrays& nl = run.nl;
    const bool rounding = OutOfBalanceAtRounding(run.nF, run.nP, nl.extF, nl.extP, nl.R, nl.rF, ScaleOf(nl));
    alongLoad = !rounding && late >= 0.5 * early && last > 0.0 && load > 0.0 &&
                along >= 0.5 * last * std::sqrt(load);
  }
  // Iterations that balanced the forces to the tolerance were refused on another count:
  // they did not stall at a peak of the load.
  const bool balanced = !run.forces.empty() && run.forces.back() <= run.mesh->Main.Tolerance * scale;
  if (run.arcPhase && ((limit && !balanced) || f.runaway)) {
    // No load-controlled path: the control's step found no state.
    *end = CollapseFacts(run);
    end->end = PathEnd::kArcLengthEnd;
    return true;
  }
  if (forces > 0.0 && forces / 1024.0 <= 0.01 * scale && ((limit && !balanced) || f.runaway)) {
    *end = CollapseFacts(run);
    end->end = PathEnd::kLimitPoint;
    if (alongLoad) end->shown = "The out-of-balance force did not fall in the iterations and stands along the load.\n";
    end->fallThrough = run.fallThrough;
    if (run.lastPartFrom > 0.0 && run.firstPartCompliance > 0.0 &&
        run.lastPartCompliance > run.firstPartCompliance) {
      char text[400];
      std::snprintf(text, sizeof text,
                    "Before it the path flattened: the last converged part of the combination (from %.6g to\n"
                    "%.6g of its increment) moved the structure %.3g times as much per unit of load as its\n"
                    "first part (to %.6g).\n",
                    run.lastPartFrom, run.lastPartTo, run.lastPartCompliance / run.firstPartCompliance,
                    run.firstPartTo);
      end->flattened = text;
    }
    return true;
  }
  if (!alongLoad) return false;
  *end = CollapseFacts(run);
  return true;
}


// Where the division of a combination that applies loads runs out on a tangent the solver
// refused, with the motion that nothing holds there (or that the near-singular matrix
// amplifies the most), the load's work on that motion tells
// a mechanism the load drives (its collapse) from one it leaves alone (an element cracked
// through in a corner, or a motion of a symmetric structure whose works cancel under a
// symmetric load): the loaded dofs move in it, and their works do not cancel. Under a
// load that drives it no state near the last converged one is in equilibrium.
bool MechanismUnderLoad(const NonlinearRun& run, const IterateFailure& f) {
  const std::vector<double>& y = f.motion;
  const int nF = run.nF;
  if (run.arcPhase || static_cast<int>(y.size()) != nF + 1 ||
      LargestMagnitude(run.inc.daP, run.nP) > 0.0)
    return false;
  const double* dF = run.inc.dF;
  double work = 0.0, absolute = 0.0, loads = 0.0, largest = 0.0;
  for (int i = 1; i <= nF; i++) {
    const double yi = y[static_cast<size_t>(i)];
    work += dF[i] * yi;
    absolute += std::fabs(dF[i] * yi);
    loads += std::fabs(dF[i]);
    largest = std::fmax(largest, std::fabs(yi));
  }
  return absolute > 1e-8 * loads * largest && std::fabs(work) >= 0.5 * absolute;
}

// An attempt at the iteration limit whose force norm fell by orders of magnitude and then
// stood, far below any accuracy a structure asks (kRoundingNorm), scattered from one
// iterate to the next as noise does (rising and falling in turn over a spread of a tenth
// of its size or more, where a load the structure cannot carry leaves a norm that drifts
// smoothly or stands still), stands at the rounding of the model's own forces: the
// internal forces summed from its elements carry an error of their own, which in a thin
// shell of large membrane forces reaches 1e-9 of the largest, and no further iteration
// and no smaller step lowers it. Noise stays within a band above the least norm
// (kRoundingBand); norms that climb from it by orders, slowly or by leaps (a softening
// member whose iterations run away from a state near its peak), are a divergence, which a
// smaller step may cure. The tolerance lies below what rounding allows: the run stops at
// once and says which accuracy it reached.
constexpr double kRoundingNorm = 1e-6;
constexpr double kRoundingBand = 20.0;
bool RoundingFloor(const NonlinearRun& run, const IterateFailure& f, PathEndFacts* end) {
  const std::vector<double>& n = run.norms;
  if (!f.message.empty() || run.damping || run.mesh->Main.ConvergenceCriterion != 2 || n.size() < 6) return false;
  const size_t half = n.size() / 2;
  double early = HUGE_VAL, late = HUGE_VAL, largest = 0.0, lateLargest = 0.0;
  for (size_t k = 0; k < n.size(); k++) {
    if (!std::isfinite(n[k])) return false;
    double& least = k < half ? early : late;
    least = std::fmin(least, n[k]);
    largest = std::fmax(largest, n[k]);
    if (k >= half) lateLargest = std::fmax(lateLargest, n[k]);
  }
  const double reached = std::fmin(early, late);
  if (!(late >= 0.5 * early && reached <= kRoundingNorm && reached >= run.mesh->Main.Tolerance &&
        largest >= 1e3 * reached && lateLargest <= kRoundingBand * reached))
    return false;
  // Noise: turns, a spread, and no drift between the two halves of the later iterations.
  int turns = 0;
  for (size_t k = half + 2; k < n.size(); k++)
    if ((n[k] - n[k - 1]) * (n[k - 1] - n[k - 2]) < 0.0) turns++;
  const size_t mid = half + (n.size() - half) / 2;
  double first = 0.0, second = 0.0;
  for (size_t k = half; k < n.size(); k++) (k < mid ? first : second) += n[k];
  first /= static_cast<double>(mid - half);
  second /= static_cast<double>(n.size() - mid);
  const double spread = lateLargest - late;
  if (!(3 * turns >= static_cast<int>(n.size() - half) - 2 && spread >= 0.1 * lateLargest &&
        std::fabs(second - first) <= 0.5 * spread))
    return false;
  *end = PathEndFacts{};
  end->end = PathEnd::kRoundingFloor;
  end->combination = run.c;
  end->share = run.shareDone;
  if (!run.arcPhase) end->factors = FactorsAtShare(run.set.comb, run.mesh->Main.nLoadCases, run.c, run.shareDone);
  end->criterion = run.mesh->Main.ConvergenceCriterion;
  end->tolerance = run.mesh->Main.Tolerance;
  end->reached = reached;
  end->standing = lateLargest;
  return true;
}


// The words of a division's end, or empty; at a limit point of the load-controlled path
// the iterate's note that its step is far too large is left out of *f (the step was a
// sliver of the load carried, not the cause).
std::string ExhaustedDivisionAdvice(const NonlinearRun& run, IterateFailure* f) {
  PathEndFacts end;
  if (!DivisionEnd(run, *f, &end)) return "";
  if (end.end == PathEnd::kLimitPoint) {
    const size_t note = f->stepNote.empty() ? std::string::npos : f->message.rfind(f->stepNote);
    if (note != std::string::npos) f->message.erase(note, f->stepNote.size());
    f->stepNote.clear();
  }
  return PathEndWords(end);
}

// The stop after a fault of an iterate: its context and words, then `lines` (ending in a
// full stop) and the stop. <job>_ep.bin ends with the last whole iteration.
// A dof that the tangent of a loaded state leaves free where the stiffness of the unloaded
// model held it (the run got past that first tangent, or a restart repeats a run that did):
// its elements' laws have lost their stiffness there, not its supports. The solver's words
// that nothing holds the dof are replaced by that.
std::string FaultWords(const NonlinearRun& run, const IterateFailure& f) {
  const bool unloaded = run.c == 1 && run.r == 0 && !run.laterPart && run.it <= 1;
  const std::string unheld = f.equation > 0 ? UnheldEquationNote(&run.w, f.equation) : "";
  const size_t at = unheld.empty() ? std::string::npos : f.message.find(unheld);
  if (unloaded || at == std::string::npos) return f.message;
  std::string text = "\nIt is " + EquationDofText(&run.w, f.equation) +
                     ", which the supports and links of the unloaded model hold:\n"
                     "the laws of the elements around it have lost their stiffness in the state reached\n"
                     "(points that flow without hardening, a perfectly plastic law at its limit, or that\n"
                     "have softened away or gone slack).";
  if (run.nl.PathBehavior == 2)
    text += "\nUnder PATH_BEHAVIOR _DEPENDENT a point that flowed in the last iterate, however\n"
            "little, takes the tangent of its next flow from there, along which a perfectly plastic\n"
            "law has no stiffness; _INDEPENDENT takes the tangent of the whole step from the last\n"
            "converged state.";
  return std::string(f.message).replace(at, unheld.size(), text);
}

[[noreturn]] void StopAfterFault(const NonlinearRun& run, const IterateFailure& f, const std::string& lines) {
  CloseFileTruncated(run.files.fpEP);
  std::fflush(stdout);
  std::fputs(f.context.c_str(), stderr);
  errexit((FaultWords(run, f) + "\n" + lines + "\nExecution cannot proceed.").c_str(), 0);
}

// Where the run went on from states that were not stable, a stop may be the end of the
// path they lie on: a path the smallest imperfection leaves (empty: none such).
std::string UnstablePathNote(const NonlinearRun& run) {
  if (run.unstableFirst == 0) return "";
  const std::string which =
      run.unstableFirst == run.unstableLast
          ? "Combination " + std::to_string(run.unstableFirst) +
                " converged on a state that was not stable (" +
                (run.unstableParts ? "in parts of it,\nthe motion" : "the warning above,\nthe motion")
          : "Combinations " + std::to_string(run.unstableFirst) + " to " + std::to_string(run.unstableLast) +
                " converged on states that were not stable (" +
                (run.unstableParts ? "some in parts of\nthem, the last motion"
                                   : "the warnings above,\nthe last motion");
  return which + " largest at " + run.unstableDof +
         "), and the run went on along that path.\nA real structure leaves it, and it may end here: "
         "where the model and its loads are\nsymmetric, make the model slightly unsymmetric, or tie the "
         "points on its axis to hold\nit on the symmetric path.\n";
}

// The notes that end the words of a stop (lines ending in a newline): the crushing of the
// state reached unless `shown` (words already given) names it, and the unstable path the
// run went on along.
std::string StopNotes(const NonlinearRun& run, const std::string& shown) {
  std::string crushing = CrushingNote(run);
  if (!crushing.empty() && shown.find(crushing) != std::string::npos) crushing.clear();
  return crushing + UnstablePathNote(run);
}

// The end of a division whose last part converged on a state that was refused: not the
// iteration limit, but no state of the law (or none that does not crush an open crack)
// near the last converged one. A point held on either branch that settles on the side of
// the other softens faster than the material around it can follow.
[[noreturn]] void RefusedStateStop(const NonlinearRun& run, const char* why, const std::string& advice) {
  NewtonStopHead(run.c, run.files.fpEP);
  std::string text = "Combination " + std::to_string(run.c) + ": " + why + ".\nIts last part converged " +
                     run.refused + ".\n";
  if (run.refusedHeld)
    text +=
        SingleLoadedPointNote(run) +
        "Held on either branch the point settles on the side of its kink that belongs to the\n"
        "other: no state of the law lies near the last converged one, the mark of a point that\n"
        "softens faster than the material around it can follow. Try other steps or more\n"
        "iterations; past a peak, the arc-length control (ARC_LENGTH) of an opening that keeps\n"
        "growing, in two or three sizes of its step; on quadratic elements, a crack band\n"
        "narrower than the element.\n";
  else
    text += !advice.empty() ? advice
                            : "Apply the load in other steps, or follow the path with the arc-length control\n"
                              "(ARC_LENGTH).\n";
  text += StopNotes(run, text);
  std::fputs(text.c_str(), stderr);
  errexit("Execution cannot proceed.", 0);
}

// The end of a run that cannot go past a failed combination: at the iteration limit the
// limit's message; after a fault of an iterate its words, then the combination and why no
// smaller step is left, and `advice` (lines ending in a newline) where it says what the
// failure points at; at the limit without it, a material that softens faster than the
// structure can follow. <job>_ep.bin ends with the last whole iteration.
[[noreturn]] void CombinationFailed(const NonlinearRun& run, const IterateFailure& f, const char* why,
                                    const std::string& advice = "") {
  if (f.message.empty() && !run.refused.empty()) RefusedStateStop(run, why, advice);
  if (f.message.empty()) {
    // Where the last iterate is furthest out of balance, the place to look at.
    int worst = 0;
    for (int i = 1; i <= run.nF; i++)
      if (worst == 0 || std::fabs(run.nl.rF[i]) > std::fabs(run.nl.rF[worst])) worst = i;
    std::string note = "Combination " + std::to_string(run.c) + ": " + why + ".\n";
    const std::string dof = worst > 0 ? EquationDofText(&run.w, worst) : "";
    if (!dof.empty()) {
      char line[200];
      std::snprintf(line, sizeof line, "The last iterate is furthest out of balance at %s (force %.6g).\n",
                    dof.c_str(), run.nl.rF[worst]);
      note += line;
    }
    note += !advice.empty() ? advice
                            : "Look there for a material softening faster than the structure around it can\n"
                              "follow, or a part that has lost its hold; or apply the load in smaller steps.\n";
    note += StopNotes(run, note);
    IterationLimitReached(run.c, run.mesh->Main.MaxIterations, run.files.fpEP, note);
  }
  std::string lines = "Combination " + std::to_string(run.c) + ": " + why + ".";
  if (!advice.empty()) lines += "\n" + advice.substr(0, advice.size() - 1);
  const std::string notes = StopNotes(run, lines);
  if (!notes.empty()) lines += "\n" + notes.substr(0, notes.size() - 1);
  StopAfterFault(run, f, lines);
}

// The stop of an attempt that stands at the rounding of the model's forces.
void StopAtRoundingFloor(const NonlinearRun& run, const IterateFailure& f) {
  PathEndFacts end;
  if (RoundingFloor(run, f, &end))
    CombinationFailed(run, f, "its iterations stand at the rounding of the model's forces, above the tolerance",
                      PathEndWords(end));
}

// The stop of an attempt whose tangent failed in iteration 1: that tangent is the one of
// the state the combination (or its part) starts from, and no smaller step changes it.
// In the unloaded model (the run's first combination before any part of it converged) the
// stiffness itself is singular: the stop says what is missing at the dof it names.
[[noreturn]] void StartTangentFailed(const NonlinearRun& run, const IterateFailure& f) {
  const bool unloaded = run.c == 1 && run.r == 0 && !run.laterPart;
  std::string lines = "Combination " + std::to_string(run.c) + ": ";
  if (unloaded) {
    lines += "the stiffness of the unloaded model is singular; no smaller step changes it.";
    if (f.equation > 0) lines += "\n" + MissingHoldText(run.mesh, &run.w, f.equation);
  } else {
    lines += "the tangent stiffness of the state it starts from (the last converged one)\n"
             "is singular or not positive definite; no smaller step changes it.";
  }
  StopAfterFault(run, f, lines);
}

// What the division of a combination works from: the state at its start (displacements,
// reactions and the residual carried into it) and its increment of loads and prescribed
// displacements, with the totals at its end.
struct CombinationStart {
  double *aF, *R, *rF, *rP;  // state and residual carried into the combination
  double *dF, *dP, *daP;     // increment of the combination
  double *extF, *extP, *aP;  // totals at its end
};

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
}

// The whole combination's increment and constraint again, after its parts.
void EndPartIncrements(NonlinearRun* run, const CombinationStart& s) {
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

// Keeps the words of a fall-through refused at the share `to` of the combination's
// increment, the nearest one of the combination.
void NoteFallThrough(NonlinearRun* run, double to, double moved, double had, int where) {
  if (!run->fallThrough.empty() && to >= run->fallThroughTo) return;
  run->fallThroughTo = to;
  const std::vector<std::pair<int, double>> f =
      FactorsAtShare(run->set.comb, run->mesh->Main.nLoadCases, run->c, to);
  std::string loads;
  for (const auto& [lc, factor] : f) {
    char one[80];
    std::snprintf(one, sizeof one, "%sload case %d times %.6g", loads.empty() ? "" : ", ", lc, factor);
    loads += one;
  }
  char text[700];
  std::snprintf(text, sizeof text,
                "Past it the only state found, at %s, lies %.6g further on (%.3g\n"
                "times all the structure had moved, largest at %s): the structure falls\n"
                "through there.\n",
                loads.empty() ? "the combination's loads" : loads.c_str(), moved, moved / had,
                EquationDofText(&run->w, where).c_str());
  run->fallThrough = text;
}

void WarnSnapThrough(const NonlinearRun& run, double from, double to) {
  const SofteningJump j = LargestSofteningSpan(run);
  if (j.span < kJumpSpan) return;
  char msg[1000];
  std::snprintf(msg, sizeof msg,
                "Combination %d, from %.6g to %.6g of its increment:%s crosses\n"
                "%.3g of its softening branch at once, and no smaller part of the combination converges on\n"
                "a state that does not. The point snaps through within the part, and the run goes on from\n"
                "the state it reached, which a slower loading may not reach. Compare a run in smaller\n"
                "steps; where the structure snaps back, follow it with the arc-length control (ARC_LENGTH).",
                run.c, from, to, j.Where().c_str(), j.span);
  warnmsg(msg, 0);
}

// A part that a later pass of the division took from where the plain parts ran out, below
// 1/1024 of the increment, and converged: no state near the last converged one continued
// the path the run was on, and the state reached may lie on another branch of it (a
// symmetric member that bends to one side, a crack pattern that changes). Where the
// motion of that part turns away from the path before it (the converged increment of the
// part before, under the same loads), its cosine below kLeftPathCosine, the run has left
// the path it was on: a warning names the combination, the part, where the motion across the path
// is largest and the softening points that passed a peak in the part.
constexpr double kLeftPathCosine = 0.8;
// The motion of the part just converged: its displacement increment at the free dofs, then
// at the prescribed ones (nF + nP terms, entry 0 unused).
std::vector<double> PartMotion(const NonlinearRun& run) {
  std::vector<double> m(static_cast<size_t>(run.nF + run.nP) + 1, 0.0);
  for (int i = 1; i <= run.nF; i++) m[static_cast<size_t>(i)] = run.nl.aF[i] - run.nl.aFPrev[i];
  for (int j = 1; j <= run.nP; j++) m[static_cast<size_t>(run.nF + j)] = run.inc.daP[j];
  return m;
}
void WarnLeftPath(const NonlinearRun& run, double from, double to, const std::vector<double>& before,
                  const char* pass) {
  const int nF = run.nF;
  const std::vector<double> step = PartMotion(run);
  double along = 0.0, b2 = 0.0, s2 = 0.0;
  for (size_t i = 1; i < step.size(); i++) {
    along += step[i] * before[i];
    b2 += before[i] * before[i];
    s2 += step[i] * step[i];
  }
  if (!(s2 > 0.0) || !(b2 > 0.0)) return;
  const double cosine = along / std::sqrt(b2 * s2);
  if (cosine >= kLeftPathCosine) return;
  // The motion across the path before, and where it is largest.
  int across = 0;
  double largest = 0.0;
  for (int i = 1; i <= nF; i++) {
    const double v = std::fabs(step[static_cast<size_t>(i)] - along / b2 * before[static_cast<size_t>(i)]);
    if (v > largest) {
      largest = v;
      across = i;
    }
  }
  std::string peaks;
  int passed = 0;
  ForEachSofteningPoint(run, [&](int e, int k, int layer, int code, int number, int record) {
    if (!BranchPeakPassedInStep(code, MaterialOf(run.mesh, code, number), &run.nl.Table, record)) return;
    if (++passed <= 4) peaks += PointPlace(e, k, layer);
  });
  char head[600];
  std::snprintf(head, sizeof head,
                "Combination %d: its parts came down to 1/1024 of its increment at %.6g of it without\n"
                "passing it. The part from %.6g to %.6g, taken again %s,\n"
                "converged on a state whose motion turns away from the path before it (the cosine of\n"
                "the two motions is %.3g).\n",
                run.c, from, from, to, pass, cosine);
  std::string text = head;
  text += "The run has left the path it was on for another branch (a symmetric member that bends\n"
          "to one side, a crack pattern that changes), which a loading in other steps may not take.\n";
  if (across > 0) text += "The motion across the path is largest at " + EquationDofText(&run.w, across) + ".\n";
  if (passed > 0)
    text += "Points that passed the peak of their softening in that part (" + std::to_string(passed) + "):" +
            peaks + (passed > 4 ? ", ..." : "") + ".\n";
  text += "Compare a run in other steps; where the model and its loads are symmetric, make it slightly\n"
          "unsymmetric to choose the branch, or follow the path with the arc-length control (ARC_LENGTH).";
  warnmsg(text.c_str(), 0);
}

// The model holds points of a crack law. Past its peak a crack's state is not unique, and the
// state of a whole step from the start may lie on a branch that the loading does not
// follow: such combinations are divided into parts of their own, which follow it.
bool HoldsCracks(const NonlinearRun& run) {
  bool cracks = false;
  ForEachSofteningPoint(run, [&](int, int, int, int code, int, int) { cracks = cracks || SmearedCrackKind(code); });
  return cracks;
}

// The smallest share of its increment in which a combination is approached from its start.
constexpr double kSmallestApproachPart = 1.0 / 16.0;

// A state the approach of a combination has reached: the share of the increment, the
// displacements, the reactions of its internal forces and its out-of-balance forces.
struct ApproachedState {
  double at;
  std::vector<double> aF, R, rF, rP;
};

void KeepApproachedState(const NonlinearRun& run, double at, ApproachedState* k) {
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
bool ApproachCombination(NonlinearRun* run, const CombinationStart& s, int* iterations) {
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
int NextDivisionStage(const NonlinearRun& run, int stage) {
  const bool holds = ModelTakesBranchHolds(run.mesh) || HoldsCracks(run);
  const auto skipped = [&](const DivisionStage& d) {
    if (run.arcPhase && RadiusConstraint(run) && d.damping) return true;
    return !holds && (d.holding || d.positiveTurning);
  };
  int next = stage + 1;
  while (next < kDivisionStageCount && skipped(kDivisionStages[next])) next++;
  return next;
}

bool LeaveUnstableState(NonlinearRun* run, int* iterations, int* unstable, const std::string& what);

// What the words of a stop read of the last failed attempt: its refusal, the forces of its
// iterations, the out-of-balance forces of its last iterate and its prescribed increment
// (the later steps of a relaxation apply none, and the stop tells a displacement-controlled
// end by it).
struct LastFailure {
  std::string refused;
  bool refusedHeld;
  std::vector<double> forces, rF, rP, daP;
};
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

// The words of a limit point that the structure snaps through, up to how it does: under
// prescribed displacements the structure snaps back there, under loads alone the load
// has a peak.
std::string LimitPointHead(const NonlinearRun& run, const CombinationStart& s, double done) {
  const bool prescribed = LargestMagnitude(s.daP, run.nP) > 0.0;
  char text[600];
  std::snprintf(text, sizeof text,
                "Combination %d, from %.6g of its increment: no part of it down to 1/1024 converges on a\n"
                "state near the last one, %sThe structure snaps through there",
                run.c, done,
                prescribed ? "a limit point of the path under its prescribed displacements\n"
                             "(where the structure snaps back). "
                           : "a limit point of its load-controlled path, a peak of the\n"
                             "load (where concrete cracks, or a part snaps through).\n");
  return text;
}

// The words of the control that passes the states a snap-through skips.
const char* LimitPointPassed(const CombinationStart& s, int nP) {
  return LargestMagnitude(s.daP, nP) > 0.0 ? "A slower loading under a control that\nfollows the snap-back (ARC_LENGTH) "
                                           : "A displacement control (or ARC_LENGTH)\n";
}

// At a limit point of the path (below), the state the whole combination converged on at
// its first attempt and that was refused for a jump: a state of equilibrium at the end of
// the combination, far along the path, that the structure may snap through to. It is
// taken where it is stable and crushes no open crack, with a warning; false where there is
// none or it is not taken (the run is then back at the state reached). R0: the reactions
// of the state reached.
bool TakeKeptJump(NonlinearRun* run, const CombinationStart& s, const double* R0, double done) {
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
bool SnapThrough(NonlinearRun* run, const CombinationStart& s, const double* rF0, const double* rP0, const double* R0,
                 double done, const std::vector<double>& lastPart, int* iterations) {
  const int nF = run->nF;
  if (FaultProbed(FaultSite::kSnapThrough, run->c)) return false;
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
                      "reached a stable state at the end of the combination, where%s\n"
                      "has crossed %.3g of its softening branch. %spasses the states between.",
                      where.c_str(), j.element != 0 ? j.Where().c_str() : " no point", j.span,
                      LimitPointPassed(s, run->nP));
        warnmsg((LimitPointHead(*run, s, done) + text).c_str(), 0);
        return true;
      }
      BackToConvergedState(run, run->nl.aFPrev, R0);
    }
  return false;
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

// The state reached at a limit point, kept while the way past it accepts states of its own:
// its converged records, displacements and reactions, and the residual carried.
struct ReachedState {
  NLMM_HD records{};
  std::vector<double> aFPrev, R0, rF0, rP0;
};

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

// Where the jump of a limit point is sought from further along the path: the ends, as
// shares of the combination's increment from its start, of the strides that look for a
// stable state there.
constexpr double kStrideEnds[] = {2.0, 3.0, 5.0};
// The stride's way back to the combination's end: its steps, and how far they are halved.
constexpr double kStrideBackSteps = 8.0, kStrideBackSmallest = 1024.0;

// Under prescribed displacements a limit point whose snap-back the pushes along the
// motion of least stiffness do not pass: the structure moves on from the state reached
// past the combination's end, in one stride (the prescribed displacements carried on to
// kStrideEnds times the increment). Where that converges on a stable state, the path past
// the snap-back is found, and it is followed back toward the combination's end, each state
// from the one before (the records still those of the state reached). Where it reaches
// the end stable, the run takes that state as a snap-through. Where it turns before the
// end (no state of that path lies at the combination's end with the history of the state
// reached), the structure that snaps through overshoots: the run takes the nearest stable
// state of that path, and from it the prescribed displacements back to the combination's
// end (unloading). False where neither is found; the run is then back at the state
// reached, its records and the residual carried (rF0, rP0) and reactions (R0) as they were.
bool StrideThrough(NonlinearRun* run, const CombinationStart& s, double* rF0, double* rP0, double* R0, double done,
                   int* iterations) {
  NonlinearWorkArrays& nl = run->nl;
  const int nF = run->nF, nP = run->nP;
  if (run->arcPhase || !(LargestMagnitude(s.daP, nP) > 0.0) || !StabilityChecked(*run) || !SpringsKeepNoHistory(*run) ||
      FaultProbed(FaultSite::kStrideThrough, run->c))
    return false;
  const bool jumpGuard = run->jumpGuard, crushGuard = run->crushGuard;
  const std::vector<double> before(nl.aF, nl.aF + nF + 1);
  // A stable state that crushes no open crack.
  const auto stable = [&]() {
    int negatives = 0;
    UnstableEquation(run, &negatives);
    return negatives == 0 && CrushedOpenCrack(*run).element == 0;
  };
  const auto motionFromStart = [&]() {
    std::vector<double> m(static_cast<size_t>(nF) + 1, 0.0);
    for (int i = 1; i <= nF; i++) m[static_cast<size_t>(i)] = nl.aF[i] - before[static_cast<size_t>(i)];
    return m;
  };
  // The attempt from the converged state at `from` of the increment to `to`, its first
  // iterate `motion` (empty: the solved correction).
  const auto attempt = [&](double from, double to, const std::vector<double>& motion) {
    BackToConvergedState(run, nl.aFPrev, R0);
    SetPartIncrement(run, s, rF0, rP0, to, to - from);
    run->firstMotion = motion;
    IterateFailure failure;
    const bool converged = IterateToConvergence(run, iterations, &failure);
    run->firstMotion.clear();
    return converged;
  };
  run->jumpGuard = run->crushGuard = false;
  double end = 0.0, at = 0.0;
  std::vector<double> atMotion;
  for (const double e : kStrideEnds) {
    std::printf("Combination %d, from %.6g of its increment: a stride on to %g times its increment\n", run->c, done, e);
    if (!attempt(done, e, {}) || !stable()) continue;
    end = at = e;
    atMotion = motionFromStart();
    double stepBack = (e - 1.0) / kStrideBackSteps;
    while (at > 1.0 && stepBack >= (e - 1.0) / kStrideBackSmallest) {
      const double to = std::fmax(1.0, at - stepBack);
      std::printf("Combination %d, from %.6g of its increment: from the state at %.6g back to %.6g\n", run->c, done,
                  at, to);
      if (!FaultProbed(FaultSite::kStrideBack, run->c) && attempt(done, to, atMotion) && stable()) {
        at = to;
        atMotion = motionFromStart();
      } else {
        stepBack *= 0.5;
      }
    }
    break;
  }
  run->jumpGuard = jumpGuard;
  run->crushGuard = crushGuard;
  if (end == 0.0) {
    BackToConvergedState(run, nl.aFPrev, R0);
    return false;
  }
  char text[1200];
  if (at == 1.0) {
    // The last attempt is that state.
    const SofteningJump j = LargestSofteningSpan(*run);
    std::snprintf(text, sizeof text,
                  ": carried on to %g\n"
                  "times the increment the path reaches a stable state, and followed back from there it\n"
                  "is stable at the end of the combination, where%s\n"
                  "has crossed %.3g of its softening branch. The states between are passed dynamically.",
                  end, j.element != 0 ? j.Where().c_str() : " no point", j.span);
    warnmsg((LimitPointHead(*run, s, done) + text).c_str(), 0);
    return true;
  }
  // Overshoot: the nearest stable state of the path past the snap-back, accepted, then the
  // way back to the combination's end in parts. The records, residual and reactions of the
  // state reached are kept until that way back converges.
  ReachedState reached = KeepReachedState(run, rF0, rP0, R0);
  bool back = attempt(done, at, atMotion) && stable();
  SofteningJump j{};
  if (back) {
    j = LargestSofteningSpan(*run);
    AcceptPart(run, rF0, rP0, R0);
    double from = at, part = 1.0 - at;
    while (back && from > 1.0) {
      const double to = std::fmax(1.0, from + part);
      std::printf("Combination %d, from %.6g to %.6g of its increment, back from the overshoot\n", run->c, from, to);
      if (attempt(from, to, {})) {
        if (to > 1.0) AcceptPart(run, rF0, rP0, R0);
        from = to;
        part = 1.0 - from;
      } else {
        part *= 0.5;
        back = part <= -(at - 1.0) / kStrideBackSmallest;
      }
    }
  }
  if (!back) {
    GiveBackReachedState(run, &reached, rF0, rP0, R0);
    return false;
  }
  FreeNLMM_HD(0, &reached.records, nl.NLMM_HD_Count);
  std::snprintf(text, sizeof text,
                " and overshoots: the\n"
                "path past the snap-back is stable from %.4g times the increment on, where%s\n"
                "has crossed %.3g of its softening branch. The run carried the prescribed displacements on\n"
                "to there and back to the end of the combination: its state is unloaded from that one.\n"
                "The states between are passed dynamically; how far a real structure overshoots depends\n"
                "on its inertia and the machine that loads it.",
                at, j.element != 0 ? j.Where().c_str() : " no point", j.span);
  warnmsg((LimitPointHead(*run, s, done) + text).c_str(), 0);
  return true;
}

// The relaxation through a snap-back: the largest number of its steps, the viscosity it
// starts with and its bounds (multiples of the tangent's diagonal at the state reached).
constexpr int kRelaxSteps = 2000;
constexpr double kRelaxEtaStart = 1.0, kRelaxEtaLeast = 1e-4, kRelaxEtaMost = 1e4;
// A step that converges within so many iterations halves the viscosity of the next.
constexpr int kRelaxQuickIterations = 8;
// A step whose viscous force falls by less than this share of it halves it too.
constexpr double kRelaxCreep = 0.1;
// Steps that converge only at a viscosity of kRelaxStallEta or more, so many in a row,
// creep without reaching a state: the relaxation ends there.
constexpr int kRelaxStallSteps = 30;
constexpr double kRelaxStallEta = 64.0;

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
// the state of equilibrium; a stable one is taken with a warning, and an unstable one is
// left along its unstable motion by the next steps. False where no such state is found in
// kRelaxSteps steps, or where the steps stall at a high viscosity; the run is then back at
// the state reached, its records, the residual carried (rF0, rP0) and the reactions (R0)
// as they were.
bool RelaxThrough(NonlinearRun* run, const CombinationStart& s, double* rF0, double* rP0, double* R0, double done,
                  int* iterations) {
  NonlinearWorkArrays& nl = run->nl;
  const int nF = run->nF, nP = run->nP;
  if (run->arcPhase || run->geometric || run->transient || !(LargestMagnitude(s.daP, nP) > 0.0) ||
      !StabilityChecked(*run) || !SpringsKeepNoHistory(*run))
    return false;
  // The metric of the flow: the diagonal of the tangent of the state reached.
  {
    SparseRowMatrix K{};
    if (!AssembleTangentAside(run, &K)) return false;
    double largest = 0.0;
    for (int i = 1; i <= nF; i++) largest = std::fmax(largest, std::fabs(K.vals[i][1]));
    run->relaxD.assign(static_cast<size_t>(nF) + 1, 0.0);
    for (int i = 1; i <= nF; i++)
      run->relaxD[static_cast<size_t>(i)] = std::fmax(std::fabs(K.vals[i][1]), 1e-6 * largest);
    FreeSparseRowMatrix(&K);
    if (!(largest > 0.0)) return false;
  }
  const bool jumpGuard = run->jumpGuard, crushGuard = run->crushGuard;
  ReachedState reached = KeepReachedState(run, rF0, rP0, R0);
  run->jumpGuard = run->crushGuard = false;
  const double tolerance = run->mesh->Main.Tolerance > 0.0 ? run->mesh->Main.Tolerance : 1.0;
  // One attempt from the state accepted last: the share f of the increment still to apply,
  // at viscosity eta (0: the plain iterations), its first correction pushed by `push`.
  // An attempt whose iterations failed with points flipping between loading and unloading
  // late in them is taken again with those points held, as a part of a division is.
  const auto attempt = [&](double f, double eta, const std::vector<double>& push) {
    bool flipped = false;
    const auto once = [&](bool held) {
      BackToConvergedState(run, nl.aFPrev, R0);
      SetPartIncrement(run, s, rF0, rP0, 1.0, f);
      run->holding = run->holdReversals = held;
      run->relaxEta = eta;
      run->relaxAnchor.assign(nl.aF, nl.aF + nF + 1);
      run->rebuild = true;
      run->firstPush = push;
      IterateFailure failure;
      const bool refused = FaultProbed(FaultSite::kRelaxStep, run->c, held ? 1 : 0);
      const bool converged = !refused && IterateToConvergence(run, iterations, &failure);
      flipped = refused || run->flipped;
      run->firstPush.clear();
      run->relaxEta = 0.0;
      run->rebuild = true;
      run->holding = run->holdReversals = false;
      return converged;
    };
    return once(false) || (flipped && once(true));
  };
  // The state converged on, accepted: the viscous force, now out of balance, is carried
  // into the next step. Returns its norm against the model's forces.
  const auto accept = [&](double eta) {
    std::vector<double> viscous(static_cast<size_t>(nF) + 1, 0.0);
    for (int i = 1; i <= nF; i++)
      viscous[static_cast<size_t>(i)] = eta * run->relaxD[static_cast<size_t>(i)] *
                                        (nl.aF[i] - run->relaxAnchor[static_cast<size_t>(i)]);
    AcceptPart(run, rF0, rP0, R0);
    const bool carried = run->mesh->Main.AddUnbalancedForces != 0;
    for (int i = 1; i <= nF; i++) rF0[i] = viscous[static_cast<size_t>(i)] + (carried ? rF0[i] : 0.0);
    zerod1(rP0, nP);
    std::vector<double> zeroP(static_cast<size_t>(nP) + 1, 0.0);
    return ForceNorm(nF, nP, nl.extF, nl.extP, nl.R, viscous.data(), zeroP.data(), ScaleOf(nl));
  };
  double eta = kRelaxEtaStart, f = 1.0 - done, viscousBefore = 0.0;
  bool found = false;
  int steps = 0, stalled = 0;
  std::vector<double> push;
  while (steps < kRelaxSteps && stalled < kRelaxStallSteps && !found) {
    if (!attempt(f, eta, push)) {
      eta *= 4.0;
      if (eta > kRelaxEtaMost) break;
      continue;
    }
    steps++;
    stalled = eta >= kRelaxStallEta ? stalled + 1 : 0;
    const bool quick = run->it <= kRelaxQuickIterations;
    push.clear();
    const double viscous = accept(eta);
    std::printf("Combination %d, from %.6g of its increment, relaxing: step %d at viscosity %.3g, its viscous\n"
                "force %.3g of the model's\n",
                run->c, done, steps, eta, viscous);
    f = 0.0;
    const bool creeping = viscousBefore > 0.0 && viscous > (1.0 - kRelaxCreep) * viscousBefore;
    viscousBefore = viscous;
    if (quick || creeping) eta = std::fmax(0.5 * eta, kRelaxEtaLeast);
    if (viscous < 10.0 * tolerance && attempt(0.0, 0.0, {})) {
      const int eq = UnstableEquation(run);
      if (eq == 0 && CrushedOpenCrack(*run).element == 0) {
        found = true;
        break;
      }
      // An equilibrium that is not stable: left along its unstable motion.
      if (eq != 0) {
        const double step = LargestMagnitude(s.daP, nP);
        const double largest = LargestMagnitude(run->unstableMode.data(), nF);
        push.assign(static_cast<size_t>(nF) + 1, 0.0);
        if (largest > 0.0)
          for (int i = 1; i <= nF; i++)
            push[static_cast<size_t>(i)] = step * run->unstableMode[static_cast<size_t>(i)] / largest;
      }
    }
  }
  run->jumpGuard = jumpGuard;
  run->crushGuard = crushGuard;
  run->relaxD.clear();
  run->relaxAnchor.clear();
  if (!found) {
    GiveBackReachedState(run, &reached, rF0, rP0, R0);
    return false;
  }
  FreeNLMM_HD(0, &reached.records, nl.NLMM_HD_Count);
  char text[600];
  std::snprintf(text, sizeof text,
                ": let go there, the\n"
                "structure relaxes in %d damped steps to a stable state at the end of the combination.\n"
                "The states between are passed dynamically.",
                steps);
  warnmsg((LimitPointHead(*run, s, done) + text).c_str(), 0);
  return true;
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
// stands, its attempts watching and holding the reversals of unloading and reloading
// points as well as the softening kinks; where that too ends below 1/1024, once more with
// the line search on the corrections; then with the shear terms of turning crack axes
// positive in the stiffness, without and with the line search (at a crack tip, points
// whose stresses vanish turn their axes freely, and the signed terms leave the
// iterations cycling around the state); where that too ends below 1/1024 the structure
// snaps through if it can (the state the whole combination found, a push along the motion
// of least stiffness, a stride on past the combination), and else the run stops with the
// words of the last failure.
void DivideCombination(NonlinearRun* run, const CombinationStart& s, int* iterations, IterateFailure failure) {
  NonlinearWorkArrays& nl = run->nl;
  const int nF = run->nF, nP = run->nP;
  BackToConvergedState(run, s.aF, s.R);
  // Residual carried into the next part, and the reactions of the accepted state.
  double *rF0, *rP0, *R0;
  allocd1(&rF0, nF);
  allocd1(&rP0, nP);
  allocd1(&R0, nP);
  copyd1(rF0, s.rF, nF);
  copyd1(rP0, s.rP, nP);
  copyd1(R0, s.R, nP);
  run->wholeReference = run->reference;
  // A part whose plain iterations failed with softening points flipping branch late in
  // them is taken again with those points held before it is halved; the whole increment
  // too, when its plain iterations failed so.
  run->holding = run->flipped;
  double done = 0.0, part = run->holding ? 1.0 : 0.5;
  // The nearest end of a part refused for a jump (0: none): where no smaller part
  // converges at all, the run takes the part from where it stands to there unguarded.
  double jumpTo = run->jumped ? 1.0 : 0.0;
  const bool loadsAlone = LoadsAlone(*run, s);
  bool retaken = false;  // the part under way is that one, taken unguarded
  // That part failed taken so: no part is taken as a jump again (its own refusal would
  // set the same end again, and the division would go round for ever).
  bool jumpSpent = false;
  int stage = 0;  // of kDivisionStages
  // The motion of the last converged part (at first the combination before), and whether
  // the jump of a limit point has been sought.
  std::vector<double> lastPart(run->daPrev, run->daPrev + nF + 1);
  bool snapSought = run->arcPhase;
  if (!run->jumpAF.empty()) KeepConvergedNLMM_HD(1, &nl.Table, &run->jumpStart, nl.NLMM_HD_Count);
  // The share of the combination's loads that the converged parts applied (under arc length
  // the sum of their load factors times their shares, else `done`), and the sum of their
  // arc-length radii.
  double loadDone = 0.0, radiusDone = 0.0;
  run->shareDone = 0.0;
  // Where the last pass ran out (-1: it has not, or before any part converged), and the
  // converged motion of the part before.
  double ranOut = -1.0;
  std::vector<double> pathBefore;
  while (done < 1.0) {
    int nextStage = NextDivisionStage(*run, stage);
    // A model whose points the holds and the turning terms leave alone, and that holds no
    // crack, ends its division at the collapse as soon as the parts show it: no other pass
    // finds a state of a load that the structure does not carry. (A peak where a crack
    // forms is often a local one, which the later passes go past.)
    PathEndFacts end;
    if (part < 1.0 / 1024.0 && jumpTo == 0.0 && !ModelTakesBranchHolds(run->mesh) && !HoldsCracks(*run) &&
        DivisionEnd(*run, failure, &end) &&
        (end.end == PathEnd::kCollapse || end.end == PathEnd::kLimitPoint || end.end == PathEnd::kArcLengthEnd))
      nextStage = kDivisionStageCount;
    if (part < 1.0 / 1024.0 && jumpTo == 0.0 && nextStage < kDivisionStageCount) {
      // Divided to the end: the rest of the increment is taken again in the next way.
      stage = nextStage;
      const DivisionStage& next = kDivisionStages[stage];
      // The motion before is that of a converged part of this combination, under the same
      // loads: the increment of the combination before may go another way.
      if (done > 0.0) ranOut = done;
      part = 1.0 - done;
      run->holding = next.holding;
      run->damping = next.damping;
      run->positiveTurning = next.positiveTurning;
    }
    const bool widened = stage > 0;  // the attempts hold the reversals too
    if (part < 1.0 / 1024.0 && jumpTo == 0.0 && !snapSought) {
      // Every way of dividing it spent: the structure snaps through, if it can. A tangent
      // that the solver refused at a dof nothing holds is a mechanism of the state, not a
      // snap-back: a push would only settle on one of the states along it.
      snapSought = true;
      const LastFailure last = KeepLastFailure(*run);
      run->holding = run->damping = run->positiveTurning = false;
      if (TakeKeptJump(run, s, R0, done) ||
          (failure.equation == 0 && SnapThrough(run, s, rF0, rP0, R0, done, lastPart, iterations)) ||
          (failure.equation == 0 && StrideThrough(run, s, rF0, rP0, R0, done, iterations)) ||
          (failure.equation == 0 && RelaxThrough(run, s, rF0, rP0, R0, done, iterations)))
        break;
      GiveBackLastFailure(last, run);
    }
    if (part < 1.0 / 1024.0) {
      if (jumpTo == 0.0) {
        std::string advice = ExhaustedDivisionAdvice(*run, &failure);
        if (advice.empty() && MechanismUnderLoad(*run, failure)) {
          PathEndFacts end = CollapseFacts(*run);
          end.shown = "Past the last converged state the load forms a mechanism, a motion that nothing holds\n"
                      "and on which the load does work:\n";
          advice = PathEndWords(end);
        }
        CombinationFailed(*run, failure, "divided down to 1/1024 of its increment, it still fails there", advice);
      }
      part = jumpTo - done;
      jumpTo = 0.0;
      retaken = true;
    }
    const double to = done + part >= 1.0 ? 1.0 : done + part, f = to - done;
    const char* search = run->damping ? ", with a line search" : "";
    const char* positive = run->positiveTurning ? "\nand the shear stiffness of turning crack axes kept positive" : "";
    if (run->holding)
      std::printf("Combination %d, from %.6g to %.6g of its increment, taken again with the softening\n"
                  "%spoints that flip branch held%s%s\n",
                  run->c, done, to, widened ? "and unloading " : "", search, positive);
    else
      std::printf("Combination %d divided: from %.6g to %.6g of its increment%s%s\n", run->c, done, to, search,
                  positive);
    // How the part is taken, for the words of a path left.
    std::string pass = run->holding   ? std::string("with the softening ") + (widened ? "and unloading " : "") +
                                              "points that flip branch held"
                       : run->damping ? "with a line search"
                                      : "in larger parts";
    if (run->positiveTurning) pass += "\nand the shear stiffness of turning crack axes kept positive";
    SetPartIncrement(run, s, rF0, rP0, run->arcPhase ? loadDone + f : to, f);
    run->holdReversals = widened;
    run->jumpGuard = !retaken && part >= 2.0 / 1024.0;
    run->crushGuard = !run->jumpGuard;
    bool converged = IterateToConvergence(run, iterations, &failure);
    run->crushGuard = false;
    double moved = 0.0, had = 0.0;
    int where = 0;
    if (converged && !run->jumpGuard && loadsAlone && FallsThrough(*run, nl.aFPrev, &moved, &had, &where)) {
      // A fall-through under loads alone: refused as an iterate that ran away.
      char text[600];
      std::snprintf(text, sizeof text,
                    "\nThe state it reached at the same loads moved the structure by %.6g, %.3g times all it\n"
                    "had moved before (largest at %s): the structure falls through there.",
                    moved, moved / had, EquationDofText(&run->w, where).c_str());
      std::printf("Combination %d, from %.6g to %.6g of its increment: a jump that falls through; the part is\n"
                  "refused%s\n",
                  run->c, done, to, text);
      NoteFallThrough(run, to, moved, had, where);
      failure = IterateFailure{};
      failure.message = text;
      failure.runaway = true;
      converged = false;
    }
    if (retaken && !converged) jumpSpent = true;
    retaken = false;
    const bool holdNext = !converged && !run->holding && run->flipped;
    run->holding = false;
    if (converged && PeakPassedInStep(*run) && LowerForUnstableState(run)) {
      // The same part again, with the element lowered.
      BackToConvergedState(run, nl.aFPrev, R0);
      continue;
    }
    if (converged) {
      if (to < 1.0 && SofteningInStep(*run)) {
        char what[120];
        std::snprintf(what, sizeof what, "Combination %d, from %.6g to %.6g of its increment,", run->c, done, to);
        int unstable = -1;
        if (!LeaveUnstableState(run, iterations, &unstable, what) && unstable > 0)
          NoteUnstableState(run, unstable, true);
      }
      if (!run->jumpGuard) WarnSnapThrough(*run, done, to);
      if (ranOut == done) {
        WarnLeftPath(*run, done, to, pathBefore, pass.c_str());
        ranOut = -1.0;
      }
      pathBefore = PartMotion(*run);
      copyd1(lastPart.data(), run->daComb, nF);
      if (loadsAlone) {
        const double load = f * LargestMagnitude(s.dF, nF);
        const double c = load > 0.0 ? LargestMagnitude(run->daComb, nF) / load : 0.0;
        if (run->firstPartCompliance == 0.0) {
          run->firstPartCompliance = c;
          run->firstPartTo = to;
        }
        run->lastPartCompliance = c;
        run->lastPartFrom = done;
        run->lastPartTo = to;
      }
      loadDone = run->arcPhase ? loadDone + f * run->eta : to;
      if (run->arcPhase) radiusDone += run->radius;
      done = to;
      run->shareDone = done;
      if (jumpTo <= done) jumpTo = 0.0;
      if (done == 1.0) break;
      AcceptPart(run, rF0, rP0, R0);
      part = std::fmin(2.0 * part, 1.0 - done);
    } else {
      if (run->startTangentFailed) StartTangentFailed(*run, failure);
      StopAtRoundingFloor(*run, failure);
      BackToConvergedState(run, nl.aFPrev, R0);
      if (run->jumped && !jumpSpent && (jumpTo == 0.0 || to < jumpTo)) jumpTo = to;
      if (holdNext)
        run->holding = true;
      else
        part *= 0.5;
    }
  }
  if (run->arcPhase) {
    run->eta = loadDone;
    if (RadiusConstraint(*run)) run->radius = radiusDone;
  }
  EndPartIncrements(run, s);
  run->shareDone = 0.0;
  FreeNLMM_HD(0, &run->jumpStart, nl.NLMM_HD_Count);
  run->laterPart = false;
  run->jumpGuard = false;
  run->wholeReference = 0.0;
  run->holding = false;
  run->holdReversals = false;
  run->damping = false;
  run->positiveTurning = false;
  freed1(R0);
  freed1(rP0);
  freed1(rF0);
  copyd1(nl.aFPrev, s.aF, nF);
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
    if (!ApproachCombination(run, s, iterations)) DivideCombination(run, s, iterations, std::move(failure));
  }
}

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
bool LeaveUnstableState(NonlinearRun* run, int* iterations, int* unstable, const std::string& what) {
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

// transient: the time advances by the step duration of each combination.
void MainMaterNonlin(int solver, bool transient, FILE* fp, long posAfterMesh, const char* job,
                     const char* OutputControl, MeshData* mesh) {
  NonlinearRun run;
  SetUpRun(DriverInput{solver, fp, job, OutputControl, mesh}, transient, posAfterMesh, &run);
  for (run.c = run.first; run.c <= run.last; run.c++) {
    ApplyLoadIncrement(&run);
    run.nl.Restart.driverValue = 0.0;
    run.pushesFailedAt = 0;
    run.fallThrough.clear();
    run.firstPartCompliance = run.lastPartCompliance = 0.0;
    const char* undivided = UndividedBecause(run);
    const bool divisible = undivided == nullptr;
    CombinationStart start{};
    if (divisible) SaveCombinationStart(run, &start);
    int iterations = 0;
    IterateFailure failure;
    run.keep = divisible && KeepsHeldMatrices(run);
    run.jumpGuard = divisible;
    run.keepJump = divisible && !run.geometric && !run.arcPhase && SpringsKeepNoHistory(run);
    bool converged = IterateToConvergence(&run, &iterations, &failure);
    run.jumpGuard = false;
    run.keepJump = false;
    if (!converged) {
      if (run.startTangentFailed) StartTangentFailed(run, failure);
      StopAtRoundingFloor(run, failure);
      if (!divisible) CombinationFailed(run, failure, (std::string("it cannot be divided: ") + undivided).c_str());
      converged = ApproachCombination(&run, start, &iterations);
      if (!converged) DivideCombination(&run, start, &iterations, std::move(failure));
    }
    const bool passed = divisible && PeakPassedInStep(run);
    int unstable = -1;
    if (converged && passed && LowerForUnstableState(&run, &unstable)) RetakeCombination(&run, start, &iterations);
    const bool softening = passed || (divisible && SofteningInStep(run));
    const bool pushed =
        softening && !LeaveUnstableState(&run, &iterations, &unstable, "Combination " + std::to_string(run.c)) &&
        unstable > 0;
    run.it = iterations;
    AcceptConvergedCombination(&run);
    if (softening) WarnUnstableState(&run, unstable, passed, pushed);
    if (divisible) FreeCombinationStart(&start);
    run.jumpAF.clear();
    run.jumpComb.clear();
    run.jumpR.clear();
  }
  ShutDownRun(&run);
}

}  // namespace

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
