// A plane-stress plate with a hole of softening frictional plasticity (_NLMM124) pulled
// to collapse: every cone and Mohr-Coulomb with an exponential or Gaussian cohesion runs
// every combination, its force falls below 1 % of its peak, the peak stays below the
// net section's strength, and the plate in N and m gives the forces of the plate in N and
// mm. (The cones stopped short of collapse before, or ran for minutes on a collapsed
// band.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "element_models.h"
#include "linear_model.h"
#include "model/material.h"
#include "model/mesh.h"
#include "support/datafile_writer.h"
#include "support/nonlinear_run.h"
#include "support/run_program.h"

namespace tw = testmodel;
using linmodel::Job;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The surface and the cohesion law of a case: criterion 1 Mohr-Coulomb, 2 and 3 the
// Drucker-Prager cones (phi 0: von Mises), cohesion law 2 exponential, 3 Gaussian.
struct PlateCase {
  int criterion;
  double phiDegrees;
  int cohesionLaw;
};

// Quarter of a square plate 200 x 200, 10 thick, with a central hole of radius 20, in
// plane stress (x2, x3): 2m quadrilaterals round the angle of the hole, nr out to the
// sides; E 210000, nu 0.3, c0 80, kappa_c 0.05. Symmetry: u2 = 0 on x2 = 0, u3 = 0 on
// x3 = 0 (the net section); the side x3 = 100 pulled by u3 = factor. In the units of
// length L (1 mm, or 1e-3 for m with the stresses in N/m^2). Keeps the points of the net
// section.
struct Plate {
  Job job;
  std::vector<int> section;
};

Plate HolePlate(const PlateCase& c, double L, int m, int nr) {
  const double W = 100.0, R = 20.0, S = 1.0 / (L * L), phi = c.phiDegrees * kPi / 180.0;
  Plate pl;
  Job& j = pl.job;
  j.model.main.title = "plate with a hole";
  tw::AddRecord(j.model, "<NLMM124>",
                tw::Rec().S("plastic").Ds({0.0, 0.0, 0.3, 210000.0 * S}).I(c.criterion).I(c.cohesionLaw)
                    .Ds({80.0 * S, 0.05}).I(1).Ds({phi, phi, 1.0}));
  tw::AddRecord(j.model, "<LAMINATE_THICKNESSES>", tw::LaminateThickness("t", 10.0 * L));
  std::vector<std::vector<int>> at(static_cast<size_t>(2 * m + 1), std::vector<int>(static_cast<size_t>(nr + 1)));
  std::vector<tw::Rec> pulls;
  for (int A = 0; A <= 2 * m; A++)
    for (int B = 0; B <= nr; B++) {
      const double s = static_cast<double>(A) / m, th = s * kPi / 4.0, rho = static_cast<double>(B) / nr;
      const double qx = s <= 1.0 ? W : W * (2.0 - s), qy = s <= 1.0 ? W * s : W;
      const double x = R * std::cos(th) + rho * (qx - R * std::cos(th));
      const double y = R * std::sin(th) + rho * (qy - R * std::sin(th));
      const bool top = B == nr && A >= m;
      std::string f = "000000";
      if (A == 2 * m) f[1] = '1';
      if (A == 0 || top) f[2] = '1';
      const int p = linmodel::AddPoint2D(j, x * L, y * L, linmodel::kPlaneMask, f);
      at[static_cast<size_t>(A)][static_cast<size_t>(B)] = p;
      if (A == 0) pl.section.push_back(p);
      if (top) pulls.push_back(tw::PrescribedDisplacement(p, 3, L));
    }
  const auto node = [&](int A, int B) { return at[static_cast<size_t>(A)][static_cast<size_t>(B)]; };
  int ne = 0;
  for (int a = 0; a < 2 * m; a++)
    for (int b = 0; b < nr; b++, ne++)
      tw::AddElement(j.model, {node(a, b), node(a, b + 1), node(a + 1, b + 1), node(a + 1, b)});
  tw::AddRecord(j.model, "<ELEMENT_PROPERTIES>", tw::ElementProperty(1, ne, 10, MAT_NLMM124, 1, GEOM_LAM_THICK, 1));
  j.model.loadCases = {linmodel::ElementLoads({}, {}, {}, {}, {0, 0, 0}, pulls)};
  return pl;
}

class SofteningPlateRun : public nonlinrun::RunFixture, public testing::WithParamInterface<PlateCase> {};
class SofteningPlateSteps : public nonlinrun::RunFixture {
 protected:
  // The plate as PlateWithAHoleRunsToCollapse runs it (8 x 6 quadrilaterals, force norm
  // 1e-4, 30 iterations) pulled in `steps` equal steps to `to` mm in the units of length L:
  // the force on the net section at each record.
  std::vector<double> PlateForces(const PlateCase& c, double L, double to, int steps, const std::string& name) const {
    std::vector<double> factors;
    for (int k = 1; k <= steps; k++) factors.push_back(to * k / steps);
    Plate pl = HolePlate(c, L, 4, 6);
    nonlinrun::Factors(pl.job.model, factors);
    pl.job.model.main.materNonlinear = 1;
    pl.job.model.main.convergenceCriterion = 2;
    pl.job.model.main.tolerance = 1e-4;
    pl.job.model.main.maxIterations = 30;
    const ChildResult r = Start(pl.job, name);
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 3000);
    std::vector<double> force;
    for (const auto& rec : Results(pl.job, name).records)
      force.push_back(-nonlinrun::Reaction(rec, pl.job, pl.section, 3));
    EXPECT_EQ(force.size(), static_cast<size_t>(steps));
    return force;
  }
};

