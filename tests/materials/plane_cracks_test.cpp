// Fixed smeared cracks of the plane models: crack axes of a crack angle, the cracked
// tangent, the floors of the crack matrix, the stress of a cracked point for a strain
// increment, the shared shear of two cracks at right angles, the transverse shear of
// cracked shells and the compressive damage. Material P1 at the slots of each model:
// E 30000, nu 0, ft = reference stress = 3, Gf 0.1, law 1 (0.1, 0.5, 0.4, 0.2), constant
// retention beta 0.2, band 100; on the second branch of the uniaxial path
// sigma = [1.5 - 2160 (eps - 0.1 eps_u)] / (1 - 2160 / E).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "history/records.h"
#include "materials/crack/crack_start.h"
#include "materials/crack/plane_cracks.h"
#include "materials/elastic.h"
#include "materials/material_point.h"
#include "model/mesh.h"
#include "numcore/numcore.h"
#include "support/crack_material.h"
#include "support/material_driver.h"

namespace {

constexpr const char* kInternal = "INTERNAL ERROR";
constexpr double kE = 30000.0, kFt = 3.0, kPi = 3.141592653589793;
const PointContext kAt{3, 2, 7, 4, 0};

double Branch2(double eps) {
  const double epsU = 2.0 * 0.1 / (0.48 * 3.0 * 100.0);
  return (1.5 - 2160.0 * (eps - 0.1 * epsU)) / (1.0 - 2160.0 / kE);
}

const SolidCrackModel& ModelOf(int code) {
  switch (code) {
    case MAT_NLMM104: return kModel104;
    case MAT_NLMM101: return kModel101;
    case MAT_NLMM142: return kModel142;
    default: return kModel141;
  }
}

// P1 at the model's slots: retention kind and factor, shear softening off, incremental
// crack shear stress, the reference stress 3.
CrackMat P1(int code) {
  CrackMat c = CrackConcrete(code, 0.1);
  c.Set(66, 0.0).Set(68, kFt);
  switch (code) {
    case MAT_NLMM104: c.Set(81, 0, 1).Set(81, 1, 2).Set(82, 0.2).Set(83, 1); break;
    case MAT_NLMM142: c.Set(90, 0, 1).Set(90, 1, 2).Set(91, 0.2).Set(92, 1); break;
    case MAT_NLMM101: c.Set(77, 1).Set(78, 0.2); break;
    default: c.Set(80, 1).Set(81, 0.2);
  }
  return c;
}

using Mat = ZeroMatrix;

void Dco(const CrackMat& c, Mat& D) { CalcMat_De_IsoModel(3, MatValue(c.m, 3), MatValue(c.m, 4), D.A); }

// A started record of the model with its crack fields reached through one view.
struct Point : StartedCrackRecord {
  explicit Point(const CrackMat& c) : StartedCrackRecord(c) {}
  CrackPart104& C104() {
    return code == MAT_NLMM104 ? static_cast<NLMM104_HD*>(r)->Cr : static_cast<NLMM142_HD*>(r)->Cr;
  }
  NLMM101_HD& R101() { return *static_cast<NLMM101_HD*>(r); }
  NLMM141_HD& R141() { return *static_cast<NLMM141_HD*>(r); }
  // Appends a crack at angle a in the given state.
  void Crack(const CrackMat& c, double a, int status, double e, double s, double eMax) {
    int n = 0;
    double *strain, *stress, *strainMax;
    int32_t* st;
    switch (code) {
      case MAT_NLMM104: InitializeCr_NLMM104(c.m, 0.1, a, kFt, static_cast<NLMM104_HD*>(r)); break;
      case MAT_NLMM142: InitializeCr_NLMM142(c.m, 0.1, a, kFt, static_cast<NLMM142_HD*>(r)); break;
      case MAT_NLMM101: InitializeCr_NLMM101(c.m, 0.1, a, kFt, &R101()); break;
      default: InitializeCr_NLMM141(c.m, 0.1, a, kFt, &R141());
    }
    if (code == MAT_NLMM104 || code == MAT_NLMM142) {
      CrackPart104& q = C104();
      n = q.nCr, strain = q.CrStrain, stress = q.CrStress, strainMax = q.CrStrainMax, st = q.CrStatus;
    } else if (code == MAT_NLMM101) {
      NLMM101_HD& q = R101();
      n = q.nCr, strain = q.CrStrain, stress = q.CrStress, strainMax = q.CrStrainMax, st = q.CrStatus;
    } else {
      NLMM141_HD& q = R141();
      n = q.nCr, strain = q.CrStrain, stress = q.CrStress, strainMax = q.CrStrainMax, st = q.CrStatus;
    }
    st[n] = status;
    strain[2 * n - 1] = e;
    stress[2 * n - 1] = s;
    strainMax[n] = eMax;
  }
  CrackView View() {
    switch (code) {
      case MAT_NLMM104: return CrackViewOf(*static_cast<NLMM104_HD*>(r));
      case MAT_NLMM142: return CrackViewOf(*static_cast<NLMM142_HD*>(r));
      case MAT_NLMM101: return CrackViewOf(R101(), kModel101);
      default: return CrackViewOf(R141());
    }
  }
  int Active(ActiveCracks* a) {
    int n;
    if (code == MAT_NLMM104 || code == MAT_NLMM142) {
      n = CalcNumActiveCr_NLMM104(C104());
      AssignActCrData_NLMM104(n, C104(), a);
    } else if (code == MAT_NLMM101) {
      n = CalcNumActiveCr_NLMM101(R101());
      AssignActCrData_NLMM101(n, R101(), a);
    } else {
      n = CalcNumActiveCr_NLMM141(R141());
      AssignActCrData_NLMM141(n, R141(), a);
    }
    return n;
  }
};

// The cracked tangent of the record's active cracks.
void Tangent(const CrackMat& c, Point& p, Mat& D) {
  Mat De(3, 3);
  Dco(c, De);
  ActiveCracks a;
  p.Active(&a);
  CalcMat_DecrOfCracks(CrackParamsOf(ModelOf(c.code), c.m), kAt, a, De.A, D.A);
  FreeActiveCracks(&a);
}

struct Solved {
  bool ok;
  double sigma[4];
  std::vector<double> e, s;
};

// The stress of the cracked point from sigma0 for dEps.
Solved Solve(const CrackMat& c, Point& p, const double* sigma0, const double* dEps, int algorithm) {
  const CrackParams prm = CrackParamsOf(ModelOf(c.code), c.m);
  ActiveCracks a;
  const int n = p.Active(&a);
  Mat T(2 * n, 3), De(3, 3);
  Dco(c, De);
  CalcMat_Tcr(n, T.A, a.angle);
  Solved out{};
  copyd1(out.sigma, sigma0, 3);
  double tol = 1e-6;
  char accepted = 0, code = 0, valid = 1;
  const AcceptedResidual rec = prm.model->acceptSmallest ? AcceptedResidual{&tol, &accepted} : AcceptedResidual{};
  double rhoMin = 0.0;
  switch (algorithm) {
    case 0: out.ok = CalcDeltaStress(prm, kAt, a, T.A, De.A, dEps, out.sigma, rec, &code); break;
    case 1: out.ok = CalcDeltaStressIterAlgor01(prm, kAt, a, T.A, De.A, dEps, out.sigma); break;
    default: out.ok = CalcDeltaStressIterAlgor02(prm, kAt, a, T.A, De.A, dEps, out.sigma, &rhoMin, 0, &valid, rec);
  }
  out.e.assign(a.e + 1, a.e + 1 + 2 * n);
  out.s.assign(a.s + 1, a.s + 1 + 2 * n);
  FreeActiveCracks(&a);
  return out;
}

const int kCodes[] = {MAT_NLMM104, MAT_NLMM101, MAT_NLMM142, MAT_NLMM141};

}  // namespace

