// Crack events of the solid and plane crack models at one sampling point: a point pulled past its
// tensile strength cracks at the transition point and follows the softening law to full
// opening, dissipating Gf / h per unit volume; unloading closes the crack at zero strain
// and it reopens at a tiny traction; pure shear and equibiaxial tension crack along their
// principal directions. Material S1: E 30000, nu 0, ft = reference stress = 3, Gf 0.1,
// law 1 (0.1, 0.5, 0.4, 0.2), beta 0.2, band 100, threshold angle 1 rad, 3 cracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "history/records.h"
#include "materials/crack/crack_models.h"
#include "materials/elastic.h"
#include "materials/material_point.h"
#include "materials/material_table.h"
#include "model/mesh.h"
#include "numcore/numcore.h"
#include "support/crack_material.h"
#include "support/material_driver.h"

namespace {

constexpr double kE = 30000.0, kFt = 3.0;
const PointContext kAt{3, 2, 7, 4, 0};

CrackMat S1(int code = MAT_NLMM111) {
  CrackMat c = CrackConcrete(code, 0.1);
  const CrackMatSlots s = CrackMatSlotsOf(code);
  c.Set(66, 0.0).Set(68, kFt).Set(s.maxCr, 3).Set(s.angle, 1.0);
  if (code == MAT_NLMM111)
    c.Set(84, 1).Set(85, 0.2).Set(86, 1);
  else if (code == MAT_NLMM104)  // P1: no crack shear softening, constant retention
    c.Set(81, 0, 1).Set(81, 1, 2).Set(82, 0.2).Set(83, 1).Set(86, 1, 1).Set(s.maxCr, 2);
  else
    c.Set(77, 1).Set(78, 0.2).Set(79, 1, 1);
  if (code == MAT_NLMM101) c.Set(s.maxCr, 2);
  return c;
}

bool Plane(int code) { return code == MAT_NLMM104 || code == MAT_NLMM101; }

// A point driven along strain component `comp` (0-based) through the given totals in
// steps of `step`, the other strains held at 0: the stress of that component at every
// step, starting with 0 at strain 0.
struct Drive {
  matdriver::ContinuumPoint pt;
  std::vector<double> eps{0.0}, sig{0.0};
  int comp;
  Drive(const CrackMat& c, int comp_ = 0)
      : pt(c.code, Plane(c.code) ? _PLANE_STRESS_QUAD : _SOLID_HEXA, c.m), comp(comp_) {}
  void To(double target, double step) {
    const int n = static_cast<int>(std::lround(std::fabs(target - eps.back()) / step));
    const double d = (target - eps.back()) / n;
    const double start = eps.back();
    for (int i = 1; i <= n; i++) {
      std::vector<double> de(static_cast<size_t>(pt.n()), 0.0);
      de[static_cast<size_t>(comp)] = start + i * d - (start + (i - 1) * d);
      const std::vector<double> s = pt.Step(de, std::vector<bool>(de.size(), false));
      eps.push_back(start + i * d);
      sig.push_back(s[comp]);
    }
  }
  // Stress at the step whose strain is eps (first match after `from`).
  double At(double e, size_t from = 0) const {
    for (size_t i = from; i < eps.size(); i++)
      if (std::fabs(eps[i] - e) < 1e-12) return sig[i];
    ADD_FAILURE() << "no step at " << e;
    return 0.0;
  }
  size_t Index(double e, size_t from = 0) const {
    for (size_t i = from; i < eps.size(); i++)
      if (std::fabs(eps[i] - e) < 1e-12) return i;
    return eps.size();
  }
  // Trapezoid work of the component's stress on its strain.
  double Work() const {
    double w = 0.0;
    for (size_t i = 1; i < eps.size(); i++) w += 0.5 * (sig[i] + sig[i - 1]) * (eps[i] - eps[i - 1]);
    return w;
  }
};

// The closing of crack 1 at 3/4 of dEps: its re-check holds, and so does the whole
// search of the transition point, both on copies that leave the point's record (of
// history slot `slot`) as it was.
void ExpectClosingAtThreeQuarters(int slot, const CrackEventContext& x, const CrackView& v, const void* record,
                                  const double* dEps) {
  const RecordOps& ops = *RecordOpsOfSlot(slot);
  void* before = std::calloc(1, ops.size);
  ops.init(before);
  ops.copy(before, record);
  CrackEvents ev;
  ev.closing = true;
  ev.closeFlag[1] = 1;
  EXPECT_TRUE(CheckCrEventReallyOccur(x, v, dEps, ev, CrackChange{0.75, 3, 0, true}));
  EXPECT_TRUE(matdriver::SameRecord(slot, before, record));
  CrackSolve end;
  EXPECT_TRUE(end.Run(x, v, dEps));
  const CrackChange ch = CalcTransPointChangeCrStatus(x, v, dEps, end.sigma, ev);
  EXPECT_TRUE(ch.apply);
  EXPECT_EQ(ch.kind, 3);
  EXPECT_NEAR(ch.k, 0.75, 1e-6);
  EXPECT_TRUE(matdriver::SameRecord(slot, before, record));
  ops.release(before);
  std::free(before);
}

}  // namespace

