// Reinforced-concrete panel points: the smeared bars _NLMM145 (the strain projected on
// the bars, the bar stress rotated back, the bar stiffness) and the plane cyclic
// concrete _NLMM211 (elastic start, principal directions, rotation of stress and matrix,
// fracture energy of the tension softening, cyclic loading, the model data left alone).
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "materials/elastic.h"
#include "materials/softening_span.h"
#include "materials/uniaxial/concrete_cyclic.h"
#include "materials/uniaxial/steel.h"
#include "model/material.h"
#include "model/mesh.h"
#include "numcore/numcore.h"
#include "support/material_driver.h"

namespace {

constexpr double kPi = 3.141592653589793;

// E 200000, Esh 5000, eps_y 0.002, fy 400, eps_sh 0.02, eps_u 0.1, fu 600; bars at theta.
MaterialRecord Bars(double theta) {
  return matdriver::Record({7.85e-9, 1.2e-5, 200000, 5000, 0.002, 400, 0.02, 0, 0.1, 600, theta});
}

// Skeleton of the bars below strain hardening.
double Skeleton(double e) { return 200000 * e / std::pow(1 + std::pow(200000 * e / 400, 10), 0.1); }

// E 30000, eps_c 0.002, f_c 30, eps_cr 0.01, f_t -3, trilinear (0.1, 0.5), (0.4, 0.2), G_f,
// band h = 1.
MaterialRecord Concrete(double nu, double Gf = 0.05) {
  return matdriver::RecordWithInts({2.4e-9, 1e-5, nu, 30000, 0.002, 30, 0.01, -3, 0.1, 0.5, 0.4, 0.2, Gf, 1, 1},
                                   {14});
}

const PointContext kAt{1, 1, 1, 1, 0};

// Strain (xx, yy, xy) whose principal strains are e1, e2 with e1 at angle a.
std::vector<double> Rotated(double e1, double e2, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {c * c * e1 + s * s * e2, s * s * e1 + c * c * e2, 2 * s * c * (e1 - e2)};
}

// The point's matrix with the falling branches kept (the derivative of the update), row-major.
std::vector<double> UpdateDerivative(const MaterialRecord& m, double nu, const NLMM211_HD& r) {
  double** De;
  double** D;
  allocd2(&De, 3, 3);
  allocd2(&D, 3, 3);
  CalcMat_De_IsoModel(3, nu, 30000, De);
  CalcMat_D_NLMM211(m, r, De, D, true);
  std::vector<double> out(9);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) out[static_cast<size_t>(3 * i + j)] = D[i + 1][j + 1];
  freed2(De);
  freed2(D);
  return out;
}

}  // namespace

// theta = 0 sees eps_x only and answers sigma_x; 90 sees eps_y; 45 turns a pure shear
// gamma into the bar strain gamma / 2. D = E t^T t; places past the third stay 0.
TEST(SmearedBars, ProjectionRotationAndStiffness) {
  const struct {
    double theta;
    double dEps[6];
    double bar;     // bar strain
    double t[3];    // (c^2, s^2, s c)
  } cases[] = {
      {0, {0, 0.001, 0.0005, 0.0003, 0.7, 0.9}, 0.001, {1, 0, 0}},
      {90, {0, 0.001, 0.0005, 0.0003, 0.7, 0.9}, 0.0005, {0, 1, 0}},
      {45, {0, 0, 0, 0.002, 0.7, 0.9}, 0.001, {0.5, 0.5, 0.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.theta);
    const MaterialRecord m = Bars(c.theta);
    NLMM145_HD r{};
    r.RuleNumber = r.StateWord = 1;
    double sigma[6] = {0, 9, 9, 9, 9, 9}, tangent;
    CalcStress_NLMM145(m, 5, r, c.dEps, sigma, &tangent);
    EXPECT_NEAR(r.Value[NLMM145_HD::kStrain], c.bar, 1e-15);
    for (int k = 1; k <= 3; k++) EXPECT_NEAR(sigma[k], Skeleton(c.bar) * c.t[k - 1], 1e-9) << k;
    EXPECT_EQ(sigma[4], 0.0);
    EXPECT_EQ(sigma[5], 0.0);
    double** D;
    allocd2(&D, 5, 5);
    CalcMat_D_NLMM145(m, 5, D);
    for (int i = 1; i <= 5; i++)
      for (int j = 1; j <= 5; j++)
        EXPECT_NEAR(D[i][j], i <= 3 && j <= 3 ? 200000 * c.t[i - 1] * c.t[j - 1] : 0.0, 1e-9) << i << j;
    freed2(D);
  }
}

// A bar pulled past yield carries fy on its skeleton at the material point of a plane
// element, and its matrix takes the slope of the branch it is on: on the yield plateau
// (the skeleton's slope E (1 + (E e / fy)^10)^-1.1 = 8.4 at e = 0.005, the chord of a
// step from 0.005 to 0.006 3.5) the trace 1e-4 E it keeps, so that the iterations of a member whose bars yield converge; unloading from
// there, the stiff slope of the unloading curve. Taken across the yield point in one
// step, the bar reaches the same stress, and its matrix takes the step's chord (stiffer
// than the plateau, softer than E): with the plateau's slope the next iterate of a bar
// yielding beside a hardening one overshoots back across the corner, and the two swing.
TEST(SmearedBars, YieldAtThePlanePoint) {
  matdriver::ContinuumPoint p(MAT_NLMM145, _PLANE_STRESS_QUAD, Bars(0));
  const std::vector<double> s = p.Path({0.005, 0.001, 0.0}, {false, false, false}, 5);
  EXPECT_NEAR(s[0], 399.99581, 1e-5);
  EXPECT_EQ(s[1], 0.0);
  EXPECT_LT(200000 / std::pow(1 + std::pow(2.5, 10), 1.1), 20.0);
  // The last step still rounds the corner (its chord, 34.8); a step along the plateau
  // takes the trace.
  EXPECT_NEAR(p.Tangent()[0], (s[0] - Skeleton(0.004)) / 0.001, 1e-6);
  p.Path({0.001, 0.0, 0.0}, {false, false, false}, 1);
  EXPECT_NEAR(p.Tangent()[0], 20.0, 1e-9);
  // Unloading: the slope of the unloading curve, stiff again (at most E).
  p.Path({-0.0001, 0.0, 0.0}, {false, false, false}, 1);
  EXPECT_GT(p.Tangent()[0], 0.5 * 200000);
  EXPECT_LE(p.Tangent()[0], 200000);
  for (const double e : {0.0015, 0.001}) {
    SCOPED_TRACE(e);
    matdriver::ContinuumPoint q(MAT_NLMM145, _PLANE_STRESS_QUAD, Bars(0));
    q.Path({e, 0.0, 0.0}, {false, false, false}, 1);
    const double s0 = q.Path({0.005 - e, 0.001, 0.0}, {false, false, false}, 1)[0];
    EXPECT_NEAR(s0, 399.99581, 1e-5);
    EXPECT_NEAR(q.Tangent()[0], (s0 - Skeleton(e)) / (0.005 - e), 1e-6);
    EXPECT_GT(q.Tangent()[0], 20.0);
    EXPECT_LT(q.Tangent()[0], 200000);
  }
}

// After a reversal the bars' rule 5 keeps its branch past its target within the call
// (the cyclic steel of the fibres takes the skeleton there); the next call puts both on
// the skeleton.
TEST(SmearedBars, RuleFiveDrawsItsBranchPastTheTarget) {
  CyclicSteel bars = CyclicSteelOf(Bars(0), 3), fibre = bars;
  bars.branchPastTarget = true;
  NLMM145_HD a{}, b{};
  a.RuleNumber = b.RuleNumber = a.StateWord = b.StateWord = 1;
  double sa = 0, sb = 0, t;
  for (double e : {0.01, 0.006}) {
    CalcStress_NLMM202(bars, a, e, &sa, &t);
    CalcStress_NLMM202(fibre, b, e, &sb, &t);
  }
  EXPECT_EQ(a.RuleNumber, 3);
  CalcStress_NLMM202(bars, a, 0.03, &sa, &t);
  CalcStress_NLMM202(fibre, b, 0.03, &sb, &t);
  EXPECT_EQ(a.RuleNumber, 5);
  EXPECT_TRUE(std::isfinite(sa));
  EXPECT_GT(std::fabs(sa - sb), 1.0);
  CalcStress_NLMM202(bars, a, 0.031, &sa, &t);
  CalcStress_NLMM202(fibre, b, 0.031, &sb, &t);
  EXPECT_NEAR(sa, sb, 1e-9);
}

// Below the cracking strain and f_c / (3.2 E) the point stays linear and answers with
// the elastic matrix.
TEST(PlaneCyclicConcrete, ElasticStart) {
  matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(0.2));
  const std::vector<double> s = p.Path({2e-5, -1e-4, 5e-5}, {false, false, false}, 2);
  const double f = 30000 / (1 - 0.04);
  EXPECT_NEAR(s[0], f * (2e-5 - 0.2e-4), 1e-9);
  EXPECT_NEAR(s[1], f * (-1e-4 + 0.2 * 2e-5), 1e-9);
  EXPECT_NEAR(s[2], f * 0.4 * 5e-5, 1e-9);
  EXPECT_EQ(p.Record<NLMM211_HD>().State, 0);
  const std::vector<double> D = p.Tangent();
  EXPECT_NEAR(D[0], f, 1e-9);
  EXPECT_NEAR(D[1], 0.2 * f, 1e-9);
  EXPECT_NEAR(D[8], 0.4 * f, 1e-9);
}

