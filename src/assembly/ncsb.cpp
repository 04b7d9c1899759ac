// Profile (NCSB) copy of KFF, its in-place Gaussian elimination and the solve, on the
// profile factor-and-solve of numcore (profile.h).
//
// The free equations are renumbered inside the profile store by a profile-reducing order
// (reverse Cuthill-McKee), taken only when its profile is at least a quarter smaller than
// that of the data file's order. The store carries that order in its record; everything
// outside the store keeps the data file's numbering.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assembly/reduced_rule_modes.h"
#include "assembly/solvers.h"
#include "assembly/topology.h"
#include "numcore/direct_factor.h"
#include "numcore/fault_probe.h"
#include "numcore/numcore.h"
#include "numcore/profile.h"
#include "model/fileio.h"
#include "model/outputcontrol.h"

void NullDiagonalFault(int eq, const MainWorkArrays* dofs) {
  char msg[96];
  std::snprintf(msg, sizeof msg, "Null value in the main diagonal of the global stiffness matrix.\nEquation n. %d",
                eq);
  // In a Newton iterate: a tangent that a smaller step may leave regular.
  IterateFault("", (msg + UnheldEquationNote(dofs, eq)).c_str(), eq);
}

void CheckKFFDiagonals(int nF, const SparseRowMatrix* KFF, const MainWorkArrays* dofs, bool diagonalWarnings) {
  if (KFF->n != nF) InternalError(__FILE__, __LINE__);
  for (int i = 1; i <= nF; i++) {
    if (KFF->count[i] < 0) InternalError(__FILE__, __LINE__);
    if (KFF->count[i] == 0) continue;
    if (KFF->cols[i][1] != i) NullDiagonalFault(i, dofs);
  }
  if (diagonalWarnings) {
    std::vector<double> scale(static_cast<size_t>(nF) + 1);
    CouplingDiagonalScales(KFF, scale.data());
    WarnOfDiagonals(KFF, scale.data(), nullptr, dofs);
  }
}

void CopyKFFToNCSB(int nF, int64_t* nTerms, const char* OutputControl, int* last,
                   SparseRowMatrix* KFF, double*** A, const int* eqOfRow, const int* spareLast,
                   const MainWorkArrays* dofs, bool diagonalWarnings) {
  CheckKFFDiagonals(nF, KFF, dofs, diagonalWarnings);
  const int* count = KFF->count;
  int** cols = KFF->cols;
  const int64_t terms = OrderedProfileEnds(nF, count, cols, eqOfRow, last);
  *nTerms = terms;
  if (OutputControl[OC_PRINT_GAUSS_ELIM_INFO] == 'Y') {
    std::printf("\nN. of rows in the nonconstant width semi-banded matrix (KFF) = %d\n", nF);
    std::printf("\nN. of terms in the nonconstant width semi-banded matrix (KFF) = %" PRId64 "\n",
                terms);
  }
  RefuseFactorBeyondMemory(8.0 * (static_cast<double>(terms) + 2.0 * nF),
                           "profile store of the global stiffness matrix (KFF)");
  if (spareLast != nullptr)
    RenewOrderedProfile(A, spareLast, nF, last, eqOfRow);
  else
    AllocOrderedProfile(A, nF, last, eqOfRow);
  CopyRowsToOrderedProfile(*A, nF, count, cols, KFF->vals);
  FreeSparseMatrixRows(nF, KFF->count, KFF->cols, KFF->vals);
}

void Calc_NCSB_KFF(int nF, int64_t* nTerms, const char* OutputControl, int* last,
                   SparseRowMatrix* KFF, double*** A, const int* spareLast, const MainWorkArrays* dofs,
                   bool diagonalWarnings) {
  if (KFF->n != nF) InternalError(__FILE__, __LINE__);
  double seconds;
  const int* order = PatternProfileOrder(nF, KFF->count, KFF->cols, &seconds);
  if (seconds >= 0.0 && OutputControl[OC_PRINT_GAUSS_ELIM_INFO] == 'Y')
    std::printf("\nProfile-reducing order: %.6f s\n", seconds);
  CopyKFFToNCSB(nF, nTerms, OutputControl, last, KFF, A, order, spareLast, dofs, diagonalWarnings);
}

