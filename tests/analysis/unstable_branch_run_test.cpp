// A symmetric reinforced-concrete beam pushed at its middle reaches its first crack in the
// two element columns beside the middle line at once. The step past that peak converges
// on the state in which both columns soften together: an equilibrium, but not a stable
// one (one negative pivot of its tangent with the falling slopes), and the symmetric path
// that follows it cracks the beam twice over. A real beam cracks in one of the columns and
// unloads the other. The run leaves the symmetric state along its unstable motion and
// follows the branch it reaches, with a warning that says so.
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

// Span 400, depth 80, b 100 in 20 mm squares, the whole span: supports at the lower
// corners, the middle point of the top pushed down through the two elastic elements beside
// it (a bearing plate). Concrete E 30000, nu 0.2, fc 30, ft 3 (or `weak` in the element of
// the lowest row just right of the middle), G_f 0.1 over the element's width; bars of
// 20 mm2 smeared over the lowest row (E 200000, fy 400).
struct SymmetricBeam {
  static constexpr int nx = 20, ny = 4;
  static constexpr double h = 20.0;
  Job job;
  int at[nx + 1][ny + 1];
  int pushed;
  explicit SymmetricBeam(const std::vector<double>& push, double weak = 3.0) {
    Job& j = job;
    j.model.main.title = "symmetric RC beam";
    const auto concrete = [](const std::string& name, double ft) {
      return tw::Rec().S(name).Ds({0.0, 0.0, 0.2, 30000, 0.002, 30, 0.01, -ft, 0.2, 0.5, 0.5, 0.2, 0.1}).I(1).D(h);
    };
    tw::AddRecord(j.model, "<NLMM211>", concrete("concrete", 3.0));
    tw::AddRecord(j.model, "<NLMM211>", concrete("weak", weak));
    tw::AddRecord(j.model, "<LINEAR_ISOTROPIC_MATERIALS>", tw::LinIsoMaterial("plate", 0.0, 0.0, 30000, 0.2));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 100.0));
    tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("bars", 20.0 / h));
    tw::AddRecord(j.model, "<NLMM145>", tw::Rec().S("bars").Ds({0.0, 0.0, 200000, 2000, 0.002, 400, 0.02, 0, 0.1, 600, 0.0}));
    for (int J = 0; J <= ny; J++)
      for (int I = 0; I <= nx; I++) {
        std::string fix = "000000";
        if (J == 0 && (I == 0 || I == nx)) fix[2] = '1';
        if (J == 0 && I == 0) fix[1] = '1';
        if (J == ny && I == nx / 2) fix[2] = '1';
        at[I][J] = linmodel::AddPoint2D(j, h * I, h * J, linmodel::kPlaneMask, fix);
      }
    const auto quad = [&](int I, int J) { tw::AddElement(j.model, {at[I][J], at[I + 1][J], at[I + 1][J + 1], at[I][J + 1]}); };
    // Concrete (the weak element first), the plate, the bars.
    quad(nx / 2, 0);
    for (int J = 0; J < ny; J++)
      for (int I = 0; I < nx; I++)
        if (!(I == nx / 2 && J == 0) && !(J == ny - 1 && (I == nx / 2 - 1 || I == nx / 2))) quad(I, J);
    const int nc = nx * ny - 2;
    quad(nx / 2 - 1, ny - 1);
    quad(nx / 2, ny - 1);
    for (int I = 0; I < nx; I++) quad(I, 0);
    j.model.blocks["<ELEMENT_PROPERTIES>"] = {
        tw::ElementProperty(1, 1, 10, MAT_NLMM211, 2, GEOM_LAM_THICK, 1),
        tw::ElementProperty(2, nc, 10, MAT_NLMM211, 1, GEOM_LAM_THICK, 1),
        tw::ElementProperty(nc + 1, nc + 2, 10, MAT_LIN_ISO, 1, GEOM_LAM_THICK, 1),
        tw::ElementProperty(nc + 3, nc + 2 + nx, 10, MAT_NLMM145, 1, GEOM_LAM_THICK, 2)};
    pushed = at[nx / 2][ny];
    j.model.loadCases = {
        linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, {tw::PrescribedDisplacement(pushed, 3, -1.0)})};
    nonlinrun::Factors(j.model, push);
    nonlinrun::Iterate(j.model.main, 1e-6, 50);
  }
  double Load(const resultfile::DisplReactRecord& r) const { return -nonlinrun::Reaction(r, job, {pushed}, 3); }
  // Opening of the lowest row of column I: the stretch of its bottom edge.
  double Opening(const resultfile::DisplReactRecord& r, int I) const {
    return nonlinrun::U(r, job, at[I + 1][0], 2) - nonlinrun::U(r, job, at[I][0], 2);
  }
};