// ---- crack axes --------------------------------------------------------------------------------

// The new-crack check of a plane record on the major principal stress and its angle to
// the existing cracks (threshold 0.5 rad), for the four members: above ft with no crack;
// a crack at 10 degrees hides the direction of 170 degrees (20 degrees apart by folding)
// and raises the next initiation stress to the stress it saw, which, the test being
// strict, does not report again; 90 degrees away a second crack starts; never more than
// the material's two cracks.
TEST(PlaneCrackView, NewCrackCheckOnTheMajorPrincipalStress) {
  const double deg = std::atan(1.0) / 45.0;
  for (int code : kCodes) {
    SCOPED_TRACE(code);
    const CrackMat c = P1(code);
    Mat De(3, 3);
    Dco(c, De);
    const CrackEventContext x = CrackEventContextOf(ModelOf(code), kAt, c.m, De.A);
    // Uniaxial stress s along the direction at angle a.
    const auto along = [](double s, double a, double* out) {
      out[1] = s * std::cos(a) * std::cos(a);
      out[2] = s * std::sin(a) * std::sin(a);
      out[3] = s * std::sin(a) * std::cos(a);
    };
    double stress[4];
    Point p(c);
    CrackView v = p.View();
    along(kFt, 0.0, stress);
    EXPECT_FALSE(CheckNewCrInit(x, v, stress));
    along(kFt + 1e-9, 0.3, stress);
    EXPECT_TRUE(CheckNewCrInit(x, v, stress));
    p.Crack(c, 10.0 * deg, kCrOpening, 1e-5, 2.0, 1e-5);
    v = p.View();
    along(4.0, 170.0 * deg, stress);
    EXPECT_FALSE(CheckNewCrInit(x, v, stress));
    EXPECT_NEAR(v.ft[2], 4.0, 1e-12);
    EXPECT_FALSE(CheckNewCrInit(x, v, stress));
    along(4.5, 100.0 * deg, stress);
    EXPECT_TRUE(CheckNewCrInit(x, v, stress));
    p.Crack(c, 100.0 * deg - 4.0 * std::atan(1.0), kCrOpening, 1e-5, 2.0, 1e-5);
    v = p.View();
    along(9.0, 55.0 * deg, stress);
    EXPECT_FALSE(CheckNewCrInit(x, v, stress));
  }
}

// Cracks at 0 and pi/2. _NLMM104 and _NLMM142 close a crack below its closing strain
// and reopen it above its reopening stress; _NLMM101 and _NLMM141 close it below a null
// strain and reopen it at a normal stress ratio above the one kept.
TEST(PlaneCrackView, ClosingAndReopeningChecks) {
  for (int code : kCodes) {
    SCOPED_TRACE(code);
    const bool thresholds = code == MAT_NLMM104 || code == MAT_NLMM142;
    const CrackMat c = P1(code);
    Mat De(3, 3);
    Dco(c, De);
    const CrackEventContext x = CrackEventContextOf(ModelOf(code), kAt, c.m, De.A);
    {
      // Both active: the second one's normal crack strain decides.
      Point p(c);
      p.Crack(c, 0.0, kCrOpening, 2e-5, 1.0, 2e-5);
      p.Crack(c, kPi / 2, kCrOpening, 2e-5, 1.0, 2e-5);
      CrackView v = p.View();
      if (thresholds) v.close[1] = v.close[2] = 1e-5;
      struct Close {
        double eps;
        bool flagged;
      };
      for (const Close& k : {Close{5e-6, thresholds}, Close{-1e-6, true}, Close{2e-5, false}}) {
        CrackEvents ev;
        const double e[5] = {0, 2e-5, 0.0, k.eps, 0.0};
        EXPECT_EQ(CheckCrClose(x, v, e, ev), k.flagged) << k.eps;
        EXPECT_EQ(ev.closeFlag[1], 0);
        EXPECT_EQ(ev.closeFlag[2], k.flagged ? 1 : 0);
      }
    }
    // Crack 2 closed.
    Point p(c);
    p.Crack(c, 0.0, kCrOpening, 2e-5, 1.0, 2e-5);
    p.Crack(c, kPi / 2, kCrClosed, 0.0, 0.0, 1e-5);
    CrackView v = p.View();
    if (thresholds) v.reop[2] = 0.5;
    CrackEvents ev;
    const double high[4] = {0, 5.0, 1.0, 0.0}, low[4] = {0, 5.0, 0.2, 0.0};
    EXPECT_TRUE(CheckCrReop(x, v, high, ev));
    EXPECT_EQ(ev.reopFlag[1], 0);
    EXPECT_EQ(ev.reopFlag[2], 1);
    if (!thresholds) {
      EXPECT_EQ(ev.ratio[2], 1e-6);
    }
    // Below the reopening stress the threshold stands; the simple models reopen at any
    // tension beyond the kept ratio.
    EXPECT_EQ(CheckCrReop(x, v, low, ev), !thresholds);
    if (thresholds) {
      EXPECT_EQ(v.reop[2], 0.5);
    }
  }
}

