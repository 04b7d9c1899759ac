// Plane cyclic concrete _NLMM211 with rotating smeared cracks: the total strain's
// principal directions each follow the cyclic rules of the concrete fibre (compression
// envelope with a curve to the peak, crushing and spalling; trilinear tension softening
// regularised by the fracture energy over the crack band; unloading and reloading
// branches), and the principal stresses are rotated back to the element axes.
//
// Record: NLMM211_HD, the rows of its vectors by Real3Row and Real2Row; each direction
// keeps the state of the fibre law (rule, tangent, strain and stress, the rules' points).
#include <cmath>
#include <cstdio>

#include "materials/branch_hold.h"
#include "materials/material_slots.h"
#include "materials/point_context.h"
#include "materials/strength_trace.h"
#include "materials/uniaxial/concrete_cyclic.h"
#include "numcore/numcore.h"

namespace {

using enum NLMM211_HD::Real3Row;
using enum NLMM211_HD::Real2Row;
using Fibre = NLMM210_HD;

struct Plane211 {
  Concrete210 c;
  double nu, Gf;
  Layer211 layer;  // c_lin and the break points; eu per direction
};

Plane211 Plane211Of(const MaterialRecord& m, int point = 0, int element = 0) {
  auto at = [&](int slot) { return MatSlotValue(m, MAT_NLMM211, slot); };
  Plane211 p{};
  p.nu = at(66);
  p.c.Ec = at(67);
  p.c.ec = at(68);
  p.c.fc = at(69);
  p.c.ecr = at(70);
  p.c.ft = ElementTensileStrength(at(71), point, element);
  p.c.et = p.c.ft / p.c.Ec;
  p.c.r = EnvelopeShape(p.c.fc);
  if (p.c.r < 0.0) InternalError(__FILE__, __LINE__);
  p.c.nC = std::fabs(p.c.ec * p.c.Ec / p.c.fc);
  p.Gf = at(76);
  p.layer.clin = p.c.fc / (3.2 * p.c.Ec);
  p.layer.xi1 = at(72);
  p.layer.alpha1 = at(73);
  p.layer.xi2 = at(74);
  p.layer.alpha2 = at(75);
  return p;
}

// The direction's record in the fibre's layout, and back.
void LoadDirection(const NLMM211_HD& r, int i, NLMM210_HD& d) {
  d = NLMM210_HD{};
  d.RuleNumber = r.IntA[i];
  d.Value[Fibre::kTan] = r.RealA[i];
  d.Value[Fibre::kStrain] = r.Real3[kDirStrain][i];
  d.Value[Fibre::kStress] = r.Real3[kDirStress][i];
  d.Value[Fibre::kPrevStrain] = r.Real2[kPrevStrain][i];
  d.Value[Fibre::kPrevStress] = r.Real2[kPrevStress][i];
  for (int k = kFirstRulePoint; k <= kLastRulePoint; k++) d.Value[k] = r.Real2[k][i];
}

void StoreDirection(const NLMM210_HD& d, int i, NLMM211_HD& r) {
  if (d.Value[Fibre::kShift] != 0.0) InternalError(__FILE__, __LINE__);
  r.IntA[i] = d.RuleNumber;
  r.RealA[i] = d.Value[Fibre::kTan];
  r.Real3[kDirStrain][i] = d.Value[Fibre::kStrain];
  r.Real3[kDirStress][i] = d.Value[Fibre::kStress];
  r.Real2[kPrevStrain][i] = d.Value[Fibre::kPrevStrain];
  r.Real2[kPrevStress][i] = d.Value[Fibre::kPrevStress];
  for (int k = kFirstRulePoint; k <= kLastRulePoint; k++) r.Real2[k][i] = d.Value[k];
}

// Share of the elastic shear modulus the shear term of the turning axes keeps when it
// vanishes. A row of points cracked through leaves the parts of the element on either
// side no shear stiffness between them (both stresses nil): with a smaller trace the
// slide they are free to take is left to round-off, and the iterations do not settle.
constexpr double kTraceShare = 1e-6;
// Largest shear modulus of the turning axes, in the stress and the stiffness, a multiple
// of G: principal strains 1e-5 apart keep a difference of 2.5 MPa of their directions'
// stresses (E 30000, nu 0.2).
constexpr double kShearCap = 10.0;
// Step of the branch slope, relative to the strain (at least the cracking strain).
constexpr double kSlopeStep = 1e-6;
// Share of the elastic modulus a direction whose branch is flat keeps in the tangent.
constexpr double kSofteningFloor = 1e-6;
// Share of the cracking strain past the tensile peak within which a direction stands at
// the peak's kink: its stiffness takes the magnitude of its falling slope. A step that ends
// on the cracking strain of a uniform field leaves every point there, on one side or the
// other by round-off; a floor on the side past it leaves the field no stiffness, and the
// iterations flip the points between the two sides without settling.
constexpr double kPeakSpan = 1e-6;
// Principal strains closer than this share of the larger stand for equal ones.
constexpr double kCoaxialSpan = 1e-6;
// Sweeps of the Poisson coupling of the two directions, and its tolerance relative to
// the largest of the strains and the cracking strain (a few units of round-off).
constexpr int kCouplingSweeps = 200;
constexpr double kCouplingTolerance = 1e-14;
// Largest residual of the coupled pair solved by halving, relative to the same scale (a
// stress off by at most 1e-7 of the strength): the searches inside the rules settle to
// about 1e-8 of their values.
constexpr double kHalvedTolerance = 1e-7;

// Poisson-coupled strains (p1, p2) of the principal pair: M (e1, e2, 0), the stresses
// over E of the elastic plate.
void PoissonCoupled(double nu, double e1, double e2, double* pc) {
  Stack3x3 M;
  CalcPoissonMat_NLMM211(nu, M);
  pc[0] = 0.0;
  pc[1] = M[1][1] * e1 + M[1][2] * e2;
  pc[2] = M[2][1] * e1 + M[2][2] * e2;
}

// The softening of direction dir: c_lin and the break points, with the ultimate crack
// strain of the direction's band and its branch code and cracked flag.
Layer211 LayerOf(const PointContext& at, const Plane211& p, const NLMM211_HD& r, int dir, double eps) {
  if (dir != 1 && dir != 2) InternalError(__FILE__, __LINE__);
  Layer211 l = p.layer;
  const double h = r.Real2[kCharLength][dir];
  l.eu = h > 0.0 ? CalcUltCrNormalStrainTrilinear_NLMM211(p.c.ft, p.c.Ec, p.Gf, h, l.xi1, l.alpha1, l.xi2, l.alpha2)
                 : 0.0;
  // A band of no length (an element of no area), or one so short that the ultimate crack
  // strain leaves the numbers.
  if (!(h > 0.0) || !std::isfinite(l.eu)) {
    char msg[500];
    std::snprintf(msg, sizeof msg,
                  "The crack band %g of the point gives the ultimate crack strain %g of principal direction %d\n"
                  "(equivalent strain %.6g reached): check the band (its length, or the element's area) and\n"
                  "G_f in the units of the data.",
                  h, -l.eu, dir, eps);
    MaterialPointFault(at, "Calculating the stress state:\n", "_NLMM211", msg);
  }
  l.branch = r.IntC[dir];
  l.cracked = r.IntB[dir];
  l.peakCurve = false;
  return l;
}

// Past the strain limit of the rules a direction has no stress to give: the run stops
// naming the direction and its strain.
void CheckStrainLimit(const PointContext& at, const NLMM211_HD& r, int dir, double eps) {
  if (!(std::fabs(eps) > kCyclicConcreteStrainLimit)) return;
  char msg[600];
  std::snprintf(msg, sizeof msg,
                "The equivalent strain %.6g of principal direction %d (at %.2f degrees to the element's\n"
                "first axis) passes the limit %g of the concrete law (%s).\n"
                "Apply the load in smaller steps, or look for the cause of a strain this large (a load\n"
                "past the peak of a load-controlled path, a support or a load at the point, an element\n"
                "far too small for its crack band, a mechanism).",
                eps, dir, r.Angle * 180.0 / 3.141592653589793, kCyclicConcreteStrainLimit,
                eps > 0.0 ? "a crack past any opening" : "crushed past any shortening");
  PointIterateFault(PointFaultContext(at, "Calculating the stress state:\n", "_NLMM211"), at, msg, true);
}

// The kink of direction dir at its converged record between a falling envelope and an
// unloading or reloading line: the strain where the rules switch from one to the other
// (the largest opening reached past the tensile strength, the converged strain past the
// compression peak), and the sense in which the strain passes it onto the envelope (+1
// in tension, -1 in compression; 0: no kink).
struct Kink {
  int sense = 0;
  double strain = 0.0;
};

// A direction on an unloading or reloading rule hands over to another rule where its
// strain turns back from the converged one: a kink at the converged strain, passed onto
// the rule it is on in the sense that rule carries on in (taken only where the attempt
// holds reversals).
Kink ReversalKink(const NLMM211_HD& r, int dir) {
  if (!ReversalsHeld()) return {};
  const int sense = ReversalSense_NLMM211(r.IntA[dir]);
  return sense == 0 ? Kink{} : Kink{-sense, r.Real3[kDirStrain][dir]};
}

Kink KinkOf(const Plane211& p, const NLMM211_HD& r, int dir) {
  if (r.Started == 0 || r.IntB[dir] != 0) return {};
  const int rule = r.IntA[dir];
  if (rule == 1) return r.RealA[dir] < 0.0 ? Kink{-1, r.Real3[kDirStrain][dir]} : Kink{};
  if (rule != 2 && rule != 4 && rule != 8 && rule != 81) return ReversalKink(r, dir);
  const double largest = -r.Real2[Fibre::kUnT][dir];
  if (!(largest > -p.c.et)) return ReversalKink(r, dir);
  if (rule == 2) return r.RealA[dir] < 0.0 ? Kink{1, r.Real3[kDirStrain][dir]} : Kink{};
  return {1, largest};
}

HeldBranch NaturalBranch(const Kink& k, double eps) {
  return k.sense * (eps - k.strain) >= 0.0 ? HeldBranch::kFalling : HeldBranch::kUnloading;
}

// The rules of direction dir at eps from the record r: stress, tangent, and the
// direction's record and softening after the call.
void RulesStress(const PointContext& at, const Plane211& p, const NLMM211_HD& r, int dir, double eps, NLMM210_HD& d,
                 Layer211& l, double* stress, double* tangent) {
  l = LayerOf(at, p, r, dir, eps);
  LoadDirection(r, dir, d);
  CalcStressDirection_NLMM211(at, p.c, l, d, eps, stress, tangent);
}

// Stress and tangent of direction dir at eps from the record r on the branch `branch`
// (kNone: the rules' own). A branch held on the other side of its kink goes on past it
// as a straight line with the slope it has at the kink: a falling envelope back, an
// unloading line on. d and l: the direction's record and softening after the call.
void DirectionStress(const PointContext& at, const Plane211& p, const NLMM211_HD& r, int dir, double eps,
                     HeldBranch branch, NLMM210_HD& d, Layer211& l, double* stress, double* tangent) {
  const Kink k = branch == HeldBranch::kNone ? Kink{} : KinkOf(p, r, dir);
  if (k.sense == 0 || NaturalBranch(k, eps) == branch) {
    RulesStress(at, p, r, dir, eps, d, l, stress, tangent);
    return;
  }
  const double side = branch == HeldBranch::kFalling ? k.sense : -k.sense;
  const double h = kSlopeStep * std::fmax(std::fabs(k.strain), std::fabs(p.c.et)) * side;
  NLMM210_HD d2;
  Layer211 l2;
  double s1, s2, t;
  RulesStress(at, p, r, dir, k.strain + 2.0 * h, d2, l2, &s2, &t);
  RulesStress(at, p, r, dir, k.strain + h, d, l, &s1, &t);
  const double slope = (s2 - s1) / h;
  *stress = s1 + slope * (eps - k.strain - h);
  *tangent = slope;
  d.Value[Fibre::kStrain] = eps;
  d.Value[Fibre::kStress] = *stress;
}

// Stress of direction dir at the equivalent strain eps from the state the record holds,
// the record left alone: the rules of the first nonlinear call put a tensile direction
// on its tension envelope.
double TrialStress(const PointContext& at, const Plane211& p, const NLMM211_HD& r, int dir, double eps) {
  CheckStrainLimit(at, r, dir, eps);
  NLMM210_HD d;
  Layer211 l;
  double s, t;
  if (r.Started == 0 && eps > 0.0) {
    NLMM211_HD first = r;
    first.IntA[dir] = 2;
    RulesStress(at, p, first, dir, eps, d, l, &s, &t);
    return s;
  }
  DirectionStress(at, p, r, dir, eps, HeldBranchOf(at, dir), d, l, &s, &t);
  return s;
}

// The pair of equivalent strains below reduced to one equation in x2,
//   g(y) = e2 + k s1(e1 + k s2(y)) - y = 0,
// where the sweeps do not settle: the stresses are bounded, so g is positive far below e2
// and negative far above it, and halving the bracket to the resolution of the numbers
// finds where it changes sign whatever the slopes. There g is zero to round-off, unless a
// stress of the rules jumps: then the pair has no solution, and `jump` names the direction
// whose stress jumps (0 where g is settled) with the size of its jump.
struct CoupledRoot {
  double x1, x2, residual;
  int jumpDir = 0;
  double jump = 0.0;
};

CoupledRoot CoupledByHalving(const PointContext& at, const Plane211& p, const NLMM211_HD& r, const double* e,
                             double k) {
  const auto x1Of = [&](double y) { return e[1] + k * TrialStress(at, p, r, 2, y); };
  const auto g = [&](double y) { return e[2] + k * TrialStress(at, p, r, 1, x1Of(y)) - y; };
  double w = k * std::fmax(std::fabs(p.c.fc), std::fabs(p.c.ft)) + std::fabs(p.c.et);
  double lo = e[2] - w, hi = e[2] + w, glo = g(lo), ghi = g(hi);
  // Held branches run on as straight lines past their kinks, beyond the strengths.
  for (int widen = 0; widen < 20 && !(glo >= 0.0 && ghi <= 0.0); widen++) {
    w *= 2.0;
    if (!(glo >= 0.0)) glo = g(lo = e[2] - w);
    if (!(ghi <= 0.0)) ghi = g(hi = e[2] + w);
  }
  if (!(glo >= 0.0 && ghi <= 0.0)) InternalError(__FILE__, __LINE__);
  for (int halving = 0; halving < 2000; halving++) {
    const double mid = 0.5 * (lo + hi);
    if (!(mid > lo && mid < hi)) break;
    const double gm = g(mid);
    if (gm >= 0.0) {
      lo = mid;
      glo = gm;
    } else {
      hi = mid;
      ghi = gm;
    }
    if (gm == 0.0) break;
  }
  CoupledRoot c;
  c.x2 = std::fabs(glo) <= std::fabs(ghi) ? lo : hi;
  c.x1 = x1Of(c.x2);
  c.residual = std::fmin(std::fabs(glo), std::fabs(ghi));
  const double jump2 = std::fabs(TrialStress(at, p, r, 2, hi) - TrialStress(at, p, r, 2, lo));
  const double jump1 = std::fabs(TrialStress(at, p, r, 1, x1Of(hi)) - TrialStress(at, p, r, 1, x1Of(lo)));
  c.jumpDir = jump1 >= jump2 ? 1 : 2;
  c.jump = std::fmax(jump1, jump2);
  return c;
}

// Equivalent uniaxial strains of the principal pair (e1, e2): each direction's strain with
// the Poisson strain of the other direction's stress taken out,
//   x_i = e_i + nu s_j(x_j) / E,
// the strain a bar of the direction would show under its own stress alone. Elastic
// directions give the plate's coupled strains M e; a crack that softens to no stress
// leaves the other direction uncoupled (nu switched off in the cracked pair, gradually
// with the crack's stress). The pair is solved by sweeps from M e; they contract by
// nu^2 |t1 t2| / E^2 (t the directions' slopes). Where they do not settle to the last
// units of round-off (branches steeper than E / nu, or the round-off of the rules
// themselves a little above the sweeps' tolerance), the pair is solved by halving.
void EquivalentStrains(const PointContext& at, const Plane211& p, const NLMM211_HD& r, const double* e,
                       double* x) {
  double pc[3];
  PoissonCoupled(p.nu, e[1], e[2], pc);
  x[1] = pc[1];
  x[2] = pc[2];
  if (p.nu == 0.0) return;
  const double k = p.nu / p.c.Ec;
  for (int sweep = 0; sweep < kCouplingSweeps; sweep++) {
    const double x1 = e[1] + k * TrialStress(at, p, r, 2, x[2]);
    const double x2 = e[2] + k * TrialStress(at, p, r, 1, x1);
    const double change = std::fmax(std::fabs(x1 - x[1]), std::fabs(x2 - x[2]));
    x[1] = x1;
    x[2] = x2;
    const double scale = std::fmax(std::fmax(std::fabs(x1), std::fabs(x2)), std::fabs(p.c.et));
    if (change <= kCouplingTolerance * scale) return;
  }
  const CoupledRoot c = CoupledByHalving(at, p, r, e, k);
  const double scale = std::fmax(std::fmax(std::fabs(c.x1), std::fabs(c.x2)), std::fabs(p.c.et));
  if (c.residual <= kHalvedTolerance * scale) {
    x[1] = c.x1;
    x[2] = c.x2;
    return;
  }
  char msg[800];
  std::snprintf(msg, sizeof msg,
                "The Poisson coupling of the principal directions has no solution (principal strains %.6g\n"
                "and %.6g): the stress of principal direction %d jumps by %.4g at its equivalent strain %.6g\n"
                "(rule %d), and the coupled strains fall into the jump. Apply the load in other steps, or\n"
                "give the law a smaller Poisson's ratio.",
                e[1], e[2], c.jumpDir, c.jump, c.jumpDir == 1 ? c.x1 : c.x2, r.IntA[c.jumpDir]);
  MaterialPointFault(at, "Calculating the stress state:\n", "_NLMM211", msg);
}

constexpr double kPi = 3.141592653589793;

// The sorted axes at `theta` turned past pi/4 from `before`: direction 1 takes the other.
bool AxesTurnPast(double before, double theta) {
  return std::fabs(std::remainder(theta - before, kPi)) > 0.25 * kPi;
}

void SwapAxes(double* e, double* theta) {
  const double larger = e[1];
  e[1] = e[2];
  e[2] = larger;
  *theta += *theta > 0.0 ? -0.5 * kPi : 0.5 * kPi;
}

// Each direction keeps its history with its axis as the principal strains cross: of the
// two principal axes of this call, the one nearer the axis of direction 1 before it (at
// the angle `before`) stays direction 1, whichever strain is the larger. Strains that
// cross with little shear turn the sorted axes by about pi/2 while the material's axes
// stand still; the sorted order would hand the cracked direction's state to the other.
// Which axis each direction takes is a branch of the law: where the directions' histories
// differ, their stresses jump as the axes turn through pi/4. A point cracked through beside
// the tip of a crack turns its axes freely, and the iterates take them to either side of
// pi/4 in turn; the choice is held where it flips, as the kinks of the rules are, and a
// converged state keeps the choice the law makes there.
void FollowDirections(const PointContext& at, double before, double* e, double* theta) {
  const bool past = AxesTurnPast(before, *theta);
  const HeldBranch held = SettleBranch(at, kAxesBranch, past ? HeldBranch::kFalling : HeldBranch::kUnloading);
  if (held == HeldBranch::kNone ? past : held == HeldBranch::kFalling) SwapAxes(e, theta);
}

// Equal principal strains of two directions of the same history leave the axes to the
// round-off of the strain (the angle of a shear and a difference of the normal strains
// both of a few units of it), and the stiffness of the point turns with them: past the
// peak in both directions, every point's soft axes point at random and the iterations
// of the structure amplify that pattern. Such a point keeps the axes it has (those of
// the element at first); the stress moves by (s1 - s2) times the change of angle, less
// than kTieSpan times E and the strain.
constexpr double kTieSpan = 1e-8;

bool Tied(double a, double b) { return a == b || std::fabs(a - b) <= kTieSpan * (std::fabs(a) + std::fabs(b)); }

bool TiedDirections(const NLMM211_HD& r, const double* e) {
  const double larger = std::fmax(std::fabs(e[1]), std::fabs(e[2]));
  if (!(larger > 0.0) || !(std::fabs(e[1] - e[2]) <= kTieSpan * larger)) return false;
  if (r.IntA[1] != r.IntA[2] || r.IntB[1] != r.IntB[2] || r.IntC[1] != r.IntC[2]) return false;
  if (!Tied(r.RealA[1], r.RealA[2])) return false;
  for (int row : {kDirStrain, kDirStress})
    if (!Tied(r.Real3[row][1], r.Real3[row][2])) return false;
  if (!Tied(r.Real2[kCharLength][1], r.Real2[kCharLength][2])) return false;
  for (int row = kPrevStrain; row <= kLastRulePoint; row++)
    if (!Tied(r.Real2[row][1], r.Real2[row][2])) return false;
  return true;
}

// Half the difference of the principal stresses the point carries: that of its directions,
// at most kShearCap G times the difference of the strains. Directions of different histories
// carry different stresses at equal strains, and the axes of nearly equal strains turn with
// the round-off of the shear: the stress would turn with them by (s1 - s2) times the angle,
// a jump at no strain. Within the cap the deviator is that of an elastic shear modulus.
bool DeviatorCapped(const double* e, const double* s, double G) {
  return 0.5 * std::fabs(s[1] - s[2]) > kShearCap * G * std::fabs(e[1] - e[2]);
}

double Deviator(const double* e, const double* s, double G) {
  const double half = 0.5 * (s[1] - s[2]);
  return DeviatorCapped(e, s, G) ? std::copysign(kShearCap * G * std::fabs(e[1] - e[2]), half) : half;
}

// Shear modulus of the turning axes, (s1 - s2) / (2 (e1 - e2)): the derivative of the
// stresses turned with the axes, whichever of the directions has the larger strain
// (directions followed through a crossing keep their order). Equal principal strains have
// no axes to turn: the elastic G. Where the direction of the larger strain carries the
// smaller stress (a crack beside a direction in more tension) the quotient is negative,
// and near equal strains of directions with different histories it grows without bound.
// A negative quotient smaller than G enters the stiffness as it is: the iterations of a
// mode that a cracked point turns against the shear settle only on a term of its own
// sign (its magnitude doubles the error at each step), and the elastic parts around the
// point keep the matrix positive. Beyond G (close to the crossing) the stiffness takes
// the magnitude, at most kShearCap G; a positive quotient keeps at least a trace of G.
// With `positive` the magnitude throughout: where the signed term leaves a mode at a
// crack tip without settling, the positive one can still find the state.
double RotatingShearModulus(const double* e, const double* s, double G, bool exact, bool positive) {
  const double span = e[1] - e[2];
  if (DeviatorCapped(e, s, G)) {
    const double cap = kShearCap * G;
    return exact && (s[1] - s[2]) * span < 0.0 ? -cap : cap;
  }
  if (!(std::fabs(span) > kCoaxialSpan * std::fmax(std::fabs(e[1]), std::fabs(e[2])))) return G;
  const double q = 0.5 * (s[1] - s[2]) / span;
  if (exact) return q;
  if (!positive && q < -kTraceShare * G && q > -G) return q;
  return std::fmin(std::fmax(std::fabs(q), kTraceShare * G), kShearCap * G);
}

}  // namespace

