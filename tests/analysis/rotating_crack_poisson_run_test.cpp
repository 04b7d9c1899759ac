// Rotating cracks of the plane cyclic concrete _NLMM211 with Poisson's ratio on the paths
// an engineer takes: a bar pulled with its lateral side free, a reinforced tie, 2 x 2
// panels in tension-compression and in biaxial tension, and layered Mindlin strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "element_models.h"
#include "linear_model.h"
#include "model/material.h"
#include "model/mesh.h"
#include "numcore/fault_probe.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"
#include "support/result_readers.h"

namespace tw = testmodel;
using linmodel::Job;
using nonlinrun::Reaction;

namespace {

// E 30000, eps_c 0.002, f_c 30, eps_cr 0.01, f_t 2.97 unless given, trilinear (0.2, 0.5),
// (0.5, 0.2), G_f 0.1, a constant band.
tw::Rec Concrete(double nu, double band, double ft = 2.97, const std::string& name = "concrete") {
  return tw::Rec()
      .S(name)
      .Ds({0.0, 0.0, nu, 30000, 0.002, 30, 0.01, -ft, 0.2, 0.5, 0.5, 0.2, 0.1})
      .I(1)
      .D(band);
}

// Square 100 x 100, t 100, pulled along x2 by its top edge; the bottom edge held along x2,
// the left edge along x1: the right side is free to contract. With bars, a smeared layer of
// _NLMM145 along x2 (rho 1 %: t 1) on the same points.
Job Bar(double nu, bool bars) {
  Job j;
  j.model.main.title = "concrete bar";
  tw::AddRecord(j.model, "<NLMM211>", Concrete(nu, 100.0));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 100.0));
  const tw::Rec steel = tw::Rec().S("bars").Ds({0.0, 0.0, 200000, 5000, 0.002, 400, 0.02, 0, 0.1, 600, 90.0});
  linmodel::AddConcreteSquare(j, 100.0, {"011000", "001000", "001000", "011000"}, bars ? &steel : nullptr, 1.0);
  j.model.loadCases = {linmodel::ElementLoads(
      {}, {}, {}, {}, {0, 0, 0}, {tw::PrescribedDisplacement(3, 3, 1.0), tw::PrescribedDisplacement(4, 3, 1.0)})};
  return j;
}

// Panel 200 x 200 of n x n elements, t 100, band the element's width: every boundary
// point moved by the factor times (ex x1, ey x2), the inner points free.
Job Panel(double nu, double ex, double ey, bool normalOnly = false, int n = 2) {
  Job j;
  const double h = 200.0 / n;
  j.model.main.title = "concrete panel";
  tw::AddRecord(j.model, "<NLMM211>", Concrete(nu, h));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 100.0));
  std::vector<std::vector<int>> at(n + 1, std::vector<int>(n + 1));
  std::vector<tw::Rec> moves;
  for (int J = 0; J <= n; J++)
    for (int I = 0; I <= n; I++) {
      const bool xEdge = I == 0 || I == n, yEdge = J == 0 || J == n;
      std::string fix = "000000";
      if ((xEdge || yEdge) && (xEdge || !normalOnly)) fix[1] = '1';
      if ((xEdge || yEdge) && (yEdge || !normalOnly)) fix[2] = '1';
      at[I][J] = linmodel::AddPoint2D(j, h * I, h * J, linmodel::kPlaneMask, fix);
      if (fix[1] == '1') moves.push_back(tw::PrescribedDisplacement(at[I][J], 2, ex * h * I));
      if (fix[2] == '1') moves.push_back(tw::PrescribedDisplacement(at[I][J], 3, ey * h * J));
    }
  for (int b = 0; b < n; b++)
    for (int a = 0; a < n; a++) tw::AddElement(j.model, {at[a][b], at[a + 1][b], at[a + 1][b + 1], at[a][b + 1]});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, n * n, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1));
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, moves)};
  return j;
}

// One 9-node quadrilateral 100 x 100 (3 x 3 points, band 100), t 100, in simple shear:
// every boundary point moved by the factor times (x2, 0), the centre free.
Job SimpleShear9(double nu) {
  Job j;
  j.model.main.title = "concrete in simple shear";
  tw::AddRecord(j.model, "<NLMM211>", Concrete(nu, 100.0));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 100.0));
  int at[3][3];
  std::vector<tw::Rec> moves;
  for (int J = 0; J <= 2; J++)
    for (int I = 0; I <= 2; I++) {
      const bool edge = I != 1 || J != 1;
      at[I][J] = linmodel::AddPoint2D(j, 50.0 * I, 50.0 * J, linmodel::kPlaneMask, edge ? "011000" : "000000");
      if (!edge) continue;
      moves.push_back(tw::PrescribedDisplacement(at[I][J], 2, 50.0 * J));
      moves.push_back(tw::PrescribedDisplacement(at[I][J], 3, 0.0));
    }
  tw::AddElement(j.model, {at[0][0], at[1][0], at[2][0], at[2][1], at[2][2], at[1][2], at[0][2], at[0][1], at[1][1]});
  tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>", linmodel::IntegrationPattern("r", {3, 3, 0}));
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 1, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1, 1, 1));
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, moves)};
  return j;
}

