// The state of a nonlinear static (or transient) run and the steps its files share: the run
// and its combination loop (static_nonlinear.cpp), the load increment of a combination
// (nonlinear_load_increment.cpp), the Newton iterations of an attempt and their convergence
// (newton_iteration.cpp, with the stiffness they move in iteration_matrices.cpp), the
// stability check of a converged state (stability_check.cpp), the parts of a combination
// and their division (combination_parts.cpp, combination_division.cpp), the strategies that
// take the path past a peak (path_strategies.h) and the words at the end of a path
// (path_stop_words.cpp, path_warnings.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/newton_steps.h"
#include "analysis/nonlinear_control.h"
#include "analysis/path_end.h"
#include "analysis/restart.h"
#include "analysis/solution_control.h"
#include "analysis/static_nonlinear.h"
#include "assembly/linear_solver.h"
#include "assembly/residual.h"
#include "assembly/sparse_rows.h"
#include "assembly/summary.h"
#include "assembly/topology.h"
#include "numcore/direct_factor.h"
#include "history/history.h"
#include "materials/history_data.h"
#include "materials/material_table.h"
#include "materials/softening_span.h"
#include "materials/point_context.h"
#include "model/mesh.h"
#include "numcore/numcore.h"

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
  // The controlled displacement is held where it stands and the load factor is free from
  // iteration 1 on (a relaxation's later steps); false: iteration 1 scales its response to
  // the control's increment.
  bool heldControl = false;
  // The words of a relaxation that found no state because the loads the model holds drive
  // it on (empty: none), for the stop that follows.
  std::string relaxNote;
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
  // The attempts of such a relaxation end where their norms stall (NormsStalled): a step
  // that fails is only taken again at a higher viscosity.
  bool cutStalls = false;
  StepSummaryRecord step;
};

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

// A point of a single-material element, or a layer at a point of a layered shell, of a
// kind whose softening is watched, and what its law answers of it at the end of the step
// under way.
struct SofteningPoint {
  int element, point, layer;  // layer: of a layered shell (0 for other elements)
  PointAnswer answer;
};
// The watched points of the model, element by element, point by point, layer by layer.
std::vector<SofteningPoint> SofteningPoints(const NonlinearRun& run);

// Passes of inverse iteration that turn the motion of a negative pivot into the unstable
// motion of the structure.
constexpr int kUnstableModeSteps = 6;

// What the division of a combination works from: the state at its start (displacements,
// reactions and the residual carried into it) and its increment of loads and prescribed
// displacements, with the totals at its end.
struct CombinationStart {
  double *aF, *R, *rF, *rP;  // state and residual carried into the combination
  double *dF, *dP, *daP;     // increment of the combination
  double *extF, *extP, *aP;  // totals at its end
};

// The state reached at a limit point, kept while the way past it accepts states of its own:
// its converged records, displacements and reactions, and the residual carried.
struct ReachedState {
  NLMM_HD records{};
  std::vector<double> aFPrev, R0, rF0, rP0;
};

// What the words of a stop read of the last failed attempt: its refusal, the forces of its
// iterations, the out-of-balance forces of its last iterate and its prescribed increment
// (the later steps of a relaxation apply none, and the stop tells a displacement-controlled
// end by it).
struct LastFailure {
  std::string refused;
  bool refusedHeld;
  std::vector<double> forces, rF, rP, daP;
};

// --- The run and its combination loop (static_nonlinear.cpp) ---------------------------

// Write and accept: the converged combination into the result and history files, its
// history data and temperature variation the converged ones.
void AcceptConvergedCombination(NonlinearRun* run);

// --- The load increment of a combination (nonlinear_load_increment.cpp) -----------------

// Load increment: the start of combination c, its temperatures and time, the increment
// of the loads and prescribed displacements, and the right-hand side of iteration 1.
void ApplyLoadIncrement(NonlinearRun* run);

// --- The stiffness of the iterations (iteration_matrices.cpp) ---------------------------

