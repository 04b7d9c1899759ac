// Concrete plasticity and compressive damage of the solid elasto-plastic crack model.
#include "materials/plasticity/crack_plasticity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "materials/elastic.h"
#include "materials/material_slots.h"
#include "model/validate.h"
#include "numcore/numcore.h"

namespace {

// Computes the plastic stress update of a concrete point, the matching tangent stiffness and the
// damaged stress. Material parameters are read from the record, then the return mapping iterates
// on stress, hardening parameter and plastic multiplier, evaluating the yield surface and its
// derivatives at each iterate. The tangent functions evaluate the same terms again at the state
// the caller has stored in the record, so that state must be updated before a tangent is asked
// for. Damage acts afterwards on the compressive principal part, while the return mapping itself
// works on undamaged (effective) stresses. Vectors and matrices are indexed from 1.
constexpr const char* kMappingStep = "Mapping back the trial stress state to the yield surface:\n";
constexpr const char* kTangentStep = "Calculating the consistent elasto-plastic tangent stiffness matrix:\n";

// Scratch storage for one surface evaluation, released on every return path. Copying is deleted
// because two owners would free the same arrays twice.
struct Work {
  StressInvariants v;
  MeridianCoefs mc;
  explicit Work(int n) {
    AllocStressInvariants(n, &v);
    AllocMeridianCoefs(n, &mc);
  }
  ~Work() {
    FreeMeridianCoefs(&mc);
    FreeStressInvariants(&v);
  }
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;
};

struct Point {
  SurfacePoint p{};
  explicit Point(int n) { AllocSurfacePoint(n, &p); }
  ~Point() { FreeSurfacePoint(&p); }
  Point(const Point&) = delete;
  Point& operator=(const Point&) = delete;
};

struct Matrix {
  double** a;
  Matrix(int n, int m) { allocd2(&a, n, m); }
  ~Matrix() { freed2(a); }
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;
};

// Fills p at (s, kappa). The order matters: the invariants feed the meridian coefficients, and
// both feed F and the derivatives. Without derivs only sY, H, F and eq are written.
bool Evaluate(const CrackPlasticMaterial& c, int n, const double* s, double kappa, bool derivs, Work& w,
              SurfacePoint* p) {
  StressInvariants& v = w.v;
  MeridianCoefs& m = w.mc;
  CalcStressInvariantsAndDerivs(n, s, &v);
  CalcMeridianCoefs_NLMM151(n, c.mer, v, c.fc, &m);
  p->sY = CalcHardFunc_NLMM151(c, kappa);
  p->H = CalcHardModulus_NLMM151(c, kappa);
  p->F = CalcYieldFunc_NLMM151(v.I1, v.J2, m.c, m.b, m.a, p->sY);
  p->eq = p->F + p->sY;
  if (!derivs) return true;
  // F, sY and H are already set here, so a caller can still judge an elastic state on a false
  // return; the derivative fields keep their old contents.
  if (!ConcreteSurfaceRegular(v, m, p->sY, c.fc)) return false;
  CalcDerivYieldFuncStress(n, v, m, p->sY, p->a);
  CalcDeriv2YieldFunc_NLMM151(n, v, m, p->sY, p->A);
  CalcYieldFuncHelper(n, v, m, p->sY, p->m1);
  // The mixed derivative is the same in either order, so m2 is a copy of m1; the return mapping
  // uses one in a column and the other in a row.
  CopyVecWrapper(n, p->m2, p->m1);
  p->g1 = CalcDerivHardYieldFunc(v, m, p->sY);
  p->g2 = CalcDeriv2HardYieldFunc_NLMM151(v, m, p->sY);
  return true;
}

bool Finite(int n, const double* x) {
  for (int i = 1; i <= n; i++)
    if (!std::isfinite(x[i])) return false;
  return true;
}

}  // namespace

