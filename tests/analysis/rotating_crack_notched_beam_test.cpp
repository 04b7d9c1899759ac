// The notched beam of plain concrete in three-point bending, with the rotating cracks of
// _NLMM211 pushed past its peak until the crack has run through the ligament: span 400,
// depth 100, thickness 50, a notch 50 deep and 5 wide at mid-span, E 30000, f_t 3,
// G_f 0.1, the trilinear softening (0.2, 0.5), (0.5, 0.2), a constant band of 5 mm (the
// width of the elements where the crack runs). The top of the notch's column is pushed
// down in steps of 0.002 mm to 0.3 mm and of 0.005 mm on to 1.5 mm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crack_bars.h"
#include "linear_model.h"
#include "model/material.h"
#include "model/mesh.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"
#include "support/result_readers.h"

namespace tw = testmodel;
using linmodel::Job;
using namespace crackbars;

namespace {

// The beam turned by `degrees` in its plane (about x1), every point in the turned axes.
void TurnInPlane(Job& j, double degrees) {
  linmodel::TurnWithItsAxes(j, linmodel::Turn(0.0, 0.0, degrees * 3.141592653589793 / 180.0));
}

// The concrete of the beams: f_t 3, the trilinear softening, G_f 0.1, a constant band.
tw::Rec Concrete(double nu, double band) {
  return tw::Rec().S("concrete").Ds({0.0, 0.0, nu, 30000, 0.002, 30, 0.01, -3.0, 0.2, 0.5, 0.5, 0.2, 0.1}).I(1).D(band);
}

// The beam in plane stress, 4-node quadrilaterals, whole or the half beside the symmetry
// line x = 0 (the other half mirrored). Columns of 5 mm out to |x| = 17.5 hold the concrete
// in every row; columns widening to the supports at |x| = 200 are elastic (E 30000, the
// same nu). Rows of 5 mm from the notch tip (y = 50) to the top, 20, 15, 10 and 5 mm below
// it. The half is held along x on the symmetry line above the notch tip: its column of
// 2.5 mm opens half of the crack with the strain of the whole column, so the band stays
// 5 mm. The whole beam is pushed through a plate: its two top points over the notch are
// held together along the beam.
struct NotchedBeam {
  Job job;
  std::vector<int> top;       // the pushed points
  std::vector<int> supports;  // at the bottom, x = 200 (and x = -200)
  double share = 1.0;         // the whole beam's load over the model's

  NotchedBeam(double nu, bool whole) {
    Job& j = job;
    j.model.main.title = whole ? "notched beam" : "notched beam, half";
    tw::AddRecord(j.model, "<NLMM211>", Concrete(nu, 5.0));
    tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("elastic", 0.0, 0.0, 30000, nu));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 50.0));
    const std::vector<double> H = {2.5, 7.5, 12.5, 17.5, 27.5, 37.5, 57.5, 77.5, 117.5, 157.5, 200};
    std::vector<double> X;
    if (whole)
      for (auto it = H.rbegin(); it != H.rend(); ++it) X.push_back(-*it);
    else
      X.push_back(0.0);
    X.insert(X.end(), H.begin(), H.end());
    std::vector<double> Y = {0, 20, 35, 45};
    for (int k = 0; k <= 10; k++) Y.push_back(50.0 + 5.0 * k);
    // The notch is the column [X[notch], X[notch + 1]] below row `tip`.
    const size_t tip = 4, nx = X.size(), ny = Y.size(), notch = whole ? H.size() - 1 : 0;
    std::vector<std::vector<int>> P(nx, std::vector<int>(ny, 0));
    for (size_t i = 0; i < nx; i++)
      for (size_t k = 0; k < ny; k++) {
        if (!whole && i == 0 && k < tip) continue;  // inside the notch
        std::string fix = !whole && i == 0 ? "010000" : "000000";
        if (k + 1 == ny && (i == notch || i == notch + 1)) fix[2] = '1';
        if (k == 0 && (i + 1 == nx || (whole && i == 0))) fix = i == 0 ? "011000" : "001000";
        P[i][k] = linmodel::AddPoint2D(j, X[i], Y[k], linmodel::kPlaneMask, fix);
        if (k == 0 && (i + 1 == nx || (whole && i == 0))) supports.push_back(P[i][k]);
      }
    top = {P[notch][ny - 1], P[notch + 1][ny - 1]};
    share = whole ? 1.0 : 2.0;
    std::vector<std::vector<int>> concrete, elastic;
    for (size_t i = 0; i + 1 < nx; i++)
      for (size_t k = 0; k + 1 < ny; k++)
        if (i != notch || k >= tip)
          (std::fabs(X[i] + X[i + 1]) < 35.0 ? concrete : elastic)
              .push_back({P[i][k], P[i + 1][k], P[i + 1][k + 1], P[i][k + 1]});
    for (const auto& e : concrete) tw::AddElement(j.model, e);
    for (const auto& e : elastic) tw::AddElement(j.model, e);
    const int nc = static_cast<int>(concrete.size()), ne = nc + static_cast<int>(elastic.size());
    j.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, nc, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1),
                                              tw::ElementProperty(nc + 1, ne, 10, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1)};
    if (whole) tw::AddRecord(j.model, "<INTERNAL_POINT_LINKS>", tw::PointLink(top[0], top[1], "010000"));
    j.model.loadCases = {linmodel::ElementLoads(
        {}, {}, {}, {}, {0, 0, 0}, {tw::PrescribedDisplacement(top[0], 3, -1.0), tw::PrescribedDisplacement(top[1], 3, -1.0)})};
  }
};