// The end of an attempt at a combination or at a part of one: the held matrices kept or
// given back.
void EndAttempt(NonlinearRun* run, bool converged);
// The global stiffness KFF, KPF, KPP of the run as the stiffness update moves it.
GlobalMatrixSteps StiffnessMatrixSteps(NonlinearRun* run);
// Iterate, first part: the tangent of the iteration (assembled, read or kept).
void UpdateStiffness(NonlinearRun* run);

// --- The Newton iterations of an attempt (newton_iteration.cpp) -------------------------

// Whether the norms of an attempt so far have stalled far above the tolerance (the last
// five within 5 % of each other, none below the least before them): such an attempt is
// cut where the run asks it (NonlinearRun::cutStalls).
bool NormsStalled(const std::vector<double>& norms, double tolerance);

// The scales the convergence norms of the iterate measure against.
ConvergenceScale ScaleOf(const NonlinearWorkArrays& nl);
// Iterate, last part: reactions and displacements updated, the history data restored and
// the residual of the new iterate.
void UpdateIterate(NonlinearRun* run);
// The history and the residual of the iterate as it stands.
void EvaluateIterate(NonlinearRun* run);
// After iteration 1 the next iterations go on without the prescribed displacements.
void ForgetPrescribedStep(NonlinearRun* run);
// The arc-length constraint is the radius: no displacement or relative displacement control.
bool RadiusConstraint(const NonlinearRun& run);
// Newton-Raphson iterations of the combination, or of a part of it, from iteration 1;
// false when the iteration limit passes or an iterate fails (`failure` then holds its
// words, empty at the limit) or the converged state is refused by a guard.
bool IterateToConvergence(NonlinearRun* run, int* iterations, IterateFailure* failure);

// --- The stability of a converged state (stability_check.cpp) ---------------------------

// The point whose branch the step (from the converged history to the current one)
// crossed the most of.
SofteningJump LargestSofteningSpan(const NonlinearRun& run);
// The first point at which the step crushed a crack open at its start (element 0: none).
SofteningJump CrushedOpenCrack(const NonlinearRun& run);
// The tangent KFF of the state the run stands on, assembled aside; false (K freed) where
// its assembly fails.
bool AssembleTangentAside(NonlinearRun* run, SparseRowMatrix* K);
// The tangent of the state the run stands on, with the falling slopes as they are,
// factorised into f by the direct factor of the run's pattern; false where it cannot be
// formed or factorised.
bool FactoredTangent(NonlinearRun* run, DirectFactor* f);
// The equation where the unstable motion of the state is largest (0: stable), and the
// number of negative pivots of its tangent.
int UnstableEquation(NonlinearRun* run, int* negatives = nullptr);
// Whether the stability of converged states is checked in this run, and whether the step
// took a point past a peak, or went on softening, where it is.
bool StabilityChecked(const NonlinearRun& run);
bool PeakPassedInStep(const NonlinearRun& run);
bool SofteningInStep(const NonlinearRun& run);
// A state that is not stable, whose motion is largest at equation eq, kept for the note of
// a stop (part: a part of a divided combination, not warned of).
void NoteUnstableState(NonlinearRun* run, int eq, bool part = false);
// The warning of a combination accepted on a state that is not stable (eq < 0: not checked
// yet).
void WarnUnstableState(NonlinearRun* run, int eq, bool passed, bool pushed);
// An unstable state of points that passed a peak together: one element's tensile strength
// lowered and the step to be taken again (true); *unstable: the state's unstable equation.
bool LowerForUnstableState(NonlinearRun* run, int* unstable = nullptr);
// The model holds points of a crack law.
bool HoldsCracks(const NonlinearRun& run);

// --- The parts of a combination (combination_parts.cpp) ---------------------------------

// Largest magnitude of v[1..n] (0 for n = 0).
double LargestMagnitude(const double* v, int n);
void SaveCombinationStart(const NonlinearRun& run, CombinationStart* s);
void FreeCombinationStart(CombinationStart* s);
// v := end - (1 - to) d, the total at the fraction `to` of the increment d (end at 1).
void TotalAt(int n, double to, const double* end, const double* d, double* v);
// Strategies 2 and 4 start a combination on the matrices an earlier one left.
bool KeepsHeldMatrices(const NonlinearRun& run);
// The state an attempt starts from: displacements aF and reactions R of a converged state.
void BackToConvergedState(NonlinearRun* run, const double* aF, const double* R);
// The loads and prescribed displacements of the share f of the combination's increment
// ending at the share `to` of its loads, on the residual rF0, rP0 carried into it.
void SetPartIncrement(NonlinearRun* run, const CombinationStart& s, const double* rF0, const double* rP0, double to,
                      double f);