// Reads the slots into a plain struct. The code fixes the vector length n, 6 or 3, which sizes the
// matrices of the tangents and the stress split; another code is an internal error.
CrackPlasticMaterial CrackPlasticParameters(const MaterialRecord& m, int code) {
  const auto V = [&](int slot) { return MatSlotValue(m, code, slot); };
  CrackPlasticMaterial c{};
  switch (code) {
    case MAT_NLMM151: c.name = "_NLMM151"; c.n = 6; break;
    case MAT_NLMM142: c.name = "_NLMM142"; c.n = 3; break;
    default: InternalError(__FILE__, __LINE__);
  }
  c.code = code;
  c.nu = V(66);
  c.E = V(67);
  c.fc = V(68);
  c.epsc1 = V(69);
  c.r0 = V(70);
  c.Gc = V(71);
  // Slots 73 to 77 go to h[1] to h[5]; h[0] stays zero. The meridian parameters below need h and
  // fc, so they come last.
  for (int i = 1; i <= 5; i++) c.h[i] = V(72 + i);
  c.curve = {c.E, c.fc, c.epsc1, c.r0, MatSlotInt(m, code, 72, 1)};
  c.mer = CalcMeridianParam_NLMM151(c.fc, c.h);
  return c;
}

void CheckParameters_CrackPlasticity(int code, const MaterialRecord& m, const char* block, int record) {
  const auto V = [&](int slot) { return MatSlotValue(m, code, slot); };
  const double r0 = V(70);
  // Written as negated comparisons so that a NaN is refused too.
  if (!(r0 >= 0.0) || !(std::fabs(r0 - 1.0) >= kSmall))
    DataFault(nullptr, block, record,
              "The initial yield stress over the compressive strength must be at least 0 and differ from 1: %g.", r0);
  CheckCompressionCurve(V(67), V(68), V(69), r0, MatSlotInt(m, code, 72, 1), true, block, record);
  if (!(V(71) > 0.0)) DataFault(nullptr, block, record, "The compressive fracture energy G_c must be positive: %g.", V(71));
}

namespace {

// Guards of the plane model's hardening (its laws are those of the solid model).
void CheckPlaneHardening(const CrackPlasticMaterial& c, double kappa) {
  // The solid model passes unchecked; only the plane model stops on these values.
  if (c.code != MAT_NLMM142) return;
  if (!(std::fabs(c.E) >= kSmall) || !(std::fabs(c.r0 - 1.0) >= kSmall) || !(kappa >= 0.0))
    InternalError(__FILE__, __LINE__);
}

}  // namespace

// Takes k from the same curve and settings as the modulus, which keeps H the slope of k that the
// Newton matrix relies on.
double CalcHardFunc_NLMM151(const CrackPlasticMaterial& c, double kappa) {
  CheckPlaneHardening(c, kappa);
  return CalcHardFunc_CEB_FIP93(c.curve, kappa, kCebFip93CrackPlasticity);
}

double CalcHardModulus_NLMM151(const CrackPlasticMaterial& c, double kappa) {
  CheckPlaneHardening(c, kappa);
  return CalcHardModulus_CEB_FIP93(c.curve, kappa, kCebFip93CrackPlasticity);
}

// Allocates its scratch on each call, whereas the return mapping calls Evaluate directly to reuse
// one Work over its iterations. The arrays of p must already be allocated for n.
bool CalcReturnMappingTerms_NLMM151(const CrackPlasticMaterial& c, int n, const double* s, double kappa, bool derivs,
                                    SurfacePoint* p) {
  Work w(n);
  return Evaluate(c, n, s, kappa, derivs, w, p);
}

// Tests against the initial strength rather than the hardening curve and hands that strength back:
// r0 = 0.4 and fc = 30 give k0 = 12.
double CalcInitYieldFunc_NLMM151(const CrackPlasticMaterial& c, int n, const double* s, double* k0) {
  *k0 = c.r0 * c.fc;
  Work w(n);
  CalcStressInvariantsAndDerivs(n, s, &w.v);
  CalcMeridianCoefs_NLMM151(n, c.mer, w.v, c.fc, &w.mc);
  return CalcInitYieldFunc_NLMM125(w.v.I1, w.v.J2, w.mc.c, w.mc.b, w.mc.a, *k0);
}