class RotatingCrackNotchedBeam : public nonlinrun::RunFixture {
 protected:
  // Steps of k x 0.002 mm to 0.3 mm, then of k x 0.005 mm to `end`.
  static std::vector<double> BeamSteps(double k, double end = 1.5) {
    std::vector<double> d = Steps(0.0, 0.3, 0.002 * k);
    for (double x : Steps(0.3, end, 0.005 * k)) d.push_back(x);
    return d;
  }
  const std::vector<double> u = BeamSteps(1.0);
  static constexpr double gfA = 0.1 * 50.0 * 50.0;

  // The whole beam's load (positive down) at each top displacement d, and the largest
  // difference between the supports' reactions and the load; `held`: the supports' load.
  template <class Beam>
  std::vector<double> Push(Beam& beam, const std::vector<double>& d, const char* name, double* imbalance,
                           int iterations = 30, std::vector<double>* held = nullptr, double tolerance = 1e-4) const {
    Job& j = beam.job;
    nonlinrun::Factors(j.model, d);
    nonlinrun::Iterate(j.model.main, tolerance, iterations);
    std::vector<double> f;
    *imbalance = 0.0;
    for (const auto& r : Run(j, name).records) {
      f.push_back(-beam.share * nonlinrun::Reaction(r, j, beam.top, 3));
      const double supports = beam.share * nonlinrun::Reaction(r, j, beam.supports, 3);
      if (held != nullptr) held->push_back(supports);
      *imbalance = std::max(*imbalance, std::fabs(supports - f.back()));
    }
    return f;
  }

  // The peak of the load at d (within 1 % of `peak`), the load falling at every step after
  // it (rising by `rise` of the peak at most), and the supports in balance with the load to
  // `balance` of the peak; returns the index of the peak.
  static size_t ExpectFallingPastPeak(const std::vector<double>& d, const std::vector<double>& f, double peak,
                                      double imbalance, double balance = 1e-4, double rise = 0.0) {
    const size_t at = static_cast<size_t>(std::max_element(f.begin(), f.end()) - f.begin());
    EXPECT_NEAR(f[at], peak, 0.01 * peak);
    for (size_t i = at + 1; i < d.size() && i < f.size(); i++) EXPECT_LT(f[i], f[i - 1] + rise * f[at]) << d[i];
    EXPECT_LT(imbalance, balance * f[at]);
    return at;
  }

  // Past its peak the load falls at every step, to a few % of the peak at 1.5 mm (carried
  // by the compressed hinge at the top); with the force gone the elastic energy has come
  // back, and the work of the load is what the crack spent, G_f times the ligament 50 x 50.
  void ExpectTheCrackRunsThrough(const std::vector<double>& f) const {
    ASSERT_EQ(f.size(), u.size());
    const size_t at = static_cast<size_t>(std::max_element(f.begin(), f.end()) - f.begin());
    for (size_t i = at + 1; i < u.size(); i++) EXPECT_LT(f[i], f[i - 1]) << u[i];
    EXPECT_GT(f.back(), 0.0);
    EXPECT_LT(f.back(), 0.02 * f[at]);
    EXPECT_NEAR(Work(u, f) / gfA, 1.0, 0.02);
  }
};

}  // namespace

