// Parameters of the frictional plasticity: the record, its check, and the cohesion and
// friction angle laws of kappa.
#include "materials/plasticity/frictional_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "materials/elastic.h"
#include "model/validate.h"
#include "numcore/numcore.h"

namespace {

// Turns a material record into the numbers that the frictional return mapping evaluates. The
// record is unpacked by position, checked once for admissible codes and ranges, and its decay laws
// then give cohesion and friction angle at a given kappa with two derivatives each. That friction
// angle feeds the cone coefficients, whose own phi-derivatives let a caller chain through to
// kappa. Nothing is stored between calls, and the evaluators rely on the ranges of the check.
constexpr double kPi = 3.14159265358979323846;

// Exponential and Gaussian decay of x0 towards x1 with the parameter k.
KappaFunction Law(int law, double x0, double x1, double k, double kappa) {
  // Both decays start at x0 for kappa = 0 and tend to x1. With x0 = 0.6, x1 = 0.2 and kappa = k =
  // 0.01 the exponential gives e = 0.3679, f = 0.347 and df = -14.7.
  switch (law) {
    // x1 and k are ignored here, so a constant law may carry a zero k.
    case kLawConstant: return {x0, 0.0, 0.0};
    case kLawExponential: {
      const double e = std::exp(-kappa / k);
      return {x1 + (x0 - x1) * e, -(x0 - x1) * e / k, (x0 - x1) * e / (k * k)};
    }
    // The slope is zero at kappa = 0, and the curvature changes sign at kappa = k / sqrt(2), where
    // 2 t^2 = 1.
    case kLawGaussian: {
      const double t = kappa / k, e = std::exp(-t * t);
      return {x1 + (x0 - x1) * e, -(2.0 * kappa / (k * k)) * (x0 - x1) * e,
              (2.0 * t * t - 1.0) * (2.0 / (k * k)) * (x0 - x1) * e};
    }
    default: InternalError(__FILE__, __LINE__);
  }
}

}  // namespace

Nlmm124Material Nlmm124Parameters(const MaterialRecord& m) {
  Nlmm124Material p;
  p.nu = MatValue(m, 3);
  p.E = MatValue(m, 4);
  p.criterion = MatInt(m, 5);
  p.cohesionLaw = MatInt(m, 6);
  p.c0 = MatValue(m, 7);
  p.kappaC = MatValue(m, 8);
  p.frictionLaw = MatInt(m, 9);
  p.phi0 = MatValue(m, 10);
  p.phi1 = MatValue(m, 11);
  p.kappaPhi = MatValue(m, 12);
  return p;
}

void CheckParameters_NLMM124(const MaterialRecord& m, const char* block, int record) {
  const Nlmm124Material p = Nlmm124Parameters(m);
  const struct {
    const char* name;
    int code;
  } codes[] = {{"yield criterion", p.criterion}, {"cohesion law", p.cohesionLaw}, {"friction angle law", p.frictionLaw}};
  // The negated comparisons further down, such as !(x > 0.0), also reject NaN, which a plain x <=
  // 0.0 would let through.
  for (const auto& c : codes)
    if (c.code < 1 || c.code > 3) DataFault(nullptr, block, record, "Invalid %s: %d (valid: 1 to 3).", c.name, c.code);
  if (!(p.c0 > 0.0)) DataFault(nullptr, block, record, "The initial cohesion must be positive: %g.", p.c0);
  if (!(p.E > 0.0)) DataFault(nullptr, block, record, "The modulus of elasticity must be positive: %g.", p.E);
  CheckPoissonsRatio(p.nu, block, record);
  // The elastic strain of the strength is of the order 1e-3 in any units (a cohesion far
  // above E is a law kept elastic).
  if (!(p.c0 / p.E >= 1e-6))
    DataFault(nullptr, block, record,
              "The initial cohesion over the modulus of elasticity must be at least 1e-6: %g\n(c0 = %g, E = %g).",
              p.c0 / p.E, p.c0, p.E);
  if (p.cohesionLaw != kLawConstant && !(p.kappaC > 0.0))
    DataFault(nullptr, block, record, "The cohesion parameter must be positive: %g.", p.kappaC);
  if (p.frictionLaw != kLawConstant && !(p.kappaPhi > 0.0))
    DataFault(nullptr, block, record, "The friction angle parameter must be positive: %g.", p.kappaPhi);
  // Both angles are tested even under the constant law, which uses phi0 alone.
  for (double phi : {p.phi0, p.phi1})
    if (!(phi >= 0.0 && phi < kPi / 2.0))
      DataFault(nullptr, block, record, "The friction angle must lie in [0, pi/2) radians: %g.", phi);
}