// Bar of a cracking square 100 x 100 (nu 0, band 100) under an elastic block L long (E
// 30000, nu 0), t 100, pulled along x2 by the block's top edge; the bottom edge held along
// x2, its left point along x1 too.
Job BarUnderABlock(double L) {
  Job j;
  j.model.main.title = "concrete under an elastic block";
  tw::AddRecord(j.model, "<NLMM211>", Concrete(0.0, 100.0));
  tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("block", 0.0, 0.0, 30000.0, 0.0));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 100.0));
  int at[2][3];
  const double y[3] = {0.0, 100.0, 100.0 + L};
  for (int J = 0; J <= 2; J++)
    for (int I = 0; I <= 1; I++)
      at[I][J] = linmodel::AddPoint2D(j, 100.0 * I, y[J], linmodel::kPlaneMask,
                                      J == 0 ? (I == 0 ? "011000" : "001000") : J == 2 ? "001000" : "000000");
  tw::AddElement(j.model, {at[0][0], at[1][0], at[1][1], at[0][1]});
  tw::AddElement(j.model, {at[0][1], at[1][1], at[1][2], at[0][2]});
  j.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, 1, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1),
                                           tw::ElementProperty(2, 2, 10, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1)};
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0},
                                              {tw::PrescribedDisplacement(at[0][2], 3, 1.0),
                                               tw::PrescribedDisplacement(at[1][2], 3, 1.0)})};
  return j;
}

// Strip of layered Mindlin elements (4 or 9 nodes) 100 long and 100 wide, five layers
// of the concrete (t 100 in all), membrane only (w and the rotations held): the end
// x1 = 0 held along x1, the end x1 = 100 moved along x1 by the factor, the side x2 = 0
// held along x2: the side x2 = 100 is free to contract.
Job Strip(int nodes, double nu) {
  Job j;
  j.model.main.title = "layered strip";
  tw::AddRecord(j.model, "<NLMM211>", Concrete(nu, 100.0));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("ply", 20.0));
  tw::AddRecord(j.model, "<LAYER_PROPERTIES>", tw::Rec().S("concrete").I(MAT_NLMM211).I(1).I(GEOM_LAM_THICK).I(1));
  tw::AddRecord(j.model, "<LAYER_PATTERNS>", tw::Rec().S("slab").IList(std::vector<int32_t>(5, 1)));
  const int n = nodes == 4 ? 1 : 2;
  int at[3][3];
  std::vector<tw::Rec> pulls;
  for (int J = 0; J <= n; J++)
    for (int I = 0; I <= n; I++) {
      std::string fix = I == 0 || I == n ? "101111" : "001111";
      if (J == 0) fix[1] = '1';
      at[I][J] = linmodel::AddPoint3D(j, 100.0 * I / n, 100.0 * J / n, 0.0, linmodel::kSixMask, fix);
      if (I == n) pulls.push_back(tw::PrescribedDisplacement(at[I][J], 1, 1.0));
    }
  if (nodes == 4)
    tw::AddElement(j.model, {at[0][0], at[1][0], at[1][1], at[0][1]});
  else
    tw::AddElement(j.model, {at[0][0], at[1][0], at[2][0], at[2][1], at[2][2], at[1][2], at[0][2], at[0][1], at[1][1]});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, 1, 20, MAT_LAY_PATT, 1, 0, 0));
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, pulls)};
  return j;
}

// Work of the reactions on every prescribed displacement of the run, by the trapezoidal rule.
double WorkOfTheSupports(const resultfile::DisplReactFile& dr) {
  double w = 0.0;
  for (size_t k = 0; k < dr.records.size(); k++)
    for (size_t q = 0; q < dr.records[k].presc.size(); q++) {
      const double r0 = k ? dr.records[k - 1].react[q] : 0.0, u0 = k ? dr.records[k - 1].presc[q] : 0.0;
      w += 0.5 * (dr.records[k].react[q] + r0) * (dr.records[k].presc[q] - u0);
    }
  return w;
}

std::vector<double> Ramp(double step, int n) {
  std::vector<double> f;
  for (int k = 1; k <= n; k++) f.push_back(step * k);
  return f;
}

// The run of the job along the factors u (the displacement of the pulled points), with
// the force on `points` along dof d, its largest value and the work it does.
struct Pulled {
  resultfile::DisplReactFile dr;
  std::vector<double> force;
  double top = 0.0, work = 0.0;
};

