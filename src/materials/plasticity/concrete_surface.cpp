// Concrete yield surface with meridians, Lode angle and elliptic radius.
#include "materials/plasticity/concrete_surface.h"

#include <cmath>
#include <cstdio>

#include "numcore/numcore.h"

namespace {

// A surface parameter out of its range: reached only by material values or loads many
// orders of magnitude beyond those of concrete, never by a state of the return mapping
// of sound data.
[[noreturn]] void SurfaceOutOfRange() {
  // Flushing stdout first puts the output already buffered ahead of the message on stderr.
  std::fflush(stdout);
  std::fprintf(stderr, "\nEvaluating the yield surface of the concrete plasticity model\n");
  errexit("The yield surface cannot be evaluated: its radii or strengths lie outside the range\n"
          "of the numbers. The material values or the load-case factors of the combination\n"
          "are far beyond those of concrete.",
          0);
}

constexpr double kPi = 3.14159265358979323846;
// Floor of the Lode angle. The derivatives of theta divide by sin 3theta, which is about 3e-4
// here, so it stays far above the 1e-8 at which CalcDerivLodeAngle drops the gradient.
constexpr double kThetaMin = 0.0001;
const double kSqrt2 = std::sqrt(2.0);
const double kSqrt3 = std::sqrt(3.0);

// Meridian levels of _NLMM125: xi = -2 and -4 with a = 0.1732.
constexpr double kA125 = 0.1732;
// At a level xi the meridian reads c r^2 + b r + (a - xi) = 0, so only the distance a - xi enters:
// 0.1732 + 2 and 0.1732 + 4.
constexpr double kL1 = 2.1732, kL2 = 4.1732;  // a - xi of the two levels

// Fixed meridian coefficients of _NLMM142 and _NLMM151.
constexpr double kK151 = 1.6814 - 0.8635;
// The meridian coefficients share the divisor kK151 = 0.8179. alpha comes to about 17.15 and is
// common to both meridians; only beta and gamma differ between tension (T) and compression (C).
const double kAlpha151 = kSqrt3 * (0.6737 + 7.4241) / kK151;
const double kBetaT151 = kSqrt3 * (-9.4332 - 2.091) / kK151, kGammaT151 = kSqrt3 * 2.38136 / kK151;
const double kBetaC151 = kSqrt3 * (-11.5018 - 1.5469) / kK151, kGammaC151 = kSqrt3 * (0.04254 + 3.4051) / kK151;

// Radii of the two levels alpha + 0.5, alpha + 0.6 for tensile coefficients bt, gt.
MeridianRadii Radii151(double bt, double gt) {
  // Each radius is the smaller root of g r^2 + b r + (alpha + level) = 0, as both gammas are
  // positive. Entry 0 of level only pads the 1-based index. With the unscaled tensile coefficients
  // (about -24.40 and 5.04) level 0.5 gives rt of about 0.885.
  MeridianRadii m{};
  const double level[3] = {0.0, 0.5, 0.6};
  for (int i = 1; i <= 2; i++) {
    const double dt = bt * bt - 4.0 * gt * (kAlpha151 + level[i]);
    const double dc = kBetaC151 * kBetaC151 - 4.0 * kGammaC151 * (kAlpha151 + level[i]);
    // The negated comparisons also catch NaN, which a plain dt < 0.0 would let through to the
    // square roots.
    if (!(dt >= 0.0) || !(dc >= 0.0)) SurfaceOutOfRange();
    m.rt[i] = (-bt - std::sqrt(dt)) / (2.0 * gt);
    m.rc[i] = (-kBetaC151 - std::sqrt(dc)) / (2.0 * kGammaC151);
  }
  return m;
}

// J2 must be positive, since the quotient has no value at zero. Uniaxial compression -s has J2 =
// s^2/3 and J3 = -2 s^3/27, which gives -1; uniaxial tension gives +1. Rounding can push such
// states slightly past these ends, where acos returns NaN, hence the clamp.
double CosThreeTheta(double J2, double J3) {
  double c3 = (3.0 * kSqrt3 / 2.0) * J3 / (J2 * std::sqrt(J2));
  if (c3 > 1.0) c3 = 1.0;
  if (c3 < -1.0) c3 = -1.0;
  return c3;
}

// X and R of the yield function at the invariants.
double XOf(double I1, double J2, double b, double a) {
  return I1 / (kSqrt3 * a) - (kSqrt2 * b / a) * std::sqrt(J2);
}

// Divided by sY^2 this is (xi - b rho - c rho^2)/a, so R = sY^2 is exactly the meridian parabola.
// R is linear in sY, and its derivative in sY at fixed stress is X; the sY derivatives of G below
// build on that.
double ROf(double I1, double J2, double c, double b, double a, double sY) {
  return XOf(I1, J2, b, a) * sY - (2.0 * c / a) * J2;
}

// dX and dR (n-vectors).
void Gradients(int n, const StressInvariants& v, const MeridianCoefs& m, double sY, double* dX, double* dR) {
  // The gradients are taken at fixed sY. b and c vary with the stress through theta, hence the db
  // and dc terms, while a is constant. The division by sJ needs a nonzero J2.
  const double sJ = std::sqrt(v.J2);
  for (int i = 1; i <= n; i++) {
    dX[i] = v.dI1[i] / (kSqrt3 * m.a) - (kSqrt2 / m.a) * (0.5 * m.b * v.dJ2[i] / sJ + sJ * m.db[i]);
    dR[i] = sY * dX[i] - (2.0 / m.a) * (v.J2 * m.dc[i] + m.c * v.dJ2[i]);
  }
}

double Radicand(const StressInvariants& v, const MeridianCoefs& m, double sY) {
  return ROf(v.I1, v.J2, m.c, m.b, m.a, sY);
}

}  // namespace