// The crack events read a plane record through its view: the tractions on the planes of
// all its cracks, and the solve of its active cracks from the record's stress.
TEST(PlaneCrackView, TractionsAndSolveOfTheRecord) {
  const double s0 = Branch2(2e-4), e0 = 2e-4 - s0 / kE, sEnd = Branch2(3e-4), eEnd = 3e-4 - sEnd / kE;
  const double th = kPi / 6, cs = std::cos(th), sn = std::sin(th);
  for (int code : kCodes) {
    SCOPED_TRACE(code);
    const CrackMat c = P1(code);
    Point p(c);
    p.Crack(c, th, kCrOpening, e0, s0, e0);
    p.Crack(c, th + kPi / 2, kCrInitiating, 0.0, 0.0, 0.0);
    CrackView v = p.View();
    ASSERT_EQ(v.model, &ModelOf(code));
    ASSERT_EQ(CalcNumActiveCr(v), 2);
    const double stress[4] = {0, 2.0, -1.0, 0.5};
    double t[5];
    CalcCrTractions(v, stress, t);
    EXPECT_NEAR(t[1], 2.0 * cs * cs - sn * sn + 2 * 0.5 * sn * cs, 1e-12);
    EXPECT_NEAR(t[3], 2.0 * sn * sn - cs * cs - 2 * 0.5 * sn * cs, 1e-12);
    EXPECT_NEAR(std::fabs(t[2]), std::fabs(-3.0 * sn * cs + 0.5 * (cs * cs - sn * sn)), 1e-12);
    EXPECT_NEAR(std::fabs(t[4]), std::fabs(t[2]), 1e-12);
  }
  // One crack on the second branch, stretched along its normal: the uniaxial path.
  for (int code : kCodes) {
    SCOPED_TRACE(code);
    const CrackMat c = P1(code);
    Point p(c);
    p.Crack(c, th, kCrOpening, e0, s0, e0);
    CrackView v = p.View();
    const double dir[4] = {0, cs * cs, sn * sn, sn * cs};
    for (int i = 1; i <= 3; i++) v.stress[i] = s0 * dir[i];
    const double dEps[4] = {0, 1e-4 * dir[1], 1e-4 * dir[2], 2e-4 * dir[3]};
    Mat De(3, 3);
    Dco(c, De);
    CrackSolve s;
    ASSERT_TRUE(s.Run(CrackEventContextOf(ModelOf(code), kAt, c.m, De.A), v, dEps));
    ASSERT_EQ(s.c.n, 1);
    EXPECT_EQ(s.eRef[1], e0);
    for (int i = 1; i <= 3; i++) EXPECT_NEAR(s.sigma[i], sEnd * dir[i], 1e-6 * kFt) << i;
    EXPECT_NEAR(s.c.e[1], eEnd, 1e-6 * kFt / kE);
    EXPECT_NEAR(s.c.s[1], sEnd, 1e-6 * kFt);
  }
}

TEST(PlaneCrackAxes, RowsOfACrackAngleAndPrincipalStresses) {
  struct Case {
    double a, n[3], t[3];
  };
  const Case cases[] = {{0.0, {1, 0, 0}, {0, 0, 1}}, {kPi / 2, {0, 1, 0}, {0, 0, -1}}, {kPi / 4, {0.5, 0.5, 1}, {-0.5, 0.5, 0}}};
  for (const Case& k : cases) {
    Mat T(2, 3);
    const double a[2] = {0.0, k.a};
    CalcMat_Tcr(1, T.A, a);
    for (int j = 0; j < 3; j++) {
      EXPECT_NEAR(T[1][j + 1], k.n[j], 1e-15) << k.a;
      EXPECT_NEAR(T[2][j + 1], k.t[j], 1e-15) << k.a;
    }
  }
  struct Principal {
    double s[4], major, minor, angle, tol;
  };
  const Principal ps[] = {{{0, 1, 1, 0}, 1, 1, kPi / 2, 0.0},
                          {{0, 0, 0, 2}, 2, -2, kPi / 4, 1e-7},
                          {{0, 3, -1, 0}, 3, -1, 0.0, 0.0}};
  for (const Principal& q : ps) {
    double angle, major, minor;
    CalcPrincipalStresses2D(&angle, &major, &minor, q.s);
    EXPECT_NEAR(major, q.major, 1e-12);
    EXPECT_NEAR(minor, q.minor, 1e-12);
    EXPECT_NEAR(angle, q.angle, q.tol + 1e-15);
  }
  // The normal row of a crack at the major direction gives the major stress.
  const double s[4] = {0, 2.0, -1.0, 1.5};
  double angle, major, minor;
  CalcPrincipalStresses2D(&angle, &major, &minor, s);
  Mat T(2, 3);
  const double a[2] = {0.0, angle};
  CalcMat_Tcr(1, T.A, a);
  double t[3];
  multd2d1(t, T.A, s, 2, 3);
  EXPECT_NEAR(t[1], major, 1e-12);
  EXPECT_NEAR(t[2], 0.0, 1e-12);
}

