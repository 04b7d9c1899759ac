// Concrete plasticity of plane and solid points: stress update, return mapping and
// tangent of the Ottosen models and of the meridian-surface model.
#include "materials/plasticity/concrete_plasticity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "materials/elastic.h"
#include "materials/plasticity/ceb_fip93.h"
#include "model/mesh.h"
#include "model/validate.h"
#include "numcore/numcore.h"

namespace {

constexpr const char* kMappingStep = "Mapping back the trial stress state to the yield surface:\n";
constexpr const char* kUpdateStep = "Calculating the delta stress vector using\nthe return mapping algorithm:\n";
constexpr const char* kTangentStep = "Calculating the consistent elasto-plastic tangent stiffness matrix:\n";
constexpr const char* kNotConverged = "The iterative algorithm did not converge.";

const char* ModelName(int code) {
  switch (code) {
    case MAT_NLMM122: return "_NLMM122";
    case MAT_NLMM123: return "_NLMM123";
    case MAT_NLMM125: return "_NLMM125";
    default: InternalError(__FILE__, __LINE__);
  }
}

// _NLMM123 and _NLMM125 print their diagnostic values; _NLMM122 prints none.
bool Verbose(int code) { return code != MAT_NLMM122; }

// The record's values and the work arrays of one evaluation.
struct Work {
  StressInvariants v;
  OttosenDerivs od;
  MeridianCoefs mc;
};

void AllocWork(int n, Work* w) {
  AllocStressInvariants(n, &w->v);
  AllocOttosenDerivs(n, &w->od);
  AllocMeridianCoefs(n, &w->mc);
}

void FreeWork(Work* w) {
  FreeMeridianCoefs(&w->mc);
  FreeOttosenDerivs(&w->od);
  FreeStressInvariants(&w->v);
}

// Meridian coefficients of _NLMM125 at the invariants; a state without a deviator has no
// Lode angle and only the constant term matters there.
void MeridianCoefsAt(int n, const ConcretePlasticMaterial& c, const StressInvariants& v, MeridianCoefs* m) {
  if (v.J2 >= VanishingJ2(c.fc)) {
    CalcMeridianCoefs_NLMM125(n, c.mer, v, c.fc, m);
  } else {
    m->a = 0.1732;
    m->b = m->c = 0.0;
  }
}

bool Finite(int n, const double* x) {
  for (int i = 1; i <= n; i++)
    if (!std::isfinite(x[i])) return false;
  return true;
}

}  // namespace

ConcretePlasticMaterial ConcretePlasticParameters(int code, const MaterialRecord& m) {
  ConcretePlasticMaterial c{};
  c.code = code;
  c.nu = MatValue(m, 3);
  c.E = MatValue(m, 4);
  c.fc = MatValue(m, 5);
  const double epsc1 = MatValue(m, 7);
  c.alpha0 = MatValue(m, 8);
  c.tolerance = code == MAT_NLMM122 ? 0.0001 : 0.001;
  switch (code) {
    case MAT_NLMM122:
      c.curve = {c.E, c.fc, epsc1, 0.0, kHardeningCebFip93};
      c.ott = CalcOttosenParams(c.fc, MatValue(m, 6));
      break;
    case MAT_NLMM123:
      c.curve = {c.E, c.fc, epsc1, c.alpha0, MatInt(m, 9)};
      c.ott = CalcOttosenParams(c.fc, MatValue(m, 6));
      break;
    case MAT_NLMM125:
      c.curve = {c.E, c.fc, epsc1, c.alpha0, MatInt(m, 9)};
      c.mer = CalcMeridianParam_NLMM125(m);
      break;
    default: InternalError(__FILE__, __LINE__);
  }
  return c;
}

void CheckParameters_ConcretePlasticity(int code, const MaterialRecord& m, const char* block, int record) {
  const double E = MatValue(m, 4), fc = MatValue(m, 5), epsc1 = MatValue(m, 7), alpha0 = MatValue(m, 8);
  CheckPoissonsRatio(MatValue(m, 3), block, record);
  // _NLMM122 has no initial yield ratio or law of its own: its curve is law 1 from 0.
  const bool own = code != MAT_NLMM122;
  if (own && (!(alpha0 >= 0.0) || !(std::fabs(alpha0 - 1.0) >= kSmall)))
    DataFault(nullptr, block, record,
              "The initial yield stress over the compressive strength must be at least 0 and differ from 1: %g.",
              alpha0);
  CheckCompressionCurve(E, fc, epsc1, own ? alpha0 : 0.0, own ? MatInt(m, 9) : 0, own, block, record);
  // The Ottosen parameters are powers of fct/fc; beyond about 0.6 the Lode term has no angle.
  const double fct = MatValue(m, 6);
  if (code == MAT_NLMM125) return;
  if (!(fct > 0.0)) DataFault(nullptr, block, record, "The tensile strength must be positive: %g.", fct);
  if (!(fct / fc <= 0.5))
    DataFault(nullptr, block, record, "The tensile strength must be at most half the compressive strength: %g (fc = %g).",
              fct, fc);
}

