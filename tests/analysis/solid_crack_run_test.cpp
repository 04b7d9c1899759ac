// Runs of bars of the smeared-crack models end to end, hexahedra of the solid models and
// plane-stress quadrilaterals of the plane ones (_NLMM104, _NLMM101, and _NLMM142,
// _NLMM141 with concrete plasticity): a bar pulled past its strength carries ft A at the
// peak, follows the softening law, and dissipates Gf A whatever the number of elements
// along it; unloading closes the crack, reloading reopens it; a restart on the softening
// branch gives the uninterrupted run; the models with plasticity, shortened, harden to
// their peak and soften.
// Material S1: E 30000, nu 0, ft = reference stress = 3, Gf 0.1, law 1 (0.1, 0.5, 0.4,
// 0.2), beta 0.2, h 100, threshold angle 1 rad, at most 3 cracks; bar 100 x 100 x 100 mm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
using namespace crackbars;

struct NotchedBeam;

namespace {

// One quadrilateral of a plane model with plasticity under a uniform strain: every point
// held, the edge x = 100 moved along x by load case 1, the edge y = 100 along y by load
// case 2; combination k applies (ux_k, uy_k).
struct PlaneBiaxial {
  Job job;
  std::vector<int> right, top;
  PlaneBiaxial(int code, const std::vector<std::pair<double, double>>& steps) {
    Job& j = job;
    tw::AddRecord(j.model, code == MAT_NLMM142 ? "<NLMM142>" : "<NLMM141>", P1(code, 1, 3.0, 1));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 100.0));
    int p[5];
    const double xy[5][2] = {{0, 0}, {0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (int i = 1; i <= 4; i++) p[i] = linmodel::AddPoint2D(j, xy[i][0], xy[i][1], linmodel::kPlaneMask, "011000");
    tw::AddElement(j.model, {p[1], p[2], p[3], p[4]});
    j.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, 1, 10, code, 1, GEOM_LAM_THICK, 1)};
    right = {p[2], p[3]};
    top = {p[3], p[4]};
    j.model.loadCases = {
        linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0},
                               {tw::PrescribedDisplacement(p[2], 2, 1.0), tw::PrescribedDisplacement(p[3], 2, 1.0)}),
        linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0},
                               {tw::PrescribedDisplacement(p[3], 3, 1.0), tw::PrescribedDisplacement(p[4], 3, 1.0)})};
    PulledInSteps(j, {});
    for (const auto& [ux, uy] : steps) {
      tw::Combination c;
      c.factors = {{1, ux}, {2, uy}};
      j.model.combinations.push_back(c);
    }
  }
};

// Oliver's band (option 4): the bars of nx = 1, 2 and 4 elements that `run` gives for
// steps of 0.0011 mm, the first element weaker (ft 2.97), follow one curve: the peak
// 29700 N at the 9th step, open from 2 Gf / (D3 2.97), Gf A.
void ExpectMeshObjective(const std::function<std::vector<double>(int, const std::vector<double>&)>& run) {
  const std::vector<double> u = Steps(0.0, 0.2002, 0.0011);
  std::vector<std::vector<double>> curves;
  const double open = 2.0 * 0.1 / (0.48 * 2.97);
  EXPECT_NEAR(open, 0.1402918, 1e-7);
  for (int nx : {1, 2, 4}) {
    SCOPED_TRACE(nx);
    curves.push_back(run(nx, u));
    const std::vector<double>& f = curves.back();
    if (f.size() != u.size()) return;
    EXPECT_NEAR(f[8], 29700.0, 1e-3);
    EXPECT_LT(f[9], f[8]);
    for (size_t i = 0; i < u.size(); i++) {
      if (u[i] > open + 1e-9) {
        EXPECT_LT(std::fabs(f[i]), 1.0) << u[i];
      } else if (u[i] < open - 0.0011) {
        EXPECT_GT(f[i], 0.5) << u[i];
      }
    }
    EXPECT_NEAR(Work(u, f), 1000.0, 5.0);
  }
  for (size_t i = 0; i < u.size(); i++) {
    EXPECT_NEAR(curves[1][i], curves[0][i], 1.0) << u[i];
    EXPECT_NEAR(curves[2][i], curves[0][i], 1.0) << u[i];
  }
}

const std::vector<double> kRestartSteps = Steps(0.0, 0.08, 0.005);

