// Whole runs that end where their path ends: the stop says what ended it (a load past
// the collapse load of a frame, a tolerance below what rounding allows, a fibre at its
// law's strain limit) with the last converged state and the way on, and a run that leaves
// the path it was on says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "path_stop_models.h"
#include "numcore/fault_probe.h"
#include "support/nonlinear_run.h"
#include "support/result_readers.h"

namespace tw = testmodel;
using linmodel::Job;

namespace {

class PathStopRun : public nonlinrun::RunFixture {};

using namespace pathstops;

}  // namespace

// The number that follows `key` in text (NaN where key is missing).
double NumberAfter(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(text.c_str() + at + key.size(), nullptr);
}

// Pushed sideways under load control past 4 M_p / h, the portal forms its sway mechanism
// and its tangent turns singular: the run stops with the collapse note, the last converged
// load and the arc-length control, not with the words of a singular matrix alone. The last
// converged load lies between 4 M_p / h and the load of the sway mechanism whose hinges
// stand at the sections next to the bases and joints (at most a from them), below
// 4 M_p / (h - 2a): the hinges of the frame's sections bracket its collapse load.
TEST_F(PathStopRun, PortalPastItsCollapseLoadSaysSo) {
  const double h = 4000.0, span = 6000.0, b = 200.0;
  PortalFrame f = SteelPortal(h, span, b, 6);
  const double plastic = 4.0 * f.plasticMoment / h;  // 6e5 N
  std::vector<double> factors;
  for (double s : {0.4, 0.7, 0.85, 0.95, 1.1}) factors.push_back(s * plastic);
  nonlinrun::Factors(f.job.model, factors);
  nonlinrun::Iterate(f.job.model.main, 1e-8, 30);
  f.job.model.main.convergenceCriterion = 2;
  ChildResult run;
  const resultfile::DisplReactFile dr = Run(f.job, nonlinrun::kSolvers[0], "portal", &run);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find("INTERNAL ERROR"), std::string::npos) << run.err;
  EXPECT_EQ(dr.records.size(), factors.size() - 1);
  EXPECT_NE(run.err.find("Combination 5: divided down to 1/1024 of its increment, it still fails there.\n"
                         "Past the last converged state the load forms a mechanism, a motion that nothing holds\n"
                         "and on which the load does work:\n"
                         "the load passes what the structure can carry (its collapse load). Lower it, or follow\n"
                         "the path to the peak and past it with the arc-length control (ARC_LENGTH).\n"
                         "The last converged state lies "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" of the way from combination 4 to 5:\nload case 1 times "), std::string::npos) << run.err;
  const double last = NumberAfter(run.err, "load case 1 times ");
  const double a = f.sectionOffset;
  EXPECT_GT(last, plastic);
  EXPECT_LT(last, 4.0 * f.plasticMoment / (h - 2.0 * a));
}

// A thin slit annular plate of large deflection asked to balance its forces to 1e-13 of
// the largest: its iterations fall to the rounding of the plate's own forces, near 1e-11,
// and stand there. The run stops at once (no division, which no smaller step would help)
// and names the accuracy it reached and a tolerance that passes; with that tolerance the
// same run converges.
TEST_F(PathStopRun, ToleranceBelowRoundingIsNamedAtOnce) {
  linmodel::LatticeJob lj = SlitPlate(1, 6, 0.03);
  nonlinrun::Factors(lj.job.model, {1.0});
  nonlinrun::Iterate(lj.job.model.main, 1e-13, 12);
  lj.job.model.main.convergenceCriterion = 2;
  ChildResult run;
  Run(lj.job, nonlinrun::kSolvers[0], "slit", &run);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.find("divided"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Combination 1: its iterations stand at the rounding of the model's forces, above the "
                         "tolerance.\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("forces, and the tolerance 1e-13 (TOLERANCE_IN_EACH_COMBINATION) lies below what\n"
                         "rounding allows; no smaller step lowers it."),
            std::string::npos)
      << run.err;
  const double reached = NumberAfter(run.err, "The run reached the accuracy ");
  const double given = NumberAfter(run.err, "give a tolerance of ");
  EXPECT_GT(reached, 1e-13);
  EXPECT_LT(reached, 1e-9);
  EXPECT_GT(given, reached);
  lj.job.model.main.tolerance = given;
  const resultfile::DisplReactFile dr = Run(lj.job, nonlinrun::kSolvers[0], "passed");
  EXPECT_EQ(dr.records.size(), 1u);
}

