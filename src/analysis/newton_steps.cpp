// Steps of the Newton-Raphson loop shared by the nonlinear static and thermal drivers.
#include "analysis/newton_steps.h"

#include <cmath>
#include <cstdio>

#include "analysis/interrupt.h"
#include "analysis/nonlinear_control.h"
#include "analysis/results.h"
#include "analysis/static_nonlinear.h"
#include "history/history.h"
#include "model/fileio.h"
#include "model/mesh.h"
#include "numcore/numcore.h"

StiffnessMoves StiffnessMovesOf(int c, int r, int it, int strategy) {
  StiffnessMoves m;
  m.update = GlobalStiffMatNeedsUpdate(c, it, strategy);
  // No strategy reads in an iteration that assembles.
  m.read = !m.update && GlobalStiffMatNeedsToBeRead(c, r, it, strategy);
  m.write = m.update && GlobalStiffMatNeedsToBeWritten(c, it, strategy);
  m.hold = m.update && strategy == 4;
  return m;
}

bool UpdateGlobalMatrices(const StiffnessMoves& moves, int solver, int nF, const char* OutputControl,
                          const GlobalMatrixSteps& steps, NewtonMatrixState* ms, FILE* fpEP) {
  const bool replaced = moves.update || moves.read;
  if (replaced && ms->held) {
    steps.release();
    ms->held = false;
  }
  if (moves.update) {
    ResetIterSummaryRecord(&ms->iter);
    steps.assemble(&ms->iter);
    if (moves.write) steps.write();
    if (moves.hold) {
      if (!steps.hold) InternalError(__FILE__, __LINE__);
      steps.hold();
    }
  } else if (moves.read) {
    ResetIterSummaryRecord(&ms->iter);
    int64_t n[3] = {0, 0, 0};
    steps.read(n);
    ms->iter.nTermsKFF = static_cast<int32_t>(n[0]);
    ms->iter.nTermsKPF = static_cast<int32_t>(n[1]);
    ms->iter.nTermsKPP = static_cast<int32_t>(n[2]);
  }
  if (replaced) {
    SparseRowMatrix* K = steps.solved();
    ms->held = true;
    const bool renew = ms->prepared;
    // A preparation that a singular tangent stops in an iterate holds its arrays all the
    // same: they are released with the solver.
    ms->prepared = true;
    if (renew)
      RenewLinearSolver(solver, nF, OutputControl, K, &ms->iter, &ms->solverStep, ms->dofs);
    else
      PrepareLinearSolver(solver, nF, OutputControl, K, &ms->iter, &ms->solverStep, ms->dofs);
  }
  // Every strategy assembles or reads in the first iteration a run makes.
  if (!ms->prepared) InternalError(__FILE__, __LINE__);
  // After the factorisation: the record carries this iteration's profile fields.
  WriteSummaryRecord(fpEP, &ms->iter);
  return replaced;
}

void ReleaseGlobalMatrices(const std::function<void()>& release, NewtonMatrixState* ms) {
  if (ms->prepared) ReleaseLinearSolver(&ms->solverStep);
  if (ms->held) release();
  ms->prepared = ms->held = false;
}

double BeginCombination(int c, const NonlinearWorkArrays* nl, double* increment, FILE* fpEP, long* header) {
  std::printf("\n");
  std::printf("## Combination number = %d\n", c);
  const double start = WallSeconds();
  WriteCombinationHeader(fpEP, header);
  if (nl->PathBehavior == 1) zerod1(increment, nl->nF);
  return start;
}

void ReportIterationNorm(double norm, StepSummaryRecord* step, FILE* fpEP) {
  step->residualNorm = norm;
  std::printf("Residual norm = %20.12le\n", norm);
  WriteSummaryRecord(fpEP, step);
}

void RestoreIterateHistory(NonlinearWorkArrays* nl) {
  if (nl->PathBehavior != 1) return;
  RestoreInStepNLMM_HD(&nl->Table, nl->NLMM_HD_Count);
  RestoreNLSMM_HD(&nl->SpringTable, nl->NLSMM_HD_Count);
}

