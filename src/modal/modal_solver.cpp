// Factor-and-solve of the symmetric matrices of the modal analysis: the profile Gaussian
// elimination of every driver, or the conjugate gradient preconditioned with the incomplete Cholesky
// factor (the Jacobi factor when that fails).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "assembly/reduced_rule_modes.h"
#include "assembly/solvers.h"
#include "loads/loads.h"
#include "modal/vibration_modes.h"
#include "numcore/numcore.h"
#include "numcore/profile.h"
#include "numcore/sparse.h"

namespace {

// No column of the leading n rows may lie beyond n: those rows form the problem alone.
void CheckLeadingRows(const int* Acount, int** Acol, int n) {
  for (int i = 1; i <= n; i++) {
    if (Acount[i] < 1 || Acol[i][1] != i) InternalError(__FILE__, __LINE__);
    if (Acol[i][Acount[i]] > n) InternalError(__FILE__, __LINE__);
  }
}

// U = diag(sqrt(A_ii)); false when a diagonal is below 1e-8 (its row kept in s).
bool JacobiFactor(double** Aval, int n, ModalSolver* s) {
  for (int i = 1; i <= n; i++) {
    if (!(Aval[i][1] >= kSmall)) {
      s->nullRow = i;
      s->nullDiagonal = Aval[i][1];
      return false;
    }
    freei1(s->Ucol[i]);
    freed1(s->Uval[i]);
    alloci1(&s->Ucol[i], 1);
    allocd1(&s->Uval[i], 1);
    s->Ucol[i][1] = i;
    s->Uval[i][1] = std::sqrt(Aval[i][1]);
    s->Ucount[i] = 1;
  }
  return true;
}

}  // namespace

int ModalSolverPathOf(int LinEqAlgorithm) {
  switch (LinEqAlgorithm) {
    case 1:
      return kModalProfile;
    case 2:
    case 3:
      return kModalIterative;
    default:
      InternalError(__FILE__, __LINE__);
  }
}

int FactorModalMatrix(int path, double tol, const int* Acount, int** Acol, double** Aval, int n, ModalSolver* s,
                      const int* groupOf) {
  FreeModalSolver(s);
  CheckLeadingRows(Acount, Acol, n);
  s->n = n;
  s->tol = tol;
  switch (path) {
    case kModalProfile: {
      s->path = kModalProfile;
      // The profile store in the order every driver's store takes (profile.h), or the
      // sparse factor; the pivot tolerance relative to the largest term.
      const int kind =
          ChooseDirectFactor(n, Acount, Acol, &s->direct.sparse, "factorisation of the modal analysis", groupOf);
      if (kind == kDirectSparse) s->direct.kind = kDirectSparse;
      const int eq = FactorDirect(&s->direct, kind, n, Acount, Acol, Aval, kPivotRelative,
                                  kind == kDirectSparse ? "sparse factorisation of the modal analysis"
                                                        : "profile store of the modal analysis",
                                  groupOf);
      s->refusedEq = eq > 0 ? eq : 0;
      return eq == 0 ? kModalFactorOk : kModalFactorSingular;
    }
    case kModalIterative: {
      s->path = kModalIterative;
      s->Acount = Acount;
      s->Acol = Acol;
      s->Aval = Aval;
      N6_NZmat_alloc_empty(&s->Ucount, &s->Ucol, &s->Uval, n);
      int failrow;
      double failpivot;
      if (N6_NZmat_icf(s->Ucount, s->Ucol, s->Uval, Acount, Acol, Aval, n, 0.0, 'N', 0.0, &failrow, &failpivot))
        return kModalFactorOk;
      std::printf("ICF Preconditioner failed.\n");
      std::printf("Changing to Jacobi proconditioner.\n");
      std::printf("(The incomplete Cholesky factor met a pivot that is not positive at row %d: the conjugate\n"
                  "gradient goes on with the Jacobi preconditioner, the diagonal of the matrix.)\n",
                  failrow);
      return JacobiFactor(Aval, n, s) ? kModalFactorOk : kModalFactorNullDiagonal;
    }
    default:
      InternalError(__FILE__, __LINE__);
  }
}