// Uniaxial tension of the bar's point (u = eps L, F = sigma A of the 100 mm bar): the
// peak at ft, the softening branches of each law, no stress from the ultimate strain on,
// and Gf / h of work per unit volume.
TEST(SolidCrackEvents, UniaxialTensionFollowsEachLawToFullOpening) {
  struct Case {
    int code, law;
    CrackLawShape shape;
    double sigma3e4, epsU;
  };
  const Case cases[] = {
      {MAT_NLMM111, kLawTrilinear, {0.1, 0.5, 0.4, 0.2, 0, 0}, 1.241379, 1.388889e-3},
      {MAT_NLMM111, kLawCornelissen, {0.1, 0.5, 0.4, 0.2, 0, 0}, 1.125012, 1.712018e-3},
      {MAT_NLMM111, kLawQuadrilinear, {0.1, 0.6, 0.3, 0.35, 0.6, 0.1}, 1.429809, 1.269841e-3},
      {MAT_NLMM102, kLawTrilinear, {0.1, 0.5, 0.4, 0.2, 0, 0}, 1.241379, 1.388889e-3},
      {MAT_NLMM104, kLawTrilinear, {0.1, 0.5, 0.4, 0.2, 0, 0}, 1.241379, 1.388889e-3},
      {MAT_NLMM104, kLawCornelissen, {0.1, 0.5, 0.4, 0.2, 0, 0}, 1.125012, 1.712018e-3},
      {MAT_NLMM104, kLawQuadrilinear, {0.1, 0.6, 0.3, 0.35, 0.6, 0.1}, 1.429809, 1.269841e-3},
      {MAT_NLMM101, kLawTrilinear, {0.1, 0.5, 0.4, 0.2, 0, 0}, 1.241379, 1.388889e-3},
      {MAT_NLMM101, kLawCornelissen, {0.1, 0.5, 0.4, 0.2, 0, 0}, 1.125012, 1.712018e-3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.code) + " law " + std::to_string(k.law));
    CrackMat c = S1(k.code);
    c.Set(70, k.law).Set(71, k.shape.xi1).Set(72, k.shape.alpha1).Set(73, k.shape.xi2).Set(74, k.shape.alpha2);
    if (k.law == kLawQuadrilinear) c.Set(75, k.shape.xi3).Set(76, k.shape.alpha3);
    Drive d(c);
    d.To(2e-3, 1e-5);
    EXPECT_NEAR(d.At(1e-4), kFt, 1e-9);
    EXPECT_NEAR(d.At(3e-4), k.sigma3e4, 2e-6);
    if (k.law == kLawTrilinear) {
      EXPECT_NEAR(d.At(1.5e-4), 2.15625, 1e-6);
      EXPECT_NEAR(d.At(5e-4), 0.775862, 2e-6);
    }
    // Open from the ultimate strain on (the simple model's residual slope leaves a trace).
    const size_t open = d.Index(std::ceil(k.epsU / 1e-5) * 1e-5);
    ASSERT_LT(open, d.eps.size());
    for (size_t i = open; i < d.eps.size(); i++) EXPECT_LT(std::fabs(d.sig[i]), 5e-5) << d.eps[i];
    EXPECT_GT(d.sig[open - 2], 5e-5);
    if (k.code == MAT_NLMM102) {
      EXPECT_NEAR(d.sig.back(), -0.03 * (2e-3 - k.epsU), 1e-9);
    }
    EXPECT_NEAR(d.Work(), 0.1 / 100.0, 0.005 * 1e-3);
    const NLMM111_HD* r = k.code == MAT_NLMM111 ? &d.pt.Record<NLMM111_HD>() : nullptr;
    if (r != nullptr) {
      EXPECT_EQ(r->Cr.nCr, 1);
      EXPECT_EQ(r->Cr.CrStatus[1], kCrFullyOpen);
      EXPECT_EQ(r->PointStatus, 2);
    }
    if (k.code == MAT_NLMM104) {
      const NLMM104_HD& p = d.pt.Record<NLMM104_HD>();
      EXPECT_EQ(p.Cr.nCr, 1);
      EXPECT_EQ(p.Cr.CrStatus[1], kCrFullyOpen);
      EXPECT_NEAR(p.Cr.CrAngle[1][1], 0.0, 1e-12);
      EXPECT_EQ(p.PointStatus, 2);
    }
  }
}

// Cycle 0 -> 3e-4 -> -1e-4 -> 5e-4 and on to full opening: unloading and reloading on the
// secant K = 4800 of the largest crack strain, closing at zero strain, elastic in
// compression, back on the envelope where it was left; the work of the whole path is
// still Gf / h. Both models. Reloading starts from the reopening traction 1e-6 ft, which
// shifts the secant by 1e-6 ft E / (E + K).
TEST(SolidCrackEvents, UnloadingClosingAndReopening) {
  for (int code : {MAT_NLMM111, MAT_NLMM102, MAT_NLMM104, MAT_NLMM101}) {
    SCOPED_TRACE(code);
    Drive d(S1(code));
    d.To(3e-4, 1e-5);
    const size_t down = d.eps.size();
    d.To(-1e-4, 1e-5);
    const size_t up = d.eps.size();
    d.To(2e-3, 1e-5);
    const double secant = 1.5e-4 / (1.0 / kE + 1.0 / 4800.0);
    EXPECT_NEAR(secant, 0.620690, 1e-6);
    EXPECT_NEAR(d.At(1.5e-4, down), secant, 1e-6);
    EXPECT_NEAR(d.At(0.0, down), 0.0, 1e-9);
    EXPECT_NEAR(d.At(-1e-4, down), -kFt, 1e-9);
    EXPECT_NEAR(d.At(1.5e-4, up), secant + 1e-6 * kFt * kE / (kE + 4800.0), 1e-8);
    EXPECT_NEAR(d.At(3e-4, up), 1.241379, 2e-6);
    EXPECT_NEAR(d.At(5e-4, up), 0.775862, 2e-6);
    EXPECT_NEAR(d.Work(), 1e-3, 0.005 * 1e-3);
  }
}

// A crack closed in compression and reopened: its status passes through _CLOSED and
// back, the reopening stress being the closing traction raised to 1e-6 ft.
TEST(SolidCrackEvents, ClosedCrackKeepsItsReopeningStress) {
  Drive d(S1());
  d.To(3e-4, 1e-5);
  d.To(-1e-4, 1e-5);
  const NLMM111_HD& r = d.pt.Record<NLMM111_HD>();
  EXPECT_EQ(r.Cr.CrStatus[1], kCrClosed);
  EXPECT_NEAR(r.Cr.CrAux[CrackPart111::kAuxReopThreshold][1], 1e-6 * kFt, 1e-15);
  d.To(2e-4, 1e-5);
  EXPECT_EQ(r.Cr.CrStatus[1], kCrReopening);
  d.To(4e-4, 1e-5);
  EXPECT_EQ(r.Cr.CrStatus[1], kCrOpening);
}

// A crack closed in compression (eps_x -1e-4) that carries a shear gamma_xy = 1e-4 as
// intact concrete, tau = G gamma = 1.5, and is then pulled open again: reopened, it takes
// that shear up on its retention stiffness, so tau runs on through the reopening instead
// of falling at once to the series value G_cr tau / (G + G_cr) = 0.3 of a crack that kept
// the zero shear stress it had when it closed; further shear then loads the elastic part
// and the crack in series, d tau = G G_cr / (G + G_cr) d gamma = 0.2 G d gamma (beta 0.2,
// G_cr = beta / (1 - beta) G). Members without crack shear softening, solid and plane.
TEST(SolidCrackEvents, ShearCarriedWhileClosedStaysThroughTheReopening) {
  for (int code : {MAT_NLMM102, MAT_NLMM111, MAT_NLMM101, MAT_NLMM104}) {
    SCOPED_TRACE(code);
    const CrackMat c = S1(code);
    matdriver::ContinuumPoint pt(c.code, Plane(code) ? _PLANE_STRESS_QUAD : _SOLID_HEXA, c.m);
    const size_t xy = Plane(code) ? 2 : 5;  // plane: x, y, xy; solid: x, y, z, yz, zx, xy
    std::vector<double> sigma;
    const auto go = [&](size_t comp, double by, int steps) {
      for (int i = 0; i < steps; i++) {
        std::vector<double> de(static_cast<size_t>(pt.n()), 0.0);
        de[comp] = by / steps;
        sigma = pt.Step(de, std::vector<bool>(de.size(), false));
      }
    };
    go(0, 3e-4, 30);
    go(0, -4e-4, 40);
    go(xy, 1e-4, 10);
    EXPECT_NEAR(sigma[0], -kFt, 1e-9);
    EXPECT_NEAR(sigma[xy], 1.5, 1e-9);
    go(0, 1.5e-4, 15);  // closed up to eps_x 0, reopened past it
    EXPECT_GT(sigma[0], 0.0);
    EXPECT_NEAR(sigma[xy], 1.5, 1e-6);
    go(xy, 1e-4, 10);
    EXPECT_NEAR(sigma[xy], 1.5 + 0.2 * 0.5 * kE * 1e-4, 1e-6);
  }
}