double CalcUltCrNormalStrainTrilinear_NLMM211(double ft, double E, double Gf, double h, double xi1, double alpha1,
                                              double xi2, double alpha2) {
  // The record's shape and strength are checked when it is read, the band at the point.
  const double den = alpha2 + alpha1 * xi2 + xi1 - xi1 * alpha2;
  if (!(den > 0.0) || !(ft < 0.0) || !(h > 0.0)) InternalError(__FILE__, __LINE__);
  return -(std::fabs(ft) * alpha1 / E + 2.0 * Gf / (std::fabs(ft) * h)) / den;
}

void CalcPrincStrain_NLMM211(double exx, double eyy, double gxy, double* e1, double* e2, double* theta) {
  // The angle of the larger principal strain from both components: no guard on a small
  // exx - eyy, which would hold the axes still near 45 degrees while they turn.
  double th = 0.5 * std::atan2(gxy, exx - eyy);
  const double c = std::cos(th), s = std::sin(th), s2 = std::sin(2.0 * th);
  const double ea = c * c * exx + s * s * eyy + 0.5 * gxy * s2;
  const double eb = s * s * exx + c * c * eyy - 0.5 * gxy * s2;
  // Equal principal strains keep the angle 0.
  if (ea < eb) {
    *e1 = eb;
    *e2 = ea;
    th += 0.5 * 3.141592653589793;
  } else {
    *e1 = ea;
    *e2 = eb;
  }
  if (th > 0.5 * 3.141592653589793) th -= 3.141592653589793;
  *theta = th;
}