// Only the lower end is raised: a state of uniaxial tension returns 1e-4 instead of 0, while
// uniaxial compression still returns pi/3, where sin 3theta vanishes.
double CalcLodeAngle(double J2, double J3) {
  const double theta = std::acos(CosThreeTheta(J2, J3)) / 3.0;
  return theta < kThetaMin ? kThetaMin : theta;
}

double CalcLodeAngle_NLMM125(double J2, double J3) {
  const double theta = CalcLodeAngle(J2, J3);
  return theta > kPi / 3.0 - kThetaMin ? kPi / 3.0 - kThetaMin : theta;
}

// r runs from rt at theta = 0 to rc at pi/3, provided 2 rt > rc. For rt = 1, rc = 1.5: at u = 1, q
// = 4 and N = D = 5.25, so r = 1; at u = 0.5, q = 0.25, N = 2.25 and D = 1.5, so r = 1.5. Equal
// radii give a circle.
EllipticRadius CalcEllipticRadius(double theta, double rt, double rc) {
  // r = N(u)/D(u) in u = cos(theta).
  const double e = rc * rc - rt * rt, k = rc * (2.0 * rt - rc);
  const double u = std::cos(theta), su = -std::sin(theta), suu = -u;  // du/dtheta, d2u/dtheta2
  const double q = 4.0 * e * u * u + 5.0 * rt * rt - 4.0 * rt * rc;
  if (!(q > 0.0)) SurfaceOutOfRange();
  const double s = std::sqrt(q);
  const double N = 2.0 * rc * e * u + k * s, Nu = 2.0 * rc * e + k * 4.0 * e * u / s;
  // Derivative of k 4 e u/s in u, using ds/du = 4 e u/s; q s stands for s^3.
  const double Nuu = k * 4.0 * e * (q - 4.0 * e * u * u) / (q * s);
  const double D = 4.0 * e * u * u + (rc - 2.0 * rt) * (rc - 2.0 * rt), Du = 8.0 * e * u, Duu = 8.0 * e;
  if (!(std::fabs(D) >= kSmall)) SurfaceOutOfRange();
  const double r = N / D, ru = (Nu * D - N * Du) / (D * D);
  const double ruu = Nuu / D - 2.0 * Nu * Du / (D * D) - N * Duu / (D * D) + 2.0 * N * Du * Du / (D * D * D);
  // Chain rule from u back to theta: r' = ru su and r'' = ruu su^2 + ru suu. At theta = 0 su
  // vanishes, so r' is zero there, but r'' is not.
  return {r, ru * su, ruu * su * su + ru * suu};
}

double CalcMinBiaxialComprStrength_NLMM151(const double* h) { return 2.0 * h[1] * h[2] * h[3] * h[4] * h[5]; }