TEST(PlaneCrackAxes, LastPairAtRightAngles) {
  int i, j;
  const double three[4] = {0, 0.0, kPi / 2, kPi};
  FindPerpendicularCrPair(3, &i, &j, three);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(j, 3);
  FindPerpendicularCrPair(1, &i, &j, three);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(j, 0);
  const double none[3] = {0, 0.2, 0.2 + kPi / 2 + 2e-8};
  FindPerpendicularCrPair(2, &i, &j, none);
  EXPECT_EQ(i, 0);
}

// ---- cracked tangent ----------------------------------------------------------------------------

// Crack at 0 with eps_max 2.586207e-4 on the second branch: closing on the secant K,
// opening on the softening branch (floored to E / 1e6), closed: elastic.
TEST(PlaneCrackTangent, OneCrackAtZeroInEachState) {
  for (int code : kCodes) {
    SCOPED_TRACE(code);
    const CrackMat c = P1(code);
    const double sMax = Branch2(3e-4), eMax = 3e-4 - sMax / kE, K = sMax / eMax;
    struct Case {
      int status;
      double e, dxx;
    };
    const Case cases[] = {{kCrClosing, 1e-4, 4137.931}, {kCrOpening, eMax, 0.02999997}, {kCrClosed, 0.0, kE}};
    for (const Case& k : cases) {
      if (code == MAT_NLMM141 && k.status == kCrOpening) continue;  // its tangent floors are its own
      Point p(c);
      p.Crack(c, 0.0, k.status, k.e, K * k.e, eMax);
      Mat D(3, 3);
      Tangent(c, p, D);
      EXPECT_NEAR(D[1][1], k.dxx, 1e-3) << k.status;
      EXPECT_NEAR(D[2][2], kE, 1e-9);
      EXPECT_NEAR(D[3][3], k.status == kCrClosed ? 15000.0 : 3000.0, 1e-9);  // beta G in series with G
      EXPECT_NEAR(D[1][2], 0.0, 1e-12);
    }
  }
}

// Two closing cracks (nu 0.2): D is the inverse of the series compliance
// De^-1 + T^T Dcr^-1 T; a material pattern component of another composition is refused.
TEST(PlaneCrackTangent, SeriesComplianceOfTwoCracks) {
  CrackMat c = P1(MAT_NLMM104);
  c.Set(66, 0.2);
  Point p(c);
  const double eMax = 3e-4 - Branch2(3e-4) / kE, K = Branch2(3e-4) / eMax;
  p.Crack(c, 0.3, kCrClosing, 1e-4, K * 1e-4, eMax);
  p.Crack(c, 1.2, kCrClosing, 5e-5, K * 5e-5, eMax);
  Mat D(3, 3), De(3, 3), C(3, 3), Cinv(3, 3), T(4, 3), Dcr(4, 4);
  Tangent(c, p, D);
  Dco(c, De);
  const double a[3] = {0, 0.3, 1.2};
  CalcMat_Tcr(2, T.A, a);
  const double G = 30000.0 / 2.4, DII = 0.25 * G;
  const double d[5] = {0, K, DII, K, DII};
  ASSERT_TRUE(invertd2(C.A, De.A, 3));
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 3; j++)
      for (int k = 1; k <= 4; k++) C[i][j] += T[k][i] * T[k][j] / d[k];
  ASSERT_TRUE(invertd2(Cinv.A, C.A, 3));
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 3; j++) EXPECT_NEAR(D[i][j], Cinv[i][j], 1e-10 * kE) << i << j;

  c.m.LinkOwnerCode = MAT_NLMM_PATT;
  c.m.LinkComposition = 12;
  Mat D12(3, 3);
  Tangent(c, p, D12);
  EXPECT_EQ(D12[1][1], D[1][1]);
  c.m.LinkComposition = 11;
  EXPECT_DEATH(Tangent(c, p, D12), kInternal);
  // Crack shear softening knows the linear law only.
  c.m.LinkOwnerCode = 0;
  c.Set(81, 2, 1);
  EXPECT_DEATH(Tangent(c, p, D12), kInternal);
  // On the stiff branch before the shear peak the crack keeps its shear stiffness.
  c.Set(81, 1, 1);
  for (int k = 1; k <= 2; k++) {
    p.C104().CrShearStiffness[k] = DII;
    p.C104().CrShearStrength[k] = 1.0;
  }
  Tangent(c, p, D12);
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 3; j++) EXPECT_NEAR(D12[i][j], D[i][j], 1e-9) << i << j;
}