namespace {

// In a Newton iterate the failure is the iterate's: a smaller step may leave the tangent
// regular. `note` follows the equation's line.
[[noreturn]] void PivotFailure(const char* head, const char* why, int equation, const std::string& note, bool unheld,
                               std::vector<double> motion = {}) {
  char msg[320];
  std::snprintf(msg, sizeof msg, "%s - pivot (p) is %s\nEquation n. %d", head, why, equation);
  IterateFault("", (msg + note).c_str(), unheld ? equation : 0, unheld ? std::move(motion) : std::vector<double>{});
}

}  // namespace

void VanishedPivotFault(const char* head, const char* rule, int eq, std::vector<double> y,
                        const MainWorkArrays* dofs) {
  // The motion of the vanished pivot tells the modes of a reduced rule from a mechanism;
  // only a mechanism leaves a dof that a support or a link would hold.
  std::string note;
  if (!y.empty()) note = ReducedRulePivotNote(dofs, eq, y.data());
  const bool unheld = note.empty();
  if (unheld) note = UnheldEquationNote(dofs, eq);
  const std::string why = std::string("too small.\n") + rule + " (singular matrix)";
  PivotFailure(head, why.c_str(), eq, note, unheld, std::move(y));
}

namespace {

void Eliminate(double** A, int nF, const int* last, char echo, const int* eqOfRow, int level, bool* available,
               const MainWorkArrays* dofs) {
  ProfileFactorResult r;
  *available = FactorProfile(A, nF, last, kPivotStiffness, echo, level, 0, &r);
  if (*available && r.failure == kPivotOk && nF >= 1 && FaultProbed(FaultSite::kElimination, nF)) {
    r.failure = kPivotBelowDiagonal;
    r.row = nF;
  }
  if (!*available || r.failure == kPivotOk) return;
  const int eq = eqOfRow != nullptr ? eqOfRow[r.row] : ProfileEquationOfRow(A, nF, r.row);
  switch (r.failure) {
    case kPivotNotFinite:
      PivotFailure("Gaussian elimination failed", "not a finite number.", eq, "", false);
    case kPivotBelowDiagonal: {
      std::vector<double> y;
      if (dofs != nullptr && dofs->mesh != nullptr) {
        y.assign(static_cast<size_t>(nF) + 1, 0.0);
        ProfileRefusedPivotVector(A, nF, last, r.row, y.data());
      }
      VanishedPivotFault("Gaussian elimination failed",
                         "abs(p) <= 1.0e-13 times its diagonal term before elimination", eq, std::move(y), dofs);
    }
    default:
      InternalError(__FILE__, __LINE__);
  }
}

}  // namespace

void GaussElimNCSB(double** A, int nF, const int* last, char echo, const int* eqOfRow, const MainWorkArrays* dofs) {
  bool available;
  Eliminate(A, nF, last, echo, eqOfRow, 0, &available, dofs);
}

bool GaussElimNCSBAtLevel(double** A, int nF, const int* last, int level) {
  bool available;
  Eliminate(A, nF, last, 'N', nullptr, level, &available, nullptr);
  return available;
}

void FactorNCSB(int nF, double* seconds, const char* OutputControl, const int* last,
                double** A, const MainWorkArrays* dofs) {
  double wall0, cpu0, wall1, cpu1;
  gettimes(&wall0, &cpu0);
  const char echo = OutputControl[OC_PRINT_GAUSS_ELIM_INFO];
  if (echo == 'Y') std::printf("\nGaussian elimination:\n");
  GaussElimNCSB(A, nF, last, echo, nullptr, dofs);
  gettimes(&wall1, &cpu1);
  *seconds = wall1 - wall0;
}

void SolveNCSB(int nF, double* seconds, const int* last, double* rhs, double** A) {
  SolveNCSBMany(nF, seconds, last, &rhs, 1, A);
}

void SolveNCSBMany(int nF, double* seconds, const int* last, double* const* rhs, int m, double** A) {
  double wall0, cpu0, wall1, cpu1;
  gettimes(&wall0, &cpu0);
  SolveProfileMany(A, nF, last, rhs, m, 0);
  gettimes(&wall1, &cpu1);
  *seconds = wall1 - wall0;
}