// Pure shear: the crack forms at tau = G gamma = ft along (1, 1, 0)/sqrt(2); beyond it the
// normal stress follows the law at eps_nn = gamma / 2 while the transverse direction stays
// elastic. Equibiaxial tension opens two cracks at once along x and y.
TEST(SolidCrackEvents, ShearAndBiaxialCrackAlongThePrincipalDirections) {
  {
    Drive d(S1(), 5);
    d.To(2e-4, 2e-5);
    const NLMM111_HD& r = d.pt.Record<NLMM111_HD>();
    EXPECT_EQ(r.Cr.nCr, 0);  // at the strength itself the point stays elastic
    d.To(2.2e-4, 2e-5);
    ASSERT_EQ(r.Cr.nCr, 1);
    const double c = 1.0 / std::sqrt(2.0);
    EXPECT_NEAR(std::fabs(r.Cr.CrDirection[1][1]), c, 1e-8);
    EXPECT_NEAR(std::fabs(r.Cr.CrDirection[1][2]), c, 1e-8);
    EXPECT_GT(r.Cr.CrDirection[1][1] * r.Cr.CrDirection[1][2], 0.0);
    EXPECT_NEAR(r.Cr.CrDirection[1][3], 0.0, 1e-8);
    d.To(6e-4, 2e-5);
    EXPECT_NEAR(d.sig.back(), 5.1206897, 2e-6);
    EXPECT_NEAR(r.Stress[1], -3.8793103, 2e-6);
    EXPECT_NEAR(r.Stress[2], -3.8793103, 2e-6);
    EXPECT_EQ(r.Cr.nCr, 1);
  }
  matdriver::ContinuumPoint pt(MAT_NLMM111, _SOLID_HEXA, S1().m);
  const std::vector<double> s = pt.Path({2e-4, 2e-4, 0, 0, 0, 0}, std::vector<bool>(6, false), 10);
  const NLMM111_HD& r = pt.Record<NLMM111_HD>();
  ASSERT_EQ(r.Cr.nCr, 2);
  EXPECT_NEAR(s[0], 1.474138, 2e-6);
  EXPECT_NEAR(s[1], 1.474138, 2e-6);
  EXPECT_NEAR(std::fabs(r.Cr.CrDirection[1][1]) + std::fabs(r.Cr.CrDirection[2][1]), 1.0, 1e-8);
  EXPECT_NEAR(std::fabs(r.Cr.CrDirection[1][2]) + std::fabs(r.Cr.CrDirection[2][2]), 1.0, 1e-8);
}

// Transition factors of the three events, each search by itself, and the re-checks that
// leave the record as it was.
TEST(SolidCrackEvents, TransitionFactorsOfTheThreeEvents) {
  const CrackMat c = S1();
  double** Dco;
  allocd2(&Dco, 6, 6);
  CalcMat_De_IsoModel(6, 0.0, kE, Dco);
  const CrackEventContext x = CrackEventContextOf(kModel111, kAt, c.m, Dco);
  const int slot = NlmmSlotOfCode(MAT_NLMM111);

  // New crack from sigma = 0: the start value is the transition point.
  {
    Drive d(c);
    CrackView v = CrackViewOf(d.pt.Record<NLMM111_HD>());
    const double dEps[7] = {0, 2e-4, 0, 0, 0, 0, 0};
    double k = 0.0;
    EXPECT_TRUE(CalcTransPointIterAlgor(1, 1, x, v, dEps, 1, 0, nullptr, &k));
    EXPECT_NEAR(k, 0.5, 1e-12);
    EXPECT_TRUE(CalcTransPointIterAlgor(1, 2, x, v, dEps, 1, 0, nullptr, &k));
    EXPECT_NEAR(k, 0.5, 1e-6);
  }
  // Closing: unloading from 3e-4 by -4e-4 crosses zero crack strain at 3/4.
  {
    Drive d(c);
    d.To(3e-4, 1e-5);
    NLMM111_HD& r = d.pt.Record<NLMM111_HD>();
    CrackView v = CrackViewOf(r);
    const double dEps[7] = {0, -4e-4, 0, 0, 0, 0, 0};
    for (int algorithm : {1, 2}) {
      double k = 0.0;
      EXPECT_TRUE(CalcTransPointIterAlgor(3, algorithm, x, v, dEps, 1, 1, nullptr, &k));
      EXPECT_NEAR(k, 0.75, 1e-6);
    }
    // The closing re-check works on its own copy.
    ExpectClosingAtThreeQuarters(slot, x, v, &r, dEps);
  }
  // Reopening from -1e-4 by 6e-4: the traction reaches its reopening stress 1e-6 ft.
  {
    Drive d(c);
    d.To(3e-4, 1e-5);
    d.To(-1e-4, 1e-5);
    CrackView v = CrackViewOf(d.pt.Record<NLMM111_HD>());
    const double dEps[7] = {0, 6e-4, 0, 0, 0, 0, 0};
    for (int algorithm : {1, 2}) {
      double k = 0.0;
      EXPECT_TRUE(CalcTransPointIterAlgor(2, algorithm, x, v, dEps, 0, 1, nullptr, &k));
      // Newton's method lands on the straight residual; bisection stops within 1e-6 ft.
      EXPECT_NEAR(k, (3.0 + 3e-6) / 18.0, (algorithm == 1 ? 1e-9 : 1e-6) * kFt / 18.0);
    }
  }
  freed2(Dco);
}