// The whole combination's increment and constraint again, after its parts.
void EndPartIncrements(NonlinearRun* run, const CombinationStart& s);
// Under arc length, a part whose constraint asks the share f of the combination's increment
// of the controlled displacement while its load factor scales the whole reference
// increment, from the share loadDone of it applied so far: the load follows the control.
void SetHeldControlIncrement(NonlinearRun* run, const CombinationStart& s, const double* rF0, const double* rP0,
                             double loadDone, double f);
// No prescribed displacement in the combination, outside the arc-length phase.
bool LoadsAlone(const NonlinearRun& run, const CombinationStart& s);
// The largest displacement the state moved from `before` and the largest of `before`,
// where the motion falls through; false otherwise.
bool FallsThrough(const NonlinearRun& run, const double* before, double* moved, double* had, int* where);
// The motion of the part just converged (free dofs, then prescribed ones).
std::vector<double> PartMotion(const NonlinearRun& run);
// A converged part becomes the state the next part starts from.
void AcceptPart(NonlinearRun* run, double* rF0, double* rP0, double* R0);
ReachedState KeepReachedState(NonlinearRun* run, const double* rF0, const double* rP0, const double* R0);
void GiveBackReachedState(NonlinearRun* run, ReachedState* k, double* rF0, double* rP0, double* R0);
LastFailure KeepLastFailure(const NonlinearRun& run);
void GiveBackLastFailure(const LastFailure& f, NonlinearRun* run);
// No spring keeps a history: the history of the materials alone makes the state.
bool SpringsKeepNoHistory(const NonlinearRun& run);

// --- The division of a combination (combination_division.cpp) ---------------------------

// Null, or why the combination cannot be divided.
const char* UndividedBecause(const NonlinearRun& run);
// A combination that failed, taken again from its start in parts of its increment.
void DivideCombination(NonlinearRun* run, const CombinationStart& s, int* iterations, IterateFailure failure);
// The whole increment taken again from the start of the combination.
void RetakeCombination(NonlinearRun* run, const CombinationStart& s, int* iterations);

// --- The words along a path (path_warnings.cpp) -----------------------------------------

// Keeps the words of a fall-through refused at the share `to` of the increment.
void NoteFallThrough(NonlinearRun* run, double to, double moved, double had, int where);
void WarnSnapThrough(const NonlinearRun& run, double from, double to);
void WarnLeftPath(const NonlinearRun& run, double from, double to, const std::vector<double>& before,
                  const char* pass);
// The words of a limit point that the structure snaps through, up to how it does.
std::string LimitPointHead(const NonlinearRun& run, const CombinationStart& s, double done);
// " where <point>\nhas crossed <share> of its softening branch", or that no point crossed one.
std::string CrossedBranchWords(const SofteningJump& j);
// The words of the control that passes the states a snap-through skips.
const char* LimitPointPassed(const CombinationStart& s, int nP);

// --- The words that end a path (path_stop_words.cpp) ------------------------------------

PathEndFacts CollapseFacts(const NonlinearRun& run);
bool MechanismUnderLoad(const NonlinearRun& run, const IterateFailure& f);
bool DivisionEnd(const NonlinearRun& run, const IterateFailure& f, PathEndFacts* end);
std::string ExhaustedDivisionAdvice(const NonlinearRun& run, IterateFailure* f);
[[noreturn]] void CombinationFailed(const NonlinearRun& run, const IterateFailure& f, const char* why,
                                    const std::string& advice = "");
void StopAtRoundingFloor(const NonlinearRun& run, const IterateFailure& f);
[[noreturn]] void StartTangentFailed(const NonlinearRun& run, const IterateFailure& f);