void AllocSurfacePoint(int n, SurfacePoint* p) {
  allocd1(&p->a, n);
  allocd2(&p->A, n, n);
  allocd1(&p->m1, n);
  allocd1(&p->m2, n);
}

void FreeSurfacePoint(SurfacePoint* p) {
  freed1(p->m2);
  freed1(p->m1);
  freed2(p->A);
  freed1(p->a);
}

namespace {

bool Evaluate(const ConcretePlasticMaterial& c, int n, const double* s, double kappa, bool derivs, Work* w,
              SurfacePoint* p) {
  StressInvariants& v = w->v;
  CalcStressInvariantsAndDerivs(n, s, &v);
  p->sY = CalcHardFunc_CEB_FIP93(c.curve, kappa, kCebFip93Plasticity);
  p->H = CalcHardModulus_CEB_FIP93(c.curve, kappa, kCebFip93Plasticity);
  const double sY = p->sY;
  switch (c.code) {
    case MAT_NLMM122:
    case MAT_NLMM123: {
      if (c.code == MAT_NLMM122) {
        p->F = CalcYieldFunc_NLMM122(c.ott, v, sY);
        p->eq = p->F + sY;
      } else {
        p->eq = CalcOttosenYieldFunc(c.ott, v.I1, v.J2, CalcLambdaOtt(c.ott, v.J2, v.J3));
        p->F = p->eq - sY;
      }
      if (!derivs) return true;
      if (!OttosenRegular(c.ott, v, sY)) return false;
      OttosenDerivs& d = w->od;
      CalcOttosenDerivs(n, c.ott, v, sY, &d);
      if (c.code == MAT_NLMM122) {
        copyd1(p->a, d.dG, n);
        copyd2(p->A, d.d2G, n, n);
        copyd1(p->m1, d.m1, n);
        copyd1(p->m2, d.m2, n);
        p->g1 = d.g1;
        p->g2 = d.g2;
        return true;
      }
      // seq - sY: its own derivatives in sY. Kappa then grows by dlambda, the plastic work
      // over sY, as it does under G with dlambda_G (-dG/dsY); with dG/dsY beside the
      // multiplier of seq, kappa would run ahead of the plastic strain by -dG/dsY, which
      // under confinement is many times 1, and the two forms of one criterion would part.
      copyd1(p->a, d.dseq, n);
      copyd2(p->A, d.d2seq, n, n);
      zerod1(p->m1, n);
      zerod1(p->m2, n);
      p->g1 = -1.0;
      p->g2 = 0.0;
      return true;
    }
    case MAT_NLMM125: {
      MeridianCoefs& m = w->mc;
      MeridianCoefsAt(n, c, v, &m);
      p->F = CalcYieldFunc_NLMM151(v.I1, v.J2, m.c, m.b, m.a, sY);
      p->eq = p->F + sY;
      if (!derivs) return true;
      if (!ConcreteSurfaceRegular(v, m, sY, c.fc)) return false;
      CalcDerivYieldFuncStress(n, v, m, sY, p->a);
      CalcDeriv2YieldFunc_NLMM151(n, v, m, sY, p->A);
      CalcYieldFuncHelper(n, v, m, sY, p->m1);
      CopyVecWrapper(n, p->m2, p->m1);
      p->g1 = CalcDerivHardYieldFunc(v, m, sY);
      p->g2 = CalcDeriv2HardYieldFunc_NLMM151(v, m, sY);
      return true;
    }
    default: InternalError(__FILE__, __LINE__);
  }
}

}  // namespace

bool EvaluateConcreteSurface(const ConcretePlasticMaterial& c, int n, const double* s, double kappa, bool derivs,
                             SurfacePoint* p) {
  Work w;
  AllocWork(n, &w);
  const bool ok = Evaluate(c, n, s, kappa, derivs, &w, p);
  FreeWork(&w);
  return ok;
}

bool ConcreteFirstYield(const ConcretePlasticMaterial& c, int n, const double* s) {
  const double sY0 = c.alpha0 * c.fc;
  Work w;
  AllocWork(n, &w);
  const StressInvariants& v = w.v;
  CalcStressInvariantsAndDerivs(n, s, &w.v);
  bool yields;
  switch (c.code) {
    case MAT_NLMM122: {
      const double l = CalcLambdaOtt(c.ott, v.J2, v.J3);
      yields = c.ott.alpha * v.J2 / (sY0 * sY0) + l * std::sqrt(v.J2) / sY0 + c.ott.beta * v.I1 / sY0 - 1.0 > 0.0;
      break;
    }
    case MAT_NLMM123:
      yields = sY0 < CalcOttosenYieldFunc(c.ott, v.I1, v.J2, CalcLambdaOtt(c.ott, v.J2, v.J3));
      break;
    case MAT_NLMM125:
      MeridianCoefsAt(n, c, v, &w.mc);
      yields = CalcInitYieldFunc_NLMM125(v.I1, v.J2, w.mc.c, w.mc.b, w.mc.a, sY0) > 0.0;
      break;
    default: InternalError(__FILE__, __LINE__);
  }
  FreeWork(&w);
  return yields;
}