class PoissonRun : public nonlinrun::RunFixture {
 protected:
  // Where `out` is given the run may stop: its outcome goes there and the records it
  // wrote are read.
  Pulled Pull(Job j, const std::vector<double>& u, const std::vector<int>& points, int d, const std::string& name,
              ChildResult* out = nullptr) {
    nonlinrun::Factors(j.model, u);
    nonlinrun::Iterate(j.model.main, 1e-6, 100);
    Pulled p;
    p.dr = Run(j, nonlinrun::kSolvers[0], name, out);
    if (out == nullptr) {
      EXPECT_EQ(p.dr.records.size(), u.size()) << name;
    }
    for (size_t k = 0; k < p.dr.records.size(); k++) {
      p.force.push_back(Reaction(p.dr.records[k], j, points, d));
      p.work += 0.5 * (p.force[k] + (k ? p.force[k - 1] : 0.0)) * (u[k] - (k ? u[k - 1] : 0.0));
      p.top = std::max(p.top, p.force[k]);
    }
    return p;
  }
};

}  // namespace

// The bar pulled through its crack with its side free to contract, at Poisson's ratios
// 0.2, 0.1 and 0.02: every combination runs, the force peaks at f_t A (29 700 N, reached
// to the step) and the work is G_f A = 1000 N mm; nothing is left at the end.
TEST_F(PoissonRun, BarSpendsTheFractureEnergyAtAnyPoissonsRatio) {
  for (double nu : {0.2, 0.1, 0.02}) {
    SCOPED_TRACE(nu);
    const Pulled p = Pull(Bar(nu, false), Ramp(0.001, 182), {3, 4}, 3, "bar");
    EXPECT_NEAR(p.top, 29700.0, 0.01 * 29700.0);
    EXPECT_NEAR(p.work, 1000.0, 20.0);
    EXPECT_NEAR(p.force.back(), 0.0, 1e-6 * p.top);
  }
}

// The reinforced tie (bars rho 1 % along the pull), nu 0.2, to 1 mm: once the concrete has
// cracked through (eps_u h = 0.118 mm) the force is that of the bars alone, A_s times
// their skeleton, 40 000 N at 1 mm.
TEST_F(PoissonRun, TieCarriesTheBarsAloneAfterCracking) {
  const std::vector<double> u = Ramp(0.005, 200);
  const Pulled p = Pull(Bar(0.2, true), u, {3, 4}, 3, "tie");
  ASSERT_EQ(p.force.size(), u.size());
  for (size_t k = 0; k < u.size(); k++) {
    if (u[k] < 0.13) continue;
    const double e = u[k] / 100.0;
    EXPECT_NEAR(p.force[k], 100.0 * 200000 * e / std::pow(1 + std::pow(200000 * e / 400, 10), 0.1), 1e-3) << u[k];
  }
  EXPECT_NEAR(p.force.back(), 40000.0, 1.0);
}

// 2 x 2 panels with Poisson's ratio: in tension-compression (eps_y = -0.5 eps_x) with the
// boundary moved as a whole and with only its normal displacements given, and in
// biaxial tension (eps_y = 0.3 eps_x, both directions cracking) with the boundary moved
// as a whole: every combination runs. In biaxial tension with only the normal
// displacements given (nu 0 and 0.2, to eps_x = 0.004) the crack along x localises in one column
// of elements and closes in the other, whose strain along x falls below the growing one
// along y: the principal strains cross there, and the uncracked direction must keep its
// own (virgin) history to crack later in one row. Both cracks open through, spending
// G_f times their area, 2 x 0.1 x 200 x 100 = 4000 N mm (4008 with nu 0, 4055 with nu 0.2),
// and nothing is left at the end.
TEST_F(PoissonRun, PanelsRunEveryCombination) {
  const struct {
    double nu, ey;
    bool normalOnly;
  } cases[] = {{0.2, -0.5, false}, {0.2, -0.5, true}, {0.0, 0.3, false}, {0.2, 0.3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "nu " << c.nu << ", eps_y / eps_x " << c.ey << (c.normalOnly ? ", normal" : ""));
    const Pulled p = Pull(Panel(c.nu, 1.0, c.ey, c.normalOnly), Ramp(1e-5, 150), {3, 6, 9}, 2, "panel");
    EXPECT_GT(p.top, 0.9 * 2.97 * 200 * 100);
  }
  for (double nu : {0.0, 0.2}) {
    SCOPED_TRACE(testing::Message() << "biaxial, normal, nu " << nu);
    const Pulled p = Pull(Panel(nu, 1.0, 0.3, true), Ramp(2e-5, 200), {3, 6, 9}, 2, "biaxial");
    EXPECT_NEAR(WorkOfTheSupports(p.dr), 4000.0, nu == 0.0 ? 40.0 : 80.0);
    EXPECT_NEAR(p.force.back(), 0.0, 1e-6 * p.top);
  }
}