TEST(PlaneCyclicConcrete, PrincipalStrains) {
  const struct {
    double exx, eyy, gxy, e1, e2, theta;
  } cases[] = {
      {0.001, 0.001, 0.0, 0.001, 0.001, 0.0},  // equal, no shear: angle 0
      {0.0, 0.0, 0.002, 0.001, -0.001, kPi / 4},  // exx = eyy: the shear names the axes
      {1e-9, 0.0, 0.002, 0.001 + 5e-10, -0.001 + 5e-10, kPi / 4 - 2.5e-7},
      {-0.002, 0.001, 0.0, 0.001, -0.002, kPi / 2},
      {0.0, 0.0, -0.002, 0.001, -0.001, -kPi / 4},
      {0.001, 0.0, 0.001 * std::sqrt(3.0), 0.0015, -0.0005, kPi / 6},
  };
  for (const auto& c : cases) {
    double e1, e2, th;
    CalcPrincStrain_NLMM211(c.exx, c.eyy, c.gxy, &e1, &e2, &th);
    EXPECT_NEAR(e1, c.e1, 1e-11);
    EXPECT_NEAR(e2, c.e2, 1e-11);
    EXPECT_NEAR(th, c.theta, 1e-9);
  }
}

// The same principal strains at any angle give the rotated stress and the rotated
// matrix: sigma(a) = T(a)^T sigma(0) and D(a) = T(a)^T D(0) T(a). At 45 degrees the normal
// stresses are (s1 + s2) / 2 and the shear (s1 - s2) / 2.
TEST(PlaneCyclicConcrete, RotatedStrainGivesTheRotatedAnswer) {
  for (double nu : {0.0, 0.2}) {
    SCOPED_TRACE(nu);
    const double e1 = 0.0003, e2 = -0.0012;
    matdriver::ContinuumPoint p0(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(nu));
    const std::vector<double> s0 = p0.Path(Rotated(e1, e2, 0), {false, false, false}, 3);
    const std::vector<double> D0 = p0.Tangent();
    EXPECT_NEAR(s0[2], 0.0, 1e-12);
    EXPECT_GT(s0[0], 0.0);  // cracked in tension, still carrying some stress
    EXPECT_LT(s0[0], 3.0);
    EXPECT_LT(s0[1], -20.0);
    for (double deg : {30.0, 45.0, 90.0, 120.0}) {
      SCOPED_TRACE(deg);
      const double a = deg * kPi / 180;
      // At 45 degrees exx = eyy: the shear alone names the axes, as exactly as elsewhere.
      const double tol = 1e-9;
      matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(nu));
      const std::vector<double> s = p.Path(Rotated(e1, e2, a), {false, false, false}, 3);
      double** T;
      allocd2(&T, 3, 3);
      CalcTransMat_NLMM211(a, T);
      for (int i = 0; i < 3; i++) {
        double x = 0;
        for (int k = 0; k < 3; k++) x += T[k + 1][i + 1] * s0[k];
        EXPECT_NEAR(s[i], x, tol) << i;
      }
      const std::vector<double> D = p.Tangent();
      for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
          double x = 0;
          for (int k = 0; k < 3; k++)
            for (int l = 0; l < 3; l++) x += T[k + 1][i + 1] * D0[k * 3 + l] * T[l + 1][j + 1];
          EXPECT_NEAR(D[i * 3 + j], x, 1e-8 * 30000) << i << j;
        }
      freed2(T);
      if (deg == 45.0) {
        EXPECT_NEAR(s[0], (s0[0] + s0[1]) / 2, tol);
        EXPECT_NEAR(s[1], (s0[0] + s0[1]) / 2, tol);
        EXPECT_NEAR(std::fabs(s[2]), std::fabs(s0[0] - s0[1]) / 2, tol);
      }
    }
  }
}