namespace {

// First iterate of kappa. The CEB-FIP93 curve (law 1) starts from sY(0) = 0, while a
// point first yields at alpha0 fc: from kappa = 0 the Newton steps of the G form, whose
// dG/dsY has the wrong sign at sY = 0, are drawn to the apex of the surface. A point
// that yields for the first time therefore starts where the curve reaches alpha0 fc
// (the converged state solves the same equations).
double StartKappa(const ConcretePlasticMaterial& c, double kappa0) {
  if (kappa0 > 0.0 || c.curve.law != kHardeningCebFip93) return kappa0;
  const double target = c.alpha0 * c.fc;
  double lo = 0.0, hi = c.curve.epsc1 - c.fc / c.E;
  if (!(target > 0.0) || !(hi > 0.0)) return kappa0;
  for (int k = 0; k < 100; k++) {
    const double m = 0.5 * (lo + hi);
    (CalcHardFunc_CEB_FIP93(c.curve, m, kCebFip93Plasticity) < target ? lo : hi) = m;
  }
  return 0.5 * (lo + hi);
}

// The derivative of the return's residuals (r_sigma, r_kappa, r_F) in (sigma, kappa,
// dlambda) at a state. _NLMM122 puts the two mixed vectors the other way round (equal
// to rounding).
void FillReturnJacobian(const ConcretePlasticMaterial& c, int n, double** Ce, const SurfacePoint& p, double dLambda,
                        double** J) {
  const int K = n + 1, L = n + 2;
  const double* mCol = c.code == MAT_NLMM122 ? p.m2 : p.m1;
  const double* mRow = c.code == MAT_NLMM122 ? p.m1 : p.m2;
  for (int i = 1; i <= n; i++) {
    for (int j = 1; j <= n; j++) J[i][j] = Ce[i][j] + dLambda * p.A[i][j];
    J[i][K] = dLambda * p.H * mCol[i];
    J[i][L] = p.a[i];
    J[K][i] = -dLambda * mRow[i];
    J[L][i] = p.a[i];
  }
  J[K][K] = -1.0 - dLambda * p.H * p.g2;
  J[K][L] = -p.g1;
  J[L][K] = p.H * p.g1;
  J[L][L] = 0.0;
}

void PrintSingularSystem(int n, const SurfacePoint& p, double** J, double* b) {
  std::fflush(stdout);
  std::printf("f_dF_dH = %15.5lf\n", p.g1);
  std::printf("fHardModulus = %15.5lf\n", p.H);
  std::printf("ad1_dF_dS:\n");
  printd1(p.a, n, stdout, "Table", "Numbers", "NoSemicolons", 3, 'e', 15, 6);
  std::printf("ad2_d2F_dS2:\n");
  printd2(p.A, n, n, stdout, "Table", "Numbers", "NoSemicolons", 3, 'e', 15, 6);
  std::printf("Jacobiano:\n");
  printd2(J, n + 2, n + 2, stdout, "Table", "Numbers", "NoSemicolons", 3, 'e', 15, 6);
  std::printf("Vector b:\n");
  printd1(b, n + 2, stdout, "Table", "Numbers", "NoSemicolons", 3, 'e', 15, 6);
}

}  // namespace

namespace {

// The residuals of a converged return: their rounding, far below any tolerance.
constexpr double kRounding = 1e-9;
// The strain that measures the stress residuals of a return (those of strain over the
// compliance): about the strain at the peak of concrete in compression.
constexpr double kReturnStrainScale = 0.0022;

// The return's solutions form a branch in the size t of the increment, from the last
// state at t = 0. Along it the Jacobian's Schur complement on (kappa, dlambda),
// S = J_kk - J_ks M^-1 J_sk with M = De^-1 + dlambda d2F/dsigma2, keeps the sign of
// t = 0, where det S is the plastic modulus a'De a + H (dF/dsY)^2. Returned: det S over
// a'M^-1 a (1 + H (dF/dsY)^2 / a'De a at t = 0), 0 at a fold of the branch (the
// softening of the surface outruns the elastic response: no state of this branch lies
// beyond), negative on another branch. NaN where M has no inverse.
double ContinuityModulus(const ConcretePlasticMaterial& c, int n, double** Ce, const SurfacePoint& p, double dLambda) {
  double **J, **M, **Hm;
  allocd2(&J, n + 2, n + 2);
  allocd2(&M, n, n);
  allocd2(&Hm, n, n);
  FillReturnJacobian(c, n, Ce, p, dLambda, J);
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) M[i][j] = J[i][j];
  double ratio = std::nan("");
  if (InvertKeeping(Hm, M, n)) {
    const int K = n + 1, L = n + 2;
    double S[3][3];
    for (int r = K; r <= L; r++)
      for (int q = K; q <= L; q++) {
        double v = J[r][q];
        for (int i = 1; i <= n; i++)
          for (int j = 1; j <= n; j++) v -= J[r][i] * Hm[i][j] * J[j][q];
        S[r - n][q - n] = v;
      }
    const double aHa = -S[2][2];
    ratio = (S[1][1] * S[2][2] - S[1][2] * S[2][1]) / aHa;
  }
  freed2(Hm);
  freed2(M);
  freed2(J);
  return ratio;
}