// The hardening value k is given directly, so the curve is not consulted.
double CalcYieldFuncAt_NLMM151(const CrackPlasticMaterial& c, int n, const double* s, double k) {
  Work w(n);
  CalcStressInvariantsAndDerivs(n, s, &w.v);
  CalcMeridianCoefs_NLMM151(n, c.mer, w.v, c.fc, &w.mc);
  return CalcYieldFunc_NLMM151(w.v.I1, w.v.J2, w.mc.c, w.mc.b, w.mc.a, k);
}

bool CalcBeyondSurface_NLMM151(const CrackPlasticMaterial& c, int n, const double* s, double k) {
  Work w(n);
  CalcStressInvariantsAndDerivs(n, s, &w.v);
  CalcMeridianCoefs_NLMM151(n, c.mer, w.v, c.fc, &w.mc);
  return BeyondSurface_NLMM151(w.v.I1, w.v.J2, w.mc.c, w.mc.b, w.mc.a, k);
}

// Newton's method on n + 2 unknowns: the stresses, kappa and dLambda. It starts at the elastic
// trial stress and may restart there once with damped steps. Converged states are stored in out as
// they improve, so a later breakdown still returns the best one.
bool ReturnMappingAlgor_NLMM151(const PointContext& ctx, const CrackPlasticMaterial& c, int n, double** De,
                                const double* start, const double* dEps, double kappa0, double tol,
                                ConcreteMapping* out) {
  Matrix Ce(n, n), J(n + 2, n + 2);
  if (!InvertKeeping(Ce.a, De, n)) MaterialPointFault(ctx, kMappingStep, c.name, "Unable to invert the elasticity matrix (De).");
  Work w(n);
  Point pt(n);
  SurfacePoint& p = pt.p;
  double trial[7], s[7], rs[7], b[9], x[9];
  multd2d1(trial, De, dEps, n, n);
  addd1(trial, start, n);
  copyd1(s, trial, n);
  double kappa = kappa0, dLambda = 0.0, f = 1.0;
  int limit = 1000, count = 0;
  // Positions of kappa and dLambda in the system, after the n stresses.
  const int K = n + 1, L = n + 2;
  // The strain residuals and the hardening one against the law's strain fc/E.
  const double strainScale = c.fc / c.E;
  bool ok = false;
  double best = 0.0, previous = 0.0;
  int polish = 0;
  // The best converged state (ok), once the polishing steps no longer gain.
  const auto done = [&]() { return ok && Finite(n, out->sigma) && Finite(n, out->dEpsP); };
  // Once more from the trial state with a tenth of each correction; false when done so.
  const auto damped = [&]() {
    // A run that is already damped gets no further restart.
    if (f != 1.0) return false;
    f = 0.1;
    dLambda = 0.0;
    kappa = kappa0;
    copyd1(s, trial, n);
    // The count is not reset, so a first run that used up its 1000 steps leaves about 1000 for the
    // damped one.
    limit = 2000;
    return true;
  };
  for (;;) {
    const bool regular = Evaluate(c, n, s, kappa, true, w, &p);
    // A negative F alone does not prove an elastic state, since F is negative on the far side of
    // the surface as well. This test precedes the one on regular, so an elastic trial stress
    // without a gradient is still accepted.
    if (count == 0 && p.F < 0.0 && !CalcBeyondSurface_NLMM151(c, n, trial, p.sY)) {
      out->dLambda = 0.0;
      out->kappa = kappa0;
      copyd1(out->sigma, trial, n);
      return true;
    }
    // An iterate where the surface has no gradient: once more from the trial state with
    // damped steps, then failure.
    if (!regular) {
      if (ok) return done();
      if (!damped()) return false;
      continue;
    }
    double rF, rk;
    CalcReturnMappingUpdate(n, s, trial, Ce.a, p.a, p.F, dLambda, kappa - kappa0, p.g1, rs, &rF, &rk);
    // Makes the residuals independent of units. With fc = 30 and E = 30000 the strain scale is
    // 0.001, so a strain residual of 1e-10 counts as 1e-7.
    const double e1 = maxabsd1(rs, n) / strainScale, e2 = std::fabs(rF) / c.fc, e3 = std::fabs(rk) / strainScale;
    if (ctx.combination == 0)
      std::printf("%2d  %15.5lf  %15.5lf  %15.5lf  %15.5lf  %15.5lf  %15.5lf  %15.5lf  %15.5lf\n", count, p.F, p.sY,
                  kappa, rF, e1, e2, e3, dLambda);
    if (e1 < tol && e2 < tol && e3 < tol) {
      if (!(maxabsd1(s, n) <= 1e8 * c.fc) || !(std::fabs(kappa) <= 1.0)) InternalError(__FILE__, __LINE__);
      // Converged; Newton's steps go on while they still gain, to the rounding of the
      // residuals, so that the state is the root and not where the iteration stopped.
      const double err = std::max({e1, e2, e3});
      if (!ok || err < best) {
        best = err;
        StoreMapping(n, s, p.a, dLambda, kappa, p.sY, out);
      }
      // Goes on only while each pass more than halves the error: after 1e-8, an error of 4e-9
      // continues and 6e-9 stops.
      if (ok && !(err < 0.5 * previous)) return done();
      ok = true;
      previous = err;
      if (err < 1e-15 || ++polish > 10) return done();
    } else if (ok) {
      // A polishing step left the tolerance, so the state stored earlier is the answer.
      return done();
    }
    // The Newton step of this pass still uses the terms evaluated before a restart.
    if (++count > limit && (ok || !damped())) return done();
    // Jacobian of the residuals. The stress rows are the derivatives of Ce (s - trial) + dLambda
    // a; kappa enters them through k, hence the factor H on m1.
    for (int i = 1; i <= n; i++) {
      for (int j = 1; j <= n; j++) J.a[i][j] = Ce.a[i][j] + dLambda * p.A[i][j];
      J.a[i][K] = dLambda * p.H * p.m1[i];
      J.a[i][L] = p.a[i];
      J.a[K][i] = -dLambda * p.m2[i];
      J.a[L][i] = p.a[i];
      b[i] = -rs[i];
    }
    // The hardening row belongs to kappa - kappa0 = -dLambda g1, with g1 and its derivatives taken
    // at the current iterate.
    J.a[K][K] = -1.0 - dLambda * p.g2 * p.H;
    J.a[K][L] = -p.g1;
    J.a[L][K] = p.g1 * p.H;
    // F depends on stress and kappa but not directly on dLambda. The zero on the diagonal is
    // therefore regular.
    J.a[L][L] = 0.0;
    b[K] = -rk;
    b[L] = -rF;
    // A singular system ends the iteration: success if a converged state was stored, failure
    // otherwise.
    if (!SolveRowScaled(J.a, x, b, n + 2, n, c.E)) return done();
    for (int i = 1; i <= n; i++) s[i] += f * x[i];
    kappa += f * x[K];
    dLambda += f * x[L];
    // Hardening cannot go back and plastic flow cannot be negative, so an overshooting step is cut
    // to the bounds.
    if (kappa < kappa0) kappa = kappa0;
    if (dLambda < 0.0) dLambda = 0.0;
    // Diverged: stresses beyond 1e8 times the strength (units of any size).
    if (!(maxabsd1(s, n) <= 1e8 * c.fc) || !(std::fabs(kappa) <= 1.0)) return done();
  }
}