// Once past its linear range the matrix is the derivative of the stress update: central
// differences of the last step of a point on the compression curve with a tension across
// it, at principal angles away from, near and at 45 degrees (where exx = eyy and only the
// shear names the axes), with and without Poisson's ratio (the coupling of the
// directions' equivalent strains). The turn of the axes gives the shear term
// (s1 - s2) / (2 (e1 - e2)).
TEST(PlaneCyclicConcrete, TangentIsTheDerivativeOfTheUpdate) {
  for (double nu : {0.0, 0.1, 0.2})
    for (double deg : {30.0, 44.99, 45.0, 45.01, 135.0}) {
      SCOPED_TRACE(testing::Message() << "nu " << nu << ", " << deg << " degrees");
      matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(nu));
      const std::vector<double> total = Rotated(0.00005, -0.0012, deg * kPi / 180);
      p.Path(total, {false, false, false}, 4);
      std::vector<double> last(3);
      for (int k = 0; k < 3; k++) last[static_cast<size_t>(k)] = total[static_cast<size_t>(k)] / 4;
      const std::vector<double> D = p.Tangent(), F = p.DifferenceTangent(last, 1e-9);
      for (int i = 0; i < 9; i++) EXPECT_NEAR(D[static_cast<size_t>(i)], F[static_cast<size_t>(i)], 1e-3 * 30000) << i;
      // Past c_lin: the matrix falls below the elastic one.
      EXPECT_LT(D[0] + D[4], 0.9 * 2 * 30000 / (1 - nu * nu));
    }
}

// The derivative of the update at the states a cracking beam passes through, at angles
// away from, near and at 45 degrees, for Poisson's ratios 0, 0.1 and 0.2: a crack just
// past its onset, a crack on its softening branch with a compression across it, a crushed
// direction past the peak with a crack across it, and a crack closing (rule 4) while the
// compression across it grows on the curve to the peak. The matrix with the falling
// branches kept is the central difference of the last step; Poisson's ratio couples the
// directions through their stresses. The stiffness keeps a trace of E on a falling branch
// in place of its negative slope (its diagonal stays positive) and is the derivative
// itself where no branch falls.
TEST(PlaneCyclicConcrete, TangentAtCrackedCrushedAndClosingStates) {
  const struct {
    const char* state;
    double e1, e2;  // principal strains reached in `steps` equal steps
    int steps;
    double d1, d2;  // a last step of the principal strains (0: the last of the equal ones)
    bool falls;
  } cases[] = {
      {"onset of a crack", 0.00012, -0.00002, 4, 0, 0, true},
      {"softening crack", 0.0008, -0.0004, 4, 0, 0, true},
      {"crushed across a crack", 0.0002, -0.003, 6, 0, 0, true},
      {"closing crack", 0.0008, -0.0008, 4, -0.0002, -0.0001, false},
  };
  for (const auto& c : cases)
    for (double nu : {0.0, 0.1, 0.2})
      for (double deg : {30.0, 44.99, 45.0, 135.0}) {
        SCOPED_TRACE(testing::Message() << c.state << ", nu " << nu << ", " << deg << " degrees");
        const double a = deg * kPi / 180;
        const MaterialRecord m = Concrete(nu);
        matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, m);
        const std::vector<double> total = Rotated(c.e1, c.e2, a);
        p.Path(total, {false, false, false}, c.steps);
        std::vector<double> last(3);
        for (size_t k = 0; k < 3; k++) last[k] = total[k] / c.steps;
        if (c.d1 != 0.0 || c.d2 != 0.0) {
          last = Rotated(c.d1, c.d2, a);
          p.Path(last, {false, false, false}, 1);
        }
        const std::vector<double> F = p.DifferenceTangent(last, 1e-9), K = p.Tangent();
        const std::vector<double> D = UpdateDerivative(m, nu, p.Record<NLMM211_HD>());
        for (int i = 0; i < 3; i++)
          for (int j = 0; j < 3; j++) {
            const size_t k = static_cast<size_t>(3 * i + j);
            EXPECT_NEAR(D[k], F[k], 1e-4 * 30000) << i << j;
            EXPECT_NEAR(K[k], K[static_cast<size_t>(3 * j + i)], 1e-9 * 30000) << i << j;  // symmetric
            if (!c.falls) {
              EXPECT_NEAR(K[k], D[k], 1e-9 * 30000) << i << j;
            }
          }
        // A falling branch: the derivative has a negative principal slope, the stiffness
        // keeps its diagonal positive.
        const NLMM211_HD& r = p.Record<NLMM211_HD>();
        const double lowest = std::min(r.RealA[1], r.RealA[2]);
        if (c.falls) {
          EXPECT_LT(lowest, 0.0);
        } else {
          EXPECT_GT(lowest, 0.0);
        }
        for (size_t k : {0, 4, 8}) EXPECT_GT(K[k], 0.0);
      }
}