// The floors of each model on a crack matrix with a vanished normal and shear term (a
// falling normal term of _NLMM141 too: the tangent keeps E / 1e6 along the normal).
TEST(PlaneCrackTangent, FloorsOfTheCrackMatrix) {
  const double Emin = 0.03, Gmin = 0.015;
  struct Case {
    int code, mode;
    double normal, shear;
  };
  const Case cases[] = {{MAT_NLMM104, 0, Emin, Gmin},   {MAT_NLMM104, 1, -Emin, Gmin},   {MAT_NLMM101, 0, Emin, Gmin},
                        {MAT_NLMM101, 1, -Emin, Gmin},  {MAT_NLMM142, 0, Emin, Gmin},    {MAT_NLMM142, 1, 1e-9, Gmin},
                        {MAT_NLMM141, 0, Emin, Gmin}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.code) + " " + std::to_string(k.mode));
    const CrackMat c = P1(k.code);
    Point p(c);
    p.Crack(c, 0.0, kCrOpening, 1e-4, 1.0, 1e-4);
    ActiveCracks a;
    p.Active(&a);
    Mat Dcr(2, 2);
    Dcr[1][1] = k.code == MAT_NLMM141 ? -5.0 : 1e-9;
    Dcr[2][2] = 1e-9;
    ApplyMinCrStiff(CrackParamsOf(ModelOf(k.code), c.m), a, k.mode, Dcr.A);
    EXPECT_EQ(Dcr[1][1], k.normal);
    EXPECT_EQ(Dcr[2][2], k.shear);
    FreeActiveCracks(&a);
  }
  // _NLMM142 with shear softening: mode 1 turns a vanished shear term to -Gmin.
  CrackMat c = P1(MAT_NLMM142);
  c.Set(90, 1, 1);
  Point p(c);
  p.Crack(c, 0.0, kCrOpening, 1e-4, 1.0, 1e-4);
  ActiveCracks a;
  p.Active(&a);
  Mat Dcr(2, 2);
  ApplyMinCrStiff(CrackParamsOf(kModel142, c.m), a, 1, Dcr.A);
  EXPECT_EQ(Dcr[2][2], -Gmin);
  FreeActiveCracks(&a);
  // _NLMM141: of three cracks only the last pair at right angles gets the shear floor.
  const CrackMat d = P1(MAT_NLMM141);
  Point q(d);
  q.R141().nCr = 0;
  for (double ang : {0.0, 0.4, 0.4 + kPi / 2}) {
    q.R141().nCr++;
    q.R141().CrAngleVector[q.R141().nCr] = ang;
    q.R141().CrStatus[q.R141().nCr] = kCrOpening;
  }
  ActiveCracks b;
  q.Active(&b);
  Mat D3(6, 6);
  ApplyMinCrStiff(CrackParamsOf(kModel141, d.m), b, 0, D3.A);
  EXPECT_EQ(D3[2][2], 0.0);
  EXPECT_EQ(D3[4][4], Gmin);
  EXPECT_EQ(D3[6][6], Gmin);
  FreeActiveCracks(&b);
}

// The tangent is the derivative of the stress of the cracked point: a closing crack at
// 0.5 rad (nu 0.2) stays on its secant, so finite steps in any direction give D dEps.
TEST(PlaneCrackTangent, IsTheDerivativeOfTheDeltaStress) {
  for (int code : kCodes) {
    SCOPED_TRACE(code);
    CrackMat c = P1(code);
    c.Set(66, 0.2);
    const double eMax = 3e-4 - Branch2(3e-4) / kE, K = Branch2(3e-4) / eMax, th = 0.5;
    const double cs = std::cos(th), sn = std::sin(th), e0 = 1e-4, s0 = K * e0;
    const double sigma0[4] = {0, s0 * cs * cs, s0 * sn * sn, s0 * sn * cs};
    Point p(c);
    p.Crack(c, th, kCrClosing, e0, s0, eMax);
    Mat D(3, 3);
    Tangent(c, p, D);
    const double h = 1e-5;
    for (int j = 1; j <= 3; j++) {
      double step[4] = {0, 0, 0, 0};
      step[j] = j == 3 ? -h : h;
      const Solved r = Solve(c, p, sigma0, step, 1);
      ASSERT_TRUE(r.ok);
      for (int i = 1; i <= 3; i++) EXPECT_NEAR(r.sigma[i] - sigma0[i], D[i][j] * step[j], 1e-8) << i << j;
    }
  }
}

// The tangent of a cracked _NLMM104 point against central differences of its stress
// update, as the element calls them (beta 0.2, nu 0.2, y free, crack along x): pulled on
// the first and second softening branches and with shear on top, then closing on the
// secant. The shear term (beta G in series with G) and the closing secant are the slope
// of the update; on the softening envelope the update falls (the branch slope in series
// with E) while the tangent keeps the crack's normal stiffness at its floor E / 1e6: a
// positive tangent by design, which keeps the iterations of a structure on the branch
// where the crack localises (with the falling slope itself a bar of two elements ends
// with both cracked half-way).
TEST(PlaneCrackTangent, CentralDifferencesOfTheUpdateOnEachBranch) {
  CrackMat c = P1(MAT_NLMM104);
  c.Set(66, 0.2);
  matdriver::ContinuumPoint p(MAT_NLMM104, _PLANE_STRESS_QUAD, c.m);
  p.SetHeldTolerance(1e-6);  // the crack solves' own tolerance
  const std::vector<bool> yFree = {false, true, false};
  struct Stage {
    int steps;
    double dx, dxy;
    bool softening;
  };
  // Cracked at the 10th step; branch 1 to 3e-5 crack strain, branch 2 beyond.
  const Stage stages[] = {{12, 1e-5, 0.0, true}, {4, 1e-5, 5e-6, true}, {8, 1e-5, 0.0, true}, {3, -1e-5, 0.0, false}};
  std::vector<double> de;
  for (const Stage& s : stages) {
    for (int k = 0; k < s.steps; k++) {
      de = {s.dx, 0.0, s.dxy};
      p.Step(de, yFree);
    }
    SCOPED_TRACE(p.Record<NLMM104_HD>().Cr.CrStrain[1]);
    ASSERT_EQ(p.Record<NLMM104_HD>().Cr.nCr, 1);
    const std::vector<double> D = p.Tangent(), F = p.DifferenceTangent(de, 1e-9);
    EXPECT_NEAR(D[8], 2500.0, 1e-6);  // 1 / (1/G + (1 - beta) / (beta G)), G = 12500
    EXPECT_NEAR(F[8], 2500.0, 1e-3);
    if (s.softening) {
      EXPECT_LT(F[0], -400.0);
      EXPECT_GT(D[0], 0.0);
      EXPECT_LT(D[0], 0.1);
    } else {
      for (size_t i = 0; i < 9; i++) EXPECT_NEAR(D[i], F[i], 1e-6 * kE) << i;
    }
  }
}

