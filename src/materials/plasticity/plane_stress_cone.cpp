// Plane stress of the Drucker-Prager cones of _NLMM124: closed-form return in one scalar
// and its consistent tangent.
//
// D (plane stress) and P of J2 = s^T P s / 2 (P = [[2, -1, 0], [-1, 2, 0], [0, 0, 6]] / 3)
// share the orthonormal eigenvectors e1 = (1, 1, 0)/sqrt2, e2 = (1, -1, 0)/sqrt2,
// e3 = (0, 0, 1), with the eigenvalues d = (E/(1 - nu), 2G, G) and p = (1/3, 1, 2); the
// trace m = (1, 1, 0) is sqrt2 e1. The flow a = P s / (2 sqrt J2) + alpha m gives
// s = s_trial - gamma D P s - dlambda alpha D m with gamma = dlambda / (2 sqrt J2): each
// eigen-component of the returned stress is that of the trial stress over
// 1 + gamma d_i p_i, the first one less the pressure term dlambda alpha sqrt2 d_1. With
// gamma given, dlambda = 2 gamma sqrt J2 is the positive root of a quadratic, one root
// while alpha < 1/sqrt12 (the plane-stress section of the cone is closed). The plastic
// strain has the tensor length |a| = sqrt(1/2 + 3 alpha^2) per unit multiplier, so kappa =
// kappa0 + dlambda |a|; F(gamma) = sqrt J2 + alpha I1 - k0 c(kappa) falls from the trial's
// value to -k0 c(kappa_inf) as gamma grows, where the whole trial stress has flowed away.
// It is solved by Newton's method kept inside a bracket [0, hi] (past the elastic end on
// ln F_eq - ln k in ln gamma, where the stress falls as 1/gamma); a cohesion that has
// softened to nothing leaves the point unstressed.
#include "materials/plasticity/plane_stress_cone.h"

#include <algorithm>
#include <cmath>

#include "materials/elastic.h"
#include "numcore/numcore.h"

