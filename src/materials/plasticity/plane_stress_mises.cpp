// Von Mises plane stress of _NLMM124: closed-form return and consistent tangent.
//
// D (plane stress) and P of J2 = s^T P s / 2 (P = [[2, -1, 0], [-1, 2, 0], [0, 0, 6]] / 3)
// share the orthonormal eigenvectors e1 = (1, 1, 0)/sqrt2, e2 = (1, -1, 0)/sqrt2,
// e3 = (0, 0, 1), with the eigenvalues d = (E/(1 - nu), 2G, G) and p = (1/3, 1, 2). The
// flow a = P s / (2 sqrt J2) gives s = s_trial - gamma D P s with gamma = dlambda /
// (2 sqrt J2), so each eigen-component of the returned stress is that of the trial
// stress over 1 + gamma d_i p_i. The plastic strain is deviatoric, |a| = 1/sqrt2 as a
// strain tensor, and kappa = kappa0 + sqrt2 gamma sqrt(J2(gamma)) rises with gamma to a
// finite limit, where the whole trial stress has flowed away. F(gamma) = 0 is solved by
// Newton's method kept inside a bracket [0, hi] whose upper end is known to lie inside
// the surface; a cohesion that has softened to nothing leaves the point unstressed.
#include "materials/plasticity/plane_stress_mises.h"

#include <algorithm>
#include <cmath>

#include "numcore/numcore.h"