// Newton's method in (sigma, kappa, dlambda) for the trial stress from the given state,
// to the rounding of the residuals; false where it does not settle there.
bool NewtonReturn(const ConcretePlasticMaterial& c, int n, double** Ce, const double* trial, double kappa0, double* s,
                  double* kappa, double* dLambda, Work* w, SurfacePoint* p) {
  double** J;
  allocd2(&J, n + 2, n + 2);
  const int K = n + 1, L = n + 2;
  double previous = 0.0;
  bool ok = false;
  for (int it = 0; it < 60; it++) {
    if (!Evaluate(c, n, s, *kappa, true, w, p)) break;
    double rs[7], rF, rk, b[9], x[9];
    CalcReturnMappingUpdate(n, s, trial, Ce, p->a, p->F, *dLambda, *kappa - kappa0, p->g1, rs, &rF, &rk);
    const double err = std::max({maxabsd1(rs, n) / kReturnStrainScale, std::fabs(rF) / c.fc, std::fabs(rk)});
    if (!std::isfinite(err)) break;
    if (err < 1e-13 || (it > 0 && err < kRounding && !(err < 0.5 * previous))) {
      ok = true;
      break;
    }
    previous = err;
    FillReturnJacobian(c, n, Ce, *p, *dLambda, J);
    for (int i = 1; i <= n; i++) b[i] = -rs[i];
    b[K] = -rk;
    b[L] = -rF;
    if (!SolveRowScaled(J, x, b, n + 2, n, c.E)) break;
    for (int i = 1; i <= n; i++) s[i] += x[i];
    *kappa = std::max(kappa0, *kappa + x[K]);
    *dLambda = std::max(0.0, *dLambda + x[L]);
    if (!(maxabsd1(s, n) <= 1e8 * c.fc)) break;
  }
  freed2(J);
  return ok;
}

// The return followed along its branch: the increment grows from 0 to its whole size in
// steps, each solved by Newton's method from the state of the one before and kept only
// on the branch (ContinuityModulus > 0); a step that fails is divided. Where no step
// beyond a part of 1e-6 of the increment stays on the branch, the branch folds there: no
// plastic state follows the increment (out->surfaceEnds).
bool ContinuedReturn(const ConcretePlasticMaterial& c, int n, double** De, double** Ce, const double* last,
                     const double* dEps, double kappa0, ConcreteMapping* out) {
  Work w;
  AllocWork(n, &w);
  SurfacePoint p{};
  AllocSurfacePoint(n, &p);
  double s[7], kappa = kappa0, dLambda = 0.0, t = 0.0, dt = 0.25, step[7];
  multd2d1(step, De, dEps, n, n);
  copyd1(s, last, n);
  double modulus = 1.0;
  bool plastic = false;
  out->surfaceEnds = false;
  while (t < 1.0) {
    const double t1 = std::min(1.0, t + dt);
    double trial[7], st[7], kt = kappa, dlt = dLambda;
    for (int i = 1; i <= n; i++) trial[i] = last[i] + t1 * step[i];
    bool ok = Evaluate(c, n, trial, kappa0, false, &w, &p);
    // A point that has not yielded yields at alpha0 fc (the curve of law 1 starts at 0).
    const bool inside = kappa0 > 0.0 ? p.F <= 0.0 : !ConcreteFirstYield(c, n, trial);
    if (ok && !plastic && inside) {
      // Still inside at kappa0: the part so far is elastic.
      copyd1(st, trial, n);
      dlt = 0.0;
    } else if (ok) {
      if (!plastic) {  // the first plastic part starts from its trial state
        copyd1(st, trial, n);
        kt = StartKappa(c, kappa0);
      } else {
        copyd1(st, s, n);
      }
      ok = NewtonReturn(c, n, Ce, trial, kappa0, st, &kt, &dlt, &w, &p) && dlt > 0.0;
      if (ok) {
        const double m = ContinuityModulus(c, n, Ce, p, dlt);
        ok = m > 0.0;
        if (ok) modulus = m;
      }
      if (ok) plastic = true;
    }
    if (!ok) {
      dt *= 0.25;
      if (dt < 1e-6) {
        out->surfaceEnds = plastic && modulus < 0.1;
        break;
      }
      continue;
    }
    copyd1(s, st, n);
    kappa = kt;
    dLambda = dlt;
    t = t1;
    dt *= 2.0;
  }
  const bool done = t >= 1.0;
  if (done) {
    if (plastic && Evaluate(c, n, s, kappa, true, &w, &p)) {
      StoreMapping(n, s, p.a, dLambda, kappa, p.sY, out);
    } else {
      out->dLambda = 0.0;
      out->kappa = kappa0;
      copyd1(out->sigma, s, n);
      zerod1(out->dEpsP, n);
    }
  }
  FreeSurfacePoint(&p);
  FreeWork(&w);
  return done && Finite(n, out->sigma) && Finite(n, out->dEpsP);
}

}  // namespace