// A crack forms at its strength, whatever the way there: a point pulled in uniaxial stress
// along n to 1.5e-4 in one step (the crack at 2/3 of it), or first exactly to the strength
// (1e-4, the crack at the start of the next step), or first a rounding beyond it (the crack
// refused at the very end of that step), with n along x and turned, ends at the same stress
// to rounding, its crack's strength ft.
TEST(SolidCrackEvents, CrackFormsAtItsStrengthOnEveryPath) {
  const double turned[3] = {0.6, 0.48, 0.64};
  struct Path {
    const char* name;
    std::vector<double> to;
  };
  const Path paths[] = {{"in one step", {1.5e-4}},
                        {"through the strength", {1e-4, 1.5e-4}},
                        {"through a rounding beyond it", {1e-4 * (1.0 + 1e-15), 1.5e-4}}};
  for (const bool turn : {false, true}) {
    const double n[3] = {turn ? turned[0] : 1.0, turn ? turned[1] : 0.0, turn ? turned[2] : 0.0};
    std::vector<double> first;
    for (const Path& path : paths) {
      SCOPED_TRACE(std::string(turn ? "turned, " : "along x, ") + path.name);
      matdriver::ContinuumPoint pt(MAT_NLMM111, _SOLID_HEXA, S1().m);
      double done = 0.0;
      std::vector<double> s;
      for (double e : path.to) {
        // eps = e n n^T, engineering shear strains (yz, xz, xy).
        const double de = e - done;
        std::vector<double> d = {de * n[0] * n[0],     de * n[1] * n[1],     de * n[2] * n[2],
                                 2 * de * n[1] * n[2], 2 * de * n[0] * n[2], 2 * de * n[0] * n[1]};
        s = pt.Step(d, std::vector<bool>(6, false));
        done = e;
        const NLMM111_HD& r = pt.Record<NLMM111_HD>();
        // Refused: the next strength is the stress seen.
        if (e > 1e-4 && e < 1.01e-4) {
          EXPECT_TRUE(r.Cr.nCr == 0 && r.Cr.CrTensileStrength[1] > kFt);
        }
      }
      const NLMM111_HD& r = pt.Record<NLMM111_HD>();
      ASSERT_EQ(r.Cr.nCr, 1);
      EXPECT_NEAR(r.Cr.CrTensileStrength[1], kFt, 1e-12 * kFt);
      if (first.empty()) first = s;
      for (size_t i = 0; i < 6; i++) EXPECT_NEAR(s[i], first[i], 1e-12 * kFt) << i;
    }
  }
}

// Crack shear softening (linear law, peak 0.3, G_II 0.05): a cyclic shear strain that
// comes back exactly to the largest strain reached, on the other side, stays on the
// secant through the envelope point: loading-soft turns unloading, unloading reloading.
TEST(SolidCrackEvents, ShearReturningExactlyToItsLargestStrain) {
  CrackMat c = S1();
  c.Set(79, 1).Set(87, 0.3).Set(88, 0.05);
  double** Dco;
  allocd2(&Dco, 6, 6);
  CalcMat_De_IsoModel(6, 0.0, kE, Dco);
  const CrackEventContext x = CrackEventContextOf(kModel111, kAt, c.m, Dco);
  struct Case {
    int q0;
    double g0, g1;
    int q1;
  };
  const Case cases[] = {{kShLoadingSoft, 1e-3, -1e-3, kShUnloading}, {kShUnloading, -5e-4, -1e-3, kShReloading}};
  for (const Case& k : cases) {
    matdriver::ContinuumPoint pt(MAT_NLMM111, _SOLID_HEXA, c.m);
    NLMM111_HD& r = pt.Record<NLMM111_HD>();
    const double n[4] = {0, 1, 0, 0};
    InitializeCr_NLMM111(c.m, 0.1, n, kFt, &r);
    r.PointStatus = 2;
    r.Cr.CrStatus[1] = kCrOpening;
    r.Cr.CrAux[CrackPart111::kAuxStrainMax][1] = 1e-4;
    r.Cr.CrStrain[1] = 1e-4;
    r.Cr.CrAuxStatus[1] = k.q0;
    r.Cr.CrAux[CrackPart111::kAuxShearStrainMax1][1] = 1e-3;  // largest shear strain reached
    r.Cr.CrStrain[2] = k.g0;
    CrackView v = CrackViewOf(r);
    CrackSolve s;
    s.Set(v);
    s.c.e[2] = k.g1;
    CrackEvents ev;
    UpdateCrModelState(x, v, s, ev, CrackChange{});
    EXPECT_EQ(r.Cr.CrAuxStatus[1], k.q1) << k.q0;
    EXPECT_EQ(r.Cr.CrAux[CrackPart111::kAuxShearStrainMax1][1], 1e-3);
  }
  freed2(Dco);
}

// The plane members at one point: pure shear cracks at pi/4 when tau = G gamma = ft and
// then softens along eps_nn = gamma / 2 with sigma_tt = -E gamma / 2 elastic; equibiaxial
// tension opens the pair at pi/2 and 0 at the same transition.
TEST(PlaneCrackEvents, ShearAndBiaxialCrackAlongThePrincipalDirections) {
  for (int code : {MAT_NLMM104, MAT_NLMM101}) {
    SCOPED_TRACE(code);
    Drive d(S1(code), 2);
    d.To(2e-4, 2e-5);
    const auto count = [&] {
      return code == MAT_NLMM104 ? d.pt.Record<NLMM104_HD>().Cr.nCr : d.pt.Record<NLMM101_HD>().nCr;
    };
    const auto angle = [&](int k) {
      return code == MAT_NLMM104 ? d.pt.Record<NLMM104_HD>().Cr.CrAngle[k][1] : d.pt.Record<NLMM101_HD>().CrAngle[k][1];
    };
    EXPECT_EQ(count(), 0);
    d.To(2.2e-4, 2e-5);
    ASSERT_EQ(count(), 1);
    EXPECT_NEAR(angle(1), std::atan(1.0), 1e-8);
    d.To(6e-4, 2e-5);
    EXPECT_NEAR(d.sig.back(), 5.1206897, 2e-6);
    const double* s = code == MAT_NLMM104 ? d.pt.Record<NLMM104_HD>().Stress : d.pt.Record<NLMM101_HD>().Stress;
    EXPECT_NEAR(s[1], -3.8793103, 2e-6);
    EXPECT_NEAR(s[2], -3.8793103, 2e-6);
    // sigma_nn and sigma_tt of the crack axes.
    EXPECT_NEAR(0.5 * (s[1] + s[2]) + s[3], 1.241379, 2e-6);
    EXPECT_NEAR(0.5 * (s[1] + s[2]) - s[3], -9.0, 2e-6);
    EXPECT_EQ(count(), 1);

    matdriver::ContinuumPoint pt(code, _PLANE_STRESS_QUAD, S1(code).m);
    std::vector<double> e{1e-4, 1e-4, 0.0};
    pt.Step(e, std::vector<bool>(3, false));
    EXPECT_EQ(code == MAT_NLMM104 ? pt.Record<NLMM104_HD>().Cr.nCr : pt.Record<NLMM101_HD>().nCr, 0);
    std::vector<double> s2 = pt.Path({1e-4, 1e-4, 0.0}, std::vector<bool>(3, false), 10);
    double a1, a2;
    if (code == MAT_NLMM104) {
      const NLMM104_HD& r = pt.Record<NLMM104_HD>();
      ASSERT_EQ(r.Cr.nCr, 2);
      a1 = r.Cr.CrAngle[1][1];
      a2 = r.Cr.CrAngle[2][1];
    } else {
      const NLMM101_HD& r = pt.Record<NLMM101_HD>();
      ASSERT_EQ(r.nCr, 2);
      a1 = r.CrAngle[1][1];
      a2 = r.CrAngle[2][1];
    }
    EXPECT_NEAR(a1, 2.0 * std::atan(1.0), 1e-12);
    EXPECT_NEAR(a2, 0.0, 1e-12);
    EXPECT_NEAR(s2[0], 1.474138, 2e-6);
    EXPECT_NEAR(s2[1], 1.474138, 2e-6);
  }
}