namespace {

const double kSqrt2 = std::sqrt(2.0);
const double kSqrt3 = std::sqrt(3.0);

// F = sqrt(J2) + alpha I1 - k0 c; the flow's tensor length per unit multiplier.
struct Cone {
  double alpha, k0, len;
};

Cone ConeOf(const Nlmm124Material& m) {
  const DruckerPragerCone k = DruckerPragerConeOf(DruckerPragerSign(m.criterion), m.phi0);
  Cone c;
  c.alpha = k.alpha;
  c.k0 = (6.0 / kSqrt3) * k.u;
  c.len = std::sqrt(0.5 + 3.0 * c.alpha * c.alpha);
  return c;
}

struct Basis {
  double d[4], p[4], a[4];  // eigenvalues of D, of P, and of D P
  double amin, amax;
  double c;  // the pressure term of the first component: sqrt2 alpha d_1
};

Basis BasisOf(const Nlmm124Material& m, const Cone& k) {
  Basis b;
  b.d[1] = m.E / (1.0 - m.nu);
  b.d[2] = m.E / (1.0 + m.nu);
  b.d[3] = m.E / (2.0 * (1.0 + m.nu));
  b.p[1] = 1.0 / 3.0;
  b.p[2] = 1.0;
  b.p[3] = 2.0;
  for (int i = 1; i <= 3; i++) b.a[i] = b.d[i] * b.p[i];
  b.amin = std::min(b.a[1], b.a[2]);
  b.amax = std::max(b.a[1], b.a[2]);
  b.c = kSqrt2 * k.alpha * b.d[1];
  return b;
}

void ToEigen(const double* s, double* e) {
  e[1] = (s[1] + s[2]) / kSqrt2;
  e[2] = (s[1] - s[2]) / kSqrt2;
  e[3] = s[3];
}

void FromEigen(const double* e, double* s) {
  s[1] = (e[1] + e[2]) / kSqrt2;
  s[2] = (e[1] - e[2]) / kSqrt2;
  s[3] = e[3];
}

double Largest(const double* x) { return std::max({std::fabs(x[1]), std::fabs(x[2]), std::fabs(x[3])}); }

// sqrt(sum p_i x_i^2 / 2), scaled so that neither tiny nor huge components lose it.
double Length(const double* p, const double* x) {
  const double big = Largest(x);
  if (!(big > 0.0)) return 0.0;
  double sum = 0.0;
  for (int i = 1; i <= 3; i++) sum += p[i] * (x[i] / big) * (x[i] / big);
  return big * std::sqrt(0.5 * sum);
}

// The positive root of A x^2 + B x - C = 0 (A > 0, C >= 0), without cancellation.
double PositiveRoot(double A, double B, double C) {
  const double w = std::sqrt(B * B + 4.0 * A * C);
  return B >= 0.0 ? (w + B > 0.0 ? 2.0 * C / (B + w) : 0.0) : (w - B) / (2.0 * A);
}

// The return at gamma (the trial's eigen-components t scaled by `big` to unit size):
// the stress s (eigen-components, scaled), the multiplier dlambda (scaled), sqrt J2 = r,
// the equivalent stress eq = r + alpha I1, kappa, the strength k, F = eq - k, and the
// gamma-derivatives of eq, dlambda and k.
struct AtGamma {
  double s[4], gs[4];  // s_i and gamma s_i (both scaled)
  double lambda, r, eq, kappa, k, f;
  double deq, dlambda, dk;
};

void Evaluate(const Basis& b, const Cone& cone, const Nlmm124Material& m, const double* t, double big,
              double kappa0, double gamma, AtGamma* at) {
  double den[4], g[4], dg[4];
  for (int i = 1; i <= 3; i++) {
    den[i] = 1.0 + gamma * b.a[i];
    g[i] = gamma / den[i];  // bounded by 1 / a_i
    dg[i] = 1.0 / (den[i] * den[i]);
  }
  // dlambda^2 = 4 gamma^2 J2 = 2 sum p_i (gamma s_i)^2 with gamma s_1 = g_1 (t_1 - c dlambda).
  const double q1 = b.p[1] * g[1] * g[1], c = b.c;
  const double rest = b.p[2] * g[2] * g[2] * t[2] * t[2] + b.p[3] * g[3] * g[3] * t[3] * t[3];
  const double lambda = PositiveRoot(1.0 - 2.0 * q1 * c * c, 4.0 * q1 * c * t[1], 2.0 * (q1 * t[1] * t[1] + rest));
  at->lambda = lambda;
  at->s[1] = (t[1] - c * lambda) / den[1];
  at->gs[1] = g[1] * (t[1] - c * lambda);
  for (int i = 2; i <= 3; i++) {
    at->s[i] = t[i] / den[i];
    at->gs[i] = g[i] * t[i];
  }
  at->r = Length(b.p, at->s);
  at->eq = at->r + cone.alpha * kSqrt2 * at->s[1];
  at->kappa = kappa0 + cone.len * lambda * big;
  const KappaFunction coh = CalcCohesionFunc_NLMM124(m, at->kappa);
  at->k = cone.k0 * coh.f / big;
  at->f = at->eq - at->k;
  // Derivatives in gamma: Phi(dlambda, gamma) = dlambda^2 - 2 sum p_i (gamma s_i)^2 = 0.
  double ds[4];
  if (gamma == 0.0) {
    at->dlambda = 2.0 * at->r;  // dlambda = 2 gamma sqrt J2 near the trial
  } else {
    const double u1 = t[1] - c * lambda;
    const double phiL = 2.0 * lambda + 4.0 * b.p[1] * c * g[1] * g[1] * u1;
    const double phiG = -4.0 * (b.p[1] * at->gs[1] * dg[1] * u1 + b.p[2] * at->gs[2] * dg[2] * t[2] +
                                b.p[3] * at->gs[3] * dg[3] * t[3]);
    at->dlambda = phiL > 0.0 ? -phiG / phiL : 0.0;
  }
  ds[1] = -b.a[1] * at->s[1] / den[1] - c * at->dlambda / den[1];
  for (int i = 2; i <= 3; i++) ds[i] = -b.a[i] * at->s[i] / den[i];
  double dr = 0.0;
  if (at->r > 0.0) {
    const double sc = Largest(at->s);
    for (int i = 1; i <= 3; i++) dr += b.p[i] * (at->s[i] / sc) * ds[i];
    dr *= sc / (2.0 * at->r);
  }
  at->deq = dr + cone.alpha * kSqrt2 * ds[1];
  at->dk = cone.k0 * coh.df * cone.len * at->dlambda;  // dk/dgamma (scaled)
}

// The next gamma from x: Newton's method on F in gamma from the elastic end, on
// ln eq - ln k in ln gamma past it (the stress falls as 1/gamma far past yield, where a
// step in gamma would only double it); a step that leaves the bracket (lo, hi) halves it,
// on a logarithmic scale where its ends lie orders apart.
double NextGamma(const AtGamma& at, double x, double lo, double hi) {
  double xn = -1.0;
  if (x == 0.0) {
    const double df = at.deq - at.dk;
    if (df < 0.0) xn = -at.f / df;
  } else if (at.eq > 0.0 && at.k > 0.0) {
    const double dg = x * (at.deq / at.eq - at.dk / at.k);
    if (dg < 0.0) xn = x * std::exp(-std::log(at.eq / at.k) / dg);
  }
  if (xn > lo && xn < hi) return xn;
  if (lo == 0.0) return 1e-3 * hi;
  return hi > 4.0 * lo ? std::sqrt(lo) * std::sqrt(hi) : 0.5 * (lo + hi);
}

void Output(const Basis& b, const Cone& cone, double big, const AtGamma& at, double kappa0,
            PlaneStressConeReturn* out) {
  double s[4], ep[4];
  // dlambda a = gamma P s + dlambda alpha m, each component p_i gamma s_i (+ the trace).
  for (int i = 1; i <= 3; i++) {
    s[i] = at.s[i] * big;
    ep[i] = b.p[i] * at.gs[i] * big;
  }
  ep[1] += cone.alpha * kSqrt2 * at.lambda * big;
  FromEigen(s, out->sigma);
  FromEigen(ep, out->dEpsP);
  out->dLambda = at.lambda * big;
  out->kappa = kappa0 + cone.len * out->dLambda;
  out->eq = at.eq * big;
}

}  // namespace