// The derivative of the update along cyclic and turning paths, state by state: a crack
// unloaded and reloaded (rule 81), closed into compression, a second crack across the
// first, shear on an open crack and the axes turning with it, compression on the curve to
// the peak, past it and unloaded from there. Each path is a list of legs in the crack's
// axes (e1, e2, gamma), each taken in equal steps; the last step of the last leg is
// differenced from the record before it. The matrix with the falling branches kept is the
// central difference; where no branch falls the stiffness is that matrix itself.
TEST(PlaneCyclicConcrete, TangentAlongCyclicAndTurningPaths) {
  struct Leg {
    double e1, e2, g;
    int steps;
  };
  const struct {
    const char* state;
    std::vector<Leg> legs;
    bool falls;
  } cases[] = {
      {"reloading", {{8e-4, -1e-4, 0, 4}, {-4e-4, 0, 0, 2}, {1e-4, 0, 0, 1}}, false},
      {"closed crack in compression", {{8e-4, -1e-4, 0, 4}, {-1.1e-3, 0, 0, 6}, {-1e-4, 0, 0, 1}}, false},
      {"second crack", {{8e-4, -1e-4, 0, 4}, {0, 5e-4, 0, 4}, {1e-4, 1e-4, 0, 1}}, true},
      {"shear on an open crack", {{8e-4, -1e-4, 0, 4}, {0, 0, 2e-4, 1}}, true},
      {"turning axes", {{8e-4, -1e-4, 0, 4}, {0, 0, 4e-4, 4}, {0, 0, 1e-4, 1}}, true},
      {"compression to the peak", {{-1e-4, -1.2e-3, 0, 4}, {0, -2e-4, 0, 1}}, false},
      {"compression past the peak", {{0, -3e-3, 0, 6}, {0, -2e-4, 0, 1}}, true},
      {"unloading past the peak", {{0, -3e-3, 0, 6}, {0, 5e-4, 0, 1}}, true},
  };
  for (const auto& c : cases)
    for (double nu : {0.0, 0.2})
      for (double deg : {0.0, 30.0}) {
        SCOPED_TRACE(testing::Message() << c.state << ", nu " << nu << ", " << deg << " degrees");
        const double a = deg * kPi / 180, cs = std::cos(a), sn = std::sin(a);
        const MaterialRecord m = Concrete(nu);
        matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, m);
        std::vector<double> last;
        for (const Leg& l : c.legs) {
          std::vector<double> t = Rotated(l.e1, l.e2, a);
          t[0] -= sn * cs * l.g;
          t[1] += sn * cs * l.g;
          t[2] += (cs * cs - sn * sn) * l.g;
          p.Path(t, {false, false, false}, l.steps);
          last = t;
          for (double& v : last) v /= l.steps;
        }
        const std::vector<double> F = p.DifferenceTangent(last, 1e-9), K = p.Tangent();
        const std::vector<double> D = UpdateDerivative(m, nu, p.Record<NLMM211_HD>());
        for (size_t k = 0; k < 9; k++) {
          EXPECT_NEAR(D[k], F[k], 1e-4 * 30000) << k;
          if (!c.falls) {
            EXPECT_NEAR(K[k], D[k], 1e-9 * 30000) << k;
          }
        }
        const NLMM211_HD& r = p.Record<NLMM211_HD>();
        EXPECT_EQ(std::min(r.RealA[1], r.RealA[2]) < 0.0, c.falls);
      }
}

// The equivalent strain of a direction is its principal strain with the Poisson strain of
// the other direction's stress taken out, x_i = e_i + nu s_j / E: the stress is
// continuous where a crack forms (the elastic plate's on one side, the crack's on the
// other), a lateral direction free of stress contracts by nu s_1 / E while the crack
// carries stress and by nothing once it has cracked through (nu switched off in the
// cracked pair as the crack loses its stress).
TEST(PlaneCyclicConcrete, PoissonCouplingThroughTheStresses) {
  for (double nu : {0.1, 0.2}) {
    SCOPED_TRACE(nu);
    // Uniaxial stress along x: the lateral strain that keeps sigma_y at 0, step by step.
    matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(nu));
    double prev = 0.0, jump = 0.0, e = 0.0;
    for (int k = 0; k < 400; k++) {
      std::vector<double> de = {2e-6, 0.0, 0.0};
      const std::vector<double> s = p.Step(de, {false, true, true});
      e += 2e-6;
      jump = std::max(jump, std::fabs(s[0] - prev));
      prev = s[0];
      const NLMM211_HD& r = p.Record<NLMM211_HD>();
      const double ex = r.Real3[NLMM211_HD::kTotalStrain][1], ey = r.Real3[NLMM211_HD::kTotalStrain][2];
      EXPECT_NEAR(ex, e, 1e-15);
      EXPECT_NEAR(ey, -nu * s[0] / 30000, 1e-12) << k;
      if (r.State != 0) {
        EXPECT_NEAR(r.Real3[NLMM211_HD::kDirStrain][1], ex, 1e-12);  // no stress across: x1 = e1
      }
    }
    EXPECT_LT(jump, 2e-6 * 30000 * 1.0001);  // no step larger than the elastic one
    EXPECT_LT(prev, 3.0);                    // past the peak
    // Through the crack: no stress, and the lateral direction uncoupled.
    std::vector<double> de = {0.2, 0.0, 0.0};
    const std::vector<double> s = p.Step(de, {false, true, true});
    EXPECT_EQ(s[0], 0.0);
    EXPECT_NEAR(p.Record<NLMM211_HD>().Real3[NLMM211_HD::kTotalStrain][2], 0.0, 1e-15);
  }
}

// Both directions pulled past their strength on a first softening branch steeper than
// E / nu (nu 0.45, G_f 7e-4 just above the least of the band: slope 6.6 E): the sweeps of
// the coupling x_i = e_i + nu s_j(x_j) / E grow by (nu t / E)^2 = 8.8 each, and the pair is
// solved by halving instead. Every step gives a state that meets both equations.
TEST(PlaneCyclicConcrete, PoissonCouplingOfBranchesSteeperThanENu) {
  const double nu = 0.45;
  matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(nu, 7e-4));
  double largest = 0.0;
  for (int k = 0; k < 60; k++) {
    std::vector<double> de = {5e-6, 4.9e-6, 0.0};
    const std::vector<double> s = p.Step(de, {false, false, false});
    const NLMM211_HD& r = p.Record<NLMM211_HD>();
    if (r.State == 0) continue;  // the elastic plate: no directions of its own yet
    const double* e = r.Real2[NLMM211_HD::kPrincipalStrain];
    const double* x = r.Real3[NLMM211_HD::kDirStrain];
    const double* sd = r.Real3[NLMM211_HD::kDirStress];
    const double scale = std::max({std::fabs(x[1]), std::fabs(x[2]), 1e-4});
    EXPECT_NEAR(x[1], e[1] + nu * sd[2] / 30000, 1e-6 * scale) << k;
    EXPECT_NEAR(x[2], e[2] + nu * sd[1] / 30000, 1e-6 * scale) << k;
    for (double v : s) EXPECT_TRUE(std::isfinite(v));
    largest = std::max(largest, x[1]);
  }
  EXPECT_GT(largest, 3e-4);  // past the steep branch
}