// The half beam at nu 0.2: every step converges to 1.5 mm. The peak is that of the whole
// beam meshed in 5 mm squares (1042.9 N at 0.078 mm; 1039.8 N at 0.076 mm here), the work
// 0.993 G_f A at 1.5 mm, 1 % of the peak left. The support carries the load at every step.
// The beam turned by 30 degrees in its plane and pushed along its own axes follows the same
// path through the peak and into the fall after it (to 0.1 mm).
TEST_F(RotatingCrackNotchedBeam, RunsThroughTheLigamentAndSpendsTheFractureEnergy) {
  const double peak = 1042.9;
  double imbalance = 0.0;
  NotchedBeam beam(0.2, false);
  const std::vector<double> f = Push(beam, u, "beam", &imbalance);
  ExpectTheCrackRunsThrough(f);
  EXPECT_LT(imbalance, 1e-5 * peak);
  const size_t at = static_cast<size_t>(std::max_element(f.begin(), f.end()) - f.begin());
  EXPECT_NEAR(f[at], peak, 0.02 * peak);
  EXPECT_NEAR(u[at], 0.075, 0.005);

  const size_t steep = IndexOf(u, 0.1) + 1;
  NotchedBeam turned(0.2, false);
  TurnInPlane(turned.job, 30.0);
  const std::vector<double> first(u.begin(), u.begin() + static_cast<long>(steep));
  const std::vector<double> g = Push(turned, first, "turned", &imbalance);
  ASSERT_EQ(g.size(), steep);
  EXPECT_LT(imbalance, 1e-5 * peak);
  for (size_t i = 0; i < steep; i++) EXPECT_NEAR(g[i], f[i], 1e-6 * peak) << u[i];
}

// The whole beam pushed through a plate runs every step to 1.5 mm and spends G_f A (1.004
// at nu 0.1, 1.003 at 0.3); the plate stiffens the top a little (peak 1061 N; pushed at
// its two top points one by one, 1044 N and 0.995 G_f A at nu 0.1). At nu 0.1 the step
// to 0.098 mm, just past the peak, converges only with its corrections cut where they
// raise the out-of-balance force: beside the crack a point whose principal strains are
// nearly equal, one direction unloading from a crack, has axes that swing 70-80 degrees
// between two iterates, and the plain iterations cycle between them at every division of
// the step.
class WholeNotchedBeam : public RotatingCrackNotchedBeam, public testing::WithParamInterface<double> {};

TEST_P(WholeNotchedBeam, PushedThroughAPlateRunsToTheEnd) {
  const double nu = GetParam();
  double imbalance = 0.0;
  NotchedBeam beam(nu, true);
  const std::vector<double> f = Push(beam, u, "whole", &imbalance);
  ExpectTheCrackRunsThrough(f);
  EXPECT_LT(imbalance, 1e-5 * 1061.0);
  EXPECT_NEAR(*std::max_element(f.begin(), f.end()), 1061.0, 0.02 * 1061.0);
}

INSTANTIATE_TEST_SUITE_P(PoissonRatios, WholeNotchedBeam, testing::Values(0.1, 0.2, 0.3),
                         [](const testing::TestParamInfo<double>& i) {
                           return i.param < 0.15 ? "nu01" : i.param < 0.25 ? "nu02" : "nu03";
                         });

namespace {

// The whole beam in 8-node quadrilaterals (3 x 3 points) of 10 mm: columns of 10 mm out to
// |x| = 35 hold the concrete, wider ones out to the supports are elastic; rows of 10 mm, the
// notch the middle column below y = 50. The band is the width of the quadratic element's
// crack, 0.83 of its size. Pushed through a plate: the three top points over the notch are
// held together along the beam.
struct QuadraticNotchedBeam {
  Job job;
  std::vector<int> top, supports, axis;
  double share = 1.0;  // the whole beam