bool PlaneStressConeServes(const Nlmm124Material& p) {
  if (p.criterion != kDruckerPragerInner && p.criterion != kDruckerPragerOuter) return false;
  if (p.frictionLaw != kLawConstant && p.phi1 != p.phi0) return false;
  return ConeOf(p).alpha < 1.0 / std::sqrt(12.0);
}

bool PlaneStressConeReturn_NLMM124(const Nlmm124Material& p, const double* trial, double kappa0,
                                   PlaneStressConeReturn* out) {
  const Cone cone = ConeOf(p);
  const Basis b = BasisOf(p, cone);
  double t[4];
  ToEigen(trial, t);
  const double big = Largest(t);
  if (!(big > 0.0) || !std::isfinite(big)) return false;
  for (int i = 1; i <= 3; i++) t[i] /= big;
  AtGamma at;
  Evaluate(b, cone, p, t, big, kappa0, 0.0, &at);
  if (!(at.f > 0.0)) {
    // On the surface to the last bit: no flow.
    Output(b, cone, big, at, kappa0, out);
    return true;
  }
  // Upper end of the bracket: far out the stress has flowed away to 1e-300 of the trial.
  // Where the cohesion has softened to nothing before, the point is left without stress,
  // the whole trial strain plastic.
  const double cap = 1e300 / b.amax;
  AtGamma top;
  Evaluate(b, cone, p, t, big, kappa0, cap, &top);
  double hi = cap;
  if (top.f > 0.0) {
    Output(b, cone, big, top, kappa0, out);
    for (int i = 1; i <= 3; i++) out->sigma[i] = 0.0;
    out->eq = 0.0;
    return true;
  }
  // Inside the surface once the bound of the equivalent stress lies below the least
  // strength k(kappa_inf): with |alpha I1| <= 2 sqrt3 alpha sqrt J2 in plane stress,
  // sqrt J2 <= R0 / (gamma (1 - 2 sqrt3 alpha)) and eq <= (1 + 2 sqrt3 alpha) sqrt J2,
  // R0 = sqrt(p1/2) |t1| / a1 + sqrt((p2 t2^2 / a2^2 + p3 t3^2 / a3^2) / 2).
  if (top.k > 0.0) {
    const double x = 2.0 * kSqrt3 * cone.alpha;
    const double R0 = std::sqrt(0.5 * b.p[1]) * std::fabs(t[1]) / b.a[1] +
                      std::sqrt(0.5 * (b.p[2] * t[2] * t[2] / (b.a[2] * b.a[2]) +
                                       b.p[3] * t[3] * t[3] / (b.a[3] * b.a[3])));
    hi = std::min(cap, 1.000001 * (1.0 + x) * R0 / ((1.0 - x) * top.k));
  }
  double lo = 0.0, x = 0.0;
  for (int it = 0; it < 500; it++) {
    x = NextGamma(at, x, lo, hi);
    Evaluate(b, cone, p, t, big, kappa0, x, &at);
    if (at.f > 0.0)
      lo = x;
    else
      hi = x;
    if (std::fabs(at.f) <= 1e-13 * (at.eq + at.k) || hi - lo <= 1e-15 * hi) {
      Output(b, cone, big, at, kappa0, out);
      return true;
    }
  }
  return false;
}