// Solves for the fbc that puts the principal stresses (-fbc, -fbc, -T) on the tensile meridian at
// sY = fc, where xi = -(2 fbc + T)/(sqrt3 fc) and rho = sqrt(2/3) (fbc - T)/fc. With T = 0 the
// smaller root is about 1.151 fc.
double CalcAnaliticValueBiaxialComprStrength_NLMM151(double fc, const double* h) {
  const double T = CalcMinBiaxialComprStrength_NLMM151(h), s23 = std::sqrt(2.0 / 3.0);
  const double A = 2.0 * kGammaT151 / 3.0;
  const double B = (2.0 / kSqrt3) * fc + s23 * kBetaT151 * fc - (4.0 / 3.0) * kGammaT151 * T;
  const double C = kAlpha151 * fc * fc + T * fc / kSqrt3 + A * T * T - s23 * kBetaT151 * fc * T;
  const double d = B * B - 4.0 * A * C;
  if (!(d >= 0.0) || !(std::fabs(A) >= kSmall)) SurfaceOutOfRange();
  const double fbc = (-B - std::sqrt(d)) / (2.0 * A);
  // rho above is proportional to fbc - T, so a root below T would mean a negative radius and does
  // not describe a point of the tensile meridian.
  if (!(fbc >= 0.0) || fbc < T) SurfaceOutOfRange();
  return fbc;
}

// Ratio of the unscaled tensile radius at xi = -2 r/sqrt3 to the radius sqrt(2/3) r that the state
// (-fbc, -fbc, 0) has itself. With T = 0 that state already lies on the meridian and the ratio is
// 1.
double CalcBiaxialComprStrengthParam_NLMM151(double fc, const double* h) {
  const double r = CalcAnaliticValueBiaxialComprStrength_NLMM151(fc, h) / fc;
  const double d = kBetaT151 * kBetaT151 - 4.0 * kGammaT151 * (kAlpha151 + (2.0 / kSqrt3) * r);
  if (!(d >= 0.0) || !(r > 0.0)) SurfaceOutOfRange();
  return (-kBetaT151 - std::sqrt(d)) / (std::sqrt(8.0 / 3.0) * kGammaT151 * r);
}

MeridianRadii CalcMeridianParam_NLMM151(double fc, const double* h) {
  if (h[1] == 0.0) return Radii151(kBetaT151, kGammaT151);
  const double s = CalcBiaxialComprStrengthParam_NLMM151(fc, h);
  // Scaling beta by s and gamma by s^2 divides both roots, and so both tensile radii, by s. The
  // scaled meridian then passes through the equal biaxial strength; the compressive radii do not
  // change.
  return Radii151(s * kBetaT151, s * s * kGammaT151);
}

double CalcAnaliticValueBiaxialComprStrength_NLMM125(const MaterialRecord& m) {
  const double fc = MatValue(m, 5);
  double P = 2.0;
  for (int k = 10; k <= 14; k++) P *= MatValue(m, k);
  const double s23 = std::sqrt(2.0 / 3.0) * 1.455 * fc;
  const double u = (2.0 / kSqrt3) * fc + 0.21293333333333334 * P - s23;
  const double w = P * fc / kSqrt3 - 0.10646666666666667 * P * P + s23 * P;
  const double fb = (u + std::sqrt(u * u + 0.42586666666666667 * (0.1732 * fc * fc + w))) / 0.21293333333333334;
  if (!(fb >= 0.0) || fb < P) SurfaceOutOfRange();
  return fb;
}