KappaFunction CalcCohesionFunc_NLMM124(const Nlmm124Material& p, double kappa) {
  const KappaFunction c = Law(p.cohesionLaw, p.c0, 0.0, p.kappaC, kappa);
  // Cohesion decays from c0 towards 0, so for kappa >= 0 it cannot exceed c0, and at kappa = 0 it
  // equals c0 exactly. A negative kappa in the exponential law does exceed it: kappa = -kappaC
  // gives 2.718 c0.
  if (c.f > p.c0) {
    // Pending standard output goes out first, so the diagnostic appears after it.
    std::fflush(stdout);
    std::fprintf(stderr, "kNLMM124 = %5d\n", p.cohesionLaw);
    std::fprintf(stderr, "fHardParam = %30.15lf\n", kappa);
    std::fprintf(stderr, "f_Cohesion_Init = %30.15lf\n", p.c0);
    std::fprintf(stderr, "f_CohesionParam = %30.15lf\n", p.kappaC);
    std::fprintf(stderr, "fCohesionFunc        = %30.22lf\n", c.f);
    std::fprintf(stderr, "fDerivCohesionFunc        = %30.22lf\n", c.df);
    std::fprintf(stderr, "fDeriv2CohesionFunc        = %30.22lf\n", c.d2f);
    InternalError(__FILE__, __LINE__);
  }
  return c;
}

KappaFunction CalcFricAngleFunc_NLMM124(const Nlmm124Material& p, double kappa) {
  const KappaFunction f = Law(p.frictionLaw, p.phi0, p.phi1, p.kappaPhi, kappa);
  // For kappa >= 0 the angle is a weighted mean of phi0 and phi1, whether it rises or falls, hence
  // the larger of the two as bound.
  if (f.f > std::max(p.phi0, p.phi1)) InternalError(__FILE__, __LINE__);
  return f;
}

double DruckerPragerSign(int criterion) {
  switch (criterion) {
    case kDruckerPragerInner: return 1.0;
    case kDruckerPragerOuter: return -1.0;
    // Mohr-Coulomb has no cone sign, so callers must branch on the criterion first.
    default: InternalError(__FILE__, __LINE__);
  }
}

DruckerPragerCone DruckerPragerConeOf(double s, double phi) {
  const double sqrt3 = std::sqrt(3.0);
  // For s = +1 or -1, w stays between 2 and 4. At phi = 30 degrees the inner cone has w = 3.5 and
  // alpha = 0.165, the outer w = 2.5 and alpha = 0.231; at phi = 0 both have alpha = 0 and u =
  // 1/3.
  const double sn = std::sin(phi), cs = std::cos(phi), w = 3.0 + s * sn;
  if (!(std::fabs(w) >= kSmall)) InternalError(__FILE__, __LINE__);
  DruckerPragerCone k;
  k.alpha = (2.0 / sqrt3) * sn / w;
  k.dalpha = (6.0 / sqrt3) * cs / (w * w);
  k.d2alpha = (6.0 / sqrt3) * (-sn * w - 2.0 * s * cs * cs) / (w * w * w);
  k.u = cs / w;
  k.du = -(3.0 * sn + s) / (w * w);
  // This short form uses s * s = 1, so it holds for no other magnitude of s.
  k.d2u = -cs * (7.0 - 3.0 * s * sn) / (w * w * w);
  return k;
}
