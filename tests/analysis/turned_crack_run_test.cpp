// Cracked bars of quadratic elements turned rigidly in their plane: the same force path
// and the same dissipated energy at every angle. In a bar pulled along its axis every
// point of the weaker element reaches the tensile strength in the same step; which of the
// equal rows of points then opens must not be decided by the round-off of the turned
// coordinates.
// Bars of two elements, 100 mm long, 100 mm wide and thick, the element at the held end
// weaker (f_t 2.97 against 3): plane-stress 8- and 9-node quadrilaterals with 3 x 3 points
// and layered 8- and 9-node Mindlin shells (two layers) of the plane cyclic concrete
// _NLMM211 (E 30000, nu 0, and 0.2 and 0.3 on 9-node quadrilaterals, trilinear softening
// (0.2, 0.5, 0.5, 0.2), G_f 0.1) in every length mode (the constant band 100, twice the
// element's length; the element's area; the point's area), and the quadrilaterals of
// _NLMM141 with the constant band. Past full opening the rows cracked through leave the
// two parts of the bar free to slide on each other: the runs go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "crack_bars.h"
#include "linear_model.h"
#include "model/material.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"

namespace tw = testmodel;
using linmodel::Job;
using namespace crackbars;

namespace {

constexpr double kPi = 3.141592653589793;

// Kinds of the turned bars.
struct Kind {
  bool shell;
  int nn, code, mode;  // mode: the length mode of _NLMM211, the band option of _NLMM141
  double nu = 0.0;     // Poisson's ratio of _NLMM211
};

struct TurnedBar {
  Job job;
  std::vector<int> end;
  int dof;
  double c = 1.0, s = 0.0;  // the end force: c R_dof + s R_dof+1
  std::vector<double> Forces(const resultfile::DisplReactFile& dr) const {
    std::vector<double> f = EndForces(dr, job, end, dof);
    if (s != 0.0) {
      const std::vector<double> g = EndForces(dr, job, end, dof + 1);
      for (size_t i = 0; i < f.size(); i++) f[i] = c * f[i] + s * g[i];
    }
    return f;
  }
};

// The bar of kind k turned by `angle` in its plane, pulled along its axis by u. The
// quadrilaterals keep their supports in the turned axes; the layered strips (whose points
// in a plane take no axes of their own) are held at both ends in both directions of their
// plane, which with nu 0 leaves the stress uniaxial, and pulled along the turned axis.
TurnedBar Build(const Kind& k, double angle, const std::vector<double>& u) {
  TurnedBar b;
  if (k.shell) {
    ShellBar bar(20, MAT_NLMM104, 2, 2.97, 1, u, k.nn, 2, 100.0);
    Use211(bar.job, "<NLMM104>", k.mode, true, 0);
    const double c = std::cos(angle), s = std::sin(angle);
    b = TurnedBar{bar.job, bar.end, 1, c, s};
    Job& j = b.job;
    linmodel::MovePoints(j, [c, s](const std::array<double, 3>& x) {
      return std::array<double, 3>{c * x[0] - s * x[1], s * x[0] + c * x[1], x[2]};
    });
    // Points 1 to 3 are the held end (the lattice column by column).
    j.model.blocks["<SUPPORTS>"].clear();
    std::vector<tw::Rec> pulls;
    for (int p = 1; p <= static_cast<int>(j.coords.size()); p++) {
      const bool pulled = std::find(b.end.begin(), b.end.end(), p) != b.end.end();
      linmodel::AddSupport(j, p, p <= 3 || pulled ? "111111" : "001111");
      if (pulled)
        for (int d : {1, 2}) pulls.push_back(tw::PrescribedDisplacement(p, d, d == 1 ? c : s));
    }
    j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, pulls)};
  } else {
    PlaneBar bar(k.code == MAT_NLMM211 ? MAT_NLMM104 : k.code, 1, 2, 2.97, k.code == MAT_NLMM211 ? 1 : k.mode, u,
                 k.nn, 3);
    if (k.code == MAT_NLMM211) Use211(bar.job, "<NLMM104>", k.mode, false, 1, k.nu);
    b = TurnedBar{bar.job, bar.end, 2};
    linmodel::TurnWithItsAxes(b.job, linmodel::Turn(0.0, 0.0, angle));
  }
  b.job.model.main.tolerance = 1e-6;
  return b;
}

