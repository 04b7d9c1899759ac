// Conjugate gradient (Luenberger form) on KFF, preconditioned by its diagonal.
//
// Scaled system: A y = M F with A = M KFF M, M = diag(1 / sqrt(d_i)) and a = M y; r is the
// gradient A y - M F, p the descent direction. The product with KFF takes the upper-
// triangle row lists directly.
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "assembly/reduced_rule_modes.h"
#include "assembly/solvers.h"
#include "assembly/topology.h"
#include "numcore/fault_probe.h"
#include "numcore/numcore.h"
#include "model/fileio.h"
#include "model/outputcontrol.h"

// One line of the history file; a failed write stops the run naming the file and why.
static void WriteHistoryLine(FILE* hist, int k, double norm) {
  errno = 0;
  if (std::fprintf(hist, "%10d %14.6le\n", k, norm) < 0) StopOnFailedWrite(hist, errno);
}

static void PrintDashes(int n) {
  for (int i = 0; i < n; i++) std::putchar('-');
  std::putchar('\n');
}

// The history file <job><tag>_ih.g2d of the residual norms, when the control file asks
// for it; else null.
static FILE* OpenIterationHistory(const char* job, const char* tag, const char* OutputControl) {
  FILE* hist = nullptr;
  if (OutputControl[OC_EXPORT_ITERATIVE_JPCG_HIST] == 'Y') {
    char suffix[512];
    if (std::snprintf(suffix, sizeof suffix, "%s_ih.g2d", tag) >= static_cast<int>(sizeof suffix))
      errexit("The name of the iteration history file is too long.", 0);
    OpenFile(&hist, job, suffix, "w", 'Y');
  }
  return hist;
}

// M[i] = 1 / sqrt(|KFF_ii|), the Jacobi scaling; an empty row or a null diagonal stops
// the run naming its equation, a negative one is warned of.
static void JacobiScaling(int nF, const int* count, int** cols, double** vals, double* M,
                          const MainWorkArrays* dofs) {
  int firstNegative = 0, negative = 0;
  for (int i = 1; i <= nF; i++) {
    // An empty row leaves its unknown free to take any value: the matrix is singular.
    if (count[i] == 0) {
      char msg[96];
      std::snprintf(msg, sizeof msg, "Null row in the global stiffness matrix (KFF)\nEquation n. %d", i);
      IterateFault("", (msg + UnheldEquationNote(dofs, i)).c_str(), i);
    }
    if (cols[i][1] != i) NullDiagonalFault(i, dofs);
    double d = vals[i][1];
    if (d < 0.0) {
      if (negative++ == 0) firstNegative = i;
      d = -d;
    }
    // No floor: the scaling by the diagonal itself makes the iterations the same in any
    // units, and a kept diagonal is never null (the assembly drops null terms).
    if (d == 0.0) NullDiagonalFault(i, dofs);
    M[i] = 1.0 / std::sqrt(d);
  }
  WarnOfEquations(kNegativeDiagonal, firstNegative, negative, dofs);
}

// A search direction of no positive curvature: the matrix is not positive definite. In a
// Newton iterate a fault of the iterate (the history file closed first). The direction
// (dir, unscaled) is a motion the matrix does not resist: `note` names the zero-energy
// modes of reduced rules where they are its cause, else the dof it moves most is named.
[[noreturn]] static void CurvatureFault(int k, double d, FILE* hist, int nF, const double* dir,
                                        const MainWorkArrays* dofs, const std::string& note) {
  int most = 0;
  for (int i = 1; note.empty() && i <= nF; i++)
    if (std::isfinite(dir[i]) && (most == 0 || std::fabs(dir[i]) > std::fabs(dir[most]))) most = i;
  const std::string dof = most > 0 ? EquationDofText(dofs, most) : "";
  char msg[768];
  std::snprintf(msg, sizeof msg,
                "Conjugate gradient method failed at iteration %d:\n"
                "the curvature %.3le of the search direction is null, negative, not finite\n"
                "or at the level of rounding errors.\n"
                "The global stiffness matrix (KFF) is not positive definite\n"
                "(singular, indefinite or too ill-conditioned).\n"
                "A softening tangent makes it indefinite: Gaussian elimination, or a\n"
                "stiffness-update strategy that keeps a positive-definite matrix (for\n"
                "instance the initial stiffness of _NEWTON_RAPHSON_MOD_1), can solve it.",
                k, d);
  std::string text = msg + note;
  if (!dof.empty()) text += "\nThe search direction moves " + dof + " most.";
  if (hist != nullptr) CloseFile(hist);
  IterateFault("", text.c_str(), dof.empty() ? 0 : most);
}