// A cracked _NLMM104 point sheared along its crack until its principal tension passes
// 1.5 f_t: the fixed crack locks, and the first such point of a run is named once. Each
// run keeps that state of its own: a second run in the same process names its point too.
TEST(PlaneCrackLocking, NamedOncePerRun) {
  const auto lockedPoint = [](int steps) {
    matdriver::ContinuumPoint p(MAT_NLMM104, _PLANE_STRESS_QUAD, P1(MAT_NLMM104).m);
    p.SetHeldTolerance(1e-6);
    std::vector<double> de;
    for (int k = 0; k < 12; k++) p.Step(de = {1e-5, 0.0, 0.0}, {false, true, false});
    for (int k = 0; k < steps; k++) p.Step(de = {0.0, 0.0, 1e-4}, {false, true, false});
    EXPECT_EQ(p.Record<NLMM104_HD>().Cr.nCr, 1);
    double angle, major, minor;
    CalcPrincipalStresses2D(&angle, &major, &minor, p.Record<NLMM104_HD>().Stress);
    return major / kFt;
  };
  testing::internal::CaptureStderr();
  const double open = lockedPoint(2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_LT(open, 1.5);
  EXPECT_EQ(err.find("they lock"), std::string::npos);
  for (int run = 1; run <= 2; run++) {
    testing::internal::CaptureStderr();
    EXPECT_GT(lockedPoint(40), 1.5);
    err = testing::internal::GetCapturedStderr();
    const size_t at = err.find("they lock");
    EXPECT_NE(at, std::string::npos) << run;
    EXPECT_EQ(err.find("they lock", at + 1), std::string::npos) << run;
  }
}

// ---- delta stress ----------------------------------------------------------------------------

// From eps 2e-4 on the second branch by 1e-4 along the crack normal: sigma 1.241379 and
// crack strain 2.586207e-4; the same with the crack at pi/4 and everything rotated.
TEST(PlaneCrackDeltaStress, UniaxialPathAndItsRotation) {
  const double s0 = Branch2(2e-4), e0 = 2e-4 - s0 / kE, sEnd = Branch2(3e-4), eEnd = 3e-4 - sEnd / kE;
  EXPECT_NEAR(s0, 1.474138, 1e-6);
  EXPECT_NEAR(e0, 1.508621e-4, 1e-10);
  EXPECT_NEAR(sEnd, 1.241379, 1e-6);
  EXPECT_NEAR(eEnd, 2.586207e-4, 1e-10);
  for (int code : kCodes)
    for (double th : {0.0, kPi / 4})
      for (int algorithm : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(code) + " " + std::to_string(th) + " " + std::to_string(algorithm));
        const CrackMat c = P1(code);
        Point p(c);
        p.Crack(c, th, kCrOpening, e0, s0, e0);
        const double cs = std::cos(th), sn = std::sin(th);
        const double dir[4] = {0, cs * cs, sn * sn, sn * cs};
        const double sigma0[4] = {0, s0 * dir[1], s0 * dir[2], s0 * dir[3]};
        const double dEps[4] = {0, 1e-4 * dir[1], 1e-4 * dir[2], 2e-4 * dir[3]};
        const Solved r = Solve(c, p, sigma0, dEps, algorithm);
        ASSERT_TRUE(r.ok);
        for (int i = 1; i <= 3; i++) EXPECT_NEAR(r.sigma[i], sEnd * dir[i], 1e-6 * kFt) << i;
        EXPECT_NEAR(r.e[0], eEnd, 1e-6 * kFt / kE);
        EXPECT_NEAR(r.s[0], sEnd, 1e-6 * kFt);
        EXPECT_NEAR(r.e[1], 0.0, 1e-12);
      }
  // No increment: the start state stands.
  const CrackMat c = P1(MAT_NLMM104);
  Point p(c);
  p.Crack(c, 0.0, kCrInitiating, 0.0, kFt, 0.0);
  const double sigma0[4] = {0, kFt, 0, 0}, none[4] = {0, 1e-21, 0, 0};
  const Solved r = Solve(c, p, sigma0, none, 0);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.sigma[1], kFt);
  EXPECT_EQ(r.e[0], 0.0);
}

// Two fully open cracks at 0 and pi/2 with linear retention carry nothing: their shear
// terms vanish and the crack system alone is singular. _NLMM101 ties the two shear
// increments: they come out equal and opposite and take the whole shear strain.
TEST(PlaneCrackDeltaStress, OrthogonalCracksShareTheirShear) {
  for (int code : {MAT_NLMM101, MAT_NLMM141})
    for (int algorithm : {1, 2}) {
      SCOPED_TRACE(std::to_string(code) + " " + std::to_string(algorithm));
      CrackMat c = P1(code);
      c.Set(code == MAT_NLMM101 ? 77 : 80, 2);
      Point p(c);
      p.Crack(c, 0.0, kCrFullyOpen, 2e-3, 0.0, 2e-3);
      p.Crack(c, kPi / 2, kCrFullyOpen, 2e-3, 0.0, 2e-3);
      const double sigma0[4] = {0, 0, 0, 0}, dEps[4] = {0, 1e-5, 2e-5, 1e-4};
      const Solved r = Solve(c, p, sigma0, dEps, algorithm);
      ASSERT_TRUE(r.ok);
      for (int i = 1; i <= 3; i++) EXPECT_NEAR(r.sigma[i], 0.0, 1e-9);
      EXPECT_NEAR(r.e[1], 5e-5, 1e-12);
      EXPECT_NEAR(r.e[3], -5e-5, 1e-12);
      EXPECT_NEAR(r.e[0], 2e-3 + 1e-5, 1e-12);
      EXPECT_NEAR(r.e[2], 2e-3 + 2e-5, 1e-12);
    }
}