std::string Name(const Kind& k) {
  return std::string(k.shell ? "shell" : "quad") + std::to_string(k.nn) + (k.code == MAT_NLMM211 ? " 211 mode " : " 141 band ") +
         std::to_string(k.mode) + (k.nu > 0.0 ? " nu 0" + std::to_string(std::lround(10 * k.nu)) : "");
}

void PrintTo(const Kind& k, std::ostream* os) { *os << Name(k); }

std::vector<double> BarPath() {
  std::vector<double> u = Steps(0.0, 0.2, 0.001);
  for (double x : {0.3, 0.4}) u.push_back(x);
  return u;
}

class TurnedCrackRun : public nonlinrun::RunFixture, public testing::WithParamInterface<Kind> {
 protected:
  // The end forces of the bar of kind k turned by each angle; fails at a stop.
  void ExpectSamePathAtEveryAngle(const Kind& k) {
    const bool print = std::getenv("VOLDE_TURNED_TABLE") != nullptr;
    const std::vector<double> u = BarPath();
    std::vector<std::vector<double>> forces;
    // At 45 degrees the stresses of the bar's axis have equal normal components: the
    // fixed cracks of _NLMM141 once stopped there, a point that had flowed far along
    // its surface refusing the tangent. At 36 to 41 degrees the 9-node bar's points, all
    // cracking in one step, once let the round-off of the turned coordinates choose which
    // of them open: more rows softened (W 0.57 to 0.63 of G_f A for 0.36), or the
    // iterations ran away.
    std::vector<int> degrees = {0, 30, 60, 90};
    if (k.code == MAT_NLMM141) degrees.insert(degrees.begin() + 2, 45);
    if (k.code == MAT_NLMM141 && k.nn == 9) degrees.insert(degrees.begin() + 2, {36, 40, 41});
    // With Poisson's ratio the 9-node bars once parted after the peak by 5e-4 to 1e-3 of it
    // at 15, 45, 75 and 90 degrees.
    if (k.nu > 0.0) degrees = {0, 15, 30, 45, 75, 90};
    for (int deg : degrees) {
      SCOPED_TRACE(Name(k) + " at " + std::to_string(deg));
      const TurnedBar bar = Build(k, deg * kPi / 180.0, u);
      const std::string name = "t" + std::to_string(deg);
      const ChildResult r = Start(bar.job, name);
      ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
      // The iterations pass states that lock on their way; no converged state does.
      EXPECT_EQ(r.err.find("they lock"), std::string::npos);
      forces.push_back(bar.Forces(Results(bar.job, name)));
      ASSERT_EQ(forces.back().size(), u.size());
      if (print)
        std::printf("%-24s %3d deg: W/(Gf A) = %.4f\n", Name(k).c_str(), deg, Dissipated(u, forces.back()) / 1000.0);
    }
    size_t peak = 0;
    for (size_t i = 0; i < u.size(); i++)
      if (forces[0][i] > forces[0][peak]) peak = i;
    const double top = forces[0][peak];
    EXPECT_GT(top, 0.9 * 2.97 * 1e4);  // the strength of the weaker element, or near it
    for (size_t a = 1; a < forces.size(); a++) {
      SCOPED_TRACE(Name(k) + " at " + std::to_string(degrees[a]));
      int off = 0;
      for (size_t i = 0; i < u.size() && off < 5; i++) {
        const double tol = (i < peak ? 1e-6 : 1e-4) * top;
        if (std::fabs(forces[a][i] - forces[0][i]) > tol) {
          off++;
          ADD_FAILURE() << "u " << u[i] << ": " << forces[a][i] << " against " << forces[0][i] << " at 0 deg";
        }
      }
      EXPECT_NEAR(Dissipated(u, forces[a]), Dissipated(u, forces[0]), 1e-4 * Dissipated(u, forces[0]));
    }
  }
};