// The transition factors of the plane model: a new crack at half of 2e-4 from rest, the
// closing at 3/4 of -4e-4 from 3e-4, the reopening of -1e-4 -> 5e-4 where the traction
// reaches 1e-6 ft; a closing re-check that holds leaves the record byte for byte.
TEST(PlaneCrackEvents, TransitionFactorsOfTheThreeEvents) {
  const CrackMat c = S1(MAT_NLMM104);
  double** De;
  allocd2(&De, 3, 3);
  CalcMat_De_IsoModel(3, 0.0, kE, De);
  const CrackEventContext x = CrackEventContextOf(kModel104, kAt, c.m, De);
  const int slot = NlmmSlotOfCode(MAT_NLMM104);
  double k = 0.0;
  {
    Drive d(c);
    CrackView v = CrackViewOf(d.pt.Record<NLMM104_HD>());
    const double dEps[4] = {0, 2e-4, 0, 0};
    for (int algorithm : {1, 2}) {
      EXPECT_TRUE(CalcTransPointIterAlgor(1, algorithm, x, v, dEps, 1, 0, nullptr, &k));
      EXPECT_NEAR(k, 0.5, 1e-6);
    }
  }
  Drive d(c);
  d.To(3e-4, 1e-5);
  NLMM104_HD& r = d.pt.Record<NLMM104_HD>();
  CrackView v = CrackViewOf(r);
  const double down[4] = {0, -4e-4, 0, 0};
  for (int algorithm : {1, 2}) {
    EXPECT_TRUE(CalcTransPointIterAlgor(3, algorithm, x, v, down, 1, 1, nullptr, &k));
    EXPECT_NEAR(k, 0.75, 1e-6);
  }
  ExpectClosingAtThreeQuarters(slot, x, v, &r, down);

  d.To(-1e-4, 1e-5);
  EXPECT_EQ(r.Cr.CrStatus[1], kCrClosed);
  const double up[4] = {0, 6e-4, 0, 0};
  for (int algorithm : {1, 2}) {
    EXPECT_TRUE(CalcTransPointIterAlgor(2, algorithm, x, v, up, 0, 1, nullptr, &k));
    EXPECT_NEAR(k, (3.0 + 3e-6) / 18.0, (algorithm == 1 ? 1e-9 : 1e-6) * kFt / 18.0);
  }
  freed2(De);
}

// Fracture energy of a crack sliding in shear, w / su = 0.5: Gf0 (1 - w / su)^n, not
// below the critical value 1.2 ft^2 h / E = 0.036; a crack that slides no further ends
// the update; for law 3 (the field holds the ultimate strain) the bound is a strain.
TEST(PlaneCrackEvents, FractureEnergyFollowsTheShearSliding) {
  struct Case {
    int law, option;
    double gf0, expected;
  };
  const double epsU = 2.0 * 0.1 / (0.48 * kFt * 100.0);
  const Case cases[] = {{kLawTrilinear, 1, 0.1, 0.05}, {kLawTrilinear, 2, 0.1, 0.036}, {kLawTrilinear, 3, 0.1, 0.036},
                        {kLawRilem, 1, 2e-3, 1e-3}, {kLawRilem, 3, 2e-3, -1.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.law) + " " + std::to_string(k.option));
    CrackMat c = S1(MAT_NLMM104);
    c.Set(70, k.law).Set(77, k.gf0).Set(78, k.option, 1).Set(78, 2, 2);
    double** De;
    allocd2(&De, 3, 3);
    CalcMat_De_IsoModel(3, 0.0, kE, De);
    const CrackEventContext x = CrackEventContextOf(kModel104, kAt, c.m, De);
    matdriver::ContinuumPoint pt(MAT_NLMM104, _PLANE_STRESS_QUAD, c.m);
    NLMM104_HD& r = pt.Record<NLMM104_HD>();
    InitializeCr_NLMM104(c.m, k.gf0, 0.0, kFt, &r);
    InitializeCr_NLMM104(c.m, k.gf0, 1.5, kFt, &r);
    ASSERT_EQ(r.Cr.CrGfInitial[1], k.gf0);
    const double su = (k.law == kLawRilem ? k.gf0 : epsU) * 100.0;
    r.Cr.CrStrain[2] = -0.5 * su / 100.0;
    r.Cr.CrStrain[4] = 0.5 * su / 100.0;
    r.Cr.CrMaxSliding[2] = 0.5 * su;  // the second slides no further
    CrackView v = CrackViewOf(r);
    const int active[3] = {0, 1, 2};
    Update_Gf(x, v, active, 2);
    const double bound = CriticalFractureField(kFourLaws, k.law, {0.1, 0.5, 0.4, 0.2, 0, 0}, kFt, 100.0, kE);
    EXPECT_NEAR(r.Cr.CrGf[1], k.expected < 0.0 ? bound : k.expected, 1e-12);
    EXPECT_LT(r.Cr.CrGf[1], k.gf0);
    EXPECT_NEAR(r.Cr.CrMaxSliding[1], 0.5 * su, 1e-12);
    EXPECT_EQ(r.Cr.CrGf[2], k.gf0);
    // A second update with the same sliding changes nothing.
    r.Cr.CrGf[1] = k.gf0;
    Update_Gf(x, v, active, 2);
    EXPECT_EQ(r.Cr.CrGf[1], k.gf0);
    // A given ultimate sliding below 1e-6 eps_u h ends the run.
    if (k.option == 1 && k.law == kLawTrilinear) {
      c.Set(78, 1, 2).Set(79, 1e-9);
      const CrackEventContext given = CrackEventContextOf(kModel104, kAt, c.m, De);
      r.Cr.CrMaxSliding[1] = 0.0;
      EXPECT_EXIT(Update_Gf(given, v, active, 2), testing::ExitedWithCode(1),
                  "Minimum ultimate crack shear sliding: 0.00000014(.|\n)*greater than the minimum");
    }
    freed2(De);
  }
}

