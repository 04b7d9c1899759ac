// A reinforced-concrete beam of plane cyclic concrete whose bars and stirrups are smeared
// layers of _NLMM145 over the concrete elements, pushed at midspan past the yield of its
// bars: the run follows the yield plateau of the bars (their stiffness the slope of their
// branch), where the elastic bar stiffness left the iterations stuck just past yield.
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

namespace {

// Span 1000, depth 200, b 100: the half 0 <= x <= 500 in squares of h (25 unless
// given), the section x = 500 held along the beam, the lower corner x = 0 supported, the
// top point of the midspan section pushed down (the top element beside it elastic: a
// bearing plate). Concrete E 30000, nu 0.2, fc 30 at 0.002, ft 3, Gf 0.1 over the
// element's width; the bars A_s 80 smeared over the lowest row (t = 80 / h, centroid at
// h / 2), stirrups at rho_w 0.002 over the whole web; steel E 200000, fy 400 (hardening
// from 0.02 on).
constexpr double kAs = 80.0, kFy = 400.0, kEs = 200000.0;

struct SmearedBeam {
  Job job;
  const double h;
  const int nx, ny;
  std::vector<std::vector<int>> at;
  int pushed = 0;
  explicit SmearedBeam(const std::vector<double>& push, double size = 25.0)
      : h(size), nx(static_cast<int>(std::lround(500.0 / size))), ny(static_cast<int>(std::lround(200.0 / size))),
        at(static_cast<size_t>(nx + 1), std::vector<int>(static_cast<size_t>(ny + 1), 0)) {
    Job& j = job;
    j.model.main.title = "beam with smeared bars";
    tw::AddRecord(j.model, "<NLMM211>",
                  tw::Rec().S("concrete").Ds({0.0, 0.0, 0.2, 30000, 0.002, 30, 0.01, -3.0, 0.2, 0.5, 0.5, 0.2, 0.1}).I(1).D(h));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 100.0));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("bars", kAs / h));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("stirrups", 0.002 * 100.0));
    tw::AddRecord(j.model, "<NLMM145>", tw::Rec().S("bars").Ds({0.0, 0.0, kEs, 2000, 0.002, kFy, 0.02, 0, 0.1, 600, 0.0}));
    tw::AddRecord(j.model, "<NLMM145>",
                  tw::Rec().S("stirrups").Ds({0.0, 0.0, kEs, 2000, 0.002, kFy, 0.02, 0, 0.1, 600, 90.0}));
    tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("plate", 0.0, 0.0, 30000, 0.2));
    for (int J = 0; J <= ny; J++)
      for (int I = 0; I <= nx; I++) {
        std::string fix = "000000";
        if (I == nx) fix[1] = '1';
        if ((I == 0 && J == 0) || (I == nx && J == ny)) fix[2] = '1';
        at[static_cast<size_t>(I)][static_cast<size_t>(J)] = linmodel::AddPoint2D(j, h * I, h * J, linmodel::kPlaneMask, fix);
      }
    auto quads = [&](int rows) {
      for (int J = 0; J < rows; J++)
        for (int I = 0; I < nx; I++) tw::AddElement(j.model, {P(I, J), P(I + 1, J), P(I + 1, J + 1), P(I, J + 1)});
    };
    const int nc = nx * ny;
    quads(ny);  // concrete
    quads(1);    // bars
    quads(ny);  // stirrups
    j.model.blocks["<ELEMENT_PROPERTIES>"] = {
        tw::ElementProperty(1, nc - 1, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1),
        tw::ElementProperty(nc, nc, 10, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1),
        tw::ElementProperty(nc + 1, nc + nx, 10, MAT_NLMM145, 1, GEOM_LAM_THICK, 2),
        tw::ElementProperty(nc + nx + 1, 2 * nc + nx, 10, MAT_NLMM145, 2, GEOM_LAM_THICK, 3)};
    pushed = P(nx, ny);
    j.model.loadCases = {
        linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, {tw::PrescribedDisplacement(pushed, 3, -1.0)})};
    nonlinrun::Factors(j.model, push);
    nonlinrun::Iterate(j.model.main, 1e-4, 30);
  }
  int P(int I, int J) const { return at[static_cast<size_t>(I)][static_cast<size_t>(J)]; }
  // Load on the whole beam (twice the half's).
  double Load(const resultfile::DisplReactRecord& r) const { return -2.0 * nonlinrun::Reaction(r, job, {pushed}, 3); }
  // Strain of the bars in column I: the mean of the lowest row's edges.
  double BarStrain(const resultfile::DisplReactRecord& r, int I) const {
    auto u = [&](int i, int J) { return nonlinrun::U(r, job, P(i, J), 2); };
    return 0.5 * (u(I + 1, 0) - u(I, 0) + u(I + 1, 1) - u(I, 1)) / h;
  }
  // The largest strain of the bars along the half span.
  double MaxBarStrain(const resultfile::DisplReactRecord& r) const {
    double e = 0.0;
    for (int I = 0; I < nx; I++) e = std::max(e, BarStrain(r, I));
    return e;
  }
};