class UnstableBranchRun : public nonlinrun::RunFixture {};

// The exactly symmetric beam warns where it leaves its symmetric state (at 0.15 mm), once,
// and from there its cracks open unsymmetrically: at the end one middle column opens more
// than one and a half times its mirror. Its loads are those of the beam whose element
// right of the middle is weaker by 1e-3 of f_t in its data (the imperfection leaves the
// symmetric path at once, and that run meets no state that is not stable) to 1 % of the
// peak at every step, and so are those of the symmetric beam in half the steps.
TEST_F(UnstableBranchRun, SymmetricBeamLeavesItsSymmetricPathForTheBranchOfOneCrack) {
  const std::vector<double> coarse = crackbars::Steps(0.0, 0.3, 0.01), fine = crackbars::Steps(0.0, 0.3, 0.005);
  const SymmetricBeam perfect(coarse), imperfect(coarse, 3.0 * (1.0 - 1e-3)), halved(fine);
  const ChildResult a = Start(perfect.job, "perfect");
  ASSERT_EQ(a.status, 0) << a.err;
  const ChildResult b = Start(imperfect.job, "imperfect");
  ASSERT_EQ(b.status, 0) << b.err;
  const ChildResult c = Start(halved.job, "halved");
  ASSERT_EQ(c.status, 0) << c.err;
  for (const ChildResult* r : {&a, &c}) {
    EXPECT_NE(r->err.find("converged on a state that is not stable: with the falling slopes of its\nsoftening points "
                          "the stiffness has 1 negative pivot"),
              std::string::npos)
        << r->err;
    EXPECT_NE(r->err.find("the run left it along that motion"), std::string::npos) << r->err;
    EXPECT_EQ(r->err.find("the run goes on from this one"), std::string::npos) << r->err;
  }
  EXPECT_EQ(b.err.find("not stable"), std::string::npos) << b.err;
  const resultfile::DisplReactFile pa = Results(perfect.job, "perfect"), pb = Results(imperfect.job, "imperfect"),
                                   pc = Results(halved.job, "halved");
  ASSERT_EQ(pa.records.size(), coarse.size());
  ASSERT_EQ(pb.records.size(), coarse.size());
  ASSERT_EQ(pc.records.size(), fine.size());
  double peak = 0.0;
  for (const auto& r : pb.records) peak = std::max(peak, imperfect.Load(r));
  for (size_t k = 0; k < coarse.size(); k++) {
    EXPECT_NEAR(perfect.Load(pa.records[k]), imperfect.Load(pb.records[k]), 0.01 * peak) << coarse[k];
    EXPECT_NEAR(halved.Load(pc.records[2 * k + 1]), imperfect.Load(pb.records[k]), 0.01 * peak) << coarse[k];
  }
  // The opening of one middle column against its mirror's, at the end.
  const int left = SymmetricBeam::nx / 2 - 1, right = SymmetricBeam::nx / 2;
  const double wl = perfect.Opening(pa.records.back(), left), wr = perfect.Opening(pa.records.back(), right);
  EXPECT_GT(std::max(wl, wr), 1.5 * std::min(wl, wr)) << wl << " " << wr;
}

}  // namespace