class SolidCrackRun : public nonlinrun::RunFixture {
 protected:
  // The notched beam pushed through the deflections u (force norm 1e-4, 60 iterations):
  // the run, and the force on its pushed points at each record in f.
  ChildResult Push(NotchedBeam& beam, const std::vector<double>& u, const char* name, std::vector<double>* f) const;
  // The job run through, and run again with a restart after u = 0.05 mm: the same result
  // and history files, the same iterations and residuals.
  void ExpectRestartSame(Job& j, const char* history) {
    Run(j, "fresh");
    Run(j, "bar");
    j.model.main.nCombBeforeRestart = static_cast<int32_t>(IndexOf(kRestartSteps, 0.05) + 1);
    Run(j, "bar");
    ExpectSameFiles("bar", "fresh", {"_dr.bin", "_if.bin", history});
    const auto ep = [&](const char* name) {
      return resultfile::ReadNonlinearExecParams(dir_ + "/" + name + "_ep.bin", j.layout.nF, j.layout.nP);
    };
    const resultfile::NonlinearExecParams a = ep("bar"), b = ep("fresh");
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (size_t k = 0; k < a.entries.size(); k++) {
      EXPECT_EQ(a.entries[k].nIterations, b.entries[k].nIterations);
      ASSERT_EQ(a.entries[k].steps.size(), b.entries[k].steps.size());
      for (size_t i = 0; i < a.entries[k].steps.size(); i++)
        EXPECT_EQ(a.entries[k].steps[i].residualNorm, b.entries[k].steps[i].residualNorm);
      EXPECT_EQ(a.entries[k].path.extF, b.entries[k].path.extF);
    }
  }
};

}  // namespace

// Pulled in steps of 0.001 mm to 0.2 mm: peak ft A at u = ft L / E, the branches of law
// 1, nothing left from u = eps_u L on, and the work Gf A. The simple model follows the
// same curve to full opening and then its residual slope; the elasto-plastic model,
// whose uniaxial tension stays inside its yield surface, cracks as the full model.
TEST_F(SolidCrackRun, BarPulledToFullOpeningDissipatesTheFractureEnergy) {
  const std::vector<double> u = Steps(0.0, 0.2, 0.001);
  for (int code : {MAT_NLMM111, MAT_NLMM102, MAT_NLMM151}) {
    SCOPED_TRACE(code);
    Bar bar(code, 1, 3.0, 1, u);
    const std::vector<double> f = bar.Forces(Run(bar.lj.job, "bar"));
    if (f.size() != u.size()) continue;
    EXPECT_NEAR(f[IndexOf(u, 0.01)], 30000.0, 1e-4);
    // The elasto-plastic model solves its cracks to 1e-6 fc (0.3 N on the section).
    const double tol = code == MAT_NLMM151 ? 0.3 : 0.05;
    EXPECT_NEAR(f[IndexOf(u, 0.015)], 21562.5, tol);
    EXPECT_NEAR(f[IndexOf(u, 0.03)], 12413.79, tol);
    EXPECT_NEAR(f[IndexOf(u, 0.05)], 7758.62, tol);
    for (size_t i = IndexOf(u, 0.139); i < u.size(); i++) EXPECT_LT(std::fabs(f[i]), 0.5) << u[i];
    EXPECT_GT(f[IndexOf(u, 0.138)], 0.5);
    if (code == MAT_NLMM102) {
      EXPECT_NEAR(f.back(), -0.03 * (0.002 - 0.1 * 2.0 / (0.48 * 3.0 * 100.0)) * kArea, 1e-3);
    }
    EXPECT_NEAR(Work(u, f), 1000.0, 5.0);
  }
}

// 0 -> 0.03 -> -0.01 mm and on to full opening in steps of 0.001 mm; down and up mark
// where the unloading and the reloading legs start.
struct CyclePath {
  std::vector<double> u;
  size_t down, up;
};
CyclePath CycleSteps() {
  CyclePath c;
  c.u = Steps(0.0, 0.03, 0.001);
  c.down = c.u.size();
  for (double x : Steps(0.03, -0.01, 0.001)) c.u.push_back(x);
  c.up = c.u.size();
  for (double x : Steps(-0.01, 0.2, 0.001)) c.u.push_back(x);
  return c;
}

// The bar's forces on that path: the secant down and up, closed at u = 0, elastic in
// compression, back on the envelope, Gf A in all.
void ExpectCycleCurve(const CyclePath& c, const std::vector<double>& f) {
  const std::vector<double>& u = c.u;
  EXPECT_NEAR(f[IndexOf(u, 0.015, c.down)], 6206.90, 0.05);
  EXPECT_NEAR(f[IndexOf(u, 0.0, c.down)], 0.0, 1e-4);
  EXPECT_NEAR(f[IndexOf(u, -0.01, c.down)], -30000.0, 1e-4);
  EXPECT_NEAR(f[IndexOf(u, 0.015, c.up)], 6206.90, 0.05);
  EXPECT_NEAR(f[IndexOf(u, 0.03, c.up)], 12413.79, 0.05);
  EXPECT_NEAR(f[IndexOf(u, 0.05, c.up)], 7758.62, 0.05);
  EXPECT_NEAR(Work(u, f), 1000.0, 5.0);
}

// 0 -> 0.03 -> -0.01 -> 0.05 mm and on to full opening: unloading and reloading on the
// secant, the crack closed at u = 0, the compression elastic, and still Gf A in all.
TEST_F(SolidCrackRun, BarUnloadedCompressedAndPulledAgain) {
  const CyclePath cycle = CycleSteps();
  const std::vector<double>& u = cycle.u;
  Bar bar(MAT_NLMM111, 1, 3.0, 1, u);
  const std::vector<double> f = bar.Forces(Run(bar.lj.job, "cycle"));
  ASSERT_EQ(f.size(), u.size());
  ExpectCycleCurve(cycle, f);
}