class RcSmearedBeamRun : public nonlinrun::RunFixture {};

// Pushed to 2 mm in steps of 0.1 mm the beam runs past the yield of its bars to over
// eight times the yield strain (steps of 0.05 mm give the same loads to 1e-4). The load at
// the end lies between the plastic load of the section with the concrete's tension left
// out (A_s fy over the lever arm d - a / 2, d = 187.5, the compression block a of 0.85 fc:
// 23.2 kN) and the same plus a tenth, the share the softening concrete around the bars
// still carries (25.2 kN). With the elastic bar stiffness the iterations past yield
// divide their steps for minutes.
TEST_F(RcSmearedBeamRun, RunsAlongTheYieldPlateauOfItsBars) {
  const std::vector<double> push = crackbars::Steps(0.0, 2.0, 0.1);
  const SmearedBeam beam(push);
  const ChildResult r = Start(beam.job, "beam");
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  const resultfile::DisplReactFile dr = Results(beam.job, "beam");
  ASSERT_EQ(dr.records.size(), push.size());
  const double a = kAs * kFy / (0.85 * 30 * 100), plastic = 4.0 * kAs * kFy * (200 - 0.5 * beam.h - 0.5 * a) / 1000.0;
  EXPECT_GT(beam.MaxBarStrain(dr.records.back()), 5.0 * kFy / kEs);
  EXPECT_GT(beam.Load(dr.records.back()), plastic);
  EXPECT_LT(beam.Load(dr.records.back()), 1.1 * plastic);
}

// On 20 mm squares, pushed to 1.8 mm in steps of 0.05 mm, the bars yield in one column of
// elements only, beside the load (the concrete under the load is held in compression),
// the columns on either side staying below yield. The load along the plateau is the
// plastic moment of that column, A_s fy (d - a / 2), carried over its distance x from
// the support: 2 M_p / x, to 1 % (25.2 kN at x = 470; the section under the load, 4 M_p
// / L, gives 23.5 kN: the plateau lies above it by L / (2 x)). Steps of 0.02 mm put the
// column at x = 450 and the plateau at 26.0 kN, 2 M_p / x again.
TEST_F(RcSmearedBeamRun, PlateauIsThePlasticMomentOfTheColumnWhereTheBarsYield) {
  const std::vector<double> push = crackbars::Steps(0.0, 1.8, 0.05);
  const SmearedBeam beam(push, 20.0);
  const ChildResult r = Start(beam.job, "beam");
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  const resultfile::DisplReactFile dr = Results(beam.job, "beam");
  ASSERT_EQ(dr.records.size(), push.size());
  constexpr double ey = kFy / kEs;
  int hinge = 0;
  for (int I = 1; I < beam.nx; I++)
    if (beam.BarStrain(dr.records.back(), I) > beam.BarStrain(dr.records.back(), hinge)) hinge = I;
  for (int I = 0; I < beam.nx; I++) {
    if (I != hinge) {
      EXPECT_LT(beam.BarStrain(dr.records.back(), I), 1.1 * ey) << I;
    }
  }
  const double x = (hinge + 0.5) * beam.h, a = kAs * kFy / (0.85 * 30 * 100);
  const double column = 2.0 * kAs * kFy * (200 - 0.5 * beam.h - 0.5 * a) / x;
  int plateau = 0;
  for (const auto& rec : dr.records)
    if (beam.BarStrain(rec, hinge) > 5.0 * ey) {
      plateau++;
      EXPECT_NEAR(beam.Load(rec), column, 0.015 * column) << x;
    }
  EXPECT_GE(plateau, 5);
}

}  // namespace