MeridianRadii CalcMeridianParam_NLMM125(const MaterialRecord& m) {
  MeridianRadii r{};
  // The compressive radii are the same in both cases. The fixed tensile radii are the roots of
  // 0.1597 r^2 + 1.455 r = a - xi for the two levels: 2.1732 gives 1.3063 and 4.1732 gives 2.2917.
  r.rc[1] = 1.9446389034224518;
  r.rc[2] = 3.1446892808375706;
  if (MatValue(m, 10) == 0.0) {
    r.rt[1] = 1.3063097613381442;
    r.rt[2] = 2.291722791445375;
    return r;
  }
  const double fc = MatValue(m, 5), fb = CalcAnaliticValueBiaxialComprStrength_NLMM125(m);
  // x plays the part of the scale s of _NLMM151: the loop below uses 1.455 x and 0.1597 x^2, which
  // divides the fixed tensile radii by x. P = 0 gives x = 1 and hence the fixed radii again.
  const double x = (1.455 - std::sqrt(1.455 * 1.455 + 0.6388 * ((2.0 / kSqrt3) * fb / fc + 0.1732))) /
                   (-0.1597 * std::sqrt(8.0 / 3.0) * fb / fc);
  const double level[3] = {0.0, kL1, kL2};
  for (int i = 1; i <= 2; i++)
    r.rt[i] = (1.455 * x - std::sqrt(1.455 * 1.455 * x * x + 4.0 * 0.1597 * x * x * level[i])) / (-0.3194 * x * x);
  return r;
}

void CalcDerivLodeAngle(int n, const StressInvariants& v, double theta, double* dTheta) {
  const double J2 = v.J2, r = std::sqrt(J2);
  // At sin 3theta = 0 the quotient below has no finite value. The zero gradient is usable because
  // r'(theta) vanishes on a meridian as well; the second derivatives need the separate treatment
  // in MeridianCoefsAt.
  if (std::fabs(std::sin(3.0 * theta)) < 1e-8) {
    for (int i = 1; i <= n; i++) dTheta[i] = 0.0;
    return;
  }
  const double f = -kSqrt3 / (2.0 * std::fabs(std::sin(3.0 * theta)));
  for (int i = 1; i <= n; i++) dTheta[i] = f * (v.dJ3[i] / (J2 * r) - 1.5 * v.J3 * v.dJ2[i] / (J2 * J2 * r));
}

// Differentiates dTheta once more, so dTheta must already hold the result of CalcDerivLodeAngle
// for the same state. Unlike that function it has no branch for sin 3theta = 0: the caller must
// keep away from the meridians.
void CalcDerivEllipticRadiusDerivSigma(int n, const StressInvariants& v, double theta, const double* dTheta,
                                       double** d2Theta) {
  const double J2 = v.J2, J3 = v.J3, r = std::sqrt(J2);
  const double p15 = 1.0 / (J2 * r), p25 = p15 / J2, p35 = p25 / J2;
  const double s3 = std::sin(3.0 * theta), c3 = std::cos(3.0 * theta);
  for (int i = 1; i <= n; i++) {
    // Ti is the gradient of J3/J2^1.5 and dT below its second derivative; theta depends on the
    // stress only through this ratio.
    const double Ti = p15 * v.dJ3[i] - 1.5 * J3 * p25 * v.dJ2[i];
    for (int j = 1; j <= n; j++) {
      const double dT = p15 * v.d2J3[i][j] - 1.5 * p25 * (v.dJ3[i] * v.dJ2[j] + v.dJ2[i] * v.dJ3[j]) +
                        3.75 * J3 * p35 * v.dJ2[i] * v.dJ2[j] - 1.5 * J3 * p25 * v.d2J2[i][j];
      d2Theta[i][j] = -(kSqrt3 / 2.0) * (dT / s3 - 3.0 * c3 * Ti * dTheta[j] / (s3 * s3));
    }
  }
}

void CalcDerivEllipticRadius(int n, const MeridianRadii& m, double theta, const double* dTheta, double* dr1,
                             double* dr2) {
  const double d1 = CalcEllipticRadius(theta, m.rt[1], m.rc[1]).dr, d2 = CalcEllipticRadius(theta, m.rt[2], m.rc[2]).dr;
  for (int i = 1; i <= n; i++) {
    dr1[i] = d1 * dTheta[i];
    dr2[i] = d2 * dTheta[i];
  }
}

void CalcDeriv2LodeYieldFunc(int n, const MeridianRadii& m, double theta, const double* dTheta, double** d2Theta,
                             double** d2r1, double** d2r2) {
  double** out[3] = {nullptr, d2r1, d2r2};
  for (int l = 1; l <= 2; l++) {
    const EllipticRadius e = CalcEllipticRadius(theta, m.rt[l], m.rc[l]);
    for (int i = 1; i <= n; i++)
      for (int j = 1; j <= n; j++) out[l][i][j] = e.d2r * dTheta[i] * dTheta[j] + e.dr * d2Theta[i][j];
  }
}