// A residual that has fallen to 1e-13 of its start stands at the rounding of the matrix's
// products: the search directions that follow are rounding noise, and their curvature says
// nothing of the matrix. A breakdown there is a decay asked below what rounding allows.
constexpr double kRoundingDecay = 1e-13;

[[noreturn]] static void RoundingDecayFault(int k, double reached, double tol, FILE* hist) {
  char msg[640];
  std::snprintf(msg, sizeof msg,
                "Conjugate gradient method stopped at iteration %d: the residual fell to %.3le of\n"
                "its start, the rounding of this matrix's products, and the search directions past it\n"
                "are rounding noise. PRECONDITIONED_RESIDUAL_DECAY = %.3le of <MAIN_PARAMETERS> asks\n"
                "for less than rounding allows: give 1e-12 or more.",
                k, reached, tol);
  if (hist != nullptr) CloseFile(hist);
  errexit(msg, 0);
}

// A search direction whose curvature lies below -1e-4 of the scaled matrix's norm is a
// negative eigenvalue far above the rounding: the matrix is indefinite, not singular (a
// tangent with a null eigenvalue, as of a perfectly plastic law at its limit, shows one
// near the rounding, and stops as a singular one).
constexpr double kNegativeCurvature = 1e-4;

// The minimal residual method of Paige and Saunders on the scaled system A y = b,
// A = M KFF M symmetric and indefinite (the Lanczos vectors of the conjugate gradient, the
// residual minimised over them by Givens rotations, so that no pivot of the projected
// matrix may vanish). y starts at 0 and ends at the last iterate; true where the residual
// |b - A y| reaches `bound` (it never grows). False where it stalls (no fall by 1e-12 of
// it over `window` iterations) or passes `limit` iterations, or where the rotations show
// the matrix singular or nearly so (the ratio of their largest to smallest diagonal beyond
// 1e10).
static bool MinimalResidual(int nF, const int* count, int** cols, double** vals, const double* M, const double* b,
                            double bound, long long window, long long limit, double* y, int* iterations,
                            double* norm) {
  const WorkArrayFrame work;  // r1, r2, v, z, w, w1, w2, q
  double *r1, *r2, *v, *z, *w, *w1, *w2, *q;
  for (double** a : {&r1, &r2, &v, &z, &w, &w1, &w2, &q}) allocd1(a, nF);
  for (int i = 1; i <= nF; i++) {
    y[i] = w[i] = w2[i] = 0.0;
    r1[i] = r2[i] = z[i] = b[i];
  }
  const double beta1 = normd1(b, nF);
  double beta = beta1, oldb = 0.0, dbar = 0.0, epsln = 0.0, phibar = beta1, cs = -1.0, sn = 0.0;
  double gmax = 0.0, gmin = HUGE_VAL, best = beta1;
  long long k = 0, progress = 0;
  bool solved = phibar <= bound, singular = false;
  while (!solved && beta > 0.0 && k < limit && k - progress < window && !singular) {
    k++;
    for (int i = 1; i <= nF; i++) {
      v[i] = z[i] / beta;
      w1[i] = M[i] * v[i];
    }
    SymSparseMatVec(nF, count, cols, vals, w1, q);
    for (int i = 1; i <= nF; i++) z[i] = M[i] * q[i];
    if (k >= 2)
      for (int i = 1; i <= nF; i++) z[i] -= (beta / oldb) * r1[i];
    const double alfa = dotd1(v, z, nF);
    for (int i = 1; i <= nF; i++) {
      z[i] -= (alfa / beta) * r2[i];
      r1[i] = r2[i];
      r2[i] = z[i];
    }
    oldb = beta;
    beta = normd1(z, nF);
    const double oldeps = epsln;
    const double delta = cs * dbar + sn * alfa;
    const double gbar = sn * dbar - cs * alfa;
    epsln = sn * beta;
    dbar = -cs * beta;
    const double gamma = std::fmax(std::hypot(gbar, beta), DBL_EPSILON);
    cs = gbar / gamma;
    sn = beta / gamma;
    const double phi = cs * phibar;
    phibar = sn * phibar;
    for (int i = 1; i <= nF; i++) {
      w1[i] = w2[i];
      w2[i] = w[i];
      w[i] = (v[i] - oldeps * w1[i] - delta * w2[i]) / gamma;
      y[i] += phi * w[i];
    }
    gmax = std::fmax(gmax, gamma);
    gmin = std::fmin(gmin, gamma);
    singular = gmax > 1e10 * gmin;
    solved = phibar <= bound;
    if (phibar < best * (1.0 - 1e-12)) {
      best = phibar;
      progress = k;
    }
  }
  freed1(q);
  freed1(w2);
  freed1(w1);
  freed1(w);
  freed1(z);
  freed1(v);
  freed1(r2);
  freed1(r1);
  *iterations = static_cast<int>(k);
  *norm = phibar;
  return solved && !singular;
}