// A crack opened along the first axis, then closed while the strain across it grows past
// it: the principal strains cross and the sorted axes turn by 90 degrees, but each
// direction keeps its own history. The direction across never cracked and stays on its
// elastic line, sigma_2 = E e_2 + nu sigma_1 (its equivalent strain e_2 + nu sigma_1 / E),
// the crack keeps its angle and stays on its closing branch, with the axes turned by 0 and 30 degrees
// and a shear of round-off size. At the crossed state the matrix with the falling
// branches kept is the derivative of the update (the shear term of the turning axes
// (s1 - s2) / (2 (e1 - e2)) with e1 < e2), and the stiffness takes that term's magnitude.
TEST(PlaneCyclicConcrete, DirectionsKeepTheirHistoriesAsPrincipalStrainsCross) {
  for (double nu : {0.0, 0.2})
    for (double deg : {0.0, 30.0})
      for (double round : {0.0, 1e-13}) {
        SCOPED_TRACE(testing::Message() << "nu " << nu << ", " << deg << " degrees, shear " << round);
        const double a = deg * kPi / 180;
        const MaterialRecord m = Concrete(nu);
        matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, m);
        p.Path(Rotated(0.0004, 0.00003, a), {false, false, false}, 4);
        std::vector<double> back = Rotated(-0.00038, 0.00005, a);
        back[2] += round;
        const std::vector<double> s = p.Path(back, {false, false, false}, 8);
        const NLMM211_HD& r = p.Record<NLMM211_HD>();
        EXPECT_NEAR(std::remainder(r.Angle - a, kPi), 0.0, 1e-6);
        const double* e = r.Real2[NLMM211_HD::kPrincipalStrain];
        EXPECT_NEAR(e[1], 0.00002, 1e-9);
        EXPECT_NEAR(e[2], 0.00008, 1e-9);
        // The stresses in the crack's axes.
        const double c = std::cos(a), sn = std::sin(a);
        const double s1 = c * c * s[0] + sn * sn * s[1] + 2 * sn * c * s[2];
        const double s2 = sn * sn * s[0] + c * c * s[1] - 2 * sn * c * s[2];
        EXPECT_GE(s1, -1e-9);
        EXPECT_LT(s1, 0.5 * 30000 * 0.00002);  // on the crack's branch, below the elastic line
        EXPECT_NEAR(s2, 30000 * 0.00008 + nu * s1, 1e-6);

        const std::vector<double> last = {back[0] / 8, back[1] / 8, back[2] / 8};
        const std::vector<double> F = p.DifferenceTangent(last, 1e-9), K = p.Tangent();
        const std::vector<double> D = UpdateDerivative(m, nu, r);
        for (int i = 0; i < 3; i++)
          for (int j = 0; j < 3; j++) {
            EXPECT_NEAR(D[static_cast<size_t>(3 * i + j)], F[static_cast<size_t>(3 * i + j)], 1e-4 * 30000) << i << j;
            EXPECT_NEAR(K[static_cast<size_t>(3 * i + j)], K[static_cast<size_t>(3 * j + i)], 1e-9 * 30000);
          }
        // The shear term of the crossed pair in the stiffness: |s1 - s2| / (2 |e1 - e2|).
        const double q = 0.5 * std::fabs(s1 - s2) / (e[2] - e[1]);
        if (a == 0.0) {
          EXPECT_NEAR(K[8], q, 1e-6 * q);
        }
        for (size_t k : {0, 4, 8}) EXPECT_GT(K[k], 0.0);
      }
}

// Equal principal strains (no shear stress) and a zero principal strain (the elastic
// diagonal term) give finite numbers.
TEST(PlaneCyclicConcrete, EqualAndZeroPrincipalStrains) {
  {
    matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(0.2));
    const std::vector<double> s = p.Path({-0.001, -0.001, 0}, {false, false, false}, 2);
    EXPECT_NEAR(s[0], s[1], 1e-12);
    EXPECT_EQ(s[2], 0.0);
    EXPECT_LT(s[0], -10.0);
    const std::vector<double> D = p.Tangent();
    for (double d : D) EXPECT_TRUE(std::isfinite(d));
    EXPECT_NEAR(D[8], 30000 / (1 - 0.04) * 0.4, 1e-6);  // the elastic shear term
  }
  {
    matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(0.0));
    const std::vector<double> s = p.Path({0, -0.001, 0}, {false, false, false}, 2);
    EXPECT_EQ(p.Record<NLMM211_HD>().Real2[NLMM211_HD::kPrincipalStrain][1], 0.0);
    const std::vector<double> D = p.Tangent();
    for (double d : D) EXPECT_TRUE(std::isfinite(d));
    EXPECT_NEAR(D[0], 30000, 1e-9);
    EXPECT_LT(s[1], -10.0);
  }
}

// Uniaxial tension through the trilinear softening to full cracking: the work per volume
// is G_f / h, the strength is f_t, nothing is carried past eps_u; the model data are not
// written.
TEST(PlaneCyclicConcrete, TensionSofteningSpendsTheFractureEnergy) {
  const MaterialRecord m = Concrete(0.0);
  matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, m);
  double top = 0.0;
  for (int k = 0; k < 800; k++) top = std::max(top, p.Path({0.0001, 0, 0}, {false, false, false}, 1)[0]);
  EXPECT_NEAR(top, 3.0, 1e-9);
  EXPECT_NEAR(p.Work(), 0.05, 0.0005);
  EXPECT_EQ(p.Path({0.001, 0, 0}, {false, false, false}, 1)[0], 0.0);
  const NLMM211_HD& r = p.Record<NLMM211_HD>();
  EXPECT_EQ(r.IntB[1], 1);
  EXPECT_EQ(r.IntC[1], 6);
  EXPECT_NEAR(p.Tangent()[0], 1e-6 * 30000.0, 1e-14);  // a floor of E, in any units
  const MaterialRecord fresh = Concrete(0.0);
  EXPECT_EQ(std::memcmp(m.Value, fresh.Value, sizeof m.Value), 0);
  EXPECT_NEAR(CalcUltCrNormalStrainTrilinear_NLMM211(-3, 30000, 0.05, 1, 0.1, 0.5, 0.4, 0.2),
              -(1.5 / 30000 + 2 * 0.05 / 3) / 0.48, 1e-15);
}