// The status tables of a plane crack after a sub-step, one crack of P1 with crack shear
// softening (peak 0.3, G_II 0.05): the normal status from the crack normal strain e0 -> e1
// against the envelope strain and the ultimate strain eps_u; the shear status from the
// crack shear strain g0 -> g1 against the largest g_max, the peak strain g_p and the
// ultimate g_u. A shear strain that comes back exactly to g_max on the positive side
// counts as reloading, as on the negative side.
TEST(PlaneCrackEvents, NormalAndShearStatusTables) {
  CrackMat c = S1(MAT_NLMM104);
  c.Set(81, 1, 1).Set(84, 0.3).Set(85, 0.05);
  double** De;
  allocd2(&De, 3, 3);
  CalcMat_De_IsoModel(3, 0.0, kE, De);
  const CrackEventContext x = CrackEventContextOf(kModel104, kAt, c.m, De);
  const double eu = 2.0 * 0.1 / (0.48 * kFt * 100.0);
  struct Case {
    int s0;
    double e0, e1, env;
    bool closing;
    int q0;
    double g0, g1, gMax;
    int s1, q1;
    bool envelope;  // the normal envelope strain moves to e1
    bool shearMax;  // g_max moves to g1
  };
  // g_p = 0.3 / K and g_u = 2 G_II / (h 0.3) are read from the record below; the shear
  // strains are given as multiples of g_u (g_max = g_u / 2 where it matters).
  const Case cases[] = {
      {kCrInitiating, 0.0, 0.5, 0.0, false, 1, 0, 0, 0, kCrOpening, 1, true, true},
      {kCrInitiating, 0.0, 1.1, 0.0, false, 1, 0, 0, 0, kCrFullyOpen, 1, true, true},
      {kCrOpening, 0.3, 0.4, 0.3, false, 1, 0, 0, 0, kCrOpening, 1, true, true},
      {kCrOpening, 0.4, 0.3, 0.4, false, 1, 0, 0, 0, kCrClosing, 1, false, true},
      {kCrOpening, 0.1, -1e-9, 0.1, true, 1, 0, 0, 0, kCrClosed, 1, false, false},
      {kCrClosing, 0.2, 0.3, 0.4, false, 1, 0, 0, 0, kCrReopening, 1, false, true},
      {kCrClosing, 0.2, 0.4, 0.4, false, 1, 0, 0, 0, kCrOpening, 1, true, true},
      {kCrReopening, 0.3, 0.4, 0.4, false, 1, 0, 0, 0, kCrReopening, 1, false, true},
      {kCrReopening, 0.3, 0.45, 0.4, false, 1, 0, 0, 0, kCrOpening, 1, true, true},
      {kCrReopening, 0.3, 1.2, 0.4, false, 1, 0, 0, 0, kCrFullyOpen, 1, true, true},
      {kCrOpening, 0.3, 0.3, 0.3, false, 1, 0, 0.5, 0, kCrOpening, 2, true, true},
      {kCrOpening, 0.3, 0.3, 0.3, false, 1, 0, 1.1, 0, kCrOpening, 5, true, true},
      {kCrOpening, 0.3, 0.3, 0.3, false, 2, 0.5, 0.4, 0.5, kCrOpening, 3, true, false},
      {kCrOpening, 0.3, 0.3, 0.3, false, 2, 0.4, 0.6, 0.4, kCrOpening, 2, true, true},
      {kCrOpening, 0.3, 0.3, 0.3, false, 3, 0.2, 0.4, 0.5, kCrOpening, 4, true, false},
      {kCrOpening, 0.3, 0.3, 0.3, false, 3, 0.2, 0.5, 0.5, kCrOpening, 4, true, false},
      {kCrOpening, 0.3, 0.3, 0.3, false, 3, -0.2, -0.5, 0.5, kCrOpening, 4, true, false},
      {kCrOpening, 0.3, 0.3, 0.3, false, 3, 0.2, 0.1, 0.5, kCrOpening, 3, true, false},
      {kCrOpening, 0.3, 0.3, 0.3, false, 4, 0.4, 0.2, 0.5, kCrOpening, 3, true, false},
      {kCrOpening, 0.3, 0.3, 0.3, false, 4, 0.4, 0.7, 0.5, kCrOpening, 2, true, true},
      {kCrOpening, 0.3, 0.3, 0.3, false, 4, 0.4, 1.2, 0.5, kCrOpening, 5, true, true},
      {kCrOpening, 0.3, 0.3, 0.3, false, 5, 0.4, 0.1, 0.5, kCrOpening, 5, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(&k - cases));
    matdriver::ContinuumPoint pt(MAT_NLMM104, _PLANE_STRESS_QUAD, c.m);
    NLMM104_HD& r = pt.Record<NLMM104_HD>();
    InitializeCr_NLMM104(c.m, 0.1, 0.0, kFt, &r);
    r.PointStatus = 2;
    CrackPart104& q = r.Cr;
    const double gu = 2.0 * 0.05 / (100.0 * 0.3);
    ASSERT_LT(q.CrShearStrength[1] / q.CrShearStiffness[1], 0.5 * gu);  // g_p
    q.CrStatus[1] = k.s0;
    q.CrStrain[1] = k.e0 * eu;
    q.CrStrainMax[1] = k.env * eu;
    q.CrCloseThreshold[1] = k.closing ? -1e-9 * eu : -1.0;
    q.CrAuxStatus[1] = k.q0;
    q.CrStrain[2] = k.g0 * gu;
    q.CrShearStrainMax[1] = k.gMax * gu;
    CrackView v = CrackViewOf(r);
    CrackSolve s;
    s.Set(v);
    s.c.e[1] = k.e1 * eu;
    s.c.e[2] = k.g1 * gu;
    CrackEvents ev;
    ev.closing = k.closing;
    ev.closeFlag[1] = k.closing ? 1 : 0;
    CrackChange ch;
    if (k.closing) ch = CrackChange{1.0, 3, 0, true};
    UpdateCrModelState(x, v, s, ev, ch);
    EXPECT_EQ(q.CrStatus[1], k.s1);
    EXPECT_EQ(q.CrStrainMax[1], (k.envelope ? k.e1 : k.env) * eu);
    if (k.s1 != kCrClosed) {
      EXPECT_EQ(q.CrAuxStatus[1], k.q1);
      EXPECT_EQ(q.CrShearStrainMax[1], (k.shearMax ? k.g1 : k.gMax) * gu);
    }
  }
  freed2(De);
}

// A plane-strain point (nu 0.2) pulled along x: elastic with the plane-strain stiffness,
// sigma_x = E (1 - nu) / ((1 + nu) (1 - 2 nu)) eps_x and sigma_y = nu / (1 - nu) sigma_x,
// until sigma_x reaches ft at eps_x = 9e-5; then one crack normal to x.
TEST(PlaneCrackEvents, PlaneStrainPointCracksAtItsOwnStiffness) {
  for (int code : {MAT_NLMM104, MAT_NLMM101}) {
    SCOPED_TRACE(code);
    CrackMat c = S1(code);
    c.Set(66, 0.2);
    matdriver::ContinuumPoint pt(code, _PLANE_STRAIN_QUAD, c.m);
    std::vector<double> s;
    for (int i = 1; i <= 4; i++) {
      std::vector<double> e{2e-5, 0.0, 0.0};
      s = pt.Step(e, std::vector<bool>(3, false));
    }
    const double k = kE * 0.8 / (1.2 * 0.6);
    EXPECT_NEAR(s[0], k * 8e-5, 1e-12);
    EXPECT_NEAR(s[1], 0.25 * k * 8e-5, 1e-12);
    std::vector<double> e{2e-5, 0.0, 0.0};
    s = pt.Step(e, std::vector<bool>(3, false));
    const int n = code == MAT_NLMM104 ? pt.Record<NLMM104_HD>().Cr.nCr : pt.Record<NLMM101_HD>().nCr;
    EXPECT_EQ(n, 1);
    EXPECT_LT(s[0], kFt);
    EXPECT_GT(s[0], 0.9 * kFt);
  }
}