  // axisLinked: the points on the beam's axis below the plate move sideways with it;
  // offset: the half of the beam right of the notch is longer by that share of it;
  // middlePushed: the middle point of the band element's top edge is pushed alone, in
  // place of the plate of its three points.
  explicit QuadraticNotchedBeam(double nu, double band = 8.3, bool axisLinked = false, double offset = 0.0,
                                bool middlePushed = false) {
    Job& j = job;
    j.model.main.title = "notched beam, 8-node";
    tw::AddRecord(j.model, "<NLMM211>", Concrete(nu, band));
    tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("elastic", 0.0, 0.0, 30000, nu));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 50.0));
    tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>", linmodel::IntegrationPattern("3x3", {3, 3, 0}));
    const std::vector<double> H = {5, 15, 25, 35, 50, 70, 90, 120, 160, 200};
    std::vector<double> X;
    for (auto it = H.rbegin(); it != H.rend(); ++it) X.push_back(-*it);
    for (double h : H) X.push_back(h * (1.0 + offset));
    const int nx = static_cast<int>(X.size()), ny = 11, notch = static_cast<int>(H.size()) - 1, tip = 5;
    // Points on the lattice of corners and mid-sides: (I, J) at X[I / 2] or between, y 5 J.
    std::vector<std::vector<int>> P(2 * nx - 1, std::vector<int>(2 * ny - 1, 0));
    for (int I = 0; I < 2 * nx - 1; I++)
      for (int J = 0; J < 2 * ny - 1; J++) {
        const bool inNotch = I > 2 * notch && I < 2 * notch + 2 && J < 2 * tip;
        if (inNotch || (I % 2 == 1 && J % 2 == 1)) continue;
        const bool pushed =
            J == 2 * ny - 2 && (middlePushed ? I == 2 * notch + 1 : I >= 2 * notch && I <= 2 * notch + 2);
        const bool support = J == 0 && (I == 0 || I == 2 * nx - 2);
        std::string fix = pushed ? "001000" : "000000";
        if (support) fix = I == 0 ? "011000" : "001000";
        const double x = I % 2 ? 0.5 * (X[I / 2] + X[I / 2 + 1]) : X[I / 2];
        P[I][J] = linmodel::AddPoint2D(j, x, 5.0 * J, linmodel::kPlaneMask, fix);
        if (pushed) top.push_back(P[I][J]);
        if (support) supports.push_back(P[I][J]);
        if (axisLinked && I == 2 * notch + 1 && !pushed) axis.push_back(P[I][J]);
      }
    std::vector<std::vector<int>> concrete, elastic;
    for (int e = 0; e + 1 < nx; e++)
      for (int k = 0; k + 1 < ny; k++) {
        if (e == notch && k < tip) continue;
        const int I = 2 * e, J = 2 * k;
        (std::fabs(X[e] + X[e + 1]) < 70.0 ? concrete : elastic)
            .push_back({P[I][J], P[I + 1][J], P[I + 2][J], P[I + 2][J + 1], P[I + 2][J + 2], P[I + 1][J + 2],
                        P[I][J + 2], P[I][J + 1]});
      }
    for (const auto& e : concrete) tw::AddElement(j.model, e);
    for (const auto& e : elastic) tw::AddElement(j.model, e);
    const int nc = static_cast<int>(concrete.size()), ne = nc + static_cast<int>(elastic.size());
    j.model.blocks["<ELEMENT_PROPERTIES>"] = {
        tw::ElementProperty(1, nc, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1, 1, 1),
        tw::ElementProperty(nc + 1, ne, 10, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1, 1, 1)};
    for (size_t k = 1; k < top.size(); k++)
      tw::AddRecord(j.model, "<INTERNAL_POINT_LINKS>", tw::PointLink(top[0], top[k], "010000"));
    for (int p : axis) tw::AddRecord(j.model, "<INTERNAL_POINT_LINKS>", tw::PointLink(top[0], p, "010000"));
    std::vector<tw::Rec> pushes;
    for (int p : top) pushes.push_back(tw::PrescribedDisplacement(p, 3, -1.0));
    j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, pushes)};
  }
};

}  // namespace

// The 8-node beam at nu 0, in steps of 0.002 mm to 0.3 mm and of 0.005 mm on, and in twice
// those. Past 0.37 mm points of the notch tip's element stand cracked through and turn their
// axes freely, and both runs stopped at 0.38 mm. Which axis each direction takes is now
// held as a branch and a correction solved before held axes changed does not count; the
// larger steps need as well the last passes of a division, with the shear terms of the
// turning axes positive. Both runs went to 1.5 mm along the symmetric path: peak 1079 N
// (1091 N) at 0.076 mm, the load falling after it down to 4 % (the hinge at the top), the
// work 1.063 (1.067) G_f A, and the supports carry the load to the tolerance of the
// iterations. That path is not stable past the peak: the run now leaves it along its
// unstable motion (the crack opening one side of the band element more than the other):
// the first run peaks at 1059 N, the second at 1056 N and runs to 1.5 mm (its work within
// 1 % of the symmetric path's). The first, on the path it kept through states that were not
// stable, finds no state near it at 0.455 mm (combination 181, in the optimised build,
// where it runs past 0.45 mm): the beam relaxes there to the stable path (97.3 N against
// 107.2 N at 0.45 mm), reloads by 1.5 N (0.14 % of the peak) over the next two steps, as a
// state that snapped through does, falls again and runs to 1.5 mm. Under the sanitizers the
// first run ends at 0.45 mm, and the second is left to the optimised build.
struct QuadraticBeamSteps {
  double scale;  // of the steps 0.002 and 0.005 mm
  double peak;   // N
  double work;   // of G_f A
  double rise;   // the largest rise of the load past the peak, of the peak
};