// A crack just formed at its peak (crack strain 1e-7) at 45 degrees to a fully open crack
// at 0: with the open crack free in tension the concrete unloads against the new one with
// 5500, less than the fall of its first branch (10800), and the iterations swing between
// closing it (the secant to the origin, 3e4 times E) and opening it. Its state lies on
// the second branch, at a crack strain of 3.606e-4: sxx 0 (the open crack carries
// nothing) and the new crack's traction on its envelope (the linear system of that pair
// of branches, solved exactly).
TEST(PlaneCrackDeltaStress, NewCrackThatSnapsThroughItsFirstBranch) {
  const CrackMat c = P1(MAT_NLMM101);
  Point p(c);
  p.Crack(c, 0.0, kCrFullyOpen, 2e-3, 0.0, 2e-3);
  const double s0 = kFt - 10800.0 * 1e-7;
  p.Crack(c, kPi / 4, kCrOpening, 1e-7, s0, 1e-7);
  p.R101().CrStress[4] = s0;  // the shear traction of the plane
  const double sigma0[4] = {0, 0, 2.0 * s0, 0}, dEps[4] = {0, 0, 1e-6, 0};
  EXPECT_FALSE(Solve(c, p, sigma0, dEps, 1).ok);
  const Solved r = Solve(c, p, sigma0, dEps, 0);
  ASSERT_TRUE(r.ok);
  const double sigma[4] = {0, 0.0, 4.205241197604791, -1.0815592814371262};
  const double e[4] = {2e-3 - 2.9976646706586843e-4, -2.8841580838323365e-4, 1e-7 + 3.605197604790421e-4,
                       -2.390131736526947e-4};
  for (int i = 1; i <= 3; i++) EXPECT_NEAR(r.sigma[i], sigma[i], 1e-6 * kFt) << i;
  for (int i = 0; i < 4; i++) EXPECT_NEAR(r.e[i], e[i], 1e-6 * kFt / kE) << i;
  EXPECT_NEAR(r.s[2], 1.0210613173652692, 1e-6 * kFt);
  EXPECT_NEAR(r.s[0], 0.0, 1e-12);
}

TEST(PlaneCrackDeltaStress, PatternOfAnotherCompositionIsRefused) {
  CrackMat c = P1(MAT_NLMM104);
  c.m.LinkOwnerCode = MAT_NLMM_PATT;
  c.m.LinkComposition = 12;
  const double s0 = Branch2(2e-4), e0 = 2e-4 - s0 / kE;
  Point p(c);
  p.Crack(c, 0.0, kCrOpening, e0, s0, e0);
  const double sigma0[4] = {0, s0, 0, 0}, dEps[4] = {0, 1e-4, 0, 0};
  const Solved r = Solve(c, p, sigma0, dEps, 0);
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(r.sigma[1], Branch2(3e-4), 1e-6 * kFt);
  c.m.LinkComposition = 7;
  EXPECT_DEATH(Solve(c, p, sigma0, dEps, 1), kInternal);
}

// ---- transverse shear and compressive damage ------------------------------------------------

// Linear law, Ds 1000, strength 1, Gf 0.05, band 100: g_p 1e-3, g_u 2e-3.
// The transverse shear entries of a shell point of _NLMM104: elastic while uncracked or
// without a transverse law; a cracked point follows its law and keeps the strain and
// the stress of the call; another point status is refused.
TEST(PlaneCrackTransverseShear, EntryPointsOfTheShellPoint) {
  CrackMat c = P1(MAT_NLMM104);
  Point p(c);
  NLMM104_HD& r = *static_cast<NLMM104_HD*>(p.r);
  Mat Ds(2, 2), D(2, 2);
  Ds[1][1] = Ds[2][2] = 1000.0;
  const double g1[3] = {0, 1.5e-3, -0.5e-3};
  double tau[3];
  for (int status : {1, 2}) {
    r.PointStatus = status;
    CalcShearStress_OP_NLMM104(c.m, r, Ds.A, g1, tau);
    EXPECT_EQ(tau[1], 1.5);
    EXPECT_EQ(tau[2], -0.5);
    EXPECT_EQ(r.Cr.PointVectorA[1], 1.5e-3);
    EXPECT_EQ(r.Cr.PointVectorB[2], -0.5);
    CalcMat_Ds_NLMM104(c.m, r, Ds.A, D.A);
    EXPECT_EQ(D[1][1], 1000.0);
  }
  c.Set(90, 1).Set(91, 1.0).Set(92, 0.05);
  r.PointStatus = 1;
  const double g0[3] = {0, 1.0e-3, 0.5e-3};
  CalcShearStress_OP_NLMM104(c.m, r, Ds.A, g0, tau);
  EXPECT_EQ(r.Cr.PointByteA, 1);  // the uncracked point does not load its law
  r.PointStatus = 2;
  CalcShearStress_OP_NLMM104(c.m, r, Ds.A, g0, tau);
  EXPECT_NEAR(tau[1], 1.0, 1e-12);
  CalcShearStress_OP_NLMM104(c.m, r, Ds.A, g1, tau);
  EXPECT_NEAR(tau[1], 0.5, 1e-12);
  EXPECT_NEAR(tau[2], -0.5, 1e-12);
  EXPECT_NEAR(r.Cr.PointVectorB[1], 0.5, 1e-12);
  CalcMat_Ds_NLMM104(c.m, r, Ds.A, D.A);
  EXPECT_NEAR(D[1][1], 0.5 / 1.5e-3, 1e-9);
  r.PointStatus = 3;
  EXPECT_DEATH(CalcMat_Ds_NLMM104(c.m, r, Ds.A, D.A), kInternal);
}

