// An under-reinforced concrete beam in three-point bending: plane-stress quadrilaterals
// of a cracking concrete with an embedded bar of yielding steel, pushed down at midspan
// past the first yield of its bar, against a section analysis of plane sections with the
// concrete's own tension softening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

// Beam of span 2000, depth 200, thickness 100: its half 0 <= x <= 1000 in 20 x 8
// quadrilaterals of 50 x 25; a bar of area 100 at 12.5 above the soffit (d = 187.5) in
// _NLMM201 steel (E 200000, fy 400, a plateau to 0.01). Supported at the lower corner
// x = 0; the section x = 1000 held along the beam; the two top points of the midspan
// element pushed down by the combination's factor (a plate 100 wide on the whole beam).
// Concrete E 30000, nu 0, fc 30 at 0.002, ft 3, Gf 0.1 over a band of 50 (the element's
// width), trilinear softening (0.1, 0.5), (0.4, 0.2).
constexpr int kNx = 20, kNy = 8;
constexpr double kDx = 50.0, kDy = 25.0, kB = 100.0, kAs = 100.0, kBarY = 12.5;
constexpr double kE = 30000.0, kFt = 3.0, kGf = 0.1, kBand = 50.0, kFy = 400.0, kEs = 200000.0;

struct RcBeam {
  Job job;
  int at[kNx + 1][kNy + 1];
  std::vector<int> plate;
  RcBeam(int code, const std::vector<double>& push, double nu = 0.0, double tol = 1e-4, double band = kBand, double gf = kGf) {
    Job& j = job;
    j.model.main.title = "reinforced beam in three-point bending";
    if (code == MAT_NLMM211)
      tw::AddRecord(j.model, "<NLMM211>",
                    tw::Rec().S("concrete")
                        .Ds({0.0, 0.0, nu, kE, 0.002, 30.0, 0.01, -kFt, 0.1, 0.5, 0.4, 0.2, gf})
                        .I(1)
                        .D(band));
    else
      tw::AddRecord(j.model, "<NLMM141>", crackbars::P1(MAT_NLMM141, 1, kFt, 1, kE, band));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", kB));
    for (int J = 0; J <= kNy; J++)
      for (int I = 0; I <= kNx; I++) {
        const bool mid = I == kNx, top = J == kNy;
        const char* fix = mid && top ? "011000" : mid ? "010000" : top && I == kNx - 1 ? "001000"
                          : I == 0 && J == 0 ? "001000" : "000000";
        at[I][J] = linmodel::AddPoint2D(j, kDx * I, kDy * J, linmodel::kPlaneMask, fix);
      }
    for (int J = 0; J < kNy; J++)
      for (int I = 0; I < kNx; I++)
        tw::AddElement(j.model, {at[I][J], at[I + 1][J], at[I + 1][J + 1], at[I][J + 1]});
    tw::AddRecord(j.model, "<NLMM201>",
                  tw::Rec().S("bar").Ds({0.0, 1e-5, kFy / kEs, kFy, 0.01, kFy, 0.1, 600.0, 2.0}));
    tw::AddRecord(j.model, "<CROSS_SECTION_AREAS>", tw::CrossSectionArea("bar", kAs));
    int bar[kNx + 1];
    for (int I = 0; I <= kNx; I++) bar[I] = linmodel::AddPoint2D(j, kDx * I, kBarY, "000000");
    const int first = kNx * kNy + 1;
    for (int I = 0; I < kNx; I++) tw::AddElement(j.model, {bar[I], bar[I + 1]});
    // The two top elements under the load stay elastic: a bearing plate that keeps the
    // concrete under it from crushing at the corners of the pushed points.
    tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("plate", 0.0, 0.0, kE, nu));
    j.model.blocks["<ELEMENT_PROPERTIES>"] = {
        tw::ElementProperty(1, kNx * kNy - 2, 10, code, 1, GEOM_LAM_THICK, 1),
        tw::ElementProperty(kNx * kNy - 1, kNx * kNy, 10, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1),
        tw::ElementProperty(first, first + kNx - 1, 31, MAT_NLMM201, 1, GEOM_CS_AREA, 1)};
    plate = {at[kNx - 1][kNy], at[kNx][kNy]};
    std::vector<tw::Rec> pushes;
    for (int p : plate) pushes.push_back(tw::PrescribedDisplacement(p, 3, -1.0));
    j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, pushes)};
    nonlinrun::Factors(j.model, push);
    nonlinrun::Iterate(j.model.main, tol, 100);
  }
  // Load on the whole beam.
  double Load(const resultfile::DisplReactRecord& r) const { return -2.0 * nonlinrun::Reaction(r, job, plate, 3); }
  // Strain of the bar in element column I (the midspan one by default): the mean of the
  // element's lower and upper edges'.
  double BarStrain(const resultfile::DisplReactRecord& r, int I = kNx - 1) const {
    auto u = [&](int i, int J) { return nonlinrun::U(r, job, at[i][J], 2); };
    return 0.5 * (u(I + 1, 0) - u(I, 0) + u(I + 1, 1) - u(I, 1)) / kDx;
  }
  // The largest bar strain along the half span.
  double MaxBarStrain(const resultfile::DisplReactRecord& r) const {
    double e = BarStrain(r, 0);
    for (int I = 1; I < kNx; I++) e = std::max(e, BarStrain(r, I));
    return e;
  }
};