class QuadraticNotchedBeamRun : public RotatingCrackNotchedBeam, public testing::WithParamInterface<QuadraticBeamSteps> {};

TEST_P(QuadraticNotchedBeamRun, NuZeroRunsPastTheCrackTip) {
  const QuadraticBeamSteps c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  // Its hard step, divided through every pass, takes about 7 minutes there.
  if (c.scale > 1.0) GTEST_SKIP() << "too slow under the sanitizers: runs in the optimised build";
  const double end = 0.45;
#else
  const double end = 1.5;
#endif
  const std::vector<double> d = BeamSteps(c.scale, end);
  QuadraticNotchedBeam beam(0.0);
  double imbalance = 0.0;
  const std::vector<double> f = Push(beam, d, "quad8", &imbalance);
  ASSERT_EQ(f.size(), d.size());
  const size_t at = ExpectFallingPastPeak(d, f, c.peak, imbalance, 1e-4, c.rise);
  EXPECT_NEAR(d[at], 0.076, 0.005);
  if (end < 1.5) return;
  EXPECT_LT(f.back(), 0.05 * f[at]);
  EXPECT_NEAR(Work(d, f) / gfA, c.work, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Steps, QuadraticNotchedBeamRun,
                         testing::Values(QuadraticBeamSteps{1.0, 1059.0, 1.063, 0.002},
                                         QuadraticBeamSteps{2.0, 1056.0, 1.056, 0.0}),
                         [](const testing::TestParamInfo<QuadraticBeamSteps>& i) {
                           return i.param.scale < 1.5 ? "fine" : "twice";
                         });

// The 8-node beam with the band of the element's width at nu 0.2, in steps of 4 x 0.002
// mm and 4 x 0.005 mm, 50 iterations: free, it stops at 0.54 mm, where the crack opens the
// points on one side of the band element more than those on the other and the band's
// mid-side nodes move sideways. The beam is symmetric: with the points on its axis moving
// sideways with the plate, the crack opens the element's whole width and the run passes
// that stop with its load falling and its supports in balance (it goes on to 1.5 mm,
// 1.08 G_f A, followed here to 0.7 mm).
TEST_F(RotatingCrackNotchedBeam, QuadraticBeamWithItsAxisLinkedRunsPastTheSidewaysMode) {
  const std::vector<double> d = BeamSteps(4.0, 0.7);
  QuadraticNotchedBeam beam(0.2, 10.0, true);
  double imbalance = 0.0;
  const std::vector<double> f = Push(beam, d, "axis", &imbalance, 50);
  ASSERT_EQ(f.size(), d.size());
  const size_t at = ExpectFallingPastPeak(d, f, 1062.0, imbalance);
  EXPECT_LT(f.back(), 0.25 * f[at]);
}

// The same beam in steps of 5 x 0.002 mm and 5 x 0.005 mm, to 1.5 mm. Where the crack
// reaches the plate (1.3-1.4 mm) iterations converge with points held on a softening
// branch past its kink; they change branch, and their stresses move at once. The
// correction after that was solved from the forces before the change and is no measure of
// balance: taken as one, at nu 0.2 the step to 1.40 mm was accepted with 31 N (3 % of the
// peak) more on the plate than on the supports, the load rising from 33 to 54 N; at nu 0.1
// the run stopped at 1.35 mm. Both run to the end: the supports' load falls at every step
// after the peak, in balance with the plate's to 5e-4 of the peak (the displacement norm
// of 1e-4 bounds the corrections, not the forces, of the softened ligament), down to 3 %
// of the peak, and the crack spends 1.08 G_f A over the element's width.
class LinkedQuadraticBeamRun : public RotatingCrackNotchedBeam, public testing::WithParamInterface<double> {};

TEST_P(LinkedQuadraticBeamRun, RunsToTheEndInBalance) {
  const double nu = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (nu > 0.15) GTEST_SKIP() << "too slow under the sanitizers: runs in the optimised build";
#endif
  const std::vector<double> d = BeamSteps(5.0);
  QuadraticNotchedBeam beam(nu, 10.0, true);
  double imbalance = 0.0;
  std::vector<double> held;
  const std::vector<double> f = Push(beam, d, "axis", &imbalance, 50, &held);
  ASSERT_EQ(f.size(), d.size());
  const size_t at = ExpectFallingPastPeak(d, held, 1060.0, imbalance, 5e-4);
  EXPECT_LT(f.back(), 0.035 * held[at]);
  EXPECT_NEAR(Work(d, f) / gfA, 1.08, 0.01);
}

INSTANTIATE_TEST_SUITE_P(PoissonRatios, LinkedQuadraticBeamRun, testing::Values(0.1, 0.2),
                         [](const testing::TestParamInfo<double>& i) { return i.param < 0.15 ? "nu01" : "nu02"; });

// The beam pushed at the middle point of the band element's top edge alone (a line load
// across the beam), the points on its axis tied along it to that point: the rigid plate of
// the three top points held the top of the band closed, and seven runs stopped at
// 1.375-1.40 mm where the crack reached it (under the arc-length control of the notch
// opening too). Pushed at its middle the crack runs through the top element, and every run
// tried (nu 0 to 0.3, steps of k = 0.5 to 5 times 0.002 / 0.005 mm, 30 iterations) reaches
// 1.5 mm on one path: with the band 0.9 of the element the peak 1045-1047 N, 1.035-1.037
// G_f A, 0.6 % of the peak left. Turned in its plane by any angle (30 to 90 degrees tried),
// every point in the turned axes so that the ties and the push act along the beam and
// across it, the beam follows the same path to 5e-7 of the peak. Converged to 1e-6 rather
// than 1e-4 it runs on the same path: no step passes a turn of the path within the
// tolerance (the free beam 1 % off its symmetry, which reaches 1.5 mm at 1e-4 in most
// steps, stops at 0.76-0.90 mm at 1e-6 in every one tried).
struct NuAndSteps {
  double nu;
  double scale;             // of the steps 0.002 and 0.005 mm
  double turn = 0.0;        // degrees in the plane; 0: not turned
  double tolerance = 1e-4;  // of the iterations
};

// "nu02_k4" for nu 0.2 in steps of 4 times.
static std::string NuAndStepsName(const testing::TestParamInfo<NuAndSteps>& i) {
  const int tenths = static_cast<int>(std::lround(10.0 * i.param.nu));
  return "nu" + (tenths == 0 ? std::string("0") : "0" + std::to_string(tenths)) + "_k" +
         std::to_string(static_cast<int>(i.param.scale));
}

class MiddlePushedQuadraticBeamRun : public RotatingCrackNotchedBeam,
                                     public testing::WithParamInterface<NuAndSteps> {};

TEST_P(MiddlePushedQuadraticBeamRun, RunsThroughOnOnePathAtEveryStep) {
  const NuAndSteps c = GetParam();
  const std::vector<double> d = BeamSteps(c.scale);
  QuadraticNotchedBeam beam(c.nu, 9.0, true, 0.0, true);
  double imbalance = 0.0;
  const std::vector<double> f = Push(beam, d, "middle", &imbalance, 30, nullptr, c.tolerance);
  ASSERT_EQ(f.size(), d.size());
  const size_t at = ExpectFallingPastPeak(d, f, 1046.0, imbalance, 2e-4);
  EXPECT_NEAR(f[at], 1046.0, 2.0);
  EXPECT_LT(f.back(), 0.01 * f[at]);
  EXPECT_NEAR(Work(d, f) / gfA, 1.036, 0.002);
  if (c.turn == 0.0) return;
  QuadraticNotchedBeam turned(c.nu, 9.0, true, 0.0, true);
  TurnInPlane(turned.job, c.turn);
  const std::vector<double> g = Push(turned, d, "turned", &imbalance, 30, nullptr, c.tolerance);
  ASSERT_EQ(g.size(), d.size());
  EXPECT_LT(imbalance, 2e-4 * f[at]);
  for (size_t i = 0; i < d.size(); i++) EXPECT_NEAR(g[i], f[i], 1e-5 * f[at]) << d[i];
}

INSTANTIATE_TEST_SUITE_P(Steps, MiddlePushedQuadraticBeamRun,
                         testing::Values(NuAndSteps{0.1, 4.0, 30.0}, NuAndSteps{0.3, 2.0, 0.0, 1e-6}),
                         NuAndStepsName);

// The free beam with the band of the element's width follows, exactly symmetric, a path
// that is not stable: from the step past its peak its state has one motion that releases
// energy, the band's mid-side nodes moving sideways (the crack opening one side of the
// band element more than the other), and the runs stop at 0.39-0.60 mm in some steps
// (at nu 0.2 in steps of 0.002 / 0.005 mm with 30 iterations at 0.44 mm). A beam not
// quite symmetric leaves that path at once: with the half right of the notch 1 % longer
// (a span of 402 mm, the load 1 mm off its middle) it runs to 1.5 mm at every nu and step,
// on one path (peak 1004 N at 0.064 mm, 0.911 G_f A: the crack opens 0.9 of the band
// element's width), the supports in balance with the plate.
class OffCentreQuadraticBeamRun : public RotatingCrackNotchedBeam, public testing::WithParamInterface<NuAndSteps> {};

TEST_P(OffCentreQuadraticBeamRun, RunsOnOnePathAtEveryStep) {
  const NuAndSteps c = GetParam();
  const std::vector<double> d = BeamSteps(c.scale);
  QuadraticNotchedBeam beam(c.nu, 10.0, false, 0.01);
  double imbalance = 0.0;
  const std::vector<double> f = Push(beam, d, "offcentre", &imbalance);
  ASSERT_EQ(f.size(), d.size());
  const size_t at = ExpectFallingPastPeak(d, f, 1004.0, imbalance, 2e-4);
  EXPECT_NEAR(f[at], 1004.0, 1.5);
  EXPECT_NEAR(d[at], 0.064, 0.004);
  EXPECT_LT(f.back(), 0.04 * f[at]);
  EXPECT_NEAR(Work(d, f) / gfA, 0.911, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Steps, OffCentreQuadraticBeamRun,
                         testing::Values(NuAndSteps{0.0, 4.0}, NuAndSteps{0.2, 2.0}), NuAndStepsName);

namespace {

// The 4-node beam as it was meshed for the size-effect series (D 100): columns of 5 mm
// within 50 mm of the notch, graded by 1.25 beyond and four equal ones out to the
// supports, rows of 5 mm; the band column over the notch (f_t 2.97) is the only one of
// the notch's width, and its two top points are pushed together. Points numbered as the
// elements are laid row by row from the bottom, the band's elements first; the outer
// concrete f_t 3.
struct GradedNotchedBeam {
  Job job;
  std::vector<int> top, supports;
  double share = 1.0;

  GradedNotchedBeam() {
    Job& j = job;
    j.model.main.title = "graded notched beam";
    for (const double ft : {3.0, 2.97})
      tw::AddRecord(j.model, "<NLMM211>",
                    tw::Rec().S("c211").Ds({0.0, 0.0, 0.2, 30000, 0.002, 30, 0.006, -ft, 0.2, 0.5, 0.5, 0.2, 0.1}).I(1).D(
                        5.0));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 50.0));
    const std::vector<double> X = {0,
                                   19.618610012907855,
                                   39.237220025815688,
                                   58.855830038723525,
                                   78.474440051631362,
                                   97.184204544532051,
                                   112.1520161388526,
                                   124.12626541430905,
                                   133.7056648346742,
                                   141.36918437096631,
                                   147.5,
                                   152.5,
                                   157.5,
                                   162.5,
                                   167.5,
                                   172.5,
                                   177.5,
                                   182.5,
                                   187.5,
                                   192.5,
                                   197.5,
                                   202.5,
                                   207.5,
                                   212.5,
                                   217.5,
                                   222.5,
                                   227.5,
                                   232.5,
                                   237.5,
                                   242.5,
                                   247.5,
                                   252.5,
                                   258.63081562903369,
                                   266.29433516532583,
                                   275.87373458569101,
                                   287.84798386114744,
                                   302.81579545546799,
                                   321.52555994836871,
                                   341.14416996127653,
                                   360.76277997418435,
                                   380.38138998709218,
                                   400};
    const size_t nx = X.size(), ny = 21, band = 20;
    std::vector<std::vector<int>> P(nx, std::vector<int>(ny, 0));
    const auto point = [&](size_t i, size_t k) {
      if (P[i][k] == 0) {
        std::string fix = "000000";
        if (k == 0 && i == 0) fix = "011000";
        if ((k == 0 && i + 1 == nx) || (k + 1 == ny && (i == band || i == band + 1))) fix = "001000";
        P[i][k] = linmodel::AddPoint2D(j, X[i], 5.0 * static_cast<double>(k), linmodel::kPlaneMask, fix);
      }
      return P[i][k];
    };
    std::vector<std::vector<int>> inBand, outside;
    for (size_t k = 0; k + 1 < ny; k++)
      for (size_t i = 0; i + 1 < nx; i++) {
        if (i == band && k < 10) continue;  // the notch
        (i == band ? inBand : outside).push_back({point(i, k), point(i + 1, k), point(i + 1, k + 1), point(i, k + 1)});
      }
    for (const auto& e : inBand) tw::AddElement(j.model, e);
    for (const auto& e : outside) tw::AddElement(j.model, e);
    const int nb = static_cast<int>(inBand.size()), ne = nb + static_cast<int>(outside.size());
    j.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, nb, 10, MAT_NLMM211, 2, GEOM_LAM_THICK, 1),
                                              tw::ElementProperty(nb + 1, ne, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1)};
    top = {P[band][ny - 1], P[band + 1][ny - 1]};
    supports = {P[0][0], P[nx - 1][0]};
    tw::AddRecord(j.model, "<INTERNAL_POINT_LINKS>", tw::PointLink(top[0], top[1], "010000"));
    j.model.loadCases = {linmodel::ElementLoads(
        {}, {}, {}, {}, {0, 0, 0}, {tw::PrescribedDisplacement(top[0], 3, -1.0), tw::PrescribedDisplacement(top[1], 3, -1.0)})};
  }
};

}  // namespace

