// The factor-and-solve step on KFF shared by the analysis drivers.
#include "assembly/linear_solver.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdint>
#include <utility>
#include <vector>

#include "assembly/solution_check.h"
#include "assembly/solvers.h"
#include "assembly/topology.h"
#include "numcore/fault_probe.h"
#include "numcore/numcore.h"
#include "numcore/profile.h"
#include "model/outputcontrol.h"

namespace {

int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); }

// The condition estimate costs five solves. It runs at the first factorisation of a run
// (or of a system of another size) and afterwards when the pivots give reason: the
// smallest ratio of a pivot to the diagonal it came from bounds the condition number of
// the Jacobi-scaled matrix from below by its inverse, so a ratio below 1e-10, or below a
// tenth of the ratio at the last estimate (a stiffness that softens towards a mechanism),
// calls for the estimate again. The pivot tests of the elimination run at every
// factorisation.
struct EstimateHistory {
  int n = -1;          // order of the system of the last estimate
  double ratio = 0.0;  // smallest pivot ratio at the last estimate
};

bool ConditionEstimateDue(int nF, const DirectFactor* f) {
  static EstimateHistory last;
  const double ratio = DirectMinPivotRatio(f);
  if (nF == last.n && ratio >= 1e-10 && ratio >= 0.1 * last.ratio) return false;
  last.n = nF;
  last.ratio = ratio;
  return true;
}

// The sparse factor of KFF into s->direct (its analysis kept where the pattern is the
// same), from the copy s->K; the row lists of KFF are emptied as the profile copy empties
// them.
void FactorSparseKFF(int nF, const char* OutputControl, SparseRowMatrix* KFF, IterSummaryRecord* iter,
                     LinearSolverStep* s, const MainWorkArrays* dofs) {
  CheckKFFDiagonals(nF, KFF, dofs, true);
  FreeSparseMatrixRows(nF, KFF->count, KFF->cols, KFF->vals);
  const bool echo = OutputControl[OC_PRINT_GAUSS_ELIM_INFO] == 'Y';
  double wall0, cpu0, wall1, cpu1;
  gettimes(&wall0, &cpu0);
  const std::vector<int> points = EquationPoints(dofs);
  const int eq = FactorDirect(&s->direct, kDirectSparse, nF, s->K.count, s->K.cols, s->K.vals, kPivotStiffness,
                              "sparse factorisation of the global stiffness matrix (KFF)",
                              points.empty() ? nullptr : points.data());
  gettimes(&wall1, &cpu1);
  iter->factorSeconds = wall1 - wall0;
  const SparseLDLT& f = s->direct.sparse;
  iter->nTermsNCSB = ClampToInt32(f.factorEntriesUsed);
  if (echo) {
    std::printf("\nSparse factorisation of KFF: %d equations, %" PRId64 " entries in the factor, %.1f MB\n", nF,
                f.factorEntriesUsed, f.bytesUsed / 1e6);
    std::printf("Order %.3f s and analysis %.3f s (of the pattern), factorisation %.3f s (%.3g operations)\n",
                f.orderSeconds, f.analysisSeconds, f.factorSeconds, f.flops);
  }
  // A matrix singular beyond the pivots the factor can hold: in a Newton iterate, a
  // tangent that a smaller step may leave regular.
  if (eq < 0) IterateFault("", "Sparse factorisation failed - the matrix is numerically singular.");
  int refused = eq;
  if (refused == 0 && nF >= 1 && FaultProbed(FaultSite::kElimination, nF)) refused = nF;
  if (refused == 0) return;
  std::vector<double> y;
  if (dofs != nullptr && dofs->mesh != nullptr && eq > 0) {
    y.assign(static_cast<size_t>(nF) + 1, 0.0);
    DirectRefusedPivotVector(&s->direct, eq, y.data());
  }
  VanishedPivotFault("Sparse factorisation failed", "abs(p) <= 1.0e-13 times the largest term of the scaled matrix",
                     refused, std::move(y), dofs);
}