void AcceptCombination(const ConvergedCombination& cc, const MeshData* mesh, const char* job,
                       const NonlinearResultFiles* files, NonlinearWorkArrays* nl) {
  const int nF = nl->nF, nP = nl->nP;
  const double elapsed = WallSeconds() - cc.start;
  FillEquilibriumPathRecord(nF, nP, cc.it, cc.radius, mesh->ArcLength.RadiusFactor, elapsed, cc.eta, cc.t, &nl->EP,
                            nl->extF, nl->extP);
  WriteDisplReact(files->fpDR, cc.c, nF, nP, nl->aF, nl->aP, nl->R);
  WriteEquilibriumPathRecord(files->fpEP, nF, nP, &nl->EP);
  PatchCombinationHeader(files->fpEP, cc.c, cc.it, cc.header);
  WriteNLMM_HD(files->hdFiles, &nl->Table, nl->NLMM_HD_Count);
  if (files->shdFiles != nullptr) WriteNLSMM_HD(files->shdFiles, &nl->SpringTable, nl->NLSMM_HD_Count);
  WriteInternalForces(files->fpIF, nF, nP, cc.c, nl->fIntF, nl->fIntP);
  FlushFile(files->fpEP);
  FlushFile(files->fpIF);
  FlushHistoryFiles(files->hdFiles, nl->NLMM_HD_Count, kMaterialKinds);
  if (files->shdFiles != nullptr) FlushHistoryFiles(files->shdFiles, nl->NLSMM_HD_Count, kSpringMaterialKinds);
  WriteRestartRecord(cc.c, job, files->fpDR, files->fpEP, files->fpIF, files->hdFiles, files->shdFiles, nl);
  WriteLastConvergedCombination(cc.c, job);
  RecordWritten(RunUnit::kCombination, cc.c, job);
  if (nl->PathBehavior == 1) AcceptHistory(nl);
}

void ResetSlowModeStretch(SlowModeStretch* s) {
  s->previous.clear();
  s->plain = 0;
  s->ratio = 0.0;
}

double StretchSlowMode(int it, int n, double* da, SlowModeStretch* s) {
  // Cosine of two corrections' directions that counts as one mode; the band of the ratio:
  // below it the iterations converge well enough alone, above it the stretch would reach
  // too far; the steadiness asked of it, as a share of 1 - rho (the stretch's error).
  constexpr double kSameMode = 0.999, kSlow = 0.5, kSlowest = 0.9, kSteady = 0.1;
  // A mode that grows steadily, by at most this ratio, and the furthest push along it.
  constexpr double kGrowing = 1.2, kPush = 10.0;
  double ratio = 0.0;
  // Iteration 1 applies the prescribed displacements: its correction is not of the mode.
  if (it >= 3 && s->plain > 0 && s->previous.size() == static_cast<size_t>(n) + 1) {
    double dot = 0.0, pp = 0.0, dd = 0.0;
    for (int i = 1; i <= n; i++) {
      const double p = s->previous[static_cast<size_t>(i)];
      dot += da[i] * p;
      pp += p * p;
      dd += da[i] * da[i];
    }
    if (pp > 0.0 && dd > 0.0 && dot > kSameMode * std::sqrt(pp * dd)) ratio = dot / pp;
  }
  double factor = 1.0;
  if (s->plain >= 2 && s->ratio > 0.0 && ratio >= kSlow && ratio <= kSlowest &&
      std::fabs(ratio - s->ratio) <= kSteady * (1.0 - ratio))
    factor = 1.0 / (1.0 - ratio);
  else if (s->plain >= 2 && s->ratio > 1.0 && ratio > 1.0 && ratio <= kGrowing &&
           std::fabs(ratio - s->ratio) <= kSteady * (ratio - 1.0))
    factor = std::fmin(kPush, 1.0 / (ratio - 1.0));
  s->previous.assign(static_cast<size_t>(n) + 1, 0.0);
  for (int i = 1; i <= n; i++) s->previous[static_cast<size_t>(i)] = da[i];
  if (factor == 1.0) {
    s->plain = it >= 2 ? s->plain + 1 : 0;
    s->ratio = ratio;
    return 1.0;
  }
  s->plain = 0;
  s->ratio = 0.0;
  for (int i = 1; i <= n; i++) da[i] *= factor;
  return factor;
}