void SolveIterJacPreConjGrad(int nF, int* iterations, double* seconds, double tol,
                             double* residNorm, const char* job, const char* tag,
                             const char* OutputControl, const int* count, int** cols,
                             double* rhs, double** vals, const MainWorkArrays* dofs, bool indefinite) {
  const WorkArrayFrame work;  // M, r, p, w, q
  double wall0, cpu0, wall1, cpu1;
  gettimes(&wall0, &cpu0);
  const bool info = OutputControl[OC_PRINT_ITERATIVE_JPCG_INFO] == 'Y';
  if (info) std::printf("\nConjugate gradient method (Luenberger version) with preconditioning\n");
  if (!(tol >= 0.0)) InternalError(__FILE__, __LINE__);

  double *M, *r, *p, *w, *q;
  allocd1(&M, nF);
  allocd1(&r, nF);
  allocd1(&p, nF);
  allocd1(&w, nF);
  allocd1(&q, nF);

  JacobiScaling(nF, count, cols, vals, M, dofs);
  FILE* hist = OpenIterationHistory(job, tag, OutputControl);

  // The right-hand side, kept for a restart by the minimal residual method.
  double* rhs0 = nullptr;
  if (indefinite) {
    allocd1(&rhs0, nF);
    copyd1(rhs0, rhs, nF);
  }
  double* y = rhs;  // the solution in scaled variables lives in the right-hand side storage
  for (int i = 1; i <= nF; i++) {
    const double mf = M[i] * rhs[i];
    r[i] = -mf;
    p[i] = mf;
    y[i] = 0.0;
  }
  const double norm0 = normd1(r, nF);
  // No absolute floor: a null right-hand side stops at once (0 <= 0), any other at its own
  // share of the initial residual, in any units.
  const double bound = tol * norm0;
  if (info) {
    std::printf("\nPreconditioned residual norm (initial solution) = %11.3le\n", norm0);
    PrintDashes(67);
    std::printf("\n");
  }
  if (hist != nullptr) WriteHistoryLine(hist, 0, norm0);
  if (!std::isfinite(norm0))
    errexit("Conjugate gradient method failed:\n"
            "the right-hand side holds a value that is not a finite number.", 0);

  // Rounding level of the curvature: the infinity norm of the scaled matrix M KFF M bounds
  // its largest eigenvalue; a Rayleigh quotient p.A.p / p.p below 1e-12 of it is rounding
  // noise, the matrix being singular (or too ill-conditioned for the method).
  SymSparseMatAbsRowSums(nF, count, cols, vals, M, q);
  double normA = 0.0;
  for (int i = 1; i <= nF; i++)
    if (q[i] > normA) normA = q[i];

  // Stagnation test. Slender well-posed models need 10 to 15 nF iterations and their
  // residual is far from monotonic: a 400-member cantilever and a thin shell strip stay
  // above their initial residual for 5 to 10 nF iterations (while the energy
  // 1/2 y.A.y - y.M F falls), and later go up to 5 nF iterations without a new smallest
  // residual. Progress is a new smallest residual or a fall of the energy by more than
  // 1e-12 of its value since the last progress; the run stops after max(10 nF, 1000)
  // iterations without progress (a bound the rounding errors make unreachable) or after
  // max(100 nF, 10000) iterations. An inconsistent singular system lowers the energy
  // without bound: the curvature test or the limit stops it.
  const long long window = 10LL * nF > 1000 ? 10LL * nF : 1000;
  const long long hardLimit = 100LL * nF > 10000 ? 100LL * nF : 10000;
  double norm = norm0, best = norm0, energy = 0.0, energyAtProgress = 0.0;
  long long progressIter = 0;
  int k = 0;
  while (!(norm <= bound)) {
    if (k - progressIter >= window || k >= hardLimit) {
      if (best <= kRoundingDecay * norm0) RoundingDecayFault(k, best / norm0, tol, hist);
      char msg[512];
      std::snprintf(msg, sizeof msg,
                    "Conjugate gradient method did not reach the required residual decay in %d iterations\n"
                    "(reached %.3le, required %.3le); Gaussian elimination may solve this model.",
                    k, norm0 > 0.0 ? best / norm0 : best, norm0 > 0.0 ? bound / norm0 : bound);
      errexit(msg, 0);
    }
    k++;
    double pp = 0.0;
    for (int i = 1; i <= nF; i++) {
      w[i] = M[i] * p[i];
      pp += p[i] * p[i];
    }
    SymSparseMatVec(nF, count, cols, vals, w, q);
    const double d = dotd1(w, q, nF);
    const bool probed = FaultProbed(FaultSite::kConjugateGradient, k);
    if (indefinite && !probed && d < -kNegativeCurvature * normA * pp) {
      // A tangent past a peak: the minimal residual method solves it as it stands, as the
      // elimination would, from the scaled right-hand side M F.
      for (int i = 1; i <= nF; i++) q[i] = M[i] * rhs0[i];
      int more = 0;
      if (MinimalResidual(nF, count, cols, vals, M, q, bound, window, hardLimit, y, &more, &norm)) {
        if (info) std::printf("\nNegative curvature at iteration %d: the minimal residual method solved the "
                              "system in %d iterations\n", k, more);
        k += more;
        break;
      }
    }
    if (!(d > 1e-12 * normA * pp) || !std::isfinite(d) || probed) {
      if (!probed && std::isfinite(d) && best <= kRoundingDecay * norm0) RoundingDecayFault(k, best / norm0, tol, hist);
      const std::string note = std::isfinite(d) && dofs != nullptr ? ReducedRuleModeNote(dofs->mesh, dofs, w) : "";
      CurvatureFault(k, d, hist, nF, w, dofs, note);
    }
    const double rp = dotd1(r, p, nF);
    const double alpha = -rp / d;
    energy -= 0.5 * rp * rp / d;
    for (int i = 1; i <= nF; i++) y[i] += alpha * p[i];
    for (int i = 1; i <= nF; i++) r[i] += alpha * (M[i] * q[i]);
    norm = normd1(r, nF);
    if (info && (k <= 100 || k % 10 == 0 || norm <= bound))
      std::printf("Iter. %10d => Prec. residual norm = %11.3le (%11.3le)\n", k, norm, bound);
    if (hist != nullptr) WriteHistoryLine(hist, k, norm);
    if (!std::isfinite(norm)) {
      char msg[512];
      std::snprintf(msg, sizeof msg,
                    "Conjugate gradient method failed at iteration %d:\n"
                    "the residual norm is not a finite number.", k);
      errexit(msg, 0);
    }
    if (norm <= bound) break;
    if (norm < best || energyAtProgress - energy > 1e-12 * std::fabs(energy)) {
      best = std::fmin(best, norm);
      progressIter = k;
      energyAtProgress = energy;
    }
    // Next conjugate direction. No periodic restart to steepest descent: on slender shell
    // and plate models (scaled condition numbers of 1e7 and more) a restart every nF
    // iterations stalls the method far above any useful tolerance.
    double s = 0.0;
    for (int i = 1; i <= nF; i++) s += r[i] * M[i] * q[i];
    const double beta = s / d;
    for (int i = 1; i <= nF; i++) p[i] = beta * p[i] - r[i];
  }

  if (info) std::printf("\nN. of iterations = %10d\n", k);
  for (int i = 1; i <= nF; i++) rhs[i] = M[i] * y[i];
  if (rhs0 != nullptr) freed1(rhs0);
  freed1(q);
  freed1(w);
  freed1(p);
  freed1(r);
  freed1(M);
  if (hist != nullptr) CloseFile(hist);
  gettimes(&wall1, &cpu1);
  *iterations = k;
  *seconds = wall1 - wall0;
  *residNorm = norm;
}