// Compression to the peak and past it along the envelope, unloading, a crack opened and
// closed again, reloading: the stress never passes f_c or f_t, and after the crack
// closes compression is carried again.
TEST(PlaneCyclicConcrete, CyclicUniaxialLoop) {
  matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(0.0));
  double e = 0.0, lo = 0.0, hi = 0.0;
  auto to = [&](double target, int steps) {
    double s = 0;
    for (int k = 0; k < steps; k++) {
      const double de = (target - e) / (steps - k);
      s = p.Path({de, 0, 0}, {false, false, false}, 1)[0];
      e += de;
      lo = std::min(lo, s);
      hi = std::max(hi, s);
      EXPECT_TRUE(std::isfinite(s));
    }
    return s;
  };
  EXPECT_NEAR(to(-0.002, 20), -30.0, 1e-6);
  EXPECT_NEAR(to(-0.003, 10), -30 * 0.821804, 1e-4);
  const double unloaded = to(-0.0015, 10);
  EXPECT_GT(unloaded, -30 * 0.821804);
  to(0.0005, 20);
  to(-0.001, 20);
  const double back = to(-0.0035, 30);
  EXPECT_LT(back, -5.0);
  EXPECT_GE(lo, -30.0 - 1e-9);
  EXPECT_LE(hi, 3.0 + 1e-9);
}

// Partial loops on the falling branches, in tension past the peak and in compression past
// f_c: short unloadings and reloadings in small steps never change the stress faster than a
// few times E allows. A reversal in rule 81 past the tension unloading point moves that
// point toward the return strain by a share of the way only; left behind the reversal, it
// had the next reloading past it already, on the envelope at once: the stress rose by 3 %
// of f_t at no strain (a beam's cracked points then swung between that step and their
// unloading branch from one iteration to the next, and its run stopped).
TEST(PlaneCyclicConcrete, PartialLoopsOnTheFallingBranchesStayContinuous) {
  matdriver::ExpectContinuousPartialLoops(30000, [] {
    auto p = std::make_shared<matdriver::ContinuumPoint>(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(0.0));
    return [p](double de) { return p->Path({de, 0, 0}, {false, false, false}, 1)[0]; };
  });
}

// A direction that reloads past its unloading point (rule 7 or 8), turns back and turns
// again before it is back at that point: its reloading starts from where it turned. The
// plane rules once took the second half of the partial loop at once, aimed from the
// unloading point it had already passed: the stress rose by up to 15 % of f_t at no strain,
// and a slab's cracked points swung across such a step from one iteration to the next for good.
TEST(PlaneCyclicConcrete, TurnsBeyondTheUnloadingPointStayContinuous) {
  const std::vector<double> paths[] = {{0.0003, -0.0002, 0.00032, 0.00031, 0.00034},
                                       {0.0015, 0.0003, 0.0025, 0.0024, 0.0026},
                                       {-0.003, -0.0012, -0.0031, -0.00304, -0.0032}};
  for (const auto& corners : paths) {
    SCOPED_TRACE(testing::Message() << "to " << corners.back());
    matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(0.0));
    double e = 0.0, s = 0.0;
    for (double to : corners) {
      const double from = e;
      for (int i = 1; i <= 40; i++) {
        const double next = from + (to - from) * i / 40, de = next - e;
        const double sNext = p.Path({de, 0, 0}, {false, false, false}, 1)[0];
        EXPECT_LE(std::fabs(sNext - s), 6 * 30000 * std::fabs(de) + 1e-9) << "at " << next << " after " << e;
        e = next;
        s = sNext;
      }
    }
  }
}

// A direction that unloads and reloads about the end of its tension softening (a crack
// of 0.00288 at the band's end) turns back anywhere on the way: the stress it turns back
// with is the stress of the turn, within a few E of a strain of 1e-9 either side. (A
// reversal of a reloading moves the tension unloading point on along the envelope; past
// the end of the softening, where the envelope carries nothing, no point of it lay below
// the reloading stress, and the unloading began at a plastic strain behind the turn: the
// stress fell to nil at no strain. A beam's cracked points swung between the two from one
// iterate to the next, at every damping of its relaxation.) So does one that unloads and
// reloads about the falling branch of compression: a turn of its partial reloading once put
// the unloading point just ahead of the turn on the envelope, 0.04 MPa above the turn's
// stress, and the next partial reloading climbed to it at 30 times E (a deep beam's points
// swung across that past its peak).
TEST(PlaneCyclicConcrete, TurnsAboutTheEndOfTheSofteningStayContinuous) {
  struct Walks {
    const char* what;
    double Gf, firstFrom, firstSpan, lo, hi, reach;
    unsigned long long seed;
  };
  for (const Walks w : {Walks{"tension", 0.002, 0.0015, 0.0015, 0.0, 0.004, 0.0012, 99},
                        Walks{"compression", 0.05, -0.002, -0.003, -0.006, 0.0, 0.0012, 5}}) {
    SCOPED_TRACE(w.what);
    const std::function<double()> uniform = matdriver::Uniform(w.seed);
    int jumps = 0;
    for (int walk = 0; walk < 200 && jumps < 3; walk++) {
      matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(0.0, w.Gf));
      double e = 0.0;
      for (int leg = 0; leg < 40 && jumps < 3; leg++) {
        const double to = leg == 0 ? w.firstFrom + w.firstSpan * uniform()
                                   : std::clamp(e + (uniform() - 0.55) * w.reach, w.lo, w.hi);
        for (int i = 0; i < 10; i++) p.Path({(to - e) / 10, 0, 0}, {false, false, false}, 1);
        e = to;
        // Unloaded 1e-9 from the turn, the trials 1e-9 further back and 1e-9 past the turn
        // (a reloading past a small unloading, as the iterates take it).
        p.Path({1e-9, 0, 0}, {false, false, false}, 1);
        const double ahead = p.TrialStress({1e-9, 0, 0})[0], back = p.TrialStress({-2e-9, 0, 0})[0];
        if (std::fabs(ahead - back) > 6 * 30000 * 3e-9 + 1e-12 && ++jumps)
          ADD_FAILURE() << "walk " << walk << " leg " << leg << " at " << e << ": " << back << " behind, " << ahead
                        << " ahead";
        e += 1e-9;
      }
    }
  }
}