// The plain parts of a division (here made to fail at the iteration limit past the first,
// after the whole combination and the four parts that seek its own state failed too) that
// run out at 0.5 of the increment hand the rest to the next pass, which takes it
// whole. Where that part goes on along the path the parts were on (the straight fibre
// column of cyclic concrete shortened past its peak), the run says nothing of a path left,
// and it carries the envelope's force there; where the motion of such a part turns away
// from that of the part before, a warning says the run left the path (WarnLeftPath).
static int columnAttempts = 0;
static bool PlainPartsFail(FaultSite site, int a, int b) {
  if (site == FaultSite::kIterate && a == 3 && b == 1) columnAttempts++;
  return site == FaultSite::kConvergence && columnAttempts >= 1 && columnAttempts <= 16 && columnAttempts != 6;
}

TEST_F(PathStopRun, RetakenPartOnThePathItWasOnWarnsOfNoPathLeft) {
  Job j = FibreColumn(1, 0.001);
  nonlinrun::Factors(j.model, {1.0, 1.5, 3.0});
  nonlinrun::Iterate(j.model.main, 1e-10, 30);
  j.model.main.convergenceCriterion = 2;
  columnAttempts = 0;
  const ChildResult run = StartWithProbe(j.model, "column", PlainPartsFail);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Combination 3 divided: from 0.5 to 0.500977 of its increment\n"), std::string::npos);
  EXPECT_NE(run.out.find("Combination 3 divided: from 0.5 to 1 of its increment, with a line search\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err.find("left the path"), std::string::npos) << run.err;
  const resultfile::DisplReactFile dr = Results(j, "column");
  ASSERT_EQ(dr.records.size(), 3u);
  // The compression envelope at 0.003 (f_c A y(1.5)).
  EXPECT_NEAR(-dr.records[2].react.at(static_cast<size_t>(j.layout.Presc(2, 1))), 0.986165, 2e-6);
}

// The same column with a lateral force of 1e-9 of its squash load at its tip runs straight
// past its peak. Where the parts of combination 6 (shortened from 0.0025 to 0.003) are
// made to fail from 0.5 of it on, the pass with the line search takes the rest of the
// increment again and converges on a bent state, one face unloading while the other
// softens: the run warns that it left the path it was on, in that combination and
// pass, naming the tip's rotation as the motion across it. The records show the bend
// and the axial force it costs against the straight run.
static int bentAttempts = 0;
static bool PartsFailPastThePeak(FaultSite site, int a, int b) {
  if (site == FaultSite::kIterate && a == 6 && b == 1) bentAttempts++;
  return site == FaultSite::kConvergence && bentAttempts >= 1 && bentAttempts <= 16 && bentAttempts != 6;
}

TEST_F(PathStopRun, RetakenPartThatBendsTheColumnWarnsItLeftThePath) {
  Job j = FibreColumn(1, 0.001);
  j.model.loadCases.push_back(linmodel::LoadCase({tw::PointLoad(2, {0, 1e-9, 0, 0, 0, 0})}));
  nonlinrun::Factors(j.model, {1.0, 1.5, 2.0, 2.5, 3.0, 4.0}, 2);
  nonlinrun::Iterate(j.model.main, 1e-6, 30);
  j.model.main.convergenceCriterion = 2;
  const resultfile::DisplReactFile straight = Run(j, "straight");
  bentAttempts = 0;
  const ChildResult run = StartWithProbe(j.model, "bent", PartsFailPastThePeak);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Combination 6: its parts came down to 1/1024 of its increment at 0.5 of it without\n"
                         "passing it. The part from 0.5 to "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(", taken again with a line search,\nconverged on a state whose motion turns away from the "
                         "path before it"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("The run has left the path it was on for another branch"), std::string::npos);
  EXPECT_NE(run.err.find("The motion across the path is largest at dof r3 of point n. 2.\n"), std::string::npos);
  EXPECT_EQ(run.err.find("left the path"), run.err.rfind("left the path")) << "one warning";
  const resultfile::DisplReactFile bent = Results(j, "bent");
  ASSERT_EQ(straight.records.size(), 7u);
  ASSERT_EQ(bent.records.size(), 7u);
  // Before combination 6 the two runs are one; in it the tip moves sideways by orders more
  // than the lateral force bends the straight column, and the axial force falls.
  const auto side = [&](const resultfile::DisplReactFile& f, size_t c) {
    return std::fabs(nonlinrun::U(f.records[c - 1], j, 2, 2));
  };
  const auto axial = [&](const resultfile::DisplReactFile& f, size_t c) {
    return f.records[c - 1].react.at(static_cast<size_t>(j.layout.Presc(1, 1)));
  };
  EXPECT_DOUBLE_EQ(axial(bent, 5), axial(straight, 5));
  EXPECT_LT(side(straight, 6), 1e-6);
  EXPECT_GT(side(bent, 6), 1e3 * side(straight, 6));
  EXPECT_LT(axial(bent, 6), 0.95 * axial(straight, 6));
}

// Two elements, the same lateral force and a force tolerance of 1e-7: shortened from
// 0.003 to 0.004, the iterations leave the state near the peak at 1e-7 and climb by orders
// as the column starts to bend. That is no rounding floor: the combination is divided
// and the run goes on to its end.
TEST_F(PathStopRun, IterationsThatRunAwayAreNoRoundingFloor) {
  Job j = FibreColumn(2, 0.001);
  j.model.loadCases.push_back(linmodel::LoadCase({tw::PointLoad(3, {0, 1e-9, 0, 0, 0, 0})}));
  nonlinrun::Factors(j.model, {1.0, 1.5, 2.0, 2.5, 3.0, 4.0}, 2);
  nonlinrun::Iterate(j.model.main, 1e-7, 30);
  j.model.main.convergenceCriterion = 2;
  ChildResult run;
  const resultfile::DisplReactFile dr = Run(j, nonlinrun::kSolvers[0], "column", &run);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("rounding"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Combination 7 divided"), std::string::npos);
  EXPECT_EQ(dr.records.size(), 7u);
}

// A column of cyclic concrete shortened in steps of 0.025 toward 0.3: the concrete spalls
// at 0.0136 and carries nothing after, and every fibre takes the shortening over the
// length. Combination 10 (0.225 to 0.25) passes the law's strain limit, 0.232; its parts
// stop there: the run ends at once in words that name the element, the sampling point,
// the fibre, the strain of the converged state (the shortening of that state over the
// length) and the limit, not a snap-back that a path control would follow.
TEST_F(PathStopRun, AFibreAtItsLawsStrainLimitEndsTheRunThere) {
  Job j = FibreColumn(1, 0.025);
  std::vector<double> factors;
  for (int k = 1; k <= 12; k++) factors.push_back(k);
  nonlinrun::Factors(j.model, factors);
  nonlinrun::Iterate(j.model.main, 1e-6, 30);
  ChildResult run;
  const resultfile::DisplReactFile dr = Run(j, nonlinrun::kSolvers[0], "crush", &run);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find("INTERNAL ERROR"), std::string::npos) << run.err;
  EXPECT_EQ(dr.records.size(), 9u);
  EXPECT_NE(run.err.find("   -> Combination: 10\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("   -> Element: 1\n   -> Sampling point: 1\n   -> Fibre: "), std::string::npos) << run.err;
  const std::string head = "Combination 10: the converged state at ";
  ASSERT_NE(run.err.find(head), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("stands at the strain\nlimit of the law _NLMM210 at element 1, sampling point 1, fibre "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("the law's limit -0.232, and 1/1024 of the increment takes it\nto -0.232"),
            std::string::npos)
      << run.err;
  const double share = NumberAfter(run.err, head), strain = NumberAfter(run.err, "its strain there is ");
  EXPECT_NEAR(strain, -0.025 * (9.0 + share), 1e-6);
  EXPECT_GE(strain, -0.232);
  EXPECT_LT(strain, -0.232 + 0.025 / 1024.0);
  EXPECT_EQ(run.err.find("snaps back"), std::string::npos) << run.err;
}