// Oliver's band (option 4) is the element length: 1, 2 and 4 hexahedra with the weaker
// element at x = 0 (ft 2.97) give the same curve, the crack opening w = eps_cr h being
// the same; full opening at u = 2 Gf / (D3 2.97).
TEST_F(SolidCrackRun, MeshObjectiveWithTheOliverBand) {
  ExpectMeshObjective([&](int nx, const std::vector<double>& u) {
    Bar bar(MAT_NLMM111, nx, 2.97, 4, u);
    // Free nodes between the elements: the crack solves' own tolerance (1e-6 of ft)
    // bounds how far the Newton iterations can go, and the open crack's tangent floor
    // leaves an imbalance below 1 N in the accepted steps.
    bar.lj.job.model.main.tolerance = 1e-5;
    return bar.Forces(Run(bar.lj.job, "mesh"));
  });
}

// Restart after the post-peak combination u = 0.05 mm: the same result files.
TEST_F(SolidCrackRun, RestartOnTheSofteningBranchGivesTheUninterruptedRun) {
  UseSanitizedProgram();
  Bar bar(MAT_NLMM111, 1, 3.0, 1, kRestartSteps);
  ExpectRestartSame(bar.lj.job, "_NLMM111_HD.bin");
}

// Oliver's band at the point (option 5): the 2 x 2 x 2 points of the hexahedron (2 x 2 of
// the quadrilateral) crack together, the strain of a linear element being constant along
// the bar: the point's zone is the whole element, h = 100, and the bar opens fully at
// eps_u(100) L with Gf A spent.
TEST_F(SolidCrackRun, PointLevelOliverBandIsTheElementOfALinearElement) {
  const std::vector<double> u = Steps(0.0, 0.3, 0.005);
  Bar bar(MAT_NLMM111, 1, 3.0, 5, u);
  PlaneBar plane(MAT_NLMM104, 1, 1, 3.0, 5, u);
  for (const std::vector<double>& f : {bar.Forces(Run(bar.lj.job, "band5")), plane.Forces(Run(plane.job, "plane5"))}) {
    ASSERT_EQ(f.size(), u.size());
    const double open = 2.0 * 0.1 / (0.48 * 3.0 * 100.0) * 100.0;
    EXPECT_NEAR(open, 0.1388889, 1e-7);
    EXPECT_NEAR(f[IndexOf(u, 0.01)], 30000.0, 1e-4);
    EXPECT_GT(f[IndexOf(u, 0.135)], 0.5);
    EXPECT_LT(std::fabs(f[IndexOf(u, 0.14)]), 0.5);
    EXPECT_NEAR(Work(u, f), 1000.0, 10.0);
  }
}

// The elasto-plastic model shortened in steps of 0.002 mm: elastic up to 1.002534 r0 fc A,
// the peak 1.002534 fc A at kappa_p, where the damage starts, then falling.
TEST_F(SolidCrackRun, ElastoPlasticBarCompressedPastItsPeak) {
  const std::vector<double> u = Steps(0.0, -0.3, 0.002);
  Bar bar(MAT_NLMM151, 1, 3.0, 1, u);
  const std::vector<double> f = bar.Forces(Run(bar.lj.job, "bar"));
  ASSERT_EQ(f.size(), u.size());
  EXPECT_NEAR(f[IndexOf(u, -0.03)], -90000.0, 1e-3);
  EXPECT_GT(f[IndexOf(u, -0.032)], -0.999 * 96000.0);
  double peak = 0.0;
  size_t at = 0;
  for (size_t i = 0; i < f.size(); i++)
    if (-f[i] > peak) {
      peak = -f[i];
      at = i;
    }
  EXPECT_NEAR(peak, 300760.0, 1e-3 * 300760.0);
  EXPECT_NEAR(-u[at], 100.0 * (0.0012 + 30.07601 / 30000.0), 0.0021);
  EXPECT_LT(-f.back(), 0.9 * peak);
  for (size_t i = at + 1; i < f.size(); i++) EXPECT_GT(f[i], f[i - 1] - 1e-6) << u[i];
}