void CalcTransMat_NLMM211(double theta, double** T) {
  const double c = std::cos(theta), s = std::sin(theta);
  T[1][1] = c * c;
  T[1][2] = s * s;
  T[1][3] = s * c;
  T[2][1] = s * s;
  T[2][2] = c * c;
  T[2][3] = -s * c;
  T[3][1] = -2.0 * s * c;
  T[3][2] = 2.0 * s * c;
  T[3][3] = c * c - s * s;
}

void CalcPoissonMat_NLMM211(double nu, double** M) {
  zerod2(M, 3, 3);
  const double f = 1.0 / (1.0 - nu * nu);
  M[1][1] = M[2][2] = f;
  M[1][2] = M[2][1] = nu * f;
  M[3][3] = (1.0 - nu) / 2.0 * f;
}

void CalcStress_0_NLMM211(const PointContext& at, const MaterialRecord& m, int dir, NLMM211_HD& r, double eps,
                          double* stress, double* tangent) {
  if (dir != 1 && dir != 2) InternalError(__FILE__, __LINE__);
  const Plane211 p = Plane211Of(m, at.point, at.element);
  CheckStrainLimit(at, r, dir, eps);
  // A direction at a kink of its converged record takes the branch the attempt holds it
  // on, if any (its own branch is recorded for the hold).
  const Kink kink = KinkOf(p, r, dir);
  const HeldBranch branch = kink.sense != 0 ? SettleBranch(at, dir, NaturalBranch(kink, eps)) : HeldBranch::kNone;
  const NLMM211_HD start = r;
  NLMM210_HD d;
  Layer211 l;
  DirectionStress(at, p, start, dir, eps, branch, d, l, stress, tangent);
  StoreDirection(d, dir, r);
  // The rules give the secant on the envelopes; the stiffness wants the slope of the
  // branch the point is on, in the sense it moves: the same rules a little further on
  // the same path from the state before the call (a little back at the strain limit).
  // A held direction: a little further along its branch.
  double sign = eps >= start.Real3[kDirStrain][dir] ? 1.0 : -1.0;
  if (branch == HeldBranch::kFalling) sign = kink.sense;
  if (branch == HeldBranch::kUnloading) sign = -kink.sense;
  double dEps = kSlopeStep * std::fmax(std::fabs(eps), std::fabs(p.c.et)) * sign;
  if (std::fabs(eps + dEps) > kCyclicConcreteStrainLimit) dEps = -dEps;
  NLMM210_HD further;
  Layer211 lFurther;
  double sFurther, tFurther;
  DirectionStress(at, p, start, dir, eps + dEps, branch, further, lFurther, &sFurther, &tFurther);
  r.RealA[dir] = (sFurther - *stress) / dEps;
  r.IntC[dir] = l.branch;
  r.IntB[dir] = l.cracked;
  if (l.peakCurve) r.Started = 2;
  r.Real3[kSecantStrain][dir] = eps;
  r.Real2[kSecantStress][dir] = *stress;
  // Opening beyond the cracking strain.
  r.Real2[kOpeningStrain][dir] = std::fmax(0.0, eps + p.c.et);
}

