// The global stiffness of the Newton iterations: assembled, saved, read or held as the
// stiffness strategy moves it, and the held matrices an attempt keeps aside and gives back
// where it fails.
#include "analysis/nonlinear_run.h"
#include "assembly/assembly.h"
#include "assembly/solution_check.h"

// The held matrices and their solver form move aside, in place of their release, when an
// attempt that keeps them replaces them for the first time.
static void KeepHeldMatrices(NonlinearRun* run) {
  NewtonMatrixState& ms = run->matrices;
  run->kept = KeptMatrices{true,      run->KFF, run->KPF,      run->KPP,       run->nKFF,
                           run->nKPF, run->nKPP, ms.iter, ms.solverStep, ms.prepared};
  run->KFF = run->KPF = run->KPP = SparseRowMatrix{};
  ms.solverStep = LinearSolverStep{};
  ms.prepared = false;
}

// An attempt that converged: the matrices it kept aside are released.
static void DropKeptMatrices(NonlinearRun* run) {
  KeptMatrices& k = run->kept;
  if (!k.kept) return;
  if (k.prepared) ReleaseLinearSolver(&k.solverStep);
  FreeGlobalStiffMat(&k.KFF, &k.KPF, &k.KPP);
  k.kept = false;
}

// An attempt that failed: the matrices it replaced (whole or in part) are released and
// the kept ones held again with their solver form.
static void GiveBackKeptMatrices(NonlinearRun* run) {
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
static void WritePendingHeldMatrices(NonlinearRun* run) {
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