// Square bars of quadratic elements (nx along the bar, the first weaker) pulled to 0.3 mm.
// The strain along a quadratic element is linear: with two points per direction the crack
// opens one row of points, with three an outer row and the middle one (by half as much).
// The bands of the point (_OLIVER_IP; _SQRT_IP, the root of the point's region on these
// square elements) measure that zone and dissipate Gf A on every mesh; the bands of the
// element (_OLIVER_ELEMENT, _SQRT_ELEMENT) take the part of the element that zone covers
// and dissipate Gf A too, without a warning.
TEST_F(SolidCrackRun, QuadraticElementsDissipateTheFractureEnergyOverTheBandOfThePoint) {
  const std::vector<double> u = Steps(0.0, 0.3, 0.002);
  struct Case {
    bool solid;
    int nn, rule;
    std::vector<int> meshes;  // _OLIVER_IP on each; _SQRT_IP and _OLIVER_ELEMENT on the last
  };
  // (The quadratic elements with two points per direction are refused: CrackBandRun.)
  const Case cases[] = {{false, 8, 3, {1, 8, 2}}, {false, 9, 3, {1, 8, 2}}, {true, 20, 3, {2}}};
  for (const Case& k : cases)
    for (int nx : k.meshes)
      for (int option : {5, 3, 4}) {
        if (option != 5 && nx != k.meshes.back()) continue;
        SCOPED_TRACE(std::to_string(k.nn) + " nodes, rule " + std::to_string(k.rule) + ", " + std::to_string(nx) +
                     " elements, option " + std::to_string(option));
        const double side = 100.0 / nx;
        const double gfA = 0.1 * side * (k.solid ? side : 100.0);
        ChildResult r;
        std::vector<double> f;
        const auto run = [&](const auto& bar, Job& job) {
          job.model.main.tolerance = 1e-5;
          r = Start(job, "quadratic");
          if (r.status == 0) f = bar.Forces(Results(job, "quadratic"));
        };
        if (k.solid) {
          Bar bar(MAT_NLMM111, nx, 2.97, option, u, k.nn, k.rule == 3, side);
          run(bar, bar.lj.job);
        } else {
          PlaneBar bar(MAT_NLMM104, 1, nx, 2.97, option, u, k.nn, k.rule, side);
          run(bar, bar.job);
        }
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(f.size(), u.size());
        EXPECT_LT(std::fabs(f.back()), 1e-3 * 3.0 * gfA / 0.1);
        const bool warned = r.err.find("WARNING:\nElement property record 1 (elements 1 to 1, " +
                                       std::to_string(k.nn) + " nodes): the crack band option _OLIVER_ELEMENT") !=
                            std::string::npos;
        EXPECT_FALSE(warned);
        EXPECT_NEAR(Work(u, f) / gfA, 1.0, 0.015);
      }
}

// A notched beam in three-point bending, plane stress: a column of quadrilaterals of
// `code` (record P1, the band the root of the element's area, under the rule `rule`, or
// `rule` across the column and `along` points along it) at mid-span from the notch
// tip to the top, elastic quadrilaterals (E 30000, nu 0) elsewhere; the two sides part
// below the notch tip. X: the stations from the column's right edge to the support (the
// mesh is mirrored), Y: the rows, the notch tip at Y[notchRow]. The two top points of the
// column are pushed down together by load case 1.
struct NotchedBeam {
  Job job;
  std::vector<int> top;
  NotchedBeam(int code, int rule, std::vector<double> X, const std::vector<double>& Y, size_t notchRow,
              double thickness, int along = 0) {
    Job& j = job;
    tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("elastic", 0.0, 0.0, 30000.0, 0.0));
    tw::AddRecord(j.model, PlaneBlock(code), P1(code, 1, 3.0, 2));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", thickness));
    tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>",
                  linmodel::IntegrationPattern("column", {rule, along > 0 ? along : rule, 0}));
    const size_t half = X.size();
    for (size_t i = 0; i < half; i++) X.insert(X.begin(), -X[2 * i]);
    const int nx = static_cast<int>(X.size()), ny = static_cast<int>(Y.size()), c0 = nx / 2 - 1;
    std::vector<std::vector<int>> P(static_cast<size_t>(nx), std::vector<int>(static_cast<size_t>(ny)));
    const auto at = [&](int i, int k) { return P[static_cast<size_t>(i)][static_cast<size_t>(k)]; };
    for (int i = 0; i < nx; i++)
      for (int k = 0; k < ny; k++) {
        const char* fix = k > 0 ? "000000" : i == 0 ? "011000" : i == nx - 1 ? "001000" : "000000";
        P[static_cast<size_t>(i)][static_cast<size_t>(k)] =
            linmodel::AddPoint2D(j, X[static_cast<size_t>(i)], Y[static_cast<size_t>(k)], linmodel::kPlaneMask, fix);
      }
    int ne = 0;
    for (int i = 0; i + 1 < nx; i++)
      for (int k = 0; k + 1 < ny && i != c0; k++, ne++)
        tw::AddElement(j.model, {at(i, k), at(i + 1, k), at(i + 1, k + 1), at(i, k + 1)});
    const int first = ne + 1;
    for (int k = static_cast<int>(notchRow); k + 1 < ny; k++, ne++)
      tw::AddElement(j.model, {at(c0, k), at(c0 + 1, k), at(c0 + 1, k + 1), at(c0, k + 1)});
    j.model.blocks["<ELEMENT_PROPERTIES>"] = {
        tw::ElementProperty(1, first - 1, 10, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1),
        tw::ElementProperty(first, ne, 10, code, 1, GEOM_LAM_THICK, 1, 1, 1)};
    top = {at(c0, ny - 1), at(c0 + 1, ny - 1)};
    for (const int p : top) linmodel::AddSupport(j, p, "001000");
    j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0},
                                                {tw::PrescribedDisplacement(top[0], 3, -1.0),
                                                 tw::PrescribedDisplacement(top[1], 3, -1.0)})};
  }
  // The two pushed points held together along the beam, as a loading plate holds them.
  void ThroughAPlate() { tw::AddRecord(job.model, "<INTERNAL_POINT_LINKS>", tw::PointLink(top[0], top[1], "010000")); }
};