namespace {

double** PlaneStressDe(ZeroMatrix& De) {
  CalcMat_De_IsoModel(3, 0.0, kE, De.A);
  return De.A;
}

// A plane point of P1 at rest whose only crack, normal along x, opened to 2e-5 and is
// closed (threshold angle between cracks as given): its record, the view on it and the
// context of its model.

struct ClosedCrackPoint {
  CrackMat c;
  ZeroMatrix De{3, 3};
  matdriver::ContinuumPoint pt;
  CrackEventContext x;
  CrackView v{};
  explicit ClosedCrackPoint(int code, double threshold = 1.0)
      : c(S1(code).Set(CrackMatSlotsOf(code).angle, threshold)),
        pt(code, _PLANE_STRESS_QUAD, c.m),
        x(CrackEventContextOf(code == MAT_NLMM104 ? kModel104 : kModel101, kAt, c.m, PlaneStressDe(De))) {
    if (code == MAT_NLMM104) {
      NLMM104_HD& r = pt.Record<NLMM104_HD>();
      InitializeCr_NLMM104(c.m, 0.1, 0.0, kFt, &r);
      v = CrackViewOf(r);
    } else {
      NLMM101_HD& r = pt.Record<NLMM101_HD>();
      InitializeCr_NLMM101(c.m, 0.1, 0.0, kFt, &r);
      v = CrackViewOf(r, kModel101);
    }
    *v.pointStatus = 2;
    v.status[1] = kCrClosed;
    for (int i = 1; i <= 3; i++) v.stress[i] = 0.0;
    for (int i = 1; i <= 2; i++) v.e[i] = v.s[i] = 0.0;
    v.epsMax[1] = 2e-5;  // it opened that far before it closed
    if (v.reop != nullptr) v.reop[1] = 1e-6 * kFt;
  }
  // The candidates at the end of dEps with the closed crack.
  CrackEvents Candidates(const double* dEps, double* endStress) {
    CrackSolve end;
    EXPECT_TRUE(end.Run(x, v, dEps));
    copyd1(endStress, end.sigma, 3);
    CrackEvents ev;
    CheckChangeCrStatus(x, v, end, ev);
    return ev;
  }
};

}  // namespace

// The angle criterion of a new crack on a plane point whose only crack (at 0) is closed:
// from sigma = (2, 0, 0) a shear strain turns the major direction by
// theta(k) = atan(tau k) / 2; with tau = 2 tan(1) it reaches the threshold 0.5 rad at
// k = 1/2, by either algorithm.
TEST(PlaneCrackEvents, AngleCriterionOfANewCrack) {
  for (int code : {MAT_NLMM104, MAT_NLMM101}) {
    SCOPED_TRACE(code);
    ClosedCrackPoint p(code, 0.5);
    p.v.stress[1] = 2.0;
    EXPECT_EQ(*p.v.angle, 0.5);
    const double dEps[4] = {0.0, 0.0, 0.0, 2.0 * std::tan(1.0) / (0.5 * kE)};
    for (int algorithm : {1, 2}) {
      double k = 0.0;
      EXPECT_TRUE(CalcTransPointIterAlgor(1, algorithm, p.x, p.v, dEps, 2, 0, nullptr, &k));
      // Converged to 1e-6 rad, d theta / dk = 0.45 there.
      EXPECT_NEAR(k, 0.5, 2.5e-6);
    }
  }
}

// The choice among the candidate events of an increment: the smallest factor first, a tie
// to the lower kind (new crack, reopening, closing); a rejected kind is struck off and the
// others ranked again; no kind left, no change. Each row: flags, factors, the kinds the
// re-check rejects, the kinds re-checked in order, the change taken.
TEST(CrackEventChoice, EarliestEventTiesAndRejections) {
  struct Case {
    bool flag[4];
    double at[4];
    std::vector<int> rejected, checked;
    int kind;
    double k;
  };
  const Case cases[] = {
      {{false, true, true, true}, {0, 0.4, 0.4, 0.6}, {}, {1}, 1, 0.4},             // new crack = reopening
      {{false, false, true, true}, {0, 1.1, 0.4, 0.4}, {}, {2}, 2, 0.4},            // reopening = closing
      {{false, true, true, true}, {0, 0.4, 0.4, 0.4}, {}, {1}, 1, 0.4},             // all three equal
      {{false, true, true, true}, {0, 0.5, 0.3, 0.3}, {}, {2}, 2, 0.3},             // earlier beats kind
      {{false, true, false, true}, {0, 0.5, 0.1, 0.3}, {}, {3}, 3, 0.3},            // unflagged factor ignored
      {{false, true, true, true}, {0, 0.4, 0.6, 0.6}, {1}, {1, 2}, 2, 0.6},         // rejected: tie again to 2
      {{false, true, true, true}, {0, 0.4, 0.4, 0.4}, {1, 2}, {1, 2, 3}, 3, 0.4},   // the last one left
      {{false, true, true, true}, {0, 0.2, 0.5, 0.3}, {1}, {1, 3}, 3, 0.3},         // ranked again by factor
      {{false, true, true, true}, {0, 0.4, 0.4, 0.4}, {1, 2, 3}, {1, 2, 3}, 0, 1.1}, // all rejected
      {{false, true, false, true}, {0, 0.4, 1.1, 1.1}, {1}, {1}, 0, 1.1},           // nothing else found
      {{false, true, true, true}, {0, 1.1, 1.1, 1.1}, {}, {}, 0, 1.1},              // no transition at all
      {{false, true, true, false}, {0, 0.0, 0.0, 0.0}, {}, {1}, 1, 0.0},            // at the very start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    std::vector<int> checked;
    const CrackChange ch = PickCrackChange(c.flag, c.at, 2, [&](const CrackChange& t) {
      EXPECT_TRUE(t.apply);
      EXPECT_EQ(t.k, c.at[t.kind]);
      EXPECT_EQ(t.criterion, t.kind == 1 ? 2 : 0);
      checked.push_back(t.kind);
      return std::find(c.rejected.begin(), c.rejected.end(), t.kind) == c.rejected.end();
    });
    EXPECT_EQ(checked, c.checked);
    EXPECT_EQ(ch.kind, c.kind);
    EXPECT_EQ(ch.k, c.k);
    EXPECT_EQ(ch.apply, c.kind != 0);
    EXPECT_EQ(ch.criterion, c.kind == 1 ? 2 : 0);
  }
  const bool flag[4] = {false, false, true, false};
  const double beyond[4] = {0.0, 1.1, -1e-3, 1.1};
  EXPECT_DEATH(PickCrackChange(flag, beyond, 0, [](const CrackChange&) { return true; }), "INTERNAL ERROR");
}