// Section analysis of plane sections at first yield (bar strain fy / Es): concrete stress
// (tension positive) sigma(eps) over the depth, the neutral axis where the section's
// force vanishes; returns the load 4 M / L of the simply supported span L = 2000.
// Compression on the concrete's curve: E eps to c_lin = fc / (3.2 E), then the transition
// from (c_lin, E c_lin) with slope E to the peak (eps_c, fc) with slope 0.
double CompressionStress(double e) {
  const double fc = 30.0, ec = 0.002, clin = fc / (3.2 * kE);
  if (e < clin) return kE * e;
  const double Esec = (fc - kE * clin) / (ec - clin), R = -Esec / (Esec - kE);
  const double A = (Esec - kE) / std::pow(ec - clin, R);
  return kE * clin + (e - clin) * (kE + A * std::pow(e - clin, R));
}
double FirstYieldLoad(const std::function<double(double)>& tension) {
  const double H = kNy * kDy, d = H - kBarY, ey = kFy / kEs;
  constexpr int n = 4000;
  auto integral = [&](double kappa, bool moment) {
    double f = kAs * kFy * (moment ? d : 1.0);
    for (int i = 0; i < n; i++) {
      const double y = (i + 0.5) * H / n, e = ey - kappa * (d - y);
      f += kB * H / n * (e > 0.0 ? tension(e) : -CompressionStress(-e)) * (moment ? y : 1.0);
    }
    return f;
  };
  double lo = 0.5 * ey / d, hi = 2.0 * ey / d;
  for (int k = 0; k < 100; k++) (integral(0.5 * (lo + hi), false) > 0.0 ? lo : hi) = 0.5 * (lo + hi);
  return 4.0 * integral(0.5 * (lo + hi), true) / (2.0 * kNx * kDx);
}
// Tension of _NLMM211 over the total strain: E eps to ft, then straight to (xi1 eu, alpha1
// ft), (xi2 eu, alpha2 ft) and (eu, 0), eu from Gf over the band.
double Tension211Gf(double e, double gf) {
  const double et = kFt / kE, den = 0.2 + 0.5 * 0.4 + 0.1 - 0.1 * 0.2;
  const double eu = (kFt * 0.5 / kE + 2.0 * gf / (kFt * kBand)) / den;
  const double x[5] = {0.0, et, 0.1 * eu, 0.4 * eu, eu}, s[5] = {0.0, kFt, 0.5 * kFt, 0.2 * kFt, 0.0};
  for (int k = 1; k < 5; k++)
    if (e <= x[k]) return s[k - 1] + (s[k] - s[k - 1]) * (e - x[k - 1]) / (x[k] - x[k - 1]);
  return 0.0;
}
double Tension211(double e) { return Tension211Gf(e, kGf); }
// Load at the first yield of the bar (its largest strain along the span), interpolated
// between the combinations on either side; 0 when the bar never yields.
double FirstYield(const RcBeam& beam, const resultfile::DisplReactFile& dr) {
  const double ey = kFy / kEs;
  double e0 = 0.0, p0 = 0.0;
  for (const auto& r : dr.records) {
    const double e = beam.MaxBarStrain(r), p = beam.Load(r);
    if (e >= ey) return p0 + (p - p0) * (ey - e0) / (e - e0);
    e0 = e;
    p0 = p;
  }
  return 0.0;
}

