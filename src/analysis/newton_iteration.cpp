// One attempt at a combination (or at a part of one): Newton-Raphson iterations from the
// state it starts from, each a tangent, a solve (with the arc-length constraint), the
// iterate's internal forces and the convergence test, with a line search where the
// residual grows; a converged state is then held to the guards (held branches, crushed
// open cracks, jumps across a softening branch).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "analysis/arc_length.h"
#include "analysis/nonlinear_run.h"
#include "materials/branch_hold.h"
#include "numcore/fault_probe.h"

void IterationHistoryTag(const char* prefix, int c, int it, int lastCombination, int maxIterations, char* tag,
                         int size) {
  char digits[16];
  const int w1 = std::snprintf(digits, sizeof digits, "%d", lastCombination);
  const int w2 = std::snprintf(digits, sizeof digits, "%d", maxIterations);
  if (std::snprintf(tag, static_cast<size_t>(size), "%sComb%*.*d_Iter%*.*d", prefix, w1, w1, c, w2, w2, it) >= size)
    InternalError(__FILE__, __LINE__);
}

// Arc length: iteration 1 scales the reference increment to the radius; later ones
// split the correction into the out-of-balance and the reference responses.
static void ArcLengthStep(NonlinearRun* run, char* tag, int tagSize) {
  NonlinearWorkArrays& nl = run->nl;
  const MainParameters& m = run->mesh->Main;
  const MainWorkArrays& w = run->w;
  LoadIncrement& inc = run->inc;
  if (run->it == 1 && !run->heldControl) {
    // A relaxation step whose reference increment no longer moves the control (a crack open
    // through between the loads and the controlled dof) fails there, and the flow with it.
    if (run->relaxEta > 0.0 &&
        !(std::fabs(ArcControlChange(run->nF, w.PointDofNumbers, w.PointDofCodes, &run->arcControl, run->da)) >= 1e-8))
      IterateFault("\nApply arc-length eta:\nIn the control dof the iteration displacement is null.\n",
                   "Unable to determine the eta factor.");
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
  // A held control starts from the load factor of the state it holds; its constraint (a
  // displacement or a relative displacement) does not depend on the iteration's number.
  if (run->it == 1) run->eta = 0.0;
  const double etaBefore = run->eta;
  CalcArcLengthData(run->c, m.nCombinations, std::max(run->it, 2), run->nF, run->nP, &nl.EP, &run->radius, &run->eta,
                    w.PointDofNumbers, run->daPath, run->daII, run->da, run->daI, inc.dF, inc.dP, nl.extF, nl.extP,
                    nl.rP, w.PointDofCodes, &run->arcControl);
  run->etaStep = run->eta - etaBefore;
}

// The scales the convergence norms of the iterate measure against.
ConvergenceScale ScaleOf(const NonlinearWorkArrays& nl) {
  return ConvergenceScale{nl.aF, nl.aP, nl.fIntF, nl.fIntP, nl.forceScale2};
}

// Iterate, second part: the correction of the iteration, KFF da = rF - KPF^T deltaP.
static void SolveIteration(NonlinearRun* run) {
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
static bool CheckIterationConvergence(NonlinearRun* run) {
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
static double CutCorrection(NonlinearRun* run) {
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

namespace {

// Softening points whose branch flips between iterates are held on one branch for the rest
// of the attempt, where the iterates restart from the converged records. A step of a
// viscous relaxation takes the falling slopes of the softening points as they are: the
// viscosity on the diagonal holds the matrix the floors stand for otherwise, and with them
// the steps past a diagonal crack settled by a factor of about 0.4 an iteration.
struct HoldScope {
  NonlinearRun* run;
  HoldScope(NonlinearRun* r, bool open) : run(r) {
    run->flipped = false;
    run->heldBranchesChanged = false;
    if (open) OpenBranchHolds(run->holding, run->holdReversals, run->relaxEta > 0.0, run->positiveTurning);
  }
  ~HoldScope() {
    run->flipped = LateBranchFlips();
    CloseBranchHolds();
  }
};

// One iterate: tangent, solve, update and residual (with the line search where it is on).
// False where it failed: its words in *failure, its records in <job>_ep.bin taken back, the
// matrices of a broken assembly held to be released, the attempt ended.
bool TakeIterate(NonlinearRun* run, IterateFailure* failure) {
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
  return true;
}

// What the guards make of a converged state.
enum class Verdict { kAccepted, kGoOn, kRefused };

// Held softening branches: where some settled on the other side of their kinks the
// iterations go on with them changed; a held branch the law does not take refuses the state.
Verdict HeldBranchesVerdict(NonlinearRun* run) {
  std::string where;
  int held = CheckBranchHolds(&where);
  if (held >= 0 && FaultProbed(FaultSite::kHeldBranch, run->c)) held = -1;
  if (held > 0) {
    std::printf("Iteration %d converged with held softening branches on the other side of their\n"
                "kinks: they change branch, the iterations go on\n",
                run->it);
    if (run->it == 1) ForgetPrescribedStep(run);
    run->heldBranchesChanged = true;
    return Verdict::kGoOn;
  }
  if (held == 0) return Verdict::kAccepted;
  std::printf("Iteration %d converged with a held softening branch the law does not take:%s;\n"
              "the step is refused and divided\n",
              run->it, where.c_str());
  run->refused = "with a held softening branch the law does not take";
  if (!where.empty()) run->refused += ":\n" + where.substr(1);
  run->refusedHeld = true;
  return Verdict::kRefused;
}

// A converged state that crushes an open crack at once is refused.
bool CrushesOpenCrack(NonlinearRun* run) {
  const SofteningJump c = CrushedOpenCrack(*run);
  if (c.element == 0) return false;
  std::printf("Iteration %d converged on a state that crushes an open crack:%s went from\n"
              "tension past its cracking strain to past its compressive peak at once; the step\n"
              "is refused and divided\n",
              run->it, c.Where().c_str());
  run->refused = "on a state that crushes an open crack:\n" + c.Where().substr(1) +
                 " went from tension past its cracking strain to past its\ncompressive peak at once";
  return true;
}

// A converged state that takes a point across most of its softening branch at once is
// refused (the first such state of the combination kept where it asks).
bool JumpsAcrossBranch(NonlinearRun* run) {
  const SofteningJump j = LargestSofteningSpan(*run);
  if (j.span < kJumpSpan) return false;
  std::printf("Iteration %d converged on a jump:%s crossed %.3g of its\n"
              "softening branch at once; the step is refused and divided\n",
              run->it, j.Where().c_str(), j.span);
  run->jumped = true;
  if (run->keepJump && run->jumpAF.empty()) {
    run->jumpAF.assign(run->nl.aF, run->nl.aF + run->nF + 1);
    run->jumpComb.assign(run->daComb, run->daComb + run->nF + 1);
    run->jumpR.assign(run->nl.R, run->nl.R + run->nP + 1);
  }
  return true;
}

// The guards of the attempt on its converged state, in turn.
Verdict GuardConvergedState(NonlinearRun* run, bool holds) {
  if (holds) {
    const Verdict v = HeldBranchesVerdict(run);
    if (v != Verdict::kAccepted) return v;
  }
  if (run->crushGuard && CrushesOpenCrack(run)) return Verdict::kRefused;
  if (run->jumpGuard && JumpsAcrossBranch(run)) return Verdict::kRefused;
  return Verdict::kAccepted;
}

}  // namespace

// An attempt whose norms have stopped falling far above the tolerance: the last
// kStallSpan of them within kStallBand of each other and none below the least before
// them (the iterates settled on a state out of balance, or cycling among close ones).
constexpr int kStallSpan = 5;
constexpr double kStallBand = 1.05;
bool NormsStalled(const std::vector<double>& n, double tolerance) {
  if (n.size() < static_cast<size_t>(2 * kStallSpan)) return false;
  const auto tail = n.end() - kStallSpan;
  const double least = *std::min_element(tail, n.end()), most = *std::max_element(tail, n.end());
  const double before = *std::min_element(n.begin(), tail);
  return least > 10.0 * tolerance && most <= kStallBand * least && least >= before;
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
  const bool holds = UndividedBecause(*run) == nullptr;
  HoldScope holdScope(run, holds);
  for (run->it = 1; run->it <= maxIterations; run->it++) {
    FaultProbed(FaultSite::kIterate, run->c, run->it);
    if (!TakeIterate(run, failure)) return false;
    (*iterations)++;
    const bool converged = CheckIterationConvergence(run);
    run->heldBranchesChanged = false;
    if (!converged && run->cutStalls && NormsStalled(run->norms, run->mesh->Main.Tolerance)) break;
    if (!converged) continue;
    const Verdict v = GuardConvergedState(run, holds);
    if (v == Verdict::kGoOn) continue;
    EndAttempt(run, v == Verdict::kAccepted);
    return v == Verdict::kAccepted;
  }
  EndAttempt(run, false);
  return false;
}