void PlaneStressConeTangent_NLMM124(const Nlmm124Material& p, const double* s, double dLambda, double kappa,
                                    double** Dep, bool continuum) {
  const Cone cone = ConeOf(p);
  const Basis b = BasisOf(p, cone);
  double e[4];
  ToEigen(s, e);
  const double r = Length(b.p, e);
  // The continuum tangent as the consistent one of a flow so small that gamma D lies 1e-12
  // below the identity: the terms the flow adds are that far below the rounding of the
  // ones it keeps, and the rows below are written to take it.
  if (continuum && r > 0.0) {
    double stiffest = 0.0;
    for (int i = 1; i <= 3; i++) stiffest = std::max(stiffest, std::max(b.d[i], std::fabs(b.a[i])));
    dLambda = 2.0 * r * 1e-12 / stiffest;
  }
  const double gamma = r > 0.0 ? dLambda / (2.0 * r) : 0.0;
  // A point that within this step's iterate fell from carrying its stress (a thousandth
  // of its cohesion or more at the start of the step) to a millionth of it is far from
  // the state of the last step: the elastic matrix keeps the next iterate near that
  // state, rather than letting the iterations settle where a whole section has collapsed
  // at once (a state that smaller steps do not reach). A point spent before the step, or
  // collapsed with no stress to form a flow from, takes the vanishing stiffness of the
  // collapse, a trace of the elastic one that keeps its nodes held.
  const double before = CalcCohesionFunc_NLMM124(p, std::max(0.0, kappa - cone.len * dLambda)).f;
  const double now = CalcCohesionFunc_NLMM124(p, kappa).f;
  const bool fell = !continuum && before >= 1e-3 * p.c0 && now < 1e-6 * p.c0;
  if (fell || !(r > 0.0) || !(dLambda > 0.0) || !std::isfinite(gamma)) {
    double** D;
    allocd2(&D, 3, 3);
    CalcMat_De_IsoModel(3, p.nu, p.E, D);
    for (int i = 1; i <= 3; i++)
      for (int j = 1; j <= 3; j++) Dep[i][j] = (fell ? 1.0 : 1e-12) * D[i][j];
    freed2(D);
    return;
  }
  // Linearised return (eigen-components): (D^-1 + gamma P) ds + w dgamma + alpha m ddlambda
  // = deps with w = P s; ddlambda = 2 r dgamma + (gamma / r) w^T ds; a^T ds = h ddlambda with
  // a = w / (2r) + alpha m and h = k'(kappa) |a|. With Xi = (D^-1 + gamma P)^-1 (diagonal),
  // ds = Xi deps - Xi w dgamma - alpha Xi m ddlambda, and (dgamma, ddlambda) from two rows.
  // Far past yield Xi ~ 1/gamma and r ~ 1/gamma: the rows are written in the unit stress
  // direction e/r and in gamma Xi, y = r dgamma and z = ddlambda, so that nothing
  // underflows; the tangent is G / gamma.
  const double h = cone.k0 * CalcCohesionFunc_NLMM124(p, kappa).df * cone.len;
  const double mv[4] = {0.0, kSqrt2, 0.0, 0.0};
  double xt[4], eh[4], a[4], uw[4], um[4], ua[4];
  double S1 = 0.0, S3 = 0.0, S4 = 0.0, S2 = 0.0;
  for (int i = 1; i <= 3; i++) {
    const double comp = 1.0 / b.d[i];
    xt[i] = gamma * b.d[i] / (1.0 + gamma * b.a[i]);
    eh[i] = e[i] / r;
    a[i] = b.p[i] * eh[i] / 2.0 + cone.alpha * mv[i];
    uw[i] = xt[i] * b.p[i] * eh[i];
    um[i] = xt[i] * mv[i];
    ua[i] = xt[i] * a[i];
    S1 += b.p[i] * eh[i] * eh[i] * comp * xt[i];
    S2 += b.p[i] * eh[i] * um[i];
    S3 += a[i] * uw[i];
    S4 += a[i] * um[i];
  }
  // Rows: [-S1/gamma, 1 + alpha S2; S3, alpha S4 + gamma h] (y, z) = (uw, ua).
  const double m11 = -S1 / gamma, m12 = 1.0 + cone.alpha * S2, m21 = S3;
  const double plastic = m11 * cone.alpha * S4 - m12 * m21;  // the determinant without softening
  double m22 = cone.alpha * S4 + gamma * h, det = m11 * m22 - m12 * m21;
  // A softening steeper than the elastic stiffness turns the point back on its path: the
  // tangent of the perfectly plastic return stands in.
  if (!(det * plastic > 0.0)) {
    m22 = cone.alpha * S4;
    det = plastic;
  }
  double y[4], z[4];
  for (int j = 1; j <= 3; j++) {
    y[j] = (m22 * uw[j] - m12 * ua[j]) / det;
    z[j] = (-m21 * uw[j] + m11 * ua[j]) / det;
  }
  double T[4][4];
  for (int k = 1; k <= 3; k++)
    for (int l = 1; l <= 3; l++)
      T[k][l] = ((k == l ? xt[k] : 0.0) - uw[k] * y[l] - cone.alpha * um[k] * z[l]) / gamma;
  // Back to (sxx, syy, txy): Dep = Q T Q^T with the eigenvectors as the columns of Q.
  const double Q[4][4] = {{0, 0, 0, 0},
                          {0, 1.0 / kSqrt2, 1.0 / kSqrt2, 0.0},
                          {0, 1.0 / kSqrt2, -1.0 / kSqrt2, 0.0},
                          {0, 0.0, 0.0, 1.0}};
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 3; j++) {
      double sum = 0.0;
      for (int k = 1; k <= 3; k++)
        for (int l = 1; l <= 3; l++) sum += Q[i][k] * T[k][l] * Q[j][l];
      Dep[i][j] = sum;
    }
}