// The arrays belong to m and are indexed from 1 to n. One allocation serves repeated evaluations
// with the same n, as the coefficient functions overwrite every entry; FreeMeridianCoefs releases
// them.
void AllocMeridianCoefs(int n, MeridianCoefs* m) {
  allocd1(&m->db, n);
  allocd1(&m->dc, n);
  allocd2(&m->d2b, n, n);
  allocd2(&m->d2c, n, n);
}

void FreeMeridianCoefs(MeridianCoefs* m) {
  freed2(m->d2c);
  freed2(m->d2b);
  freed1(m->dc);
  freed1(m->db);
}

namespace {

// Meridian through the levels a - xi = L1 at r1 and L2 at r2 of the Lode angle theta;
// thetaTerms false leaves out the stress derivatives through theta.
void MeridianCoefsAt(int n, const MeridianRadii& rad, const StressInvariants& v, double theta, bool thetaTerms,
                     double a, double kL1, double kL2, double fc, MeridianCoefs* m) {
  // The parameters kL1 and kL2 hide the _NLMM125 constants of the same names. For _NLMM151 they
  // hold alpha + 0.5 and alpha + 0.6, so the code below must not be read with 2.1732 and 4.1732.
  double *dTh, *dr1, *dr2, *dNb, *dDb;
  double **d2Th, **d2r1, **d2r2;
  allocd1(&dTh, n);
  allocd1(&dr1, n);
  allocd1(&dr2, n);
  allocd1(&dNb, n);
  allocd1(&dDb, n);
  allocd2(&d2Th, n, n);
  allocd2(&d2r1, n, n);
  allocd2(&d2r2, n, n);
  if (thetaTerms) {
    CalcDerivLodeAngle(n, v, theta, dTh);
    CalcDerivEllipticRadiusDerivSigma(n, v, theta, dTh, d2Th);
  } else {
    // Zero arrays make dr1, dr2, d2r1 and d2r2 vanish in the two calls below, without any division
    // by sin 3theta. The block after them then replaces d2r1 and d2r2 if there is a deviator.
    zerod1(dTh, n);
    zerod2(d2Th, n, n);
  }
  CalcDerivEllipticRadius(n, rad, theta, dTh, dr1, dr2);
  CalcDeriv2LodeYieldFunc(n, rad, theta, dTh, d2Th, d2r1, d2r2);
  if (!thetaTerms && v.J2 >= VanishingJ2(fc)) {
    // On a meridian cos 3theta = u is extremal (du/dsigma = 0) while r is smooth in u:
    // d2r/dsigma2 = dr/du d2u/dsigma2 with dr/du = -r''(theta)/(9 cos 3theta) in the limit.
    const double J2 = v.J2, J3 = v.J3, p15 = 1.0 / (J2 * std::sqrt(J2)), p25 = p15 / J2, p35 = p25 / J2;
    const double k = 1.5 * kSqrt3, c3 = std::cos(3.0 * theta);
    // Since u = cos 3theta, dr/du = -r'/(3 sin 3theta), which is 0/0 on a meridian;
    // differentiating numerator and denominator in theta gives the limit. This must follow
    // CalcDeriv2LodeYieldFunc, which would overwrite the result with zeros.
    const double g1 = -CalcEllipticRadius(theta, rad.rt[1], rad.rc[1]).d2r / (9.0 * c3);
    const double g2 = -CalcEllipticRadius(theta, rad.rt[2], rad.rc[2]).d2r / (9.0 * c3);
    for (int i = 1; i <= n; i++)
      for (int j = 1; j <= n; j++) {
        const double d2u = k * (p15 * v.d2J3[i][j] - 1.5 * p25 * (v.dJ3[i] * v.dJ2[j] + v.dJ2[i] * v.dJ3[j]) +
                                3.75 * J3 * p35 * v.dJ2[i] * v.dJ2[j] - 1.5 * J3 * p25 * v.d2J2[i][j]);
        d2r1[i][j] = g1 * d2u;
        d2r2[i][j] = g2 * d2u;
      }
  }
  const double r1 = CalcEllipticRadius(theta, rad.rt[1], rad.rc[1]).r;
  const double r2 = CalcEllipticRadius(theta, rad.rt[2], rad.rc[2]).r;

  // Eliminates c from c r^2 + b r + L = 0 written at (r1, L1) and (r2, L2). Db = r1 r2 (r2 - r1)
  // vanishes when the radii coincide. The fixed _NLMM125 tensile radii 1.3063 and 2.2917 give Nb =
  // -4.292 and Db = 2.950, so b = -1.455 and c = -0.1597.
  const double Nb = kL2 * r1 * r1 - kL1 * r2 * r2, Db = r1 * r2 * r2 - r1 * r1 * r2;
  if (!(std::fabs(Db) >= kSmall)) SurfaceOutOfRange();
  m->a = a;
  m->b = Nb / Db;
  m->c = (-kL2 - m->b * r2) / (r2 * r2);
  // Q equals c r2^2. Differentiating c as Q/r2^2 gives the two parts of dc: one from 1/r2^2, one
  // from dQ = -(r2 db + b dr2).
  const double Q = -kL2 - m->b * r2, b = m->b;
  const double r22 = r2 * r2, r23 = r22 * r2, r24 = r23 * r2;
  for (int i = 1; i <= n; i++) {
    dNb[i] = 2.0 * kL2 * r1 * dr1[i] - 2.0 * kL1 * r2 * dr2[i];
    dDb[i] = r22 * dr1[i] + 2.0 * r1 * r2 * dr2[i] - 2.0 * r1 * r2 * dr1[i] - r1 * r1 * dr2[i];
    m->db[i] = dNb[i] / Db - Nb * dDb[i] / (Db * Db);
    m->dc[i] = -2.0 * Q * dr2[i] / r23 - (r2 * m->db[i] + b * dr2[i]) / r22;
  }
  // The loop above has to be complete before this one starts: the mixed products read dNb and dDb
  // at j as well as i, and the last loop does the same with db.
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) {
      const double d2Nb = 2.0 * kL2 * (dr1[i] * dr1[j] + r1 * d2r1[i][j]) - 2.0 * kL1 * (dr2[i] * dr2[j] + r2 * d2r2[i][j]);
      const double d2Db = r22 * d2r1[i][j] + 2.0 * r1 * r2 * d2r2[i][j] - 2.0 * r1 * r2 * d2r1[i][j] -
                          r1 * r1 * d2r2[i][j] + 2.0 * r2 * (dr1[i] * dr2[j] + dr2[i] * dr1[j]) +
                          2.0 * r1 * dr2[i] * dr2[j] - 2.0 * r2 * dr1[i] * dr1[j] -
                          2.0 * r1 * (dr1[i] * dr2[j] + dr2[i] * dr1[j]);
      m->d2b[i][j] = d2Nb / Db - (dNb[i] * dDb[j] + dDb[i] * dNb[j]) / (Db * Db) - Nb * d2Db / (Db * Db) +
                     2.0 * Nb * dDb[i] * dDb[j] / (Db * Db * Db);
    }
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) {
      // ei and ej are the components of -dQ/dsigma, which is why the terms with them carry a plus
      // sign.
      const double ei = r2 * m->db[i] + b * dr2[i], ej = r2 * m->db[j] + b * dr2[j];
      m->d2c[i][j] = -2.0 * Q * (d2r2[i][j] / r23 - 3.0 * dr2[i] * dr2[j] / r24) +
                     2.0 * (dr2[i] * ej + ei * dr2[j]) / r23 -
                     (r2 * m->d2b[i][j] + m->db[i] * dr2[j] + dr2[i] * m->db[j] + b * d2r2[i][j]) / r22;
    }
  freed2(d2r2);
  freed2(d2r1);
  freed2(d2Th);
  freed1(dDb);
  freed1(dNb);
  freed1(dr2);
  freed1(dr1);
  freed1(dTh);
}

}  // namespace