// The 9-node _NLMM141 bar with the band the weaker element's length (50), pulled in steps
// whose tenth ends a hair past the strength of the weaker element's points: their first
// cracks, flagged there, start so near the end of the step that the rest cannot open them,
// and all of them then start together in the next step. The numbering must still decide
// which rows open: the bar spends the energy of the middle and an outer row of points
// (8/18 + 5/18 of the element over a band of its length) at every angle. Left to the
// round-off it spent 0.7667 G_f A at one angle and 0.7227 at the others.
class TurnedCrackAtStepEnd : public nonlinrun::RunFixture {};

TEST_F(TurnedCrackAtStepEnd, SameEnergyAtEveryAngleWhenAStepEndsAtTheStrength) {
  std::vector<double> u = Steps(0.0, 0.0099, 0.00099);
  for (double x : {0.00995, 0.01}) u.push_back(x);
  for (double x : Steps(0.01, 0.2, 0.001)) u.push_back(x);
  for (double x : {0.3, 0.4}) u.push_back(x);
  // The weaker element's strength a hair below its stress E u / L = 2.97 at the tenth step.
  const double kWeak = 2.97 * (1.0 - 1e-12);
  std::vector<double> energy;
  for (int deg : {0, 30, 90, 217}) {
    SCOPED_TRACE("at " + std::to_string(deg) + " degrees");
    // The points numbered corners first, then the mid-side and middle nodes.
    PlaneBar bar(MAT_NLMM141, 1, 2, 2.97, 1, u, 9, 3, 100.0,
                 {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {4, 0}, {4, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}, {1, 1}, {3, 0},
                  {4, 1}, {3, 2}, {3, 1}});
    bar.job.model.blocks["<NLMM141>"] = {P1(MAT_NLMM141, 1, 3.0, 1, 30000.0, 50.0),
                                          P1(MAT_NLMM141, 1, kWeak, 1, 30000.0, 50.0)};
    bar.job.model.main.tolerance = 1e-6;
    bar.job.model.main.convergenceCriterion = 2;
    bar.job.model.main.maxIterations = 50;
    linmodel::TurnWithItsAxes(bar.job, linmodel::Turn(0.0, 0.0, deg * kPi / 180.0));
    const std::string name = "e" + std::to_string(deg);
    const ChildResult r = Start(bar.job, name);
    ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
    const std::vector<double> f = bar.Forces(Results(bar.job, name));
    ASSERT_EQ(f.size(), u.size());
    EXPECT_LT(std::fabs(f.back()), 1e-3);  // open through
    energy.push_back(Dissipated(u, f) / (0.1 * 1e4));
  }
  EXPECT_NEAR(energy[0], 13.0 / 18.0, 1e-3);
  for (size_t a = 1; a < energy.size(); a++) EXPECT_NEAR(energy[a], energy[0], 1e-6) << "angle " << a;
}

}  // namespace

// Every length mode of the plane concrete on 8- and 9-node quadrilaterals and layered
// strips, and the quadrilaterals of _NLMM141 with the constant band.
constexpr Kind kTurnedBars[] = {
    {false, 8, MAT_NLMM211, 1}, {false, 8, MAT_NLMM211, 2}, {false, 8, MAT_NLMM211, 3}, {false, 9, MAT_NLMM211, 1},
    {false, 9, MAT_NLMM211, 2}, {false, 9, MAT_NLMM211, 3}, {true, 8, MAT_NLMM211, 1},  {true, 8, MAT_NLMM211, 2},
    {true, 8, MAT_NLMM211, 3},  {true, 9, MAT_NLMM211, 1},  {true, 9, MAT_NLMM211, 2},  {true, 9, MAT_NLMM211, 3},
    {false, 8, MAT_NLMM141, 1}, {false, 9, MAT_NLMM141, 1}, {false, 9, MAT_NLMM211, 1, 0.2},
    {false, 9, MAT_NLMM211, 2, 0.3}};

TEST_P(TurnedCrackRun, SamePathAndEnergyAtEveryAngle) { ExpectSamePathAtEveryAngle(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Bars, TurnedCrackRun, testing::ValuesIn(kTurnedBars),
                         [](const testing::TestParamInfo<Kind>& i) {
                           std::string n = Name(i.param);
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });
