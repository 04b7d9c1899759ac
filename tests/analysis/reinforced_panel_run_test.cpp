// Reinforced-concrete panels of plane-stress quadrilaterals with the plane cyclic
// concrete _NLMM211 and the smeared bars _NLMM145: a square crushed to its strength and
// past its peak, pulled through the fracture energy of its crack, a tie whose concrete
// cracks through and leaves the bars on their skeleton, and a panel sheared back and
// forth that restarts to the uninterrupted run; the tie in a geometrically nonlinear run.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crack_bars.h"
#include "element_models.h"
#include "linear_model.h"
#include "model/material.h"
#include "model/mesh.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"
#include "support/result_readers.h"

namespace tw = testmodel;
using linmodel::Job;
using nonlinrun::kSolvers;
using nonlinrun::Solver;

namespace {

// E 30000, nu 0, eps_c 0.002, f_c 30, eps_cr 0.01, f_t -3, trilinear (0.1, 0.5), (0.4, 0.2),
// G_f, band h = 1 (length mode 1).
tw::Rec Concrete(double Gf) {
  return tw::Rec()
      .S("concrete")
      .Ds({2.4e-9, 1e-5, 0.0, 30000, 0.002, 30, 0.01, -3, 0.1, 0.5, 0.4, 0.2, Gf})
      .I(1)
      .D(1.0);
}
// E 200000, Esh 5000, eps_y 0.002, fy 400, eps_sh 0.02, eps_u 0.1, fu 600; bars at theta.
tw::Rec Bars(double theta) {
  return tw::Rec().S("bars").Ds({7.85e-9, 1.2e-5, 200000, 5000, 0.002, 400, 0.02, 0, 0.1, 600, theta});
}

void Combinations(Job& j, const std::vector<double>& f) {
  nonlinrun::Factors(j.model, f);
  nonlinrun::Iterate(j.model.main, 1e-8, 200);
}

// The bars' skeleton before hardening (E 200000, fy 400): the stress at the strain eps.
double BarStress(double eps) {
  const double x = 200000 * eps / 400;
  return 400 * x / std::pow(1 + std::pow(x, 10), 0.1);
}

// Square 1 x 1, t = 1: left edge u2 = 0, bottom edge u3 = 0, right edge u2 = factor;
// with bars (at theta) a second element of thickness 0.01 on the same nodes.
Job Square(double Gf, bool bars, double theta = 0) {
  Job j;
  j.model.main.title = "reinforced square";
  tw::AddRecord(j.model, "<NLMM211>", Concrete(Gf));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 1.0));
  const tw::Rec steel = Bars(theta);
  linmodel::AddConcreteSquare(j, 1.0, {"011000", "011000", "010000", "010000"}, bars ? &steel : nullptr, 0.01);
  j.model.loadCases = {linmodel::ElementLoads(
      {}, {}, {}, {}, {0, 0, 0}, {tw::PrescribedDisplacement(2, 2, 1.0), tw::PrescribedDisplacement(3, 2, 1.0)})};
  return j;
}

class PanelRun : public nonlinrun::RunFixture {};

// Force on the right edge: the reactions of its prescribed u2.
double EdgeForce(const resultfile::DisplReactRecord& r, const Job& j) {
  return r.react.at(static_cast<size_t>(j.layout.Presc(2, 2))) + r.react.at(static_cast<size_t>(j.layout.Presc(3, 2)));
}

std::vector<double> Ramp(double to, int n) {
  std::vector<double> f;
  for (int k = 1; k <= n; k++) f.push_back(to * k / n);
  return f;
}

// The tie of the square with bars of ratio rho, pulled by forces on its right edge to 3.5
// in 35 steps.
Job TieByForces(double rho, double Gf = 0.003) {
  Job j;
  j.model.main.title = "tie pulled by forces";
  tw::AddRecord(j.model, "<NLMM211>", Concrete(Gf));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 1.0));
  const tw::Rec steel = Bars(0);
  linmodel::AddConcreteSquare(j, 1.0, {"011000", "001000", "000000", "010000"}, &steel, rho);
  j.model.loadCases = {linmodel::ElementLoads({tw::PointLoad(2, {0, 0.5, 0, 0, 0, 0}),
                                               tw::PointLoad(3, {0, 0.5, 0, 0, 0, 0})})};
  Combinations(j, Ramp(3.5, 35));
  j.model.main.maxIterations = 30;
  return j;
}

}  // namespace

// Shortening: f_c t w at eps_c, the envelope y(1.5) f_c at 1.5 eps_c.
TEST_F(PanelRun, SquareCrushesAlongTheEnvelope) {
  std::vector<double> f = Ramp(-0.002, 20);
  for (double x : Ramp(-0.001, 10)) f.push_back(-0.002 + x);
  for (const Solver& s : kSolvers) {
    Job j = Square(0.05, false);
    Combinations(j, f);
    const resultfile::DisplReactFile dr = Run(j, s, "crush");
    ASSERT_EQ(dr.records.size(), f.size());
    EXPECT_NEAR(EdgeForce(dr.records[19], j), -30.0, 1e-6);
    EXPECT_NEAR(EdgeForce(dr.records.back(), j), -30 * 0.821804, 1e-4);
  }
}

// Tension past eps_u = 0.069549: the work of the edge force is G_f t w.
TEST_F(PanelRun, CrackSpendsTheFractureEnergy) {
  const std::vector<double> f = Ramp(0.075, 750);
  for (const Solver& s : kSolvers) {
    Job j = Square(0.05, false);
    Combinations(j, f);
    const resultfile::DisplReactFile dr = Run(j, s, "crack");
    ASSERT_EQ(dr.records.size(), f.size());
    double work = 0.0, last = 0.0, top = 0.0;
    for (size_t k = 0; k < f.size(); k++) {
      const double F = EdgeForce(dr.records[k], j);
      work += 0.5 * (F + last) * (f[k] - (k == 0 ? 0.0 : f[k - 1]));
      last = F;
      top = std::max(top, F);
    }
    EXPECT_NEAR(top, 3.0, 1e-6);
    EXPECT_NEAR(work, 0.05, 0.0005);
    EXPECT_NEAR(last, 0.0, 1e-9);
  }
}

// A tie: the concrete (G_f 0.003, eps_u 0.0042708) cracks through by eps = 0.005 and
// the bars carry A_s fy on their skeleton.
TEST_F(PanelRun, TieLeavesTheBarsOnTheirSkeleton) {
  const std::vector<double> f = Ramp(0.005, 50);
  for (const Solver& s : kSolvers) {
    Job j = Square(0.003, true);
    Combinations(j, f);
    const resultfile::DisplReactFile dr = Run(j, s, "tie");
    ASSERT_EQ(dr.records.size(), f.size());
    EXPECT_NEAR(EdgeForce(dr.records.back(), j), 0.01 * BarStress(0.005), 1e-6);
    // At the cracking strain both still work elastically: E_c t eps + E_s t_s eps.
    EXPECT_NEAR(EdgeForce(dr.records[0], j), 0.0001 * (30000 * 1.0 + 200000 * 0.01), 1e-3);
  }
}

// The tie pulled by forces on its right edge: at cracking (3 + 0.2 of the bars) the force
// falls while the bars take over, and they carry more later (A_s fy = 4). Under load
// control the path has a local limit point there that no smaller step passes: the
// structure snaps through to the state past the crack that carries the same load, and the
// run says so, naming the peak of the load-controlled path and the displacement control
// that passes the states between, neither a collapse nor the size of the step. The tie
// then carries every load to 3.5 at the strain where the same tie pulled by its edge's
// displacement carries 3.5.
TEST_F(PanelRun, TiePulledByForcesSnapsThroughTheLocalLimitOfCrackingInItsWords) {
  const Job j = TieByForces(0.01);
  ChildResult r;
  const resultfile::DisplReactFile dr = Run(j, kSolvers[0], "forced", &r);
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(dr.records.size(), 35u);  // 3.2 is the peak at cracking
  for (const char* words : {"a limit point of its load-controlled path, a peak of the\nload (where concrete cracks, or "
                            "a part snaps through).\nThe structure snaps through there",
                            "A displacement control (or ARC_LENGTH)\npasses the states between."})
    EXPECT_NE(r.err.find(words), std::string::npos) << words << "\n" << r.err;
  for (const char* wrong : {"collapse load)", "far too large", "smaller steps.", "snaps back"})
    EXPECT_EQ(r.err.find(wrong), std::string::npos) << wrong << "\n" << r.err;
  const double strain = nonlinrun::U(dr.records.back(), j, 2, 2);
  EXPECT_NEAR(nonlinrun::U(dr.records.back(), j, 3, 2), strain, 1e-9 * strain);
  Job tie = Square(0.003, true);
  Combinations(tie, Ramp(strain, 50));
  const resultfile::DisplReactFile pulled = Run(tie, kSolvers[0], "pulled");
  ASSERT_EQ(pulled.records.size(), 50u);
  EXPECT_NEAR(EdgeForce(pulled.records.back(), tie), 3.5, 1e-6 * 3.5);
}

// The tie of 1 % of bars with a brittle crack (G_f 0.0008: the concrete softens to nothing
// by a strain of about 0.0011): at cracking the bars take the whole load at once and stay
// elastic (A_s f_y = 4). No part of the step passes the crack without crossing its whole
// branch; the structure snaps through to the state of the same load past the crack, some
// 15 times the strain it had (E_c / (rho E_s)), a jump of a cracking member whose bars hold,
// not a collapse. It carries every load to 3.5 on its bars alone, at the strain where
// their skeleton carries 3.5.
TEST_F(PanelRun, TieWithABrittleCrackPulledByForcesSnapsThroughOntoItsElasticBars) {
  const Job j = TieByForces(0.01, 0.0008);
  ChildResult r;
  const resultfile::DisplReactFile dr = Run(j, kSolvers[0], "brittle", &r);
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(dr.records.size(), 35u);
  EXPECT_NE(r.err.find("snaps through"), std::string::npos) << r.err;
  for (const char* wrong : {"falls\nthrough", "collapse load"})
    EXPECT_EQ(r.err.find(wrong), std::string::npos) << wrong << "\n" << r.err;
  EXPECT_NEAR(0.01 * BarStress(nonlinrun::U(dr.records.back(), j, 2, 2)), 3.5, 1e-6);
}

// The same tie with 0.6 % of bars (A_s f_y 2.4, A_s f_u 3.6 under the cracking load 3.2):
// past cracking the bars carry the load only on their hardening, at a strain hundreds of
// times the cracking strain. Under forces that state lies far along the path, where a
// weakly reinforced member has failed: the run refuses it (the push along the softest
// motion reaches it) and stops at the limit point of its load-controlled path with the
// last converged load, never on the hardening bars, naming that peak its collapse.
TEST_F(PanelRun, WeaklyReinforcedTiePulledByForcesFallsThroughAtCracking) {
  const Job j = TieByForces(0.006);
  ChildResult r;
  const resultfile::DisplReactFile dr = Run(j, kSolvers[0], "weak", &r);
  EXPECT_EQ(r.status, 1) << r.err;
  ASSERT_GE(dr.records.size(), 30u);
  EXPECT_LE(dr.records.size(), 32u);
  // The records end before cracking: the strain below twice the cracking strain 1e-4.
  EXPECT_LT(nonlinrun::U(dr.records.back(), j, 2, 2), 2e-4);
  for (const char* words : {"its load-controlled path has a limit\npoint here", "the structure falls\nthrough there",
                            "This peak is the collapse load of the model", "The last converged state lies"})
    EXPECT_NE(r.err.find(words), std::string::npos) << words << "\n" << r.err;
  EXPECT_EQ(r.err.find("or a local one"), std::string::npos) << r.err;
}

// A panel sheared by forces on its corners (890 square, 70 thick, bars of 1.785 % along x
// and 0.713 % along y, the proportions of a Toronto panel) of the fixed cracks of _NLMM141
// with a constant shear retention of 0.2 (f_t 1.5): its crack at 45 degrees carries a
// shear stress along its plane that grows with the load, and the panel carries 7 MPa,
// far past the 4.5 MPa its bars allow a cracked panel (the root of the two directions'
// rho f_y). The run names the first point whose open crack carries 1.5 f_t along its
// plane (at 5.6 MPa), with the remedy, once.
TEST_F(PanelRun, ShearedPanelOfFixedCracksWarnsThatItsRetentionLocksTheCrack) {
  Job j;
  j.model.main.title = "sheared panel of fixed cracks";
  tw::AddRecord(j.model, "<NLMM141>", crackbars::P1(MAT_NLMM141, 1, 1.5, 1, 20000.0, 100.0, 0.2));
  tw::AddRecord(j.model, "<NLMM145>", Bars(0));
  tw::AddRecord(j.model, "<NLMM145>", Bars(90));
  for (double t : {70.0, 0.01785 * 70.0, 0.00713 * 70.0})
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", t));
  const double a = 890.0;
  const std::array<const char*, 4> fix = {"011000", "001000", "000000", "000000"};
  const double corners[4][2] = {{0.0, 0.0}, {a, 0.0}, {a, a}, {0.0, a}};
  std::vector<int> points;
  for (int k = 0; k < 4; k++)
    points.push_back(linmodel::AddPoint2D(j, corners[k][0], corners[k][1], linmodel::kPlaneMask, fix[k]));
  for (int e = 0; e < 3; e++) tw::AddElement(j.model, points);
  j.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, 1, 10, MAT_NLMM141, 1, GEOM_LAM_THICK, 1),
                                            tw::ElementProperty(2, 2, 10, MAT_NLMM145, 1, GEOM_LAM_THICK, 2),
                                            tw::ElementProperty(3, 3, 10, MAT_NLMM145, 2, GEOM_LAM_THICK, 3)};
  // 1 MPa of shear: tau t a on each edge, half at each of its corners; 0.2 MPa a step.
  const double f = 70.0 * a / 2.0;
  j.model.loadCases = {linmodel::ElementLoads({tw::PointLoad(points[0], {0, -f, -f, 0, 0, 0}),
                                               tw::PointLoad(points[1], {0, -f, f, 0, 0, 0}),
                                               tw::PointLoad(points[2], {0, f, f, 0, 0, 0}),
                                               tw::PointLoad(points[3], {0, f, -f, 0, 0, 0})})};
  nonlinrun::Factors(j.model, Ramp(7.0, 35));
  nonlinrun::Iterate(j.model.main, 1e-4, 50);
  ChildResult r;
  Run(j, kSolvers[0], "fixed", &r);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string words = "(_NLMM141): the open crack 1\n(at 45.";
  const size_t at = r.err.find(words);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(words, at + 1), std::string::npos);
  EXPECT_NE(r.err.find("carries a shear stress of ", at), std::string::npos);
  EXPECT_NE(r.err.find("retention of constant share holds its faces together", at), std::string::npos);
  EXPECT_NE(r.err.find("opening (_LINEAR, _QUADRATIC or _CUBIC), or take the rotating cracks", at), std::string::npos);
  // Named past the bars' 4.5 MPa (combination 23) and before the end.
  const int combination = std::atoi(r.err.c_str() + r.err.rfind("Combination ", at) + 12);
  EXPECT_GE(combination, 23);
  EXPECT_LT(combination, 35);
}