void CalcMeridianCoefs_NLMM125(int n, const MeridianRadii& rad, const StressInvariants& v, double fc,
                               MeridianCoefs* m) {
  // Below this limit J2 is too small for a meaningful Lode angle. Above it the angle is held off
  // both meridians, so the terms through theta can be passed as true without a test.
  if (!(v.J2 >= VanishingJ2(fc))) InternalError(__FILE__, __LINE__);
  MeridianCoefsAt(n, rad, v, CalcLodeAngle_NLMM125(v.J2, v.J3), true, kA125, kL1, kL2, fc, m);
}

// The test comes before CalcLodeAngle because a purely hydrostatic stress has J2 = 0, for which
// that function has no value.
double CalcLodeAngle_NLMM151(double J2, double J3, double fc) {
  return J2 < 1e-16 * fc * fc ? kThetaMin : CalcLodeAngle(J2, J3);
}

void CalcMeridianCoefs_NLMM151(int n, const MeridianRadii& rad, const StressInvariants& v, double fc,
                               MeridianCoefs* m) {
  // The floor of 1e-4 keeps the tensile end above the sine limit below, so with a sufficient J2 it
  // is the compressive end, theta = pi/3, that switches thetaTerms off.
  const double theta = CalcLodeAngle_NLMM151(v.J2, v.J3, fc);
  // Away from the meridians theta has a gradient; on a meridian (sin 3theta = 0) cos 3theta
  // is extremal: the first derivatives through theta vanish and the second ones go
  // through cos 3theta.
  const bool thetaTerms = v.J2 >= 1e-16 * fc * fc && std::fabs(std::sin(3.0 * theta)) >= 1e-8;
  const double alpha = kAlpha151;
  MeridianCoefsAt(n, rad, v, theta, thetaTerms, alpha, alpha + 0.5, alpha + 0.6, fc, m);
}