void CalcStress_NLMM211(const PointContext& at, const MaterialRecord& m, NLMM211_HD& r, double** De,
                        const double* dEps, double* sigma) {
  const Plane211 p = Plane211Of(m, at.point, at.element);
  const double clin = p.layer.clin, et = p.c.et;
  double* total = r.Real3[kTotalStrain];
  for (int k = 1; k <= 3; k++) total[k] += dEps[k];
  double e[3], theta;
  CalcPrincStrain_NLMM211(total[1], total[2], total[3], &e[1], &e[2], &theta);
  if (TiedDirections(r, e))
    theta = r.Angle;
  else if (r.State != 0)
    FollowDirections(at, r.Angle, e, &theta);
  r.Real2[kPrincipalStrain][1] = e[1];
  r.Real2[kPrincipalStrain][2] = e[2];
  r.Angle = theta;
  // Poisson-coupled strains of the principal pair (the shear term is 0 there).
  double pc[3];
  PoissonCoupled(p.nu, e[1], e[2], pc);

  // A direction turns nonlinear past the cracking strain or past c_lin in compression,
  // and stays so.
  auto beyond = [&](double x) { return -x <= et || -x > clin; };
  if (r.State < 3) {
    if (beyond(pc[1])) r.State = r.State == 0 ? 1 : (r.State == 2 ? 3 : r.State);
    if (beyond(pc[2])) r.State = r.State == 0 ? 2 : (r.State == 1 ? 3 : r.State);
  }
  if (r.State == 0) {
    double ds[4];
    multd2d1(ds, De, dEps, 3, 3);
    for (int k = 1; k <= 3; k++) sigma[k] = r.Real3[kTotalStress][k] += ds[k];
    return;
  }

  // Both directions take their rules at their equivalent strains: on their linear parts
  // these give the elastic plate's stresses, so nothing jumps when a direction leaves it.
  double eq[3];
  EquivalentStrains(at, p, r, e, eq);
  if (r.Started == 0) {
    r.Started = 1;
    for (int i = 1; i <= 2; i++)
      if (eq[i] > 0.0) r.IntA[i] = 2;
  }
  double s[3], t[3];
  for (int i = 1; i <= 2; i++) CalcStress_0_NLMM211(at, m, i, r, eq[i], &s[i], &t[i]);
  // Principal stresses (s1, s2, 0) back to the element axes: sigma = T^T s.
  Stack3x3 T;
  CalcTransMat_NLMM211(theta, T);
  const double mean = 0.5 * (s[1] + s[2]), half = Deviator(e, s, De[3][3]);
  for (int k = 1; k <= 3; k++) sigma[k] = r.Real3[kTotalStress][k] = T[1][k] * (mean + half) + T[2][k] * (mean - half);
}