// A 2 x 2 panel of concrete and vertical bars sheared back and forth by its top edge,
// stopped after combination 4 and restarted: the same files as the run without a stop.
TEST_F(PanelRun, ShearedPanelRestartGivesTheUninterruptedRun) {
  UseSanitizedProgram();
  Job j;
  j.model.main.title = "sheared panel";
  tw::AddRecord(j.model, "<NLMM211>", Concrete(0.05));
  tw::AddRecord(j.model, "<NLMM145>", Bars(90));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 1.0));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("bars", 0.01));
  int at[3][3];
  for (int J = 0; J <= 2; J++)
    for (int I = 0; I <= 2; I++)
      at[I][J] = linmodel::AddPoint2D(j, 0.5 * I, 0.5 * J, linmodel::kPlaneMask,
                                      J == 0 ? "011000" : (J == 2 ? "010000" : "000000"));
  for (int layer = 0; layer < 2; layer++)
    for (int b = 0; b < 2; b++)
      for (int a = 0; a < 2; a++) tw::AddElement(j.model, {at[a][b], at[a + 1][b], at[a + 1][b + 1], at[a][b + 1]});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 4, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1));
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(5, 8, 10, MAT_NLMM145, 1, GEOM_LAM_THICK, 2));
  std::vector<tw::Rec> top;
  for (int I = 0; I <= 2; I++) top.push_back(tw::PrescribedDisplacement(at[I][2], 2, 1.0));
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, top)};
  Combinations(j, {0.0002, 0.0005, 0.001, 0.0004, -0.0003, -0.001, -0.0004, 0.0006, 0.0015, 0.0});
  j.model.main.tolerance = 1e-6;
  j.model.main.maxIterations = 400;
  // The initial stiffness: the principal directions swap as the shear turns, and the
  // secant matrices of the two sides do not bring Newton's method across.
  j.model.main.iterativeAlgorithm = 2;
  Run(j, kSolvers[0], "fresh");
  Run(j, kSolvers[0], "panel");
  j.model.main.nCombBeforeRestart = 4;
  Run(j, kSolvers[0], "panel");
  ExpectSameFiles("panel", "fresh", {"_dr.bin", "_NLMM211_HD.bin", "_NLMM145_HD.bin"});
}

// The tie with bars at 30 degrees pulled through cracking (eps to 0.0006) in a
// geometrically nonlinear run (total Lagrangian: the bars keep their directions in the
// initial axes, and the updated description refuses them): the strains being small, the
// edge force follows the materially nonlinear run within 1e-3 of its largest value; the
// run stopped after combination 8 and restarted writes the files of the run without a stop.
TEST_F(PanelRun, GeometricTieFollowsTheMaterialRun) {
  const std::vector<double> f = Ramp(0.0006, 24);
  Job m = Square(0.05, true, 30);
  Combinations(m, f);
  const resultfile::DisplReactFile ref = Run(m, kSolvers[0], "material");
  ASSERT_EQ(ref.records.size(), f.size());
  double top = 0.0;
  for (const auto& r : ref.records) top = std::max(top, std::fabs(EdgeForce(r, m)));
  EXPECT_GT(top, 3.0);
  for (int kinematic : {1, 2})
    for (const Solver& s : kSolvers) {
      SCOPED_TRACE(testing::Message() << "kinematic " << kinematic << " solver " << s.algorithm);
      Job g = m;
      g.model.main.geomNonlinear = 1;
      g.model.main.kinematicDescription = kinematic;
      if (kinematic == 2) {
        const ChildResult refused = Start(g, s, "geometric");
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("choose _TOTAL_LAGRANGIAN"), std::string::npos) << refused.err;
        continue;
      }
      const resultfile::DisplReactFile dr = Run(g, s, "geometric");
      ASSERT_EQ(dr.records.size(), f.size());
      for (size_t k = 0; k < f.size(); k++)
        EXPECT_NEAR(EdgeForce(dr.records[k], g), EdgeForce(ref.records[k], m), 1e-3 * top) << f[k];
    }
  Job g = m;
  g.model.main.geomNonlinear = 1;
  g.model.main.kinematicDescription = 1;
  ExpectRestartGivesTheUninterruptedRun(g, kSolvers[0], 8, {"_dr.bin", "_if.bin", "_NLMM211_HD.bin", "_NLMM145_HD.bin"});
}