std::string ModalSingularNote(const ModalEquations& eqs, const ModalSolver* s) {
  const int nF = eqs.nF, nR = eqs.nF - eqs.nS;
  const MainWorkArrays* w = eqs.in->w;
  if (w == nullptr || s->n != nR || nR < 1) return "";
  std::vector<double> yr(static_cast<size_t>(nR) + 1), y(static_cast<size_t>(nF) + 1, 0.0);
  if (!ModalRefusedPivotVector(s, yr.data())) return "";
  // Back to the model's equations: the reduced problem holds equation i at perm[i], the
  // slave dofs follow their masters.
  const int refused = s->refusedEq;
  int eq = refused;
  for (int i = 1; i <= nF; i++) {
    const int k = eqs.nS == 0 ? i : eqs.perm[i];
    if (k <= nR) y[static_cast<size_t>(i)] = yr[static_cast<size_t>(k)];
    if (k == refused) eq = i;
  }
  Calc_a_FreeMasterSlave(eqs.in->mesh, w->PointDofNumbers, y.data(), w->PointDofCodes);
  return ReducedRulePivotNote(w, eq, y.data());
}

std::vector<int> ModalEquationPoints(const ModalEquations& eqs) {
  const int nR = eqs.nF - eqs.nS;
  std::vector<int> groups(static_cast<size_t>(nR) + 1, 0);
  const std::vector<int> points = EquationPoints(eqs.in->w);
  if (points.empty()) return groups;
  for (int i = 1; i <= eqs.nF; i++) {
    const int k = eqs.nS == 0 ? i : eqs.perm[i];
    if (k <= nR) groups[static_cast<size_t>(k)] = points[static_cast<size_t>(i)];
  }
  return groups;
}

void StopAtNullDiagonal(const ModalSolver* s, const char* text) {
  std::fflush(stdout);
  std::fprintf(stderr, "\nFactorising a matrix of the modal analysis for the conjugate gradient:\n");
  std::fprintf(stderr, "   -> Equation: %d\n   -> Diagonal term: %g (below 1e-8)\n", s->nullRow, s->nullDiagonal);
  char msg[400];
  std::snprintf(msg, sizeof msg,
                "%s\nThe diagonal term of equation %d is %g, below 1e-8: the Jacobi preconditioner takes its\n"
                "square root, and nothing in the matrix holds the dof of that equation.",
                text, s->nullRow, s->nullDiagonal);
  errexit(msg, 0);
}

void FactorModalMatrixOrStop(int path, double tol, const int* Acount, int** Acol, double** Aval, int n,
                             const char* singular, const char* nullDiagonal, ModalSolver* s,
                             const ModalEquations* eqs, const int* groupOf) {
  switch (FactorModalMatrix(path, tol, Acount, Acol, Aval, n, s, groupOf)) {
    case kModalFactorOk:
      return;
    case kModalFactorSingular:
      if (eqs != nullptr) errexit((singular + ModalSingularNote(*eqs, s)).c_str(), 0);
      errexit(singular, 0);
    case kModalFactorNullDiagonal:
      StopAtNullDiagonal(s, nullDiagonal);
    default:
      InternalError(__FILE__, __LINE__);
  }
}

void SolveModalMatrix(const ModalSolver* s, double* x, const double* b) {
  switch (s->path) {
    case kModalProfile:
      if (x != b)
        for (int i = 1; i <= s->n; i++) x[i] = b[i];
      SolveDirect(const_cast<DirectFactor*>(&s->direct), x);
      return;
    case kModalIterative: {
      int its;
      if (!N6_NZmat_pcg_solve(s->Acount, s->Acol, s->Aval, s->Ucount, s->Ucol, s->Uval, x, b, s->n, s->tol, &its)) {
        N6_StopAtPcgIterationLimit(its, s->n, s->tol);
        errexit("The preconditioned conjugate gradient failed:\nthe linear system could not be solved.", 0);
      }
      return;
    }
    default:
      InternalError(__FILE__, __LINE__);
  }
}

bool ModalRefusedPivotVector(const ModalSolver* s, double* y) {
  if (s->path != kModalProfile || s->refusedEq == 0) return false;
  DirectRefusedPivotVector(const_cast<DirectFactor*>(&s->direct), s->refusedEq, y);
  return true;
}

void ModalMatrixProduct(const ModalSolver* s, double* y, const double* x) {
  switch (s->path) {
    case kModalProfile:
      DirectProduct(&s->direct, y, x);
      return;
    case kModalIterative:
      N6_NZSymmat_y_equals_A_x(y, s->Acount, s->Acol, s->Aval, x, s->n);
      return;
    default:
      InternalError(__FILE__, __LINE__);
  }
}

void FreeModalSolver(ModalSolver* s) {
  if (s->path == kModalProfile) {
    FreeDirectFactor(&s->direct);
  } else if (s->path == kModalIterative) {
    N6_NZmat_free(s->Ucount, s->Ucol, s->Uval, s->n);
  }
  *s = ModalSolver{};
}