// Zero on the surface and positive where R exceeds sY0^2, like G. Having no square root, it also
// has a value where R is negative; sY0 must not be zero.
double CalcInitYieldFunc_NLMM125(double I1, double J2, double c, double b, double a, double sY0) {
  return ROf(I1, J2, c, b, a, sY0) / (sY0 * sY0) - 1.0;
}

double CalcYieldFunc_NLMM151(double I1, double J2, double c, double b, double a, double sY) {
  const double R = ROf(I1, J2, c, b, a, sY);
  // As R falls to 0 the first form tends to -sY, so the two branches join without a jump.
  return R > 0.0 ? std::sqrt(R) - sY : -sY;
}

// Along the ray the value is t A - t^2 B - 1, with its peak A^2/(4B) - 1 at t = A/(2B). The
// conditions ask that the peak reaches the surface and lies at t <= 1. For A = B = 5 the peak is
// 0.25 at t = 0.5, yet t = 1 gives -1: true. For A = 3, B = 1 the peak lies at t = 1.5: false.
bool BeyondSurface_NLMM151(double I1, double J2, double c, double b, double a, double sY) {
  const double A = XOf(I1, J2, b, a) / sY, B = (2.0 * c / a) * J2 / (sY * sY);
  return A > 0.0 && B > 0.0 && A * A >= 4.0 * B && A <= 2.0 * B;
}

bool ConcreteSurfaceRegular(const StressInvariants& v, const MeridianCoefs& m, double sY, double fc) {
  return v.J2 >= VanishingJ2(fc) && Radicand(v, m, sY) > 0.0;
}

// This and the following derivatives of G divide by sqrt(R) without a test, so
// ConcreteSurfaceRegular must hold for the same v, m and sY first.
void CalcDerivYieldFuncStress(int n, const StressInvariants& v, const MeridianCoefs& m, double sY, double* a) {
  double dX[7], dR[7];
  Gradients(n, v, m, sY, dX, dR);
  const double sR = std::sqrt(Radicand(v, m, sY));
  for (int i = 1; i <= n; i++) a[i] = 0.5 * dR[i] / sR;
}

double CalcDerivHardYieldFunc(const StressInvariants& v, const MeridianCoefs& m, double sY) {
  return 0.5 * XOf(v.I1, v.J2, m.b, m.a) / std::sqrt(Radicand(v, m, sY)) - 1.0;
}

// X does not depend on sY, so only 1/sqrt(R) in dG/dsY is differentiated, with dR/dsY = X.
double CalcDeriv2HardYieldFunc_NLMM151(const StressInvariants& v, const MeridianCoefs& m, double sY) {
  const double X = XOf(v.I1, v.J2, m.b, m.a), R = Radicand(v, m, sY);
  return -0.25 * X * X / (R * std::sqrt(R));
}