// Elastic stiffness softened by the curvature of the surface over the finite step; with dLambda =
// 0 it gives back De.
void CalcMat_H_NLMM151(const PointContext& ctx, int n, double** De, double** A, double dLambda, double** Hc,
                       const char* model) {
  if (dLambda < 0.0) InternalError(__FILE__, __LINE__);
  Matrix Ce(n, n), M(n, n);
  if (!InvertKeeping(Ce.a, De, n)) MaterialPointFault(ctx, kTangentStep, model, "Unable to invert the De matrix.");
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) M.a[i][j] = Ce.a[i][j] + dLambda * A[i][j];
  if (!InvertKeeping(Hc, M.a, n)) InternalError(__FILE__, __LINE__);
}

namespace {

// The terms at the record's state and Hc; false when the last update had no plastic flow.
bool TangentTerms(const PointContext& ctx, const CrackPlasticMaterial& c, const CrackPlasticPart& r, const double* s,
                  double** De, SurfacePoint* p, double** Hc) {
  // Nothing is written to p or Hc in this case, and both callers return De instead.
  if (r.PlasticState == 1) return false;
  if (!CalcReturnMappingTerms_NLMM151(c, c.n, s, r.EqPlasticStrain, true, p))
    MaterialPointFault(ctx, kTangentStep, c.name, "The iterative algorithm did not converge.");
  CalcMat_H_NLMM151(ctx, c.n, De, p->A, r.DeltaLambda, Hc, c.name);
  return true;
}

}  // namespace