// The panel with the tensile strength of element e lower by `by` of it.
Job Weakened(Job j, double nu, double band, int e, double by, int n) {
  j.model.blocks["<NLMM211>"].push_back(Concrete(nu, band, 2.97 * (1.0 - by), "weaker"));
  std::vector<tw::Rec> props;
  if (e > 1) props.push_back(tw::ElementProperty(1, e - 1, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1));
  props.push_back(tw::ElementProperty(e, e, 10, MAT_NLMM211, 2, GEOM_LAM_THICK, 1));
  if (e < n * n) props.push_back(tw::ElementProperty(e + 1, n * n, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1));
  j.model.blocks["<ELEMENT_PROPERTIES>"] = props;
  return j;
}

// Biaxial panels (only the edges' normal displacements given) at strain steps of 1e-5, 2e-5
// and 5e-5, to eps_x = 0.004 (0.001 for the last): nu 0.1 with eps_y = eps_x / 2 and nu 0
// with eps_y = eps_x (every point passes the peak in both directions in the same step; with
// the points' axes left to the round-off of equal strains the three steps took three paths
// and spent 1.33 to 1.55 times 4000 N mm). Every step size runs every combination and
// follows the path of the smallest, sigma_x within 1 % of f_t at every common strain; the
// peak is the cracking stress of the pair, and both cracks open through, spending G_f times
// their area (4000 N mm), with nothing left at the end. The small steps of the first panel
// stopped once the cracks were fully open (combination 112), their slow iterations taken
// for a snap-back.
// At nu 0 with eps_y = 0.3 eps_x and 0.7 eps_x the uniform state past the peak along x has
// one motion that releases energy (the 33rd small step of the first once stopped there, its
// points flipped from side to side on the kink of their peak): the run leaves it along that
// motion, and the path to follow is that of the same panel whose element 1 is weaker by
// 1e-3 of f_t (0.3: 4000 N mm, every crack open at 0.004; 0.7: 4655 N mm, 110 N left, the
// cracks through that element still carrying a little). Every step follows it, sigma_x
// within 1 % of f_t, and spends its work, but for two runs that pass the peak along y on a
// branch of their own: 0.3 in steps of 1e-5 (sigma_x within 0.7 % of f_t, 4423 N mm with
// the y edges, -27 N left) and 0.7 in steps of 2e-5 (2 % of f_t off at 6e-4, every crack
// open at the end).
TEST_F(PoissonRun, BiaxialPanelFollowsOnePathAtEveryStep) {
  const struct {
    double nu, ey, spent;
    int steps;
  } cases[] = {{0.1, 0.5, 80.0, 400}, {0.0, 1.0, 60.0, 100}};
  const double area = 200.0 * 100.0, ft = 2.97;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "nu " << c.nu << ", eps_y / eps_x " << c.ey);
    const Pulled fine = Pull(Panel(c.nu, 1.0, c.ey, true), Ramp(1e-5, c.steps), {3, 6, 9}, 2, "fine");
    ASSERT_EQ(fine.force.size(), static_cast<size_t>(c.steps));
    EXPECT_GT(fine.top / area, 0.95 * ft);
    EXPECT_LE(fine.top / area, ft);
    EXPECT_NEAR(WorkOfTheSupports(fine.dr), 4000.0, c.spent);
    EXPECT_NEAR(fine.force.back(), 0.0, 1e-6 * fine.top);
    for (int every : {2, 5}) {
      SCOPED_TRACE(testing::Message() << "step " << every << "e-5");
      const Pulled coarse =
          Pull(Panel(c.nu, 1.0, c.ey, true), Ramp(1e-5 * every, c.steps / every), {3, 6, 9}, 2, "coarse");
      ASSERT_EQ(coarse.force.size(), static_cast<size_t>(c.steps / every));
      for (size_t k = 0; k < coarse.force.size(); k++) {
        EXPECT_NEAR(coarse.force[k] / area, fine.force[every * k + every - 1] / area, 0.01 * ft)
            << 1e-5 * every * static_cast<double>(k + 1);
      }
      EXPECT_NEAR(WorkOfTheSupports(coarse.dr), 4000.0, c.spent);
      EXPECT_NEAR(coarse.force.back(), 0.0, 1e-6 * coarse.top);
    }
  }
  // The panels with one motion to leave, against the panel with a weaker element.
  const struct {
    double ey;
    int every;
    double off;       // sigma_x to the weaker panel's, a share of f_t
    bool ownBranch;   // past the peak along y on a branch of its own: its work not asserted
  } left[] = {{0.3, 1, 0.01, true}, {0.3, 2, 0.01, false}, {0.3, 5, 0.01, false},
              {0.7, 1, 0.01, false}, {0.7, 2, 0.025, true}, {0.7, 5, 0.01, false}};
  for (const double ey : {0.3, 0.7}) {
    const Pulled imperfect =
        Pull(Weakened(Panel(0.0, 1.0, ey, true), 0.0, 100.0, 1, 1e-3, 2), Ramp(1e-5, 400), {3, 6, 9}, 2, "weaker");
    ASSERT_EQ(imperfect.force.size(), 400u);
    const double spent = WorkOfTheSupports(imperfect.dr);
    for (const auto& c : left) {
      if (c.ey != ey) continue;
      SCOPED_TRACE(testing::Message() << "eps_y / eps_x " << ey << ", step " << c.every << "e-5");
      ChildResult out;
      const Pulled p = Pull(Panel(0.0, 1.0, ey, true), Ramp(1e-5 * c.every, 400 / c.every), {3, 6, 9}, 2, "left", &out);
      ASSERT_EQ(p.force.size(), static_cast<size_t>(400 / c.every)) << out.err;
      EXPECT_NE(out.err.find("the run left it along that motion"), std::string::npos) << out.err;
      for (size_t k = 0; k < p.force.size(); k++)
        EXPECT_NEAR(p.force[k] / area, imperfect.force[c.every * k + c.every - 1] / area, c.off * ft)
            << 1e-5 * c.every * static_cast<double>(k + 1);
      if (!c.ownBranch) {
        EXPECT_NEAR(WorkOfTheSupports(p.dr), spent, 0.01 * spent);
      }
    }
  }
}