// PrepareLinearSolver; spare and spareLast: the profile store of the step before (of nF
// equations) and its row ends, or null; sparse: the sparse factor of the step before.
void Prepare(int code, int nF, const char* OutputControl, SparseRowMatrix* KFF, IterSummaryRecord* iter,
             LinearSolverStep* s, double** spare, int* spareLast, SparseLDLT* sparse, const MainWorkArrays* dofs) {
  s->code = code;
  s->nF = nF;
  s->dofs = dofs;
  s->direct = DirectFactor{};
  s->K = SparseRowMatrix{};
  allocd1(&s->rhs, nF);
  switch (code) {
    case SOLVER_GAUSS_ELIM_NCSB: {
      CopySparseRows(KFF, &s->K);
      if (sparse != nullptr && sparse->in != nullptr) {
        s->direct.sparse = std::move(*sparse);
        *sparse = SparseLDLT{};
      }
      const std::vector<int> points = EquationPoints(dofs);
      const int kind = ChooseDirectFactor(nF, KFF->count, KFF->cols, &s->direct.sparse,
                                          "factorisation of the global stiffness matrix (KFF)",
                                          points.empty() ? nullptr : points.data());
      if (kind == kDirectSparse) {
        s->direct.kind = kDirectSparse;
        s->direct.n = nF;
        FactorSparseKFF(nF, OutputControl, KFF, iter, s, dofs);
      } else {
        s->direct.kind = kDirectProfile;
        s->direct.n = nF;
        alloci1(&s->direct.last, nF);
        zeroi1(s->direct.last, nF);
        int64_t nTermsNCSB;
        s->direct.P = spare;
        Calc_NCSB_KFF(nF, &nTermsNCSB, OutputControl, s->direct.last, KFF, &s->direct.P, spareLast, dofs);
        iter->nTermsNCSB = ClampToInt32(nTermsNCSB);
        FactorNCSB(nF, &iter->factorSeconds, OutputControl, s->direct.last, s->direct.P, dofs);
      }
      if (OutputControl[OC_PRINT_GAUSS_ELIM_INFO] == 'Y')
        std::printf("\nNegative pivots (%s factor): %d\n", DirectFactorName(s->direct.kind),
                    DirectNegativePivots(&s->direct));
      if (nF >= 1 && ConditionEstimateDue(nF, &s->direct)) {
        double wall0, cpu0, wall1, cpu1;
        gettimes(&wall0, &cpu0);
        CheckConditionNCSB(nF, &s->K, &s->direct);
        gettimes(&wall1, &cpu1);
        if (OutputControl[OC_PRINT_GAUSS_ELIM_INFO] == 'Y')
          std::printf("\nCondition estimate: %.6f s\n", wall1 - wall0);
      }
      break;
    }
    case SOLVER_ITER_JPCG:
      break;
    default:
      InternalError(__FILE__, __LINE__);
  }
}

}  // namespace

void PrepareLinearSolver(int code, int nF, const char* OutputControl, SparseRowMatrix* KFF, IterSummaryRecord* iter,
                         LinearSolverStep* s, const MainWorkArrays* dofs) {
  Prepare(code, nF, OutputControl, KFF, iter, s, nullptr, nullptr, nullptr, dofs);
}

void RenewLinearSolver(int code, int nF, const char* OutputControl, SparseRowMatrix* KFF, IterSummaryRecord* iter,
                       LinearSolverStep* s, const MainWorkArrays* dofs) {
  double** spare = nullptr;
  int* spareLast = nullptr;
  SparseLDLT sparse;
  if (s->code == SOLVER_GAUSS_ELIM_NCSB && code == s->code && s->nF == nF) {
    if (s->direct.kind == kDirectProfile && s->direct.P != nullptr) {
      spare = s->direct.P;
      spareLast = s->direct.last;
      s->direct.P = nullptr;
      s->direct.last = nullptr;
    } else if (s->direct.kind == kDirectSparse) {
      sparse = std::move(s->direct.sparse);
      s->direct.sparse = SparseLDLT{};
    }
  }
  ReleaseLinearSolver(s);
  try {
    Prepare(code, nF, OutputControl, KFF, iter, s, spare, spareLast, &sparse, dofs);
  } catch (const IterateFailure&) {
    // A singular tangent of an iterate: the new solver form is whole and held.
    if (spareLast != nullptr) freei1(spareLast);
    SparseLDLTFree(&sparse);
    throw;
  }
  if (spareLast != nullptr) freei1(spareLast);
  SparseLDLTFree(&sparse);
}

void SolveLinearSystem(LinearSolverStep* s, double tol, const char* job, const char* tag, const char* OutputControl,
                       SparseRowMatrix* KFF, double* rhs, StepSummaryRecord* step, bool indefinite) {
  copyd1(s->rhs, rhs, s->nF);
  switch (s->code) {
    case SOLVER_GAUSS_ELIM_NCSB: {
      double wall0, cpu0, wall1, cpu1;
      gettimes(&wall0, &cpu0);
      SolveDirect(&s->direct, rhs);
      gettimes(&wall1, &cpu1);
      step->solveSeconds = wall1 - wall0;
      CheckSolution(s->nF, s->K.count, s->K.cols, s->K.vals, s->rhs, rhs, 0.0);
      break;
    }
    case SOLVER_ITER_JPCG: {
      int iterations;
      SolveIterJacPreConjGrad(s->nF, &iterations, &step->solveSeconds, tol, &step->residNormJPCG, job, tag,
                              OutputControl, KFF->count, KFF->cols, rhs, KFF->vals, s->dofs, indefinite);
      step->nIterJPCG = iterations;
      CheckSolution(s->nF, KFF->count, KFF->cols, KFF->vals, s->rhs, rhs, tol);
      break;
    }
    default:
      InternalError(__FILE__, __LINE__);
  }
}

void ReleaseLinearSolver(LinearSolverStep* s) {
  if (s->code == SOLVER_GAUSS_ELIM_NCSB) FreeSparseRowsCopy(&s->K);
  if (s->rhs != nullptr) freed1(s->rhs);
  s->rhs = nullptr;
  FreeDirectFactor(&s->direct);
}