// Condenses the flow out of Hc with kappa's influence reduced to H in the denominator. bandWidth
// is unused and no damage enters. As a one-component illustration, a = 1 and Hc = H = 30000 give u
// = 30000, den = 60000 and a tangent of 15000.
void CalcMat_Dep_NLMM151_1stOrder(const PointContext& ctx, const CrackPlasticMaterial& c, const CrackPlasticPart& r,
                                  double /*bandWidth*/, const double* s, double** De, double** Dep) {
  const int n = c.n;
  Point pt(n);
  Matrix Hc(n, n);
  if (!TangentTerms(ctx, c, r, s, De, &pt.p, Hc.a)) {
    copyd2(Dep, De, n, n);
    return;
  }
  double u[7];
  multd2d1(u, Hc.a, pt.p.a, n, n);
  const double den = dotd1(pt.p.a, u, n) + pt.p.H;
  // A falling curve has negative H, which can cancel the first term.
  if (!(std::fabs(den) >= kSmall)) InternalError(__FILE__, __LINE__);
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) Dep[i][j] = Hc.a[i][j] - u[i] * u[j] / den;
}

// Linearises the whole return mapping, then the damage. It holds only beyond the peak and after
// plastic flow: kappa below kappaP or a zero dLambda is an internal error, the latter because dl
// is a divisor.
void CalcMat_Depd_NLMM151(const PointContext& ctx, const CrackPlasticMaterial& c, const CrackPlasticPart& r,
                          double bandWidth, const double* s, double** De, double** Dep) {
  const int n = c.n;
  Point pt(n);
  Matrix Hc(n, n);
  const SurfacePoint& p = pt.p;
  if (!TangentTerms(ctx, c, r, s, De, &pt.p, Hc.a)) {
    copyd2(Dep, De, n, n);
    return;
  }
  double beta, kappaP;
  CompressiveDamageRate(c, bandWidth, &beta, &kappaP);
  const double kappa = r.EqPlasticStrain, dl = r.DeltaLambda, H = p.H;
  if (kappa < kappaP || !(dl > 0.0)) InternalError(__FILE__, __LINE__);
  double u[7], v[7];  // Hc a, Hc w
  multd2d1(u, Hc.a, p.a, n, n);
  multd2d1(v, Hc.a, p.m1, n, n);
  // The 2 x 2 system left after eliminating the stress increments. Its unknowns are the change of
  // dLambda and dl times the change of kappa; that scaling, with the second row multiplied by H,
  // makes it symmetric.
  const double m11 = dotd1(p.a, u, n);
  const double m12 = (dotd1(p.a, v, n) - p.g1 / dl) * H;
  const double m22 = H * (dotd1(p.m1, v, n) - p.g2 / dl) * H - H / (dl * dl);
  const double det = m22 * m11 - m12 * m12;
  if (!(std::fabs(det) >= kSmall)) InternalError(__FILE__, __LINE__);
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++)
      Dep[i][j] = Hc.a[i][j] - (m22 * u[i] * u[j] - m12 * H * (u[i] * v[j] + v[i] * u[j]) + m11 * H * H * v[i] * v[j]) / det;
  // The damage of the compressive part grows with kappa.
  const StressDecomposition sd = DecomposeStress_NLMM151(c, bandWidth, kappa, s);
  const double e = std::exp(-beta * (kappa - kappaP));
  double q[7];
  // The gradient of kappa with respect to the strain increment: the second unknown of the 2 x 2
  // system divided by dl.
  for (int i = 1; i <= n; i++) q[i] = ((-m12 / det) * u[i] + (m11 / det) * H * v[i]) / dl;
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) Dep[i][j] = (1.0 - sd.d) * Dep[i][j] - beta * e * sd.compressive[i] * q[j];
}

