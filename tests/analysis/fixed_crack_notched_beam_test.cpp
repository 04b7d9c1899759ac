// The notched beam of plain concrete in three-point bending with the fixed smeared cracks:
// span 400, depth 100, thickness 50, a notch 50 deep and one element wide at mid-span, E
// 30000, f_t 3, G_f 0.1 (the trilinear law of crack_bars.h), a constant band of the
// element's size h (5 or 10 mm). The crack's column takes one integration point (the
// element's own band), the concrete around it 2 x 2, the parts out to the supports are
// elastic. The two top points of the notch's column are pushed down through a plate (held
// together along the beam) in steps of 0.002 mm to 0.3 mm and of 0.005 mm on to 1.5 mm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crack_bars.h"
#include "element_models.h"
#include "linear_model.h"
#include "model/material.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"

namespace tw = testmodel;
using linmodel::Job;
using namespace crackbars;

namespace {

struct BeamCase {
  int code;
  double h;
};

struct FixedCrackBeam {
  Job job;
  std::vector<int> top, supports;

  FixedCrackBeam(int code, double h) {
    Job& j = job;
    j.model.main.title = "notched beam, fixed cracks";
    tw::AddRecord(j.model, "<" + std::string(kMaterialKindKeywords[code]).substr(1) + ">", P1(code, 1, 3.0, 1, 30000.0, h));
    tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("elastic", 0.0, 0.0, 30000, 0.2));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 50.0));
    tw::AddRecord(j.model, "<NUMERICAL_INTEGRATION>", linmodel::IntegrationPattern("one", {1, 1, 0}));
    // Columns of h out to |x| = 35 around the crack's column [-h/2, h/2], then widening.
    std::vector<double> H;
    for (double x = h / 2; x < 35.0; x += h) H.push_back(x);
    for (double x : {57.5, 77.5, 117.5, 157.5, 200.0}) H.push_back(x);
    std::vector<double> X;
    for (auto it = H.rbegin(); it != H.rend(); ++it) X.push_back(-*it);
    X.insert(X.end(), H.begin(), H.end());
    std::vector<double> Y = {0, 20, 35, 45};
    for (double y = 50.0; y <= 100.0 + 1e-9; y += h) Y.push_back(y);
    const size_t tip = 4, nx = X.size(), ny = Y.size(), notch = H.size() - 1;
    std::vector<std::vector<int>> P(nx, std::vector<int>(ny, 0));
    for (size_t i = 0; i < nx; i++)
      for (size_t k = 0; k < ny; k++) {
        const bool support = k == 0 && (i == 0 || i + 1 == nx);
        std::string fix = support ? (i == 0 ? "011000" : "001000") : "000000";
        if (k + 1 == ny && (i == notch || i == notch + 1)) fix[2] = '1';
        P[i][k] = linmodel::AddPoint2D(j, X[i], Y[k], linmodel::kPlaneMask, fix);
        if (support) supports.push_back(P[i][k]);
      }
    top = {P[notch][ny - 1], P[notch + 1][ny - 1]};
    std::vector<std::vector<int>> band, concrete, elastic;
    for (size_t i = 0; i + 1 < nx; i++)
      for (size_t k = 0; k + 1 < ny; k++) {
        if (i == notch && k < tip) continue;
        const std::vector<int> e = {P[i][k], P[i + 1][k], P[i + 1][k + 1], P[i][k + 1]};
        (i == notch ? band : std::fabs(X[i] + X[i + 1]) < 70.0 ? concrete : elastic).push_back(e);
      }
    for (const auto* group : {&band, &concrete, &elastic})
      for (const auto& e : *group) tw::AddElement(j.model, e);
    const int nb = static_cast<int>(band.size()), nc = nb + static_cast<int>(concrete.size()),
              ne = nc + static_cast<int>(elastic.size());
    j.model.blocks["<ELEMENT_PROPERTIES>"] = {tw::ElementProperty(1, nb, 10, code, 1, GEOM_LAM_THICK, 1, 1, 1),
                                              tw::ElementProperty(nb + 1, nc, 10, code, 1, GEOM_LAM_THICK, 1, 1, 0),
                                              tw::ElementProperty(nc + 1, ne, 10, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1, 1, 0)};
    tw::AddRecord(j.model, "<INTERNAL_POINT_LINKS>", tw::PointLink(top[0], top[1], "010000"));
    j.model.loadCases = {linmodel::ElementLoads(
        {}, {}, {}, {}, {0, 0, 0}, {tw::PrescribedDisplacement(top[0], 3, -1.0), tw::PrescribedDisplacement(top[1], 3, -1.0)})};
  }
};

class FixedCrackNotchedBeam : public nonlinrun::RunFixture, public testing::WithParamInterface<BeamCase> {};

}  // namespace

// Every kind runs to 1.5 mm on both meshes: the load falls past its peak to a few % of it,
// the supports carry it, and the work of the load is G_f times the ligament 50 x 50
// (0.966 to 0.981 of it). Under the sanitizers only _NLMM104 on the 10 mm mesh runs.
TEST_P(FixedCrackNotchedBeam, OnePointBandColumnRunsToTheEndAndSpendsTheFractureEnergy) {
  const BeamCase c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  if (c.code != MAT_NLMM104 || c.h != 10.0) GTEST_SKIP() << "too slow under the sanitizers: runs in the optimised build";
#endif
  FixedCrackBeam beam(c.code, c.h);
  Job& j = beam.job;
  std::vector<double> u = Steps(0.0, 0.3, 0.002);
  for (double x : Steps(0.3, 1.5, 0.005)) u.push_back(x);
  nonlinrun::Factors(j.model, u);
  nonlinrun::Iterate(j.model.main, 1e-4, 30);
  std::vector<double> f;
  double imbalance = 0.0;
  for (const auto& r : Run(j, "beam").records) {
    f.push_back(-nonlinrun::Reaction(r, j, beam.top, 3));
    imbalance = std::max(imbalance, std::fabs(nonlinrun::Reaction(r, j, beam.supports, 3) - f.back()));
  }
  ASSERT_EQ(f.size(), u.size());
  const double peak = *std::max_element(f.begin(), f.end());
  EXPECT_GT(peak, 900.0);
  EXPECT_LT(f.back(), 0.02 * peak);
  EXPECT_LT(imbalance, 1e-4 * peak);
  EXPECT_NEAR(Work(u, f) / (0.1 * 50.0 * 50.0), 1.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FixedCrackNotchedBeam,
                         testing::Values(BeamCase{MAT_NLMM104, 10.0}, BeamCase{MAT_NLMM104, 5.0},
                                         BeamCase{MAT_NLMM101, 5.0}, BeamCase{MAT_NLMM141, 10.0},
                                         BeamCase{MAT_NLMM142, 5.0}),
                         [](const testing::TestParamInfo<BeamCase>& i) {
                           return std::string(kMaterialKindKeywords[i.param.code]).substr(1) + "_h" +
                                  std::to_string(static_cast<int>(i.param.h));
                         });