class RcBeamRun : public nonlinrun::RunFixture {};

}  // namespace

// The beam of the fixed-crack concrete _NLMM141 runs past the first yield of its bar at a
// force norm of 1e-6. The first yield lies 12 % above the section analysis with the
// tension softening of the band (15.77 kN; the fixed-crack law's own trilinear branch in
// series with E gives 15.75; 13.79 kN with no concrete tension): the band of the
// element's width keeps the concrete between the cracks carrying tension longer than
// the plane section at midspan does.
TEST_F(RcBeamRun, FixedCrackBeamYieldsNearTheSectionAnalysis) {
  const std::vector<double> push = crackbars::Steps(0.0, 5.0, 0.1);
  const RcBeam beam(MAT_NLMM141, push, 0.0, 1e-6);
  const resultfile::DisplReactFile dr = Run(beam.job, "b141");
  const double section = FirstYieldLoad(Tension211), fe = FirstYield(beam, dr);
  EXPECT_NEAR(section, 15765.3, 1.0);
  EXPECT_NEAR(FirstYieldLoad([](double) { return 0.0; }), 13790.3, 1.0);
  EXPECT_GT(fe, section);
  EXPECT_LT(fe, 1.15 * section);
  EXPECT_GT(beam.BarStrain(dr.records.back()), 1.5 * kFy / kEs);
}

// The rotating cracks of _NLMM211 on the same beam converge at 1e-6 through the cracking
// of the span to 3.6 mm, 89 % of the section's first-yield load (the secant matrix,
// without the branch slopes and the turn of the axes, stopped at 1.1 mm, 8.7 kN), its
// load within 10 % of the fixed-crack beam's on the way (8 % below it at 3.6 mm). The
// falling branches enter the matrix as a trace of E: with their negative slopes the
// iterations jump between cracks that open and cracks that close (the whole bottom row
// unloading in one iterate) and stop at 1.2 mm.
TEST_F(RcBeamRun, RotatingCrackBeamConvergesThroughTheCracking) {
  const std::vector<double> push = crackbars::Steps(0.0, 3.6, 0.1);
  const RcBeam beam(MAT_NLMM211, push, 0.0, 1e-6);
  const resultfile::DisplReactFile dr = Run(beam.job, "b211");
  EXPECT_GT(beam.Load(dr.records.back()), 0.88 * FirstYieldLoad(Tension211));
  const RcBeam fixed(MAT_NLMM141, push, 0.0, 1e-6);
  const resultfile::DisplReactFile df = Run(fixed.job, "b141");
  for (size_t k = 0; k < push.size(); k++)
    EXPECT_NEAR(beam.Load(dr.records[k]), fixed.Load(df.records[k]), 0.1 * fixed.Load(df.records[k])) << push[k];
}

// At a force norm of 1e-3 the rotating-crack beam runs to 4.5 mm and carries 101 % of the
// section's first-yield load with its bar at 92 % of the yield strain (the fixed-crack
// beam yields 12 % above the section). It does not reach the yield of its bar: at 4.6 mm
// the bottom row between x = 450 and 850, crossed by inclined cracks, passes the ultimate
// crack strain at the bar's level; with no shear term left across a rotating crack the
// bar's host elements carry nothing, the bar loses its hold there and the load falls by
// a fifth (12.9 kN, bar strain 1.48e-3). Restarted after the cracking, at 3.0 mm, the run
// gives the same bytes as the uninterrupted one.
TEST_F(RcBeamRun, RotatingCrackBeamCarriesTheSectionLoadBeforeItsBarHostsCrackThrough) {
  const std::vector<double> push = crackbars::Steps(0.0, 4.5, 0.1);
  RcBeam beam(MAT_NLMM211, push, 0.0, 1e-3);
  const resultfile::DisplReactFile dr = Run(beam.job, "fresh");
  const double section = FirstYieldLoad(Tension211), ey = kFy / kEs;
  EXPECT_GT(beam.Load(dr.records.back()), section);
  EXPECT_LT(beam.Load(dr.records.back()), 1.05 * section);
  EXPECT_GT(beam.BarStrain(dr.records.back()), 0.9 * ey);
  EXPECT_EQ(FirstYield(beam, dr), 0.0);
  Run(beam.job, "b211");
  beam.job.model.main.nCombBeforeRestart = 31;
  Run(beam.job, "b211");
  ExpectSameFiles("b211", "fresh", {"_dr.bin", "_if.bin", "_NLMM211_HD.bin", "_NLMM201_HD.bin"});
}