ChildResult SolidCrackRun::Push(NotchedBeam& beam, const std::vector<double>& u, const char* name,
                                std::vector<double>* f) const {
  PulledInSteps(beam.job, u);
  nonlinrun::Iterate(beam.job.model.main, 1e-4, 60);
  beam.job.model.main.convergenceCriterion = 2;
  const ChildResult r = Start(beam.job, name);
  *f = r.status == 0 ? EndForces(Results(beam.job, name), beam.job, beam.top, 3) : std::vector<double>();
  return r;
}

// The notched three-point-bending beam of plain concrete: span 2000, depth 200, notch 100,
// thickness 100 mm, a column of 5 mm _NLMM104 quadrilaterals (P1, beta 0.2, the band the
// root of the element area) with the one-point rule above the notch, elastic
// quadrilaterals elsewhere, the deflection of the column's top imposed in steps of
// 0.01 mm, force norm 1e-4. The floored tangent of a softening crack converges slowly
// where the crack turns under bending, a step past the peak can take hundreds of
// iterations: with 500 allowed the beam passes its peak (1244 N at 0.30 mm) and falls
// steadily to 864 N at 0.6 mm, on the curve of the falling-slope tangent.
TEST_F(SolidCrackRun, NotchedBeamPastItsPeakWithEnoughIterations) {
  // Stations: the crack column [-2.5, 2.5] and columns widening to the supports at +-1000;
  // rows of 20 mm below the notch tip, 5 mm above.
  std::vector<double> X = {2.5};
  for (double w : {5, 5, 10, 10, 20, 20, 40, 40, 80, 80, 160, 160, 200}) X.push_back(X.back() + w);
  X.push_back(1000.0);
  std::vector<double> Y = {0, 20, 40, 60, 80};
  for (int k = 0; k <= 20; k++) Y.push_back(100.0 + 5.0 * k);
  NotchedBeam beam(MAT_NLMM104, 1, X, Y, 5, 100.0);
  Job& j = beam.job;
  const std::vector<double> u = Steps(0.0, 0.6, 0.01);
  PulledInSteps(j, u);
  j.model.main.convergenceCriterion = 2;
  j.model.main.tolerance = 1e-4;
  j.model.main.maxIterations = 500;
  const resultfile::DisplReactFile dr = Run(j, "beam");
  const std::vector<double> f = EndForces(dr, j, beam.top, 3);
  ASSERT_EQ(f.size(), u.size());
  const double peak = -*std::min_element(f.begin(), f.end());
  EXPECT_NEAR(peak, 1244.0, 1.0);
  EXPECT_NEAR(-f[IndexOf(u, 0.3)], peak, 1e-9);
  EXPECT_NEAR(-f.back(), 864.0, 0.5);
  for (size_t i = IndexOf(u, 0.3) + 1; i < u.size(); i++) EXPECT_GT(f[i], f[i - 1]) << u[i];
}