void StoreMapping(int n, const double* s, const double* a, double dLambda, double kappa, double sY,
                  ConcreteMapping* out) {
  out->dLambda = dLambda;
  out->kappa = kappa;
  out->sY = sY;
  copyd1(out->sigma, s, n);
  for (int i = 1; i <= n; i++) out->dEpsP[i] = dLambda * a[i];
}

bool ReturnMappingAlgor_Concrete(const PointContext& ctx, const ConcretePlasticMaterial& c, int n, double** De,
                                 const double* last, const double* dEps, double kappa0, ConcreteMapping* out,
                                 std::vector<double>* rkTrace) {
  const char* model = ModelName(c.code);
  const double tol = c.tolerance;
  double **Ce, **J, **Jcopy;
  allocd2(&Ce, n, n);
  allocd2(&J, n + 2, n + 2);
  allocd2(&Jcopy, n + 2, n + 2);
  if (!InvertKeeping(Ce, De, n)) MaterialPointFault(ctx, kMappingStep, model, "Unable to invert the elasticity matrix (De).");
  Work w;
  AllocWork(n, &w);
  SurfacePoint p{};
  AllocSurfacePoint(n, &p);
  double trial[7], s[7], rs[7], b[9], bcopy[9], x[9];
  multd2d1(trial, De, dEps, n, n);
  addd1(trial, last, n);
  copyd1(s, trial, n);
  const double kappaStart = StartKappa(c, kappa0);
  double kappa = kappaStart, dLambda = 0.0, omega = 1.0;
  int limit = 1000, count = 0;
  out->dLambda = 0.0;
  out->kappa = kappa0;
  bool ok = false, first = true;
  double best = 0.0, previous = 0.0;
  int polish = 0;
  const int K = n + 1, L = n + 2;  // columns of kappa and dlambda
  for (;;) {
    if (!Evaluate(c, n, s, kappa, !first, &w, &p)) {
      // An iterate outside the domain of the derivatives: once more from the trial
      // state with damped steps.
      if (first || ok || omega != 1.0) break;
      omega = 0.1;
      dLambda = 0.0;
      kappa = kappaStart;
      copyd1(s, trial, n);
      limit *= 2;
      continue;
    }
    if (first && p.F < 0.0) {
      out->sY = p.sY;
      copyd1(out->sigma, trial, n);
      zerod1(out->dEpsP, n);
      ok = true;
      break;
    }
    if (first && !Evaluate(c, n, s, kappa, true, &w, &p)) break;
    first = false;
    double rF, rk;
    CalcReturnMappingUpdate(n, s, trial, Ce, p.a, p.F, dLambda, kappa - kappa0, p.g1, rs, &rF, &rk);
    if (rkTrace != nullptr) rkTrace->push_back(rk);
    const double e1 = maxabsd1(rs, n) / kReturnStrainScale, e2 = std::fabs(rF) / c.fc, e3 = std::fabs(rk);
    if (ctx.combination == 0 && Verbose(c.code))
      std::printf("%2d  %15.5lf  %15.5lf  %15.5lf  %15.5lf  %15.5lf  %15.5lf  %15.5lf  %15.5lf\n", count, p.eq, p.sY,
                  kappa, rF, e1, e2, e3, dLambda);
    if (e1 < tol && e2 < tol && e3 < tol) {
      // Within the tolerance the state is accepted, but a stress that depends on where
      // the iteration happened to stop is noise of up to the tolerance (1e-3 of fc) in
      // the internal forces, which no structural iteration can bring below it. Newton's
      // steps go on while they still gain, to the rounding of the residuals, and the best
      // state is kept.
      const double err = std::max({e1, e2, e3});
      if (!ok || err < best) {
        best = err;
        StoreMapping(n, s, p.a, dLambda, kappa, p.sY, out);
      }
      if (ok && !(err < 0.5 * previous)) break;
      ok = true;
      previous = err;
      if (err < 1e-13 || ++polish > 10) break;
    } else if (ok) {
      break;
    }
    if (++count > limit) {
      if (ok || omega != 1.0) break;
      omega = 0.1;
      dLambda = 0.0;
      kappa = kappaStart;
      copyd1(s, trial, n);
      limit *= 2;
    }
    // Newton correction in (sigma, kappa, dlambda); the kappa residual keeps its sign.
    FillReturnJacobian(c, n, Ce, p, dLambda, J);
    for (int i = 1; i <= n; i++) b[i] = -rs[i];
    b[K] = -rk;
    b[L] = -rF;
    copyd2(Jcopy, J, n + 2, n + 2);
    copyd1(bcopy, b, n + 2);
    if (!SolveRowScaled(J, x, b, n + 2, n, c.E)) {
      if (ok) break;
      if (Verbose(c.code)) {
        std::fflush(stdout);
        std::fprintf(stderr, "\n%s", kMappingStep);
        PrintSingularSystem(n, p, Jcopy, bcopy);
      }
      MaterialPointFault(ctx, Verbose(c.code) ? "" : kMappingStep, model,
                         "Solving a system of linear equations.\nThe Jacobian matrix is singular.\n"
                         "Iterative process could not be completed.");
    }
    for (int i = 1; i <= n; i++) s[i] += omega * x[i];
    kappa += omega * x[K];
    dLambda += omega * x[L];
    if (kappa - kappa0 < 0.0) kappa = kappa0;
    if (dLambda < 0.0) dLambda = 0.0;
    // Diverged: stresses beyond 1e8 times the strength (units of any size).
    if (!(maxabsd1(s, n) <= 1e8 * c.fc) || !(std::fabs(kappa) <= 1e8)) break;
  }
  FreeSurfacePoint(&p);
  FreeWork(&w);
  freed2(Jcopy);
  freed2(J);
  ok = ok && Finite(n, out->sigma) && Finite(n, out->dEpsP) && std::isfinite(out->kappa);
  // The state must lie on the branch of the last state: Newton's steps from the trial may
  // settle on another root of the same equations. A return not brought to the rounding
  // of its residuals (a state within the tolerance but not converged, noise of up to 1e-3
  // of fc), or on another root, is followed along its branch.
  if (ok && out->dLambda > 0.0) {
    SurfacePoint q{};
    AllocSurfacePoint(n, &q);
    const bool onBranch = EvaluateConcreteSurface(c, n, out->sigma, out->kappa, true, &q) &&
                          ContinuityModulus(c, n, Ce, q, out->dLambda) > 0.0;
    FreeSurfacePoint(&q);
    if (!onBranch || best > kRounding) {
      ConcreteMapping v{};
      ok = ContinuedReturn(c, n, De, Ce, last, dEps, kappa0, &v);
      if (ok) *out = v;
      out->surfaceEnds = v.surfaceEnds;
    }
  } else if (!ok && !first) {
    ok = ContinuedReturn(c, n, De, Ce, last, dEps, kappa0, out);
  }
  freed2(Ce);
  return ok;
}