// Tension stiffening: the concrete around a bar carries tension between the cracks, so
// a rotating-crack concrete that hosts bars takes a softening branch that reaches zero
// only beyond the bars' yield strain. With Gf 0.2 over the band of 50 (ultimate crack
// strain 5.7e-3, 2.8 times the yield strain) the beam runs past the first yield of its
// bar to 8 mm (its bar at 7.6 times the yield strain). The bar first yields in the element
// beside the loaded one at 17.98 kN, 5 % above the section analysis with that softening
// (17.17 kN); the load falls by 8 % as the crack over the yielded bar opens and rises
// again to 17.7 kN at 8 mm.
TEST_F(RcBeamRun, RotatingCrackBeamWithTensionStiffeningRunsPastYield) {
  constexpr double gf = 0.2, ey = kFy / kEs;
  const std::vector<double> push = crackbars::Steps(0.0, 8.0, 0.1);
  const RcBeam beam(MAT_NLMM211, push, 0.0, 1e-3, kBand, gf);
  const resultfile::DisplReactFile dr = Run(beam.job, "b211");
  ASSERT_EQ(dr.records.size(), push.size());
  const double section = FirstYieldLoad([](double e) { return Tension211Gf(e, gf); }), fe = FirstYield(beam, dr);
  EXPECT_GT(Tension211Gf(2.5 * ey, gf), 0.0);
  EXPECT_NEAR(section, 17167.6, 1.0);
  EXPECT_GT(fe, section);
  EXPECT_LT(fe, 1.1 * section);
  double least = fe;
  for (const auto& r : dr.records)
    if (beam.MaxBarStrain(r) > ey) least = std::min(least, beam.Load(r));
  EXPECT_GT(least, 0.9 * fe);
  EXPECT_GT(beam.Load(dr.records.back()), 0.95 * fe);
  EXPECT_GT(beam.MaxBarStrain(dr.records.back()), 5.0 * ey);
}

// The tension-stiffened beam with Poisson's ratio 0.2 in the rotating-crack concrete (the
// directions coupled through their stresses, uncoupled as a crack loses its stress): it
// runs past the first yield of its bar to 8 mm (its bar at 7.6 times the yield strain),
// first yielding at 17.91 kN, 4 % above the section analysis with the law's softening
// (17.17 kN); restarted at 4.0 mm it writes the bytes of the uninterrupted run.
TEST_F(RcBeamRun, RotatingCrackBeamWithPoissonsRatioRunsPastYield) {
  constexpr double gf = 0.2, ey = kFy / kEs;
  const std::vector<double> push = crackbars::Steps(0.0, 8.0, 0.1);
  RcBeam beam(MAT_NLMM211, push, 0.2, 1e-3, kBand, gf);
  const resultfile::DisplReactFile dr = Run(beam.job, "fresh");
  ASSERT_EQ(dr.records.size(), push.size());
  const double section = FirstYieldLoad([](double e) { return Tension211Gf(e, gf); }), fe = FirstYield(beam, dr);
  EXPECT_GT(fe, 0.9 * section);
  EXPECT_LT(fe, 1.1 * section);
  EXPECT_GT(beam.MaxBarStrain(dr.records.back()), 2.0 * ey);
  Run(beam.job, "b211");
  beam.job.model.main.nCombBeforeRestart = 40;
  Run(beam.job, "b211");
  ExpectSameFiles("b211", "fresh", {"_dr.bin", "_if.bin", "_NLMM211_HD.bin", "_NLMM201_HD.bin"});
}