// The notched beam of the fixed-crack kinds: span 400, depth 100, notch 50, thickness 50,
// a column of 10 mm quadrilaterals (band 10) above the notch, pushed to 1.5 mm. With one
// point per element the column runs to the end with every kind: the force falls to
// nothing and the work is the energy of the column's cracks, G_f A but for the top
// element, whose hourglass mode (the rule's mode without strain, which its neighbours
// hold in shear but not in bending) lets the two halves turn about its centre: 0.80 G_f A
// with five elements in the ligament. With 2 x 2 points the bending crack of the column
// locks: the force climbs far past the peak, and the run names the locking and its remedy.
TEST_F(SolidCrackRun, NotchedBeamOfTheFixedCrackKinds) {
  std::vector<double> X = {5.0, 15.0, 25.0, 45.0, 85.0, 140.0, 200.0};
  const std::vector<double> Y = {0, 25, 50, 60, 70, 80, 90, 100};
  std::vector<double> u = Steps(0.0, 0.2, 0.005);
  for (double d : Steps(0.2, 1.5, 0.02)) u.push_back(d);
  const double gfA = 0.1 * 50.0 * 50.0;
  const std::string locking = "times its tensile strength, which its fixed cracks cannot release:\nthey lock";
  // One point across the column and four along it (the last case): no mode without
  // energy, no parasitic shear to lock the bending crack; the compression passes through
  // the top point, 0.3 mm below the top, and the work at 1.5 mm is 0.934 G_f A (the points
  // next to that hinge are not yet open through; 0.949 at 3 mm). The plane concrete
  // _NLMM211 on the same column spends 0.948 at 1.5 mm and 0.965 at 3 mm: the structure
  // itself has not spent all of G_f A at 1.5 mm.
  const struct Column {
    int code, along;
    double work, tolerance;
  } columns[] = {{MAT_NLMM104, 0, 0.80, 0.03}, {MAT_NLMM101, 0, 0.80, 0.03}, {MAT_NLMM141, 0, 0.80, 0.03},
                 {MAT_NLMM142, 0, 0.80, 0.03}, {MAT_NLMM104, 4, 0.934, 0.015}};
  for (const Column& c : columns) {
    SCOPED_TRACE(testing::Message() << c.code << " along " << c.along);
    NotchedBeam beam(c.code, 1, X, Y, 2, 50.0, c.along);
    std::vector<double> f;
    const ChildResult r = Push(beam, u, "beam", &f);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(f.size(), u.size());
    const double peak = -*std::min_element(f.begin(), f.end());
    EXPECT_LT(std::fabs(f.back()), 0.01 * peak);
    EXPECT_NEAR(-Work(u, f) / gfA, c.work, c.tolerance);
    EXPECT_EQ(r.err.find(locking), std::string::npos);
  }
  // The locked column, to 0.6 mm: named on the way.
  NotchedBeam beam(MAT_NLMM104, 2, X, Y, 2, 50.0);
  PulledInSteps(beam.job, std::vector<double>(u.begin(), u.begin() + static_cast<long>(IndexOf(u, 0.6)) + 1));
  nonlinrun::Iterate(beam.job.model.main, 1e-4, 60);
  beam.job.model.main.convergenceCriterion = 2;
  const ChildResult r = Start(beam.job, "locked");
  EXPECT_NE(r.err.find(locking), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Give the elements of the band one integration point"), std::string::npos);
}

// The one-point column of the beam above loaded through a plate, on the 10 mm mesh and on
// a 5 mm one. Pushed one by one, the two top points let the top element's halves turn about
// its centre, and the column spends 0.80 (10 mm) and 0.88 (5 mm) of G_f A by 1.5 mm; held
// together they cannot, and the crack runs through the whole ligament: G_f A within 5 %
// (0.971 and 0.957), the last 1 % of the peak still carried by the hinge at the top.
TEST_F(SolidCrackRun, NotchedBeamLoadedThroughAPlateSpendsTheFractureEnergy) {
  std::vector<double> Y5 = {0, 25, 50};
  for (int k = 1; k <= 10; k++) Y5.push_back(50.0 + 5.0 * k);
  const struct {
    std::vector<double> X, Y;
    double work;
  } meshes[] = {{{5.0, 15.0, 25.0, 45.0, 85.0, 140.0, 200.0}, {0, 25, 50, 60, 70, 80, 90, 100}, 0.971},
                {{2.5, 7.5, 12.5, 17.5, 27.5, 45.0, 85.0, 140.0, 200.0}, Y5, 0.957}};
  std::vector<double> u = Steps(0.0, 0.2, 0.005);
  for (double d : Steps(0.2, 1.5, 0.02)) u.push_back(d);
  const double gfA = 0.1 * 50.0 * 50.0;
  for (const auto& m : meshes) {
    SCOPED_TRACE(testing::Message() << "column " << 2.0 * m.X[0] << " mm");
    NotchedBeam beam(MAT_NLMM104, 1, m.X, m.Y, 2, 50.0);
    beam.ThroughAPlate();
    std::vector<double> f;
    const ChildResult r = Push(beam, u, "plate", &f);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(f.size(), u.size());
    const double peak = -*std::min_element(f.begin(), f.end());
    EXPECT_LT(std::fabs(f.back()), 0.015 * peak);
    EXPECT_NEAR(-Work(u, f) / gfA, m.work, 0.005);
    EXPECT_NEAR(-Work(u, f) / gfA, 1.0, 0.05);
  }
}

// ---- plane bars ------------------------------------------------------------------------------

// The plane bar of each law, _NLMM104 and _NLMM101, pulled to 0.2 mm in steps of
// 0.001 mm: the curve of the solid bar within 0.1 N at every step to full opening for
// law 1, the
// Cornelissen and quadrilinear branches, nothing left from eps_u L on, Gf A of work.
TEST_F(SolidCrackRun, PlaneBarFollowsTheSolidCurve) {
  const std::vector<double> u = Steps(0.0, 0.2, 0.001);
  Bar solid(MAT_NLMM111, 1, 3.0, 1, u);
  const std::vector<double> ref = solid.Forces(Run(solid.lj.job, "solid"));
  ASSERT_EQ(ref.size(), u.size());
  struct Case {
    int code, law;
    double f03, open;
  };
  const Case cases[] = {{MAT_NLMM104, 1, 12413.79, 0.1388889}, {MAT_NLMM101, 1, 12413.79, 0.1388889},
                        {MAT_NLMM104, 2, 11250.12, 0.1712018}, {MAT_NLMM101, 2, 11250.12, 0.1712018},
                        {MAT_NLMM104, 4, 14298.09, 0.1269841}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.code) + " law " + std::to_string(k.law));
    PlaneBar bar(k.code, k.law, 1, 3.0, 1, u);
    const std::vector<double> f = bar.Forces(Run(bar.job, "plane"));
    ASSERT_EQ(f.size(), u.size());
    EXPECT_NEAR(f[IndexOf(u, 0.01)], 30000.0, 1e-4);
    EXPECT_NEAR(f[IndexOf(u, 0.03)], k.f03, 0.05);
    const size_t open = IndexOf(u, std::ceil(k.open * 1000.0) / 1000.0);
    for (size_t i = open; i < u.size(); i++) EXPECT_LT(std::fabs(f[i]), 0.5) << u[i];
    EXPECT_GT(f[open - 1], 0.5);
    EXPECT_NEAR(Work(u, f), 1000.0, 5.0);
    if (k.law == 1) {
      EXPECT_NEAR(f[IndexOf(u, 0.015)], 21562.5, 0.05);
      EXPECT_NEAR(f[IndexOf(u, 0.05)], 7758.62, 0.05);
      // Up to full opening; beyond it the solid bar keeps the trace of its crack floor
      // (-0.1 N at 0.17 mm) where the plane one carries nothing.
      for (size_t i = 0; i < open; i++) EXPECT_NEAR(f[i], ref[i], 0.1) << u[i];
      for (size_t i = open; i < u.size(); i++) EXPECT_LT(std::fabs(ref[i]), 0.5) << u[i];
    }
  }
}