TEST(PlaneCrackTransverseShear, SofteningUnloadingReloadingAndExhaustion) {
  for (int code : {MAT_NLMM104, MAT_NLMM142}) {
    SCOPED_TRACE(code);
    CrackMat c = P1(code);
    const int s = code == MAT_NLMM104 ? 90 : 99;
    c.Set(s, 1).Set(s + 1, 1.0).Set(s + 2, 0.05);
    Point p(c);
    CrackPart104& r = p.C104();
    EXPECT_EQ(r.PointByteA, 1);
    Mat Ds(2, 2), D(2, 2);
    Ds[1][1] = Ds[2][2] = 1000.0;
    struct Step {
      double g, tau;
      int status;
      double tangent;
    };
    const Step steps[] = {{1.0e-3, 1.0, 2, 1000.0},      {1.5e-3, 0.5, 2, 0.5 / 1.5e-3},
                          {1.0e-3, 1.0 / 3.0, 3, 0.5 / 1.5e-3}, {1.2e-3, 0.4, 4, 0.5 / 1.5e-3},
                          {1.8e-3, 0.2, 2, 0.2 / 1.8e-3}, {2.5e-3, 0.0, 5, 1000.0 / 1e6}};
    for (const Step& k : steps) {
      const double g[3] = {0, -k.g, 0.5e-3};
      double tau[3];
      CalcShearStressCr_OP(code, c.m, r, Ds.A, g, tau);
      EXPECT_NEAR(tau[1], -k.tau, 1e-12) << k.g;
      EXPECT_EQ(r.PointFlagA, k.status) << k.g;
      EXPECT_NEAR(tau[2], 0.5, 1e-15);
      EXPECT_EQ(r.PointFlagB, 1);
      r.PointVectorA[1] = g[1];
      r.PointVectorA[2] = g[2];
      CalcMat_Dscr(code, c.m, r, Ds.A, D.A);
      EXPECT_NEAR(D[1][1], k.tangent, 1e-9) << k.g;
      EXPECT_EQ(D[2][2], 1000.0);
    }
  }
}

// E 30000, fc 30, eps_c1 0.0022, Gc 15, band 100.
TEST(PlaneCrackCompressiveDamage, SplitAndDamage) {
  CrackMat c = P1(MAT_NLMM142);
  c.Set(68, 30.0).Set(69, 0.0022).Set(71, 15.0);
  Point p(c);
  NLMM142_HD& r = *static_cast<NLMM142_HD*>(p.r);
  r.Cr.CrBandWidth[1] = 100.0;
  const CompressiveDamageLaw law = CompressiveDamageOf(c.m, 100.0);
  EXPECT_NEAR(law.kappa0, 0.0012, 1e-15);
  EXPECT_NEAR(law.kappaU, 0.015225, 1e-12);
  EXPECT_NEAR(law.b, 164.1773, 1e-4);
  EXPECT_NEAR(1.0 - std::exp(-law.b * (law.kappaU - law.kappa0)), 0.9000001, 1e-7);
  const double sigma[4] = {0, -10.0, 2.0, 0.0};
  double minus[4], out[4];
  r.Pl.EqPlasticStrain = 0.001;
  CalcStressTensorDecomposition_NLMM142(c.m, sigma, minus, out, r);
  EXPECT_EQ(r.Pl.CompressiveDamage, 0.0);
  const double plus[4] = {0, 0, 2, 0}, neg[4] = {0, -10, 0, 0};
  for (int i = 1; i <= 3; i++) {
    EXPECT_NEAR(r.Pl.PlasticVectorA[i], plus[i], 1e-12);
    EXPECT_NEAR(minus[i], neg[i], 1e-12);
    EXPECT_NEAR(out[i], sigma[i], 1e-12);
  }
  r.Pl.EqPlasticStrain = law.kappa0 + std::log(2.0) / law.b;
  EXPECT_NEAR(r.Pl.EqPlasticStrain, 0.0054219, 1e-7);
  CalcStressTensorDecomposition_NLMM142(c.m, sigma, minus, out, r);
  EXPECT_NEAR(r.Pl.CompressiveDamage, 0.5, 1e-12);
  const double want[4] = {0, -5, 2, 0};
  for (int i = 1; i <= 3; i++) EXPECT_NEAR(out[i], want[i], 1e-12);
  // A rotated state splits the same way in its own axes.
  const double rot[4] = {0, -4.0, -4.0, 6.0};  // principal 2 and -10 at pi/4
  CalcStressTensorDecomposition_NLMM142(c.m, rot, minus, out, r);
  EXPECT_NEAR(out[1], -1.5, 1e-12);
  EXPECT_NEAR(out[2], -1.5, 1e-12);
  EXPECT_NEAR(out[3], 3.5, 1e-12);
}

// ---- the sampling point ---------------------------------------------------------------------

// Uncracked: a trial major principal stress equal to the tensile strength stays elastic;
// the check hands the trial back without writing the record and the entry point stores
// it. A step beyond asks for the crack update.
TEST(PlaneCrackPoint, ElasticUpToTheTensileStrength) {
  for (int code : {MAT_NLMM104, MAT_NLMM101}) {
    SCOPED_TRACE(code);
    const double dEps = 1e-4;
    CrackMat c = P1(code);
    c.Set(ModelOf(code).ft, kE * dEps);  // the trial stress exactly
    Point p(c);
    Mat De(3, 3);
    Dco(c, De);
    const auto check = [&](const double* d, UncrackedTrial* t) {
      return code == MAT_NLMM104
                 ? CheckUncrackedState_NLMM104(kAt, c.m, *static_cast<const NLMM104_HD*>(p.r), De.A, d, t)
                 : CheckUncrackedState_NLMM101(kAt, c.m, p.R101(), De.A, d, t);
    };
    double* recordStress = code == MAT_NLMM104 ? static_cast<NLMM104_HD*>(p.r)->Stress : p.R101().Stress;
    const double half[4] = {0, 0.5 * dEps, 0, 0};
    UncrackedTrial t;
    ASSERT_FALSE(check(half, &t));
    EXPECT_EQ(t.stress[1], 0.5 * kE * dEps);
    EXPECT_EQ(recordStress[1], 0.0);  // the check leaves the record alone

    double s[4];
    for (int step = 1; step <= 2; step++) {
      if (code == MAT_NLMM104)
        CalcStress_NLMM104(kAt, c.m, *static_cast<NLMM104_HD*>(p.r), De.A, half, s);
      else
        CalcStress_NLMM101(kAt, c.m, p.R101(), De.A, half, s);
    }
    EXPECT_EQ(s[1], kE * dEps);
    EXPECT_EQ(recordStress[1], kE * dEps);
    EXPECT_EQ(s[2], 0.0);
    EXPECT_EQ(s[3], 0.0);

    const double more[4] = {0, 1e-9, 0, 0};
    EXPECT_TRUE(check(more, &t));
    EXPECT_EQ(recordStress[1], kE * dEps);
  }
}
