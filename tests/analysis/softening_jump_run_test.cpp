// Converged states that cross a point's softening branch in one step. Past the peak the
// equilibrium of a softening structure is not unique: a step may converge on a far state
// (a band crushed on one side and open on the other) that no loading in smaller steps
// reaches. Such a step is divided; where the structure itself must jump (it snaps back
// under the displacements given), the run goes on with a warning naming the point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crack_bars.h"
#include "linear_model.h"
#include "model/material.h"
#include "numcore/fault_probe.h"
#include "support/nonlinear_run.h"
#include "support/run_program.h"

using linmodel::Job;
using namespace crackbars;

namespace {

class SofteningJumpRun : public nonlinrun::RunFixture {};

std::vector<double> BarPath() {
  std::vector<double> u = Steps(0.0, 0.2, 0.001);
  for (double x : {0.3, 0.4}) u.push_back(x);
  return u;
}

}  // namespace

// Bars of two square quadratic elements of the plane concrete (side 50, 3 x 3 points, the
// element at the held end weaker) with the band of the element's width: quadrilaterals, and
// layered Mindlin strips (two layers) whose layer points the guard reads as it reads the
// points of the quadrilaterals. At nu 0 the step past the peak used to converge on a state
// that spends half of G_f A (mid-side nodes moved back, one outer row of points crushed,
// the other open); the crack now opens an outer and the middle row as at nu 0.2, spending
// 13/18 of G_f A at both ratios, 8 and 9 nodes, plane and layered alike, and nothing is
// left at the end.
TEST_F(SofteningJumpRun, WideBandOnQuadraticElementsSpendsTheSameAtEveryPoissonRatio) {
  const std::vector<double> u = BarPath();
  struct Case {
    int nodes;
    double nu;
    bool layered;
  };
  for (const Case& c : {Case{8, 0.0, false}, Case{8, 0.2, false}, Case{9, 0.0, false}, Case{9, 0.2, false},
                        Case{8, 0.0, true}, Case{9, 0.0, true}}) {
    SCOPED_TRACE(testing::Message() << c.nodes << " nodes, nu " << c.nu << (c.layered ? ", layered" : ""));
    Job job;
    std::vector<int> end;
    int dof = 2;
    if (c.layered) {
      ShellBar bar(20, MAT_NLMM104, 2, 2.97, 1, u, c.nodes, 2, 50.0);
      Use211(bar.job, "<NLMM104>", 1, true, 0, c.nu, 50.0);
      job = bar.job;
      end = bar.end;
      dof = 1;
    } else {
      PlaneBar bar(MAT_NLMM104, 1, 2, 2.97, 1, u, c.nodes, 3, 50.0);
      Use211(bar.job, "<NLMM104>", 1, false, 1, c.nu, 50.0);
      job = bar.job;
      end = bar.end;
    }
    job.model.main.tolerance = 1e-6;
    const ChildResult r = Start(job, "wide");
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 3000);
    EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err.substr(0, 3000);
    if (c.layered) {  // the guard read the layer points
      EXPECT_NE(r.out.find("sampling point 1, layer 1 crossed"), std::string::npos);
    }
    const std::vector<double> f = EndForces(Results(job, "wide"), job, end, dof);
    ASSERT_EQ(f.size(), u.size());
    EXPECT_NEAR(f.back(), 0.0, 1e-6 * 2.97 * 5000.0);
    EXPECT_NEAR(Dissipated(u, f) / (0.1 * 5000.0), 13.0 / 18.0, 0.002);
  }
}

// Two 9-node elements 50 long and 100 deep at nu 0 with a constant band of 100 (twice the
// element's length along the bar), pulled in steps of 0.02 mm: the first step converges
// on a state that takes a point across its whole softening branch; it is refused and
// divided, and smaller parts follow the path. Where no smaller part converges (here made
// to fail at the iteration limit) the structure has no nearer state to go to: the run
// takes the refused step unguarded and goes on, warning in words that name the
// combination, the element and the point.
static int jumpAttempts = 0;
static bool SmallerPartsFail(FaultSite site, int a, int b) {
  if (site == FaultSite::kIterate && a == 1 && b == 1) jumpAttempts++;
  return site == FaultSite::kConvergence && jumpAttempts >= 2 && jumpAttempts <= 11;
}