// Principal strains a few 1e-9 apart whose directions carry different stresses (one
// unloaded from compression, the other on its elastic line): the axes of such strains turn
// with the round-off of the shear, and the stress turned with them by (s1 - s2) times the
// angle, up to the whole difference for a shear of 1e-9 (a beam's points beside its crushed
// zone swung across that from one iterate to the next, and its path stopped). Probed about
// the crossing in every direction of the strain, the stress moves by some tens of E times the
// probe at most; strains apart keep the stresses of their directions.
TEST(PlaneCyclicConcrete, NearlyEqualStrainsOfDifferentHistoriesTurnWithoutAJump) {
  for (double nu : {0.0, 0.2}) {
    SCOPED_TRACE(testing::Message() << "nu " << nu);
    matdriver::ContinuumPoint p(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(nu));
    const double e = -4.2e-5;
    p.Path({-0.0018, 0, 0}, {false, false, false}, 20);
    p.Path({0.0018 + e, e, 0}, {false, false, false}, 20);
    // A step of nothing: the trials below start from the state reached.
    p.Path({0, 0, 0}, {false, false, false}, 1);
    const double* dir = p.Record<NLMM211_HD>().Real3[NLMM211_HD::kDirStress];
    const double apartBy = std::fabs(dir[1] - dir[2]);
    ASSERT_GT(apartBy, 0.3);  // different histories at equal strains
    const double probe = 1e-9;
    std::vector<std::vector<double>> trials;
    for (int i = -2; i <= 2; i++)
      for (int j = -2; j <= 2; j++)
        for (int k = -2; k <= 2; k++) trials.push_back({i * probe, j * probe, k * probe});
    std::vector<std::vector<double>> stresses;
    for (const auto& d : trials) stresses.push_back(p.TrialStress(d));
    double worst = 0.0;
    for (size_t a = 0; a < trials.size(); a++)
      for (size_t b = 0; b < a; b++) {
        double de = 0.0, ds = 0.0;
        for (int c = 0; c < 3; c++) {
          de += std::pow(trials[a][c] - trials[b][c], 2);
          ds += std::pow(stresses[a][c] - stresses[b][c], 2);
        }
        worst = std::fmax(worst, std::sqrt(ds / de));
      }
    EXPECT_LT(worst, 40 * 30000.0);  // turned freely: 4e4 E, 0.6 MPa for a shear of 1e-9
    // 1e-5 apart the directions carry their own stresses again.
    const std::vector<double> apart = p.TrialStress({-1e-5, 0, 0});
    EXPECT_GT(std::fabs(apart[0] - apart[1]), 0.5 * apartBy);
    EXPECT_NEAR(apart[2], 0.0, 1e-12);
  }
}

// The share of its softening branch a step took from a direction, read from the records at
// the step's start and end as the jump guard reads them (nu 0). A direction that passes
// f_t / E or eps_c on its envelope loses what it had of its strength; one that passes them
// on an unloading or reloading rule (back toward compression after a tension excursion, its
// stress near nil; reloading in compression below the envelope) passes no peak and loses
// only the stress it carried. The guard used to take the whole strength from both.
TEST(PlaneCyclicConcrete, StepSpanCountsOnlyPeaksPassedOnAnEnvelope) {
  const MaterialRecord m = Concrete(0.0);
  using enum NLMM211_HD::Real3Row;
  struct Case {
    int rule;
    double xb, sb, xa, sa, span;
  };
  for (const Case& c : {Case{2, 9.9e-5, 2.97, 1.2e-4, 2.4, 0.2}, Case{10, 9.9e-5, -0.00155, 1.012e-4, -0.00128, 0.0},
                        Case{1, -0.0019, -29.9, -0.0025, -28.5, 0.05}, Case{7, -0.0019, -10.0, -0.0021, -12.0, 0.0}}) {
    SCOPED_TRACE(testing::Message() << "rule " << c.rule);
    NLMM211_HD current[2] = {}, converged[2] = {};
    for (NLMM211_HD* r : {&current[1], &converged[1]}) {
      r->State = 1;
      r->Started = 1;
      r->IntA[1] = c.rule;
      r->IntA[2] = 1;
    }
    converged[1].Real3[kDirStrain][1] = c.xb;
    converged[1].Real3[kDirStress][1] = c.sb;
    current[1].Real3[kDirStrain][1] = c.xa;
    current[1].Real3[kDirStress][1] = c.sa;
    NLMM_HD hd{};
    hd.PathBehavior = 1;
    hd.Entry[2 * NlmmSlotOfCode(MAT_NLMM211)] = current;
    hd.Entry[2 * NlmmSlotOfCode(MAT_NLMM211) + 1] = converged;
    EXPECT_NEAR(SofteningSpanOfStep(MAT_NLMM211, m, &hd, 1), c.span, 1e-12);
  }
}