// 0 -> 0.03 -> -0.01 -> 0.05 mm and on to full opening, both plane models: the secant
// down and up, closed at u = 0, elastic in compression, back on the envelope, Gf A.
TEST_F(SolidCrackRun, PlaneBarUnloadedCompressedAndPulledAgain) {
  const CyclePath cycle = CycleSteps();
  const std::vector<double>& u = cycle.u;
  for (int code : {MAT_NLMM104, MAT_NLMM101}) {
    SCOPED_TRACE(code);
    PlaneBar bar(code, 1, 1, 3.0, 1, u);
    const std::vector<double> f = bar.Forces(Run(bar.job, "cycle"));
    ASSERT_EQ(f.size(), u.size());
    ExpectCycleCurve(cycle, f);
  }
}

// Oliver's band on the quadrilateral (option 4): 1, 2 and 4 elements along the bar, the
// weaker one at x = 0, give one curve: peak 29700 N at the 9th step, open from
// 2 Gf / (D3 2.97), Gf A.
TEST_F(SolidCrackRun, PlaneBarMeshObjectiveWithTheOliverBand) {
  ExpectMeshObjective([&](int nx, const std::vector<double>& u) {
    PlaneBar bar(MAT_NLMM104, 1, nx, 2.97, 4, u);
    bar.job.model.main.tolerance = 1e-5;
    return bar.Forces(Run(bar.job, "mesh"));
  });
}

// Restart of the plane bar after u = 0.05 mm: the files of the uninterrupted run.
TEST_F(SolidCrackRun, PlaneBarRestartGivesTheUninterruptedRun) {
  UseSanitizedProgram();
  PlaneBar bar(MAT_NLMM104, 1, 1, 3.0, 1, kRestartSteps);
  ExpectRestartSame(bar.job, "_NLMM104_HD.bin");
}

// ---- plane bars with plasticity ----------------------------------------------------------------

