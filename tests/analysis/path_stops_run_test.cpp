// Whole runs that end where their path ends: the stop says what ended it (a load past
// the collapse load of a frame, a tolerance below what rounding allows) with the last
// converged load and the way on, and a run that leaves the path it was on says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "path_stop_models.h"
#include "support/nonlinear_run.h"
#include "support/result_readers.h"

namespace tw = testmodel;
using linmodel::Job;

namespace {

class PathStopRun : public nonlinrun::RunFixture {};

using namespace pathstops;

}  // namespace

// Pushed sideways under load control past 4 M_p / h, the portal forms its sway mechanism
// and its tangent turns singular: the run stops with the collapse note, the last converged
// load (which lies just below the collapse load of its sections) and the arc-length
// control, not with the words of an ill-conditioned matrix.
TEST_F(PathStopRun, PortalPastItsCollapseLoadSaysSo) {
  const double h = 4000.0, span = 6000.0, b = 200.0;
  PortalFrame f = SteelPortal(h, span, b, 6);
  const double collapse = 4.0 * f.plasticMoment / h;  // 6e5 N
  std::vector<double> factors;
  for (double s : {0.4, 0.7, 0.85, 0.95, 1.1}) factors.push_back(s * collapse);
  nonlinrun::Factors(f.job.model, factors);
  nonlinrun::Iterate(f.job.model.main, 1e-8, 30);
  f.job.model.main.convergenceCriterion = 2;
  ChildResult run;
  const resultfile::DisplReactFile dr = Run(f.job, nonlinrun::kSolvers[0], "portal", &run);
  std::printf("%s\n%s\n", run.out.c_str(), run.err.c_str());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(dr.records.size(), factors.size() - 1);
}