// The point with a closed crack along x pulled along x: the crack reopens at once
// (traction 1e-6 ft of 6) and the strength is reached at 1/2, along the existing crack.
// The detector would refuse that crack by its angle; given as a candidate all the same,
// _NLMM104 refuses it by its angle at the end of the increment and drops the whole
// search, reopening included, for this pass; _NLMM101 has no such test and takes the
// earlier reopening.
TEST(CrackEventChoice, RefusedNewCrackSkipsTheOtherCandidatesOfTheFullModel) {
  for (int code : {MAT_NLMM104, MAT_NLMM101}) {
    SCOPED_TRACE(code);
    ClosedCrackPoint p(code);
    const double dEps[4] = {0.0, 2e-4, 0.0, 0.0};
    CrackSolve end;
    ASSERT_TRUE(end.Run(p.x, p.v, dEps));
    CrackEvents ev;
    ev.reopening = true;
    ev.reopFlag[1] = 1;
    ev.ratio[1] = 1e-6;
    double k1 = 0.0, kReop = 0.0;
    ASSERT_TRUE(CalcTransPointNewCrInit(p.x, p.v, dEps, 1, &k1));
    EXPECT_NEAR(k1, 0.5, 1e-6);
    ASSERT_TRUE(CalcTransPointCrReop(p.x, p.v, dEps, 1, ev.ratio, &kReop));
    EXPECT_NEAR(kReop, 1e-6 * kFt / 6.0, 1e-12);
    const CrackChange reop = CalcTransPointChangeCrStatus(p.x, p.v, dEps, end.sigma, ev);
    EXPECT_EQ(reop.kind, 2);
    EXPECT_TRUE(reop.apply);
    EXPECT_EQ(reop.k, kReop);
    ev.newCrack = true;
    const CrackChange both = CalcTransPointChangeCrStatus(p.x, p.v, dEps, end.sigma, ev);
    if (code == MAT_NLMM104) {
      EXPECT_EQ(both.kind, 1);
      EXPECT_FALSE(both.apply);
      EXPECT_EQ(both.k, 1.1);
      EXPECT_EQ(both.criterion, 0);
    } else {
      EXPECT_EQ(both.kind, 2);
      EXPECT_TRUE(both.apply);
      EXPECT_EQ(both.k, kReop);
    }
  }
}

// The point with a closed crack along x pulled by (1e-4, 2e-4): the crack reopens at
// once and a new crack normal to y is due at 1/2. _NLMM101 keeps no reopening threshold,
// so once the new crack stands at 1/2 the rest of the increment starts with the closed
// crack far beyond its reopening stress and finds no transition: the re-check of the new
// crack rejects it. It ran on a copy: the point's record, of either member, stays the
// same byte for byte, as it does through the whole search, which takes the reopening.
TEST(CrackEventChoice, RejectedRecheckLeavesTheRecord) {
  for (int code : {MAT_NLMM101, MAT_NLMM104}) {
    SCOPED_TRACE(code);
    ClosedCrackPoint p(code);
    const int slot = NlmmSlotOfCode(code);
    const RecordOps& ops = *RecordOpsOfSlot(slot);
    const void* record = code == MAT_NLMM101 ? static_cast<void*>(&p.pt.Record<NLMM101_HD>())
                                             : static_cast<void*>(&p.pt.Record<NLMM104_HD>());
    void* before = std::calloc(1, ops.size);
    ops.init(before);
    ops.copy(before, record);
    const double dEps[4] = {0.0, 1e-4, 2e-4, 0.0};
    double endStress[4];
    const CrackEvents ev = p.Candidates(dEps, endStress);
    EXPECT_TRUE(ev.newCrack);
    EXPECT_TRUE(ev.reopening);
    double k = 0.0;
    EXPECT_TRUE(CalcTransPointNewCrInit(p.x, p.v, dEps, 1, &k));
    EXPECT_NEAR(k, 0.5, 1e-6);
    EXPECT_TRUE(matdriver::SameRecord(slot, before, record));
    const bool stands = CheckCrEventReallyOccur(p.x, p.v, dEps, ev, CrackChange{k, 1, 1, true});
    EXPECT_TRUE(code != MAT_NLMM101 || !stands);
    EXPECT_TRUE(matdriver::SameRecord(slot, before, record));
    const CrackChange ch = CalcTransPointChangeCrStatus(p.x, p.v, dEps, endStress, ev);
    EXPECT_EQ(ch.kind, 2);
    EXPECT_TRUE(ch.apply);
    EXPECT_NEAR(ch.k, 1e-6 * kFt / 3.0, 1e-12);
    EXPECT_TRUE(matdriver::SameRecord(slot, before, record));
    ops.release(before);
    std::free(before);
  }
}

namespace {

// A scripted crack solve for the count of status changes within one increment: the
// traction across the point's only crack (normal along x) rises with the x strain while
// the strain of the crack, when open, falls by as much; so the crack reopens, closes at
// once, reopens again, and so on. After `flipBudget` changes it holds everything still.
int flipBudget = 0, flipChanges = 0, flipLastClosed = 1;

bool FlipFlopSolve(const CrackEventContext&, const CrackView& v, CrackSolve& s, const double* dEps, char*) {
  const int closed = v.status[1] == kCrClosed ? 1 : 0;
  if (closed != flipLastClosed) flipChanges++;
  flipLastClosed = closed;
  if (flipChanges >= flipBudget) return true;
  s.sigma[1] += kE * dEps[1];
  if (s.c.n == 1) {
    s.c.e[1] = s.eRef[1] - dEps[1];
    s.c.s[1] = s.sigma[1];
  }
  return true;
}

}  // namespace

// The fiftieth status change of an increment still goes through; the fifty-first stops
// the run with its report.
TEST(CrackEventChoice, FiftyStatusChangesWithinOneIncrementAtMost) {
  for (int budget : {50, 51}) {
    SCOPED_TRACE(budget);
    ClosedCrackPoint p(MAT_NLMM101);
    p.x.plasticStep = FlipFlopSolve;
    flipBudget = budget;
    flipChanges = 0;
    flipLastClosed = 1;
    const double dEps[4] = {0.0, 5e-5, 0.0, 0.0};
    if (budget == 50) {
      CalcStressCrModel(p.x, p.v, dEps);
      EXPECT_EQ(flipChanges, 50);
      EXPECT_EQ(p.v.status[1], kCrClosed);
    } else {
      EXPECT_EXIT(CalcStressCrModel(p.x, p.v, dEps), testing::ExitedWithCode(1),
                  "Calculating the delta stress corresponding to the cracked concrete:\n"
                  "   -> Combination: 2\n   -> Iteration: 4\n   -> Element: 7\n   -> Sampling point: 3\n"
                  "   -> Nonlinear material model: _NLMM101\n"
                  "(.|\n)*The maximum n. of crack status changes was reached: the point's cracks open, close or "
                  "reopen\nmore than 50 times within the strain increment.");
    }
  }
}