// The strain limit names the plane law; a stored rule 11 (no partial loops here) and a
// zero band width are impossible states.
TEST(PlaneCyclicConcreteDeathTest, StrainLimitAndImpossibleStates) {
  const MaterialRecord m = Concrete(0.0);
  auto fresh = [] {
    NLMM211_HD r{};
    r.IntA[1] = r.IntA[2] = 1;
    r.Real2[NLMM211_HD::kCharLength][1] = r.Real2[NLMM211_HD::kCharLength][2] = 1.0;
    return r;
  };
  double s, t;
  NLMM211_HD r = fresh();
  EXPECT_EXIT(CalcStress_0_NLMM211(kAt, m, 1, r, -0.2321, &s, &t), testing::ExitedWithCode(1),
              "Sampling point: 1\n   -> Nonlinear material model: _NLMM211\n(.|\n)*The equivalent strain -0.2321 of "
              "principal direction 1(.|\n)*Apply the load in smaller steps");
  r = fresh();
  r.IntA[2] = 11;
  EXPECT_DEATH(CalcStress_0_NLMM211(kAt, m, 2, r, 0.001, &s, &t), "INTERNAL ERROR");
  EXPECT_DEATH(CalcStress_0_NLMM211(kAt, m, 3, r, 0.001, &s, &t), "INTERNAL ERROR");
  // A band of no length at the point (an element of no area) and one that leaves no
  // finite ultimate crack strain are stopped in words.
  for (double h : {0.0, 1e-320}) {
    r = fresh();
    r.Real2[NLMM211_HD::kCharLength][1] = h;
    EXPECT_EXIT(CalcStress_0_NLMM211(kAt, m, 1, r, 0.001, &s, &t), testing::ExitedWithCode(1),
                "_NLMM211\n(.|\n)*The crack band (.|\n)*equivalent strain 0.001 reached(.|\n)*check the band");
  }
}

// Softening data checked when the record is read: a tensile strength and a band below
// 1e-8 still give a finite ultimate crack strain and pass; one too small for the
// numbers, and break points that enclose no area (strain ratios of 0), are refused in words.
TEST(PlaneCyclicConcreteDeathTest, SofteningDataRefusedInWords) {
  auto record = [](double ft, double band, double xi1, double alpha1, double xi2, double alpha2) {
    return matdriver::RecordWithInts(
        {2.4e-9, 1e-5, 0.2, 30000, 0.002, 30, 0.01, ft, xi1, alpha1, xi2, alpha2, 0.05, 1, band}, {14});
  };
  CheckParameters_NLMM211(record(-1e-9, 1e-9, 0.1, 0.5, 0.4, 0.2), "<NLMM211>", 1);
  EXPECT_NEAR(CalcUltCrNormalStrainTrilinear_NLMM211(-1e-9, 30000, 0.05, 1e-9, 0.1, 0.5, 0.4, 0.2),
              -(0.5e-9 / 30000 + 0.1 / 1e-18) / 0.48, 1e-15 * 1e17 / 0.48);
  EXPECT_EXIT(CheckParameters_NLMM211(record(-5e-324, 1.0, 0.1, 0.5, 0.4, 0.2), "<NLMM211>", 2),
              testing::ExitedWithCode(1), "<NLMM211>(.|\n)*no finite ultimate crack strain");
  EXPECT_EXIT(CheckParameters_NLMM211(record(-3, 1e-320, 0.1, 0.5, 0.4, 0.2), "<NLMM211>", 2),
              testing::ExitedWithCode(1), "no finite ultimate crack strain");
  EXPECT_EXIT(CheckParameters_NLMM211(record(-3, 1.0, 0.0, 0.0, 0.0, 0.0), "<NLMM211>", 3),
              testing::ExitedWithCode(1), "the strain ratios must increase strictly between 0 and 1 \\(ratio 1: 0\\)");
}

// The stress the geometric stiffness reads back from the record, of a plane point and of
// a shell layer, is the stress of the last update: the concrete elastic, cracked in a
// turned direction, crushed and reloaded; the bars at 30 degrees elastic, yielded and
// reversed (their bar stress along (c^2, s^2, s c)).
TEST(PlaneRecordStress, RecordHoldsTheStressOfTheLastUpdate) {
  struct Case {
    int code;
    MaterialRecord m;
    std::vector<std::vector<double>> path;  // strain increments, one step each
  };
  const std::vector<Case> cases = {
      {MAT_NLMM211, Concrete(0.2), {{2e-5, -1e-5, 1e-5}}},
      {MAT_NLMM211, Concrete(0.2), {Rotated(2e-4, -1e-4, 0.4), Rotated(2e-4, 0.0, 0.5)}},
      {MAT_NLMM211, Concrete(0.0), {{-0.001, 0, 0}, {-0.0015, 0, 0.0002}, {0.001, 0, 0}}},
      {MAT_NLMM145, Bars(30), {{0.0005, 0.0002, 0.0001}}},
      {MAT_NLMM145, Bars(30), {{0.004, 0.001, 0.002}, {-0.003, 0.0, -0.001}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " after " << c.path.size() << " steps");
    matdriver::ContinuumPoint p(c.code, _PLANE_STRESS_QUAD, c.m);
    std::vector<double> s;
    for (const std::vector<double>& d : c.path) s = p.Path(d, {false, false, false}, 1);
    double size = 0.0;
    for (double x : s) size = std::max(size, std::fabs(x));
    EXPECT_GT(size, 0.1);
    const std::vector<double> plane = p.RecordStress(false), layer = p.RecordStress(true);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(plane[i], s[i]) << i;
      EXPECT_EQ(layer[i], s[i]) << i;
    }
    if (c.code == MAT_NLMM145) {
      const double bar = p.Record<NLMM145_HD>().Value[NLMM145_HD::kStress];
      EXPECT_NEAR(s[0], bar * 0.75, 1e-12 * std::fabs(bar));
      EXPECT_NEAR(s[1], bar * 0.25, 1e-12 * std::fabs(bar));
      EXPECT_NEAR(s[2], bar * std::sqrt(3.0) / 4.0, 1e-12 * std::fabs(bar));
    }
  }
}
// Random strain histories over the whole range, deep into tension and past twice the
// compression peak strain: short turns near the strain reached and long moves across it,
// each in 40 steps. The stress never changes faster than a few times E allows. (Turned
// back below the compression unloading point after reloading past it, the direction
// once rose to the envelope within 8e-6 of strain; turned twice beyond its tension
// unloading point, it stepped up by 15 % of f_t at once.)
TEST(PlaneCyclicConcrete, WideRandomHistoriesStayContinuous) {
  matdriver::ExpectContinuousWideHistories(30000, [] {
    auto p = std::make_shared<matdriver::ContinuumPoint>(MAT_NLMM211, _PLANE_STRESS_QUAD, Concrete(0.0));
    return [p](double de) { return p->Path({de, 0, 0}, {false, false, false}, 1)[0]; };
  });
}