// The graded beam at nu 0.2 pushed in steps of 0.002 mm converged, a little past its peak
// (1054 N at 0.076 mm), on states that were not stable and then on no state near the last
// one: the path turned back at 0.0956 mm (step 48), and no division, held branch or push
// along the motion of least stiffness passed it, while steps of 0.001, 0.003, 0.004 or
// 0.005 mm passed that place and ran on along one path; the run snapped through there,
// overshooting to 0.0977 mm. Since the stress of points whose principal strains nearly
// coincide no longer turns with their axes at no strain (its deviator is bounded by a shear
// modulus), the steps of 0.002 mm follow the path of the steps of 0.004 mm through that
// place as everywhere else. The supports carry the load throughout.
// The run takes about a minute: it is left to the optimised build.
TEST_F(RotatingCrackNotchedBeam, GradedBeamFollowsOnePathAtEitherStep) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "too slow under the sanitizers: runs in the optimised build";
#endif
  const auto steps = [](double step, double end) {
    std::vector<double> d;
    for (int k = 1; step * k <= end + 1e-9; k++) d.push_back(step * k);
    return d;
  };
  const std::vector<double> d = steps(0.002, 0.12), coarse = steps(0.004, 0.12);
  GradedNotchedBeam beam;
  Job& j = beam.job;
  nonlinrun::Factors(j.model, d);
  nonlinrun::Iterate(j.model.main, 1e-6, 50);
  j.model.main.convergenceCriterion = 2;
  const ChildResult run = Start(j, "graded");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("snaps through"), std::string::npos) << run.err;
  const auto loads = [&](const resultfile::DisplReactFile& dr) {
    std::vector<double> f;
    for (const auto& r : dr.records) {
      f.push_back(-nonlinrun::Reaction(r, j, beam.top, 3));
      EXPECT_NEAR(nonlinrun::Reaction(r, j, beam.supports, 3), f.back(), 1e-4 * 1054.0) << f.size();
    }
    return f;
  };
  const std::vector<double> f = loads(Results(j, "graded"));
  ASSERT_EQ(f.size(), d.size());
  nonlinrun::Factors(j.model, coarse);
  const std::vector<double> g = loads(Run(j, "coarse"));
  ASSERT_EQ(g.size(), coarse.size());
  EXPECT_NEAR(*std::max_element(f.begin(), f.end()), 1054.0, 2.0);
  for (size_t k = 0; k < g.size(); k++) EXPECT_NEAR(f[IndexOf(d, coarse[k])], g[k], 1e-3 * 1054.0) << coarse[k];
}