bool ReturnMappingSubIncrements(int n, const double* start, const double* dEps, double kappa0, int count,
                                double factor, const PartMapping& map, ConcreteMapping* out, int* failed) {
  double de[7], s[7];
  for (int i = 1; i <= n; i++) de[i] = factor * dEps[i];
  copyd1(s, start, n);
  double kappa = kappa0, dLambda = 0.0, sY = out->sY;
  zerod1(out->dEpsP, n);
  for (int k = 1; k <= count; k++) {
    ConcreteMapping u{};
    u.sY = sY;
    if (!map(s, de, kappa, &u)) {
      *failed = k;
      return false;
    }
    copyd1(s, u.sigma, n);
    dLambda += u.dLambda;
    kappa = u.kappa;
    sY = u.sY;
    if (u.dLambda != 0.0) addd1(out->dEpsP, u.dEpsP, n);
  }
  copyd1(out->sigma, s, n);
  out->dLambda = dLambda;
  out->kappa = kappa;
  out->sY = sY;
  return true;
}

void SetPointStatusPlastic(NLMM121_HD* r) {
  if (r->EqPlasticStrain > 0.0) r->PointStatus = 3;
}

void SetPointStatusPlastic_NLMM124(NLMM124_HD* r) {
  if (r->EqPlasticStrain > 0.0) r->PointStatus = 3;
}

namespace {

int Components(int code, StressState s) {
  if (code == MAT_NLMM122 && s != kStateSolid) InternalError(__FILE__, __LINE__);
  return PlasticityComponents(s);
}

void UpdateElastoPlasticModel(int n, const ConcreteMapping& u, NLMM121_HD* r) {
  if (u.dLambda == 0.0) {
    r->LoadingState = 1;
    return;
  }
  r->LoadingState = 2;
  for (int i = 1; i <= n; i++) r->PlasticStrain[ElementComponent(n, i)] += u.dEpsP[i];
  r->DeltaLambda = u.dLambda;
  r->EqPlasticStrain = u.kappa;
  r->YieldStress = u.sY;
}

}  // namespace

void CalcStress_ConcretePlasticity(const PointContext& ctx, int code, StressState state, const MaterialRecord& m,
                                   NLMM121_HD* r, const double* dEps, double* sigma) {
  const int n = Components(code, state);
  const ConcretePlasticMaterial c = ConcretePlasticParameters(code, m);
  double** De;
  allocd2(&De, n, n);
  CalcMat_De_IsoModel(n, c.nu, c.E, De);
  double de[7], last[7];
  ModelOrderIncrement(n, dEps, r->Stress, r->Strain, de, last);
  ConcreteMapping u{};
  bool ok = true, ends = false;
  double trial[7];
  multd2d1(trial, De, de, n, n);
  addd1(trial, last, n);
  if (r->EqPlasticStrain > 0.0 || ConcreteFirstYield(c, n, trial)) {
    ok = ReturnMappingAlgor_Concrete(ctx, c, n, De, last, de, r->EqPlasticStrain, &u);
    // _NLMM125 shares its surface with the crack-plastic models and, like them, divides
    // an increment that its mapping does not bring back: 400 parts on a point that has
    // yielded before, 700 on one that yields now (whose first parts may stay elastic).
    ends = !ok && u.surfaceEnds;
    if (!ok && code == MAT_NLMM125) {
      const bool yielded = r->EqPlasticStrain > 0.0;
      const PartMapping part = [&](const double* s0, const double* dp, double kappa, ConcreteMapping* v) {
        if (!(kappa > 0.0)) {
          double t[7];
          multd2d1(t, De, dp, n, n);
          addd1(t, s0, n);
          if (!ConcreteFirstYield(c, n, t)) {
            copyd1(v->sigma, t, n);
            v->dLambda = 0.0;
            v->kappa = kappa;
            return true;
          }
        }
        return ReturnMappingAlgor_Concrete(ctx, c, n, De, s0, dp, kappa, v);
      };
      u = ConcreteMapping{};
      u.sY = r->YieldStress;
      int failed = 0;
      ok = ReturnMappingSubIncrements(n, last, de, r->EqPlasticStrain, yielded ? 400 : 700,
                                      yielded ? 0.0025 : 0.0014285714285714286, part, &u, &failed);
    }
  } else {
    u.kappa = r->EqPlasticStrain;
    copyd1(u.sigma, trial, n);
  }
  freed2(De);
  if (!ok && ends) {
    // The state named: the point's last stress and kappa, at the fold of its branch of
    // states (a material snap-back under the prescribed strain).
    char text[512];
    int k = std::snprintf(text, sizeof text,
                          "%s\nNo plastic state follows this strain increment: the point has reached the limit of "
                          "its softening under this confinement, where the yield surface shrinks along the hardening "
                          "curve as fast as the elastic response of the point can follow; beyond it the stress would "
                          "have to drop at once.\nState at the start of the increment: kappa = %.6g, yield stress "
                          "%.6g, stress (model order)",
                          kNotConverged, r->EqPlasticStrain, r->YieldStress);
    for (int i = 1; i <= n && k > 0 && k < static_cast<int>(sizeof text); i++)
      k += std::snprintf(text + k, sizeof text - static_cast<size_t>(k), " %.6g", last[i]);
    MaterialPointFault(ctx, kUpdateStep, ModelName(code), text);
  }
  if (!ok || !Finite(n, u.sigma)) MaterialPointFault(ctx, kUpdateStep, ModelName(code), kNotConverged);
  for (int i = 1; i <= n; i++) r->Stress[ElementComponent(n, i)] = u.sigma[i];
  copyd1(sigma, r->Stress, n == 4 ? 3 : n);
  UpdateElastoPlasticModel(n, u, r);
  SetPointStatusPlastic(r);
}

namespace {

void PrintHmFailure(int n, double dLambda, double** A, double** De, double** Ce) {
  std::printf("\nfDeltaLambda = %30.15le\n", dLambda);
  std::printf("\nad2_d2F_dS2:");
  printd2(A, n, n, stdout, "Table", "Numbers", "NoSemicolons", 3, 'e', 15, 6);
  double** P;
  allocd2(&P, n, n);
  copyd2(P, A, n, n);
  scaled2(P, n, n, dLambda);
  std::printf("\nfDeltaLambda * ad2_d2F_dS2:");
  printd2(P, n, n, stdout, "Table", "Numbers", "NoSemicolons", 3, 'e', 15, 6);
  freed2(P);
  std::printf("\nad2_De:");
  printd2(De, n, n, stdout, "Table", "Numbers", "NoSemicolons", 3, 'e', 15, 6);
  std::printf("\nInverse of ad2_De:");
  printd2(Ce, n, n, stdout, "Table", "Numbers", "NoSemicolons", 3, 'e', 15, 6);
}

// The tangent of a plastic state that has none: the state is named in words.
[[noreturn]] void StateFault(const PointContext& ctx, const char* model, int n, const double* s, const NLMM121_HD& r,
                             const char* why) {
  char text[512];
  int k = std::snprintf(text, sizeof text,
                        "The tangent of the plastic state cannot be formed: %s.\nState: kappa = %.6g, dlambda = %.6g, "
                        "stress (model order)",
                        why, r.EqPlasticStrain, r.DeltaLambda);
  for (int i = 1; i <= n && k > 0 && k < static_cast<int>(sizeof text); i++)
    k += std::snprintf(text + k, sizeof text - static_cast<size_t>(k), " %.6g", s[i]);
  MaterialPointFault(ctx, kTangentStep, model, text);
}

}  // namespace

void CalcMat_Dep_Concrete(const PointContext& ctx, const ConcretePlasticMaterial& c, int n, const NLMM121_HD* r,
                          double** De, double** D) {
  if (r->LoadingState == 1) {
    copyd2(D, De, n, n);
    return;
  }
  if (r->DeltaLambda < 0.0) InternalError(__FILE__, __LINE__);
  const char* model = ModelName(c.code);
  double s[7];
  for (int i = 1; i <= n; i++) s[i] = r->Stress[ElementComponent(n, i)];
  SurfacePoint p{};
  AllocSurfacePoint(n, &p);
  if (!EvaluateConcreteSurface(c, n, s, r->EqPlasticStrain, true, &p))
    MaterialPointFault(ctx, kTangentStep, model, kNotConverged);
  // Hm = (Ce + dlambda d2F/dsigma2)^-1.
  double **Ce, **M, **Hm;
  allocd2(&Ce, n, n);
  allocd2(&M, n, n);
  allocd2(&Hm, n, n);
  if (!InvertKeeping(Ce, De, n)) MaterialPointFault(ctx, kTangentStep, model, "Unable to invert the De matrix.");
  copyd2(M, p.A, n, n);
  scaled2(M, n, n, r->DeltaLambda);
  addd2(M, Ce, n, n);
  if (!InvertKeeping(Hm, M, n)) {
    if (Verbose(c.code)) PrintHmFailure(n, r->DeltaLambda, p.A, De, Ce);
    StateFault(ctx, model, n, s, *r, "De^-1 + dlambda d2F/dsigma2 cannot be inverted");
  }
  // The consistent tangent: the return's residuals vanish at the mapped state for every
  // trial stress, so dsigma/dtrial = J^-1 (Ce, 0, 0) and dsigma/deps is the stress block
  // of J^-1. Kappa and dlambda are eliminated together, with the hardening modulus and
  // dG/dsY of the softening branch.
  double **J, **Jw;
  allocd2(&J, n + 2, n + 2);
  allocd2(&Jw, n + 2, n + 2);
  FillReturnJacobian(c, n, Ce, p, r->DeltaLambda, J);
  for (int j = 1; j <= n; j++) {
    double e[9] = {}, x[9];
    e[j] = 1.0;
    copyd2(Jw, J, n + 2, n + 2);
    if (!SolveRowScaled(Jw, x, e, n + 2, n, c.E)) StateFault(ctx, model, n, s, *r, "its plastic modulus vanishes");
    for (int i = 1; i <= n; i++) D[i][j] = x[i];
  }
  freed2(Jw);
  freed2(J);
  for (int i = 1; i <= n; i++)
    if (!Finite(n, D[i])) MaterialPointFault(ctx, kTangentStep, model, kNotConverged);
  freed2(Hm);
  freed2(M);
  freed2(Ce);
  FreeSurfacePoint(&p);
}

void CalcMat_D_ConcretePlasticity(const PointContext& ctx, int code, StressState state, const MaterialRecord& m,
                                  const NLMM121_HD* r, double** D) {
  const int n = Components(code, state);
  const ConcretePlasticMaterial c = ConcretePlasticParameters(code, m);
  double **De, **T;
  allocd2(&De, n, n);
  allocd2(&T, n, n);
  CalcMat_De_IsoModel(n, c.nu, c.E, De);
  CalcMat_Dep_Concrete(ctx, c, n, r, De, T);
  ElementOrderTangent(n, T, D);
  freed2(T);
  freed2(De);
}