// 4 x 4 panel (band 50) of nu 0 pulled equally both ways, only the edges' normal
// displacements given: past the uniform peak (eps_x 1e-4) the steps of 1e-5 and 5e-5 follow
// one path. At 2e-5 no part of the step past the peak converges but one in which open
// cracks are crushed at once (to -13 % strain, every stress gone); the run took that part
// as a snap-through and went on with no sigma_x left where the path carries 0.81 f_t. A
// run never takes such a state: it follows the path of the small steps or stops in words.
// At nu 0.2 with eps_y = eps_x / 2 that refusal of the jump set the same jump again, and the
// division of the step went round for ever: it now ends.
TEST_F(PoissonRun, FinerPanelNeverTakesACrushedCrackForAJump) {
  const double area = 200.0 * 100.0, ft = 2.97;
  const std::vector<int> right = {5, 10, 15, 20, 25};
  const Pulled fine = Pull(Panel(0.0, 1.0, 1.0, true, 4), Ramp(1e-5, 15), right, 2, "fine");
  ASSERT_EQ(fine.force.size(), 15u);
  EXPECT_NEAR(fine.force[9] / area, ft, 0.01 * ft);
  EXPECT_LT(fine.force[14] / area, 0.6 * ft);
  for (int every : {2, 5}) {
    SCOPED_TRACE(testing::Message() << "step " << every << "e-5");
    ChildResult out;
    const Pulled coarse = Pull(Panel(0.0, 1.0, 1.0, true, 4), Ramp(1e-5 * every, 15 / every), right, 2, "coarse", &out);
    for (size_t k = 0; k < coarse.force.size(); k++)
      EXPECT_NEAR(coarse.force[k] / area, fine.force[every * k + every - 1] / area, 0.01 * ft)
          << 1e-5 * every * static_cast<double>(k + 1);
    if (every == 5) {
      EXPECT_EQ(coarse.force.size(), 3u);
    } else if (coarse.force.size() < static_cast<size_t>(15 / every)) {
      EXPECT_NE(out.status, 0);
      EXPECT_NE(out.out.find("converged on a state that crushes an open crack"), std::string::npos);
    }
  }
  ChildResult out;
  const Pulled refused = Pull(Panel(0.2, 1.0, 0.5, true, 4), Ramp(2e-5, 7), right, 2, "refused", &out);
  if (refused.force.size() < 7u) {
    EXPECT_NE(out.status, 0);
    EXPECT_NE((out.out + out.err).find("Combination " + std::to_string(refused.force.size() + 1) +
                                       ": divided down to 1/1024"),
              std::string::npos);
  }
}