// Sets beta so that the damaged strength has fallen to a tenth of fc at kappaU. With fc = 30, E =
// 30000, epsc1 = 0.002, Gc = 15 and a band of 100, kappaP = 0.001, kappaU is about 0.01527 and
// beta about 161. A wider band shortens du and so steepens the damage. du must be positive.
void CompressiveDamageRate(const CrackPlasticMaterial& c, double bandWidth, double* beta, double* kappaP) {
  if (!(std::fabs(c.E) >= kSmall)) InternalError(__FILE__, __LINE__);
  *kappaP = c.epsc1 - c.fc / c.E;
  const double kappaU = 3.1 * c.Gc / (bandWidth * c.fc) - 0.22916666666666666 * *kappaP;
  const double du = kappaU - *kappaP;
  *beta = -std::log(0.1 * c.fc / (c.fc + du * c.fc / (10000.0 - *kappaP))) / du;
}

// Splits by principal stresses, so the result does not depend on the axes. Principal stresses of 2
// and -10 with d = 0.5 become 2 and -5.
StressDecomposition DecomposeStress_NLMM151(const CrackPlasticMaterial& c, double bandWidth, double kappa,
                                            const double* effective) {
  double beta, kappaP;
  CompressiveDamageRate(c, bandWidth, &beta, &kappaP);
  // The stress tensor: 3 x 3 of a solid, 2 x 2 in the plane.
  const int q = c.n == 6 ? 3 : 2;
  Matrix S(q, q), V(q, q);
  double lambda[4];
  if (q == 3) {
    S.a[1][1] = effective[1];
    S.a[2][2] = effective[2];
    S.a[3][3] = effective[3];
    S.a[2][3] = S.a[3][2] = effective[4];
    S.a[1][3] = S.a[3][1] = effective[5];
    S.a[1][2] = S.a[2][1] = effective[6];
  } else {
    S.a[1][1] = effective[1];
    S.a[2][2] = effective[2];
    S.a[1][2] = S.a[2][1] = effective[3];
  }
  int nrot;
  double offmax;
  if (!eigjacobi(S.a, q, lambda, V.a, &nrot, &offmax)) {
    // Flushes the printed iterations first so that they appear before the error message.
    std::fflush(stdout);
    std::fprintf(stderr, "\n%s", kMappingStep);
    errexit("Unable to calculate the principal stresses / directions.", 0);
  }
  StressDecomposition d{};
  double T[4][4] = {};
  for (int k = 1; k <= q; k++) {
    // Keeps the positive part of a principal stress: 5 stays 5, -20 gives 0.
    const double l = 0.5 * (std::fabs(lambda[k]) + lambda[k]);
    for (int i = 1; i <= q; i++)
      for (int j = 1; j <= q; j++) T[i][j] += l * V.a[i][k] * V.a[j][k];
  }
  if (q == 3) {
    d.tensile[1] = T[1][1];
    d.tensile[2] = T[2][2];
    d.tensile[3] = T[3][3];
    d.tensile[4] = T[2][3];
    d.tensile[5] = T[1][3];
    d.tensile[6] = T[1][2];
  } else {
    d.tensile[1] = T[1][1];
    d.tensile[2] = T[2][2];
    d.tensile[3] = T[1][2];
  }
  // No damage up to and including kappaP; beyond it d rises from 0 towards 1 without a jump.
  d.d = kappa > kappaP ? 1.0 - std::exp(-beta * (kappa - kappaP)) : 0.0;
  for (int i = 1; i <= c.n; i++) {
    // Taken as the remainder, so the two parts add up to the effective stress.
    d.compressive[i] = effective[i] - d.tensile[i];
    d.stress[i] = d.tensile[i] + (1.0 - d.d) * d.compressive[i];
  }
  return d;
}