// One quadrilateral shortened in steps of 0.002 mm. _NLMM142: elastic to the surface,
// which meets uniaxial compression at 1.002534 r0 fc (90228 N), then the peak of the
// solid model's cube, 300760 N. _NLMM141: elastic until the trial stress exceeds
// r0 fc + fc/100 = 9.3, then every point on F/A = h(kappa), kappa = u/L - F/(E A), up to
// the peak fc A at u = eps_c1 L.
TEST_F(SolidCrackRun, PlasticPlaneBarsShortened) {
  const std::vector<double> u = Steps(0.0, -0.3, 0.002);
  {
    PlaneBar bar(MAT_NLMM142, 1, 1, 3.0, 1, u);
    const std::vector<double> f = bar.Forces(Run(bar.job, "c142"));
    ASSERT_EQ(f.size(), u.size());
    double peak = 0.0;
    for (size_t i = 0; i < f.size(); i++) {
      peak = std::max(peak, -f[i]);
      const double elastic = -30000.0 * kArea * u[i] / 100.0;
      if (elastic <= 90228.0) {
        EXPECT_NEAR(-f[i], elastic, 1e-3) << u[i];
      } else if (elastic > 90229.0) {
        EXPECT_LT(-f[i], elastic - 1.0) << u[i];
      }
    }
    EXPECT_NEAR(peak, 300760.0, 1e-3 * 300760.0);
    EXPECT_LT(-f.back(), 0.9 * peak);
  }
  {
    PlaneBar bar(MAT_NLMM141, 1, 1, 3.0, 1, u);
    const std::vector<double> f = bar.Forces(Run(bar.job, "c141"));
    ASSERT_EQ(f.size(), u.size());
    const double kp = 0.0012;
    double peak = 0.0;
    for (size_t i = 0; i < f.size(); i++) {
      peak = std::max(peak, -f[i]);
      const double eps = -u[i] / 100.0, s = -f[i] / kArea;
      if (30000.0 * eps <= 9.3) {
        EXPECT_NEAR(s, 30000.0 * eps, 1e-9) << u[i];
      } else if (eps <= 0.0022 + 1e-12) {
        const double kappa = eps - s / 30000.0, x = kappa / kp;
        ASSERT_GT(kappa, 0.0) << u[i];
        EXPECT_NEAR(s, 9.0 + 21.0 * std::sqrt(2.0 * x - x * x), 1e-5 * s) << u[i];
      }
    }
    EXPECT_NEAR(peak, 300000.0, 1e-5 * 300000.0);
    EXPECT_NEAR(-f[IndexOf(u, -0.22)], 300000.0, 1e-5 * 300000.0);
  }
}

// Pulled in steps of 0.002 mm: the plasticity stays out of uniaxial tension (the
// Owen-Figueiras surface yields there only at 9/1.355 = 6.64 > ft), and both models
// follow the curve of their crack-only twins: peak 30000 N, 12413.79 N at 0.03 mm,
// 1000 N mm of work.
TEST_F(SolidCrackRun, PlasticPlaneBarsPulled) {
  const std::vector<double> u = Steps(0.0, 0.2, 0.002);
  for (int code : {MAT_NLMM142, MAT_NLMM141}) {
    SCOPED_TRACE(code);
    PlaneBar bar(code, 1, 1, 3.0, 1, u);
    const std::vector<double> f = bar.Forces(Run(bar.job, "pulled"));
    ASSERT_EQ(f.size(), u.size());
    EXPECT_NEAR(f[IndexOf(u, 0.01)], 30000.0, 1e-4);
    // The crack residuals of these models are measured against fc: 0.3 N here.
    EXPECT_NEAR(f[IndexOf(u, 0.03)], 12413.79, 0.5);
    EXPECT_NEAR(f[IndexOf(u, 0.05)], 7758.62, 0.5);
    for (size_t i = IndexOf(u, 0.14); i < u.size(); i++) EXPECT_LT(std::fabs(f[i]), 0.5) << u[i];
    EXPECT_NEAR(Work(u, f), 1000.0, 10.0);
  }
}

// Pulled along x to 0.03 mm (a crack normal to x, 12413.79 N on its softening branch;
// the crack residuals of these models are measured against fc, 0.3 N here), then
// shortened along y with x held. Both surfaces yield near 8.4 MPa under the small
// lateral tension of the crack. The plastic dilatancy along x at fixed x strain unloads
// the crack, the x force falls steadily, the crack closes and the held edge confines the
// concrete: x turns compressive and the y force passes fc A.
TEST_F(SolidCrackRun, PlasticPlaneQuadCrackedThenShortenedAlongTheCrack) {
  std::vector<std::pair<double, double>> steps;
  for (double ux : Steps(0.0, 0.03, 0.002)) steps.push_back({ux, 0.0});
  const size_t pulled = steps.size();
  for (double uy : Steps(0.0, -0.3, 0.002)) steps.push_back({0.03, uy});
  for (int code : {MAT_NLMM142, MAT_NLMM141}) {
    SCOPED_TRACE(code);
    PlaneBiaxial quad(code, steps);
    const resultfile::DisplReactFile dr = Run(quad.job, "biaxial");
    const std::vector<double> fx = EndForces(dr, quad.job, quad.right, 2);
    const std::vector<double> fy = EndForces(dr, quad.job, quad.top, 3);
    ASSERT_EQ(fx.size(), steps.size());
    EXPECT_NEAR(fx[pulled - 1], 12413.79, 0.5);
    double peak = 0.0;
    for (size_t i = pulled; i < steps.size(); i++) {
      EXPECT_LE(fx[i], fx[i - 1] + 1e-3) << i;
      peak = std::max(peak, -fy[i]);
      const double elastic = -30000.0 * kArea * steps[i].second / 100.0;
      if (elastic <= 80000.0) {
        EXPECT_NEAR(-fy[i], elastic, 1e-3) << i;
        EXPECT_NEAR(fx[i], fx[pulled - 1], 1e-3) << i;
      } else if (elastic >= 86000.0) {
        EXPECT_LT(-fy[i], elastic - 1.0) << i;
      }
    }
    EXPECT_LT(fx.back(), -0.1 * peak);
    EXPECT_GT(peak, 1.1 * 30.0 * kArea);
  }
}