void CalcMat_D_NLMM211(const MaterialRecord& m, const NLMM211_HD& r, double** De, double** D, bool falling,
                       bool positiveTurning) {
  if (r.Started == 0) {
    copyd2(D, De, 3, 3);
    return;
  }
  // Tangent of the rotating cracks in the principal frame. The directions' stresses s_i
  // at x_i = e_i + nu s_j / E with branch slopes t_i give
  //   ds = t (de + nu/E J ds),  Dp = [[t1, nu t1 t2 / E], [nu t1 t2 / E, t2]] / (1 - nu^2 t1 t2 / E^2),
  // symmetric, the elastic plate's matrix for t = E; and, for the turn of the axes with
  // the strain, the shear modulus (s1 - s2) / (2 (e1 - e2)) that keeps stress and strain
  // coaxial. In the stiffness a falling or flat branch (tension softening, crushing,
  // cracked through) keeps a trace of E and the shear term a trace of G: with negative
  // slopes the iterations of a softening structure jump between cracks that open and
  // cracks that close and do not settle.
  const Plane211 p = Plane211Of(m);
  const double* e = r.Real2[kPrincipalStrain];
  const double* s = r.Real2[kSecantStress];
  double t[3];
  for (int i = 1; i <= 2; i++) {
    t[i] = r.RealA[i];
    if (!falling && r.IntA[i] == 2 && t[i] < 0.0 && r.Real3[kDirStrain][i] <= -p.c.et * (1.0 + kPeakSpan))
      t[i] = -t[i];
    if (!falling && !(t[i] > kSofteningFloor * p.c.Ec)) t[i] = kSofteningFloor * p.c.Ec;
  }
  const double nuE = p.nu / p.c.Ec, det = 1.0 - nuE * nuE * t[1] * t[2];
  double Dp[4][4] = {};
  Dp[1][1] = t[1] / det;
  Dp[2][2] = t[2] / det;
  Dp[1][2] = Dp[2][1] = nuE * t[1] * t[2] / det;
  Dp[3][3] = RotatingShearModulus(e, s, De[3][3], falling, positiveTurning);
  if (DeviatorCapped(e, s, De[3][3])) {
    // Capped deviator: the mean stress follows the directions, the deviator the strains'.
    const double a1 = 0.5 * (Dp[1][1] + Dp[2][1]), a2 = 0.5 * (Dp[1][2] + Dp[2][2]), g = Dp[3][3];
    Dp[1][1] = a1 + g;
    Dp[2][2] = a2 + g;
    Dp[1][2] = Dp[2][1] = 0.5 * (a1 + a2) - g;
  }
  Stack3x3 T;
  CalcTransMat_NLMM211(r.Angle, T);
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 3; j++) {
      double x = 0.0;
      for (int k = 1; k <= 3; k++)
        for (int l = 1; l <= 3; l++) x += T[k][i] * Dp[k][l] * T[l][j];
      D[i][j] = x;
    }
}