void CalcYieldFuncHelper(int n, const StressInvariants& v, const MeridianCoefs& m, double sY, double* g) {
  double dX[7], dR[7];
  Gradients(n, v, m, sY, dX, dR);
  const double X = XOf(v.I1, v.J2, m.b, m.a), R = Radicand(v, m, sY), sR = std::sqrt(R);
  for (int i = 1; i <= n; i++) g[i] = 0.5 * dX[i] / sR - 0.25 * X * dR[i] / (R * sR);
}

namespace {

// Entry (i, j) of d2R/dsigma2, the terms through b(theta) and c(theta) included.
double SecondRadicand(const StressInvariants& v, const MeridianCoefs& m, double sY, int i, int j) {
  // I1 is linear in the stress and adds nothing here; d2X comes wholly from the product b
  // sqrt(J2).
  const double sJ = std::sqrt(v.J2), k = kSqrt2 / m.a;
  const double d2X = -k * (sJ * m.d2b[i][j] + (m.db[i] * v.dJ2[j] + v.dJ2[i] * m.db[j]) / (2.0 * sJ) +
                           m.b * (v.d2J2[i][j] / (2.0 * sJ) - v.dJ2[i] * v.dJ2[j] / (4.0 * v.J2 * sJ)));
  return sY * d2X - (2.0 / m.a) * (v.J2 * m.d2c[i][j] + m.dc[i] * v.dJ2[j] + v.dJ2[i] * m.dc[j] + m.c * v.d2J2[i][j]);
}

}  // namespace

void CalcDeriv2YieldFunc_NLMM151(int n, const StressInvariants& v, const MeridianCoefs& m, double sY, double** A) {
  double dX[7], dR[7];
  Gradients(n, v, m, sY, dX, dR);
  const double R = Radicand(v, m, sY), sR = std::sqrt(R);
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) A[i][j] = 0.5 * SecondRadicand(v, m, sY, i, j) / sR - 0.25 * dR[i] * dR[j] / (R * sR);
}

// P = G (sqrt(R) + sY)/(2 sY) where R > 0, a factor of 1 on the surface: R = 1.21 sY^2 gives G =
// 0.1 sY and P = 0.105 sY. In dP/dsY the X terms cancel, leaving (c/a) J2/sY^2 - 0.5. If a is
// given, the other output pointers must be valid too.
double CalcPolynomialYieldFunc_NLMM125(int n, const StressInvariants& v, const MeridianCoefs& m, double sY, double* a,
                                       double** A, double* m1, double* g1, double* g2) {
  const double R = Radicand(v, m, sY);
  if (a == nullptr) return (R - sY * sY) / (2.0 * sY);
  double dX[7], dR[7];
  Gradients(n, v, m, sY, dX, dR);
  for (int i = 1; i <= n; i++) {
    a[i] = dR[i] / (2.0 * sY);
    // d(dR)/dsY = dX, so d(a)/dsY = (sY dX - dR) / (2 sY^2) = (J2 dc + c dJ2) / (a sY^2).
    m1[i] = (v.J2 * m.dc[i] + m.c * v.dJ2[i]) / (m.a * sY * sY);
    for (int j = 1; j <= n; j++) A[i][j] = SecondRadicand(v, m, sY, i, j) / (2.0 * sY);
  }
  *g1 = (m.c / m.a) * v.J2 / (sY * sY) - 0.5;
  *g2 = -2.0 * (m.c / m.a) * v.J2 / (sY * sY * sY);
  return (R - sY * sY) / (2.0 * sY);
}

// All three residuals vanish at the solution. rk = 0 ties kappa to the multiplier: with dFdsY = -1
// the two increments are equal, with -0.5 dKappa is half of dLambda. multd2d1 has to fill rs
// before the flow term is added to it.
void CalcReturnMappingUpdate(int n, const double* sigma, const double* trial, double** Ce, const double* a,
                             double F, double dLambda, double dKappa, double dFdsY, double* rs, double* rF,
                             double* rk) {
  double d[7] = {};
  for (int i = 1; i <= n; i++) d[i] = sigma[i] - trial[i];
  multd2d1(rs, Ce, d, n, n);
  for (int i = 1; i <= n; i++) rs[i] += dLambda * a[i];
  *rF = F;
  *rk = -dKappa - dLambda * dFdsY;
}

void CopyVecWrapper(int n, double* to, const double* from) { copyd1(to, from, n); }