// 4 x 4 panel (band 50) of nu 0 at eps_y = eps_x / 2, only the edges' normal
// displacements given, in steps of 2e-5 against those of 1e-5: once the crack along x has
// opened, a part of step 42 left its corrections creeping by 1/2000 each along a mode of
// the softening points with next to no stiffness, its forces in balance to 1e-12 of the
// model's, and the run stopped there. Every combination runs and follows the small steps.
// So the 2 x 2 panel of nu 0.1 at eps_y = eps_x in steps of 2e-5 stopped at combination 106,
// its cracks open through: it runs on, with nothing left.
TEST_F(PoissonRun, PanelStepsCreepingInBalanceAreTaken) {
  const double area = 200.0 * 100.0, ft = 2.97;
  const std::vector<int> right = {5, 10, 15, 20, 25};
  const Pulled fine = Pull(Panel(0.0, 1.0, 0.5, true, 4), Ramp(1e-5, 90), right, 2, "fine");
  const Pulled coarse = Pull(Panel(0.0, 1.0, 0.5, true, 4), Ramp(2e-5, 45), right, 2, "coarse");
  ASSERT_EQ(fine.force.size(), 90u);
  ASSERT_EQ(coarse.force.size(), 45u);
  for (size_t k = 0; k < coarse.force.size(); k++)
    EXPECT_NEAR(coarse.force[k] / area, fine.force[2 * k + 1] / area, 0.01 * ft) << 2e-5 * static_cast<double>(k + 1);
  EXPECT_NEAR(fine.top / area, ft, 0.01 * ft);
  EXPECT_LT(fine.force.back(), 0.01 * fine.top);
  const Pulled open = Pull(Panel(0.1, 1.0, 1.0, true), Ramp(2e-5, 120), {3, 6, 9}, 2, "open");
  ASSERT_EQ(open.force.size(), 120u);
  EXPECT_NEAR(open.force.back(), 0.0, 1e-6 * open.top);
}


// A 4 x 4 panel pulled both ways with only its edges' normal displacements given is
// strained uniformly: every point passes the peak in the same step, and that step
// converges on the state in which they all soften together, an equilibrium but not a
// stable one (its tangent with the falling slopes has several negative pivots). Left to
// the iterations after it, the crack pattern changed with the step (nu 0.1 at eps_y =
// eps_x spent 1.23, 1.04 and 1.56 G_f A along x at steps of 1e-5, 2e-5 and 5e-5; nu 0.1
// and 0.2 at eps_y = eps_x / 2 stopped). The run lowers the tensile strength of one
// element there by 1e-5 of it for the rest of the run and takes the step again, with a
// warning naming the element: every step then follows one path, the crack along x
// through that element's column spending G_f A, the path of the panel whose element 6 is
// given that strength in its data (where no state is unstable). At nu 0 and 5e-5 the
// unloading of a crack ended a rounding past the shifted origin, and its reloading
// stopped the run as a fault of the program. A restart after the step lowers the element
// again and gives the uninterrupted run.
TEST_F(PoissonRun, UniformPanelLowersOneElementAndFollowsOnePathAtEveryStep) {
  const double area = 200.0 * 100.0, ft = 2.97;
  const std::vector<int> right = {5, 10, 15, 20, 25};
  const struct {
    double nu, ey, workX;
  } cases[] = {{0.1, 1.0, 1.0}, {0.2, 0.5, 0.958}, {0.0, 1.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "nu " << c.nu << ", eps_y / eps_x " << c.ey);
    const Job perfect = Panel(c.nu, 1.0, c.ey, true, 4);
    ChildResult outFine, outCoarse;
    const Pulled fine = Pull(perfect, Ramp(1e-5, 100), right, 2, "fine", &outFine);
    const Pulled coarse = Pull(perfect, Ramp(5e-5, 20), right, 2, "coarse", &outCoarse);
    ASSERT_EQ(fine.force.size(), 100u) << outFine.err;
    ASSERT_EQ(coarse.force.size(), 20u) << outCoarse.err;
    for (const ChildResult* r : {&outFine, &outCoarse}) {
      EXPECT_NE(r->err.find("converged on a state that is not stable: points passed the peak of\ntheir softening "
                            "together, and the loads do not decide which of them open. The tensile\nstrength of "
                            "element "),
                std::string::npos)
          << r->err;
      EXPECT_NE(r->err.find("is lowered by 1e-05 of it for the rest of the run and the step\nis taken again"),
                std::string::npos);
    }
    for (size_t k = 0; k < coarse.force.size(); k++)
      EXPECT_NEAR(coarse.force[k] / area, fine.force[5 * k + 4] / area, 0.01 * ft) << 5e-5 * static_cast<double>(k + 1);
    // The work along x: the force on the right edge over its displacement, 200 times the strain.
    EXPECT_NEAR(200.0 * fine.work / (0.1 * area), c.workX, 0.01);
    // The peak of sigma_x, f_t to the step.
    EXPECT_GT(fine.top / area, 0.95 * ft);
    EXPECT_LE(fine.top / area, ft);
    EXPECT_LT(fine.force.back(), 1e-3 * fine.top);
    if (c.nu == 0.0) continue;
    ChildResult outWeaker;
    const Pulled weaker = Pull(Weakened(perfect, c.nu, 50.0, 6, 1e-5, 4), Ramp(1e-5, 100), right, 2, "weaker", &outWeaker);
    ASSERT_EQ(weaker.force.size(), 100u) << outWeaker.err;
    EXPECT_EQ(outWeaker.err.find("not stable"), std::string::npos) << outWeaker.err;
    for (size_t k = 0; k < weaker.force.size(); k++)
      EXPECT_NEAR(weaker.force[k] / area, fine.force[k] / area, 0.01 * ft) << 1e-5 * static_cast<double>(k + 1);
  }
  // The 2 x 2 panel of nu 0 at eps_y = 0.7 eps_x has a single motion (one negative pivot)
  // in its uniform state: the run leaves the state along it and says so.
  ChildResult single;
  Pull(Panel(0.0, 1.0, 0.7, true), Ramp(2e-5, 6), {3, 6, 9}, 2, "single", &single);
  EXPECT_EQ(single.status, 0) << single.err;
  EXPECT_NE(single.err.find("Combination 5 converged on a state that is not stable: with the falling slopes of its\n"
                            "softening points the stiffness has 1 negative pivot"),
            std::string::npos)
      << single.err;
  EXPECT_NE(single.err.find("the run left it along that motion"), std::string::npos) << single.err;
  EXPECT_EQ(single.err.find("lowered"), std::string::npos);
  Job j = Panel(0.1, 1.0, 1.0, true, 4);
  nonlinrun::Factors(j.model, Ramp(2e-5, 10));
  nonlinrun::Iterate(j.model.main, 1e-6, 100);
  for (int after : {3, 7})
    ExpectRestartGivesTheUninterruptedRun(j, nonlinrun::kSolvers[0], after, {"_dr.bin", "_if.bin", "_NLMM211_HD.bin"});
}