std::string CaseName(const testing::TestParamInfo<PlateCase>& info) {
  const PlateCase& c = info.param;
  const char* surface = c.criterion == 1 ? "mohrcoulomb" : c.phiDegrees == 0.0 ? "mises" : c.criterion == 2 ? "inner" : "outer";
  return std::string(surface) + (c.cohesionLaw == 2 ? "_exponential" : "_gaussian");
}

void PrintTo(const PlateCase& c, std::ostream* os) {
  *os << "criterion " << c.criterion << " phi " << c.phiDegrees << " cohesion law " << c.cohesionLaw;
}

}  // namespace

// 8 x 6 quadrilaterals pulled to 5 mm in 250 steps (force norm 1e-4, 30 iterations).
TEST_P(SofteningPlateRun, PlateWithAHoleRunsToCollapse) {
  const PlateCase& c = GetParam();
  const int steps = 250;
  std::vector<double> factors;
  for (int k = 1; k <= steps; k++) factors.push_back(5.0 * k / steps);
  std::vector<double> force[2];
  const double units[2] = {1.0, 1e-3};
  for (int u = 0; u < 2; u++) {
    SCOPED_TRACE(units[u]);
    Plate pl = HolePlate(c, units[u], 4, 6);
    nonlinrun::Factors(pl.job.model, factors);
    pl.job.model.main.materNonlinear = 1;
    pl.job.model.main.convergenceCriterion = 2;
    pl.job.model.main.tolerance = 1e-4;
    pl.job.model.main.maxIterations = 30;
    const resultfile::DisplReactFile dr = Run(pl.job, "plate" + std::to_string(u));
    ASSERT_EQ(dr.records.size(), factors.size());
    for (const auto& r : dr.records) force[u].push_back(-nonlinrun::Reaction(r, pl.job, pl.section, 3));
  }
  const double peak = *std::max_element(force[0].begin(), force[0].end());
  EXPECT_LT(std::fabs(force[0].back()), 0.01 * peak);
  // The uniaxial tensile strength of the surface over the net section (80 x 10): a
  // softening plate peaks below it (the perfectly plastic one reaches 1.01 of it).
  const double phi = c.phiDegrees * kPi / 180.0, sp = std::sin(phi), cp = std::cos(phi);
  double ft = 2.0 * 80.0 * cp / (1.0 + sp);  // Mohr-Coulomb
  if (c.criterion != 1) {
    const double w = 3.0 + (c.criterion == 2 ? sp : -sp);
    ft = (6.0 / std::sqrt(3.0)) * 80.0 * cp / w / (1.0 / std::sqrt(3.0) + (2.0 / std::sqrt(3.0)) * sp / w);
  }
  EXPECT_LT(peak, 1.02 * ft * 80.0 * 10.0);
  EXPECT_GT(peak, 0.5 * ft * 80.0 * 10.0);
  // The units give the same forces. Past a fifth of the peak the points of Mohr-Coulomb's
  // Gaussian cohesion snap through one by one (a point across its whole branch within a
  // step, the force falling by several % of the peak), and at last the plate to nothing,
  // each at a step that the rounding of the last ones decides (they part by 5e-5 of the
  // peak just before): its forces are compared to 1e-4 of the peak up to the first step in
  // which either falls by more than 5 % of the peak or below a tenth of it.
  for (size_t k = 0; k < force[0].size(); k++) {
    const auto snaps = [&](const std::vector<double>& f) {
      return f[k] < 0.1 * peak || (k > 0 && f[k - 1] - f[k] > 0.05 * peak);
    };
    if (c.criterion == 1 && (snaps(force[0]) || snaps(force[1]))) break;
    EXPECT_NEAR(force[1][k], force[0][k], (c.criterion == 1 ? 1e-4 : 1e-6) * peak) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, SofteningPlateRun,
                         testing::Values(PlateCase{2, 0.0, 2}, PlateCase{2, 0.0, 3}, PlateCase{2, 20.0, 2},
                                         PlateCase{2, 20.0, 3}, PlateCase{3, 20.0, 2}, PlateCase{3, 20.0, 3},
                                         PlateCase{1, 20.0, 2}, PlateCase{1, 20.0, 3}),
                         CaseName);

// Mohr-Coulomb with the exponential cohesion pulled to 2 mm in steps of 0.05 and 0.1 mm,
// in N and mm and in N and m, follows the path of steps of 0.02 mm: the force at every
// common displacement within 1 % of the peak. (The first steps past the peak used to
// converge on the collapsed plate: every point of the net section softened to nothing, no
// force from the first record on, the plate moved by hundreds of mm.)
TEST_F(SofteningPlateSteps, CoarseStepsFollowTheFinePath) {
  const PlateCase c{1, 20.0, 2};
  const std::vector<double> fine = PlateForces(c, 1.0, 2.0, 100, "fine");
  ASSERT_EQ(fine.size(), 100u);
  const double peak = *std::max_element(fine.begin(), fine.end());
  for (int steps : {40, 20})
    for (double L : {1.0, 1e-3}) {
      SCOPED_TRACE(testing::Message() << steps << " steps, length unit " << L);
      const std::vector<double> f = PlateForces(c, L, 2.0, steps, "coarse");
      ASSERT_EQ(f.size(), static_cast<size_t>(steps));
      for (int k = 0; k < steps; k++) {
        if ((k + 1) * 100 % steps != 0) continue;  // no fine record there
        const size_t at = static_cast<size_t>((k + 1) * 100 / steps - 1);
        EXPECT_NEAR(f[static_cast<size_t>(k)], fine[at], 0.01 * peak) << "at " << 2.0 * (k + 1) / steps << " mm";
      }
    }
}