namespace {

const double kSqrt2 = std::sqrt(2.0);
const double kK0 = 2.0 / std::sqrt(3.0);  // F = sqrt(J2) - kK0 c

struct Basis {
  double d[4], p[4], a[4];  // eigenvalues of D, of P, and of D P
  double amin, amax;
};

Basis BasisOf(const Nlmm124Material& m) {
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

// The return at gamma: the stress s (eigen-components), r = sqrt J2 of it, q = gamma r
// (half the multiplier), kappa, the strength k = kK0 c(kappa), F = r - k, and the
// gamma-derivatives of r and k.
struct AtGamma {
  double s[4], g[4];  // s_i and gamma / (1 + gamma a_i)
  double r, q, kappa, k, f, dr, dk;
};

void Evaluate(const Basis& b, const Nlmm124Material& m, const double* t, double kappa0, double gamma,
              AtGamma* at) {
  double gs[4], den[4];
  for (int i = 1; i <= 3; i++) {
    den[i] = 1.0 + gamma * b.a[i];
    at->s[i] = t[i] / den[i];
    at->g[i] = gamma / den[i];
    gs[i] = t[i] * at->g[i];
  }
  at->r = Length(b.p, at->s);
  at->q = Length(b.p, gs);
  at->kappa = kappa0 + kSqrt2 * at->q;
  const KappaFunction c = CalcCohesionFunc_NLMM124(m, at->kappa);
  at->k = kK0 * c.f;
  at->f = at->r - at->k;
  // dr/dgamma = -sum p_i a_i s_i^2 / den_i / (2r), dq/dgamma = sum p_i s_i^2 / den_i / (2r).
  at->dr = at->dk = 0.0;
  const double big = Largest(at->s);
  if (at->r > 0.0) {
    double dr = 0.0, dq = 0.0;
    for (int i = 1; i <= 3; i++) {
      const double y = at->s[i] / big, w = b.p[i] * y * y / den[i];
      dr -= b.a[i] * w;
      dq += w;
    }
    const double scale = big / (2.0 * (at->r / big));  // big^2 / (2r)
    at->dr = dr * scale;
    at->dk = kK0 * c.df * kSqrt2 * dq * scale;
  }
}

// The next gamma from x: Newton's method on F in gamma from the elastic end, on
// ln r - ln k in ln gamma past it (r falls as 1/gamma far past yield, where a step in
// gamma would only double it); a step that leaves the bracket (lo, hi) halves it, on a
// logarithmic scale where its ends lie orders apart.
double NextGamma(const AtGamma& at, double x, double lo, double hi) {
  double xn = -1.0;
  if (x == 0.0) {
    const double df = at.dr - at.dk;
    if (df < 0.0) xn = -at.f / df;
  } else if (at.r > 0.0 && at.k > 0.0) {
    const double dg = x * (at.dr / at.r - at.dk / at.k);
    if (dg < 0.0) xn = x * std::exp(-std::log(at.r / at.k) / dg);
  }
  if (xn > lo && xn < hi) return xn;
  if (lo == 0.0) return 1e-3 * hi;
  return hi > 4.0 * lo ? std::sqrt(lo) * std::sqrt(hi) : 0.5 * (lo + hi);
}

void Output(const Basis& b, const double* t, const AtGamma& at, double kappa0, PlaneStressMisesReturn* out) {
  double ep[4];
  // dlambda a = gamma P s, each component p_i t_i gamma / (1 + gamma a_i).
  for (int i = 1; i <= 3; i++) ep[i] = b.p[i] * t[i] * at.g[i];
  FromEigen(at.s, out->sigma);
  FromEigen(ep, out->dEpsP);
  out->dLambda = 2.0 * at.q;
  out->kappa = kappa0 + kSqrt2 * at.q;
  out->eq = at.r;
}

}  // namespace

bool PlaneStressMisesReturn_NLMM124(const Nlmm124Material& p, const double* trial, double kappa0,
                                    PlaneStressMisesReturn* out) {
  const Basis b = BasisOf(p);
  double t[4];
  ToEigen(trial, t);
  AtGamma at;
  Evaluate(b, p, t, kappa0, 0.0, &at);
  if (!(at.f > 0.0)) {
    // On the surface to the last bit: no flow.
    Output(b, t, at, kappa0, out);
    return true;
  }
  // Upper end of the bracket: sqrt J2(gamma) < r_t / (gamma amin), and kappa never passes
  // its limit kappa_inf, where the strength k_inf is the least; beyond r_t / (k_inf amin)
  // the point lies inside the surface. Where k_inf has vanished the end is held at a
  // gamma whose stresses are 1e-300 of the trial ones.
  const double cap = 1e300 / b.amax;
  AtGamma top;
  Evaluate(b, p, t, kappa0, cap, &top);
  double hi = cap;
  if (top.k > 0.0) hi = std::min(cap, (at.r / top.k) / b.amin);
  if (hi == cap && top.f > 0.0) {
    // The cohesion has softened to nothing before the trial stress flowed away: the
    // point is left without stress, the whole trial strain plastic.
    Output(b, t, top, kappa0, out);
    for (int i = 1; i <= 3; i++) out->sigma[i] = 0.0;
    out->eq = 0.0;
    return true;
  }
  double lo = 0.0, x = 0.0;
  for (int it = 0; it < 500; it++) {
    x = NextGamma(at, x, lo, hi);
    Evaluate(b, p, t, kappa0, x, &at);
    if (at.f > 0.0)
      lo = x;
    else
      hi = x;
    if (std::fabs(at.f) <= 1e-13 * (at.r + at.k) || hi - lo <= 1e-15 * hi) {
      Output(b, t, at, kappa0, out);
      return true;
    }
  }
  return false;
}

bool PlaneStressMisesTangent_NLMM124(const Nlmm124Material& p, const double* s, double dLambda, double kappa,
                                     double** Dep) {
  const Basis b = BasisOf(p);
  double e[4];
  ToEigen(s, e);
  const double r = Length(b.p, e);
  if (!(r > 0.0) || !(dLambda > 0.0)) return false;
  const double gamma = dLambda / (2.0 * r);
  if (!std::isfinite(gamma)) return false;
  // dsigma = Xi (deps - ddlambda a) with Xi = (D^-1 + gamma P)^-1 in the eigen-components
  // (the term of a a^T in d2F/ds2 folded in), and F = 0 kept with dkappa = ddlambda/sqrt2:
  // Dep = Xi - u u^T / (a^T Xi a + h / (1 - 2 gamma h)), u = Xi a, h = k'(kappa)/sqrt2.
  const double h = kK0 * CalcCohesionFunc_NLMM124(p, kappa).df / kSqrt2;
  double xi[4], a[4], u[4], q = 0.0, rest = 0.0;
  for (int i = 1; i <= 3; i++) {
    const double m = 1.0 / b.d[i];
    xi[i] = 1.0 / (m + gamma * b.p[i]);
    a[i] = b.p[i] * e[i] / (2.0 * r);
    u[i] = xi[i] * a[i];
    q += a[i] * u[i];
    rest += a[i] * a[i] * m / ((m + gamma * b.p[i]) * gamma * b.p[i]);
  }
  // Far past yield a^T Xi a = 1/(2 gamma) - rest (a^T P^-1 a = 1/2): the form without the
  // cancellation of its two near terms.
  double den = gamma * b.amax <= 1.0 ? q + h / (1.0 - 2.0 * gamma * h)
                                     : 1.0 / (2.0 * gamma * (1.0 - 2.0 * gamma * h)) - rest;
  // A softening steeper than the elastic stiffness turns the point back on its path: the
  // tangent of the perfectly plastic return stands in.
  if (!(den > 0.0)) den = q;
  double T[4][4];
  for (int k = 1; k <= 3; k++)
    for (int l = 1; l <= 3; l++) T[k][l] = (k == l ? xi[k] : 0.0) - u[k] * u[l] / den;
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
  return true;
}