namespace {
// Every iterate of combination `failing` fails the convergence test: no part of it converges.
// So does every iterate of combination 5 after its first attempt: the pushes off its state
// that is not stable find no other state, and the run goes on from it.
int probedCombination, failing, attemptsAt5;
bool FailCombination(FaultSite site, int a, int b) {
  if (site == FaultSite::kIterate) {
    probedCombination = a;
    if (a == 5 && b == 1) attemptsAt5++;
  }
  if (site == FaultSite::kConvergence && probedCombination == 5 && attemptsAt5 > 1) return true;
  return site == FaultSite::kConvergence && probedCombination == failing;
}
}  // namespace

// A run that goes on from a state that is not stable may end where that path ends: the
// stop names the state and the way off that path. The panel of nu 0 at eps_y = 0.7 eps_x
// passes such a state at combination 5, which the probe keeps it on; the stop of
// combination 7 (made by the probe) points back at it, that of combination 4, before it,
// does not.
TEST_F(PoissonRun, StopAfterAnUnstableStateNamesIt) {
  UseSanitizedProgram();
  Job j = Panel(0.0, 1.0, 0.7, true);
  nonlinrun::Factors(j.model, Ramp(2e-5, 8));
  nonlinrun::Iterate(j.model.main, 1e-6, 100);
  for (int c : {7, 4}) {
    SCOPED_TRACE(c);
    probedCombination = attemptsAt5 = 0;
    failing = c;
    const ChildResult run = StartWithProbe(j.model, "stopped", FailCombination);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("Combination " + std::to_string(c) + ": divided down to 1/1024 of its increment"),
              std::string::npos)
        << run.err;
    const size_t note = run.err.find(
        "Combination 5 converged on a state that was not stable (the warning above,\nthe motion largest at dof ");
    if (c < 5) {
      EXPECT_EQ(note, std::string::npos) << run.err;
      continue;
    }
    ASSERT_NE(note, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Pushed along that motion, the iterations found no state with fewer negative pivots\n"
                           "near it, and the run goes on from this one."),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("and the run went on along that path.\nA real structure leaves it, and it may end here: "
                           "where the model and its loads are\nsymmetric, make the model slightly unsymmetric",
                           note),
              std::string::npos)
        << run.err;
  }
}

// The 9-node panel in simple shear to gamma 0.002 at Poisson's ratios 0 to 0.3 (nu 0.15
// once stopped at combination 85): every combination runs; before the cracking the shear
// is G gamma, and past it the strut along the compressed diagonal carries a shear that
// keeps growing, below G gamma.
TEST_F(PoissonRun, NineNodePanelInSimpleShearRunsAtEveryPoissonsRatio) {
  for (double nu : {0.0, 0.15, 0.25, 0.3}) {
    SCOPED_TRACE(nu);
    const std::vector<double> g = Ramp(1e-5, 200);
    const Pulled p = Pull(SimpleShear9(nu), g, {7, 8, 9}, 2, "shear");
    ASSERT_EQ(p.force.size(), g.size());
    const double G = 30000.0 / (2.0 * (1.0 + nu)), area = 100.0 * 100.0;
    for (size_t k = 0; k < g.size(); k++) {
      const double elastic = G * g[k] * area;
      if (G * g[k] < 0.99 * 2.97) {
        EXPECT_NEAR(p.force[k], elastic, 1e-9 * elastic) << g[k];
      } else if (G * g[k] > 1.05 * 2.97) {
        EXPECT_LT(p.force[k], 0.99 * elastic) << g[k];
        EXPECT_GT(p.force[k], p.force[k - 1]) << g[k];
      }
    }
  }
}