TEST_F(SofteningJumpRun, AJumpTheStructureMustMakeIsTakenWithAWarning) {
  const std::vector<double> u = Steps(0.0, 0.2, 0.02);
  PlaneBar bar(MAT_NLMM104, 1, 2, 2.97, 1, u, 9, 3);
  Use211(bar.job, "<NLMM104>", 1, false, 1);
  bar.job.model.main.tolerance = 1e-6;
  const ChildResult free = Start(bar.job, "free");
  ASSERT_EQ(free.status, 0) << free.err.substr(0, 3000);
  EXPECT_NE(free.out.find("the step is refused and divided"), std::string::npos);
  EXPECT_EQ(free.err.find("WARNING"), std::string::npos) << free.err.substr(0, 3000);
  jumpAttempts = 0;
  const ChildResult r = StartWithProbe(bar.job.model, "jump", SmallerPartsFail);
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 3000);
  EXPECT_NE(r.err.find("WARNING"), std::string::npos) << r.err.substr(0, 3000);
  EXPECT_NE(r.err.find("Combination 1, from "), std::string::npos) << r.err.substr(0, 3000);
  EXPECT_NE(r.err.find("crosses"), std::string::npos) << r.err.substr(0, 3000);
  EXPECT_NE(r.err.find("arc-length control"), std::string::npos) << r.err.substr(0, 3000);
  const std::vector<double> f = bar.Forces(Results(bar.job, "jump"));
  ASSERT_EQ(f.size(), u.size());
  EXPECT_NEAR(f.back(), 0.0, 1e-6 * 2.97 * 1e4);
}

// Bars of two elements of the fixed-crack kinds, 4-node quadrilaterals of the plane ones
// and hexahedra of the solid ones (side 50 along the bar, 100 deep, the element at the held
// end weaker, band 100), pulled in steps of 0.05 mm and of 0.001 mm. A smaller step never
// cracks the stronger element; the large first step of _NLMM101, _NLMM104, _NLMM102 and
// _NLMM111 converged on a state in which a point of the stronger element had cracked and
// lost nine tenths of its strength, 42 N (0.14 % of the bar's strength) below the path.
// That step is refused and divided, and the bar at 0.05 mm carries the force of the small
// steps, with every fixed-crack kind.
TEST_F(SofteningJumpRun, FixedCracksInLargeStepsFollowTheSmallStepPath) {
  const std::vector<double> coarse = Steps(0.0, 0.1, 0.05), fine = Steps(0.0, 0.05, 0.001);
  const auto run = [this](Job& job, const auto& bar) {
    job.model.main.tolerance = 1e-6;
    const ChildResult r = Start(job, "fixed");
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 3000);
    return bar.Forces(Results(job, "fixed"));
  };
  for (int code : {MAT_NLMM101, MAT_NLMM104, MAT_NLMM141, MAT_NLMM142, MAT_NLMM102, MAT_NLMM111, MAT_NLMM151}) {
    const bool solid = code == MAT_NLMM102 || code == MAT_NLMM111 || code == MAT_NLMM151;
    SCOPED_TRACE(solid ? "solid kind " + std::to_string(code) : std::string(PlaneBlock(code)));
    std::vector<double> at005;
    for (const std::vector<double>* u : {&coarse, &fine}) {
      std::vector<double> f;
      if (solid) {
        Bar bar(code, 2, 2.97, 1, *u);
        f = run(bar.lj.job, bar);
      } else {
        PlaneBar bar(code, 1, 2, 2.97, 1, *u);
        f = run(bar.job, bar);
      }
      ASSERT_EQ(f.size(), u->size());
      at005.push_back(f[IndexOf(*u, 0.05)]);
    }
    EXPECT_GT(at005[1], 0.05 * 2.97 * 1e4);  // on the softening branch
    EXPECT_NEAR(at005[0], at005[1], 1e-4 * 2.97 * 1e4);
  }
}