// Layered Mindlin strips of 4 and 9 nodes, five layers of the concrete with nu 0.2, pulled
// with a side free to contract: the crack opens fully in every layer (no force left at
// the end); the 4-node strip spends G_f A.
TEST_F(PoissonRun, LayeredStripsOpenFully) {
  for (int nodes : {4, 9}) {
    SCOPED_TRACE(nodes);
    const Pulled p = Pull(Strip(nodes, 0.2), Ramp(0.001, 182), nodes == 4 ? std::vector<int>{2, 4}
                                                                          : std::vector<int>{3, 6, 9},
                          1, "strip");
    EXPECT_GT(p.top, 0.99 * 29700.0 * (nodes == 4 ? 1.0 : 0.99));
    EXPECT_NEAR(p.force.back(), 0.0, 1e-6 * p.top);
    if (nodes == 4) {
      EXPECT_NEAR(p.work, 1000.0, 20.0);
    }
  }
}


// A softening crack under an elastic block 200 long: the tangent keeps a floor on the
// crack's falling branch, so the iterations correct the point between crack and block by
// the share 1 - rho of what is left, rho = |slope| L / (E h) = 0.72 on the steep first
// part of the softening: some 40 iterations for a norm of 1e-6, however small the step.
// With 30 allowed the slow mode's corrections are stretched to its end. With 8 allowed a
// step fails and is divided, and its parts are taken at the limit where they meet the
// accuracy asked of the whole step (a part's own first correction, a share of the step's,
// would ask the same 40 iterations of every part, down to 1/1024 of the step, and the run
// stopped there). Either way every step lands on
// the closed-form path of the bar, u = s L / E + eps(s) h with eps(s) the trilinear
// softening of the band, and spends G_f A = 1000 N mm.
TEST_F(PoissonRun, SlowSofteningIterationsAreStretchedToTheClosedFormPath) {
  const double L = 200.0, E = 30000.0, ft = 2.97, h = 100.0;
  const double den = 0.2 + 0.5 * 0.5 + 0.2 - 0.2 * 0.2;
  const double eu = (ft * 0.5 / E + 2.0 * 0.1 / (ft * h)) / den;
  // Softening branch: (strain, stress) break points from the peak to full opening.
  const double es[4] = {ft / E, 0.2 * eu, 0.5 * eu, eu}, ss[4] = {ft, 0.5 * ft, 0.2 * ft, 0.0};
  // The force at the pulled end u past the peak: the stress s whose u(s) it is.
  const auto closedForm = [&](double u) {
    for (int k = 0; k < 3; k++) {
      const double u0 = ss[k] * L / E + es[k] * h, u1 = ss[k + 1] * L / E + es[k + 1] * h;
      if (u <= u1) return 100.0 * 100.0 * (ss[k] + (ss[k + 1] - ss[k]) * (u - u0) / (u1 - u0));
    }
    return 0.0;
  };
  for (const int maxIterations : {30, 8}) {
    SCOPED_TRACE(testing::Message() << maxIterations << " iterations");
    Job j = BarUnderABlock(L);
    const std::vector<double> u = Ramp(0.001, 130);
    nonlinrun::Factors(j.model, u);
    nonlinrun::Iterate(j.model.main, 1e-6, maxIterations);
    const resultfile::DisplReactFile dr = Run(j, nonlinrun::kSolvers[0], "block");
    ASSERT_EQ(dr.records.size(), u.size());
    const double peak = ft * 100.0 * 100.0;
    double work = 0.0, before = 0.0;
    for (size_t k = 0; k < u.size(); k++) {
      const double f = Reaction(dr.records[k], j, {5, 6}, 3);
      work += 0.5 * (f + before) * 0.001;
      before = f;
      const double uPeak = ft * (L + h) / E;
      if (u[k] > uPeak + 0.001) {
        EXPECT_NEAR(f, closedForm(u[k]), 1e-4 * peak) << u[k];
      }
    }
    EXPECT_NEAR(work, 1000.0 + 0.0, 10.0);
    EXPECT_NEAR(before, 0.0, 1e-6 * peak);
  }
}
